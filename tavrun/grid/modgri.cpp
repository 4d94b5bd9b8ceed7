// Grid adaptation driver and the grid rebuilding routines.
#include "grid/modgri.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "blocks/blocks.hpp"
#include "linalg/views.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

// The function-local static lives for the whole run, so limits changed in one modgri call still
// apply in the next, and callers can read moved afterwards.
ModgriState& modgri_state() {
  static ModgriState state;
  return state;
}

namespace {

constexpr double kDtmax = 20.0;  // temperature step that keeps the first interval
constexpr double kRmins = 0.2;   // fraction of the source width bounding the end intervals
// With grid keeping, the largest share of the monitor that one interval of the kept grid may hold,
// in intervals of the equidistributed grid: below two, the regrid would move no point farther than
// the interval it bounds (the grids that a refining regrid builds hold less than two).
constexpr double kKeepCoarse = 2.0;

bool verbose() { return btest(Btest::kEcho) != 0; }

[[noreturn]] void modgri_error() {
  recio::write(units::kListing, "(3(/,1X,'++++++      ERROR IN -TQRMGR-      ++++++'))");
  recio::stop(recio::kExitFailed);
}

// A null frame ends through modgri_error and its standard frame; otherwise the caller's own frame
// is printed three times.
[[noreturn]] void storage_error(const char* frame, int nnew, int ngmax) {
  recio::write_wide(units::kListing, "(1H1,5X,'INSUFFICIENT STORAGE PROVIDED FOR NEW MESH',/,'NNEW =',I3,'  >  NGMAX =',I3)",
               nnew, ngmax);
  if (frame == nullptr) modgri_error();
  for (int i = 0; i < 3; ++i) recio::write(units::kListing, frame);
  recio::stop(recio::kExitFailed);
}

// Number of points idegri builds from iadd.
int rebuilt_size(int nold, const int* iadd) {
  int m = 1;
  for (int i = 1; i <= nold - 1; ++i) {
    const int n = iadd[i - 1];
    if (n > 0) {
      m += n + 1;
    } else if (n == 0 || i == nold - 1) {
      m += 1;
    }
  }
  return m;
}

// The grid xnew(1..nnew) that the monitor alone asks for, with the ends refined as a regrid of
// `mode` refines them, replaces x when one of its points lies farther than kFreshShift of its
// interval from the old one (or the count differs: ModgriState::moved) and the rebuild is no probe;
// otherwise x, y and yp stay as they were.
void fresh_grid(GridMode mode, bool probe, int npde, int ngmax, int& ngrid, double* x, double* y, double* yp, int& nnew,
                double* xnew, int& ichang, double* cold, double* cnew, double* d, double* wk, int lwk,
                double dxend1, double dxend2) {
  const int nold = ngrid;
  // A larger grid writes past the old one, over the values that follow it (the outer surface).
  const auto cells = static_cast<std::size_t>(npde) * static_cast<std::size_t>(ngmax);
  // The copies span the full capacity, so x, y and yp must hold ngmax points even when ngrid is
  // smaller. intgri works in place, and these copies are the only way back.
  const std::vector<double> x0(x, x + ngmax), y0(y, y + cells), yp0(yp, yp + cells);
  intgri(mode == GridMode::kRefine ? 1 : 0, ngmax, ngrid, x, cold, nnew, xnew, cnew, npde, y, yp, d, wk, lwk, dxend1,
         dxend2);
  ichang = 1;
  ModgriState& state = modgri_state();
  // Grids with different counts cannot be compared point by point, so a new count alone marks the
  // grid as moved.
  if (ngrid != nold) {
    recio::write_wide(units::kListing, "(1H ,' GRID OF THE SETTLED FLAME REBUILT ON',I5,' POINTS FROM',I5)", ngrid, nold);
    state.moved = true;
  } else {
    const double shift = largest_shift(nold, x0.data(), x);
    recio::write_wide(units::kListing,
                      "(1H ,' GRID OF THE SETTLED FLAME REBUILT: LARGEST SHIFT',1PE10.3,' INTERVALS')", shift);
    state.moved = shift > kFreshShift;
  }
  // A probe falls through to the restore but leaves moved set, which is how its caller learns the
  // outcome. A shift of 0.004 is below kFreshShift, so the old grid returns and ichang becomes 0.
  if (state.moved && !probe) return;
  ngrid = nold;
  std::copy(x0.begin(), x0.end(), x);
  std::copy(y0.begin(), y0.end(), y);
  std::copy(yp0.begin(), yp0.end(), yp);
  ichang = 0;
}

}  // namespace

