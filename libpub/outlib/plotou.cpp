// Chart driver of the printed results and its panel routine.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "outlib/charts.hpp"
#include "outlib/raster.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

using chart::kColumns;
using chart::kLines;
using chart::Panel;

// Prints chosen curves of a data matrix as character panels. plotou takes the curve numbers two at
// a time and calls pltsim for each pair, passing the choice of a logarithmic axis in the sign of
// the numbers and the layout in the sign of nc. pltsim settles the ranges, marks the points of
// each curve in its own panel and only then prints, since a line of two adjacent panels needs both
// finished. With iscale 0 the ranges found are left in the caller's arrays.
constexpr double kLarge = 1e30;  // xlarge: start of the data ranges

// Value j (1-based) of a vector stored consecutively (io 1) or with stride ld (io 2).
double x_at(const double* x, int ld, int io, int j) { return io == 1 ? x[j - 1] : x[(j - 1) * ld]; }

// Value j of curve k: y(j, k) (io 1) or y(k, j) (io 2), leading dimension ld.
double y_at(const double* y, int ld, int io, int k, int j) {
  return io == 1 ? y[(j - 1) + (k - 1) * ld] : y[(k - 1) + (j - 1) * ld];
}

// The message goes to the listing unit, not to the chart's own unit. The stop ends the run, so
// pltsim can rely on iox and ioy being 1 or 2 after its two checks.
[[noreturn]] void wrong(const char* what) {
  recio::write_list(units::kListing, what);
  recio::stop(recio::kExitFault);
}

// One curve ready to draw: its panel, its plotted range and its name.
struct Curve {
  Panel panel;
  double ymin = 0.0, ymax = 0.0;
  std::string_view name;
};

// The label of line l: the minimum itself when it lies that close to it.
double ylabel(const Curve& c, int l) {
  const double v = c.ymax - (c.ymax - c.ymin) * (l - 1) / (kLines - 1);
  return std::fabs(v - c.ymin) < 0.001 * (c.ymax - c.ymin) ? c.ymin : v;
}

}  // namespace

