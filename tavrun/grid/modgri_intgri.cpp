// Transfer of the solution and its time derivatives onto a new grid.
#include <cmath>

#include "blocks/blocks.hpp"
#include "linalg/hermite.hpp"
#include "linalg/views.hpp"
#include "grid/modgri.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

// Does not return, so callers need no path for a failed interpolation.
[[noreturn]] void interpolation_error(int ierr) {
  recio::write(units::kListing, "(1H ,' ERROR IN DPCHIC IERR =',I2,'   CALLED BY MODGRI')", ierr);
  if (ierr == -3) recio::write(units::kListing, "(1H ,' X- ARRAY NOT STRICTLY INCREASING  ')");
  if (ierr == -7) recio::write(units::kListing, "(1H ,' NOT ENOUGH STORAGE FOR DPCHIC     ')");
  recio::write(units::kListing, "(3(/,1X,'++++++      ERROR IN -INTGRI-      ++++++'))");
  recio::stop(recio::kExitFailed);
}

// Monotone cubic transfer of fold(1..nold) on x to fnew(1..nnew) on xnew.
void cubic(int nold, const double* x, const double* fold, double* d, double* wk, int lwk, int nnew, const double* xnew,
           double* fnew) {
  // Zero conditions leave both end derivatives to the library's own formula, so vc carries no
  // data.
  const int ic[2] = {0, 0};
  const double vc[2] = {0.0, 0.0};
  int ierr = 0;
  pub::dpchic(ic, vc, 0.0, nold, x, fold, d, 1, wk, lwk, ierr);
  // Only negative codes stop the run; positive ones are warnings and pass.
  if (ierr < 0) interpolation_error(ierr);
  // dpchic has already checked the same arrays, so dpchfe may skip its checks.
  bool skip = true;
  pub::dpchfe(nold, x, fold, d, 1, skip, nnew, xnew, fnew, ierr);
  if (ierr < 0) interpolation_error(ierr);
}

}  // namespace

// Moves one row of y and yp at a time through cold and cnew. The row locs(kR) goes first because
// radgri may insert points: the other rows need the final xnew and nnew. ngrid and x keep
// describing the old grid until the end, since each interpolation reads them.
void intgri(int isw, int ngmax, int& ngrid, double* x, double* cold, int& nnew, double* xnew, double* cnew, int npde,
            double* y, double* yp, double* d, double* wk, int lwk, double dxend1, double dxend2) {
  const int ir = locs(Locs::kR);
  const int nold = ngrid;
  pub::Mat1<double> ym(y, npde), ypm(yp, npde);
  pub::Vec1<double> co(cold), cn(cnew), xo(x), xn(xnew);

  // Kept because radgri can overwrite the first value in cold and the power and root there round;
  // both ends get their exact values back below.
  const double r1 = ym(ir, 1), rn = ym(ir, nold);
  for (int j = 1; j <= nold; ++j) co(j) = ym(ir, j);
  int nins = 0;
  radgri(ngmax, nold, x, cold, nnew, xnew, cnew, locs(Locs::kIord) + 1, dxend1, dxend2, isw > 0 ? 3 : 0, nins);
  for (int i = 1; i <= nnew; ++i) ym(ir, i) = cn(i);
  ym(ir, 1) = r1;
  ym(ir, nnew) = rn;

  for (int k = 1; k <= npde; ++k) {
    if (k == ir) continue;
    for (int j = 1; j <= nold; ++j) co(j) = ym(k, j);
    if (nold < 4) {
      for (int i = 1; i <= nnew; ++i) {
        const double xe = xn(i);
        cn(i) = xe < xo(2) ? co(1) + (co(2) - co(1)) * (xe - xo(1)) / (xo(2) - xo(1))
                           : co(2) + (co(3) - co(2)) * (xe - xo(2)) / (xo(3) - xo(2));
      }
    } else {
      cubic(nold, x, cold, d, wk, lwk, nnew, xnew, cnew);
    }
    for (int i = 1; i <= nnew; ++i) ym(k, i) = cn(i);
  }
  // The species, each interpolated on its own, are scaled so that the mass fractions of every
  // new point sum to 1 again (reduced chemistry holds other variables in their place).
  // (A grid of no species layout, locs unset, has nothing to scale.)
  if (!run_plan().residual.reduced && locs(Locs::kSpecies) >= 1 && locs(Locs::kSpecies) <= npde) {
    for (int i = 1; i <= nnew; ++i) {
      double sum = 0.0;
      // Relies on the species being the last rows, up to npde. Values 0.6 and 0.5 sum to 1.1 and
      // become about 0.545 and 0.455; a point whose sum is not positive stays as it is.
      for (int k = locs(Locs::kSpecies); k <= npde; ++k) sum += ym(k, i);
      if (sum > 0.0)
        for (int k = locs(Locs::kSpecies); k <= npde; ++k) ym(k, i) /= sum;
    }
  }

  for (int k = 1; k <= npde; ++k) {
    for (int j = 1; j <= nold; ++j) co(j) = ypm(k, j);
    cubic(nold, x, cold, d, wk, lwk, nnew, xnew, cnew);
    for (int i = 1; i <= nnew; ++i) ypm(k, i) = cn(i);
  }
  // Has to follow the loop above, which fills this row by interpolation; the values taken are
  // already on the new grid.
  if (run_plan().flow.shock()) {
    for (int i = 1; i <= nnew; ++i) ypm(ir, i) = ym(locs(Locs::kU), i);
  }

  ngrid = nnew;
  for (int i = 1; i <= nnew; ++i) xo(i) = xn(i);
}

