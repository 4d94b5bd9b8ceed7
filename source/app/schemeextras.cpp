#include "app/schemeextras.h"

#include <QLabel>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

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
  connect(tabs, &QTabWidget::currentChanged, this, &SchemeExtras::_showNote);
}

void SchemeExtras::_showNote() {
  const int i = tabs->currentIndex();
  bool keyword = false;
  for (const SESources& s : std::as_const(sources))
    if (i >= 0 && s.edit == tabs->widget(i)) keyword = s.id == QLatin1String(kKeywordText);
  note->setVisible(keyword);
}

SchemeExtras::~SchemeExtras() {
  for (const SESources& s : std::as_const(sources)) delete s.edit;
  sources.clear();
}

void SchemeExtras::setScheme(Scheme* newScheme) {
  if (scheme) disconnect(scheme, &Scheme::extrasChanged, this, &SchemeExtras::schemeChanged);
  scheme = newScheme;
  saveData();
  clear();
  if (scheme) {
    connect(scheme, &Scheme::extrasChanged, this, &SchemeExtras::schemeChanged);
    schemeChanged();
  }
}

void SchemeExtras::schemeChanged() {
  if (!scheme) return;
  clear();
  const QVector<QString> ids = scheme->getExtrasList();
  for (const QString& id : ids) {
    const SchemeExtra* extra = scheme->getExtra(id);
    if (!extra || !extra->hasFlag(SchemeExtra::Visible)) continue;
    addSource(scheme->pointerToExtra(id), extra->description, !extra->hasFlag(SchemeExtra::Editable), id);
  }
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
  edit->setReadOnly(readOnly);
  connect(edit, &QTextEdit::textChanged, this, &SchemeExtras::saveData);
  sources.append(SESources{id, name, target, edit});
  tabs->addTab(edit, name);
}

void SchemeExtras::saveData() {
  if (!scheme || updating) return;
  for (const SESources& s : std::as_const(sources)) {
    *s.target = s.edit->toPlainText();
    scheme->setUnsaved();
  }
}

void SchemeExtras::updateData() {
  if (!scheme) return;
  updating = true;
  for (const SESources& s : std::as_const(sources)) setTextKeepingCursor(s.edit, *s.target);
  updating = false;
}

void SchemeExtras::clear() {
  tabs->clear();
  for (const SESources& s : std::as_const(sources)) delete s.edit;
  sources.clear();
  note->hide();
}

void SchemeExtras::closeEvent(QCloseEvent* event) {
  saveData();
  QWidget::closeEvent(event);
}

void SchemeExtras::showEvent(QShowEvent* event) {
  updateData();
  QWidget::showEvent(event);
}

void SchemeExtras::hideEvent(QHideEvent* event) {
  saveData();
  QWidget::hideEvent(event);
}
