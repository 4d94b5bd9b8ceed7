// Result tables of the output: the quantities of one gas grid point and the heading and row
// writers of "fort.87" (unit 87) and of the profile table (unit 200).
#pragma once

#include <string>
#include <vector>

namespace tavrun::outtab {

inline constexpr int kRecordLength = 2860;               // characters of a table record
inline constexpr int kCell = 17;                         // characters of one row value
inline constexpr int kMaxCells = kRecordLength / kCell;  // 168

// One row value takes 17 characters; the colon ends the record after the last value.
inline constexpr const char* kRow = "(50000(1X,1PE16.8E3,:))";

// Element mass fractions z = A^T w of the species-element matrix of bxmol (nspec x nelem).
void element_fractions(int nspec, int nelem, const double* w, double* z);

// The quantities of one gas grid point, sized once from the counts.
struct Point {
  Point(int nspec, int nelem);
  // Evaluates the point from its NPDE values v; a temperature that the enthalpy does not give
  // is NaN (the service reports why on the listing).
  void compute(const double* v);
  int nspec, nelem;
  double p = 0.0, t = 0.0, h = 0.0, xm = 0.0, rho = 0.0;
  double theta = 0.0;  // the alternate thermal value: H when the state holds T, else T
  std::vector<double> w, x, z, hi, cpi;
};

// Columns of a row of "fort.87".
int result_cells(int npdeg, int nspec, int nelem, bool counterflow);

// Ends the run with a message and the abnormal-end lines: a row of `cells` values does not
// fit the record of `table`.
void refuse_wide(const char* table, int cells);

// The heading of "fort.87" (cells of 17 characters), and its writer.
std::string result_heading_text(int nspec, int nelem, bool counterflow);
void result_heading(int nspec, int nelem, bool counterflow);
// Writes the heading of the profile table (cells of 13 characters).
void profile_heading(int nspec, int nelem, bool flat);

}  // namespace tavrun::outtab
