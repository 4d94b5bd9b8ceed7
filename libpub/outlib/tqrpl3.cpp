// Profiles against the coordinate in millimetres, one or two curves.
#include <algorithm>
#include <array>
#include <cmath>

#include "outlib/charts.hpp"
#include "outlib/raster.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

using chart::kColumns;
using chart::kLines;
using chart::Panel;

// Draws one or two profiles into character panels and prints them with labels. tqrpl3 first widens
// the ranges, then fills the panels and only then writes, because output goes line by line from
// the top. A nonzero isame takes precedence over istack, and istack has an effect only with two
// curves. The shared and the stacked layouts print through single, while the side-by-side layout
// merges two panels line by line itself.
constexpr const char* kAxis = "(10X,' I+',5(10H---------+))";
constexpr const char* kAxis2 = "(10X,' I+',5(10H---------+),15X,' I+',5(10H---------+))";

struct Range {
  double min = 0.0, max = 0.0;
};

// The plotted range of a curve: the maximum at least slightly above the minimum.
Range curve_range(double ymin, double ymax) { return {ymin, std::max(ymax, ymin + 0.001 * std::fabs(ymin) + 1e-30)}; }

// Fills the line of y = 0 with '-' when it lies strictly inside the panel.
void zero_line(Panel& p, Range r) {
  const double v = (kLines - 1) * r.max / (r.max - r.min) + 0.5;
  // The test must precede the conversion to int, which is undefined for a value that does not fit.
  if (!std::isfinite(v) || v <= -1.0 || v >= static_cast<double>(kLines)) return;
  const int l = static_cast<int>(std::trunc(v)) + 1;
  if (l >= 2 && l <= kLines - 1) p.line[static_cast<std::size_t>(l - 1)].assign(kColumns, '-');
}

// Each point overwrites what its cell holds, so the order of the calls decides which mark remains
// visible.
void draw(Panel& p, int npts, int incx, const double* x, double xmin, double xmax, int incy, const double* y, Range r,
          char c) {
  for (int j = 0; j < npts; ++j) p.mark(x[j * incx], y[j * incy], xmin, xmax, r.min, r.max, c);
}

double ylabel(Range r, int l) { return r.max - (r.max - r.min) * (l - 1) / (kLines - 1); }

std::array<double, 6> xlabels(double xmin, double xmax) {
  std::array<double, 6> v{};
  for (int m = 1; m <= 6; ++m) v[static_cast<std::size_t>(m - 1)] = xmin + (10.0 * (m - 1) / 50.0) * (xmax - xmin);
  return v;
}

// Prints a finished panel without its title; the caller writes the title first.
void single(int iunit, const Panel& p, Range r, const std::array<double, 6>& xl) {
  recio::write(iunit, "(1X)");
  recio::write(iunit, kAxis);
  for (int l = 1; l <= kLines; ++l) {
    recio::OutList v;
    if (chart::labelled(l)) {
      v.add(ylabel(r, l));
      p.add_line(v, l);
      recio::write_items(iunit, "(1H ,1PE9.2,' I',51A1)", v);
    } else {
      p.add_line(v, l);
      recio::write_items(iunit, "(1H ,9X,' I',51A1)", v);
    }
  }
  recio::write(iunit, kAxis);
  // The labels are still in metres here. The scale factor 3P multiplies by 1000 on output, so 0.05
  // prints as 50.00.
  recio::write(iunit, "(1H ,4X,6(1X,3PF9.2),4X,'Z(MM)')", std::span<const double>(xl));
}

}  // namespace

void tqrpl3(int nc, int npts, int incx, const double* x, double xmin, double xmax, int incy1, const double* y1,
            double y1min, double y1max, std::string_view lab1, int incy2, const double* y2, double y2min, double y2max,
            std::string_view lab2, int iunit, int isame, int istack) {
  const Range r1 = curve_range(y1min, y1max);
  // Without a second curve its range arguments are not used, and the copy of r1 leaves the joint
  // range below equal to r1.
  const Range r2 = nc == 2 ? curve_range(y2min, y2max) : r1;
  const auto xl = xlabels(xmin, xmax);

  if (isame != 0) {  // one shared panel: curve 2 marked '+' over curve 1
    // The joint range spans both curves, so they share one scale and one set of labels.
    const Range r{std::min(r1.min, r2.min), std::max(r1.max, r2.max)};
    Panel p;
    // The zero line goes in first, since it fills a whole line and would erase points already
    // marked there.
    zero_line(p, r);
    draw(p, npts, incx, x, xmin, xmax, incy1, y1, r, '*');
    if (nc == 2) draw(p, npts, incx, x, xmin, xmax, incy2, y2, r, '+');
    recio::write(iunit, "(24X,'PROFILE OF ',A8,' (*)  AND ',A8,' (+)')", lab1, lab2);
    single(iunit, p, r, xl);
    return;
  }

  Panel p1, p2;
  zero_line(p1, r1);
  draw(p1, npts, incx, x, xmin, xmax, incy1, y1, r1, '*');
  if (nc == 2) {
    zero_line(p2, r2);
    draw(p2, npts, incx, x, xmin, xmax, incy2, y2, r2, '*');
  }

  if (nc == 2 && istack == 0) {  // side by side
    recio::write(iunit, "(14X,'PROFILE OF ',A8,'                   ',31X,'PROFILE OF ',A8,'                   ')", lab1,
                 lab2);
    recio::write(iunit, "(1X)");
    recio::write(iunit, kAxis2);
    for (int l = 1; l <= kLines; ++l) {
      recio::OutList v;
      if (chart::labelled(l)) {
        // The list must follow the format: left label, left characters, right label, right
        // characters.
        v.add(ylabel(r1, l));
        p1.add_line(v, l);
        v.add(ylabel(r2, l));
        p2.add_line(v, l);
        recio::write_items(iunit, "(1H ,1PE9.2,' I',51A1,6X,1PE9.2,' I',51A1)", v);
      } else {
        p1.add_line(v, l);
        p2.add_line(v, l);
        recio::write_items(iunit, "(1H ,9X,' I',51A1,15X,' I',51A1)", v);
      }
    }
    recio::write(iunit, kAxis2);
    recio::write(iunit, "(1H ,4X,6(1X,3PF9.2),4X,'Z(MM)',3PF9.2,5(1X,3PF9.2))", std::span<const double>(xl),
                 std::span<const double>(xl));
    return;
  }

  recio::write(iunit, "(24X,'PROFILE OF ',A8,'                   ')", lab1);
  single(iunit, p1, r1, xl);
  if (nc == 2) {
    recio::write(iunit, "(24X,'PROFILE OF ',A8,'                   ')", lab2);
    single(iunit, p2, r2, xl);
  }
}

}  // namespace pub
