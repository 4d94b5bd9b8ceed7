/*
 * Reads the option catalogue from an XML file and keeps it as groups of options, element symbols,
 * file texts, settings and executors. loadOptions() parses the file, readNode() hands each section
 * to its own read method, and _complete() then adds the OFF entries, the boundary-condition
 * groups, the search order of the elements and the duration option. The free functions and the
 * OOption methods compare and check option values, with parseKeywordNumber() deciding what counts
 * as a number. getOption() and pointerToFileText() return pointers into the lists, so these must
 * not be kept across another load.
 */
#include "model/options.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/translation.h"
#include "model/xmlfile.h"
#include "physchem/runfile.hpp"

namespace {

// The content of a key element: all text below it.
QString content(const QDomNode& node) { return node.toElement().text(); }

// A file text as the catalogue stores it: Base64 (anything outside its alphabet skipped), the
// bytes before the first zero byte read as UTF-8.
QString decodeFileText(const QString& text) {
  QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
  const int nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);
  return QString::fromUtf8(bytes);
}

// Catalogue options whose preprocessor keyword has another name.
struct KeywordName {
  const char* option;
  const char* keyword;
};
const KeywordName kKeywordNames[] = {
    {"STOM", "Mech.An."},  // mechanism analysis
    {"XSTO", "MSTO"},      // species stop criterion
};

// Menu entries whose option-vector value differs from the catalogue value; an empty value
// switches the option on.
struct VectorValue {
  const char* option;
  const char* value;
  const char* written;
};
const VectorValue kVectorValues[] = {
    {"EQUI", "0", ""},        // "enabled"
    {"INFINITE", "-1", "1"},  // "enabled": the solver tests for 1
};

// What is wrong with the value of a menu option: none of its choices, nor a value the programs'
// table allows for the word it sets. A menu that sets no word of the option vector takes any
// whole number its three columns hold.
QString choiceProblem(const OOption& option, const QString& v) {
  const int word = optionWord(option);
  // A listed choice is accepted before the programs' table is asked, so a catalogue entry counts
  // as valid even where the table does not name its value.
  if (option.choiceIndex(v) >= 0) return QString();
  if (word == 0) {
    bool whole = false;
    v.toInt(&whole);
    // The sign counts as a column: "-99" passes with three characters, "1000" fails with four.
    // Entries that are not of the Option kind pass unchecked here.
    if (option.configType != OOption::Option || (whole && v.size() <= 3)) return QString();
    return translator.translate(QStringLiteral("VALUE_NOT_WHOLE")).replace(QLatin1String("%VALUE"), v);
  }
  bool ok = false;
  // n is 0 when the text is no number, and 0 may be an allowed value, so ok has to be tested
  // first.
  const int n = v.toInt(&ok);
  if (ok && pub::option_allowed(word, n)) return QString();
  return translator.translate(QStringLiteral("VALUE_NOT_ALLOWED"))
      .replace(QLatin1String("%VALUE"), v)
      .replace(QLatin1String("%ALLOWED"), QString::fromStdString(pub::option_values_text(word)));
}

}  // namespace

QString optionKeyword(const QString& name) {
  // The match is exact, including case and spaces. A name outside the table is its own keyword.
  for (const KeywordName& k : kKeywordNames)
    if (name == QLatin1String(k.option)) return QString::fromLatin1(k.keyword);
  return name;
}

std::optional<QString> optionVectorValue(const QString& name, const QString& value) {
  const QString v = value.trimmed();
  // The table has to come before the test for "0": EQUI with "0" gives an empty string, which
  // means on, while another option with "0" gives nullopt. INFINITE with "-1" gives "1", and a
  // plain "5" stays "5". Callers must therefore tell nullopt from an empty string. A word such as
  // "off" is not treated here and comes back as it is.
  for (const VectorValue& m : kVectorValues)
    if (name == QLatin1String(m.option) && v == QLatin1String(m.value)) return QString::fromLatin1(m.written);
  if (v.isEmpty() || v == QLatin1String("0")) return std::nullopt;
  return v;
}

int optionWord(const OOption& option) {
  if (option.configType != OOption::Option) return 0;
  // The lookup uses the keyword, not the catalogue name, so STOM is searched as Mech.An. A result
  // of 0 means that no word of the option vector is set, which choiceProblem() relies on.
  return pub::option_word(optionKeyword(option.name).toStdString());
}

