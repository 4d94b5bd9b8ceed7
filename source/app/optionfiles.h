// The catalogue's input file texts in tabs, edited in place (part of the scheme page's catalogue
// view).
#ifndef OPTIONFILES_H
#define OPTIONFILES_H

#include <QString>
#include <QVector>
#include <QWidget>

class Options;
class QTabWidget;
class QTextEdit;

// One tab: its title, the catalogue text it edits (not owned) and its editor (owned by the page).
struct OFSources {
  QString name;
  QString* target = nullptr;
  QTextEdit* edit = nullptr;
};

class OptionFiles : public QWidget {
  Q_OBJECT

 public:
  OptionFiles(Options* options, QWidget* parent = nullptr);
  ~OptionFiles() override;

  // Adds a tab editing `target`, titled by the text of the tag `name` (or `name` itself).
  void addSource(QString* target, QString name);

  QTabWidget* tabs = nullptr;
  QVector<OFSources> sources;
  Options* options = nullptr;  // not owned

 public slots:
  void saveData();
  void updateData();
  void clear();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool updating = false;  // editors are being refilled: nothing is written back
};

#endif  // OPTIONFILES_H