bool grid_resolves(GridMode mode, int nold, int ngdes, const double* xmesh) {
  if (nold < 2 || ngdes < 2) return false;
  const double target = (xmesh[nold - 1] - xmesh[0]) / (ngdes - 1);
  if (!(target > 0.0)) return true;  // a flat monitor asks for no change
  const bool count_asked = mode == GridMode::kEquidistribute || mode == GridMode::kSmooth;
  if (count_asked && nold != ngdes) return false;
  for (int j = 0; j + 1 < nold; ++j) {
    const double share = (xmesh[j + 1] - xmesh[j]) / target;
    if (share >= kKeepCoarse) return false;
  }
  return true;
}

// The end points are left out, so fewer than three points give 0. For xold = 0, 1, 3 and a middle
// point moved to 1.2, the smaller neighbour is 1 and the shift is 0.2. xold must increase
// strictly, because h is a divisor.
double largest_shift(int n, const double* xold, const double* xnew) {
  double shift = 0.0;
  for (int i = 1; i + 1 < n; ++i) {
    const double h = std::min(xold[i] - xold[i - 1], xold[i + 1] - xold[i]);
    shift = std::max(shift, std::fabs(xnew[i] - xold[i]) / h);
  }
  return shift;
}

// Same measure as largest_shift, but it multiplies instead of dividing and stops at the first
// point beyond the limit. With fewer than three points it returns true.
bool grid_settled(int n, const double* xold, const double* xnew, double shift) {
  for (int i = 1; i + 1 < n; ++i) {
    const double h = std::min(xold[i] - xold[i - 1], xold[i + 1] - xold[i]);
    if (std::fabs(xnew[i] - xold[i]) > shift * h) return false;
  }
  return true;
}

