/*
 * Puts each catalogue file text in a tab and keeps editor and text in step both ways: typing,
 * closing or hiding writes the editors back through their target pointers, and showing the page
 * refills them. The targets point into strings held elsewhere, so these must stay in place while
 * their entry is in sources.
 */
#include "app/optionfiles.h"

#include <QDebug>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "model/options.h"
#include "model/translation.h"
#include "widgets/textsync.h"

OptionFiles::OptionFiles(Options* options, QWidget* parent) : QWidget(parent), options(options) {
  if (!options) {
    qCritical() << "OptionFiles::OptionFiles. Cannot initialise Null pointer provided for options.";
    std::abort();
  }
  tabs = new QTabWidget(this);
  auto* box = new QVBoxLayout(this);
  box->addWidget(tabs);
  for (const OFile& file : std::as_const(options->files)) {
    const QString title = file.detail.isEmpty() ? translator.translate(file.id) : file.detail;
    addSource(options->pointerToFileText(file.id), title);
  }
}

OptionFiles::~OptionFiles() {
  for (const OFSources& s : std::as_const(sources)) delete s.edit;
  sources.clear();
}

void OptionFiles::addSource(QString* target, QString name) {
  if (!target || name.trimmed().isEmpty()) return;
  auto* edit = new QTextEdit;
  edit->setPlainText(*target);
  QFont font(QStringLiteral("Menlo"));
  font.setPointSize(11);
  font.setStyleHint(QFont::TypeWriter);  // input files are columns: a fixed-pitch stand-in
  edit->setFont(font);
  edit->setLineWrapMode(QTextEdit::WidgetWidth);
  // Connected only after the text is filled in, so that filling a new editor does not trigger a
  // save.
  connect(edit, &QTextEdit::textChanged, this, &OptionFiles::saveData);
  sources.append(OFSources{name, target, edit});
  const QString title = translator.translate(name);
  tabs->addTab(edit, title.isEmpty() ? name : title);
}

void OptionFiles::saveData() {
  if (!options || updating) return;
  for (const OFSources& s : std::as_const(sources)) *s.target = s.edit->toPlainText();
}

void OptionFiles::updateData() {
  if (!options) return;
  // Without the flag, refilling the first editor would fire textChanged, and saveData would write
  // the old contents of the editors not yet refilled over their new texts.
  updating = true;
  for (const OFSources& s : std::as_const(sources)) setTextKeepingCursor(s.edit, *s.target);
  updating = false;
}

void OptionFiles::clear() {
  tabs->clear();
  // QTabWidget::clear only takes the pages out and does not delete them, so the editors are
  // deleted here.
  for (const OFSources& s : std::as_const(sources)) delete s.edit;
  sources.clear();
}

void OptionFiles::closeEvent(QCloseEvent* event) {
  saveData();
  QWidget::closeEvent(event);
}

void OptionFiles::showEvent(QShowEvent* event) {
  updateData();
  QWidget::showEvent(event);
}

void OptionFiles::hideEvent(QHideEvent* event) {
  saveData();
  QWidget::hideEvent(event);
}
