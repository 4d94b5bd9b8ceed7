// Several variables of a matrix in one panel against the coordinate in millimetres.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "outlib/charts.hpp"
#include "outlib/raster.hpp"
#include "recio/recio.hpp"

namespace pub {

// Draws the flagged variables of a matrix into one panel on a common scale. A first pass over the
// data finds the range of the finite values, a second one marks the points, and the panel is
// printed last. Warnings are written during the second pass, so they stand above the chart.
void tqrplx(int nvar, const int* iflag, int ldy, const double* y, int istart, int iend, const double* x, int iunit) {
  using chart::kColumns;
  using chart::kLines;
  constexpr std::string_view kMarks = "PCDSV      ";
  const auto at = [&](int l, int k) { return y[(l - 1) + static_cast<std::ptrdiff_t>(k - 1) * ldy]; };

  // The common range of the drawn values (a value that is not a number has no place in it).
  double ymin = 0.0, ymax = 0.0;
  // Until the first finite value is met, ymin and ymax are only placeholders. If there is none,
  // the range becomes 0 to 1e-10.
  bool any = false;
  for (int k = 1; k <= nvar; ++k) {
    if (iflag[k - 1] == 0) continue;
    for (int l = istart; l <= iend; ++l) {
      const double v = at(l, k);
      if (!std::isfinite(v)) continue;
      ymin = any ? std::min(ymin, v) : v;
      ymax = any ? std::max(ymax, v) : v;
      any = true;
    }
  }
  ymax = std::max(ymax, ymin + 0.001 * std::fabs(ymin) + 1e-10);
  if (std::fabs(ymin) <= 0.001 * std::fabs(ymax)) ymin = 0.0;

  // The end points alone give the abscissa range, so x should run monotonically from istart to
  // iend. If both ends are equal no column can be formed and every point drawn gives a warning.
  const double xmin = x[istart - 1], xmax = x[iend - 1];
  chart::Panel p;
  for (int k = 1; k <= nvar; ++k) {
    if (iflag[k - 1] == 0) continue;
    const char mark = k <= static_cast<int>(kMarks.size()) ? kMarks[static_cast<std::size_t>(k - 1)] : ' ';
    for (int l = istart; l <= iend; ++l) {
      const int line = chart::cell((ymax - at(l, k)) * (kLines - 1) / (ymax - ymin) + 0.5, kLines);
      const int col = chart::cell((x[l - 1] - xmin) * (kColumns - 1) / (xmax - xmin) + 0.5, kColumns);
      if (line == 0 || col == 0) {
        recio::write(iunit, "(1H ,'   WARNING IN PLOTS3  ')");
        continue;
      }
      // Where variables share a cell, the one with the highest number stays visible.
      p.line[static_cast<std::size_t>(line - 1)][static_cast<std::size_t>(col - 1)] = mark;
    }
  }

  constexpr const char* kAxis = "(10X,' I+',5(10H---------+))";
  recio::write(iunit, kAxis);
  for (int l = 1; l <= kLines; ++l) {
    recio::OutList v;
    if (chart::labelled(l)) {
      double label = ymax - (ymax - ymin) * (l - 1) / (kLines - 1);
      if (std::fabs(label - ymin) < 0.001 * (ymax - ymin)) label = ymin;
      v.add(label);
      p.add_line(v, l);
      recio::write_items(iunit, "(1H ,1PE9.2,' I',51A1)", v);
    } else {
      p.add_line(v, l);
      recio::write_items(iunit, "(1H ,9X,' I',51A1)", v);
    }
  }
  recio::write(iunit, kAxis);
  std::array<double, 6> xl{};
  for (int m = 1; m <= 6; ++m) xl[static_cast<std::size_t>(m - 1)] = xmin + (10.0 * (m - 1) / 50.0) * (xmax - xmin);
  recio::write(iunit, "(1H ,4X,6(1X,3PF9.2),4X,'Z(MM)')", std::span<const double>(xl));
}

}  // namespace pub