// Checks the storage, lets calgri (or the uniform formula) propose xnew, decides whether the old
// grid may stay, and otherwise has intgri move the solution. A requested rebuild branches off to
// fresh_grid before the keep tests. In refine mode the proposal serves only to count points per
// old interval (comgri), from which idegri refines and thins the old grid.
void modgri(const GridPolicy& policy, GridRebuild rebuild, int npde, int ngdes, double t, int& ngrid, double* x,
            double* y, double* yp, int& ichang, int ngmax, int lrw1, double* rw1, int liw1, int* iw1) {
  const int n = ngmax;
  const int nold = ngrid;
  bool short_space = false;
  if (lrw1 < 7 * n + 2) {
    recio::write_wide(units::kListing,
                 "(1H ,' SPACE NEEDED FOR REAL WORK ARRAY(',I5,') EXCEEDS',' SPACE PROVIDED (',I5,')')", 7 * n + 2,
                 lrw1);
    short_space = true;
  }
  if (liw1 < n) {
    recio::write_wide(units::kListing,
                 "(1H ,' SPACE NEEDED FOR INTEGER WORK ARRAY(',I5,') EXCEEDS',' SPACE PROVIDED (',I5,')')", n, liw1);
    short_space = true;
  }
  if (short_space) modgri_error();
  ichang = 1;

  int* icont = modgri_state().icont;
  // The later tests override the earlier ones: 60 points give 4, 75 give 5 and 90 give 6. At 50
  // points or fewer the value left by an earlier call stays in force.
  if (nold > 50) icont[1] = 4;
  if (nold > 70) icont[1] = 5;
  if (nold > 85) icont[1] = 6;

  // Three points are the minimum, as the temperature test further down reads points 2 and 3.
  if (nold <= 2) {
    recio::write(units::kListing, "(1H1,5X,'NOLD =',I3,'  <  5  IN -TQRMGR-')", nold);
    modgri_error();
  }
  if (nold > ngmax) {
    recio::write_wide(units::kListing, "(1H1,5X,'NOLD =',I3,'  > ',I3,' IN -TQRMGR-')", nold, ngmax);
    modgri_error();
  }

  pub::Mat1<double> ym(y, npde);
  const int ir = locs(Locs::kR);
  const int it = locs(Locs::kT);
  // The end intervals are bounded by a fraction of the whole radial width. Up to the end of the
  // source pulse the first one is also held to a fifth of the source width, for example 2e-4 for a
  // width of 1e-3.
  const double dx = (ym(ir, nold) - ym(ir, 1)) * bgrid(Bgrid::kRb);
  double dxend1 = dx;
  double dxend2 = dx;
  if (t <= laser(Laser::kTime)) {
    dxend1 = std::min(dx, kRmins * laser(Laser::kWidth));
    if (policy.fine_outer_end) dxend2 = dxend1;
  }

  // Five arrays of n values and wk with 2n + 2 fill exactly the 7n + 2 doubles checked above, so a
  // change to this partition must change that check too.
  double* xnew = rw1;
  double* der1 = rw1 + n;
  double* yv = rw1 + 2 * n;
  double* der2 = rw1 + 3 * n;
  double* xmesh = rw1 + 4 * n;
  double* wk = rw1 + 5 * n;
  const int lwk = 2 * n + 2;
  pub::Vec1<double> xn(xnew);
  pub::Vec1<int> iadd(iw1);

  const GridMode mode = policy.mode;
  const bool uniform = mode == GridMode::kUniform, refine = mode == GridMode::kRefine,
             smooth = mode == GridMode::kSmooth;
  int nnew = ngdes;
  if (uniform) {
    for (int i = 1; i <= ngdes; ++i) xn(i) = x[0] + (i - 1) * (x[nold - 1] - x[0]) / (ngdes - 1);
  } else {
    calgri(npde, ngmax, ngdes, nold, x, y, xnew, ichang, xmesh, der1, der2, yv, lwk, wk, smooth, policy.slope);
  }
  // disgri may add points, so from here on nnew can exceed ngdes.
  if (refine) {
    int iflag = 1;
    disgri(nnew, xnew, ngmax, iflag);
  }

  if (!uniform && rebuild != GridRebuild::kNone) {
    // der1, yv and der2 are reused as scratch space here and in the intgri call at the end;
    // calgri's results in them are no longer needed by then.
    fresh_grid(mode, rebuild == GridRebuild::kProbe, npde, ngmax, ngrid, x, y, yp, nnew, xnew, ichang, der1, yv, der2,
               wk, lwk, dxend1, dxend2);
    return;
  }

  // A uniform grid enters none of the branches below, so keep stays false and the solution is
  // transferred on every such call.
  bool keep = false;
  if (!uniform && policy.keep && grid_resolves(mode, nold, ngdes, xmesh)) {
    ichang = 0;
    keep = true;
  } else if (smooth) {
    // The smooth grid is kept while it lies near its own equidistribution: a steady solution then
    // ends on the grid that its own monitor asks for, not on one that counts of points let pass.
    keep = nold == nnew && grid_settled(nold, x, xnew);
    if (keep) ichang = 0;
  } else if (!uniform) {
    comgri(nold, nnew, x, xnew, iw1);
    // A count of -1 drops the right end point of its interval. Two in a row here would drop old
    // points 2 and 3, so point 3 is retained.
    if (iadd(1) == -1 && iadd(2) == -1) iadd(2) = 0;
    // Raising a count to at least 0 cancels a removal without adding points. This and the next two
    // tests protect end intervals where the temperature step is steep or the width already exceeds
    // its bound.
    if (std::fabs(ym(it, 3) - ym(it, 2)) > kDtmax) iadd(1) = std::max(iadd(1), 0);
    if (std::fabs(ym(ir, 2) - ym(ir, 1)) > dxend1) iadd(1) = std::max(iadd(1), 0);
    if (std::fabs(ym(ir, nold) - ym(ir, nold - 1)) > dxend2) iadd(nold - 1) = std::max(iadd(nold - 1), 0);
    iadd(nold - 1) = std::min(iadd(nold - 1), 1);
    if (run_plan().flow.pipe()) {
      iadd(nold - 1) = std::max(iadd(nold - 1), 0);
      iadd(1) = std::max(iadd(1), 0);
    }
    // Additions and removals are totalled separately, both as positive numbers: counts 2, -1, 0, 1
    // give maxiadd 2, igesp 3 and igesn 1.
    int maxiadd = 0, igesp = 0, igesn = 0;
    for (int i = 1; i <= nold - 1; ++i) {
      maxiadd = std::max(maxiadd, iadd(i));
      if (iadd(i) > 0) igesp += iadd(i);
      if (iadd(i) < 0) igesn -= iadd(i);
    }
    if (verbose()) {
      recio::write_wide(units::kListing, "(1H ,' MAX IADD ',I2,'  IGESP ',I3,'  IGESN ',I3)", maxiadd, igesp, igesn);
      recio::write(units::kListing, "(1H ,'IADD',/,20(1X,I2))",
                   std::span<const int>(iw1, static_cast<std::size_t>(nold - 1)));
    }
    // The comparisons are strict, so with the starting limits 2, 4 and 8 a single interval that
    // asks for two points is enough to cause a regrid.
    if (maxiadd < icont[0] && igesp < icont[1] && igesn < icont[2]) {
      ichang = 0;
      keep = true;
    } else if (refine) {
      // The rebuilt grid must fit into the capacity.
      const int m = rebuilt_size(nold, iw1);
      if (m > ngmax) storage_error(nullptr, m, ngmax);
      idegri(nold, nnew, iw1, x, xnew);
      if (run_plan().flow.cyclic) {
        int ierr = 0;
        // On overflow cidgri has already raised nnew, so the message reports the size that would
        // have been needed.
        cidgri(ngmax, nnew, xnew, ierr);
        if (ierr > 0) storage_error(nullptr, nnew, ngmax);
      }
    }
  }

  if (!keep) {
    intgri(refine ? 1 : 0, ngmax, ngrid, x, der1, nnew, xnew, yv, npde, y, yp, der2, wk, lwk, dxend1, dxend2);
  }
  if (verbose()) {
    for (int k = 1; k <= npde; ++k) recio::write(units::kListing, "(2(3X,1PE9.2))", ym(k, ngrid - 1), ym(k, ngrid));
  }
}

