// What the source files of Project share (project.cpp, projectinputs.cpp, projectrun.cpp,
// projectresults.cpp); nothing else includes it.
#ifndef PROJECTCOMMON_H
#define PROJECTCOMMON_H

#include <QString>

#include "model/translation.h"

namespace projectcommon {

// Interval of the reads of the result table while a program runs (ms).
inline constexpr int kPollMs = 200;

// The text of a tag of the text table.
inline QString tr_(const char* tag) { return translator.translate(QString::fromLatin1(tag)); }

// The text of a tag with "%NAME" replaced by `name`.
inline QString withName(const char* tag, const QString& name) {
  return tr_(tag).replace(QLatin1String("%NAME"), name, Qt::CaseSensitive);
}

}  // namespace projectcommon

#endif  // PROJECTCOMMON_H
