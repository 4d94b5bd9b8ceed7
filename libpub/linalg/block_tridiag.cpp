// Block-tridiagonal factorisation and solution.
#include "linalg/block_tridiag.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "linalg/blas.hpp"
#include "linalg/block_products.hpp"
#include "linalg/spread.hpp"
#include "linalg/views.hpp"

namespace pub {

namespace {

constexpr int kOne = 1;

// Rank-one update of rows [r0, r0+nr) and columns [c0, c0+nc) of the N x N matrix m:
// m(r, c) -= x(r) * m(row, c), x given for the rows updated (row is not among them). Each entry
// becomes m(r, c) + x(r) * (-m(row, c)), and a column whose factor m(row, c) is zero is left as
// it is: the values of the reference BLAS's dger, without a library call per column (OpenBLAS
// makes one for each). The columns go four at a time, sharing the loads of x; where the
// processor has AVX2 a second copy with its wider registers is taken (no fused multiply-add, so
// the same values).
// (Not under the sanitizers: the copy's resolver runs before their run-time is set up.)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RF_NO_TARGET_CLONES
#endif
#endif
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !defined(RF_NO_TARGET_CLONES)
__attribute__((target_clones("avx2", "default")))
#endif
void eliminate(int n, double* m, int r0, int nr, int c0, int nc, const double* x, int row) {
  if (nr <= 0 || nc <= 0) return;
  Mat1<double> mm(m, n);
  std::array<double*, 4> col{};
  std::array<double, 4> f{};
  int k = 0;
  for (int c = c0; c < c0 + nc; ++c) {
    const double y = mm(row, c);
    if (y == 0.0) continue;
    col[static_cast<std::size_t>(k)] = mm.ptr(r0, c);
    f[static_cast<std::size_t>(k)] = -y;
    if (++k < 4) continue;
    double* __restrict c1 = col[0];
    double* __restrict c2 = col[1];
    double* __restrict c3 = col[2];
    double* __restrict c4 = col[3];
    for (int r = 0; r < nr; ++r) {
      const double xr = x[r];
      c1[r] += xr * f[0];
      c2[r] += xr * f[1];
      c3[r] += xr * f[2];
      c4[r] += xr * f[3];
    }
    k = 0;
  }
  for (int j = 0; j < k; ++j) {
    double* __restrict cj = col[static_cast<std::size_t>(j)];
    const double fj = f[static_cast<std::size_t>(j)];
    for (int r = 0; r < nr; ++r) cj[r] += x[r] * fj;
  }
}

}  // namespace

void dgqinv(int n, double* a_, double* ainv_, int& info) {
  info = 0;
  if (n <= 0) {
    info = 1;
    return;
  }
  Mat1<double> a(a_, n);
  Mat1<double> ainv(ainv_, n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) ainv(i, j) = i == j ? 1.0 : 0.0;
  }
  // Rows of AINV below the current one stay unit rows plus combinations of rows above;
  // columns beyond `wide` are zero in the rows already eliminated.
  int wide = 0;
  for (int i = 1; i <= n; ++i) {
    if (a(i, i) == 0.0) {
      if (i == n) {
        info = 1;
        return;
      }
      int r = i + 1;
      while (r <= n && a(r, i) == 0.0) ++r;
      if (r > n) {
        info = 1;
        return;
      }
      for (int c = i; c <= n; ++c) a(i, c) += a(r, c);
      for (int c = 1; c <= n; ++c) ainv(i, c) += ainv(r, c);
      wide = std::max(wide, r);
    }
    wide = std::max(wide, i);
    const double p = a(i, i);
    for (int c = i; c <= n; ++c) a(i, c) /= p;
    for (int c = 1; c <= n; ++c) ainv(i, c) /= p;
    // Rows below: AINV first and the columns right of i, while column i still holds the factors.
    eliminate(n, ainv_, i + 1, n - i, 1, wide, a.ptr(i + 1, i), i);
    eliminate(n, a_, i + 1, n - i, i + 1, n - i, a.ptr(i + 1, i), i);
    for (int r = i + 1; r <= n; ++r) a(r, i) -= a(r, i) * a(i, i);
  }
  for (int j = n; j >= 2; --j) {
    eliminate(n, ainv_, 1, j - 1, 1, n, a.ptr(1, j), j);
    eliminate(n, a_, 1, j - 1, j + 1, n - j, a.ptr(1, j), j);
    for (int r = 1; r <= j - 1; ++r) a(r, j) -= a(r, j) * a(j, j);
  }
  const int len = n * n;
  dcopy_(&len, ainv_, &kOne, a_, &kOne);
}

