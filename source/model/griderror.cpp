// The reader of the grid error file of a steady run.
#include "model/griderror.h"

#include <QList>

#include <cctype>
#include <cmath>

namespace {

// A finite number, or NaN.
double number(const QByteArray& word) {
  bool ok = false;
  const double d = word.toDouble(&ok);
  return ok && std::isfinite(d) ? d : std::numeric_limits<double>::quiet_NaN();
}

// A count of 0 or more, or -1.
int count(const QByteArray& word) {
  bool ok = false;
  const int n = word.toInt(&ok);
  return ok && n >= 0 ? n : -1;
}

GridError::Answer answer(const QByteArray& word) {
  if (word == "yes") return GridError::Answer::Yes;
  if (word == "no") return GridError::Answer::No;
  return GridError::Answer::Unknown;
}

// The fields of a line; `rest` the text after the first field, without the blanks around it.
QList<QByteArray> fields(const QByteArray& line, QByteArray* rest) {
  const QByteArray trimmed = line.trimmed();
  int blank = 0;
  while (blank < trimmed.size() && !std::isspace(static_cast<unsigned char>(trimmed.at(blank)))) ++blank;
  *rest = trimmed.mid(blank).trimmed();
  return trimmed.simplified().split(' ');
}

GridQuantity quantity(const QList<QByteArray>& f) {
  GridQuantity q;
  q.name = QString::fromUtf8(f.value(1));
  q.unit = QString::fromUtf8(f.value(2));
  double* numbers[] = {&q.value, &q.error, &q.extrapolated, &q.relative};
  for (int i = 0; i < 4 && 3 + i < f.size(); ++i) {
    *numbers[i] = number(f.at(3 + i));
    if (std::isnan(*numbers[i])) break;
  }
  return q;
}

}  // namespace

GridError griderror::parse(const QByteArray& text) {
  GridError g;
  // Whole lines only: a last line without its line end may have been cut off.
  const int end = text.lastIndexOf('\n');
  if (end < 0) return g;
  const QList<QByteArray> lines = text.left(end).split('\n');
  bool heading = true;
  for (const QByteArray& raw : lines) {
    const QByteArray line = raw.contains('\0') ? raw.left(raw.indexOf('\0')) : raw;
    if (line.trimmed().isEmpty()) continue;
    if (heading) {
      if (line.simplified() != kHeading) return g;
      g.read = true;
      heading = false;
      continue;
    }
    QByteArray rest;
    const QList<QByteArray> f = fields(line, &rest);
    const QByteArray& key = f.first();
    const QByteArray value = f.value(1);
    if (key == "run") {
      g.run = QString::fromUtf8(value);
    } else if (key == "points") {
      g.points = count(value);
    } else if (key == "coarse") {
      g.coarse = count(value);
    } else if (key == "finer") {
      g.finer = count(value);
    } else if (key == "order") {
      g.order = number(value);
    } else if (key == "estimate") {
      g.estimate = answer(value);
    } else if (key == "reason") {
      g.reason = QString::fromUtf8(rest);
    } else if (key == "asked") {
      g.asked = number(value);
    } else if (key == "met") {
      g.met = answer(value);
    } else if (key == "rounds") {
      g.rounds = count(value);
    } else if (key == "quantity") {
      if (f.size() >= 2) g.quantities.append(quantity(f));
    }
  }
  return g;
}
