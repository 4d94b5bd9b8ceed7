// A small window that edits one line of text and reports it, or writes it into a given text.
#ifndef STRINGEDITOR_H
#define STRINGEDITOR_H

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

class FStringEditor : public QWidget {
  Q_OBJECT

 public:
  FStringEditor(QString text = QString(), QWidget* parent = nullptr,
                Qt::WindowFlags flags = Qt::WindowFlags());

  void setText(QString text);
  // Edits the pointed-to text, which Save overwrites; nothing for null.
  void setText(QString* text);
  void setTitle(QString title);
  QString getText();

  QString* target = nullptr;  // not owned
  bool saved = false;
  QLabel* label = nullptr;
  QLineEdit* edit = nullptr;

 signals:
  void finished(QString text);
  void cancelled();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private slots:
  void save();
};

#endif  // STRINGEDITOR_H
