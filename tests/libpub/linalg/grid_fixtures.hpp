// Two-dimensional block grids in the storages of the grid solvers, each with its dense form.
#pragma once

#include <cstddef>
#include <vector>

#include "linsys_fixtures.hpp"

namespace grid_fixtures {

using linsys_fixtures::Dense;
using linsys_fixtures::kNaN;
using linsys_fixtures::Rng;
using linsys_fixtures::Vec;

inline std::size_t z(int v) { return static_cast<std::size_t>(v); }

// Block k (1-based) of layer t of a block-tridiagonal array of nblk blocks starting at p.
inline double* tri_block(double* p, int nb, int nblk, int k, int t) {
  return p + z(nb) * z(nb) * (z(k - 1) + z(nblk) * z(t - 1));
}

// Adds the block-tridiagonal matrix T (nblk blocks) with its rows at block row r0+k and its
// columns at block column c0+k (k = 1..nblk, column shifted by -1/0/+1 per layer).
inline void put_tri(Dense& d, int nb, int nblk, double* t, int r0, int c0) {
  for (int k = 1; k <= nblk; ++k) {
    if (k >= 2) linsys_fixtures::put_block(d, nb, r0 + k, c0 + k - 1, tri_block(t, nb, nblk, k, 1));
    linsys_fixtures::put_block(d, nb, r0 + k, c0 + k, tri_block(t, nb, nblk, k, 2));
    if (k < nblk) linsys_fixtures::put_block(d, nb, r0 + k, c0 + k + 1, tri_block(t, nb, nblk, k, 3));
  }
}

// Random block-tridiagonal lines, the unused corner slots NaN, diag added on the diagonal.
inline Vec random_lines(int nb, int l, int lines, Rng& rng, double scale, double diag) {
  Vec v(3 * z(nb) * z(nb) * z(l) * z(lines));
  for (double& x : v) x = scale * rng();
  const std::size_t len = 3 * z(nb) * z(nb) * z(l), nb2 = z(nb) * z(nb);
  for (int j = 0; j < lines; ++j) {
    double* t = v.data() + len * z(j);
    for (std::size_t i = 0; i < nb2; ++i) {
      tri_block(t, nb, l, 1, 1)[i] = kNaN;
      tri_block(t, nb, l, l, 3)[i] = kNaN;
    }
    for (int k = 1; k <= l; ++k)
      for (int i = 0; i < nb; ++i) tri_block(t, nb, l, k, 2)[z(i) * z(nb + 1)] += diag;
  }
  return v;
}

// Five-point block grid: S (couplings line m+1 to m), D (line matrices), U (line m to m+1).
struct Grid5 {
  int nb, l, m;
  Vec s, d, u;
  int n() const { return nb * l * m; }
  std::size_t line_blocks() const { return z(nb) * z(nb) * z(l); }
  // The structure-3 array: S, D, U; for a single line D padded to the declared length.
  Vec packed() const {
    Vec a = s;
    a.insert(a.end(), d.begin(), d.end());
    a.insert(a.end(), u.begin(), u.end());
    if (m == 1) a.resize(5 * line_blocks(), kNaN);
    return a;
  }
  Dense dense() {
    Dense a(n());
    for (int j = 1; j <= m; ++j) put_tri(a, nb, l, d.data() + 3 * line_blocks() * z(j - 1), l * (j - 1), l * (j - 1));
    for (int j = 1; j < m; ++j) {
      for (int k = 1; k <= l; ++k) {
        const std::size_t off = line_blocks() * z(j - 1) + z(nb) * z(nb) * z(k - 1);
        linsys_fixtures::put_block(a, nb, k + l * j, k + l * (j - 1), s.data() + off);
        linsys_fixtures::put_block(a, nb, k + l * (j - 1), k + l * j, u.data() + off);
      }
    }
    return a;
  }
};

inline Grid5 random_grid5(int nb, int l, int m, Rng& rng, double diag) {
  Grid5 g{nb, l, m, {}, {}, {}};
  const std::size_t cpl = g.line_blocks() * z(m > 1 ? m - 1 : 0);
  g.s.resize(cpl);
  g.u.resize(cpl);
  for (double& x : g.s) x = 0.5 * rng();
  for (double& x : g.u) x = 0.5 * rng();
  g.d = random_lines(nb, l, m, rng, 1.0, diag);
  return g;
}

// Nine-point line structure: A (tridiagonal couplings line m+1 to m), B (lines), C (m to m+1).
struct Lines9 {
  int nb, l, m;
  Vec a, b, c;
  int n() const { return nb * l * m; }
  Dense dense() {
    Dense d(n());
    const std::size_t len = 3 * z(nb) * z(nb) * z(l);
    for (int j = 1; j <= m; ++j) put_tri(d, nb, l, b.data() + len * z(j - 1), l * (j - 1), l * (j - 1));
    for (int j = 1; j < m; ++j) {
      put_tri(d, nb, l, a.data() + len * z(j - 1), l * j, l * (j - 1));
      put_tri(d, nb, l, c.data() + len * z(j - 1), l * (j - 1), l * j);
    }
    return d;
  }
};

inline Lines9 random_lines9(int nb, int l, int m, Rng& rng, double diag) {
  const int gaps = m > 1 ? m - 1 : 1;
  return Lines9{nb,
                l,
                m,
                random_lines(nb, l, gaps, rng, 0.3, 0.0),
                random_lines(nb, l, m, rng, 1.0, diag),
                random_lines(nb, l, gaps, rng, 0.3, 0.0)};
}

// Nine-point block grid in the nine-group storage.
struct Grid9 {
  enum Group { SW, SS, SE, WW, CC, EE, NW, NN, NE };
  int nb, nx, ny;
  Vec a;
  int np() const { return nx * ny; }
  int nq() const { return np() - nx; }
  int n() const { return nb * np(); }
  int offset(int g) const {
    const int off[9] = {-(nx + 1), -nx, -(nx - 1), -1, 0, 1, nx - 1, nx, nx + 1};
    return off[g];
  }
  int base(int g) const {
    const int q = nq(), p = np();
    const int b[9] = {-nx - 1,       q - 1 - nx,        2 * q - nx,       3 * q, 3 * q + p, 3 * q + 2 * p,
                      3 * q + 3 * p, 4 * q + 3 * p + 1, 5 * q + 3 * p + 1};
    return b[g];
  }
  bool has(int g, int p) const {
    const int lo[9] = {nx + 2, nx + 1, nx, 2, 1, 1, 1, 1, 1};
    const int hi[9] = {np(), np(), np(), np(), np(), np() - 1, nq() + 1, nq(), nq() - 1};
    return p >= lo[g] && p <= hi[g];
  }
  double* blk(int g, int p) { return a.data() + z(nb) * z(nb) * z(base(g) + p - 1); }
  Dense dense() {
    Dense d(n());
    for (int g = 0; g < 9; ++g)
      for (int p = 1; p <= np(); ++p)
        if (has(g, p)) linsys_fixtures::put_block(d, nb, p, p + offset(g), blk(g, p));
    return d;
  }
};

// Random nine-point grid; groups not in `groups` (a mask over SW..NE) stay zero.
inline Grid9 random_grid9(int nb, int nx, int ny, Rng& rng, double diag, unsigned groups = 0x1ff) {
  Grid9 g{nb, nx, ny, {}};
  g.a.assign(z(nb) * z(nb) * z(3 * g.np() + 6 * g.nq()), 0.0);
  for (int grp = 0; grp < 9; ++grp) {
    for (int p = 1; p <= g.np(); ++p) {
      if (!g.has(grp, p) || !(groups & (1u << grp))) continue;
      double* b = g.blk(grp, p);
      for (int i = 0; i < nb * nb; ++i) b[i] = (grp == Grid9::CC ? 1.0 : 0.3) * rng();
      if (grp == Grid9::CC)
        for (int i = 0; i < nb; ++i) b[z(i) * z(nb + 1)] += diag;
    }
  }
  const std::size_t nb2 = z(nb) * z(nb);
  for (std::size_t i = 0; i < nb2; ++i) {
    g.blk(Grid9::WW, 1)[i] = kNaN;
    g.blk(Grid9::EE, g.np())[i] = kNaN;
  }
  return g;
}

}  // namespace grid_fixtures
