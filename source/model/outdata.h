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

// Lines of the export table, ended by "\n": with the TAB every item followed by a TAB; with the
// comma (a CSV file) the items between commas, a name holding a comma or a quote quoted.
namespace exportTable {
inline constexpr char kTab = '\t';
inline constexpr char kComma = ',';
// The separator for the file `file`: the comma for a name ending in ".csv", else the TAB.
char separatorFor(const QString& file);
// The column names in the local 8-bit encoding.
QByteArray heading(const QStringList& names, char separator = kTab);
// One row: each column's value at the index in the general format with 6 significant digits;
// a column without that index gives an empty item.
QByteArray row(const QVector<const QVector<float>*>& columns, int index, char separator = kTab);
}  // namespace exportTable

#endif  // OUTDATA_H
