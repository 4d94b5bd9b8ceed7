/*
 * Gives each visible text of a scheme an editor in its own tab and carries text both ways. Typing
 * runs saveData, which hands the changed text to the scheme; the scheme's signals run
 * schemeChanged, which rebuilds or repoints the tabs, or updateData, which refills them. Two
 * things keep these paths from chasing each other: `updating` stops write-back during a refill,
 * and each source's `shown` holds the text last exchanged, so an unchanged editor is not taken for
 * an edit. The keyword text also gets field marks, recomputed at each change.
 */
#include "app/schemeextras.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include "model/keywordtext.h"
#include "model/scheme.h"
#include "model/translation.h"
#include "widgets/textsync.h"

namespace {

const char* const kKeywordText = "CUSTOM_INP";

}  // namespace

SchemeExtras::SchemeExtras(QWidget* parent) : QWidget(parent) {
  tabs = new QTabWidget(this);
  note = new QLabel(translator.translate(QStringLiteral("INP_SOURCE_NOTE")));
  note->setWordWrap(true);
  note->hide();
  auto* box = new QVBoxLayout(this);
  box->addWidget(note);
  box->addWidget(tabs);
  columns = new QLabel;
  columns->setWordWrap(true);
  columns->hide();
  box->insertWidget(1, columns);
  lockNote = new QLabel(translator.translate(QStringLiteral("RUN_LOCK_FILES")));
  lockNote->setWordWrap(true);
  lockNote->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; border: 1px solid #d8b400; padding: 4px; }"));
  lockNote->hide();
  // Inserting at fixed places gives the order lock note, note, field list, tabs from top to
  // bottom. The layout also makes this page the parent of the labels, which were created without
  // one.
  box->insertWidget(0, lockNote);
  connect(tabs, &QTabWidget::currentChanged, this, &SchemeExtras::_showNote);
}

// The value fields of the blocks the options write, shaded where the preprocessor reads them; an
// entry whose value it refuses in red, one it reads otherwise than it stands (implied decimals) in
// orange, each named below the note.
void SchemeExtras::_markFields() {
  QTextEdit* edit = nullptr;
  for (const SESources& s : std::as_const(sources))
    if (s.id == QLatin1String(kKeywordText)) edit = s.edit;
  // Without a keyword text among the tabs there is nothing to mark.
  if (!edit) return;
  QList<QTextEdit::ExtraSelection> selections;
  QStringList problems, warnings;
  QTextDocument* doc = edit->document();
  for (const keywordtext::FieldMark& mark : keywordtext::fieldMarks(edit->toPlainText())) {
    const QTextBlock line = doc->findBlockByNumber(mark.line);
    if (!line.isValid()) continue;
    QTextEdit::ExtraSelection field;
    field.cursor = QTextCursor(line);
    // A block's length counts its closing separator: a line "ABC" has length 4, of which 3 can be
    // marked.
    const int length = line.length() - 1;
    const bool bad = !mark.problem.isEmpty();
    const int from = qMin(mark.from, length);
    // A refused entry is marked to the end of the line, any other over its field. Both ends are
    // held within the line, since a larger position would reach into the next one: a field from 10
    // of width 10 on a line of 15 characters is marked from 10 to 15.
    const int to = bad ? length : qMin(mark.from + mark.width, length);
    field.cursor.setPosition(line.position() + from);
    field.cursor.setPosition(line.position() + to, QTextCursor::KeepAnchor);
    // A number read otherwise than it stands (implied decimals) in orange.
    const bool misread = !bad && !mark.warning.isEmpty();
    field.format.setBackground(bad ? QColor(0xff, 0xb0, 0xb0) : misread ? QColor(0xff, 0xd0, 0x80) : QColor(0xdd, 0xee, 0xff));
    if (bad || misread) {
      field.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
      field.format.setUnderlineColor(bad ? QColor(Qt::red) : QColor(0xd0, 0x70, 0x00));
      field.format.setToolTip(bad ? mark.problem : mark.warning);
    }
    if (bad)
      problems << translator.translate(QStringLiteral("FIELD_LINE"))
                      .replace(QLatin1String("%LINE"), QString::number(mark.line + 1))
                      .replace(QLatin1String("%WHY"), mark.problem);
    else if (misread)
      warnings << translator.translate(QStringLiteral("FIELD_LINE_ONLY"))
                      .replace(QLatin1String("%LINE"), QString::number(mark.line + 1))
                      .replace(QLatin1String("%WHY"), mark.warning);
    selections << field;
  }
  // Replaces the marks of the previous call. Extra selections are not part of the document, so
  // setting them raises no textChanged and this slot does not call itself.
  edit->setExtraSelections(selections);
  // The refused lines first, then those read otherwise than they stand.
  columns->setText(!problems.isEmpty()   ? problems.join(QLatin1Char('\n'))
                   : !warnings.isEmpty() ? warnings.join(QLatin1Char('\n'))
                                         : translator.translate(QStringLiteral("FIELD_LEGEND")));
  columns->setStyleSheet(!problems.isEmpty()   ? QStringLiteral("QLabel { color: #c00000; }")
                         : !warnings.isEmpty() ? QStringLiteral("QLabel { color: #a04c00; }")
                                               : QString());
  // True just when warnings are what the label shows; a single refused entry makes it false.
  columns->setProperty("misread", problems.isEmpty() && !warnings.isEmpty());
}

