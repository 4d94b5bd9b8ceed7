// The result table cut into rows, read whole or followed on a thread of its own while a run
// writes it.
#ifndef TABLEREADER_H
#define TABLEREADER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "model/outdata.h"

// Rows cut from a table: the values row after row, the rows that begin a new step; a heading
// (the table began anew) drops every row before it.
struct TableRows {
  bool heading = false;  // `names` are the table's columns, anew
  QStringList names;
  int columns = 0;        // values per row
  QVector<float> values;  // row after row
  QVector<int> stepStarts;
  int skipped = 0;  // lines that are no complete row

  bool isEmpty() const { return !heading && values.isEmpty() && skipped == 0; }
  // Takes the rows of `later` after these.
  void add(TableRows&& later);
  // Appends the rows to the columns (made anew at a heading).
  void applyTo(QVector<OutData>& data) const;
};

// Cuts the lines of a table into rows: the heading's cells of `fieldSize` characters give the
// columns, a row's coordinate (the second column) dropping begins a new step. Keeps what the
// next lines need: the columns, the coordinate of the last row.
class TableCutter {
 public:
  explicit TableCutter(int fieldSize = 0) : fieldSize(fieldSize) {}
  // Cuts the whole lines of `data`, which begins at `offset` of the table, into `rows` (the last
  // line as it stands when `final`); returns the bytes of the lines taken.
  int cut(const char* data, int size, qint64 offset, bool final, TableRows& rows);

 private:
  int fieldSize = 0;
  int columns = 0;
  bool stepOpen = false;
  float lastCoordinate = 0.0f;
};

// Appends the `size` bytes at `bytes` to `text` as a project keeps an output file: every line up
// to its first NUL byte (which drops the rest of the line with its line end), the stretches
// between whole.
void appendKeptText(QString& text, const char* bytes, qint64 size);

// Follows the result table of a run on a thread of its own: reads what was added to the file
// (opened anew at each look, a shorter file read from its start again) and cuts it into rows. The
// window takes the rows as they come (take), then reads the rest (finish) and the text as a
// project keeps it, once, from the file as it ended: after a run's end little is left, and the
// window never waits for the reading while the run goes.
class TableFollower {
 public:
  TableFollower(const QString& file, int fieldSize);
  ~TableFollower();  // stops the thread
  TableFollower(const TableFollower&) = delete;
  TableFollower& operator=(const TableFollower&) = delete;

  // The rows cut since the last take; false when there are none.
  bool take(TableRows& rows);
  // Stops the thread (it leaves what it has not read yet) and reads the table to its end here, at the
  // caller's priority, its last line as it stands; its whole text as kept is made meanwhile on a
  // thread of its own, which settle waits for.
  void finish();
  // After finish and settle: whether the file could be read at that last look, its text as kept,
  // the bytes read.
  void settle();
  bool readWhole = false;
  QString text;
  qint64 offset = 0;

 private:
  void _run();
  // One look at the file; whether it took anything. `final`: to its end, last line as it stands.
  bool _look(bool final, bool& opened);
  // The whole file as a project keeps it into `text`; whether it could be read.
  bool _keepText();

  std::string path;
  TableCutter cutter;
  QByteArray buffer;
  std::mutex lock;
  std::condition_variable wake;
  TableRows pending;    // under lock
  bool finishing = false;  // under lock
  bool stopping = false;   // under lock
  std::thread worker;
  std::thread keeper;       // makes `text` after finish
  bool kept = false;        // by keeper: the text was made
  bool lastOpened = false;  // the file opened at the last look
};

#endif  // TABLEREADER_H
