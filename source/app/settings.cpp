/*
 * Shows a project's options as a tree whose editors point straight at the values of its nodes. An
 * edit passes through optionEdited, which announces it to the project and its listeners; values
 * changed elsewhere return through showValues, and showProblems then marks the editors and ends in
 * showTextState, which chooses between the tree and the read-only view of the text. Since the
 * editors hold pointers into the nodes, they are cut off by _releaseEditors before the tree is
 * emptied. A project without nodes gets the catalogue viewer and file texts in place of the tree.
 */
#include "app/settings.h"

#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/optionedit.h"
#include "app/optionfiles.h"
#include "app/runinputs.h"
#include "model/project.h"
#include "model/translation.h"

Settings::Settings(Project* project, QWidget* parent) : QWidget(parent), project(project) {
  // Without a project the page stays empty and `tree` stays null, which is what the other methods
  // test before they work.
  if (!project) {
    qCritical() << "Cannot initialise Settings(). Pointer to a Project is not provided";
    return;
  }
  tree = new OptionTree(this);
  tree->setColumnCount(2);
  tree->setHeaderHidden(true);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->setColumnRatio(0, 55);
  tree->setColumnRatio(1, 45);
  tree->setDragDropMode(QAbstractItemView::NoDragDrop);
  // Runs before the notes and the text view exist; the showTextState at its end returns early for
  // that reason.
  updateScheme(nullptr);

  viewer = new OptViewer(project->options);
  files = new OptionFiles(project->options);
  splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(viewer);
  splitter->addWidget(files);
  splitter->hide();
  splitter->setEnabled(false);

  inputs = new RunInputs(project, this);
  runHint = new QLabel(translator.translate(QStringLiteral("RUN_LOCK_HINT")), this);
  runHint->setObjectName(QStringLiteral("RunLockHint"));
  runHint->setWordWrap(true);
  runHint->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; border: 1px solid #d8b400; padding: 4px; }"));
  runHint->hide();

  // What the programs refuse of the settings, in full (the status bar shows its start only).
  refusalNote = new QLabel(this);
  refusalNote->setObjectName(QStringLiteral("RefusalNote"));
  refusalNote->setWordWrap(true);
  refusalNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
  refusalNote->setStyleSheet(QStringLiteral("QLabel { background: #ffe4e4; border: 1px solid #d00000; padding: 4px; }"));
  refusalNote->hide();

  heldNote = new QLabel(this);
  heldNote->setObjectName(QStringLiteral("HeldNote"));
  heldNote->setWordWrap(true);
  heldNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
  heldNote->setStyleSheet(QStringLiteral("QLabel { background: #eef4ff; border: 1px solid #8aa8d8; padding: 4px; }"));
  heldNote->hide();

  textView = new QWidget(this);
  textView->setObjectName(QStringLiteral("TextView"));
  textNote = new QLabel(textView);
  textNote->setWordWrap(true);
  textNote->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; border: 1px solid #d8b400; padding: 4px; }"));
  textTree = new QTreeWidget(textView);
  textTree->setHeaderHidden(true);
  textTree->setColumnCount(1);
  textTree->setSelectionMode(QAbstractItemView::NoSelection);
  takeBtn = new QPushButton(translator.translate(QStringLiteral("TAKE_TEXT")), textView);
  // The member is named through `this` because the constructor's parameter of the same name hides
  // it and is not captured.
  connect(takeBtn, &QPushButton::clicked, this, [this] { this->project->takeTextIntoTree(); });
  auto* textBox = new QVBoxLayout(textView);
  textBox->setContentsMargins(0, 0, 0, 0);
  textBox->addWidget(textNote);
  textBox->addWidget(textTree, 1);
  textBox->addWidget(takeBtn, 0, Qt::AlignLeft);
  textView->hide();

  // The tree takes the room; the inputs below it only what they need.
  auto* box = new QVBoxLayout(this);
  box->addWidget(runHint);
  box->addWidget(refusalNote);
  box->addWidget(heldNote);
  box->addWidget(tree, 1);
  // Tree, text view and splitter have the same stretch, so whichever is shown takes the free
  // height: showTextState switches between the first two, updateData between tree and splitter.
  box->addWidget(textView, 1);
  box->addWidget(inputs, 0);
  box->addWidget(splitter, 1);

  connect(project, &Project::dataUpdated, this, &Settings::updateData);
  connect(project, &Project::optionValuesRead, this, &Settings::showValues);
  // The entries of the keyword text as the programs read them, after every change of it.
  connect(project, &Scheme::textEdited, this, &Settings::showProblems);
  connect(project, &Scheme::optionsChanged, this, &Settings::showProblems);
  connect(project, &Project::historyChanged, this, &Settings::showTextState);
  connect(project, &Project::inputsChanged, this, &Settings::showTextState);
}

