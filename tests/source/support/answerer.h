// Answers for the modal boxes and file dialogs of the front end, without clocks: a message box is
// answered from the event loop it runs, right after it was shown; a file or folder dialog is
// answered through the dialogs' hook, so none comes up at all.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

#include "widgets/filedialogs.h"

namespace testanswers {

const int kWaitMs = 60000;  // a limit for waiting, not a measured time

// Acts on a widget of type W once it is shown (from the event loop the widget runs, so a modal
// dialog is up); once per object, the action ends with `context`.
template <class W>
class OnShow : public QObject {
 public:
  OnShow(QObject* context, std::function<void(W*)> act) : QObject(context), act_(std::move(act)) {
    qApp->installEventFilter(this);
  }
  ~OnShow() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show || done_) return false;
    auto* w = qobject_cast<W*>(object);
    if (!w || !w->isWindow()) return false;
    done_ = true;
    QPointer<W> target(w);
    QMetaObject::invokeMethod(
        this,
        [this, target] {
          if (target) act_(target);
          deleteLater();
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void(W*)> act_;
  bool done_ = false;
};

// The next shown window of type W gets `act`.
template <class W>
void whenShown(QObject* context, std::function<void(W*)> act) {
  new OnShow<W>(context, std::move(act));
}

// Answers every message box and file dialog that comes while it lives: a box is closed with the
// next queued button (by text; none queued: its default or only button) and its texts are kept;
// a file dialog gets the next queued path (none queued or an empty path: cancelled) and, where it
// asks for an image size, the next queued size (none queued: the proposed one).
class Answerer : public QObject {
 public:
  Answerer() {
    qApp->installEventFilter(this);
    previous_ = filedialogs::setHook([this](filedialogs::Request& r) {
      dialogTitles << r.caption;
      if (r.size.isValid() && !sizeAnswers.isEmpty()) r.size = sizeAnswers.takeFirst();
      requests.push_back(r);
      return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    });
  }
  ~Answerer() override {
    qApp->removeEventFilter(this);
    filedialogs::setHook(std::move(previous_));
  }

  QStringList texts;           // text of every box, in order
  QStringList infos;           // its informative text
  QList<QStringList> buttons;  // the texts of its buttons (without access keys)
  QStringList buttonAnswers;   // button texts for the next boxes
  QStringList fileAnswers;     // paths for the next file dialogs
  QList<QSize> sizeAnswers;    // image sizes for the next dialogs that ask for one
  QStringList dialogTitles;    // caption of every file dialog, in order
  std::vector<filedialogs::Request> requests;  // every file dialog asked for

  // Waits until `n` boxes have come (bounded).
  bool waitBoxes(int n, int ms = kWaitMs) {
    return QTest::qWaitFor([&] { return texts.size() >= n; }, ms);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* box = qobject_cast<QMessageBox*>(object);
    if (!box) return false;
    QPointer<QMessageBox> target(box);
    QMetaObject::invokeMethod(
        this, [this, target] { if (target) answer(target); }, Qt::QueuedConnection);
    return false;
  }

 private:
  void answer(QMessageBox* box) {
    texts << box->text();
    infos << box->informativeText();
    QStringList shown;
    for (QAbstractButton* b : box->buttons())
      if (b->isVisibleTo(box)) shown << b->text().remove('&');
    buttons << shown;
    QAbstractButton* button = nullptr;
    if (!buttonAnswers.isEmpty()) {
      const QString wanted = buttonAnswers.takeFirst();
      for (QAbstractButton* b : box->buttons())
        if (b->text().remove('&') == wanted) button = b;
    }
    if (!button) button = box->defaultButton();
    if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
    if (button)
      button->click();
    else
      box->close();
  }

  filedialogs::Hook previous_;
};

}  // namespace testanswers
