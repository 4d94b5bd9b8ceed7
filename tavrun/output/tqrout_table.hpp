// Result tables of the output: the quantities of one gas grid point, the columns and rows of
// "fort.87" (unit 87) and the heading writers of both tables (the profile table on unit 200).
#pragma once

#include <string>
#include <vector>

#include "recio/recio.hpp"

namespace tavrun::outtab {

inline constexpr int kRecordLength = 2860;               // characters of a table record of up to kMaxCells values
inline constexpr int kCell = 17;                         // characters of one row value
inline constexpr int kMaxCells = kRecordLength / kCell;  // 168

// Characters of a record of a table whose rows hold `cells` values: kRecordLength when they fit,
// else the row's own length. The heading is as long as a row, so every reader takes the columns
// from it (its length over kCell).
constexpr int record_length(int cells) { return kCell * cells > kRecordLength ? kCell * cells : kRecordLength; }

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

// The columns of "fort.87", one heading cell each: the time, the global variables, rho, H, M,
// the w and then the x of every species, the element fractions and, in a counterflow, the
// element mixture fractions. A new column goes here and into result_row (and into the droplet
// rows of the droplet configuration); result_cells and the heading follow from this list.
std::vector<std::string> result_columns(int nspec, int nelem, bool counterflow);

// Columns of a row of "fort.87": the cells of result_columns.
int result_cells(int nspec, int nelem, bool counterflow);

// The row of "fort.87" of a gas point with the NPDE values v whose quantities pt holds, in the
// order of result_columns: column_of gives the position of each global variable of the heading
// (0 when the layout no longer has it), z1 and zn the element fractions of the first and the last
// gas point (counterflow only). The row replaces what `row` held (its room is kept).
void result_row(double t, const double* v, const Point& pt, const std::vector<int>& column_of, bool counterflow,
                const std::vector<double>& z1, const std::vector<double>& zn, recio::OutList& row);

// The banner line of a run whose "fort.87" takes records longer than kRecordLength: its record
// length and columns (nothing for a table of the old width).
void wide_table_line(int nspec, int nelem, bool counterflow);

// The heading of "fort.87" (cells of 17 characters), and its writer.
std::string result_heading_text(int nspec, int nelem, bool counterflow);
void result_heading(int nspec, int nelem, bool counterflow);
// Writes the heading of the profile table (cells of 13 characters).
void profile_heading(int nspec, int nelem, bool flat);

}  // namespace tavrun::outtab
