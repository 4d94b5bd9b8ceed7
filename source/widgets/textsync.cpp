/*
 * Replaces an editor's text only on a real difference, since setting it anew would reset the
 * cursor.
 */
#include "widgets/textsync.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

void setTextKeepingCursor(QTextEdit* edit, const QString& text) {
  if (edit->toPlainText() == text) return;
  const int position = edit->textCursor().position();
  edit->setPlainText(text);
  QTextCursor cursor = edit->textCursor();
  // characterCount() includes the closing paragraph separator: for "abc" it is 4, so the last
  // position is 3.
  cursor.setPosition(qMin(position, edit->document()->characterCount() - 1));
  edit->setTextCursor(cursor);
}
