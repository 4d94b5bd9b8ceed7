// Block-tridiagonal factorisation and solution.
#include "linalg/block_tridiag.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "linalg/blas.hpp"
#include "linalg/blas_buffer.hpp"
#include "linalg/block_products.hpp"
#include "linalg/spread.hpp"
#include "linalg/target_copies.hpp"

namespace pub {

namespace {

// Gauss-Jordan work space: row r holds row r of A and then row r of AINV, each half padded to
// whole vectors of four columns (the padding zero). A column whose entry in the pivot row is zero
// is left as it is by that pivot's elimination: in a row, a lane mask set once per pivot.
typedef double V4 __attribute__((vector_size(32), aligned(8), may_alias));
typedef long long M4 __attribute__((vector_size(32), aligned(8), may_alias));
constexpr int kLanes = 4;
constexpr int kStackOrder = 32;  // orders up to this one work on the stack

struct Work {
  int n, h, nv;  // order, padded half-row length, vectors per half row
  double* w;
  double* aux;  // 4h words: a pivot row's negated entries and lane masks (any order)
  double* row(int r) const { return w + static_cast<std::ptrdiff_t>(r) * 2 * h; }
  double& a(int r, int c) const { return row(r)[c]; }
  double& inv(int r, int c) const { return row(r)[h + c]; }
  V4* vec(int r) const { return reinterpret_cast<V4*>(row(r)); }
};

// Lanes of vector v (of a half row) whose columns are `from` or beyond.
#define RF_LANES_FROM(v, from)                                                              \
  ((M4{0, 1, 2, 3} + static_cast<long long>(v) * kLanes) >= static_cast<long long>(from))

// Rows [r0, r1): w(r, c) += x(r) * (-w(p, c)), x = A's column xcol, for the columns of A from
// `from` in vectors [VA, NV) of A's half and the columns of AINV in vectors [0, VI) of its half
// (in a row, vectors VA..NV+VI-1); a column whose pivot-row entry is zero is left as it is (no
// fused multiply-add, so these are the values of the column-by-column rank-one update).
// NV = 0: any number of vectors, the ranges [va, nv) and [0, vi).
template <int NV, int VA, int VI>
__attribute__((always_inline)) inline void eliminate_rows(const Work g, int p, int from, int xcol, int r0, int r1,
                                                          int va, int vi) {
  const V4* pr = g.vec(p);
  const V4 zero = {0.0, 0.0, 0.0, 0.0};
  if constexpr (NV > 0) {
    V4 neg[2 * NV];
    M4 in[2 * NV];
#pragma GCC unroll 16
    for (int v = VA; v < NV + VI; ++v) {
      neg[v] = -pr[v];
      in[v] = pr[v] != zero;
      if (v == VA) in[v] &= RF_LANES_FROM(v, from);
    }
    for (int r = r0; r < r1; ++r) {
      const double xr = g.a(r, xcol);
      const V4 x = {xr, xr, xr, xr};
      V4* m = g.vec(r);
#pragma GCC unroll 16
      for (int v = VA; v < NV + VI; ++v) {
        const V4 old = m[v];
        const V4 upd = old + x * neg[v];
        m[v] = in[v] ? upd : old;
      }
    }
  } else {
    const int nv = g.nv;
    V4* neg = reinterpret_cast<V4*>(g.aux);
    M4* in = reinterpret_cast<M4*>(g.aux + 2 * g.h);
    for (int v = va; v < nv + vi; ++v) {
      neg[v] = -pr[v];
      M4 lanes = pr[v] != zero;
      if (v == va) lanes &= RF_LANES_FROM(v, from);
      in[v] = lanes;
    }
    for (int r = r0; r < r1; ++r) {
      const double xr = g.a(r, xcol);
      const V4 x = {xr, xr, xr, xr};
      V4* m = g.vec(r);
      for (int v = va; v < nv + vi; ++v) {
        const V4 old = m[v];
        const V4 upd = old + x * neg[v];
        m[v] = in[v] ? upd : old;
      }
    }
  }
}

// eliminate_rows with its vector ranges fixed at compile time.
template <int NV, int VA, int... I>
__attribute__((always_inline)) inline void eliminate_rows_a(const Work g, int p, int from, int xcol, int r0, int r1,
                                                            int vi, std::integer_sequence<int, I...>) {
  ((vi == I + 1 ? eliminate_rows<NV, VA, I + 1>(g, p, from, xcol, r0, r1, VA, vi) : void()), ...);
}
template <int NV, int... I>
__attribute__((always_inline)) inline void eliminate_rows_n(const Work g, int p, int from, int xcol, int r0, int r1,
                                                            int va, int vi, std::integer_sequence<int, I...>) {
  if constexpr (NV == 0) {
    eliminate_rows<0, 0, 0>(g, p, from, xcol, r0, r1, va, vi);
  } else {
    ((va == I ? eliminate_rows_a<NV, I>(g, p, from, xcol, r0, r1, vi, std::make_integer_sequence<int, NV>())
              : void()),
     ...);
    if (va == NV) eliminate_rows<NV, NV, NV>(g, p, from, xcol, r0, r1, va, vi);
  }
}

// Row p of A (columns from p on) and of AINV divided by the pivot; on a zero pivot, the first
// row below with a nonzero entry in column p added first. Returns false when there is none.
__attribute__((always_inline)) inline bool pivot_row(const Work g, int p, int& wide) {
  const int n = g.n;
  if (g.a(p, p) == 0.0) {
    if (p == n - 1) return false;
    int r = p + 1;
    while (r < n && g.a(r, p) == 0.0) ++r;
    if (r == n) return false;
    for (int c = p; c < n; ++c) g.a(p, c) += g.a(r, c);
    for (int c = 0; c < n; ++c) g.inv(p, c) += g.inv(r, c);
    wide = std::max(wide, r + 1);
  }
  wide = std::max(wide, p + 1);
  const double piv = g.a(p, p);
  const V4 pv = {piv, piv, piv, piv};
  V4* pr = g.vec(p);
  const int v0 = p / kLanes;
  pr[v0] = RF_LANES_FROM(v0, p) ? pr[v0] / pv : pr[v0];
  for (int v = v0 + 1; v < g.nv; ++v) pr[v] /= pv;
  for (int v = g.nv; v < 2 * g.nv; ++v) pr[v] /= pv;
  return true;
}

// Gauss-Jordan elimination on the work space: AINV's half becomes the inverse. Rows of AINV
// below the current one stay unit rows plus combinations of rows above; columns beyond `wide`
// are zero in the rows already eliminated. What the upward sweep would still do to A is never
// read, so only AINV takes it. Returns false on a singular matrix.
template <int NV>
__attribute__((always_inline)) inline bool gauss_jordan_n(const Work g) {
  const int n = g.n, nv = g.nv;
  const auto vectors = std::make_integer_sequence<int, NV>();
  int wide = 0;
  for (int p = 0; p < n; ++p) {
    if (!pivot_row(g, p, wide)) return false;
    if (p + 1 == n) break;
    eliminate_rows_n<NV>(g, p, p + 1, p, p + 1, n, (p + 1) / kLanes, (wide + kLanes - 1) / kLanes, vectors);
  }
  for (int q = n - 1; q >= 1; --q) {
    if constexpr (NV > 0) {
      eliminate_rows<NV, NV, NV>(g, q, 0, q, 0, q, NV, NV);
    } else {
      eliminate_rows<0, 0, 0>(g, q, 0, q, 0, q, nv, nv);
    }
  }
  return true;
}

// The work space from A: A's rows, the unit matrix, zero padding. NV as for eliminate_rows.
template <int NV>
__attribute__((always_inline)) inline void load(const Work g, const double* a) {
  const int n = g.n, nv = NV > 0 ? NV : g.nv;
  const V4 zero = {0.0, 0.0, 0.0, 0.0};
  for (int r = 0; r < n; ++r) {
    V4* m = g.vec(r);
    m[nv - 1] = zero;
#pragma GCC unroll 4
    for (int v = nv; v < 2 * nv; ++v) m[v] = zero;
    g.inv(r, r) = 1.0;
  }
  for (int c = 0; c < n; ++c) {
    const double* col = a + static_cast<std::ptrdiff_t>(c) * n;
    for (int r = 0; r < n; ++r) g.a(r, c) = col[r];
  }
}

// The inverse into both arrays (on a singular matrix, where the elimination stopped).
__attribute__((always_inline)) inline void store(const Work g, bool ok, double* a, double* ainv) {
  const int n = g.n;
  for (int c = 0; c < n; ++c) {
    double* ci = ainv + static_cast<std::ptrdiff_t>(c) * n;
    double* ca = a + static_cast<std::ptrdiff_t>(c) * n;
    for (int r = 0; r < n; ++r) {
      const double v = g.inv(r, c);
      ci[r] = v;
      ca[r] = ok ? v : g.a(r, c);
    }
  }
}

// With AVX2 its wider registers are taken (RF_AVX2_COPY).
RF_AVX2_COPY bool invert(const Work g, double* a, double* ainv) {
  bool ok;
  switch (g.nv) {
    case 1: load<1>(g, a); ok = gauss_jordan_n<1>(g); break;
    case 2: load<2>(g, a); ok = gauss_jordan_n<2>(g); break;
    case 3: load<3>(g, a); ok = gauss_jordan_n<3>(g); break;
    case 4: load<4>(g, a); ok = gauss_jordan_n<4>(g); break;
    default: load<0>(g, a); ok = gauss_jordan_n<0>(g); break;
  }
  store(g, ok, a, ainv);
  return ok;
}

// Orders beyond this one are inverted by halves (invert_by_halves): their products then go to
// the library's kernels, which take about half the time of the elimination at such orders.
constexpr int kGaussJordanOrder = 64;

// A column-major matrix of `rows` rows in a buffer, 1-based.
struct View {
  double* p;
  int rows;
  double& operator()(int i, int j) const {
    return p[static_cast<std::ptrdiff_t>(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * rows];
  }
};

// C(m,n) := alpha * A(m,k) * B(k,n) + beta * C, by the library (each matrix its own buffer).
void product(int m, int n, int k, double alpha, const View& a, const View& b, double beta, const View& c) {
  const BlasTurn turn;
  dgemm_("N", "N", &m, &n, &k, &alpha, a.p, &a.rows, b.p, &b.rows, &beta, c.p, &c.rows, 1, 1);
}

// The inverse of A(N,N) by halves, A = [P Q; R S] split after row and column h = N/2:
//   X = P^-1 Q,  Y = R P^-1,  T = S - R X,
//   A^-1 = [P^-1 + X T^-1 Y, -X T^-1; -T^-1 Y, T^-1],
// P^-1 and T^-1 by dgqinv. A is left as it is; false when P or T is singular.
bool invert_by_halves(int n, const double* a, double* ainv) {
  const int h = n / 2, q = n - h;
  const auto hq = static_cast<std::size_t>(h) * static_cast<std::size_t>(q);
  std::vector<double> work(2 * static_cast<std::size_t>(h) * h + 2 * static_cast<std::size_t>(q) * q + 5 * hq);
  double* next = work.data();
  auto take = [&next](int rows, int cols) {
    const View v{next, rows};
    next += static_cast<std::ptrdiff_t>(rows) * cols;
    return v;
  };
  const View pp = take(h, h), pinv = take(h, h), qq = take(h, q), x = take(h, q), xt = take(h, q);
  const View rr = take(q, h), y = take(q, h), tt = take(q, q), tinv = take(q, q);
  const View whole{const_cast<double*>(a), n}, out{ainv, n};

  // The four parts of A.
  for (int j = 1; j <= h; ++j) {
    for (int i = 1; i <= h; ++i) pp(i, j) = whole(i, j);
    for (int i = 1; i <= q; ++i) rr(i, j) = whole(h + i, j);
  }
  for (int j = 1; j <= q; ++j) {
    for (int i = 1; i <= h; ++i) qq(i, j) = whole(i, h + j);
    for (int i = 1; i <= q; ++i) tt(i, j) = whole(h + i, h + j);
  }

  // The upper left part's inverse, X, Y and the Schur complement T (in place of S), its inverse.
  int info = 0;
  dgqinv(h, pp.p, pinv.p, info);
  if (info != 0) return false;
  product(h, q, h, 1.0, pinv, qq, 0.0, x);
  product(q, h, h, 1.0, rr, pinv, 0.0, y);
  product(q, q, h, -1.0, rr, x, 1.0, tt);
  dgqinv(q, tt.p, tinv.p, info);
  if (info != 0) return false;

  // The parts of the inverse: -X T^-1 (into xt), -T^-1 Y (into rr), P^-1 - (-X T^-1) Y.
  product(h, q, q, -1.0, x, tinv, 0.0, xt);
  product(q, h, q, -1.0, tinv, y, 0.0, rr);
  product(h, h, q, -1.0, xt, y, 1.0, pinv);
  for (int j = 1; j <= h; ++j) {
    for (int i = 1; i <= h; ++i) out(i, j) = pinv(i, j);
    for (int i = 1; i <= q; ++i) out(h + i, j) = rr(i, j);
  }
  for (int j = 1; j <= q; ++j) {
    for (int i = 1; i <= h; ++i) out(i, h + j) = xt(i, j);
    for (int i = 1; i <= q; ++i) out(h + i, h + j) = tinv(i, j);
  }
  return true;
}

}  // namespace

void dgqinv(int n, double* a_, double* ainv_, int& info) {
  info = 0;
  if (n <= 0) {
    info = 1;
    return;
  }
  // By halves where the order allows; where a half is singular, by elimination as below (which
  // adds a row to a zero pivot).
  if (n > kGaussJordanOrder && invert_by_halves(n, a_, ainv_)) {
    std::copy_n(ainv_, static_cast<std::size_t>(n) * static_cast<std::size_t>(n), a_);
    return;
  }
  const int h = (n + kLanes - 1) / kLanes * kLanes;
  const std::size_t words = static_cast<std::size_t>(h) * 2 * static_cast<std::size_t>(n) + 4 * static_cast<std::size_t>(h);
  alignas(32) std::array<double, 2 * kStackOrder * kStackOrder + 4 * kStackOrder> stack;
  std::vector<double> heap;
  double* w = stack.data();
  if (n > kStackOrder) {
    heap.resize(words);
    w = heap.data();
  }
  if (!invert(Work{n, h, h / kLanes, w, w + words - 4 * static_cast<std::size_t>(h)}, a_, ainv_)) info = 1;
}

namespace {

// The pivot blocks of one factorisation: inverted (dgqinv), or, given interchange words and above
// the order of the elimination, kept as LU factors with row interchanges (LAPACK's dgetrf), the
// interchanges of block row k in ipvt(., k).
struct Pivots {
  int nb;
  int* ipvt;  // nullptr: inverses
  bool lu() const { return ipvt != nullptr && nb > kGaussJordanOrder; }
  int* of(int k) const { return ipvt + static_cast<std::size_t>(nb) * static_cast<std::size_t>(k - 1); }