int OOption::choiceIndex(const QString& value) const {
  const QString v = value.trimmed();
  double x = 0.0, y = 0.0;
  const bool number = parseKeywordNumber(v, &x);
  for (int i = 0; i < values.size(); ++i) {
    const QString c = values.at(i).value.trimmed();
    // Equal text or equal number is enough, so "1.0" finds the choice "1", and so does "1D0". The
    // first match wins. Text is compared with its case, and y is only read after its parse has
    // succeeded.
    if (c == v || (number && parseKeywordNumber(c, &y) && x == y)) return i;
  }
  return -1;
}

// Gives the menu text for a stored value. Unlike choiceIndex() it compares only text, so "1.0"
// does not find "1". Fields, and values without a matching choice, come back untouched, with their
// spaces.
QString OOption::valueText(QString value) const {
  if (type == 1) {
    const QString key = value.trimmed();
    for (const OValue& v : values) {
      if (v.value.trimmed() == key) return v.text;
    }
  }
  return value;
}

// Accepts a plain or Fortran-style number: "1.", ".5" and "1.5D-3" (0.0015) pass, while ".", an
// empty text and "inf" do not. On failure *value keeps its old content; a null pointer asks only
// whether the text is a number.
bool parseKeywordNumber(const QString& text, double* value) {
  static const QRegularExpression kNumber(
      QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?$"));
  QString t = text.trimmed();
  if (!kNumber.match(t).hasMatch()) return false;
  t.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('E'));
  bool ok = false;
  const double d = t.toDouble(&ok);
  // The pattern also lets through numbers beyond the range of a double, such as "1e999"; they are
  // refused here.
  if (!ok || !std::isfinite(d)) return false;
  if (value) *value = d;
  return true;
}

QString withDecimalPoint(const QString& text) {
  const QString t = text.trimmed();
  // Only a single comma without any point is taken as a decimal comma: "1,5" becomes "1.5", while
  // "1,2,3" and "1.000,5" are returned unchanged. The last line also leaves "a,b" alone, because
  // the result has to be a number.
  if (t.count(QLatin1Char(',')) != 1 || t.contains(QLatin1Char('.'))) return text;
  QString pointed = t;
  pointed.replace(QLatin1Char(','), QLatin1Char('.'));
  return parseKeywordNumber(pointed, nullptr) ? pointed : text;
}

// Returns the message to show, or an empty string when the value is acceptable.
QString OOption::valueProblem(const QString& value) const {
  const QString v = value.trimmed();
  // The switch words of the current language are accepted first, since they would fail the number
  // test of a field.
  if (v == translator.translate(QStringLiteral("ON")) || v == translator.translate(QStringLiteral("OFF")))
    return QString();
  if (type == 1) return choiceProblem(*this, v);
  if (type != 2) return QString();
  double d = 0.0;
  if (!parseKeywordNumber(v, &d)) {
    if (v.isEmpty()) return translator.translate(QStringLiteral("VALUE_EMPTY"));
    // v is already trimmed, so a difference can only come from a replaced comma: "1,5" gets the
    // hint about the comma, "abc" the general message.
    if (withDecimalPoint(v) != v)
      return translator.translate(QStringLiteral("VALUE_COMMA")).replace(QLatin1String("%VALUE"), v);
    return translator.translate(QStringLiteral("VALUE_NO_NUMBER")).replace(QLatin1String("%VALUE"), v);
  }
  double bound = 0.0;
  // A bound that is not a number, such as an empty one, does not limit the value. With an excluded
  // minimum of 0 the value 0 is refused and 0.001 passes. The maximum itself is allowed: with
  // 1000, the value 1000 passes and 1000.1 does not.
  if (parseKeywordNumber(minimum, &bound) && (d < bound || (minimumExcluded && d == bound)))
    return translator.translate(QLatin1String(minimumExcluded ? "VALUE_NOT_ABOVE" : "VALUE_TOO_SMALL"))
        .replace(QLatin1String("%MIN"), minimum.trimmed());
  if (parseKeywordNumber(maximum, &bound) && d > bound)
    return translator.translate(QStringLiteral("VALUE_TOO_LARGE"))
        .replace(QLatin1String("%MAX"), maximum.trimmed());
  return QString();
}

