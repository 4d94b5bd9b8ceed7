// Location and first-order interpolation in the manifold table.
#include "intpol.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tqrend.hpp"

namespace tavrun {

namespace {

// Finds the table row of the lattice point nearest to given coordinates, builds difference
// gradients from the rows beside it and extends the row linearly to the exact coordinates. nntpol
// drives this: punfin fetches row and gradients, then asspro cuts the interpolated row into its
// parts. Rows are looked up through newta2.grid, where index 0 means that there is no row. pungen
// works apart from them and looks up the corners of a lattice cell.
bool inside(int c) { return c >= -MNCORD && c <= MNCORD; }

// Rounds a coordinate, halves away from zero; false when it cannot lie on the lattice.
bool round_coordinate(double x, int& c) {
  // The negated test also turns away NaN and bounds x before the cast to int. A value such as
  // MNCORD + 0.7 passes here, rounds to MNCORD + 1 and fails in inside.
  if (!(std::abs(x) < MNCORD + 1.0)) return false;
  c = static_cast<int>(std::round(x));
  return inside(c);
}

}  // namespace

void punfin(int n, const double* point, int* irnd, int& ibase, int* nei, int& istat, const Newta1& head, double* p0,
            double* grad) {
  Newta2& t = newta2;
  const int nprop = head(Newta1::kNprop);
  istat = 0;
  ibase = 0;
  std::fill(nei, nei + 2 * n, 0);
  int c[MNDIM] = {0, 0, 0};
  bool ok = true;
  for (int j = 0; j < n; ++j) {
    ok = round_coordinate(point[j], c[j]) && ok;
    irnd[j] = c[j];
  }
  if (ok) {
    ibase = t.grid(c[0], c[1], c[2]);
    if (ibase == 0) {
      for (int k = 0; k < 2; ++k) recio::write_list(units::kListing, " FATAL ERROR in PUNFIN", c[0], c[1], c[2]);
      recio::write_list(units::kListing, std::span<const double>(point, static_cast<std::size_t>(n)));
      ok = false;
    }
  }
  for (int j = 0; j < n && ok; ++j) {
    // The lower neighbour in direction j goes to nei[2*j], the upper one to nei[2*j+1]. A
    // neighbour without a row is just 0, but one beyond the lattice bounds fails the whole point.
    for (int dir = 0; dir < 2 && ok; ++dir) {
      int e[MNDIM] = {c[0], c[1], c[2]};
      e[j] += dir == 0 ? -1 : 1;
      if (!inside(e[j])) {
        ok = false;
      } else {
        nei[2 * j + dir] = t.grid(e[0], e[1], e[2]);
      }
    }
  }
  if (!ok) {
    istat = 1;
    ibase = 0;
    std::fill(nei, nei + 2 * n, 0);
    std::fill(p0, p0 + nprop, 0.0);
    std::fill(grad, grad + static_cast<std::ptrdiff_t>(nprop) * n, 0.0);
    recio::write_list(units::kListing, " error in punfin");
    return;
  }
  const double* base = t.row(ibase);
  std::copy_n(base, nprop, p0);
  for (int j = 0; j < n; ++j) {
    const int lo = nei[2 * j], hi = nei[2 * j + 1];
    double* g = grad + static_cast<std::ptrdiff_t>(j) * nprop;
    if (lo == 0 && hi == 0) {
      recio::write_list(units::kListing, " THis is stupid in punfin ", lo, hi);
      abnormal_end();
    }
    const double* a = lo == 0 ? base : t.row(lo);
    const double* b = hi == 0 ? base : t.row(hi);
    // Two neighbours lie two lattice steps apart, hence the half; for a missing one the base row
    // stands in, one step away. Values 2, 3, 6 give (6 - 2) * 0.5 = 2, and without the upper row 3
    // - 2 = 1.
    const double f = lo != 0 && hi != 0 ? 0.5 : 1.0;
    for (int i = 0; i < nprop; ++i) g[i] = (b[i] - a[i]) * f;
  }
}

void asspro(int ithe, const Newta1& head, const double* prow, const double* grad, int n, int nfs, int m, int k,
            double* psi, double* rate, double* scal, double* proj, double* s1, double* sv, double* dpsi) {
  const int nprop = head(Newta1::kNprop);
  const int need = 3 * n + nfs + k + n * nfs + n * m;
  if (nprop < need) {
    recio::write_list(units::kListing, " Error in ASSPRO ", need, nprop);
    abnormal_end();
  }
  // The first n entries of the row are skipped. The calls of take below follow the storage order
  // of the parts and cannot be rearranged.
  const double* p = prow + n;
  auto take = [&p](int count, double* to) {
    std::copy_n(p, count, to);
    p += count;
  };
  take(nfs, psi);
  take(n, rate);
  take(k, scal);
  take(n * nfs, proj);
  take(n * m, s1);
  take(n, sv);
  if (ithe < 2) {
    recio::write_list(units::kListing, "ITHE < 2 not implemented");
    abnormal_end();
  }
  // The psi entries start n places into each gradient column, as in the row itself, so column j of
  // dpsi is their derivative along coordinate j.
  for (int j = 0; j < n; ++j) std::copy_n(grad + static_cast<std::ptrdiff_t>(j) * nprop + n, nfs, dpsi + j * nfs);
}

void nntpol(int n, int nfs, int m, int k, double* psi, double* rate, double* scal, double* proj, double* s1,
            double* sv, double* dpsi, const double* theta, int& istat, int& ithe) {
  ithe = newta1(Newta1::kIthe);
  const int nprop = newta1(Newta1::kNprop);
  // Scratch of one call, kept to spare the allocations of every grid point.
  static std::vector<double> p0, grad, prow;
  static std::vector<int> nei;
  p0.resize(static_cast<std::size_t>(nprop));
  prow.resize(static_cast<std::size_t>(nprop));
  grad.resize(static_cast<std::size_t>(nprop) * static_cast<std::size_t>(n));
  nei.resize(2 * static_cast<std::size_t>(n));
  int irnd[MNDIM] = {0, 0, 0};
  int ibase = 0;
  punfin(n, theta, irnd, ibase, nei.data(), istat, newta1, p0.data(), grad.data());
  // On a failed point the result arrays keep what they held; only istat and ithe are set.
  if (istat != 0) return;
  std::copy(p0.begin(), p0.end(), prow.begin());
  for (int j = 0; j < n; ++j) {
    // The offset lies between -0.5 and 0.5: theta 2.3 has base 2 and d = 0.3, theta 2.5 has base 3
    // and d = -0.5.
    const double d = theta[j] - irnd[j];
    for (int i = 0; i < nprop; ++i) prow[static_cast<std::size_t>(i)] += grad[static_cast<std::size_t>(j * nprop + i)] * d;
  }
  asspro(ithe, newta1, prow.data(), grad.data(), n, nfs, m, k, psi, rate, scal, proj, s1, sv, dpsi);
}

void pungen(int n, const double* point, int* corners, int& istat) {
  istat = 0;
  int c[MNDIM] = {0, 0, 0};
  bool ok = true;
  for (int j = 0; j < n; ++j) ok = round_coordinate(point[j], c[j]) && ok;
  const int nc = 1 << n;
  std::vector<int> e(static_cast<std::size_t>(nc) * MNDIM);
  for (int k = 0; k < nc; ++k) {
    // Bit j of k adds one step in direction j: with n = 2, corner 2 (binary 10) is c + (0, 1).
    for (int j = 0; j < MNDIM; ++j) e[static_cast<std::size_t>(k * MNDIM + j)] = c[j] + (j < n && ((k >> j) & 1) ? 1 : 0);
    bool in = ok;
    for (int j = 0; j < MNDIM; ++j) in = in && inside(e[static_cast<std::size_t>(k * MNDIM + j)]);
    const int* q = &e[static_cast<std::size_t>(k * MNDIM)];
    corners[k] = in ? newta2.grid(q[0], q[1], q[2]) : 0;
    if (corners[k] == 0) istat = 1;
  }
  if (istat != 0) {
    for (int k = 0; k < nc; ++k) {
      const int* q = &e[static_cast<std::size_t>(k * MNDIM)];
      recio::write_list(units::kListing, " iOOOOO", q[0], q[1], q[2]);
    }
  }
}

}  // namespace tavrun
