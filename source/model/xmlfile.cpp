/*
 * Opens an XML file or embedded resource, parses it into the caller's document and logs whichever
 * step failed.
 */
#include "model/xmlfile.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>

bool readXmlFile(const QString& file, QDomDocument& doc, const char* who) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    // As a char pointer the prefix is logged without the quotes a QByteArray would get.
    qCritical() << (QByteArray(who) + " Cannot open").constData() << file;
    return false;
  }
  QString error;
  int line = 0;
  int column = 0;
  if (!doc.setContent(&in, &error, &line, &column)) {
    qCritical() << (QByteArray(who) + " XML Error (row").constData() << line << ", col" << column << "):"
                << error;
    return false;
  }
  return true;
}
