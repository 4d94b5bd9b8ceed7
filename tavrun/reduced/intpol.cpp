// Location and first-order interpolation in the manifold table.
#include "reduced/intpol.hpp"

#include <algorithm>
#include <numeric>
#include <cmath>
#include <span>
#include <vector>

#include "linalg/linpac.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/tqrend.hpp"

namespace tavrun {

namespace {

// Lattice coordinates run from -MNCORD to MNCORD, both ends included.
bool inside(int c) { return c >= -MNCORD && c <= MNCORD; }

// Rounds a coordinate, halves away from zero; false when it cannot lie on the lattice.
bool round_coordinate(double x, int& c) {
  // The test is negated so that a NaN fails it too, and it comes before the cast so that the
  // rounded value fits an int. MNCORD + 0.4 passes and rounds to MNCORD; MNCORD + 0.6 also passes
  // here but rounds to MNCORD + 1, which inside then rejects.
  if (!(std::abs(x) < MNCORD + 1.0)) return false;
  c = static_cast<int>(std::round(x));
  return inside(c);
}

}  // namespace

// Rounds the point to a base vertex, looks up the two neighbours on each axis and differences
// their rows: centrally when both exist, one-sided when one is missing. The caller does the
// extrapolation from the base to the point itself.
void punfin(int n, const double* point, int* irnd, int& ibase, int* nei, int& istat, const Newta1& head, double* p0,
            double* grad) {
  Newta2& t = newta2;
  const int nprop = head(Newta1::kNprop);
  istat = 0;
  ibase = 0;
  std::fill(nei, nei + 2 * n, 0);
  // The grid lookup takes three coordinates, so axes beyond n stay at 0.
  int c[MNDIM] = {0, 0, 0};
  bool ok = true;
  for (int j = 0; j < n; ++j) {
    // The rounding stands before && so that it still runs after an earlier axis has failed; irnd
    // is thus set on each axis.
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
    for (int dir = 0; dir < 2 && ok; ++dir) {
      int e[MNDIM] = {c[0], c[1], c[2]};
      e[j] += dir == 0 ? -1 : 1;
      // A neighbour beyond the lattice fails the whole location, so a base on the outermost
      // lattice layer is not accepted. A neighbour inside the lattice but without a vertex merely
      // leaves 0 in nei.
      if (!inside(e[j])) {
        ok = false;
      } else {
        nei[2 * j + dir] = t.grid(e[0], e[1], e[2]);
      }
    }
  }
  if (!ok) {
    istat = 1;
    // The base may already have been found when a neighbour failed, so it is cleared again
    // together with nei.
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
    // With no neighbour on either side, a and b below would both be the base row and the gradient
    // would come out as 0, hence the abnormal end.
    if (lo == 0 && hi == 0) {
      recio::write_list(units::kListing, " THis is stupid in punfin ", lo, hi);
      abnormal_end(recio::kExitFault);
    }
    const double* a = lo == 0 ? base : t.row(lo);
    const double* b = hi == 0 ? base : t.row(hi);
    // Two neighbours lie two steps apart, a neighbour and the base one step. With values 2, 3 and
    // 6 below, at and above the base the slope is (6 - 2) * 0.5 = 2; without the lower one it is 6
    // - 3 = 3.
    const double f = lo != 0 && hi != 0 ? 0.5 : 1.0;
    for (int i = 0; i < nprop; ++i) g[i] = (b[i] - a[i]) * f;
  }
}

void asspro(int ithe, const Newta1& head, const double* prow, const double* grad, int n, int nfs, int m, int k,
            double* psi, double* rate, double* scal, double* proj, double* s1, double* sv, double* dpsi) {
  const int nprop = head(Newta1::kNprop);
  // The row holds n leading entries, then psi, rate, scal, proj, s1 and sv. For n = 2, nfs = 5, m
  // = 3, k = 4 that is 6 + 5 + 4 + 10 + 6 = 31 entries; a longer row is accepted and its tail
  // ignored.
  const int need = 3 * n + nfs + k + n * nfs + n * m;
  if (nprop < need) {
    recio::write_list(units::kListing, " Error in ASSPRO ", need, nprop);
    abnormal_end(recio::kExitFault);
  }
  const double* p = prow + n;
  auto take = [&p](int count, double* to) {
    std::copy_n(p, count, to);
    p += count;
  };
  // The order of these calls is the layout of the row, since each one moves p on by its count.
  take(nfs, psi);
  take(n, rate);
  take(k, scal);
  take(n * nfs, proj);
  take(n * m, s1);
  take(n, sv);
  if (ithe < 2) {
    recio::write_list(units::kListing, "ITHE < 2 not implemented");
    abnormal_end(recio::kExitFault);
  }
  // Column j of grad starts at j * nprop, and psi starts n entries into it, as in the row itself.
  for (int j = 0; j < n; ++j) std::copy_n(grad + static_cast<std::ptrdiff_t>(j) * nprop + n, nfs, dpsi + j * nfs);
}

// Takes the base row and gradient from punfin, moves the whole row linearly to theta, and lets
// asspro split it.
void nntpol(int n, int nfs, int m, int k, double* psi, double* rate, double* scal, double* proj, double* s1,
            double* sv, double* dpsi, const double* theta, int& istat, int& ithe) {
  ithe = newta1(Newta1::kIthe);
  const int nprop = newta1(Newta1::kNprop);
  // Scratch of one call, kept to spare the allocations of every grid point.
  static std::vector<double> p0, grad, prow;
  // These buffers are shared by successive calls, so two calls must not overlap. They are resized
  // each time because n and nprop set their lengths.
  static std::vector<int> nei;
  p0.resize(static_cast<std::size_t>(nprop));
  prow.resize(static_cast<std::size_t>(nprop));
  grad.resize(static_cast<std::size_t>(nprop) * static_cast<std::size_t>(n));
  nei.resize(2 * static_cast<std::size_t>(n));
  int irnd[MNDIM] = {0, 0, 0};
  int ibase = 0;
  punfin(n, theta, irnd, ibase, nei.data(), istat, newta1, p0.data(), grad.data());
  if (istat != 0) return;
  std::copy(p0.begin(), p0.end(), prow.begin());
  for (int j = 0; j < n; ++j) {
    // The offset from the rounded point is at most half a step either way. At theta 3.4 it is 0.4,
    // so a property of 10 with slope 2 becomes 10.8.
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
    // Bit j of k picks the upper side on axis j: for n = 2, k = 2 is the corner (c0, c1 + 1).
    for (int j = 0; j < MNDIM; ++j) e[static_cast<std::size_t>(k * MNDIM + j)] = c[j] + (j < n && ((k >> j) & 1) ? 1 : 0);
    // If the point could not be rounded, each corner gets 0. A single missing corner does not stop
    // the loop, so the others are still returned.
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

void punsuc(int n, const double* point, int* verts, int& istat) {
  Newta2& t = newta2;
  istat = 0;
  std::vector<double> lo(static_cast<std::size_t>(n)), hi(lo);
  for (int j = 0; j < n; ++j) {
    lo[static_cast<std::size_t>(j)] = t.bound(j + 1, 1);
    hi[static_cast<std::size_t>(j)] = t.bound(j + 1, 2);
  }
  recio::write_list(units::kListing, std::span<const double>(lo));
  recio::write_list(units::kListing, std::span<const double>(hi));
  // One-based index of the cell's lower grid point. With bounds 0 and 1 and 5 points, x = 0.6
  // gives 3, while x = 1 gives 5 and is cut to 4 so that a point above it exists.
  int idx[MNDIM] = {1, 1, 1};
  for (int j = 0; j < n; ++j) {
    const double x = point[j], a = lo[static_cast<std::size_t>(j)], b = hi[static_cast<std::size_t>(j)];
    const int na = t.naxis[static_cast<std::size_t>(j)];
    // The negated comparison also turns away NaN, and an axis needs two points to have a cell.
    if (!(x >= a && x <= b) || na < 2) {
      recio::write_list(units::kListing, "- PUNSUC - : xxs is not inside of manifold");
      istat = 1;
      return;
    }
    // The grid point at or below; a point on the upper bound belongs to the last cell.
    idx[j] = std::min(static_cast<int>((x - a) / ((b - a) / (na - 1))) + 1, na - 1);
  }
  // Corners of the cell above, numbered in lattice order (first axis fastest), with the
  // distance of their projected states from the point.
  const int nvert = newta1(Newta1::kNvert), nfs = newta1(Newta1::kNspec) + 2;
  // Length of a column of bcmat. Its last n rows give the projected coordinates: with n = 2 and
  // ldc = 8 these are rows 7 and 8.
  const int ldc = n + newta1(Newta1::kNcons) + 2;
  const int nc = 1 << n;
  std::vector<int> corner(static_cast<std::size_t>(nc));
  std::vector<double> dist(corner.size());
  for (int k = 0; k < nc; ++k) {
    int v = 0, stride = 1;
    for (int j = 0; j < n; ++j) {
      // On axes of 5 and 4 points with idx (3, 2), the corner k = 3 gives 3 * 1 + 2 * 5 = 13,
      // hence vertex 14 after the shift to one-based numbers.
      v += (idx[j] - 1 + ((k >> j) & 1)) * stride;
      stride *= t.naxis[static_cast<std::size_t>(j)];
    }
    v += 1;
    if (v > nvert) {
      istat = 1;
      return;
    }
    corner[static_cast<std::size_t>(k)] = v;
    const double* psi = t.row(v) + n;
    double d = 0.0;
    for (int l = 0; l < n; ++l) {
      double x = 0.0;
      for (int j = 0; j < nfs; ++j) x += bcmat(j * ldc + ldc - n + l + 1) * psi[j];
      d += (x - point[l]) * (x - point[l]);
    }
    dist[static_cast<std::size_t>(k)] = d;
  }
  std::vector<int> order(corner.size());
  std::iota(order.begin(), order.end(), 0);
  // Squared distances suffice for ordering. The stable sort keeps equally distant corners in
  // lattice order, so the choice is reproducible.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return dist[static_cast<std::size_t>(a)] < dist[static_cast<std::size_t>(b)];
  });
  for (int k = 0; k <= n; ++k) verts[k] = corner[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
}

// Expresses the offset of the point from verts[0] in the edges of the simplex and applies the same
// weights to the property differences. The weights are not limited, so a point outside the simplex
// is extrapolated.
void intmat(int n, const int* verts, const double* point, double* prow, double* grad, int& istat) {
  Newta2& t = newta2;
  const int nprop = newta1(Newta1::kNprop);
  istat = 0;
  auto coord = [&](int v, int j) { return t.row(v)[t.iprpos[static_cast<std::size_t>(j)] - 1]; };
  const double* p0 = t.row(verts[0]);
  // Normalised edges of the simplex and their lengths.
  std::vector<double> e(static_cast<std::size_t>(n * n)), len(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = coord(verts[j + 1], i) - coord(verts[0], i);
      e[static_cast<std::size_t>(j * n + i)] = d;
      s += d * d;
    }
    // Two vertices with the same coordinates give an edge of length 0, which cannot be normalised.
    if (s == 0.0) {
      recio::write_list(units::kListing, " durch Null - norm!!");
      abnormal_end(recio::kExitFault);
    }
    len[static_cast<std::size_t>(j)] = std::sqrt(s);
    for (int i = 0; i < n; ++i) e[static_cast<std::size_t>(j * n + i)] /= len[static_cast<std::size_t>(j)];
  }
  // Inverse of the matrix of the edges' coordinate components (columns the edges).
  std::vector<int> ipvt(static_cast<std::size_t>(n));
  std::vector<double> work(static_cast<std::size_t>(n));
  double det[2] = {0.0, 0.0};
  int info = 0;
  pub::dgefa(e.data(), n, n, ipvt.data(), info);
  // A nonzero info reports a zero pivot, with which dgedi would divide by zero. The return leaves
  // prow and grad unwritten.
  if (info != 0) {
    recio::write_list(units::kListing, "ERROR IN INVERSION OF (P * N)");
    istat = 99;
    return;
  }
  // Job 1 asks for the inverse alone, so det is not set. The inverse replaces the edges in e, and
  // from here e[i * n + j] is its row j, column i.
  pub::dgedi(e.data(), n, n, ipvt.data(), det, work.data(), 1);
  // Weights of the edges at the point, per unit length of each edge.
  std::vector<double> lambda(static_cast<std::size_t>(n), 0.0);
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += e[static_cast<std::size_t>(i * n + j)] * (point[i] - coord(verts[0], i));
    // Dividing by the length makes the weight 1 at vertex j + 1 and 0 at verts[0]. In one
    // dimension, with vertices at 2 and 6 and the point at 3, it is 1 / 4; values 10 and 18 then
    // give 12 and a gradient of 2.
    lambda[static_cast<std::size_t>(j)] = s / len[static_cast<std::size_t>(j)];
  }
  for (int p = 0; p < nprop; ++p) {
    double v = p0[p];
    for (int j = 0; j < n; ++j) v += lambda[static_cast<std::size_t>(j)] * (t.row(verts[j + 1])[p] - p0[p]);
    prow[p] = v;
    for (int i = 0; i < n; ++i) {
      double g = 0.0;
      for (int j = 0; j < n; ++j)
        g += (t.row(verts[j + 1])[p] - p0[p]) / len[static_cast<std::size_t>(j)] * e[static_cast<std::size_t>(i * n + j)];
      grad[i * nprop + p] = g;
    }
  }
}

}  // namespace tavrun
