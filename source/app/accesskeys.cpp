/*
 * Picks access keys and writes them into texts as Qt's ampersand marks. The giveKeys overloads
 * first gather the keys that neighbours already name, then pass each text through withKey, which
 * adds its pick to the shared set so that the next text avoids it. Menus are walked recursively,
 * with a fresh set at each level.
 */
#include "app/accesskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace accesskeys {

QChar keyOf(const QString& text) {
  // Stops one short of the end, so a trailing ampersand names no key.
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('&')) continue;
    if (text.at(i + 1) == QLatin1Char('&')) {
      ++i;  // "&&" is an ampersand
      continue;
    }
    return text.at(i + 1).toLower();
  }
  return QChar();
}

QString withKey(const QString& text, QSet<QChar>& taken) {
  if (const QChar named = keyOf(text); !named.isNull()) {
    taken.insert(named);
    return text;
  }
  const auto free = [&](int i) {
    const QChar c = text.at(i);
    return c.isLetterOrNumber() && !taken.contains(c.toLower());
  };
  int at = -1;
  // Word starts come first: with 's' taken, "Save As" gets its key at index 5 and becomes "Save
  // &As".
  for (int i = 0; i < text.size() && at < 0; ++i)
    if ((i == 0 || !text.at(i - 1).isLetterOrNumber()) && free(i)) at = i;
  for (int i = 0; i < text.size() && at < 0; ++i)
    if (free(i)) at = i;
  if (at < 0) return text;
  taken.insert(text.at(at).toLower());
  QString keyed = text;
  keyed.replace(QLatin1String("&"), QLatin1String("&&"));
  // The ampersands doubled before `at` move it on.
  int shifted = at;
  for (int i = 0; i < at; ++i)
    if (text.at(i) == QLatin1Char('&')) ++shifted;
  keyed.insert(shifted, QLatin1Char('&'));
  return keyed;
}

namespace {

// Keys of the actions in their order; those that name one first, so that they keep it.
void keyActions(const QList<QAction*>& actions) {
  QSet<QChar> taken;
  // Without this pass an earlier entry could take a letter that a later one names.
  for (const QAction* a : actions)
    if (!a->isSeparator() && !keyOf(a->text()).isNull()) taken.insert(keyOf(a->text()));
  for (QAction* a : actions) {
    if (a->isSeparator() || a->text().isEmpty()) continue;
    const QString keyed = withKey(a->text(), taken);
    if (keyed != a->text()) a->setText(keyed);
  }
}

}  // namespace

void giveKeys(QMenu* menu) {
  if (!menu) return;
  keyActions(menu->actions());
  for (QAction* a : menu->actions())
    if (a->menu()) giveKeys(a->menu());
}

void giveKeys(QMenuBar* bar) {
  if (!bar) return;
  keyActions(bar->actions());
  for (QAction* a : bar->actions())
    if (a->menu()) giveKeys(a->menu());
}

// `taken` is a copy: keys added here don't reach the caller's set.
void giveKeys(const QList<QAbstractButton*>& buttons, QSet<QChar> taken) {
  for (const QAbstractButton* b : buttons)
    if (!keyOf(b->text()).isNull()) taken.insert(keyOf(b->text()));
  for (QAbstractButton* b : buttons) b->setText(withKey(b->text(), taken));
}

}  // namespace accesskeys