// Finds the source by its editor, not by tab number. With no tab the index is -1 and both labels
// are hidden.
void SchemeExtras::_showNote() {
  const int i = tabs->currentIndex();
  bool keyword = false;
  for (const SESources& s : std::as_const(sources))
    if (i >= 0 && s.edit == tabs->widget(i)) keyword = s.id == QLatin1String(kKeywordText);
  note->setVisible(keyword);
  columns->setVisible(keyword);
}

SchemeExtras::~SchemeExtras() {
  for (const SESources& s : std::as_const(sources)) delete s.edit;
  sources.clear();
}

void SchemeExtras::setScheme(Scheme* newScheme) {
  // Drops the old scheme's connections to this page, so it can no longer drive the tabs, and
  // setting the same scheme again does not run each slot twice.
  if (scheme) disconnect(scheme, nullptr, this, nullptr);
  scheme = newScheme;
  saveData();
  clear();
  if (scheme) {
    connect(scheme, &Scheme::extrasChanged, this, &SchemeExtras::schemeChanged);
    connect(scheme, &Scheme::textsReplaced, this, &SchemeExtras::updateData);
    schemeChanged();
  }
}

void SchemeExtras::schemeChanged() {
  if (!scheme) return;
  struct Shown {
    QString id, name;
    bool readOnly;
  };
  // Collected first and compared with the present tabs, so that cursor and scroll position are
  // lost just when the set of tabs really differs. Order counts too: two swapped texts lead to a
  // rebuild.
  QVector<Shown> wanted;
  for (const SchemeExtra& extra : std::as_const(scheme->extras))
    if (extra.hasFlag(SchemeExtra::Visible) && !extra.description.trimmed().isEmpty())
      wanted.append({extra.id, extra.description, !extra.hasFlag(SchemeExtra::Editable)});
  // The same tabs (a run keeping its results changes only texts that are not shown): the editors
  // stay, pointed at the texts where they now are, and show them when they changed.
  bool same = wanted.size() == sources.size();
  for (int i = 0; same && i < wanted.size(); ++i)
    same = wanted.at(i).id == sources.at(i).id && wanted.at(i).name == sources.at(i).name &&
           wanted.at(i).readOnly == sources.at(i).readOnly;
  if (same) {
    // The pointers are renewed before any is read, as the old ones may point to where a text no
    // longer is.
    for (SESources& s : sources) s.target = scheme->pointerToExtra(s.id);
    // Refilling raises textChanged; the flag makes saveData ignore it, while _markFields does not
    // look at the flag and still brings the marks up to date.
    updating = true;
    for (SESources& s : sources) {
      if (!s.target || *s.target == s.shown) continue;
      setTextKeepingCursor(s.edit, *s.target);
      s.shown = s.edit->toPlainText();
    }
    updating = false;
    return;
  }
  clear();
  for (const Shown& w : std::as_const(wanted)) addSource(scheme->pointerToExtra(w.id), w.name, w.readOnly, w.id);
  // clear() has hidden the note and the field list, so they are set again for the tab now current.
  _showNote();
}

