// The history of edits of the option tree and the keyword text, for undo and redo, with the state
// the project file holds marked saved.
#include "model/project.h"

#include "model/projectcommon.h"

using projectcommon::tr_;

namespace {

const int kHistoryLimit = 500;

void collectValues(const QVector<SchemeNode*>& list, QVector<QPair<int, QString>>& values) {
  for (const SchemeNode* node : list) {
    if (!node->children.isEmpty())
      collectValues(node->children, values);
    else if (node->option)
      values.append({node->id, node->value});
  }
}

// Where `before` became `after`: the first changed position, the text taken out there and the text
// put in. A change that the text allows to lie at `hint` (where the last typing ended) is taken
// there, so that a letter doubled by typing goes on from the cursor.
struct TextChange {
  int at = 0;
  QString removed;
  QString inserted;
};
TextChange changeOf(const QString& before, const QString& after, int hint) {
  const int n = qMin(before.size(), after.size());
  int p = 0;
  while (p < n && before.at(p) == after.at(p)) ++p;
  int tail = 0;
  while (tail < n - p && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail)) ++tail;
  TextChange c{p, before.mid(p, before.size() - p - tail), after.mid(p, after.size() - p - tail)};
  // Only one side changed: the same change may stand anywhere along the repeated characters.
  if (hint >= 0 && hint < p && (c.removed.isEmpty() || c.inserted.isEmpty())) {
    const int grew = after.size() - before.size();
    const QString& longer = grew > 0 ? after : before;
    const QString& shorter = grew > 0 ? before : after;
    const int k = qAbs(grew);
    if (QStringRef(&longer, 0, hint) == QStringRef(&shorter, 0, hint) &&
        longer.midRef(hint + k) == shorter.midRef(hint)) {
      const QString piece = longer.mid(hint, k);
      c = grew > 0 ? TextChange{hint, QString(), piece} : TextChange{hint, piece, QString()};
    }
  }
  return c;
}

}  // namespace

Project::EditState Project::_editState() {
  EditState state;
  collectValues(nodes, state.values);
  if (hasExtra(QStringLiteral("CUSTOM_INP"))) state.keywordText = getExtra(QStringLiteral("CUSTOM_INP"))->text;
  return state;
}

void Project::_setSaved(bool value) {
  // A change made while the project stands at a state of the history is none of its edits (a
  // result, a setting, another text): the state last saved lacks it.
  if (!value && !applying && historyAt >= 0 && historyAt < history.size() && history.at(historyAt).state == _editState())
    changedBeyond = true;
  Scheme::_setSaved(value);
}

// Saved exactly when the project holds what its file holds.
void Project::_markSavedState() {
  const bool atSaved = !changedBeyond && savedAt >= 0 && savedAt < history.size() && historyAt >= 0 &&
                       historyAt < history.size() && history.at(historyAt).state == history.at(savedAt).state;
  applying = true;
  _setSaved(atSaved);
  applying = false;
  emit changed();
}

void Project::_applyEditState(const EditState& state) {
  applying = true;
  for (const auto& [id, value] : state.values)
    if (SchemeNode* node = getNode(id)) node->value = value;
  if (QString* text = hasExtra(QStringLiteral("CUSTOM_INP")) ? pointerToExtra(QStringLiteral("CUSTOM_INP")) : nullptr)
    *text = state.keywordText;
  readKeywordText();
  applying = false;
  _markSavedState();
  emit optionValuesRead();
  emit textsReplaced();
}

void Project::_resetHistory() {
  history.clear();
  history.append(HistoryEntry{_editState(), EditKind::OptionChange});
  historyAt = 0;
  savedAt = 0;
  changedBeyond = false;
  typingOpen = false;
  emit historyChanged();
}

void Project::_pushEdit(const EditState& state, EditKind kind) {
  // The states undone so far are dropped: the new edit takes their place.
  history.resize(historyAt + 1);
  if (savedAt > historyAt) savedAt = -1;
  history.append(HistoryEntry{state, kind});
  if (history.size() > kHistoryLimit) {
    history.removeFirst();
    --savedAt;
  }
  historyAt = history.size() - 1;
}

void Project::noteEdit(EditKind kind) {
  typingOpen = false;
  const EditState state = _editState();
  if (historyAt >= 0 && historyAt < history.size() && history.at(historyAt).state == state) return;
  _pushEdit(state, kind);
  _markSavedState();
  emit historyChanged();
}

void Project::_noteTyping() {
  const EditState state = _editState();
  if (historyAt < 0 || historyAt >= history.size()) {
    noteEdit(EditKind::Typing);
    return;
  }
  if (history.at(historyAt).state == state) return;
  const TextChange c = changeOf(history.at(historyAt).state.keywordText, state.keywordText, typingOpen ? typingEnd : -1);
  // Typing goes on in the last entry while it goes on where it ended and within a word (a word
  // begins after a blank or a line end that follows what the entry typed; blanks typed first go
  // with the word after them); a deletion goes on from there too.
  const auto hasWord = [](const QString& t) {
    for (const QChar ch : t)
      if (!ch.isSpace()) return true;
    return false;
  };
  bool extend = typingOpen && historyAt > 0 && historyAt == history.size() - 1 && historyAt != savedAt &&
                history.at(historyAt).kind == EditKind::Typing;
  if (extend && c.removed.isEmpty())
    extend = c.at == typingEnd && !(typingWord && typingLast.isSpace() && !c.inserted.at(0).isSpace());
  else if (extend && c.inserted.isEmpty())
    extend = c.at == typingEnd || c.at + c.removed.size() == typingEnd;
  else if (extend)
    extend = false;
  if (extend) {
    history[historyAt].state = state;
    typingWord = typingWord || hasWord(c.inserted);
  } else {
    _pushEdit(state, EditKind::Typing);
    typingWord = hasWord(c.inserted);
  }
  typingOpen = true;
  typingEnd = c.at + c.inserted.size();
  // What is typed after a deletion goes on with it (a selection typed over).
  typingLast = c.inserted.isEmpty() ? QChar() : c.inserted.back();
  _markSavedState();
  emit historyChanged();
}

bool Project::canUndo() const { return historyAt > 0; }

bool Project::canRedo() const { return historyAt >= 0 && historyAt + 1 < history.size(); }

QString Project::_editName(EditKind kind) {
  switch (kind) {
    case EditKind::Typing:
      return tr_("EDIT_TYPING");
    case EditKind::CoverageChange:
      return tr_("EDIT_COVERAGE");
    case EditKind::OptionChange:
      break;
  }
  return tr_("EDIT_OPTION");
}

QString Project::undoName() const { return canUndo() ? _editName(history.at(historyAt).kind) : QString(); }

QString Project::redoName() const { return canRedo() ? _editName(history.at(historyAt + 1).kind) : QString(); }

bool Project::undo() {
  if (!canUndo()) return false;
  typingOpen = false;
  _applyEditState(history.at(--historyAt).state);
  emit historyChanged();
  return true;
}

bool Project::redo() {
  if (!canRedo()) return false;
  typingOpen = false;
  _applyEditState(history.at(++historyAt).state);
  emit historyChanged();
  return true;
}

void Project::revertEdit() {
  typingOpen = false;
  if (historyAt >= 0 && historyAt < history.size()) _applyEditState(history.at(historyAt).state);
}
