// Structured manifold tables: set-up, interpolation, Tecplot file, names and mixing coefficients.
#include "reduced/itabrou.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "blocks/blocks_manifold.hpp"
#include "linalg/blas.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun::itabrou {

namespace {

using CView = View<const int, const double>;

[[noreturn]] void fail(const char* what, long long a, long long b) {
  recio::write_list(units::kListing, what, a, b);
  recio::stop(recio::kExitFault);
}

}  // namespace

void setgri(int mode, int liw, int* iw, int lrw, double* rw) {
  // The fixed words must exist before the view reads the head from them; the full lengths can be
  // checked only once the counts are known.
  if (liw < Iw::kData - 1) fail(" SCHWACHKOPF lig", Iw::kData - 1, liw);
  if (lrw < Rw::kData - 1) fail(" R  SCHWACHKOPF lrg", Rw::kData - 1, lrw);
  View<int, double> t(iw, rw);
  const int ndim = t.ndim(), nprop = t.nprop();
  if (ndim < 1 || ndim > kMaxDim || nprop < 1) fail(" SCHWACHKOPF head", ndim, nprop);

  // Axes: steps of the unit box, their reciprocals in single precision.
  std::int64_t ncoarse = 1, nfine = 1, nvfull = 1;
  for (int j = 1; j <= ndim; ++j) {
    const int lev = t.lev(j), ref = t.ref(j);
    const double lo = t.axis(Rw::kLower, j), hi = t.axis(Rw::kUpper, j);
    // Besides bad bounds this excludes ref < lev, which would make the shift for the ratio
    // negative.
    if (lev < 0 || ref < lev || ref > kMaxLevel || !std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
      recio::write_list(units::kListing, " SCHWACHKOPF axis", j, lev, ref, lo, hi);
      recio::stop(recio::kExitFault);
    }
    // Fine steps in a coarse cell along the axis, for example 8 for levels 2 and 5.
    t.ratio(j) = 1 << (ref - lev);
    t.axis(Rw::kRange, j) = hi - lo;
    // Powers of two in this range are exact in single precision, as are their reciprocals, so
    // nothing is lost on storing them as double.
    const float fine = std::ldexp(1.0f, -ref), coarse = std::ldexp(1.0f, -lev);
    t.axis(Rw::kFine, j) = fine;
    t.axis(Rw::kCoarse, j) = coarse;
    t.axis(Rw::kRfine, j) = 1.0f / fine;
    t.axis(Rw::kRcoarse, j) = 1.0f / coarse;
    // The products are cut to the largest int after each axis and a factor is at most 2^20 + 1, so
    // the next multiplication stays within 64 bits.
    ncoarse *= std::int64_t{1} << lev;
    nfine *= std::int64_t{1} << ref;
    nvfull *= (std::int64_t{1} << ref) + 1;
    // Products beyond any workspace are cut here; the length check below then fails.
    ncoarse = std::min<std::int64_t>(ncoarse, std::numeric_limits<int>::max());
    nfine = std::min<std::int64_t>(nfine, std::numeric_limits<int>::max());
    nvfull = std::min<std::int64_t>(nvfull, std::numeric_limits<int>::max());
  }
  std::int64_t ncell = t.ncell(), nvert = t.nvert();
  if (mode == 0) {
    // Levels 2 and 3 give 4 * 8 = 32 cells and 5 * 9 = 45 vertices.
    ncell = nfine;
    nvert = nvfull;
  }
  // The coarse cells come first in the cell numbering and fintab starts its search in them, so the
  // table must hold at least those.
  if (ncell < ncoarse || nvert < 1) fail(" SCHWACHKOPF head", ncell, nvert);

  // Pointer table.
  const std::int64_t ncorn = std::int64_t{1} << ndim;
  // One length per sub-array, in the order of the pointer words kPstat to kPoff; the loop that
  // sets the pointers relies on this match.
  const std::int64_t isizes[] = {ncell, ncell, ncell, 2 * ncell, ndim * ncell, ndim * ncell, ncorn * ncell,
                                 ndim * nvert, nvert, ncorn * ndim};
  std::int64_t ip = Iw::kData;
  for (std::int64_t s : isizes) ip += s;
  // Checked in 64 bits before the positions are narrowed to int below.
  if (ip - 1 > liw) fail(" SCHWACHKOPF lig", ip - 1, liw);
  const std::int64_t rp = Rw::kData + ncorn * ndim + static_cast<std::int64_t>(nprop) * nvert;
  if (rp - 1 > lrw) fail(" R  SCHWACHKOPF lrg", rp - 1, lrw);

  int p = Iw::kData;
  for (int w = Iw::kPstat; w <= Iw::kPoff; ++w) {
    iw[w - 1] = p;
    p += static_cast<int>(isizes[w - Iw::kPstat]);
  }
  iw[Iw::kPiend - 1] = p;
  iw[Iw::kProff - 1] = Rw::kData;
  iw[Iw::kPval - 1] = Rw::kData + static_cast<int>(ncorn) * ndim;
  iw[Iw::kPrend - 1] = static_cast<int>(rp);
  // Clears the data areas in either mode, so cell and vertex arrays must be filled after this
  // call.
  std::fill(iw + Iw::kData - 1, iw + p - 1, 0);
  std::fill(rw + Rw::kData - 1, rw + rp - 1, 0.0);

  // Must precede the offset loop below, because ioff and roff use the stored corner count as their
  // column length.
  t.head(Iw::kNcorn) = static_cast<int>(ncorn);
  t.head(Iw::kN2dim) = 2 * ndim;
  t.head(Iw::kNcell) = static_cast<int>(ncell);
  t.head(Iw::kNvert) = static_cast<int>(nvert);
  t.head(Iw::kNmax) = static_cast<int>(std::max(ncell, nvert));
  t.head(Iw::kNcoarse) = static_cast<int>(ncoarse);
  t.head(Iw::kNfine) = static_cast<int>(nfine);
  for (int k = 1; k <= ncorn; ++k)
    for (int j = 1; j <= ndim; ++j) {
      // Corner 3 has k - 1 = 2, so its offset is 0 on axis 1 and 1 on axis 2.
      t.ioff(k, j) = ((k - 1) >> (j - 1)) & 1;
      t.roff(k, j) = t.ioff(k, j);
    }
}