QString OOption::rangeText() const {
  if (type != 2) return QString();
  const bool low = parseKeywordNumber(minimum, nullptr);
  const bool high = parseKeywordNumber(maximum, nullptr);
  if (!low && !high) return QString();
  // Chooses the text by which bounds exist. Of the boundary conditions added by _complete(), BCL_P
  // (above 0, up to 1000) gets RANGE_ABOVE_TO, BCR_P with 0 included gets RANGE_FROM_TO and BCL_T
  // without a maximum gets RANGE_ABOVE. BCL_v has no bounds and has already left with an empty
  // text.
  const char* tag = low && high ? (minimumExcluded ? "RANGE_ABOVE_TO" : "RANGE_FROM_TO")
                    : low     ? (minimumExcluded ? "RANGE_ABOVE" : "RANGE_FROM")
                              : "RANGE_TO";
  return translator.translate(QLatin1String(tag))
      .replace(QLatin1String("%MIN"), minimum.trimmed())
      .replace(QLatin1String("%MAX"), maximum.trimmed());
}

Options::Options(QWidget* parent) : QWidget(parent) {}

Options::~Options() = default;

// Does nothing here; setAllDefault() and setAllOff() call it once their values are all in place.
void Options::updateView() {}

bool Options::loadOptions(QString fileName) {
  QDomDocument doc(QStringLiteral("options"));
  // The file is parsed before the lists are cleared, so a file that cannot be read leaves the
  // loaded catalogue as it was.
  if (!readXmlFile(fileName, doc, "Options::loadOptions().")) return false;
  groups.clear();
  files.clear();
  elements.clear();
  elementsBySize.clear();

  QDomNode root = doc.documentElement();
  // readNode() returns the number of group elements met. A file without any is rejected, even if
  // it holds other sections.
  if (readNode(root) == 0) {
    qCritical() << "Options::loadOptions(). No valid configuration have been found. Aborting ...";
    return false;
  }
  _complete();
  return true;
}

