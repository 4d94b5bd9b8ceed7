// Collects the Qt messages issued while it lives, instead of the installed handler.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <ostream>
#include <utility>
#include <vector>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{";
  for (const QString& s : l) *os << "\n  \"" << s.toStdString() << "\"";
  *os << " }";
}

class MessageCapture {
 public:
  MessageCapture() {
    // Set before the handler is installed, so the first message already finds its collector.
    current() = this;
    previous_ = qInstallMessageHandler(&MessageCapture::handler);
  }
  ~MessageCapture() {
    // The earlier handler returns first, then the pointer is cleared. There is one slot and no
    // stack, so captures must follow one another, not nest.
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  // A copy would put the earlier handler back a second time when destroyed.
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // Texts of the messages of one type, in order.
  QStringList of(QtMsgType type) const {
    QStringList out;
    for (const auto& m : messages_)
      if (m.first == type) out << m.second;
    return out;
  }
  QStringList warnings() const { return of(QtWarningMsg); }
  QStringList criticals() const { return of(QtCriticalMsg); }
  QStringList debugs() const { return of(QtDebugMsg); }

 private:
  // Qt takes a plain function as handler, without an object, so the live capture is reached
  // through this static pointer, returned by reference so it can be set.
  static MessageCapture*& current() {
    static MessageCapture* c = nullptr;
    return c;
  }
  static void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (current()) current()->messages_.emplace_back(type, text);
  }

  QtMessageHandler previous_ = nullptr;
  std::vector<std::pair<QtMsgType, QString>> messages_;
};
