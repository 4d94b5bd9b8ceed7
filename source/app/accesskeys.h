// Access keys (the underlined letter reached with Alt) for the texts of menus and buttons that do
// not name one: the first letter of a word not yet taken among their neighbours, else any letter
// not taken; a text that names its key keeps it.
#ifndef ACCESSKEYS_H
#define ACCESSKEYS_H

#include <QList>
#include <QSet>
#include <QString>

class QAbstractButton;
class QMenu;
class QMenuBar;

namespace accesskeys {

// The key a text names ("&Save" -> 'S'), lower case; a null character without one.
QChar keyOf(const QString& text);
// `text` with an access key not in `taken` (which then holds it too); unchanged when it names one
// already or when every letter of it is taken.
QString withKey(const QString& text, QSet<QChar>& taken);
// Keys for the entries of a menu, and of its submenus each among its own entries.
void giveKeys(QMenu* menu);
// Keys for the titles of a menu bar and for its menus' entries.
void giveKeys(QMenuBar* bar);
// Keys for buttons that share a window with `taken` (the menu bar's titles, say).
void giveKeys(const QList<QAbstractButton*>& buttons, QSet<QChar> taken);

}  // namespace accesskeys

#endif  // ACCESSKEYS_H
