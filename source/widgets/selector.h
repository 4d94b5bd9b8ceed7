// The page switcher of the main window: a narrow list of entries (icon above text) on the left
// and a stack of pages on the right; entries can be separated by thin lines and made unselectable.
#ifndef SELECTOR_H
#define SELECTOR_H

#include <QIcon>
#include <QStyledItemDelegate>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QStackedWidget;

// Paints and sizes the entries of the side list.
class SelectorDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit SelectorDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class Selector : public QWidget {
  Q_OBJECT

 public:
  explicit Selector(QWidget* parent = nullptr);
  ~Selector() override;

  // Adds a page with its entry; the page index, or -1 when the page is there already.
  int addWidget(QWidget* page, const QIcon& icon, const QString& text);
  int addWidget(QWidget* page, const QString& text);

  QStackedWidget* stack = nullptr;
  QListWidget* list = nullptr;
  SelectorDelegate* delegate = nullptr;

 public slots:
  void setCurrentWidget(QWidget* page);
  void setCurrentIndex(int idx);
  void addSeparator();
  // Makes the entry of page idx selectable or not; the page itself is not touched.
  void setTabEnabled(int idx, bool enabled);

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void onItemChange(QListWidgetItem* current, QListWidgetItem* previous);
  // Lets every entry follow the enabled state of its page.
  void checkWgtEnable();

 private:
  int _addWidget(QWidget* page, const QString& text, const QIcon* icon);
  // Widens the list to its longest label.
  void _fitWidth();
  void _selectEntry(int idx);
};

#endif  // SELECTOR_H
