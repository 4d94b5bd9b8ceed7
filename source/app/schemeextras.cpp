#include "app/schemeextras.h"

#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "model/scheme.h"
#include "widgets/textsync.h"

SchemeExtras::SchemeExtras(QWidget* parent) : QWidget(parent) {
  tabs = new QTabWidget(this);
  auto* box = new QVBoxLayout(this);
  box->addWidget(tabs);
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
    addSource(scheme->pointerToExtra(id), extra->description, !extra->hasFlag(SchemeExtra::Editable));
  }
}

void SchemeExtras::addSource(QString* target, QString name, bool readOnly) {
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
  sources.append(SESources{name, target, edit});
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
