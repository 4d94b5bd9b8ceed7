// One column of the result table, cut into output steps; and the tab-separated export table.
#ifndef OUTDATA_H
#define OUTDATA_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A column owns its step vectors; a copy is a deep copy, so no vector ever has two owners.
struct OutData {
  QString name;
  QVector<QVector<float>*> steps;

  OutData() = default;
  OutData(const OutData& other);
  OutData(OutData&& other) noexcept;
  OutData& operator=(const OutData& other);
  OutData& operator=(OutData&& other) noexcept;
  ~OutData();

  // Deletes every step vector.
  void clear();
};

// A value in single precision; values beyond the float range become infinities.
float narrowToFloat(double d);

// Lines of the export table: every item followed by a TAB, lines ended by "\n".
namespace exportTable {
// The column names in the local 8-bit encoding.
QByteArray heading(const QStringList& names);
// One row: each column's value at the index in the general format with 6 significant digits;
// a column without that index gives an empty item.
QByteArray row(const QVector<const QVector<float>*>& columns, int index);
}  // namespace exportTable

#endif  // OUTDATA_H
