#include "model/keywordtext.h"

#include <QByteArray>
#include <QChar>
#include <QStringRef>

#include <cmath>
#include <string>

#include "model/translation.h"
#include "prepdata/keyword_line.hpp"
#include "recio/recio.hpp"

namespace keywordtext {

namespace {

const int kNameWidth = 8;    // a species name in a list or an entry
const int kListField = 9;    // a name and one further character in a species list
const int kListFields = 7;   // fields of a species list line
const int kValueFrom = 9;    // the entry's value starts in column 10
const int kValueWidth = 10;

bool isComment(const QString& line) { return line.startsWith(QLatin1String("****")); }
bool isEnd(const QString& line) { return line.leftRef(3).compare(QLatin1String("END"), Qt::CaseInsensitive) == 0; }

QStringList linesOf(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  return lines;
}

// Index of the heading line of the block `title`, or -1.
int headingAt(const QStringList& lines, const QString& title) {
  for (int i = 0; i < lines.size(); ++i)
    if (isHeading(lines.at(i), title)) return i;
  return -1;
}

// Index of the "END" line of the block whose heading is at `heading`: the first after it, or the
// number of lines when there is none.
int endAt(const QStringList& lines, int heading) {
  for (int i = heading + 1; i < lines.size(); ++i)
    if (isEnd(lines.at(i))) return i;
  return lines.size();
}

}  // namespace

QString boundaryTitle(Side side) {
  return side == Side::Left ? QStringLiteral("Left boundary") : QStringLiteral("Right boundary");
}

namespace {

// The names of the species list whose heading is at `heading`: seven 9-character fields a line
// with the name in the first 8, up to its "END" line; empty without the end line.
QStringList listNames(const QStringList& lines, int heading) {
  QStringList names;
  for (int i = heading + 1; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    if (isComment(line)) continue;
    if (isEnd(line)) return names;
    for (int k = 0; k < kListFields; ++k) {
      const QString name = line.mid(k * kListField, kNameWidth).trimmed();
      if (!name.isEmpty()) names << name;
    }
  }
  return {};  // a list without its end line is no list
}

}  // namespace

QStringList surfaceSpecies(const QString& text) {
  const QStringList lines = linesOf(text);
  int heading = -1;
  for (int i = 0; i < lines.size() && heading < 0; ++i)
    if (lines.at(i).leftRef(4).compare(QLatin1String("SURF"), Qt::CaseInsensitive) == 0) heading = i;
  if (heading < 0 || lines.at(heading).startsWith(QLatin1String("SURFACE COND"), Qt::CaseInsensitive))
    return {};
  return listNames(lines, heading);
}

QStringList speciesList(const QString& text) {
  const QStringList lines = linesOf(text);
  const int heading = headingAt(lines, QStringLiteral("GAS PHASE SPECIES"));
  return heading < 0 ? QStringList() : listNames(lines, heading);
}

bool isHeading(const QString& line, const QString& title) {
  // The preprocessor compares four characters of a heading, twelve of the surface conditions'.
  const int width = title.startsWith(QLatin1String("SURFACE COND"), Qt::CaseInsensitive) ? 12 : 4;
  const QString key = title.left(width).leftJustified(width, QLatin1Char(' '));
  return line.leftJustified(width, QLatin1Char(' ')).leftRef(width).compare(key, Qt::CaseInsensitive) == 0;
}

QStringList blockLines(const QString& text, const QString& title, bool* found) {
  const QStringList lines = linesOf(text);
  const int heading = headingAt(lines, title);
  if (found) *found = heading >= 0;
  if (heading < 0) return {};
  const int end = endAt(lines, heading);
  return lines.mid(heading + 1, end - heading - 1);
}

QString entryName(const QString& line) {
  QString name = line.left(kNameWidth);
  while (name.endsWith(QLatin1Char(' '))) name.chop(1);
  return name;
}

QString entryValue(const QString& line) { return line.mid(kValueFrom, kValueWidth).trimmed(); }

QString entryLine(const QString& name, const QString& number) {
  return name.leftJustified(kNameWidth, QLatin1Char(' '), true) + QLatin1Char(':') +
         realField(number, kValueWidth).rightJustified(kValueWidth, QLatin1Char(' '));
}

QStringList entriesFor(const QString& text, Side side, const QStringList& names) {
  QStringList found;
  for (const QString& line : blockLines(text, boundaryTitle(side)))
    if (!isComment(line) && names.contains(entryName(line))) found << line;
  return found;
}

bool setEntry(QString& text, Side side, const QString& name, const QString& number) {
  const bool crlf = text.contains(QLatin1String("\r\n"));
  QStringList lines = linesOf(text);
  const QString title = boundaryTitle(side);
  int heading = headingAt(lines, title);
  const QString entry = number.trimmed().isEmpty() ? QString() : entryLine(name, number);
  if (heading < 0) {
    if (entry.isEmpty()) return false;
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    lines << title << entry << QStringLiteral("END") << QString();
  } else {
    const int end = endAt(lines, heading);
    int at = -1;
    for (int i = heading + 1; i < end && at < 0; ++i)
      if (!isComment(lines.at(i)) && entryName(lines.at(i)) == name) at = i;
    if (at >= 0 && lines.at(at) == entry) return false;
    if (at >= 0 && entry.isEmpty()) {
      lines.removeAt(at);
    } else if (at >= 0) {
      lines[at] = entry;
    } else {
      if (entry.isEmpty()) return false;
      lines.insert(end, entry);
      if (end == lines.size() - 1) lines << QStringLiteral("END");
    }
  }
  text = lines.join(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
  return true;
}

QString realField(const QString& value, int width) {
  const QString v = value.trimmed();
  QString parsed = v;
  parsed.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('E'));
  bool ok = false;
  const double d = parsed.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return v.left(width);
  const auto withPoint = [](QString s) {
    if (s.contains(QLatin1Char('.'))) return s;
    int e = -1;
    for (int i = 0; i < s.size() && e < 0; ++i) {
      const QChar c = s.at(i).toLower();
      if (c == QLatin1Char('e') || c == QLatin1Char('d')) e = i;
    }
    if (e < 0)
      s.append(QLatin1Char('.'));
    else
      s.insert(e, QLatin1Char('.'));
    return s;
  };
  const QString s = withPoint(v);
  if (s.size() <= width) return s;
  // Too long as typed: of the forms that fit, the one nearest the value (fixed, or with the
  // exponent as short as it goes: "1.23457E-2"), the shortest of equals.
  QString best;
  double bestError = 0.0;
  const auto consider = [&](const QString& t) {
    if (t.size() > width) return;
    bool ok = false;
    const double e = std::fabs(t.toDouble(&ok) - d);
    if (!ok) return;
    if (best.isEmpty() || e < bestError || (e == bestError && t.size() < best.size())) {
      best = t;
      bestError = e;
    }
  };
  for (int decimals = 0; decimals <= 16; ++decimals) {
    consider(withPoint(QString::number(d, 'f', decimals)));
    const QString e = QString::number(d, 'e', decimals);
    const int at = e.indexOf(QLatin1Char('e'));
    consider(withPoint(e.left(at)) + QLatin1Char('E') + QString::number(e.midRef(at + 1).toInt()));
  }
  return best.isEmpty() ? v.left(width) : best;
}

QString typedNumber(const QString& typed, int width) {
  const QString t = typed.trimmed();
  const QString written = realField(t, width);
  // Taken as it is when the field holds it, a decimal point added at most.
  QString bare = written, typedBare = t;
  bare.remove(QLatin1Char('.'));
  typedBare.remove(QLatin1Char('.'));
  return bare == typedBare ? t : written;
}

namespace {

pub::KeywordLine lineKind(Kind kind) {
  switch (kind) {
    case Kind::Options:
      return pub::KeywordLine::kOptions;
    case Kind::Boundary:
      return pub::KeywordLine::kBoundary;
    case Kind::Conditions:
      return pub::KeywordLine::kConditions;
    case Kind::Surface:
      break;
  }
  return pub::KeywordLine::kSurface;
}

// A line as the preprocessor sees it: one byte a column.
std::string columnsOf(const QString& line) { return bytesOf(line).toStdString(); }
QString textOf(const std::string& bytes) { return QString::fromLocal8Bit(bytes.data(), int(bytes.size())); }

}  // namespace

QByteArray bytesOf(const QString& line) { return line.toLocal8Bit(); }

int characterAt(const QString& line, int column) {
  int bytes = 0;
  for (int i = 0; i < line.size(); ++i) {
    // A surrogate pair is one character of the file.
    const int n = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
    bytes += bytesOf(line.mid(i, n)).size();
    if (bytes > column) return i;
    i += n - 1;
  }
  return line.size() + (column - bytes);
}

Layout layoutOf(Kind kind) {
  const pub::KeywordLayout& l = pub::keyword_layout(lineKind(kind));
  return {l.entry_width, l.entries, l.name_width, l.value_from, l.value_width, l.decimals};
}

QVector<Entry> entriesOf(const QStringList& lines, Kind kind) {
  const auto tr = [](const char* tag) { return translator.translate(QString::fromLatin1(tag)); };
  QVector<Entry> entries;
  for (int l = 0; l < lines.size(); ++l) {
    const QString& line = lines.at(l);
    if (isComment(line) || line.trimmed().isEmpty()) continue;
    const std::string columns = columnsOf(line);
    const recio::FieldFault f = pub::keyword_line_fault(columns, lineKind(kind));
    const int firstEntry = entries.size();
    for (const pub::KeywordEntry& e : pub::keyword_entries(columns, lineKind(kind))) {
      Entry entry;
      entry.name = textOf(e.name);
      entry.value = textOf(e.value);
      entry.spill = textOf(e.spill);
      entry.text = textOf(e.text);
      if (kind == Kind::Options) {
        if (entry.spill == QLatin1String("/")) entry.spill.clear();
        if (entry.text.endsWith(QLatin1Char('/'))) entry.text = entry.text.chopped(1).trimmed();
      }
      entry.line = l;
      entry.column = e.column;
      entries.append(entry);
    }
    if (!f) continue;
    // A refused line without an entry is marked all the same.
    if (entries.size() == firstEntry) {
      Entry none;
      none.line = l;
      entries.append(none);
    }
    // The fault goes to the entry whose columns hold it.
    int at = firstEntry;
    for (int k = firstEntry; k < entries.size(); ++k)
      if (entries.at(k).column < f.first) at = k;
    const QString first = QString::number(f.first), last = QString::number(f.last);
    const auto text = [&](const char* tag) {
      return tr(tag).replace(QLatin1String("%FIRST"), first).replace(QLatin1String("%LAST"), last);
    };
    if (f.what == pub::kTabFault)
      entries[at].fault = text("FIELD_TAB");
    else if (f.what == pub::kNameFault || f.what == pub::kNamelessFault)
      entries[at].fault = text("FIELD_NAME");
    else if (entries.at(at).spill.isEmpty() && f.what.rfind("Characters outside", 0) == 0)
      entries[at].fault = text("FIELD_OUTSIDE");  // a value beyond its field says so itself
    // Whatever else the preprocessor refuses is named in its own words.
    if (entries.at(at).fault.isEmpty() && entryProblem(entries.at(at), kind).isEmpty())
      entries[at].fault = text("FIELD_REFUSED").replace(QLatin1String("%WHY"), QString::fromStdString(f.what));
  }
  return entries;
}

bool readField(const QString& field, Kind kind, double* value) {
  return pub::keyword_value(columnsOf(field), lineKind(kind), value);
}

QString entryProblem(const Entry& entry, Kind kind) {
  const Layout layout = layoutOf(kind);
  const auto tr = [](const char* tag) { return translator.translate(QString::fromLatin1(tag)); };
  const QString first = QString::number(entry.column + layout.valueFrom + 1);
  const QString last = QString::number(entry.column + layout.valueFrom + layout.valueWidth);
  if (!entry.fault.isEmpty()) return entry.fault;
  if (!entry.spill.isEmpty())
    return tr("FIELD_SPILL").replace(QLatin1String("%FIRST"), first).replace(QLatin1String("%LAST"), last);
  if (!readField(entry.value, kind, nullptr))
    return tr("FIELD_UNREADABLE").replace(QLatin1String("%FIRST"), first).replace(QLatin1String("%LAST"), last);
  return QString();
}

QString entryWarning(const Entry& entry, Kind kind) {
  const Layout layout = layoutOf(kind);
  double read = 0.0;
  if (layout.decimals <= 0 || entry.value.isEmpty() || entry.value.contains(QLatin1Char('.')) ||
      !entry.fault.isEmpty() || !entry.spill.isEmpty() || !readField(entry.value, kind, &read))
    return QString();
  // Only a number is read with implied decimals; its exponent, if any, shifts what is read.
  bool digits = false;
  for (const QChar c : entry.value) digits = digits || c.isDigit();
  if (!digits) return QString();
  return translator.translate(QStringLiteral("FIELD_NO_POINT"))
      .replace(QLatin1String("%TEXT"), entry.value)
      .replace(QLatin1String("%VALUE"), QString::number(read, 'g', 12));
}

QVector<FieldMark> fieldMarks(const QString& text) {
  const QStringList lines = linesOf(text);
  QVector<FieldMark> marks;
  for (const OwnedBlock& block : kOwnedBlocks) {
    const int heading = headingAt(lines, QString::fromLatin1(block.title));
    if (heading < 0) continue;
    const int end = endAt(lines, heading);
    const Layout layout = layoutOf(block.kind);
    for (const Entry& e : entriesOf(lines.mid(heading + 1, end - heading - 1), block.kind)) {
      const QString& line = lines.at(heading + 1 + e.line);
      const int from = characterAt(line, e.column + layout.valueFrom);
      const int to = characterAt(line, e.column + layout.valueFrom + layout.valueWidth);
      marks.append({heading + 1 + e.line, from, to - from, entryProblem(e, block.kind), entryWarning(e, block.kind)});
    }
  }
  // The species lists: a tab shifts the columns of the names after it.
  const auto tr = [](const char* tag) { return translator.translate(QString::fromLatin1(tag)); };
  for (const char* title : {"GAS PHASE SPECIES", "SURFACE SPECIES"}) {
    const int heading = headingAt(lines, QString::fromLatin1(title));
    if (heading < 0 || isHeading(lines.at(heading), QStringLiteral("SURFACE COND"))) continue;
    const int end = endAt(lines, heading);
    for (int l = heading + 1; l < end; ++l) {
      const int tab = lines.at(l).indexOf(QLatin1Char('\t'));
      if (tab < 0 || isComment(lines.at(l))) continue;
      const QString column = QString::number(bytesOf(lines.at(l).left(tab)).size() + 1);
      marks.append({l, tab, 1, tr("FIELD_TAB").replace(QLatin1String("%FIRST"), column), QString()});
    }
  }
  return marks;
}

QStringList speciesListProblems(const QString& text) {
  QStringList problems;
  const QStringList lines = linesOf(text);
  for (const FieldMark& m : fieldMarks(text)) {
    if (m.problem.isEmpty()) continue;
    // The marks of the species lists are those outside the blocks of entries.
    bool entries = false;
    for (const OwnedBlock& block : kOwnedBlocks) {
      const int heading = headingAt(lines, QString::fromLatin1(block.title));
      entries = entries || (heading >= 0 && m.line > heading && m.line < endAt(lines, heading));
    }
    if (!entries)
      problems << translator.translate(QStringLiteral("FIELD_LINE_ONLY"))
                      .replace(QLatin1String("%LINE"), QString::number(m.line + 1))
                      .replace(QLatin1String("%WHY"), m.problem);
  }
  return problems;
}

}  // namespace keywordtext
