// The page "Files": one tab per visible named text of the project, read-only unless the text is
// editable; edits are written back into the texts at once.
#ifndef SCHEMEEXTRAS_H
#define SCHEMEEXTRAS_H

#include <QString>
#include <QVector>
#include <QWidget>

class QTabWidget;
class QTextEdit;
class Scheme;

// One tab: its title, the text it edits (not owned) and its editor (owned by the page).
struct SESources {
  QString name;
  QString* target = nullptr;
  QTextEdit* edit = nullptr;
};

class SchemeExtras : public QWidget {
  Q_OBJECT

 public:
  explicit SchemeExtras(QWidget* parent = nullptr);
  ~SchemeExtras() override;

  void setScheme(Scheme* scheme);
  // Adds a tab editing `target`; nothing for a null target or a blank title.
  void addSource(QString* target, QString name, bool readOnly);

  QTabWidget* tabs = nullptr;
  QVector<SESources> sources;
  Scheme* scheme = nullptr;  // not owned

 public slots:
  // Writes every editor into its text and marks the scheme unsaved once per tab.
  void saveData();
  // Shows the texts changed meanwhile in their editors.
  void updateData();
  void clear();
  // Rebuilds the tabs from the scheme's texts.
  void schemeChanged();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool updating = false;  // editors are being refilled: nothing is written back
};

#endif  // SCHEMEEXTRAS_H