// Interpolates, tests the end intervals and halves those whose step in rnew is too large, then
// repeats. It returns only after a pass without insertion, so rnew always belongs to the final
// xnew.
void radgri(int ngmax, int nold, const double* xold, double* rold, int& nnew, double* xnew, double* rnew, int k,
            double dxend1, double dxend2, int rmode, int& nins) {
  constexpr double small = 1e-30, half = 0.5;
  pub::Vec1<double> xn(xnew), rn(rnew);
  auto make_room = [&]() {
    // A grid of exactly ngmax points is still allowed.
    if (nnew + 1 > ngmax) {
      recio::write(units::kListing, "(1H ,' NOT ENOUGH STORAGE FOR ADDITIONAL GRIDPOINT -',' IERR = ',I2)", 0);
      for (int i = 0; i < 3; ++i) recio::write(units::kListing, "(1H ,'++++++      ERROR IN -RADGRI-      ++++++')");
      recio::stop(recio::kExitFailed);
    }
  };
  nins = 0;
  for (;;) {
    if (std::fabs(rold[0]) < small) rold[0] = small;
    drint(nold, xold, rold, nnew, k, xnew, rnew);
    if (rmode == 0) return;
    // The count before any insertion: rn is not shifted with xn, so the outer test must index it
    // by the old count.
    const int m = nnew;
    int added = 0;
    if ((rmode == 1 || rmode == 3) && std::fabs(rn(2) - rn(1)) > dxend1) {
      make_room();
      // Runs downwards so that no point is overwritten before it is moved. With 0, 1, 2 the new
      // second point is 0.5, giving 0, 0.5, 1, 2.
      for (int i = nnew; i >= 2; --i) xn(i + 1) = xn(i);
      xn(2) = (xn(1) + xn(3)) * half;
      ++nnew;
      ++added;
    }
    if ((rmode == 2 || rmode == 3) && std::fabs(rn(m) - rn(m - 1)) > dxend2) {
      make_room();
      xn(nnew + 1) = xn(nnew);
      xn(nnew) = (xn(nnew) + xn(nnew - 1)) * half;
      ++nnew;
      ++added;
    }
    nins += added;
    if (added == 0) return;
  }
}

// Walks both grids once, so x and xe must ascend. ir is the first point of xe not yet served.
void drint(int n, const double* x, const double* f, int ne, int k, const double* xe, double* fe) {
  int ir = 1;
  for (int j = 2; j <= n; ++j) {
    if (ir > ne) break;
    int last = ir - 1;
    if (j == n) {
      // The last interval takes all remaining points, including those at or beyond x[n - 1], which
      // are extrapolated.
      last = ne;
    } else {
      while (last + 1 <= ne && xe[last] < x[j - 1]) ++last;
    }
    const int count = last - ir + 1;
    if (count > 0) {
      dreval(x[j - 2], x[j - 1], f[j - 2], f[j - 1], count, xe + (ir - 1), fe + (ir - 1), k);
      ir = last + 1;
    }
  }
}

// Interpolates the k-th power linearly and takes the root, so k must be at least 1. For k = 2,
// halfway between 1 and 3 gives (1 + 9) / 2 = 5 and a result of about 2.236, not 2.
void dreval(double x1, double x2, double f1, double f2, int ne, const double* xe, double* fe, int k) {
  double a = 1.0, b = 1.0;
  for (int i = 0; i < k; ++i) {
    a *= f1;
    b *= f2;
  }
  const double s = (b - a) / (x2 - x1);
  const double e = 1.0 / k;
  for (int i = 0; i < ne; ++i) fe[i] = std::pow(a + s * (xe[i] - x1), e);
}

}  // namespace tavrun
