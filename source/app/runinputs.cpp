#include "app/runinputs.h"

#include <QApplication>
#include <QDir>
#include "widgets/filedialogs.h"
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "model/project.h"
#include "model/translation.h"

namespace {

QString tr_(const char* tag) { return translator.translate(QString::fromLatin1(tag)); }

const int kShownRows = 4;  // rows of the coverage table shown without scrolling

// A coverage: a number not below 0 as the keyword file takes it (an empty text: not given).
const QRegularExpression kCoverage(QStringLiteral("^\\s*([0-9]+\\.?[0-9]*|\\.[0-9]+)([eEdD][-+]?[0-9]{1,3})?\\s*$"));

// Editors of the coverage cells that take only such numbers.
class CoverageDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(kCoverage, edit));
    return edit;
  }
};

bool onWith(Project* project, const char* option, const char* value) {
  return project->getValueForOption(QString::fromLatin1(option)).trimmed() == QLatin1String(value);
}

}  // namespace

RunInputs::RunInputs(Project* p, QWidget* parent) : QWidget(parent), project(p) {
  // Each part is a box headed by a bold line (a box's own title is cut short by some styles).
  const auto heading = [](const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
  };
  coverageBox = new QGroupBox(this);
  coverageBox->setToolTip(tr_("RUNIN_COVERAGES_INFO"));
  coverageNote = new QLabel(coverageBox);
  coverageNote->setWordWrap(true);
  coverages = new QTableWidget(0, 2, coverageBox);
  coverages->setHorizontalHeaderLabels({tr_("RUNIN_LEFT"), tr_("RUNIN_RIGHT")});
  coverages->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  coverages->setItemDelegate(new CoverageDelegate(coverages));
  coverages->setToolTip(tr_("RUNIN_COVERAGES_INFO"));
  coverages->setSelectionMode(QAbstractItemView::SingleSelection);
  coverages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows as high as a line of text needs.
  coverages->verticalHeader()->setDefaultSectionSize(coverages->fontMetrics().height() + 8);
  auto* coverageLayout = new QVBoxLayout(coverageBox);
  coverageLayout->addWidget(heading(tr_("RUNIN_COVERAGES"), coverageBox));
  coverageLayout->addWidget(coverageNote);
  coverageLayout->addWidget(coverages);
  connect(coverages, &QTableWidget::itemChanged, this, &RunInputs::coverageEdited);

  manifoldBox = new QGroupBox(this);
  manifoldBox->setToolTip(tr_("RUNIN_MANIFOLD_INFO"));
  manifoldName = new QLabel(manifoldBox);
  manifoldName->setTextInteractionFlags(Qt::TextSelectableByMouse);
  manifoldName->setWordWrap(true);
  chooseBtn = new QPushButton(tr_("RUNIN_CHOOSE"), manifoldBox);
  removeBtn = new QPushButton(tr_("RUNIN_REMOVE"), manifoldBox);
  auto* manifoldRow = new QHBoxLayout;
  manifoldRow->addWidget(manifoldName, 1);
  manifoldRow->addWidget(chooseBtn);
  manifoldRow->addWidget(removeBtn);
  auto* manifoldLayout = new QVBoxLayout(manifoldBox);
  manifoldLayout->addWidget(heading(tr_("RUNIN_MANIFOLD"), manifoldBox));
  manifoldLayout->addLayout(manifoldRow);
  connect(chooseBtn, &QPushButton::clicked, this, &RunInputs::chooseTable);
  connect(removeBtn, &QPushButton::clicked, this, &RunInputs::removeTable);

  // No higher than its content: the option tree above takes the rest of the page.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  for (QGroupBox* b : {coverageBox, manifoldBox}) b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(coverageBox);
  box->addWidget(manifoldBox);

  // Changes of the project are followed once the event loop is idle (never while the project
  // is being taken apart), and not while a cell is being edited here.
  refresh = new QTimer(this);
  refresh->setSingleShot(true);
  refresh->setInterval(0);
  connect(refresh, &QTimer::timeout, this, [this] {
    // An open cell editor is a child of the table's viewport and has the focus.
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !coverages->viewport()->isAncestorOf(focus)) updateData();
  });
  const auto later = QOverload<>::of(&QTimer::start);
  connect(project, &Project::dataUpdated, refresh, later);
  connect(project, &Scheme::optionsChanged, refresh, later);
  connect(project, &Scheme::extrasChanged, refresh, later);
  connect(project, &Scheme::changed, refresh, later);
  updateData();
}

void RunInputs::updateData() {
  if (updating) return;
  updating = true;
  const bool surfaceWanted = onWith(project, "W_IN", "3") || onWith(project, "W_OUT", "3");
  species = project->surfaceSpecies();
  coverageBox->setVisible(!project->nodes.isEmpty() && (surfaceWanted || !species.isEmpty()));
  coverageNote->setText(species.isEmpty() ? tr_("RUNIN_NO_SURFACE") : tr_("RUNIN_COVERAGES_SHORT"));
  coverages->setVisible(!species.isEmpty());
  coverages->setRowCount(species.size());
  coverages->setVerticalHeaderLabels(species);
  for (int r = 0; r < species.size(); ++r) {
    for (int c = 0; c < 2; ++c) {
      auto* item = new QTableWidgetItem(project->coverage(c == 0, species.at(r)));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      coverages->setItem(r, c, item);
    }
  }
  // Room for the rows, up to four of them (more scroll): the option tree above keeps the page.
  int rowsHeight = 0;
  for (int r = 0; r < species.size() && r < kShownRows; ++r) rowsHeight += coverages->rowHeight(r);
  coverages->setFixedHeight(coverages->horizontalHeader()->sizeHint().height() + rowsHeight +
                            2 * coverages->frameWidth() + 4);

  const QString table = project->manifoldTable();
  const bool reduced = onWith(project, "REDUCED", "1") || onWith(project, "REDUCED", "2");
  manifoldBox->setVisible(!project->nodes.isEmpty() && (reduced || !table.isEmpty()));
  manifoldName->setText(table.isEmpty() ? tr_("RUNIN_MANIFOLD_NONE") : QDir::toNativeSeparators(table));
  manifoldName->setToolTip(tr_("RUNIN_MANIFOLD_INFO"));
  removeBtn->setEnabled(!table.isEmpty());
  setVisible(coverageBox->isVisibleTo(this) || manifoldBox->isVisibleTo(this));
  updating = false;
}

void RunInputs::coverageEdited(QTableWidgetItem* item) {
  if (updating || !item) return;
  const int r = item->row();
  if (r < 0 || r >= species.size()) return;
  const QString value = item->text().trimmed();
  // A text the keyword file cannot take (pasted, say) is not stored.
  if (!value.isEmpty() && !kCoverage.match(value).hasMatch()) {
    updateData();
    return;
  }
  project->setCoverage(item->column() == 0, species.at(r), value);
}

void RunInputs::chooseTable() {
  const QString old = project->manifoldTable();
  const QString start =
      old.isEmpty() ? filedialogs::startIn(QStringLiteral("Manifold")) : QFileInfo(old).absolutePath();
  const QString file = filedialogs::openFile(this, tr_("RUNIN_MANIFOLD"), start, QString());
  filedialogs::remember(QStringLiteral("Manifold"), file);
  if (file.trimmed().isEmpty()) return;
  project->setManifoldTable(file);
  updateData();
}

void RunInputs::removeTable() {
  project->setManifoldTable(QString());
  updateData();
}

void RunInputs::showEvent(QShowEvent* event) {
  // The keyword text may have been edited on the page "Files" meanwhile.
  updateData();
  QWidget::showEvent(event);
}
