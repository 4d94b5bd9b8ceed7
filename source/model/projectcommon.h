// What the source files of Project share (project.cpp, projectinputs.cpp, projectkeywords.cpp,
// projectreadback.cpp, projecthistory.cpp, projectrun.cpp, projectresults.cpp); nothing else
// includes it.
#ifndef PROJECTCOMMON_H
#define PROJECTCOMMON_H

#include <QString>

#include <optional>

#include "model/options.h"
#include "model/translation.h"

namespace projectcommon {

// Interval of the reads of the result table while a program runs (ms), and while it grows.
inline constexpr int kPollMs = 200;
inline constexpr int kGrowingPollMs = 40;
// Interval of the reads of a table that grew at the last read (ms): a fast-writing run leaves
// little to read after its end, and each read takes only a few milliseconds of the window.
inline constexpr int kTablePollMs = 10;

// The text of a tag of the text table.
inline QString tr_(const char* tag) { return translator.translate(QString::fromLatin1(tag)); }

// The text of a tag with "%NAME" replaced by `name`.
inline QString withName(const char* tag, const QString& name) {
  return tr_(tag).replace(QLatin1String("%NAME"), name, Qt::CaseSensitive);
}

// The text as a number, a 'd' exponent taken as 'e'; none when it is no number.
inline std::optional<double> numberOf(const QString& value) {
  QString v = value.trimmed();
  v.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('E'));
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

inline bool isZero(const QString& value) {
  const std::optional<double> d = numberOf(value);
  return d && *d == 0.0;
}

// The catalogue group of the surface conditions, and the headings of their block and of the
// surface species list.
inline constexpr const char* kSurfaceGroup = "SCOND";
inline constexpr const char* kSurfaceTitle = "SURFACE COND";
inline constexpr const char* kSurfaceList = "SURFACE SPECIES";

// Whether the catalogue puts the option into its group `group`.
inline bool inGroup(const Options* options, const OOption* option, const char* group) {
  if (!options || !option) return false;
  for (const OGroup& g : options->groups) {
    if (g.name != QLatin1String(group)) continue;
    for (const OOption& o : g.options)
      if (&o == option) return true;
  }
  return false;
}

// Whether the condition `name` with `value` stays out of the keyword text: the sensitivity
// tolerances are never written, and conditions the catalogue starts at 0 where the programs' own
// default is "no limit" are left out at 0.
bool conditionLeftOut(const QString& name, const QString& value);

}  // namespace projectcommon

#endif  // PROJECTCOMMON_H
