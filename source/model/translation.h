// The table of user-visible texts, looked up by tag.
#ifndef TRANSLATION_H
#define TRANSLATION_H

#include <QString>
#include <QVector>

class QDomNode;

// One tag of the table with its texts.
struct TranslationItem {
  QString id;
  QString en;
  QString de;
  QString ru;
};

class Translation {
 public:
  enum Language { Default = -1, English = 0, German = 1, Russian = 2 };

  explicit Translation(QString file = QString());
  ~Translation();

  // Replaces the table by the content of an XML file.
  bool load(QString file);
  void setDefaultLanguage(Translation::Language language);
  // The text of a tag; the normalised tag itself when the table lacks it.
  QString translate(QString tag, Translation::Language language = Default) const;
  // Position of a tag in the table, or -1.
  int translationId(QString tag) const;

  int readMainNode(QDomNode& root);
  void readItem(QDomNode& tagNode, TranslationItem& item);

 private:
  Language defaultLanguage = English;
  QVector<TranslationItem> items;
};

// The front end's one translation table (defined in globals.cpp, loaded by the start-up code).
extern Translation translator;

#endif  // TRANSLATION_H
