// A scheme as readable text: the XML form of a project file, with the same content as the binary
// schemes file (tree, species, named texts), for version control and for reading it by eye.
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "model/scheme.h"

namespace {

// Written by _writeText and compared by _loadText, while isTextFile spells the same name out in
// its own literal, so a change here has to be made there too.
const char* const kRoot = "tavlenproject";
// The reader refuses a file whose number is higher than this one; a missing version attribute
// reads as 0 and passes.
const int kTextVersion = 1;

// A text that XML keeps as it is: no carriage return (XML reads a line end as a line feed) and no
// control character besides the tab and the line feed.
bool plainText(const QString& text) {
  // One carriage return is enough to fail: "a\r\nb" holds 0x0D, so _writeText stores that text as
  // base64. An empty text passes.
  for (const QChar c : text)
    if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) return false;
  return true;
}

// Parents are not written as ids: a group's children are nested inside its element, and _loadText
// rebuilds the parent links from that nesting.
void writeNodes(QXmlStreamWriter& xml, const QVector<SchemeNode*>& list) {
  for (const SchemeNode* node : list) {
    xml.writeStartElement(node->isGroup ? QStringLiteral("group") : QStringLiteral("option"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(node->id));
    if (node->isGroup) {
      xml.writeAttribute(QStringLiteral("name"), node->name);
      if (node->enabled) xml.writeAttribute(QStringLiteral("enabled"), QStringLiteral("1"));
      writeNodes(xml, node->children);
    } else {
      // The option is stored by its catalogue name, which the reader looks up again with
      // getOption; the node's own name goes into the separate label.
      xml.writeAttribute(QStringLiteral("name"), node->option ? node->option->name : QString());
      if (!node->name.isEmpty()) xml.writeAttribute(QStringLiteral("label"), node->name);
      xml.writeAttribute(QStringLiteral("enabled"), node->enabled ? QStringLiteral("1") : QStringLiteral("0"));
      xml.writeCharacters(node->value);
    }
    xml.writeEndElement();
  }
}

}  // namespace

