// Showing a stored text in an editor that may already hold it.
#ifndef TEXTSYNC_H
#define TEXTSYNC_H

class QString;
class QTextEdit;

// Replaces the editor's text by `text` when they differ, keeping the cursor where it was (at most
// at the new end).
void setTextKeepingCursor(QTextEdit* edit, const QString& text);

#endif  // TEXTSYNC_H
