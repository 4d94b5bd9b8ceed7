// The page "Files": one tab per visible named text of the project, read-only unless the text is
// editable; edits are written back into the texts at once. Above the keyword text a note says
// which of its parts the Options page writes and that the rest is kept as edited; in those parts
// the value fields are shaded where the preprocessor reads them, and a value outside its field is
// marked red and named.
#ifndef SCHEMEEXTRAS_H
#define SCHEMEEXTRAS_H

#include <QString>
#include <QVector>
#include <QWidget>

class QAction;
class QLabel;
class QTabWidget;
class QTextEdit;
class Scheme;

// One tab: its title, the text it edits (not owned) and its editor (owned by the page).
struct SESources {
  QString id;  // the text's id in the scheme
  QString name;
  QString* target = nullptr;
  QTextEdit* edit = nullptr;
  bool readOnly = false;  // the text is not editable
  QString shown;  // the editor's text as last filled in or written back: no edit while it is the same
};

class SchemeExtras : public QWidget {
  Q_OBJECT

 public:
  explicit SchemeExtras(QWidget* parent = nullptr);
  ~SchemeExtras() override;

  void setScheme(Scheme* scheme);
  // Adds a tab editing `target`; nothing for a null target or a blank title.
  void addSource(QString* target, QString name, bool readOnly, QString id = QString());

  QTabWidget* tabs = nullptr;
  QLabel* note = nullptr;     // shown with the keyword text
  QLabel* columns = nullptr;  // the fields' legend, or the entries whose values lie outside them
  QLabel* lockNote = nullptr; // shown while a run goes on
  QVector<SESources> sources;
  Scheme* scheme = nullptr;  // not owned

 public slots:
  // Writes every editor whose text differs into its text, marking the scheme unsaved.
  void saveData();
  // Shows the texts changed meanwhile in their editors.
  void updateData();
  void clear();
  // Rebuilds the tabs from the scheme's texts.
  void schemeChanged();
  // Makes the editable texts read-only while a run goes on, with a line that says so.
  void setLocked(bool locked);
  // The window's undo and redo, which the editors' context menus offer in place of their own (one
  // history of edits for the options and the texts).
  void setEditActions(QAction* undo, QAction* redo);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Shows the note while the keyword text is the current tab.
  void _showNote();
  // Marks the value fields of the keyword text's entries and the values outside them.
  void _markFields();

  // The context menu of an editable text with the window's undo and redo.
  void _contextMenu(QTextEdit* edit, const QPoint& at);

  QAction* undoAction = nullptr;  // not owned
  QAction* redoAction = nullptr;
  bool updating = false;  // editors are being refilled: nothing is written back
  bool locked = false;    // a run goes on
};

#endif  // SCHEMEEXTRAS_H