Settings::~Settings() {
  // The editors are child widgets and are deleted after this body, when the nodes they point into
  // may already be gone.
  if (tree) _releaseEditors();
}

// Closes both ways out of an editor about to be deleted: its signals, which could reach
// optionEdited, and its pointer to the node's value. The signals are not unblocked again, so this
// suits editors that will be deleted, not ones that stay in use.
void Settings::_releaseEditors() {
  for (QWidget* w : std::as_const(tree->widgets)) {
    w->blockSignals(true);
    if (auto* field = qobject_cast<OptionField*>(w)) field->rec = nullptr;
    if (auto* combo = qobject_cast<OptionCombo*>(w)) combo->rec = nullptr;
  }
}

void Settings::updateData() {
  if (!tree || !project) return;
  if (!project->nodes.isEmpty()) {
    splitter->hide();
    splitter->setEnabled(false);
    // Shown before updateScheme, whose closing showTextState hides the tree again if it cannot
    // represent the text.
    tree->show();
    tree->setEnabled(true);
    updateScheme(nullptr);
    return;
  }
  _releaseEditors();
  tree->clear();
  tree->hide();
  tree->setEnabled(false);
  // Comes before both views are refreshed: they were built on the same catalogue whose option
  // values newWidgetItem overwrites with those of the nodes.
  project->options->setAllDefault();
  viewer->updateView();
  files->updateData();
  splitter->show();
  splitter->setEnabled(true);
}

namespace {

// The path of an item: the texts of its first column from the top.
QString itemPath(const QTreeWidgetItem* item) {
  // The whole path tells groups of the same name apart: "Root\nA\nX" is not "Root\nB\nX". Siblings
  // with the same name share one path and so are opened together.
  QStringList path;
  for (; item; item = item->parent()) path.prepend(item->text(0));
  return path.join(QLatin1Char('\n'));
}

// The paths of the expanded items below `item`.
void expandedPaths(const QTreeWidgetItem* item, QSet<QString>& paths) {
  // Children of a closed group are visited too, so an open group inside a closed one is
  // remembered. The starting item itself is not recorded; updateScheme opens the root anyway.
  for (int i = 0; i < item->childCount(); ++i) {
    const QTreeWidgetItem* child = item->child(i);
    if (child->isExpanded()) paths.insert(itemPath(child));
    expandedPaths(child, paths);
  }
}

void expandPaths(QTreeWidgetItem* item, const QSet<QString>& paths) {
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    if (paths.contains(itemPath(child))) child->setExpanded(true);
    expandPaths(child, paths);
  }
}

}  // namespace

void Settings::updateScheme(SchemeNode* current) {
  if (!tree || !project) return;
  // The groups open before stay open, and the view where it was.
  QSet<QString> expanded;
  // Must be read before the tree is cleared. On the first call there are no items and the set
  // stays empty.
  for (int i = 0; i < tree->topLevelItemCount(); ++i) expandedPaths(tree->topLevelItem(i), expanded);
  const int scrolled = tree->verticalScrollBar()->value();
  _releaseEditors();
  // Emptied together with the tree, since it holds pointers to the rows being deleted.
  itemOf.clear();
  tree->clear();
  auto* root = new QTreeWidgetItem(tree);
  root->setText(0, project->description);
  updateSchemeNode(project->nodes, root, current);
  root->setFirstColumnSpanned(true);
  root->setExpanded(true);
  expandPaths(root, expanded);
  // Copies the project's texts into the catalogue's file texts, where the file list can show them.
  // A file the project has no text for keeps what it had.
  for (const OFile& file : std::as_const(project->options->files)) {
    if (!project->hasExtra(file.id)) continue;
    const SchemeExtra* extra = project->getExtra(file.id);
    QString* text = project->options->pointerToFileText(file.id);
    if (extra && text) *text = extra->text;
  }
  tree->updateSizes();
  // The scroll range depends on the open groups and row sizes, so the old position is put back
  // after both are settled; Qt limits it if the tree has become shorter.
  tree->verticalScrollBar()->setValue(scrolled);
  showProblems();
}

void Settings::updateSchemeNode(QVector<SchemeNode*>& nodes, QTreeWidgetItem*& parent,
                                SchemeNode* current) {
  for (SchemeNode* node : nodes) {
    QTreeWidgetItem* item = newWidgetItem(node, parent, -1);
    // The new row is the parent for the next level, so the tree nests as the nodes do.
    if (node->isGroup) updateSchemeNode(node->children, item, current);
    if (node == current && parent) tree->setCurrentItem(parent);
  }
}

