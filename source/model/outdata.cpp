/*
 * Keeps a column's values in float blocks that the column owns, shows each output step as a
 * pointer and count into them, and turns such views into lines of an export table. Values enter
 * through addStep, append and appendSteps, which share one write position: the last step is the
 * lastCount values that end at tail, with room free places after it. When room runs out, _grow
 * adds a block and keeps the old ones, so views handed out earlier still point at live memory.
 * Bulk append writes to the last step, so a step must exist first.
 */
#include "model/outdata.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The least and the most room of a new block, in values: blocks grow with the column.
constexpr std::size_t kLeastBlock = 256;
// This caps only the growth: a request above 4194304 values still gets a block of its full size.
constexpr std::size_t kMostBlock = std::size_t(1) << 22;

}  // namespace

QVector<float> StepValues::toVector() const {
  QVector<float> v(count_);
  if (count_ > 0) std::memcpy(v.data(), first_, sizeof(float) * std::size_t(count_));
  return v;
}

// Packs the steps of all the source's blocks into one new block. With room left at 0, the next
// append to the copy calls _grow, which moves the last step out.
OutData::OutData(const OutData& other) : name(other.name) {
  std::size_t total = 0;
  for (const StepValues& step : other.steps) total += std::size_t(step.size());
  if (other.steps.isEmpty()) return;
  // At least one value is allocated, so that steps without values still get a non-null place.
  blocks.push_back(std::unique_ptr<float[]>(new float[std::max<std::size_t>(total, 1)]));
  held = std::max<std::size_t>(total, 1);
  float* at = blocks.back().get();
  steps.reserve(other.steps.size());
  for (const StepValues& step : other.steps) {
    if (step.size() > 0) std::memcpy(at, step.constData(), sizeof(float) * std::size_t(step.size()));
    steps.append(StepValues(at, step.size()));
    at += step.size();
  }
  tail = at;
  room = 0;
  lastCount = other.steps.last().size();
}

// The blocks change owner but stay where they are, so the views in steps remain valid without
// adjustment. The source is left without steps or blocks and can be filled again.
OutData::OutData(OutData&& other) noexcept
    : name(std::move(other.name)),
      steps(std::exchange(other.steps, {})),
      blocks(std::move(other.blocks)),
      held(std::exchange(other.held, 0)),
      tail(std::exchange(other.tail, nullptr)),
      room(std::exchange(other.room, 0)),
      lastCount(std::exchange(other.lastCount, 0)) {
  other.blocks.clear();
}

OutData& OutData::operator=(const OutData& other) {
  if (this == &other) return *this;
  // The copy is built in full before anything here is replaced, so a failed allocation leaves this
  // column as it was.
  OutData copy(other);
  *this = std::move(copy);
  return *this;
}

OutData& OutData::operator=(OutData&& other) noexcept {
  if (this == &other) return *this;
  name = std::move(other.name);
  steps = std::exchange(other.steps, {});
  blocks = std::move(other.blocks);
  other.blocks.clear();
  held = std::exchange(other.held, 0);
  tail = std::exchange(other.tail, nullptr);
  room = std::exchange(other.room, 0);
  lastCount = std::exchange(other.lastCount, 0);
  return *this;
}

void OutData::addStep(int rows) {
  // The count is reset before _grow, because the finished step stays in its old block and nothing
  // is carried over.
  lastCount = 0;
  rows = std::max(rows, 0);
  if (!tail || room < rows) _grow(std::max(rows, 1), false);
  steps.append(StepValues(tail, 0));
}

void OutData::append(const float* values, int count, int stride) {
  if (count <= 0) return;
  if (room < count) _grow(count, true);
  for (int k = 0; k < count; ++k) tail[k] = values[std::size_t(k) * std::size_t(stride)];
  tail += count;
  room -= count;
  lastCount += count;
  steps.last() = StepValues(tail - lastCount, lastCount);
}

// With rows 5 and starts {2, 4}, rows 0 and 1 go on with the last step, rows 2 and 3 form a new
// one and row 4 another. A start given twice yields an empty step. Starts must not descend, since
// r is set to the next start.
void OutData::appendSteps(const float* values, int rows, int stride, const QVector<int>& starts) {
  if (rows <= 0) return;
  const bool beginsAtOnce = steps.isEmpty() || (!starts.isEmpty() && starts.first() == 0);
  // Room for every value at once; a step that goes on moves along, so that its values stay together.
  if (room < rows || !tail) _grow(rows, !beginsAtOnce);
  int next = 0;  // the next of starts
  for (int r = 0; r < rows;) {
    if ((next < starts.size() && starts.at(next) == r) || steps.isEmpty()) {
      if (next < starts.size() && starts.at(next) == r) ++next;
      lastCount = 0;
      steps.append(StepValues(tail, 0));
    }
    const int end = std::min(rows, next < starts.size() ? starts.at(next) : rows);
    for (int k = r; k < end; ++k) *tail++ = values[std::size_t(k) * std::size_t(stride)];
    room -= end - r;
    lastCount += end - r;
    steps.last() = StepValues(tail - lastCount, lastCount);
    r = end;
  }
}

// The new block is as large as all earlier ones together, within the two limits: 256, 256, 512,
// 1024 values and so on. This keeps the number of moves small for a long column.
void OutData::_grow(int more, bool moveLast) {
  const std::size_t keep = moveLast ? std::size_t(lastCount) : 0;
  const std::size_t need = keep + std::size_t(std::max(more, 0));
  const std::size_t size = std::max(need, std::clamp(held, kLeastBlock, kMostBlock));
  std::unique_ptr<float[]> block(new float[size]);  // filled as the step grows
  if (keep > 0) std::memcpy(block.get(), tail - keep, sizeof(float) * keep);
  tail = block.get() + keep;
  room = int(size - keep);
  held += size;
  blocks.push_back(std::move(block));
  if (moveLast && !steps.isEmpty()) steps.last() = StepValues(tail - keep, int(keep));
}

void OutData::clear() {
  steps.clear();
  blocks.clear();
  held = 0;
  tail = nullptr;
  room = 0;
  lastCount = 0;
}

// NaN fails both comparisons and passes through the cast. The limits are tested first because
// casting a double outside the float range is undefined; 1e39 gives infinity.
float narrowToFloat(double d) {
  const double big = static_cast<double>(std::numeric_limits<float>::max());
  if (d > big) return std::numeric_limits<float>::infinity();
  if (d < -big) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

namespace exportTable {

namespace {

// The items as one line, between separators (none after the last).
QByteArray joined(const QList<QByteArray>& items, char separator) {
  QByteArray line;
  for (int i = 0; i < items.size(); ++i) {
    if (i > 0) line += separator;
    line += items.at(i);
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
    // In a CSV heading the name a"b becomes "a""b"; with the TAB separator names are written
    // unquoted.
    QByteArray item = name.toLocal8Bit();
    if (separator == kComma && (item.contains(kComma) || item.contains('"')))
      item = '"' + item.replace("\"", "\"\"") + '"';
    items << item;
  }
  return joined(items, separator);
}

// A missing value still takes its place between separators, so later columns stay under their
// headings.
QByteArray row(const QVector<StepValues>& columns, int index, char separator) {
  QList<QByteArray> items;
  for (const StepValues& column : columns) {
    if (!column.isNull() && index >= 0 && index < column.size())
      items << QByteArray::number(static_cast<double>(column.at(index)), 'g', 6);
    else
      items << QByteArray();
  }
  return joined(items, separator);
}

}  // namespace exportTable