int Options::readNode(QDomNode& root) {
  int g = 0;
  for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
    // Passes over comments and also over elements without content, such as an empty group, without
    // a warning. The other read methods use the same test, so an empty tag there leaves the preset
    // value standing.
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    if (tag == QLatin1String("group")) {
      OGroup group;
      group.id = g;
      readGroup(child, group);
      if (group.name.trimmed().isEmpty()) {
        qWarning() << "Options::readNode(). No Name specified for GROUP (row" << child.lineNumber()
                   << ", col" << child.columnNumber() << "). Skipped...";
      } else {
        groups.append(std::move(group));
      }
      // Skipped groups are counted too, so an id is the place in the file and not the position in
      // the list: if the second of three groups has no name, the ids left are 0 and 2 at positions
      // 0 and 1.
      ++g;
    } else if (tag == QLatin1String("elements")) {
      readElements(child);
    } else if (tag == QLatin1String("files")) {
      readFiles(child);
    } else if (tag == QLatin1String("settings")) {
      readSettings(child);
    } else {
      qWarning() << "Options::readNode(). Uknown tag" << tag << "in CONFIG (row"
                 << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
  return g;
}

int Options::readGroup(QDomNode& node, OGroup& group) {
  int k = 0;
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    if (tag == QLatin1String("name")) {
      group.name = content(child);
    } else if (tag == QLatin1String("text")) {
      group.text = content(child);
    } else if (tag == QLatin1String("option") || tag == QLatin1String("condition")) {
      const bool condition = tag == QLatin1String("condition");
      OOption option;
      // These presets must be set before readOption(), which overwrites them with the tags it
      // finds. A type tag can turn an option into a field, but configType keeps telling whether
      // the element was an option or a condition.
      option.type = condition ? 2 : 1;
      option.configType = condition ? OOption::Condition : OOption::Option;
      option.index = k;
      option.defaultValue = condition ? QStringLiteral("0") : QStringLiteral("off");
      if (condition) option.inputMask = QStringLiteral("#00.00E#00");
      readOption(child, option);
      if (!option.name.trimmed().isEmpty()) {
        // Taken over only now, because the default tag may stand anywhere inside the element.
        option.value = option.defaultValue;
        group.options.append(std::move(option));
      } else if (condition) {
        qWarning() << "Options::readGroup(). No Name specified for CONDITION (row"
                   << child.lineNumber() << ", col" << child.columnNumber() << "). Skipped...";
      } else {
        qWarning() << "Options::readGroup(). No Name specified for OPTION (row"
                   << child.lineNumber() << ", col" << child.columnNumber() << "). Skipped...";
      }
      // As with the group ids, a skipped entry uses up its index.
      ++k;
    } else {
      qWarning() << "Options::readGroup(). Uknown tag" << tag << "in GROUP #" << group.id << "(row"
                 << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
  return k;
}

// Overwrites the presets of readGroup() with the tags present, in whatever order they come, and
// returns the number of choices. Where a tag occurs twice the later one counts, except for value,
// which adds a choice each time.
int Options::readOption(QDomNode& node, OOption& option) {
  int v = 0;
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    if (tag == QLatin1String("name")) {
      option.name = content(child);
    } else if (tag == QLatin1String("text")) {
      option.text = content(child);
    } else if (tag == QLatin1String("detail")) {
      option.detail = content(child) + QStringLiteral("<br>");
    } else if (tag == QLatin1String("default")) {
      option.defaultValue = content(child);
    } else if (tag == QLatin1String("type")) {
      const QString t = content(child).trimmed().toLower();
      // Accepts the number or the word. Other content matches neither test and leaves the type
      // preset by readGroup().
      if (t == QLatin1String("1") || t == QLatin1String("menu")) option.type = 1;
      if (t == QLatin1String("2") || t == QLatin1String("field")) option.type = 2;
    } else if (tag == QLatin1String("inputmask")) {
      option.inputMask = content(child);
    } else if (tag == QLatin1String("minimum")) {
      option.minimum = content(child).trimmed();
      // exclusive="yes": only numbers above the minimum (a temperature above 0 K).
      option.minimumExcluded = child.toElement().attribute(QStringLiteral("exclusive")).toLower() == QLatin1String("yes");
    } else if (tag == QLatin1String("maximum")) {
      option.maximum = content(child).trimmed();
    } else if (tag == QLatin1String("value")) {
      OValue value;
      value.index = v;
      readValue(child, value);
      option.values.append(value);
      ++v;
    } else {
      qWarning() << "Options::readOption(). Uknown tag" << tag << "in OPTION #" << option.index
                 << "(row" << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
  return v;
}

// Reads one choice. The inner value tag has the same name as the element around it and holds what
// is stored for the choice, while text is what valueText() returns. The result is 0 in every case.
int Options::readValue(QDomNode& node, OValue& value) {
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    if (tag == QLatin1String("value")) {
      value.value = content(child);
    } else if (tag == QLatin1String("text")) {
      value.text = content(child);
    } else if (tag == QLatin1String("detail")) {
      value.detail = content(child);
    } else {
      qWarning() << "Options::readValue(). Uknown tag" << tag << "in VALUE #" << value.index
                 << "(row" << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
  return 0;
}

int Options::readElements(QDomNode& node) {
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    if (tag == QLatin1String("element")) {
      const QString symbol = content(child).trimmed();
      // Longer texts are dropped with a warning, so elements holds symbols of at most two
      // characters; _scc() is then called with a length of 1 or 2.
      if (symbol.size() > 2) {
        qWarning() << "Options::readValue(). Element Sign has to many characters ( > 2) in ELEMENTS"
                   << "(row" << child.lineNumber() << ", col" << child.columnNumber() << ")";
      } else {
        elements.append(symbol);
      }
    } else {
      qWarning() << "Options::readValue(). Uknown tag" << tag << "in ELEMENTS" << "(row"
                 << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
  return 0;
}

int Options::readFiles(QDomNode& node) {
  int f = 0;
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    if (tag == QLatin1String("file")) {
      OFile file;
      readFile(child, file);
      // Both id and name are required: pointerToFileText() finds a file by its id alone.
      if (file.id.trimmed().isEmpty() || file.name.trimmed().isEmpty()) {
        qWarning() << "Options::readFiles(). No Name specified for File (row" << child.lineNumber()
                   << ", col" << child.columnNumber() << "). Skipped...";
      } else {
        files.append(std::move(file));
      }
      ++f;
    } else {
      qWarning() << "Options::readFiles(). Uknown tag" << tag << "in CONFIG (row"
                 << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
  return f;
}

int Options::readFile(QDomNode& node, OFile& file) {
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    if (tag == QLatin1String("id")) {
      // Stored in upper case because pointerToFileText() converts only the id it is given and then
      // compares exactly.
      file.id = content(child).trimmed().toUpper();
    } else if (tag == QLatin1String("name")) {
      file.name = content(child);
    } else if (tag == QLatin1String("detail")) {
      file.detail = content(child);
    } else if (tag == QLatin1String("text")) {
      const QString text = content(child);
      file.text = text.isEmpty() ? QString() : decodeFileText(text);
      // Keeps a second copy, since text can be changed through pointerToFileText() and
      // setAllDefault() needs the original to restore it.
      file.defaultText = file.text;
    } else {
      qWarning() << "Options::readFile(). Uknown tag" << tag << "in FILE " << file.id << "(row"
                 << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
  return 0;
}

// Collects the single settings, where a repeated tag overwrites the earlier one, and the
// executors, which are appended in file order. The result counts the executor elements, including
// skipped ones. Option names are stored only as text here; _complete() looks up the duration
// option once all groups are known.
int Options::readSettings(QDomNode& node) {
  int e = 0;
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    const QString text = content(child).trimmed();
    if (tag == QLatin1String("executor")) {
      OExecutor executor;
      readExecutor(child, executor);
      if (executor.name.trimmed().isEmpty() || executor.path.trimmed().isEmpty()) {
        qWarning() << "Options::readSettings(). Executor name and/or path not specified (row"
                   << child.lineNumber() << ", col" << child.columnNumber() << "). Skipped...";
      } else {
        executors.append(executor);
      }
      ++e;
    } else if (tag == QLatin1String("compufile")) {
      settings.compufile = text;
    } else if (tag == QLatin1String("profilestart")) {
      settings.profilestart = text;
    } else if (tag == QLatin1String("profileend")) {
      settings.profileend = text;
    } else if (tag == QLatin1String("datafile")) {
      settings.datafile = text;
    } else if (tag == QLatin1String("timefield")) {
      settings.timefield = text;
    } else if (tag == QLatin1String("coordfield")) {
      settings.coordfield = text;
    } else if (tag == QLatin1String("duroption")) {
      settings.durOptionName = text;
    } else if (tag == QLatin1String("maxroption")) {
      settings.maxROption = text;
    } else if (tag == QLatin1String("fieldsize")) {
      bool ok = false;
      const int size = text.toInt(&ok, 10);
      // Text that is no whole number gives 0.
      settings.fieldsize = ok ? size : 0;
    } else {
      qWarning() << "Options::readSettings(). Uknown tag" << tag << "in CONFIG (row"
                 << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
  return e;
}

int Options::readExecutor(QDomNode& node, OExecutor& executor) {
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString tag = child.nodeName().toLower();
    if (tag == QLatin1String("name")) {
      executor.name = content(child);
    } else if (tag == QLatin1String("path")) {
      // May be relative at this stage; _complete() makes it absolute.
      executor.path = content(child);
    } else if (tag == QLatin1String("success")) {
      executor.success = content(child);
    } else if (tag == QLatin1String("failure")) {
      executor.failure = content(child);
    } else {
      qWarning() << "Options::readExecutor(). Uknown tag" << tag << "in EXECUTOR "
                 << executor.name << "(row" << child.lineNumber() << ", col"
                 << child.columnNumber() << ")";
    }
  }
  return 0;
}

// Completes a freshly read catalogue: switch entries, element order, boundary-condition groups,
// duration option and absolute program paths.
void Options::_complete() {
  // Runs before the boundary groups are appended, so their conditions get no ON and OFF entries. A
  // group without options is reported but kept.
  for (OGroup& group : groups) {
    if (group.options.isEmpty())
      qWarning() << "Options::loadOptions(). Group" << group.name << "has no Options";
    for (OOption& option : group.options) {
      // An option without choices is a plain switch and ends up with ON and OFF; one with choices
      // only gets OFF added at the end.
      if (option.values.isEmpty()) {
        OValue on;
        on.index = 0;
        on.value = translator.translate(QStringLiteral("ON"));
        on.text = translator.translate(QStringLiteral("ENABLE"));
        on.detail = translator.translate(QStringLiteral("ENABLE_OPT"));
        option.values.append(on);
      }
      OValue off;
      // Taken before the append, so it continues the numbering: choices 0 to 2 are followed by OFF
      // as 3, and a plain switch has ON as 0 and OFF as 1.
      off.index = option.values.size();
      off.value = translator.translate(QStringLiteral("OFF"));
      off.text = translator.translate(QStringLiteral("DISABLE"));
      off.detail = translator.translate(QStringLiteral("DISABLE_OPT"));
      option.values.append(off);
    }
  }

  // Two orders are kept: elements is sorted alphabetically, and elementsBySize is sorted below for
  // the search in isSpeciesGood() and fixSpecies(). The latter need longer symbols first, or HE
  // would be taken as H followed by a stray E.
  elementsBySize = elements;
  std::sort(elements.begin(), elements.end());
  int n = 1;
  for (const QString& s : std::as_const(elementsBySize)) n = std::max(n, static_cast<int>(s.size()));
  for (int i = 0; i < elementsBySize.size(); ++i) {
    int k = _scc(elementsBySize.at(i), n);
    for (int j = i + 1; j < elementsBySize.size(); ++j) {
      const int kj = _scc(elementsBySize.at(j), n);
      // Selection sort on the score: after the inner loop, position i holds the lowest score of
      // the rest. k has to follow each swap, as it belongs to the symbol now at i.
      if (kj < k) {
        elementsBySize.swapItemsAt(i, j);
        k = kj;
      }
    }
  }

  // The boundary groups take the two ids after the highest one in use: with groups 0 to 3 they
  // become 4 and 5. The maximum is needed instead of the list size because skipped groups leave
  // gaps.
  int m = 0;
  for (const OGroup& group : std::as_const(groups)) m = std::max(m, group.id);
  const QString left = translator.translate(QStringLiteral("BOUND_COND_L"));
  const QString right = translator.translate(QStringLiteral("BOUND_COND_R"));
  OGroup bcLeft;
  bcLeft.id = m + 1;
  bcLeft.name = QStringLiteral("BCOND_LEFT");
  bcLeft.text = left;
  OGroup bcRight;
  bcRight.id = m + 2;
  bcRight.name = QStringLiteral("BCOND_RIGHT");
  bcRight.text = right;
  const QString temperature = translator.translate(QStringLiteral("TEMPERATURE"));
  const QString pressure = translator.translate(QStringLiteral("PRESSURE"));
  const QString velocity = translator.translate(QStringLiteral("CONVECT_VEL"));
  const QString eigen = translator.translate(QStringLiteral("EIG_PRESSURE"));
  // The programs' rules of a boundary state: the temperature above 0; the pressure above 0 on the
  // left, where the state is always used, and not below 0 on the right (below 1E-20 Pa the outer
  // state is not used); at most 1000 bar (pub::kMaxPressure). The mass flux and the eigenvalue take
  // any sign.
  const struct {
    int index;
    const char* left;
    const char* right;
    QString text;
    const char* defaultValue;
    QString quantity;
    const char* minimum;  // nullptr: none
    bool leftExcluded, rightExcluded;
    const char* maximum;
  } rows[] = {
      {1, "BCL_T", "BCR_T", tr("%1 T [K]").arg(temperature), "273.15", temperature, "0", true, true, nullptr},
      {2, "BCL_P", "BCR_P", tr("%1 P [bar]").arg(pressure), "1.0", pressure, "0", true, false, "1000"},
      {3, "BCL_v", "BCR_v", QStringLiteral("%1 \u03c1v [kg/(m\u00b2 s)]").arg(velocity), "1.0", velocity, nullptr, false,
       false, nullptr},
      {4, "BCL_PHI", "BCR_PHI", QStringLiteral("%1 \u03c6 = J [Pa/m\u00b2]").arg(eigen), "0.0", eigen, nullptr, false,
       false, nullptr},
  };
  // One option object serves both sides. Everything common is set first; kind, name, detail and
  // the rule for the minimum are then set for the left and set again for the right, so each field
  // that differs has to be assigned in both halves.
  for (const auto& row : rows) {
    OOption option;
    option.type = 2;
    option.index = row.index;
    option.text = row.text;
    option.defaultValue = QString::fromLatin1(row.defaultValue);
    option.configType = OOption::BoundaryLeft;
    // Without a bound the text stays empty, which valueProblem() and rangeText() read as no limit.
    if (row.minimum) option.minimum = QString::fromLatin1(row.minimum);
    if (row.maximum) option.maximum = QString::fromLatin1(row.maximum);
    option.minimumExcluded = row.leftExcluded;
    option.name = QString::fromLatin1(row.left);
    option.detail = QStringLiteral("%1: %2").arg(left, row.quantity);
    bcLeft.options.append(option);
    option.configType = OOption::BoundaryRight;
    option.minimumExcluded = row.rightExcluded;
    option.name = QString::fromLatin1(row.right);
    option.detail = QStringLiteral("%1: %2").arg(right, row.quantity);
    bcRight.options.append(option);
  }
  groups.append(std::move(bcLeft));
  groups.append(std::move(bcRight));

  if (settings.durOptionName.isEmpty()) {
    settings.durOption = nullptr;
    qWarning() << "Option Name is not specified for the duration of the numerical simulation";
  } else {
    // Looked up after the last append to groups, because the result points into these lists and an
    // append could move their content. Coming this late, the name may also be that of a boundary
    // condition.
    settings.durOption = getOption(settings.durOptionName);
    if (!settings.durOption)
      qWarning() << "Uknown Option Name specified for the duration of the numerical simulation:"
                 << settings.durOptionName;
  }

  const QDir dir(QCoreApplication::applicationDirPath());
  for (OExecutor& executor : executors) {
    // Relative paths count from the directory of the program, not from the working directory, so
    // the place it is started from does not matter.
    if (!executor.path.startsWith(QLatin1Char('/'))) executor.path = dir.filePath(executor.path);
  }
}

// Sort key of an element symbol: longer symbols score below shorter ones.
int Options::_scc(const QString& s, int n) {
  if (n <= 0) return 0;
  std::uint32_t sum = 0;  // 32-bit wrap-around, as in signed 32-bit arithmetic
  for (int i = 0; i < n; ++i) {
    // Missing characters count as 0xFFFF, far above any letter, which pushes short symbols back.
    // With n = 2, HE scores 2*72 + 69 = 213, while H scores 2*72 + 65535 = 65679 and so comes
    // later.
    const std::uint32_t c = i < s.size() ? s.at(i).unicode() : 0xFFFFu;
    sum += static_cast<std::uint32_t>(n - i) * c;
  }
  return static_cast<std::int32_t>(sum);
}

// Finds an option by name, ignoring case and outer spaces, across all groups including the
// boundary conditions. The first match in list order wins; an empty or unknown name gives nullptr,
// which callers have to test for.
OOption* Options::getOption(QString name) {
  const QString key = name.trimmed().toUpper();
  if (key.isEmpty()) return nullptr;
  for (OGroup& group : groups) {
    for (OOption& option : group.options) {
      if (option.name.trimmed().toUpper() == key) return &option;
    }
  }
  return nullptr;
}

// Both arguments are positions in the lists, not the id and index fields, which can have gaps. A
// position out of range gives nullptr.
OOption* Options::getOption(int group, int option) {
  if (group < 0 || group >= groups.size()) return nullptr;
  OGroup& g = groups[group];
  if (option < 0 || option >= g.options.size()) return nullptr;
  return &g.options[option];
}

// Gives direct access to the stored text, so a change through the pointer changes the catalogue
// until setAllDefault() restores it. An unknown id gives nullptr.
QString* Options::pointerToFileText(QString id) {
  const QString key = id.trimmed().toUpper();
  for (OFile& file : files) {
    if (file.id == key) return &file.text;
  }
  return nullptr;
}

// Resets the file texts as well as the option values, which setAllOff() does not.
void Options::setAllDefault() {
  for (OGroup& group : groups) {
    for (OOption& option : group.options) option.value = option.defaultValue;
  }
  for (OFile& file : files) file.text = file.defaultText;
  updateView();
}

void Options::setAllOff() {
  for (OGroup& group : groups) {
    // Uses the literal word, the same preset that readGroup() gives an option without a default,
    // and not the translated one of the OFF entry. Conditions receive it too.
    for (OOption& option : group.options) option.value = QStringLiteral("off");
  }
  updateView();
}

OFile Options::getFile(QString id) {
  Q_UNUSED(id);
  return OFile();
}

namespace {

// Length of a state mark that ends a species name, such as "(S)" in CH2(S) (singlet methylene of
// GRI-Mech 3.0): letters or digits in parentheses; 0 when the name has none.
int stateMarkLength(const QString& upper) {
  // Matches capital letters only, so callers convert the name first.
  static const QRegularExpression mark(QStringLiteral("\\([A-Z0-9]+\\)$"));
  const QRegularExpressionMatch m = mark.match(upper);
  // A mark needs a name in front of it: "CH2(S)" gives 3, but "(S)" alone starts at position 0 and
  // gives 0.
  return m.hasMatch() && m.capturedStart() > 0 ? static_cast<int>(m.capturedLength()) : 0;
}

}  // namespace

// Tests whether a name consists of nothing but known symbols, digits and a state mark, by removing
// these and looking at what is left. With C and H known, "CH2(S)" loses the mark, then both
// letters, then the digit, and passes; "CHX" leaves X and fails. An empty name leaves nothing
// either and passes.
bool Options::isSpeciesGood(QString name) {
  QString s = name.toUpper().remove(QLatin1Char(' '));
  s.chop(stateMarkLength(s));
  for (const QString& symbol : std::as_const(elementsBySize))
    s.remove(symbol.toUpper(), Qt::CaseSensitive);
  // Digits go last because they separate symbols: if they went first, "C2L" would turn into "CL"
  // and pass as chlorine.
  for (char digit = '0'; digit <= '9'; ++digit) s.remove(QLatin1Char(digit));
  return s.isEmpty();
}

// Restores the catalogue's spelling of the symbols, for example "he" to "He", and returns the name
// in upper case elsewhere and without spaces. It does not judge the name; unknown letters simply
// stay, and isSpeciesGood() is the test for them.
QString Options::fixSpecies(QString name) {
  QString r = name.toUpper().remove(QLatin1Char(' '));
  // The mark is cut off during the replacement so that its letters are not taken for element
  // symbols, and is put back afterwards in upper case: "ch2(s)" becomes "CH2(S)".
  const int mark = stateMarkLength(r);
  const QString state = r.right(mark);
  r.chop(mark);
  // Longer symbols come first here too. The comparison respects case, so the small letter of a
  // symbol already restored cannot match a later one: after "HE" has become "He", a symbol E would
  // not touch it.
  for (const QString& symbol : std::as_const(elementsBySize))
    r.replace(symbol.toUpper(), symbol, Qt::CaseSensitive);
  return r + state;
}

// Writes a readable listing of the catalogue to a stream that the caller has opened and has to
// close.
void Options::printOptions(FILE* out) {
  const QByteArray rule80(80, '=');
  const QByteArray dash80(80, '-');
  std::fprintf(out, "%s\n", rule80.constData());
  for (const OGroup& group : std::as_const(groups)) {
    std::fprintf(out, "Group #: %i \n", group.id);
    // The temporary byte array lives until the end of the call, so its pointer may be passed on
    // directly but not stored.
    std::fprintf(out, "Group Name: %s \n", group.name.toLocal8Bit().constData());
    std::fprintf(out, "Group Text: %s \n", group.text.toLocal8Bit().constData());
    for (const OOption& option : group.options) {
      // Boundary conditions are neither of the Option kind nor labelled apart; they appear as
      // Condition.
      const char* label = option.configType == OOption::Option ? "Option" : "Condition";
      std::fprintf(out, "    %s #: %i \n", label, option.index);
      std::fprintf(out, "    %s Name: %s \n", label, option.name.toLocal8Bit().constData());
      std::fprintf(out, "    %s Text: %s \n", label, option.text.toLocal8Bit().constData());
      std::fprintf(out, "    %s Descr: %s \n", label, option.detail.toLocal8Bit().constData());
      std::fprintf(out, "    %s DefVal: %s \n", label,
                   option.defaultValue.toLocal8Bit().constData());
      for (const OValue& value : option.values) {
        std::fprintf(out, "        Value #: %i \n", value.index);
        std::fprintf(out, "        Value Value: %s \n", value.value.toLocal8Bit().constData());
        std::fprintf(out, "        Value Text: %s \n", value.text.toLocal8Bit().constData());
        std::fprintf(out, "        Value Descr: %s \n", value.detail.toLocal8Bit().constData());
      }
    }
    std::fprintf(out, "%s\n", dash80.constData());
  }
  for (int i = 0; i < elements.size(); ++i)
    std::fprintf(out, "Element #%i: %s \n", i, elements.at(i).toLocal8Bit().constData());
  std::fprintf(out, "%s\n", dash80.constData());
  for (int i = 0; i < files.size(); ++i) {
    const OFile& file = files.at(i);
    std::fprintf(out, "File #%i: id = %s, name = %s, descr. = %s \n", i,
                 file.id.toLocal8Bit().constData(), file.name.toLocal8Bit().constData(),
                 file.detail.toLocal8Bit().constData());
  }
  std::fprintf(out, "%s\n", rule80.constData());
}

// Writes a square table, separated by semicolons, with one row and one column for each option of
// all groups, and 0 on the diagonal and 1 elsewhere. For options A and B the lines are " ;A;B",
// "A;0;1" and "B;1;0". An existing file is overwritten; false is returned when it cannot be
// opened.
bool Options::printCorrelation(QString file) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly)) {
    qCritical() << "Options::printCorrelation() Cannot open File" << file;
    return false;
  }
  QStringList names;
  for (const OGroup& group : std::as_const(groups)) {
    for (const OOption& option : group.options) names.append(option.name);
  }
  // The blank fills the corner cell above the row names, so that the column names line up with
  // their values.
  QByteArray text = " ";
  for (const QString& name : std::as_const(names)) text += ';' + name.toUtf8();
  text += '\n';
  for (int row = 0; row < names.size(); ++row) {
    text += names.at(row).toUtf8();
    for (int col = 0; col < names.size(); ++col) text += col == row ? ";0" : ";1";
    text += '\n';
  }
  out.write(text);
  out.close();
  return true;
}
