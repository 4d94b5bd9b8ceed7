/*
 * Lists the catalogue options as rows below their groups and reports the one picked. Each rebuild
 * fills connectors along with the tree, and select searches it for the current row to find the
 * option. The rows depend on scheme and currentOption, so a change of either needs updateOptions
 * to take effect.
 */
#include "app/optionselector.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include "app/optionedit.h"
#include "model/options.h"
#include "model/scheme.h"

namespace {

const int kWidth = 600;
const int kHeight = 480;
const char* const kGeometryKey = "OptionSelector/Geometry";

}  // namespace

OptionSelector::OptionSelector(Options* options, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), options(options) {
  if (!options) qFatal("OptionSelector Constructor. Options' is a NULL Pointer.");
  setWindowIcon(QIcon(QStringLiteral(":/images/documents.png")));
  setWindowTitle(tr("VKX.Tavlen.Option Selector"));
  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->virtualGeometry();
    // Centres the default size: on a desktop of 1920 by 1080 the window starts at 660, 300. A
    // stored geometry, restored next, replaces this; with none stored the array is empty and the
    // default stays.
    move((desktop.width() - kWidth) / 2, (desktop.height() - kHeight) / 2);
  }
  restoreGeometry(QSettings().value(QString::fromLatin1(kGeometryKey)).toByteArray());

  tree = new OptionTree(this);
  tree->setDragDropMode(QAbstractItemView::NoDragDrop);
  tree->setColumnCount(1);
  tree->setColumnRatio(0, 100);
  tree->setHeaderHidden(true);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(tree, &QTreeWidget::doubleClicked, this, &OptionSelector::select);
  connect(tree, &OptionTree::accepted, this, &OptionSelector::select);
  connect(tree, &OptionTree::rejected, this, &QWidget::hide);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &OptionSelector::select);
  connect(buttons, &QDialogButtonBox::rejected, this, &OptionSelector::cancel);

  auto* box = new QVBoxLayout(this);
  box->addWidget(tree);
  box->addWidget(buttons);

  updateOptions();
  tree->setFocus();
}

void OptionSelector::setScheme(Scheme* s) {
  // The same scheme again does not rebuild the list, even if its options have changed; show does.
  if (s == scheme) return;
  scheme = s;
  updateOptions();
}

QTreeWidgetItem* OptionSelector::_addRow(QTreeWidgetItem* groupRow, int group, OOption* option) {
  auto* row = new QTreeWidgetItem(groupRow);
  // One arg call fills both places in a single pass, so a "%2" within a name stays as it is.
  row->setText(0, QStringLiteral("%1 \t %2").arg(option->name, option->text));
  row->setToolTip(0, option->detail);
  connectors.append(Connector4Options{row, group, option});
  return row;
}

void OptionSelector::updateOptions() {
  tree->clear();
  // The entries point to items that the tree has just deleted, so both are emptied together.
  connectors.clear();
  for (int gi = 0; gi < options->groups.size(); ++gi) {
    const OGroup& group = options->groups.at(gi);
    auto* groupRow = new QTreeWidgetItem(tree);
    groupRow->setText(0, group.text);
    groupRow->setFirstColumnSpanned(true);
    connectors.append(Connector4Options{groupRow, gi, nullptr});
    for (int j = 0; j < group.options.size(); ++j) {
      OOption* option = options->getOption(gi, j);
      if (!option) continue;
      if (!(scheme && scheme->hasOption(option))) _addRow(groupRow, gi, option);
      // Tested apart from the scheme filter, so the group becomes current even when the option
      // itself is left out. Names are compared, not pointers.
      if (currentOption && currentOption->name.trimmed() == option->name.trimmed())
        tree->setCurrentItem(groupRow);
    }
    const bool left = group.name == QLatin1String("BCOND_LEFT");
    const bool right = group.name == QLatin1String("BCOND_RIGHT");
    if (scheme && (left || right)) {
      const OOption::ConfigType side = left ? OOption::BoundaryLeft : OOption::BoundaryRight;
      for (OOption* own : std::as_const(scheme->ownOptions)) {
        if (own->configType == side && !scheme->hasOption(own)) _addRow(groupRow, gi, own);
      }
      // The scheme's own conditions were added after the catalogue's; sorting by row text, which
      // starts with the name, mixes them. Connectors hold item pointers, not positions, so they
      // still match.
      groupRow->sortChildren(0, Qt::AscendingOrder);
    }
  }
}

void OptionSelector::show(OOption* option) {
  selectedOption = nullptr;
  // Kept after the call and read again by each later rebuild, so the option must outlive its use
  // here.
  currentOption = option;
  updateOptions();
  QWidget::show();
}

void OptionSelector::select() {
  QTreeWidgetItem* current = tree->currentItem();
  if (!current) return;
  for (const Connector4Options& c : std::as_const(connectors)) {
    if (c.item != current) continue;
    // A group row has no option: the window stays open and nothing is reported.
    if (!c.option) return;
    selectedOption = c.option;
    // A receiver may change the scheme and so rebuild connectors, so neither c nor the loop is
    // used after this.
    emit selected(c.option);
    hide();
    return;
  }
}

void OptionSelector::cancel() {
  selectedOption = nullptr;
  hide();
}

void OptionSelector::closeEvent(QCloseEvent* event) {
  QSettings().setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
  QWidget::closeEvent(event);
}
