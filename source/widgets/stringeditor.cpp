/*
 * Edits one line of text, either as a window of its own or embedded in another widget. Saving, by
 * button or Return key, writes the text to the target if one is set, hides the widget and emits
 * finished; closing it unsaved emits cancelled. The saved flag carries that outcome from save to
 * closeEvent and is cleared at each show, so one editor can be used repeatedly.
 */
#include "widgets/stringeditor.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include "model/translation.h"

namespace {

const int kWidth = 400;
const int kHeight = 20;
const char* const kGeometryKey = "FStringEditor/Geometry";

}  // namespace

FStringEditor::FStringEditor(QString text, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
  if (isWindow()) {
    setWindowIcon(QIcon(QStringLiteral(":/images/pen_32x32.png")));
    setWindowTitle(tr("String Editor"));
    resize(kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desktop = screen->virtualGeometry();
      // On a desktop of 1920 x 1080 this gives (760, 530).
      move((desktop.width() - kWidth) / 2, (desktop.height() - kHeight) / 2);
    }
    // Follows the default size and position so that a stored geometry overrides them; an empty
    // array, as on the first run, changes nothing.
    restoreGeometry(QSettings().value(QString::fromLatin1(kGeometryKey)).toByteArray());
  }
  label = new QLabel(QString());
  edit = new QLineEdit(text);
  edit->selectAll();
  auto* buttons = new QDialogButtonBox(Qt::Horizontal);
  buttons->addButton(translator.translate(QStringLiteral("SAVE")), QDialogButtonBox::AcceptRole);
  buttons->addButton(translator.translate(QStringLiteral("CANCEL")), QDialogButtonBox::RejectRole);
  connect(edit, &QLineEdit::returnPressed, this, &FStringEditor::save);
  connect(buttons, &QDialogButtonBox::accepted, this, &FStringEditor::save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
  auto* box = new QVBoxLayout(this);
  box->addWidget(label, 0, Qt::AlignLeft);
  box->addWidget(edit, 1);
  box->addWidget(buttons, 0, Qt::AlignCenter);
}

// Changes the shown text only: a target set earlier stays in force and is still written on save.
void FStringEditor::setText(QString text) {
  edit->setText(text);
  edit->selectAll();
}

void FStringEditor::setText(QString* text) {
  if (!text) return;
  // The pointer is kept until another replaces it, so the text must live as long as the editor may
  // save.
  target = text;
  edit->setText(*text);
  edit->selectAll();
}

void FStringEditor::setTitle(QString title) {
  label->setText(title.trimmed() + QLatin1Char(':'));
  if (isWindow()) setWindowTitle(title);
}

QString FStringEditor::getText() { return edit->text(); }

void FStringEditor::save() {
  saved = true;
  if (target) *target = edit->text();
  hide();
  // Comes last, so a receiver finds the target written and the editor hidden.
  emit finished(edit->text());
}

void FStringEditor::showEvent(QShowEvent* event) {
  saved = false;
  QWidget::showEvent(event);
}

void FStringEditor::closeEvent(QCloseEvent* event) {
  if (isWindow()) QSettings().setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
  if (!saved) emit cancelled();
  QWidget::closeEvent(event);
}