  // Factorises pivot block d of block row k (s: a scratch block); false when it is singular.
  bool factor(int k, double* d, double* s) const {
    int info = 0;
    if (lu()) {
      const BlasTurn turn;
      dgetrf_(&nb, &nb, d, &nb, of(k), &info);
    } else {
      dgqinv(nb, d, s, info);
    }
    return info == 0;
  }
  // x := D^-1 x for the factors d of block row k, x a block (nrhs = nb) or a block vector (1);
  // s: a scratch block (or vector) of that size.
  void solve(int k, const double* d, double* x, int nrhs, double* s) const {
    if (lu()) {
      const BlasTurn turn;
      int info = 0;
      dgetrs_("N", &nb, &nrhs, d, &nb, of(k), x, &nb, &info, 1);
    } else if (nrhs == 1) {
      for (int i = 0; i < nb; ++i) s[i] = x[i];
      dgqmmv(nb, d, s, x, 0);
    } else {
      dgqmmm(nb, d, x, s, 0);
      dgqmeq(nb, s, x);
    }
  }
};

}  // namespace

void dgtfa(int nblk, int nb, double* a, int& info, int* ipvt) {
  if (nblk < 2 || nb < 1) {
    info = std::max(nblk, 0) + 1;
    return;
  }
  info = 0;
  const std::size_t nb2 = static_cast<std::size_t>(nb) * static_cast<std::size_t>(nb);
  auto blk = [&](int k, int layer) {
    return a + nb2 * (static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(nblk) * (layer - 1));
  };
  double* s = blk(nblk, 3);
  const Pivots piv{nb, ipvt};

  for (int k = 1; k <= nblk; ++k) {
    if (k >= 2) dgqmmm(nb, blk(k, 1), blk(k - 1, 3), blk(k, 2), -1);
    if (!piv.factor(k, blk(k, 2), s)) {
      info = k;
      return;
    }
    if (k < nblk) piv.solve(k, blk(k, 2), blk(k, 3), nb, s);
  }
}

namespace {

// The blocks of a block-tridiagonal array A(NB,NB,NBLK,3) and of a block vector.
struct Blocks {
  int nblk, nb;
  double* a;
  std::size_t nb2() const { return static_cast<std::size_t>(nb) * static_cast<std::size_t>(nb); }
  double* blk(int k, int layer) const {
    return a + nb2() * (static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(nblk) * (layer - 1));
  }
  double* vec(double* b, int k) const { return b + static_cast<std::size_t>(nb) * static_cast<std::size_t>(k - 1); }
};

// Block rows 1..last eliminated downwards as dgtfa does; s is the scratch block. Returns 0, or the
// block row of a singular pivot block.
int eliminate_down(const Blocks& m, const Pivots& piv, int last, double* s) {
  const int nb = m.nb;
  for (int k = 1; k <= last; ++k) {
    if (k >= 2) dgqmmm(nb, m.blk(k, 1), m.blk(k - 1, 3), m.blk(k, 2), -1);
    if (!piv.factor(k, m.blk(k, 2), s)) return k;
    piv.solve(k, m.blk(k, 2), m.blk(k, 3), nb, s);
  }
  return 0;
}

// Block rows NBLK..first eliminated upwards, the mirror of eliminate_down: layer 1 receives
// Q_k^-1 * L_k.
int eliminate_up(const Blocks& m, const Pivots& piv, int first, double* s) {
  const int nb = m.nb;
  for (int k = m.nblk; k >= first; --k) {
    if (k < m.nblk) dgqmmm(nb, m.blk(k, 3), m.blk(k + 1, 1), m.blk(k, 2), -1);
    if (!piv.factor(k, m.blk(k, 2), s)) return k;
    piv.solve(k, m.blk(k, 2), m.blk(k, 1), nb, s);
  }
  return 0;
}

}  // namespace

void dgtfa_both_ends(int nblk, int nb, int split, double* a, int& info, int* ipvt) {
  info = 0;
  if (nb < 1 || split < 1 || split > nblk - 2) {
    info = std::max(nblk, 0) + 1;
    return;
  }
  const Blocks m{nblk, nb, a};
  const Pivots piv{nb, ipvt};
  int failed[2] = {0, 0};
  const double cube = static_cast<double>(nb) * nb * nb;
  spread(2, 6.0 * cube * split, [&](int end) {
    failed[end] = end == 0 ? eliminate_down(m, piv, split, m.blk(nblk, 3))
                           : eliminate_up(m, piv, split + 2, m.blk(1, 1));
  });
  if (failed[0] > 0 || failed[1] > 0) {
    info = failed[0] > 0 ? failed[0] : failed[1];
    return;
  }
  const int r = split + 1;
  dgqmmm(nb, m.blk(r, 1), m.blk(split, 3), m.blk(r, 2), -1);
  dgqmmm(nb, m.blk(r, 3), m.blk(r + 1, 1), m.blk(r, 2), -1);
  if (!piv.factor(r, m.blk(r, 2), m.blk(nblk, 3))) info = r;
}

void dgtsl_both_ends(int nblk, int nb, int split, double* a, double* b, const int* ipvt) {
  if (nb < 1 || split < 1 || split > nblk - 2) return;
  const Blocks m{nblk, nb, a};
  const Pivots piv{nb, const_cast<int*>(ipvt)};
  const int r = split + 1;
  const double sweep = 2.0 * nb * nb * split;  // one block-vector product per row
  // Forward from each end into its scratch vector.
  spread(2, 2.0 * sweep, [&](int end) {
    double* t = end == 0 ? m.blk(nblk, 3) : m.blk(1, 1);
    const int from = end == 0 ? 1 : nblk, to = end == 0 ? split : r + 1, step = end == 0 ? 1 : -1;
    const int coupling = end == 0 ? 1 : 3;  // the block towards the end already solved
    for (int k = from;; k += step) {
      if (k != from) dgqmmv(nb, m.blk(k, coupling), m.vec(b, k - step), m.vec(b, k), -1);
      piv.solve(k, m.blk(k, 2), m.vec(b, k), 1, t);
      if (k == to) break;
    }
  });
  // The meeting row.
  dgqmmv(nb, m.blk(r, 1), m.vec(b, split), m.vec(b, r), -1);
  dgqmmv(nb, m.blk(r, 3), m.vec(b, r + 1), m.vec(b, r), -1);
  piv.solve(r, m.blk(r, 2), m.vec(b, r), 1, m.blk(nblk, 3));
  // Back from the meeting row to each end.
  spread(2, sweep, [&](int end) {
    if (end == 0) {
      for (int k = split; k >= 1; --k) dgqmmv(nb, m.blk(k, 3), m.vec(b, k + 1), m.vec(b, k), -1);
    } else {
      for (int k = r + 1; k <= nblk; ++k) dgqmmv(nb, m.blk(k, 1), m.vec(b, k - 1), m.vec(b, k), -1);
    }
  });
}

void dgtsl(int nblk, int nb, double* a, double* b, const int* ipvt) {
  if (nblk < 1 || nb < 1) return;
  const std::size_t nb2 = static_cast<std::size_t>(nb) * static_cast<std::size_t>(nb);
  auto blk = [&](int k, int layer) {
    return a + nb2 * (static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(nblk) * (layer - 1));
  };
  auto bk = [&](int k) { return b + static_cast<std::size_t>(nb) * static_cast<std::size_t>(k - 1); };
  double* t = blk(nblk, 3);
  const Pivots piv{nb, const_cast<int*>(ipvt)};

  for (int k = 1; k <= nblk; ++k) {
    if (k >= 2) dgqmmv(nb, blk(k, 1), bk(k - 1), bk(k), -1);
    piv.solve(k, blk(k, 2), bk(k), 1, t);
  }
  for (int k = nblk - 1; k >= 1; --k) dgqmmv(nb, blk(k, 3), bk(k + 1), bk(k), -1);
}

}  // namespace pub
