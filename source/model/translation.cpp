/*
 * Fills the text table from an XML document and answers lookups on it. load parses the file,
 * empties the table and passes the root element to readMainNode, which checks each tag element's
 * id, lets readItem collect the texts and appends the entry. Lookups scan the same list from the
 * front. Reading and lookup both bring ids to trimmed upper case, so matching ignores case and
 * outer blanks.
 */
#include "model/translation.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

#include "model/xmlfile.h"

Translation::Translation(QString file) {
  if (!file.isEmpty()) load(file);
}

Translation::~Translation() = default;

bool Translation::load(QString file) {
  QDomDocument doc(QStringLiteral("translations"));
  if (!readXmlFile(file, doc, "Translation::load().")) return false;
  // Cleared only after the file has parsed, so an unreadable file keeps the old table. It must
  // precede readMainNode, which appends and checks for repeated ids against this list.
  items.clear();
  QDomNode root = doc.documentElement();
  if (readMainNode(root) == 0) {
    qCritical() << "Translation::load(). No valid translations have been found.";
    return false;
  }
  qDebug() << "Translation::load(). Loaded" << items.size() << "translations";
  return true;
}

int Translation::readMainNode(QDomNode& root) {
  int count = 0;
  for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
    // Passes over comments and blank text between elements, and without a warning also an element
    // that has no content.
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString name = child.nodeName().toLower();
    if (name != QLatin1String("tag")) {
      qWarning() << "Translation::readNode(). Uknown tag" << name << "in TRANSLATIONS (row"
                 << child.lineNumber() << ", col" << child.columnNumber() << ")";
      continue;
    }
    ++count;
    TranslationItem item;
    // Must match the normalisation in translationId and translate: an id written " ok " is stored
    // as "OK".
    item.id = child.toElement().attribute(QStringLiteral("id")).trimmed().toUpper();
    if (item.id.isEmpty()) {
      qWarning() << "Translation::readNode(). No Name specified for TAG (row" << child.lineNumber()
                 << ", col" << child.columnNumber() << "). Skipped...";
      continue;
    }
    // The first entry with an id wins; later ones are dropped.
    if (translationId(item.id) != -1) {
      qWarning() << "Translation::readNode(). Repeated Tag" << name << "in TRANSLATIONS (row"
                 << child.lineNumber() << ", col" << child.columnNumber() << "). Skipped...";
      continue;
    }
    readItem(child, item);
    const int row = child.lineNumber();
    const int col = child.columnNumber();
    // A missing text only warns. The entry is still stored, and translate then returns an empty
    // string for that language.
    if (item.en.isEmpty())
      qWarning() << "Translation::readNode(). No English translation found in TAG (row" << row
                 << ", col" << col << ").";
    if (item.de.isEmpty())
      qWarning() << "Translation::readNode(). No German translation found in TAG (row" << row
                 << ", col" << col << ").";
    if (item.ru.isEmpty())
      qWarning() << "Translation::readNode(). No Russian translation found in TAG (row" << row
                 << ", col" << col << ").";
    items.append(item);
  }
  return count;
}

void Translation::readItem(QDomNode& tagNode, TranslationItem& item) {
  if (item.id.isEmpty()) return;
  for (QDomNode child = tagNode.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (!child.isElement() || !child.hasChildNodes()) continue;
    const QString name = child.nodeName().toLower();
    // Joins the text of all nested nodes; if a language element is repeated, the last one with
    // content wins.
    const QString text = child.toElement().text();
    if (name == QLatin1String("en")) {
      item.en = text;
    } else if (name == QLatin1String("de")) {
      item.de = text;
    } else if (name == QLatin1String("ru")) {
      item.ru = text;
    } else {
      qWarning() << "Translation::readItem(). Uknown language id" << name << "in TAG" << item.id
                 << "(row" << child.lineNumber() << ", col" << child.columnNumber() << ")";
    }
  }
}

void Translation::setDefaultLanguage(Translation::Language language) {
  // Default only means "use the stored language", so storing it would leave translate with no real
  // language to resolve to.
  if (language != Default) defaultLanguage = language;
}

QString Translation::translate(QString tag, Translation::Language language) const {
  tag = tag.toUpper().trimmed();
  if (tag.isEmpty()) {
    qWarning() << "Translation::translate(). Empty translation code!";
    return QString();
  }
  if (language == Default) language = defaultLanguage;
  for (const TranslationItem& item : items) {
    if (item.id != tag) continue;
    switch (language) {
      case German:
        return item.de;
      case Russian:
        return item.ru;
      // English, and any value outside the enum, ends here.
      default:
        return item.en;
    }
  }
  return tag;
}

int Translation::translationId(QString tag) const {
  tag = tag.toUpper().trimmed();
  if (tag.isEmpty()) return -1;
  for (int i = 0; i < items.size(); ++i) {
    if (items.at(i).id == tag) return i;
  }
  return -1;
}