void fintab(const int* iw, const double* rw, const double* s, double* val, double* grad, double* wk, int& istat) {
  const CView t(iw, rw);
  const int ndim = t.ndim(), ncorn = t.ncorn(), nprop = t.nprop();
  std::fill(val, val + nprop, 0.0);
  std::fill(grad, grad + static_cast<std::ptrdiff_t>(nprop) * ndim, 0.0);

  double u[kMaxDim];
  istat = 0;
  for (int j = 1; j <= ndim; ++j) {
    double x = s[j - 1];
    // Written as a negation so that a NaN is also set to 0 and reported.
    if (!(x >= 0.0)) {
      x = 0.0;
      // Assigned rather than added, so several clamped axes still count 999 once. A final 1001
      // means a clamped point in a cell with two flagged corners.
      istat = 999;
    } else if (x > 1.0) {
      x = 1.0;
      istat = 999;
    }
    u[j - 1] = x;
  }

  // The coarse cell, then down the refinement tree to the leaf.
  int cell = 1, stride = 1;
  for (int j = 1; j <= ndim; ++j) {
    const int nc = 1 << t.lev(j);
    // At level 2 the coordinate 0.6 falls in cell 2 counted from 0; 1.0 would give 4 and is cut to
    // the last cell, 3.
    const int c = std::min(static_cast<int>(u[j - 1] / t.axis(Rw::kCoarse, j)), nc - 1);
    cell += c * stride;
    stride *= nc;
  }
  double xi[kMaxDim];
  // Sets xi to the point's position within cell c, 0 to 1 along each axis. With a fine step of
  // 0.125, u = 0.6 is 4.8 steps; in a cell at 4 of size 2 that is 0.4. A size below 1 is refused
  // before it is divided by.
  const auto local = [&](int c) {
    for (int j = 1; j <= ndim; ++j) {
      if (t.size(j, c) < 1) return false;
      xi[j - 1] = (u[j - 1] / t.axis(Rw::kFine, j) - t.pos(j, c)) / t.size(j, c);
    }
    return true;
  };
  // Overrides a 999 set by clamping and clears whatever has been accumulated.
  const auto broken = [&] {
    std::fill(val, val + nprop, 0.0);
    std::fill(grad, grad + static_cast<std::ptrdiff_t>(nprop) * ndim, 0.0);
    istat = -1;
  };
  if (!local(cell)) return broken();
  while (t.child(cell) != 0) {
    const int first = t.child(cell);
    // Children numbered above their parent guarantee that the descent ends, and the second test
    // keeps the whole block of children within the table.
    if (first <= cell || first > t.ncell() - ncorn + 1) return broken();
    // A coordinate at or above the middle sets the bit of its axis, so a point exactly on a
    // dividing plane goes to the upper child.
    int k = 0;
    for (int j = 1; j <= ndim; ++j)
      if (xi[j - 1] >= 0.5) k |= 1 << (j - 1);
    cell = first + k;
    if (!local(cell)) return broken();
  }
  // Removes small overshoots from rounding, so that the weights stay between 0 and 1.
  for (int j = 0; j < ndim; ++j) xi[j] = std::clamp(xi[j], 0.0, 1.0);

  // Corner weights, value, and the mean of the cell's edge differences as gradient.
  for (int k = 1; k <= ncorn; ++k) {
    const int v = t.corner(k, cell);
    if (v < 1 || v > t.nvert()) return broken();
    double w = 1.0;
    // The factor is 1 - xi at a lower corner and xi at an upper one. For xi = (0.25, 0.5) the
    // weights are 0.375, 0.125, 0.375 and 0.125, which sum to 1.
    for (int j = 1; j <= ndim; ++j) w *= std::fabs(1.0 - xi[j - 1] - t.roff(k, j));
    wk[k - 1] = w;
  }
  const int one = 1;
  int flagged = 0;
  for (int k = 1; k <= ncorn; ++k) {
    const int v = t.corner(k, cell);
    const double* pv = t.values(v);
    daxpy_(&nprop, &wk[k - 1], pv, &one, val, &one);
    for (int j = 1; j <= ndim; ++j) {
      // Upper corners count positive and lower ones negative, which sums the differences over the
      // cell's edges along axis j.
      const double sign = t.ioff(k, j) == 0 ? -1.0 : 1.0;
      daxpy_(&nprop, &sign, pv, &one, grad + static_cast<std::ptrdiff_t>(j - 1) * nprop, &one);
    }
    if (t.vflag(v) != 0) ++flagged;
  }
  for (int j = 1; j <= ndim; ++j) {
    // There are 2^(ndim - 1) edges along an axis, each size * fine long in the unit box. Two
    // dimensions with size 2 and step 0.125 give 1 / (2 * 0.25) = 2.
    const double f = 1.0 / (std::ldexp(1.0, ndim - 1) * t.axis(Rw::kFine, j) * t.size(j, cell));
    dscal_(&nprop, &f, grad + static_cast<std::ptrdiff_t>(j - 1) * nprop, &one);
  }
  istat += flagged;
}