// Each insertion halves an interval and the same pair is tested again, until the ratio falls below
// 2.55. From 0, 1, 9 the ratio 8 inserts 5, the ratio 4 then inserts 3, and the result is 0, 1, 3,
// 5, 9. xnew must increase strictly, since the intervals are divisors.
void disgri(int& nnew, double* xnew, int ngmax, int& iflag) {
  constexpr double ratio = 2.55;
  iflag = 1;
  pub::Vec1<double> xn(xnew);
  auto insert_at = [&](int pos, double value) {
    if (nnew + 1 > ngmax) {
      iflag = 0;
      storage_error("(1H ,'++++++      ERROR IN -DISGRI-      ++++++')", nnew + 1, ngmax);
    }
    // Shifting starts at the top so that no point is overwritten before it has been copied.
    for (int i = nnew; i >= pos; --i) xn(i + 1) = xn(i);
    xn(pos) = value;
    ++nnew;
  };
  for (int j = 2; j <= nnew - 1;) {
    if ((xn(j + 1) - xn(j)) / (xn(j) - xn(j - 1)) >= ratio) {
      insert_at(j + 1, (xn(j) + xn(j + 1)) / 2.0);
    } else {
      ++j;
    }
  }
  if (verbose()) {
    recio::write(units::kListing, "(//' UP   O.K.:  '/(7(2X,1PE9.2)))",
                 std::span<const double>(xnew, static_cast<std::size_t>(nnew)));
  }
  for (int k = nnew - 1; k >= 2;) {
    if ((xn(k) - xn(k - 1)) / (xn(k + 1) - xn(k)) >= ratio) {
      insert_at(k, (xn(k - 1) + xn(k)) / 2.0);
      // The insertion pushed the tested point up by one, so k follows it and its halved left
      // interval is tested again.
      ++k;
    } else {
      --k;
    }
  }
  if (verbose()) {
    recio::write(units::kListing, "(//' DOWN O.K.:  '/(7(2X,1PE9.2)))",
                 std::span<const double>(xnew, static_cast<std::size_t>(nnew)));
  }
}

