// The grid error of a steady run's headline results, as the solver writes it at the end of a
// free flame or counterflow run into "fort.88": one item per line, fields separated by blanks.
#ifndef GRIDERROR_H
#define GRIDERROR_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <limits>

// One headline result: its value on the run's grid, the estimated error (value minus
// extrapolated), the extrapolated value and the relative error |error / extrapolated| (for
// positions relative to the domain length). A number the file lacks is NaN.
struct GridQuantity {
  QString name;
  QString unit;
  double value = std::numeric_limits<double>::quiet_NaN();
  double error = std::numeric_limits<double>::quiet_NaN();
  double extrapolated = std::numeric_limits<double>::quiet_NaN();
  double relative = std::numeric_limits<double>::quiet_NaN();
};

struct GridError {
  enum class Answer { Unknown, Yes, No };

  bool read = false;  // the file began with its heading
  QString run;        // "free-flame", "counterflow"
  int points = -1;    // points of the result; -1: not given
  int coarse = -1;    // points of the coarser grid of the estimate (a file before the key "finer": the other grid); 0: none
  int finer = -1;     // points of the finer grid of the careful estimate; 0: none
  double order = std::numeric_limits<double>::quiet_NaN();
  Answer estimate = Answer::Unknown;
  QString reason;  // why there is no estimate
  double asked = std::numeric_limits<double>::quiet_NaN();  // asked relative error; NaN: none
  Answer met = Answer::Unknown;                             // Unknown also for "-"
  int rounds = -1;
  QVector<GridQuantity> quantities;

  // Whether there is anything to show: the heading and an estimate or a quantity.
  bool shown() const { return read && (estimate != Answer::Unknown || !quantities.isEmpty()); }
};

namespace griderror {

// "fort.88", in the working folder.
inline constexpr const char* kFile = "fort.88";
// The first line of the file.
inline constexpr const char* kHeading = "GRID ERROR OF THE STEADY RESULT";

// Reads the text of the file. Unknown keys are passed over, a value that is no number (or not
// finite) is left unset, a quantity line keeps the numbers before the first bad one, a last line
// without its line end (a file cut off while written) is not read. Without the heading on the
// first line nothing is read.
GridError parse(const QByteArray& text);

}  // namespace griderror

#endif  // GRIDERROR_H