void pltsim(int nc, int i1, int i2, int iunit, int /*unused*/, int n, const double* x, int ldx, int iox, double& xmin,
            double& xmax, std::string_view xlab, double xfac, int /*ny*/, const double* y, int ldy, int ioy, int iscale,
            double* ymin, double* ymax, const std::string* ylab, double yfac) {
  if (iox != 1 && iox != 2) wrong("  wrong IOX in HORPL2");
  if (ioy != 1 && ioy != 2) wrong("  wrong IOY in HORPL2");
  // The sign of nc matters only for the layout below. Its magnitude must not exceed 2, because id
  // holds just two curve numbers.
  const int ncur = std::abs(nc);
  const std::array<int, 2> id = {i1, i2};

  if (iscale == 0) {
    xmin = kLarge;
    xmax = -kLarge;
    for (int j = 1; j <= n; ++j) {
      xmin = std::min(xmin, x_at(x, ldx, iox, j));
      xmax = std::max(xmax, x_at(x, ldx, iox, j));
    }
    for (int c = 0; c < ncur; ++c) {
      const int k = std::abs(id[static_cast<std::size_t>(c)]);
      double lo = kLarge, hi = -kLarge;
      for (int j = 1; j <= n; ++j) {
        // The running limit stands first in min and max, so a value that is not a number compares
        // false and leaves the limit unchanged.
        lo = std::min(lo, y_at(y, ldy, ioy, k, j));
        hi = std::max(hi, y_at(y, ldy, ioy, k, j));
      }
      ymin[k - 1] = lo;
      ymax[k - 1] = hi;
    }
  }

  std::vector<Curve> cur(static_cast<std::size_t>(ncur));
  for (int c = 0; c < ncur; ++c) {
    const int k = std::abs(id[static_cast<std::size_t>(c)]);
    const bool log = id[static_cast<std::size_t>(c)] < 0;
    Curve& cv = cur[static_cast<std::size_t>(c)];
    cv.name = ylab[k - 1];
    // Logarithms and widening act on these local copies; ymin and ymax keep the plain data range.
    double lo = ymin[k - 1], hi = ymax[k - 1];
    if (log) {
      // The axis starts no lower than -16, while the points are cut at 1e-50 further down. A zero
      // value is therefore taken as -50, falls below the panel and is not drawn.
      lo = std::log10(std::max(lo, 1e-16));
      hi = std::log10(hi);
    }
    // A minimum next to zero becomes exactly zero, and the maximum is kept above it so that the
    // division by the range in mark has a nonzero divisor.
    if (std::fabs(lo) < 1e-15) {
      lo = 0.0;
      hi = std::max(hi, 1e-13);
    } else {
      hi = std::max(hi, lo + 1e-13);
      // A positive minimum is pulled down so that the axis includes zero: data from 2 to 8 are
      // drawn on 0 to 8. A negative minimum stays. On a logarithmic axis this applies to the
      // logarithms, so 100 to 1000 is drawn on 0 to 3.
      if (lo > 0.0) lo = 0.0;
    }
    cv.ymin = lo;
    cv.ymax = hi;
    for (int j = 1; j <= n; ++j) {
      double v = y_at(y, ldy, ioy, k, j);
      if (log) v = std::log10(std::max(v, 1e-50));
      cv.panel.mark(x_at(x, ldx, iox, j), v, xmin, xmax, lo, hi, '*');
    }
  }

  // The six labels belong to columns 1, 11, 21, 31, 41 and 51, under the '+' marks of the axis.
  // With x from 0 to 0.05 and xfac 1000 they are 0, 10, 20, 30, 40 and 50.
  std::array<double, 6> xl{};
  for (int m = 1; m <= 6; ++m)
    xl[static_cast<std::size_t>(m - 1)] = (xmin + 10.0 * (m - 1) * (xmax - xmin) / 50.0) * xfac;

  if (nc >= 2) {  // side by side
    const Curve& a = cur[0];
    const Curve& b = cur[1];
    recio::write(iunit, "('0',21X,'            ',A8,48X,'            ',A8)", a.name, b.name);
    recio::write(iunit, "(' ',2X)");
    const char* axis = "(' ',9X,' I+',5(10H---------+),15X,' I+',5(10H---------+))";
    recio::write(iunit, axis);
    for (int l = 1; l <= kLines; ++l) {
      recio::OutList v;
      if (chart::labelled(l)) {
        // Items must be added in the order of the format: label, 51 characters, label, 51
        // characters. Unlabelled lines use blanks of the same width instead, which keeps the
        // panels aligned.
        v.add(ylabel(a, l) * yfac);
        a.panel.add_line(v, l);
        v.add(ylabel(b, l) * yfac);
        b.panel.add_line(v, l);
        recio::write_items(iunit, "(' ',1PE9.2,' I',51A1,6X,1PE9.2,' I',51A1)", v);
      } else {
        a.panel.add_line(v, l);
        b.panel.add_line(v, l);
        recio::write_items(iunit, "(' ',9X,' I',51A1,15X,' I',51A1)", v);
      }
    }
    recio::write(iunit, axis);
    recio::write(iunit, "(' ',4X,6(2X,1PE8.1),1X,A8,1X,5(1PE8.1,2X),1PE8.1)", std::span<const double>(xl), xlab,
                 std::span<const double>(xl));
    return;
  }

  const char* axis = "(' ',9X,' I+',5(10H---------+))";
  for (const Curve& c : cur) {  // one below the other
    recio::write(iunit, "('0',21X,'            ',A8)", c.name);
    recio::write(iunit, "(' ',2X)");
    recio::write(iunit, axis);
    for (int l = 1; l <= kLines; ++l) {
      recio::OutList v;
      if (chart::labelled(l)) {
        v.add(ylabel(c, l) * yfac);
        c.panel.add_line(v, l);
        recio::write_items(iunit, "(' ',1PE9.2,' I',51A1)", v);
      } else {
        c.panel.add_line(v, l);
        recio::write_items(iunit, "(' ',9X,' I',51A1)", v);
      }
    }
    recio::write(iunit, axis);
    recio::write(iunit, "(' ',6X,6(1X,1PE9.2),2X,A8)", std::span<const double>(xl), xlab);
    recio::write(iunit, "(' ',2X)");
  }
}

void plotou(int& icount, int /*unused1*/, int npl, const int* ipl, int iunit, int ilog, int istack,
            std::string_view /*copt*/, std::string_view /*unused2*/, int /*unused3*/, int n, const double* x, int ldx,
            int iox, double& xmin, double& xmax, std::string_view xlab, double xfac, int ny, const double* y, int ldy,
            int ioy, int iscale, double* ymin, double* ymax, const std::string* ylab, double yfac) {
  // The count rises even when nothing is drawn.
  ++icount;
  if (iunit <= 0 || npl == 0) return;
  for (int i = 1; i <= npl; i += 2) {
    int c1 = std::abs(ipl[i - 1]);
    int c2 = c1;
    int nc = 1;
    // With an odd npl the last curve is left without a partner and keeps nc = 1; pltsim then never
    // reads c2.
    if (i < npl) {
      c2 = std::abs(ipl[i]);
      nc = istack != 0 ? -2 : 2;
    }
    // The signs in ipl were dropped above, so ilog alone decides on the logarithmic axis, for both
    // curves of a pair.
    if (ilog != 0) {
      c1 = -c1;
      c2 = -c2;
    }
    // The '1' in the first column is the Fortran carriage control for a new page. It comes at i =
    // 1, 5, 9 and so on, which puts up to two pairs on a page.
    if ((i - 1) % 4 == 0) recio::write(iunit, "('1',1X)");
    pltsim(nc, c1, c2, iunit, 0, n, x, ldx, iox, xmin, xmax, xlab, xfac, ny, y, ldy, ioy, iscale, ymin, ymax, ylab,
           yfac);
  }
  recio::write(iunit, "(' ',1X)");
}

}  // namespace pub
