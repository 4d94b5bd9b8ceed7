// Notes in the status bar of the window a widget lies in: the outcome of a command (a file
// written, an export that failed), said once and without a box.
#ifndef STATUSNOTE_H
#define STATUSNOTE_H

#include <QLabel>

class QString;
class QWidget;

// Shows `text` in the status bar of the main window that holds `widget` and writes it to the log
// (a failure as a warning). A passing note goes after a while; a failure stays until the next.
void statusNote(QWidget* widget, const QString& text, bool failure = false);

// A lasting state in the status bar, at the right while it fits; a text longer than the room shows
// its start (what matters), the rest cut at the right.
class StatusLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void setStatus(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void align();
};

#endif  // STATUSNOTE_H
