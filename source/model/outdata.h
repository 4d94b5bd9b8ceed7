// One column of the result table, cut into output steps; and the tab-separated export table.
#ifndef OUTDATA_H
#define OUTDATA_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

// The values of one output step in place (or of a vector): where they lie and how many there are
// at the view's making. A null view stands for a missing vector. Two views are equal when they
// show the same place with the same count.
class StepValues {
 public:
  StepValues() = default;
  StepValues(const float* data, int count) : first_(data), count_(data ? count : 0) {}
  // A view of the vector's values as they stand; null for a null pointer.
  StepValues(const QVector<float>* v) : first_(v ? v->constData() : nullptr), count_(v ? v->size() : 0) {}  // NOLINT

  bool isNull() const { return first_ == nullptr; }
  int size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  const float* constData() const { return first_; }
  const float* begin() const { return first_; }
  const float* end() const { return first_ + count_; }
  float at(int i) const { return first_[i]; }
  float operator[](int i) const { return first_[i]; }
  float first() const { return first_[0]; }
  float last() const { return first_[count_ - 1]; }
  QVector<float> toVector() const;

  friend bool operator==(const StepValues& a, const StepValues& b) {
    return a.first_ == b.first_ && a.count_ == b.count_;
  }
  friend bool operator!=(const StepValues& a, const StepValues& b) { return !(a == b); }

 private:
  const float* first_ = nullptr;
  int count_ = 0;
};

// A column: its steps' values lie one after the other in blocks of the column's own that never
// move, so a step's values keep their place until the column is cleared or given away (the
// views of a growing table stay good between two reports of its growth). A step that outgrows
// its block is moved whole into a new one; its earlier place stays as it was. A copy is a deep
// copy.
struct OutData {
  QString name;
  // The steps in order; grown only through addStep and append.
  QVector<StepValues> steps;

  OutData() = default;
  OutData(const OutData& other);
  OutData(OutData&& other) noexcept;
  OutData& operator=(const OutData& other);
  OutData& operator=(OutData&& other) noexcept;
  ~OutData() = default;

  // Begins an empty step with room for `rows` values.
  void addStep(int rows = 0);
  // Appends a value to the last step (addStep first).
  void append(float value) {
    if (room == 0) _grow(1, true);
    *tail++ = value;
    --room;
    ++lastCount;
    steps.last() = StepValues(steps.last().constData(), lastCount);
  }
  // Appends `count` values to the last step, taken `stride` apart from `values`.
  void append(const float* values, int count, int stride);
  // Appends `rows` values taken `stride` apart from `values` in one go: a new step begins at each
  // of `starts` (ascending row indices) and at the first row when there is no step yet; rows
  // before the first start go on with the last step.
  void appendSteps(const float* values, int rows, int stride, const QVector<int>& starts);
  // Drops every step and its values.
  void clear();

 private:
  // A new block with room for at least `more` values, the last step's values moved into it when
  // `moveLast`.
  void _grow(int more, bool moveLast);

  std::vector<std::unique_ptr<float[]>> blocks;
  std::size_t held = 0;     // values the blocks have room for
  float* tail = nullptr;    // where the last step's next value goes
  int room = 0;             // values the last block has room for after tail
  int lastCount = 0;        // values of the last step
};

// A value in single precision; values beyond the float range become infinities.
float narrowToFloat(double d);

// Lines of the export table, ended by "\n": the items between TABs, or between commas (a CSV file,
// where a name holding a comma or a quote is quoted); none after the last item.
namespace exportTable {
inline constexpr char kTab = '\t';
inline constexpr char kComma = ',';
// The separator for the file `file`: the comma for a name ending in ".csv", else the TAB.
char separatorFor(const QString& file);
// The column names in the local 8-bit encoding.
QByteArray heading(const QStringList& names, char separator = kTab);
// One row: each column's value at the index in the general format with 6 significant digits;
// a null column or one without that index gives an empty item.
QByteArray row(const QVector<StepValues>& columns, int index, char separator = kTab);
}  // namespace exportTable

#endif  // OUTDATA_H
