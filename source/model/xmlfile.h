// Reading an XML resource of the front end (catalogue, text table) into a document.
#ifndef XMLFILE_H
#define XMLFILE_H

#include <QString>

class QDomDocument;

// Reads and parses the file into `doc`; false when it cannot be opened or is no well-formed XML,
// each logged as a critical message that begins with `who` ("Options::loadOptions().").
bool readXmlFile(const QString& file, QDomDocument& doc, const char* who);

#endif  // XMLFILE_H
