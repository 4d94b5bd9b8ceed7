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

QByteArray heading(const QStringList& names) {
  QByteArray line;
  for (const QString& name : names) line += name.toLocal8Bit() + '\t';
  line += '\n';
  return line;
}

QByteArray row(const QVector<const QVector<float>*>& columns, int index) {
  QByteArray line;
  for (const QVector<float>* column : columns) {
    if (column && index >= 0 && index < column->size())
      line += QByteArray::number(static_cast<double>(column->at(index)), 'g', 6);
    line += '\t';
  }
  line += '\n';
  return line;
}

}  // namespace exportTable
