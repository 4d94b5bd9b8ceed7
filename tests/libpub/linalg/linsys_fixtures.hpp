// Test matrices in the storages of the linear solvers, each with its assembled dense form.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace linsys_fixtures {

using Vec = std::vector<double>;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Rng {
 public:
  explicit Rng(unsigned seed) : g_(seed) {}
  double operator()() { return std::uniform_real_distribution<double>(-1.0, 1.0)(g_); }
  Vec vec(std::size_t n) {
    Vec v(n);
    for (double& x : v) x = (*this)();
    return v;
  }

 private:
  std::mt19937 g_;
};

// Dense column-major N x N matrix.
struct Dense {
  int n = 0;
  Vec a;
  explicit Dense(int n_) : n(n_), a(static_cast<std::size_t>(n_) * n_, 0.0) {}
  double& operator()(int i, int j) { return a[(i - 1) + static_cast<std::size_t>(j - 1) * n]; }
  double operator()(int i, int j) const { return a[(i - 1) + static_cast<std::size_t>(j - 1) * n]; }
  Vec mul(const Vec& x) const {
    Vec y(n, 0.0);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) y[i - 1] += (*this)(i, j) * x[j - 1];
    return y;
  }
  Vec tmul(const Vec& x) const {
    Vec y(n, 0.0);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) y[i - 1] += (*this)(j, i) * x[j - 1];
    return y;
  }
};

// Random dense matrix, made diagonally dominant when asked.
inline Dense random_dense(int n, Rng& rng, double diag = 0.0) {
  Dense d(n);
  for (double& v : d.a) v = rng();
  for (int i = 1; i <= n; ++i) d(i, i) += diag;
  return d;
}

// Random band matrix (zero outside the band) with a dominant diagonal.
inline Dense random_band(int n, int ml, int mu, Rng& rng, double diag = 0.0) {
  Dense d(n);
  for (int j = 1; j <= n; ++j)
    for (int i = std::max(1, j - mu); i <= std::min(n, j + ml); ++i) d(i, j) = rng();
  for (int i = 1; i <= n; ++i) d(i, i) += diag;
  return d;
}

// Band storage ABD(2*ML+MU+1, N) of a dense matrix; the fill-in rows hold NaN.
inline Vec to_band(const Dense& d, int ml, int mu) {
  const int lda = 2 * ml + mu + 1, m = ml + mu + 1;
  Vec abd(static_cast<std::size_t>(lda) * d.n, 0.0);
  for (int j = 1; j <= d.n; ++j) {
    for (int r = 1; r <= ml; ++r) abd[(r - 1) + static_cast<std::size_t>(j - 1) * lda] = kNaN;
    for (int i = std::max(1, j - mu); i <= std::min(d.n, j + ml); ++i)
      abd[(i - j + m - 1) + static_cast<std::size_t>(j - 1) * lda] = d(i, j);
  }
  return abd;
}

// Block-tridiagonal matrix T(NB,NB,NBLK,3), unused corner slots filled with NaN.
struct BlockTri {
  int nb, nblk;
  Vec t;
  BlockTri(int nb_, int nblk_) : nb(nb_), nblk(nblk_), t(static_cast<std::size_t>(3) * nb_ * nb_ * nblk_, 0.0) {}
  double* blk(int k, int layer) {
    return t.data() + static_cast<std::size_t>(nb) * nb * ((k - 1) + static_cast<std::size_t>(nblk) * (layer - 1));
  }
  const double* blk(int k, int layer) const {
    return t.data() + static_cast<std::size_t>(nb) * nb * ((k - 1) + static_cast<std::size_t>(nblk) * (layer - 1));
  }
  int n() const { return nb * nblk; }
};

// Adds block B (column-major NB x NB) at block position (row block rk, column block ck).
inline void put_block(Dense& d, int nb, int rk, int ck, const double* b, double scale = 1.0) {
  for (int c = 1; c <= nb; ++c)
    for (int r = 1; r <= nb; ++r)
      d((rk - 1) * nb + r, (ck - 1) * nb + c) += scale * b[(r - 1) + static_cast<std::size_t>(c - 1) * nb];
}

inline BlockTri random_blocktri(int nb, int nblk, Rng& rng, double diag) {
  BlockTri bt(nb, nblk);
  for (double& v : bt.t) v = rng();
  for (int k = 1; k <= nblk; ++k)
    for (int i = 0; i < nb; ++i) bt.blk(k, 2)[i + static_cast<std::size_t>(i) * nb] += diag;
  const std::size_t nb2 = static_cast<std::size_t>(nb) * nb;
  for (std::size_t i = 0; i < nb2; ++i) {
    bt.blk(1, 1)[i] = kNaN;
    bt.blk(nblk, 3)[i] = kNaN;
  }
  return bt;
}

inline Dense assemble(const BlockTri& bt) {
  Dense d(bt.n());
  for (int k = 1; k <= bt.nblk; ++k) {
    if (k >= 2) put_block(d, bt.nb, k, k - 1, bt.blk(k, 1));
    put_block(d, bt.nb, k, k, bt.blk(k, 2));
    if (k < bt.nblk) put_block(d, bt.nb, k, k + 1, bt.blk(k, 3));
  }
  return d;
}

// Block position (row, column) of the six ring couplings C1..C6.
inline void coupling_position(int j, int nblk, int& rk, int& ck) {
  const int pos[6][2] = {{nblk, 1}, {nblk - 1, 1}, {nblk, 2}, {1, nblk - 1}, {2, nblk}, {1, nblk}};
  rk = pos[j - 1][0];
  ck = pos[j - 1][1];
}

inline Dense assemble_ring(const BlockTri& bt, const Vec& c) {
  Dense d = assemble(bt);
  const std::size_t nb2 = static_cast<std::size_t>(bt.nb) * bt.nb;
  for (int j = 1; j <= 6; ++j) {
    int rk, ck;
    coupling_position(j, bt.nblk, rk, ck);
    put_block(d, bt.nb, rk, ck, c.data() + nb2 * (j - 1));
  }
  return d;
}

inline double max_abs_diff(const Vec& a, const Vec& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

// A spread of two threads for linsol's elimination from both ends (pub::linalg_spread).
inline int two_threads() { return 2; }
inline void on_threads(int parts, double, const std::function<void(int)>& job) {
  std::vector<std::thread> others;
  for (int part = 1; part < parts; ++part) others.emplace_back(job, part);
  job(0);
  for (std::thread& t : others) t.join();
}

}  // namespace linsys_fixtures