// Walks both increasing grids once, with k at the next new point. The first new point inside an
// old interval stands for its right end point, and only further ones count as additions. Old 0, 1,
// 2, 3 and new 0, 0.3, 0.6, 0.9, 3 give the raw counts 2, -1, -1.
void comgri(int nold, int nnew, const double* xold, const double* xnew, int* iadd) {
  pub::Vec1<const double> xo(xold), xn(xnew);
  pub::Vec1<int> ia(iadd);
  const auto list = std::span<const int>(iadd, static_cast<std::size_t>(std::max(nold - 1, 0)));
  int k = 2;
  for (int i = 1; i <= nold - 1; ++i) {
    // A new point lying exactly on the right end counts as outside the interval.
    if (k > nnew || xn(k) >= xo(i + 1)) {
      ia(i) = -1;
      continue;
    }
    int count = 0;
    ++k;
    while (k <= nnew && xn(k) < xo(i + 1)) {
      ++count;
      ++k;
    }
    ia(i) = count;
  }
  if (verbose()) recio::write(units::kListing, "(1H ,' NADD = ',20(1X,I2))", list);
  // Neighbouring additions and removals cancel, so that no point is dropped beside an interval
  // being split. The remainder goes to the larger count, or to the right one on a tie: 2, -1, -1
  // becomes 1, 0, -1.
  for (int i = 1; i <= nold - 2; ++i) {
    if (ia(i) * ia(i + 1) < 0) {
      const int s = ia(i) + ia(i + 1);
      if (std::abs(ia(i + 1)) >= std::abs(ia(i))) {
        ia(i + 1) = s;
        ia(i) = 0;
      } else {
        ia(i) = s;
        ia(i + 1) = 0;
      }
    }
  }
  if (verbose()) recio::write(units::kListing, "(1H ,' NADD = ',20(1X,I2))", list);
}

// An interval with n additions is cut into n + 1 equal parts, and a negative count skips its right
// end point. Old 0, 1, 2, 3 with counts 1, 0, -1 gives 0, 0.5, 1, 2, 3.
void idegri(int nold, int& nnew, const int* iadd, const double* xold, double* xnew) {
  pub::Vec1<const double> xo(xold);
  pub::Vec1<double> xn(xnew);
  xn(1) = xo(1);
  int m = 1;
  for (int i = 1; i <= nold - 1; ++i) {
    const int n = iadd[i - 1];
    if (n >= 1) {
      for (int l = 1; l <= n; ++l) xn(m + l) = xo(i) + l * (xo(i + 1) - xo(i)) / (n + 1);
      xn(m + n + 1) = xo(i + 1);
      m += n + 1;
    } else if (n == 0 || i == nold - 1) {
      xn(m + 1) = xo(i + 1);
      m += 1;
    }
  }
  nnew = m;
  if (verbose()) {
    recio::write(units::kListing, "(1H ,' OUTPUT FROM SUBROUTINE IDEGRI ')");
    recio::OutList old, fresh;
    for (int i = 1; i <= nold; ++i) old.add(i).add(xo(i));
    for (int i = 1; i <= nnew; ++i) fresh.add(i).add(xn(i));
    recio::write_items_wide(units::kListing, "(3(2X,'XOLD(',I3,')= ',1PE9.2))", old);
    recio::write_items_wide(units::kListing, "(3(2X,'XNEW(',I3,')= ',1PE9.2))", fresh);
  }
}

// In a cyclic grid the last interval borders on the first, so their ratio matters like that of any
// two neighbours. The longer one is halved once at most: a first interval of 1 and a last of 2 end
// as 1 and 1.
void cidgri(int ngmax, int& nnew, double* xnew, int& ierr) {
  constexpr double ratio = 1.5;
  constexpr double half = 0.5;
  pub::Vec1<double> xn(xnew);
  const double dl = xn(nnew) - xn(nnew - 1);
  const double d1 = xn(2) - xn(1);
  ierr = 0;
  if (dl > ratio * d1) {
    ++nnew;
    if (nnew > ngmax) {
      ierr = 1;
      return;
    }
    // The end point must move up before its old place takes the midpoint.
    xn(nnew) = xn(nnew - 1);
    xn(nnew - 1) = (xn(nnew) + xn(nnew - 2)) * half;
  } else if (d1 > ratio * dl) {
    ++nnew;
    if (nnew > ngmax) {
      ierr = 2;
      return;
    }
    for (int i = nnew; i >= 3; --i) xn(i) = xn(i - 1);
    xn(2) = (xn(1) + xn(3)) * half;
  }
}

}  // namespace tavrun
