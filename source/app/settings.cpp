#include "app/settings.h"

#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/optionedit.h"
#include "app/optionfiles.h"
#include "app/runinputs.h"
#include "model/project.h"
#include "model/translation.h"

Settings::Settings(Project* project, QWidget* parent) : QWidget(parent), project(project) {
  if (!project) {
    qCritical() << "Cannot initialise Settings(). Pointer to a Project is not provided";
    return;
  }
  tree = new OptionTree(this);
  tree->setColumnCount(2);
  tree->setHeaderHidden(true);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->setColumnRatio(0, 70);
  tree->setColumnRatio(1, 30);
  tree->setDragDropMode(QAbstractItemView::NoDragDrop);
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

  // The tree takes the room; the inputs below it only what they need.
  auto* box = new QVBoxLayout(this);
  box->addWidget(runHint);
  box->addWidget(tree, 1);
  box->addWidget(inputs, 0);
  box->addWidget(splitter, 1);

  connect(project, &Project::dataUpdated, this, &Settings::updateData);
  connect(project, &Project::optionValuesRead, this, &Settings::showValues);
  // The entries of the keyword text as the programs read them, after every change of it.
  connect(project, &Scheme::textEdited, this, &Settings::showProblems);
  connect(project, &Scheme::optionsChanged, this, &Settings::showProblems);
}

Settings::~Settings() {
  if (tree) _releaseEditors();
}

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
    tree->show();
    tree->setEnabled(true);
    updateScheme(nullptr);
    return;
  }
  _releaseEditors();
  tree->clear();
  tree->hide();
  tree->setEnabled(false);
  project->options->setAllDefault();
  viewer->updateView();
  files->updateData();
  splitter->show();
  splitter->setEnabled(true);
}

void Settings::updateScheme(SchemeNode* current) {
  if (!tree || !project) return;
  _releaseEditors();
  tree->clear();
  auto* root = new QTreeWidgetItem(tree);
  root->setText(0, project->description);
  updateSchemeNode(project->nodes, root, current);
  root->setFirstColumnSpanned(true);
  root->setExpanded(true);
  for (const OFile& file : std::as_const(project->options->files)) {
    if (!project->hasExtra(file.id)) continue;
    const SchemeExtra* extra = project->getExtra(file.id);
    QString* text = project->options->pointerToFileText(file.id);
    if (extra && text) *text = extra->text;
  }
  tree->updateSizes();
  showProblems();
}

void Settings::updateSchemeNode(QVector<SchemeNode*>& nodes, QTreeWidgetItem*& parent,
                                SchemeNode* current) {
  for (SchemeNode* node : nodes) {
    QTreeWidgetItem* item = newWidgetItem(node, parent, -1);
    if (node->isGroup) updateSchemeNode(node->children, item, current);
    if (node == current && parent) tree->setCurrentItem(parent);
  }
}

QTreeWidgetItem* Settings::newWidgetItem(SchemeNode* node, QTreeWidgetItem* parent, int index) {
  if (!node) return nullptr;
  auto* item = new QTreeWidgetItem;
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
  option->value = node->value;
  item->setText(0, QStringLiteral("%1 \t %2").arg(option->name, option->text));
  item->setToolTip(0, option->text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  if (option->type == 1 && !option->values.isEmpty()) {
    auto* combo = new OptionCombo(option, &node->value);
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

void Settings::optionEdited() {
  // Blocks of the keyword text edited by hand beyond what the tree holds: rewriting them loses
  // those edits, so the user is asked first; Cancel takes the change back.
  if (!project->handEditedBlocks.isEmpty()) {
    QMessageBox box;
    box.setText(translator.translate(QStringLiteral("HAND_EDITED"))
                    .replace(QLatin1String("%BLOCKS"), project->handEditedBlocks.join(QStringLiteral(", "))));
    box.setInformativeText(translator.translate(QStringLiteral("HAND_EDITED_INFO")));
    QPushButton* rewrite = box.addButton(translator.translate(QStringLiteral("REWRITE")), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() != rewrite) {
      // The change is taken back, not lost: Redo makes it (and rewrites the blocks).
      emit project->optionsChanged();
      project->noteEdit(Project::EditKind::OptionChange);
      project->undo();
      return;
    }
  }
  project->setUnsaved();
  emit project->optionsChanged();
  project->noteEdit(Project::EditKind::OptionChange);
}

void Settings::showValues() {
  for (QWidget* w : std::as_const(tree->widgets)) {
    const QSignalBlocker quiet(w);
    if (auto* field = qobject_cast<OptionField*>(w); field && field->rec)
      field->setText(*field->rec);
    else if (auto* combo = qobject_cast<OptionCombo*>(w); combo && combo->rec)
      combo->showValue();
  }
  showProblems();
}

void Settings::showProblems() {
  if (!tree || !project) return;
  QHash<const QString*, QString> byValue;
  const QHash<const SchemeNode*, QString> problems = project->entryProblems();
  for (auto it = problems.cbegin(); it != problems.cend(); ++it) byValue.insert(&it.key()->value, it.value());
  for (QWidget* w : std::as_const(tree->widgets)) {
    if (auto* field = qobject_cast<OptionField*>(w); field && field->rec)
      field->setTextProblem(byValue.value(field->rec));
    else if (auto* combo = qobject_cast<OptionCombo*>(w); combo && combo->rec)
      combo->setTextProblem(byValue.value(combo->rec));
  }
}

void Settings::setRunning(bool running) {
  if (!tree || running == locked) return;
  locked = running;
  runHint->setVisible(running);
  for (QWidget* w : std::as_const(tree->widgets))
    if (w->property("nodeEnabled").isValid()) w->setEnabled(!running && w->property("nodeEnabled").toBool());
  inputs->setEnabled(!running);
}
