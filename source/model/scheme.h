// A scheme: a named tree of groups and option nodes bound to the option catalogue, the
// gas-phase species with their boundary concentration options, and named texts (extras).
// Schemes are stored in the binary schemes file ("schemes.dat", project files "*.tavlen").
#ifndef SCHEME_H
#define SCHEME_H

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdio>

#include "model/options.h"

class QDataStream;

// One node of a scheme's tree: a group or an option node.
struct SchemeNode {
  int id = 0;
  QString name;
  bool isGroup = false;
  SchemeNode* parent = nullptr;
  QVector<SchemeNode*> children;  // owned
  OOption* option = nullptr;      // not owned
  QString value;
  bool enabled = false;
};

// One named text of a scheme.
struct SchemeExtra {
  // Flag value n stands for bit n-1 of `flags`.
  enum Flags { NoFlags = 0, Visible = 1, Editable = 2 };

  QString id;
  QString description;
  QString fileName;  // name in the working folder; empty when the text is no input file
  QString text;
  quint16 flags = 0;

  void setFlag(Flags flag, bool on);
  bool hasFlag(Flags flag) const;
};

class Scheme : public QObject {
  Q_OBJECT

 public:
  explicit Scheme(Options* options, QObject* parent = nullptr);
  ~Scheme() override;

  virtual void clear();
  virtual bool save(QString file);
  virtual bool setDataFile(QString file);

  // Tree.
  SchemeNode* addGroup(QString name, SchemeNode* parent, SchemeNode* sibling, bool after);
  SchemeNode* addOption(OOption* option, SchemeNode* parent, SchemeNode* sibling, bool after);
  bool hasOption(OOption* option);
  SchemeNode* getNode(int id, SchemeNode* start = nullptr);
  OOption* getOption(QString name);
  bool hasChild(const SchemeNode* node, const SchemeNode* child);
  bool removeNode(SchemeNode* node);
  bool moveNode(SchemeNode* node, SchemeNode* newParent, SchemeNode* sibling, bool after);
  bool changeGroupName(SchemeNode* node, QString name);
  void copy(Scheme* source);
  bool setName(QString name);
  bool setName(QString name, QString description);
  void print(FILE* stream, int indent = 0, QVector<SchemeNode*>* list = nullptr);
  // Turns the scheme into the fixed developer's test scheme "TEST".
  void createTest();

  // Species.
  // Adds a species at the end of the list, with its two boundary options; its name spelt as its
  // elements are (CH4, Ar), or `asGiven` (then any name of up to 8 characters without blanks).
  bool addSpecies(QString name, bool asGiven = false);
  int speciesIndex(QString name);
  bool hasSpecies(QString name);
  bool removeSpecies(QString name);

  // Named texts.
  bool addExtra(SchemeExtra& extra);
  bool addExtra(QString id, QString text);
  bool hasExtra(QString id);
  const SchemeExtra* getExtra(QString id);
  QVector<QString> getExtrasList();
  QString* pointerToExtra(QString id);
  void removeExtra(QString id);
  // A hand edit of a named text: stored, and the scheme marked unsaved, only when it differs
  // (`textEdited`); false when nothing changed.
  bool editExtra(const QString& id, const QString& text);
  bool setExtra(QString id, QString text);
  bool setExtra(QString id, const SchemeExtra& extra);

  // Schemes file.
  // The schemes of a schemes file or of a project file, binary or readable text (XML).
  static QVector<Scheme*> loadAll(QString file, Options* options);
  // Whether the file is a project file in readable text; a file name ending in ".xml" is saved so.
  static bool isTextFile(const QString& file);
  bool load(QString name, QString file);
  bool deleteFromFile(QString file);
  static int checkSum(QString text);

  QVector<SchemeNode*> nodes;  // owned
  QString name;
  QString dataFile;
  QString description;
  QVector<SchemeExtra> extras;
  QStringList species;
  Options* options = nullptr;  // not owned
  bool saved = false;
  QVector<OOption*> ownOptions;  // owned

  // Deepest nesting of nodes that the schemes file reader accepts.
  static constexpr int maxDepth = 100;

 public slots:
  void setUnsaved();

 signals:
  void changed();
  void extrasChanged();
  void optionsChanged();
  void nodeAboutToAdd(SchemeNode* parent, int idx);
  void nodeAdded(SchemeNode* newNode);
  void nodeAboutToRemove(SchemeNode* nodeToRemove);
  void nodeRemoved();
  // The named text `id` was edited by hand.
  void textEdited(const QString& id);
  // Named texts were replaced in place (undo, redo): editors show them again.
  void textsReplaced();
  // `saved` turned true or false, or the scheme was saved to another file.
  void savedChanged();

 protected:
  // Sets `saved`, signalling a change.
  virtual void _setSaved(bool value);
  // Saves into `file` (the data file when empty); alone: the file holds this scheme only,
  // otherwise the scheme of the same name is replaced or the scheme appended.
  bool _save(QString file, bool alone);
  // Writes the schemes file in one piece; the old file stays when anything fails.
  static bool _write(const QString& file, const QVector<Scheme*>& list);
  // This scheme alone as readable text (schemetext.cpp), and the schemes of such a file.
  bool _writeText(const QString& file);
  static QVector<Scheme*> _loadText(const QString& file, Options* options);
  void _insertNode(SchemeNode* node, SchemeNode* parent, SchemeNode* sibling, bool after);
  int _getNewId(QVector<SchemeNode*>* list = nullptr);
  bool _hasOption(OOption* option, QVector<SchemeNode*>& list);
  void _deleteNode(SchemeNode* node);
  void _copyNodes(QVector<SchemeNode*>& source, QVector<SchemeNode*>& target,
                  SchemeNode* targetParent = nullptr);

  int _nodesCount(const QVector<SchemeNode*>& list);
  void _saveSpecies(QDataStream& out);
  void _saveNodes(QDataStream& out, const QVector<SchemeNode*>& list);
  void _saveExtras(QDataStream& out);
  static bool _loadAllpecies(QDataStream& in, Scheme* scheme, quint32 count);
  static bool _loadNodes(QDataStream& in, Scheme* scheme, quint32 count);
  static bool _loadExtras(QDataStream& in, Scheme* scheme, quint32 count, quint32 version);
  bool _addNode(SchemeNode* node, int parentId);

  QHash<int, SchemeNode*> loadIndex;  // nodes by id while the file is read
};

#endif  // SCHEME_H