// Scales the point to the unit box, lets fintab interpolate and converts the gradient back. Points
// outside the bounds are not caught here but clamped by fintab.
void intpol(const int* iw, const double* rw, const double* x, double* val, double* grad, int lwk, double* wk,
            int& istat) {
  const CView t(iw, rw);
  const int ndim = t.ndim();
  // The first ndim words of wk hold the scaled point, the rest the corner weights of fintab.
  if (lwk < ndim + t.ncorn()) {
    recio::write_list(units::kListing, " Error in Intpol, real work array too small ");
    recio::stop(recio::kExitFault);
  }
  for (int j = 1; j <= ndim; ++j) wk[j - 1] = (x[j - 1] - t.axis(Rw::kLower, j)) / t.axis(Rw::kRange, j);
  fintab(iw, rw, wk, val, grad, wk + ndim, istat);
  const int nprop = t.nprop(), one = 1;
  for (int j = 1; j <= ndim; ++j) {
    // Chain rule: the unit coordinate changes by 1 / range per physical unit.
    const double f = 1.0 / t.axis(Rw::kRange, j);
    dscal_(&nprop, &f, grad + static_cast<std::ptrdiff_t>(j - 1) * nprop, &one);
  }
}

void tpout(int iunit, const int* iw, const double* rw, const std::string* names) {
  const CView t(iw, rw);
  const int ndim = t.ndim();
  if (ndim < 1 || ndim > 3) return;
  // Tecplot lists the corners of a face in sequence around it, whereas the table numbers them by
  // bits, so 3 and 4 change places, as do 7 and 8. A one-dimensional cell becomes a quadrilateral
  // with repeated vertices.
  static constexpr int kOrder[3][8] = {{1, 2, 2, 1}, {1, 2, 4, 3}, {1, 2, 4, 3, 5, 6, 8, 7}};
  const int nk = ndim == 3 ? 8 : 4;

  std::vector<std::string> vars(static_cast<std::size_t>(ndim), "Tabco   ");
  vars.insert(vars.end(), names, names + t.nprop());
  recio::write(iunit, "('TITLE= \"Intrinsic Low-Dimensional Manifold\"')");
  recio::write(iunit, "('VARIABLES =',/,7('\"',A8,'\"',:','))", vars);
  // Collected before anything is written for the zone, because its header states the number of
  // elements.
  std::vector<int> shown;
  for (int c = 1; c <= t.ncell(); ++c)
    if (t.status(c) == 0 || std::abs(t.status(c)) == 2 * ndim) shown.push_back(c);
  const int n = t.nvert(), e = static_cast<int>(shown.size());
  if (ndim == 3)
    recio::write(iunit, "('ZONE N=',I4,', E=',I4,', ET= BRICK, F=FEPOINT')", n, e);
  else
    recio::write(iunit, "('ZONE N=',I4,', E=',I4,', ET= QUADRILATERAL, F=FEPOINT')", n, e);
  std::vector<double> row;
  // Vertices are written in table order, including those of cells not shown, so the table's vertex
  // numbers serve directly as connectivity. The coordinates are counts of fine steps, not physical
  // values.
  for (int v = 1; v <= n; ++v) {
    row.clear();
    for (int j = 1; j <= ndim; ++j) row.push_back(t.vpos(j, v));
    row.insert(row.end(), t.values(v), t.values(v) + t.nprop());
    recio::write(iunit, "(8(1PE9.2,1X))", row);
  }
  std::vector<int> corners(static_cast<std::size_t>(nk));
  for (int c : shown) {
    for (int i = 0; i < nk; ++i) corners[static_cast<std::size_t>(i)] = t.corner(kOrder[ndim - 1][i], c);
    recio::write(iunit, "(10I8)", corners);
  }
}