void dgtfa(int nblk, int nb, double* a, int& info) {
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

  dgqinv(nb, blk(1, 2), s, info);
  if (info >= 1) {
    info = 1;
    return;
  }
  dgqmmm(nb, blk(1, 2), blk(1, 3), s, 0);
  dgqmeq(nb, s, blk(1, 3));
  for (int k = 2; k <= nblk - 1; ++k) {
    dgqmmm(nb, blk(k, 1), blk(k - 1, 3), blk(k, 2), -1);
    dgqinv(nb, blk(k, 2), s, info);
    if (info > 0) {
      info = k;
      return;
    }
    dgqmmm(nb, blk(k, 2), blk(k, 3), s, 0);
    dgqmeq(nb, s, blk(k, 3));
  }
  dgqmmm(nb, blk(nblk, 1), blk(nblk - 1, 3), blk(nblk, 2), -1);
  dgqinv(nb, blk(nblk, 2), s, info);
  if (info > 0) info = nblk;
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
int eliminate_down(const Blocks& m, int last, double* s) {
  const int nb = m.nb;
  int info = 0;
  for (int k = 1; k <= last; ++k) {
    if (k >= 2) dgqmmm(nb, m.blk(k, 1), m.blk(k - 1, 3), m.blk(k, 2), -1);
    dgqinv(nb, m.blk(k, 2), s, info);
    if (info > 0) return k;
    dgqmmm(nb, m.blk(k, 2), m.blk(k, 3), s, 0);
    dgqmeq(nb, s, m.blk(k, 3));
  }
  return 0;
}

// Block rows NBLK..first eliminated upwards, the mirror of eliminate_down: layer 1 receives
// Q_k^-1 * L_k.
int eliminate_up(const Blocks& m, int first, double* s) {
  const int nb = m.nb;
  int info = 0;
  for (int k = m.nblk; k >= first; --k) {
    if (k < m.nblk) dgqmmm(nb, m.blk(k, 3), m.blk(k + 1, 1), m.blk(k, 2), -1);
    dgqinv(nb, m.blk(k, 2), s, info);
    if (info > 0) return k;
    dgqmmm(nb, m.blk(k, 2), m.blk(k, 1), s, 0);
    dgqmeq(nb, s, m.blk(k, 1));
  }
  return 0;
}

}  // namespace

void dgtfa_both_ends(int nblk, int nb, int split, double* a, int& info) {
  info = 0;
  if (nb < 1 || split < 1 || split > nblk - 2) {
    info = std::max(nblk, 0) + 1;
    return;
  }
  const Blocks m{nblk, nb, a};
  int failed[2] = {0, 0};
  const double cube = static_cast<double>(nb) * nb * nb;
  spread(2, 6.0 * cube * split, [&](int end) {
    failed[end] = end == 0 ? eliminate_down(m, split, m.blk(nblk, 3)) : eliminate_up(m, split + 2, m.blk(1, 1));
  });
  if (failed[0] > 0 || failed[1] > 0) {
    info = failed[0] > 0 ? failed[0] : failed[1];
    return;
  }
  const int r = split + 1;
  dgqmmm(nb, m.blk(r, 1), m.blk(split, 3), m.blk(r, 2), -1);
  dgqmmm(nb, m.blk(r, 3), m.blk(r + 1, 1), m.blk(r, 2), -1);
  dgqinv(nb, m.blk(r, 2), m.blk(nblk, 3), info);
  if (info > 0) info = r;
}

void dgtsl_both_ends(int nblk, int nb, int split, double* a, double* b) {
  if (nb < 1 || split < 1 || split > nblk - 2) return;
  const Blocks m{nblk, nb, a};
  const int r = split + 1;
  const double sweep = 2.0 * nb * nb * split;  // one block-vector product per row
  // Forward from each end into its scratch vector.
  spread(2, 2.0 * sweep, [&](int end) {
    double* t = end == 0 ? m.blk(nblk, 3) : m.blk(1, 1);
    const int from = end == 0 ? 1 : nblk, to = end == 0 ? split : r + 1, step = end == 0 ? 1 : -1;
    const int coupling = end == 0 ? 1 : 3;  // the block towards the end already solved
    for (int k = from;; k += step) {
      for (int i = 0; i < nb; ++i) t[i] = m.vec(b, k)[i];
      if (k != from) dgqmmv(nb, m.blk(k, coupling), m.vec(b, k - step), t, -1);
      dgqmmv(nb, m.blk(k, 2), t, m.vec(b, k), 0);
      if (k == to) break;
    }
  });
  // The meeting row.
  double* t = m.blk(nblk, 3);
  for (int i = 0; i < nb; ++i) t[i] = m.vec(b, r)[i];
  dgqmmv(nb, m.blk(r, 1), m.vec(b, split), t, -1);
  dgqmmv(nb, m.blk(r, 3), m.vec(b, r + 1), t, -1);
  dgqmmv(nb, m.blk(r, 2), t, m.vec(b, r), 0);
  // Back from the meeting row to each end.
  spread(2, sweep, [&](int end) {
    if (end == 0) {
      for (int k = split; k >= 1; --k) dgqmmv(nb, m.blk(k, 3), m.vec(b, k + 1), m.vec(b, k), -1);
    } else {
      for (int k = r + 1; k <= nblk; ++k) dgqmmv(nb, m.blk(k, 1), m.vec(b, k - 1), m.vec(b, k), -1);
    }
  });
}

void dgtsl(int nblk, int nb, double* a, double* b) {
  if (nblk < 1 || nb < 1) return;
  const std::size_t nb2 = static_cast<std::size_t>(nb) * static_cast<std::size_t>(nb);
  auto blk = [&](int k, int layer) {
    return a + nb2 * (static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(nblk) * (layer - 1));
  };
  auto bk = [&](int k) { return b + static_cast<std::size_t>(nb) * static_cast<std::size_t>(k - 1); };
  double* t = blk(nblk, 3);

  for (int i = 0; i < nb; ++i) t[i] = bk(1)[i];
  dgqmmv(nb, blk(1, 2), t, bk(1), 0);
  for (int k = 2; k <= nblk; ++k) {
    for (int i = 0; i < nb; ++i) t[i] = bk(k)[i];
    dgqmmv(nb, blk(k, 1), bk(k - 1), t, -1);
    dgqmmv(nb, blk(k, 2), t, bk(k), 0);
  }
  for (int k = nblk - 1; k >= 1; --k) dgqmmv(nb, blk(k, 3), bk(k + 1), bk(k), -1);
}

}  // namespace pub