void SchemeExtras::addSource(QString* target, QString name, bool readOnly, QString id) {
  if (!target || name.trimmed().isEmpty()) return;
  auto* edit = new QTextEdit;
  edit->setPlainText(*target);
  QFont font(QStringLiteral("Menlo"));
  font.setPointSize(10);
  font.setStyleHint(QFont::TypeWriter);  // input files are columns: a fixed-pitch stand-in
  edit->setFont(font);
  edit->setLineWrapMode(QTextEdit::NoWrap);
  // A tab added during a run starts locked; setLocked later restores it from the stored readOnly.
  edit->setReadOnly(readOnly || locked);
  // Undo and redo of an editable text are the window's, over option changes and text edits alike.
  if (!readOnly) {
    edit->setUndoRedoEnabled(false);
    edit->installEventFilter(this);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QTextEdit::customContextMenuRequested, this, [this, edit](const QPoint& at) { _contextMenu(edit, at); });
  }
  // Connected after the first fill, which therefore is not written back as an edit.
  connect(edit, &QTextEdit::textChanged, this, &SchemeExtras::saveData);
  if (id == QLatin1String(kKeywordText)) {
    connect(edit, &QTextEdit::textChanged, this, &SchemeExtras::_markFields);
  }
  // `shown` is read back from the editor because it can differ from the target: "A\r\nB" comes
  // back as "A\nB", and comparing with the target alone would report an edit nobody made. The
  // source is listed before its tab is added, since the first tab raises currentChanged and
  // _showNote searches the list.
  sources.append(SESources{id, name, target, edit, readOnly, edit->toPlainText()});
  tabs->addTab(edit, name);
  // The first fill came before the connection to _markFields, so the marks are made here once.
  if (id == QLatin1String(kKeywordText)) _markFields();
}

void SchemeExtras::saveData() {
  if (!scheme || updating) return;
  for (SESources& s : sources) {
    const QString text = s.edit->toPlainText();
    // Skips an editor nobody has touched since its last fill, and one whose text already equals
    // the target.
    if (text == s.shown || text == *s.target) continue;
    // Set before the scheme is told, so that a schemeChanged set off by the call finds text and
    // editor equal and leaves the cursor alone.
    s.shown = text;
    // A text with an id goes through the scheme; one added without an id is written straight to
    // its target, and the scheme is marked unsaved here.
    if (!s.id.isEmpty()) {
      scheme->editExtra(s.id, text);
    } else {
      *s.target = text;
      scheme->setUnsaved();
    }
  }
}

bool SchemeExtras::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends this event before it looks for shortcuts; an editor that accepts it would get the key
  // itself and the window's action would not fire.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Not taken by the editor: the shortcut goes on to the window's action.
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Refills through the stored pointers without renewing them, so they must still be valid; after
// the texts have moved, schemeChanged has to run first.
void SchemeExtras::updateData() {
  if (!scheme) return;
  updating = true;
  for (SESources& s : sources) {
    setTextKeepingCursor(s.edit, *s.target);
    s.shown = s.edit->toPlainText();
  }
  updating = false;
}

void SchemeExtras::clear() {
  // QTabWidget::clear takes the pages out without deleting them, hence the loop over the editors.
  // Nothing is written back here.
  tabs->clear();
  for (const SESources& s : std::as_const(sources)) delete s.edit;
  sources.clear();
  note->hide();
  columns->hide();
}

void SchemeExtras::closeEvent(QCloseEvent* event) {
  saveData();
  QWidget::closeEvent(event);
}

// Showing the page pulls the scheme's texts in; hiding or closing it pushes the editors' texts
// out.
void SchemeExtras::showEvent(QShowEvent* event) {
  updateData();
  QWidget::showEvent(event);
}

void SchemeExtras::hideEvent(QHideEvent* event) {
  saveData();
  QWidget::hideEvent(event);
}

void SchemeExtras::setEditActions(QAction* undo, QAction* redo) {
  undoAction = undo;
  redoAction = redo;
}

void SchemeExtras::_contextMenu(QTextEdit* edit, const QPoint& at) {
  QMenu* menu = edit->createStandardContextMenu(at);
  // The editor's own undo and redo (switched off) give way to the window's.
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String("edit-undo") || a->objectName() == QLatin1String("edit-redo"))
      menu->removeAction(a);
  const QList<QAction*> actions = menu->actions();
  // Both actions go before the same first remaining entry, so undo stands above redo. With a null
  // `before` they are appended, and an action not set is left out.
  QAction* before = actions.isEmpty() ? nullptr : actions.first();
  for (QAction* a : {undoAction, redoAction})
    if (a) menu->insertAction(before, a);
  // popup() returns at once, so the menu must outlive this call and deletes itself when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(edit->viewport()->mapToGlobal(at));
}

void SchemeExtras::setLocked(bool lock) {
  if (lock == locked) return;
  locked = lock;
  lockNote->setVisible(lock);
  // A text that is not editable stays read-only after the run, since its own flag is combined with
  // the lock.
  for (const SESources& s : std::as_const(sources)) s.edit->setReadOnly(s.readOnly || lock);
}