QTreeWidgetItem* Settings::newWidgetItem(SchemeNode* node, QTreeWidgetItem* parent, int index) {
  if (!node) return nullptr;
  auto* item = new QTreeWidgetItem;
  // The row is put into the tree before it is filled, because spanning the first column and
  // setting an item widget take effect just on an item that already belongs to a tree.
  if (parent) {
    if (index >= 0)
      parent->insertChild(index, item);
    else
      parent->addChild(item);
  } else {
    if (index >= 0)
      tree->insertTopLevelItem(index, item);
    else
      tree->addTopLevelItem(item);
  }
  if (node->isGroup) {
    item->setText(0, node->name);
    item->setFirstColumnSpanned(true);
    return item;
  }
  OOption* option = node->option;
  if (!option) return item;
  itemOf.insert(node, item);
  // The catalogue's option takes over this node's value before the editor is built from it.
  option->value = node->value;
  // Both texts go into one arg() call: with two calls in a row, a "%2" inside the option's name
  // would be replaced as well.
  item->setText(0, QStringLiteral("%1 \t %2").arg(option->name, _optionText(option)));
  item->setToolTip(0, _optionTip(option));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  // Type 1 with choices gets a menu, type 2 a field; anything else, including type 1 without
  // choices, is a row of text with no editor. Both editors get the address of the node's value,
  // which must stay put while they live.
  if (option->type == 1 && !option->values.isEmpty()) {
    auto* combo = new OptionCombo(option, &node->value);
    if (const QVector<OValue> more = project->projectChoices(option); !more.isEmpty()) combo->addChoices(more);
    // Keeps the node's own state apart from the lock, so that setRunning can restore it after a
    // run.
    combo->setProperty("nodeEnabled", node->enabled);
    combo->setEnabled(node->enabled && !locked);
    tree->setItemWidget(item, 1, combo);
    connect(combo, &OptionCombo::edited, this, &Settings::optionEdited);
  } else if (option->type == 2) {
    auto* field = new OptionField(option, &node->value);
    field->width = project->valueWidth(option);
    tree->setItemWidget(item, 1, field);
    field->setProperty("nodeEnabled", node->enabled);
    field->setEnabled(node->enabled && !locked);
    connect(field, &OptionField::edited, this, &Settings::optionEdited);
  }
  return item;
}

QString Settings::_optionText(const OOption* option) const { return project->optionText(option); }

QString Settings::_optionTip(const OOption* option) const {
  const QString text = _optionText(option);
  // Name and text are escaped because the tooltip is rich text: a "<" in them would otherwise be
  // read as markup.
  QString tip = QStringLiteral("<b>%1</b> %2").arg(option->name.toHtmlEscaped(), text.toHtmlEscaped());
  // The catalogue's detail is rich text of its own.
  if (!option->detail.isEmpty() && option->detail != text) tip += QStringLiteral("<br>") + option->detail;
  return QStringLiteral("<qt>%1</qt>").arg(tip);
}

void Settings::_showTexts() {
  for (auto it = itemOf.cbegin(); it != itemOf.cend(); ++it) {
    // itemOf takes in just nodes that have an option, so the pointer needs no test here.
    const OOption* option = it.key()->option;
    const QString text = _optionText(option);
    it.value()->setText(0, QStringLiteral("%1 \t %2").arg(option->name, text));
    it.value()->setToolTip(0, _optionTip(option));
  }
}

void Settings::optionEdited() {
  project->setUnsaved();
  // A flow configuration that needs options the tree lacks gets them (not set), shown once the
  // editor that changed has returned.
  const bool offered = project->offerFlowOptions();
  emit project->optionsChanged();
  project->noteEdit(Project::EditKind::OptionChange);
  _showTexts();
  // Rebuilding at once would delete the editor whose signal is still being handled. The timer is
  // bound to this page and lapses if the page is deleted first.
  if (offered) QTimer::singleShot(0, this, [this] { updateScheme(nullptr); });
}

void Settings::showValues() {
  for (QWidget* w : std::as_const(tree->widgets)) {
    // Without the blocker, showing a value could come back as an edit and mark the project
    // unsaved.
    const QSignalBlocker quiet(w);
    if (auto* field = qobject_cast<OptionField*>(w); field && field->rec)
      field->setText(*field->rec);
    else if (auto* combo = qobject_cast<OptionCombo*>(w); combo && combo->rec)
      combo->showValue();
  }
  _showTexts();
  showProblems();
}

