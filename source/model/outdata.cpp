#include "model/outdata.h"

#include <limits>
#include <utility>

OutData::OutData(const OutData& other) : name(other.name) {
  for (const QVector<float>* step : other.steps) steps.append(new QVector<float>(*step));
}

OutData::OutData(OutData&& other) noexcept
    : name(std::move(other.name)), steps(std::exchange(other.steps, {})) {}

OutData& OutData::operator=(const OutData& other) {
  if (this == &other) return *this;
  OutData copy(other);
  *this = std::move(copy);
  return *this;
}

OutData& OutData::operator=(OutData&& other) noexcept {
  if (this == &other) return *this;
  clear();
  name = std::move(other.name);
  steps = std::exchange(other.steps, {});
  return *this;
}

OutData::~OutData() { clear(); }

void OutData::clear() {
  qDeleteAll(steps);
  steps.clear();
}

float narrowToFloat(double d) {
  const double big = static_cast<double>(std::numeric_limits<float>::max());
  if (d > big) return std::numeric_limits<float>::infinity();
  if (d < -big) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

namespace exportTable {

namespace {

// The items as one line: each followed by a TAB, or between commas.
QByteArray joined(const QList<QByteArray>& items, char separator) {
  QByteArray line;
  for (int i = 0; i < items.size(); ++i) {
    if (separator == kComma && i > 0) line += kComma;
    line += items.at(i);
    if (separator != kComma) line += separator;
  }
  line += '\n';
  return line;
}

}  // namespace

char separatorFor(const QString& file) {
  return file.trimmed().endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? kComma : kTab;
}

QByteArray heading(const QStringList& names, char separator) {
  QList<QByteArray> items;
  for (const QString& name : names) {
    QByteArray item = name.toLocal8Bit();
    if (separator == kComma && (item.contains(kComma) || item.contains('"')))
      item = '"' + item.replace("\"", "\"\"") + '"';
    items << item;
  }
  return joined(items, separator);
}

QByteArray row(const QVector<const QVector<float>*>& columns, int index, char separator) {
  QList<QByteArray> items;
  for (const QVector<float>* column : columns) {
    if (column && index >= 0 && index < column->size())
      items << QByteArray::number(static_cast<double>(column->at(index)), 'g', 6);
    else
      items << QByteArray();
  }
  return joined(items, separator);
}

}  // namespace exportTable