void tabsym(int nrate, int nspec, const std::string* spec, int nfur, const std::string* fur, int ntot,
            std::string* names) {
  int n = 0;
  // Names beyond ntot are dropped, so the loops below need no check of their own.
  const auto put = [&](std::string s) {
    if (n < ntot) names[n++] = std::move(s);
  };
  for (int i = 1; i <= nrate; ++i) put(recio::fmt("(I3,'-Rate')", i));
  for (int i = 0; i < nspec; ++i) put(recio::fmt("(A8)", spec[i]));
  for (int i = 0; i < nspec; ++i) put(recio::fmt("('r',A7)", spec[i]));
  for (int i = 0; i < nfur; ++i) put(recio::fmt("(A8)", fur[i]));
  while (n < ntot) put("DIF     ");
}

void chicom(int mode, int n, double* comp, double* coef) {
  const int nc = bchis.ncoef;
  // Applies to each mode, even one that changes nothing.
  const bool room = nc >= 0 && nc <= kMaxCoef && n >= 1 && n <= kMaxComp;
  if (!room) {
    recio::write_list(units::kListing, " ERROR IN CHICOM ", nc, n);
    recio::stop(recio::kExitFault);
  }
  switch (mode) {
    case 1:
      for (int i = 1; i <= n; ++i) comp[i - 1] = bchis.at(1, 0, i, n);
      break;
    case 2:
    case 3: {
      const int set = mode - 1;
      double sum = 0.0;
      for (int k = 0; k < nc; ++k) sum += coef[k];
      for (int i = 1; i <= n; ++i) {
        // The base takes the weight left over, so the weights sum to 1: coefficients 0.2 and 0.3
        // leave it 0.5, and with nc = 0 it is the whole composition.
        double c = (1.0 - sum) * bchis.at(set, 0, i, n);
        for (int k = 1; k <= nc; ++k) c += coef[k - 1] * bchis.at(set, k, i, n);
        comp[i - 1] = c;
      }
      break;
    }
    case -1:
      // The composition is not consulted.
      coef[0] = 1.0;
      break;
    case -2: {
      const double one = 1.0, zero = 0.0;
      const int inc = 1, ld = kMaxCoef;
      // bcvb is stored by columns of length kMaxCoef, of which nc rows are used. With nc = 0 coef
      // is left as it is.
      if (nc > 0) dgemv_("N", &nc, &n, &one, &bcvb(1, 1), &ld, comp, &inc, &zero, coef, &inc, 1);
      break;
    }
    default:
      break;
  }
}

void cvupd(int idir, int n, double* psi, int nrest, double* red) {
  // Reduced to 0 or 1 because the flags also serve as entry counts in the length check.
  const int nc = bchis.ncoef, ifh = bchis.ifh != 0 ? 1 : 0, ifp = bchis.ifp != 0 ? 1 : 0;
  const int ncomp = n - 2 - nrest;
  if (nc + ifh + ifp + nrest > kMaxCoef || nc < 1 || nrest < 0 || ncomp < 1) {
    recio::write_list(units::kListing, " ERROR IN CVUPD ");
    recio::stop(recio::kExitFault);
  }
  int r = 0;
  if (idir > 0) {
    if (ifh) red[r++] = psi[0];
    if (ifp) red[r++] = psi[1];
    // A single coefficient is set to 1 whatever the composition; on the way back, mode 2 then
    // gives composition 1 of set 1 without any share of the base.
    chicom(nc == 1 ? -1 : -2, ncomp, psi + 2, red + r);
    r += nc;
    std::copy_n(psi + 2 + ncomp, nrest, red + r);
  } else if (idir < 0) {
    // An entry whose flag is off is absent from red, so psi keeps the value the caller put there.
    // The reading order must match the writing order above.
    if (ifh) psi[0] = red[r++];
    if (ifp) psi[1] = red[r++];
    chicom(2, ncomp, psi + 2, red + r);
    r += nc;
    std::copy_n(red + r, nrest, psi + 2 + ncomp);
  }
}

}  // namespace tavrun::itabrou