void Settings::showProblems() {
  if (!tree || !project) return;
  // Keyed by the address of a node's value, which is what an editor holds in `rec`; the two are
  // matched without looking up nodes.
  QHash<const QString*, QString> problemOf, warningOf;
  const auto byValue = [](const QHash<const SchemeNode*, QString>& marks, QHash<const QString*, QString>& out) {
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
      // Messages for the same value are joined, one to a line: an entry problem "A" and a rule
      // problem "B" give "A\nB".
      QString& text = out[&it.key()->value];
      text = text.isEmpty() ? it.value() : text + QLatin1Char('\n') + it.value();
    }
  };
  byValue(project->entryProblems(), problemOf);
  byValue(project->ruleProblems(), problemOf);
  byValue(project->entryWarnings(), warningOf);
  for (QWidget* w : std::as_const(tree->widgets)) {
    if (auto* field = qobject_cast<OptionField*>(w); field && field->rec) {
      // A value without a message yields an empty text, which is passed on too, so a mark from an
      // earlier call does not linger.
      field->setTextProblem(problemOf.value(field->rec), warningOf.value(field->rec));
    } else if (auto* combo = qobject_cast<OptionCombo*>(w); combo && combo->rec) {
      combo->setTextProblem(problemOf.value(combo->rec));
    }
  }
  showTextState();
}

void Settings::showTextState() {
  if (!heldNote || !textView) return;  // not made yet
  // Without nodes there is nothing to compare with the text; tree and splitter are left to
  // updateData.
  if (!tree || !project || project->nodes.isEmpty()) {
    heldNote->hide();
    refusalNote->hide();
    textView->hide();
    return;
  }
  // During a run the project is not asked, so the list is empty and the note disappears until the
  // run ends.
  const QStringList refused = locked ? QStringList() : project->refusedSettings();
  refusalNote->setText(translator.translate(QStringLiteral("STATE_NOT_READY"))
                           .replace(QLatin1String("%NAME"), refused.join(QStringLiteral("\n"))));
  refusalNote->setVisible(!refused.isEmpty());
  const QStringList& held = project->heldInText;
  heldNote->setText(translator.translate(QStringLiteral("HELD_IN_TEXT")).replace(QLatin1String("%LIST"), held.join(QStringLiteral(", "))));
  heldNote->setVisible(!held.isEmpty());
  // One entry the tree cannot represent is enough to switch views. Entries "A" and "B" are named
  // in the note as "A; B".
  const bool readOnly = !project->unrepresented.isEmpty();
  if (readOnly) {
    textNote->setText(translator.translate(QStringLiteral("TEXT_READONLY"))
                          .replace(QLatin1String("%LIST"), project->unrepresented.join(QStringLiteral("; "))));
    textTree->clear();
    for (const auto& [title, items] : project->textSettings()) {
      auto* block = new QTreeWidgetItem(textTree, {title});
      for (const QString& item : items) new QTreeWidgetItem(block, {item});
      block->setExpanded(true);
    }
    takeBtn->setEnabled(!locked);
  }
  textView->setVisible(readOnly);
  tree->setVisible(!readOnly);
}

QTreeWidgetItem* Settings::_itemOf(const QString& name) const {
  // Searches the rows one by one. Should several nodes carry the same option name, the hash's
  // order decides which is found, and that order is not fixed.
  for (auto it = itemOf.cbegin(); it != itemOf.cend(); ++it)
    if (it.key()->option && it.key()->option->name == name) return it.value();
  return nullptr;
}

bool Settings::showOption(const QString& name) {
  QTreeWidgetItem* item = tree ? _itemOf(name) : nullptr;
  if (!item) return false;
  // The groups are opened first, as a row inside a closed group cannot be scrolled to.
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  tree->scrollToItem(item);
  tree->setCurrentItem(item);
  if (QWidget* editor = tree->itemWidget(item, 1)) editor->setFocus();
  // Remembered here as well, so that a following revealOption of the same option does not move the
  // view again.
  revealed = name;
  return true;
}

void Settings::revealOption(const QString& name) {
  QTreeWidgetItem* item = tree ? _itemOf(name) : nullptr;
  if (!item) return;
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  // Revealing the same option twice scrolls once, so a user who has scrolled away meanwhile is not
  // pulled back.
  if (name != revealed) tree->scrollToItem(item);
  revealed = name;
}

void Settings::setRunning(bool running) {
  if (!tree || running == locked) return;
  // Set before showTextState, which reads it for the refusals and the button; rows built during
  // the run start disabled through it too.
  locked = running;
  runHint->setVisible(running);
  showTextState();
  // Editors without the property are left alone. After the run each gets its node's own state
  // back, so one disabled before the run stays disabled.
  for (QWidget* w : std::as_const(tree->widgets))
    if (w->property("nodeEnabled").isValid()) w->setEnabled(!running && w->property("nodeEnabled").toBool());
  inputs->setEnabled(!running);
}