// QSaveFile collects the output in a temporary file and replaces the target only in commit(), so
// an earlier return leaves the old file as it was.
bool Scheme::_writeText(const QString& file) {
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) {
    qCritical() << "Scheme::save(). Cannot create file" << file;
    return false;
  }
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(1);
  xml.writeStartDocument();
  xml.writeStartElement(QString::fromLatin1(kRoot));
  xml.writeAttribute(QStringLiteral("version"), QString::number(kTextVersion));
  xml.writeStartElement(QStringLiteral("scheme"));
  xml.writeAttribute(QStringLiteral("name"), name);
  xml.writeAttribute(QStringLiteral("description"), description);
  for (const QString& s : std::as_const(species)) xml.writeTextElement(QStringLiteral("species"), s);
  writeNodes(xml, nodes);
  for (const SchemeExtra& extra : std::as_const(extras)) {
    xml.writeStartElement(QStringLiteral("text"));
    xml.writeAttribute(QStringLiteral("id"), extra.id);
    xml.writeAttribute(QStringLiteral("description"), extra.description);
    if (!extra.fileName.isEmpty()) xml.writeAttribute(QStringLiteral("file"), extra.fileName);
    xml.writeAttribute(QStringLiteral("flags"), QString::number(extra.flags));
    // This choice comes before any content is written, because the encoding attribute can only be
    // added while the start tag is still open.
    if (plainText(extra.text)) {
      if (!extra.text.isEmpty()) xml.writeCDATA(extra.text);
    } else {
      xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
      xml.writeCharacters(QString::fromLatin1(extra.text.toUtf8().toBase64()));
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  // The stream error is tested first, so that an incomplete document is never committed over the
  // old file.
  if (xml.hasError() || !out.commit()) {
    qCritical() << "Scheme::save(). Cannot write file" << file;
    return false;
  }
  return true;
}

// The content decides, not the file name: the first 256 bytes, less surrounding blanks, must begin
// with an XML declaration or the root element. A file that cannot be opened counts as not text.
bool Scheme::isTextFile(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = in.read(256).trimmed();
  return head.startsWith("<?xml") || head.startsWith("<tavlenproject");
}

// Reads in one flat loop, with `open` standing in for recursion. The schemes are created without a
// parent object, so the caller takes them over; a file that cannot be opened or is malformed gives
// an empty list.
QVector<Scheme*> Scheme::_loadText(const QString& file, Options* options) {
  QVector<Scheme*> result;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    qCritical() << "Scheme::loadAll(). Cannot read file" << file;
    return result;
  }
  QXmlStreamReader xml(&in);
  Scheme* scheme = nullptr;
  QVector<SchemeNode*> open;  // the groups being read, innermost last
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    // Only a group's end changes the nesting. Ends of species, options and texts do not arrive
    // here, since readElementText has already consumed them, and neither do those of skipped
    // groups.
    if (token == QXmlStreamReader::EndElement) {
      if (xml.name() == QLatin1String("group") && !open.isEmpty()) open.removeLast();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = xml.attributes();
    const QStringRef tag = xml.name();
    if (tag == QLatin1String(kRoot)) {
      if (a.value(QStringLiteral("version")).toInt() > kTextVersion) {
        qCritical() << "Cannot load the project" << file << ": its version is higher than the programme supports";
        break;
      }
    } else if (tag == QLatin1String("scheme")) {
      scheme = new Scheme(options);
      scheme->name = a.value(QStringLiteral("name")).toString();
      scheme->description = a.value(QStringLiteral("description")).toString();
      result.append(scheme);
      open.clear();
    } else if (!scheme) {
      continue;
    } else if (tag == QLatin1String("species")) {
      scheme->addSpecies(xml.readElementText(), true);
    } else if (tag == QLatin1String("group") || tag == QLatin1String("option")) {
      const bool group = tag == QLatin1String("group");
      auto* node = new SchemeNode;
      node->id = a.value(QStringLiteral("id")).toInt();
      node->isGroup = group;
      node->enabled = a.value(QStringLiteral("enabled")) == QLatin1String("1");
      if (group) {
        node->name = a.value(QStringLiteral("name")).toString();
      } else {
        node->name = a.value(QStringLiteral("label")).toString();
        node->option = scheme->getOption(a.value(QStringLiteral("name")).toString());
        // Moves the reader to the option's end tag; a child element inside an option is a read
        // error, which discards the whole load.
        node->value = xml.readElementText();
      }
      // A missing or non-numeric id reads as 0 and is refused, as is an id already in the tree.
      // With 99 groups open a node lands on level 100 and is accepted; with 100 open it is
      // refused.
      if ((!group && !node->option) || node->id <= 0 || scheme->getNode(node->id) ||
          open.size() >= maxDepth) {
        qWarning() << "Scheme::loadAll(). Cannot load node" << node->id << "of" << file << ". Skipped.";
        delete node;
        // A refused group is skipped with all its contents; otherwise its children would join the
        // enclosing group and its end tag would close that group too early. A refused option has
        // already been read to its end.
        if (group) xml.skipCurrentElement();
        continue;
      }
      node->parent = open.isEmpty() ? nullptr : open.last();
      (node->parent ? node->parent->children : scheme->nodes).append(node);
      if (group) open.append(node);
    } else if (tag == QLatin1String("text")) {
      SchemeExtra extra;
      extra.id = a.value(QStringLiteral("id")).toString();
      extra.description = a.value(QStringLiteral("description")).toString();
      extra.fileName = a.value(QStringLiteral("file")).toString();
      extra.flags = static_cast<quint16>(a.value(QStringLiteral("flags")).toUInt());
      const bool base64 = a.value(QStringLiteral("encoding")) == QLatin1String("base64");
      const QString text = xml.readElementText();
      extra.text = base64 ? QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())) : text;
      // Over the text of the same id that a new scheme starts with.
      bool merged = false;
      // Ids match regardless of case, and only the first match is replaced. If the file holds the
      // same id twice, the later text therefore wins.
      for (SchemeExtra& e : scheme->extras)
        if (e.id.compare(extra.id, Qt::CaseInsensitive) == 0 && !merged) {
          e = extra;
          merged = true;
        }
      if (!merged) scheme->extras.append(extra);
    }
  }
  // Schemes read before the error are deleted too, so a damaged file never yields part of its
  // content.
  if (xml.hasError()) {
    qCritical() << "Cannot load the project" << file << ":" << xml.errorString() << "in line" << xml.lineNumber();
    qDeleteAll(result);
    result.clear();
  }
  for (Scheme* s : std::as_const(result)) s->saved = true;
  return result;
}
