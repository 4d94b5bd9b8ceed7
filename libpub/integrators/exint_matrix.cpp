// Iteration matrices and scaling of the extrapolation integrator.
#include "integrators/exint_matrix.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "linalg/spread.hpp"
#include "linalg/views.hpp"

namespace pub {

namespace {

using Index = std::ptrdiff_t;

// Element (r, c) of an NB x NB block.
double* elem(double* blk, int nb, int r, int c) { return blk + (r - 1) + static_cast<Index>(nb) * (c - 1); }

// Block k of layer t of a block-tridiagonal array A(NB,NB,NBLK,3).
template <class T>
T* tri_block(T* a, int nb, int nblk, int k, int t) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  return a + nb2 * ((k - 1) + static_cast<Index>(nblk) * (t - 1));
}

// Block p of layer t of line (gap) q in line blocks A(NB,NB,L,3,*).
template <class T>
T* line_block(T* a, int nb, int l, int p, int t, int q) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  return a + nb2 * ((p - 1) + static_cast<Index>(l) * ((t - 1) + 3 * static_cast<Index>(q - 1)));
}

// Block p of gap q in single blocks A(NB,NB,L,*).
template <class T>
T* gap_block(T* a, int nb, int l, int p, int q) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  return a + nb2 * ((p - 1) + static_cast<Index>(l) * (q - 1));
}

// dst := g * src over one block.
void copy_block(double* dst, const double* src, int nb, double g) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  for (Index k = 0; k < nb2; ++k) dst[k] = g * src[k];
}

// Element (rr, c) of a block times r(col)/r(row), the block sitting at rows rowbase+1..,
// columns colbase+1.. of the whole matrix.
void scale_block(double* blk, int nb, int rowbase, int colbase, const double* r) {
  for (int c = 1; c <= nb; ++c) {
    for (int rr = 1; rr <= nb; ++rr) *elem(blk, nb, rr, c) *= r[colbase + c - 1] / r[rowbase + rr - 1];
  }
}

// Line, point and component (all 1-based) of unknown i on a grid of L points with NB unknowns.
struct GridPos {
  int line, point, comp;
};
GridPos locate(int i, int nb, int l) {
  int z = i - 1;
  GridPos g{};
  g.line = z / (nb * l) + 1;
  z -= nb * l * (g.line - 1);
  g.point = z / nb + 1;
  g.comp = z - nb * (g.point - 1) + 1;
  return g;
}

// Adds the variable and then the constant B list through `at`, which returns the element of
// AITM for (i, j) or nullptr when the position lies outside the structure.
template <class At>
void add_lists(At at, int n, const double* yscal, int nzv, const double* bv, const int* irv, const int* icv,
               int nzc, const double* bc, const int* irc, const int* icc, int& ierr) {
  ierr = 0;
  auto add = [&](const double* val, const int* ir, const int* ic, int count, int offset) {
    for (int l = 1; l <= count; ++l) {
      const int i = ir[l - 1], j = ic[l - 1];
      double* p = (i >= 1 && i <= n && j >= 1 && j <= n) ? at(i, j) : nullptr;
      if (!p) {
        ierr = offset + l;
        return false;
      }
      *p += val[l - 1] * yscal[j - 1] / yscal[i - 1];
    }
    return true;
  };
  if (add(bv, irv, icv, nzv, 0)) add(bc, irc, icc, nzc, nzv);
}

// Position (i, j) in a block-tridiagonal array, or nullptr outside the three layers.
double* tri_at(double* a, int nb, int nblk, int i, int j) {
  const int rb = (i - 1) / nb + 1, cb = (j - 1) / nb + 1;
  const int t = cb - rb + 2;
  if (t < 1 || t > 3 || rb > nblk || cb > nblk) return nullptr;
  return elem(tri_block(a, nb, nblk, rb, t), nb, i - nb * (rb - 1), j - nb * (cb - 1));
}

// Words of a block-tridiagonal array from which its copy is taken in stretches side by side.
constexpr double kSpreadCopyWords = 1.0e5;

// Copies g times the blocks in use of a block-tridiagonal array; a large one in stretches of
// block rows side by side (linalg_spread), each block as one thread would copy it.
void copy_tri(double* dst, const double* src, int nb, int nblk, double g) {
  const double words = 3.0 * nb * nb * nblk;
  const int parts = words < kSpreadCopyWords ? 1 : std::min(spread_threads(), nblk);
  spread(parts, words / parts, [&](int part) {
    const int first = 1 + nblk * part / parts, last = nblk * (part + 1) / parts;
    for (int k = first; k <= last; ++k) {
      if (k >= 2) copy_block(tri_block(dst, nb, nblk, k, 1), tri_block(src, nb, nblk, k, 1), nb, g);
      copy_block(tri_block(dst, nb, nblk, k, 2), tri_block(src, nb, nblk, k, 2), nb, g);
      if (k <= nblk - 1) copy_block(tri_block(dst, nb, nblk, k, 3), tri_block(src, nb, nblk, k, 3), nb, g);
    }
  });
}

// Scales the blocks in use of a block-tridiagonal array whose unknowns start after `base`.
void scale_tri(double* a, int nb, int nblk, int base, const double* r) {
  for (int k = 1; k <= nblk; ++k) {
    const int row = base + nb * (k - 1);
    if (k >= 2) scale_block(tri_block(a, nb, nblk, k, 1), nb, row, row - nb, r);
    scale_block(tri_block(a, nb, nblk, k, 2), nb, row, row, r);
    if (k <= nblk - 1) scale_block(tri_block(a, nb, nblk, k, 3), nb, row, row + nb, r);
  }
}

// The nine block diagonals of the nine-point storage: offset (column - row block), base
// and the block rows held.
struct Diagonal {
  int offset, base, first, last;
};
struct NineDiagonals {
  Diagonal sw, ss, se, ww, cc, ee, nw, nn, ne;
};
NineDiagonals nine_diagonals(int nx, int np) {
  const int nq = np - nx;
  return {{-(nx + 1), -nx - 1, nx + 2, np},
          {-nx, nq - 1 - nx, nx + 1, np},
          {-(nx - 1), 2 * nq - nx, nx, np},
          {-1, 3 * nq, 1, np},
          {0, 3 * nq + np, 1, np},
          {1, 3 * nq + 2 * np, 1, np},
          {nx - 1, 3 * nq + 3 * np, 1, nq + 1},
          {nx, 4 * nq + 3 * np + 1, 1, nq},
          {nx + 1, 5 * nq + 3 * np + 1, 1, nq - 1}};
}

// Block of block row rb in a diagonal, or nullptr when the diagonal holds no such row.
double* diag_block(double* a, int nb, const Diagonal& dg, int rb) {
  if (rb < dg.first || rb > dg.last) return nullptr;
  return a + static_cast<Index>(nb) * nb * (dg.base + rb - 1);
}

void ditmat(int n, double g, const double* ajac, double* aitm) {
  const Index nn = static_cast<Index>(n) * n;
  for (Index k = 0; k < nn; ++k) aitm[k] = g * ajac[k];
}

void bitmat(int n, int ml, int mu, int mbh, double g, const double* ajac, double* aitm) {
  const int mbj = ml + mu + 1;
  Mat1<const double> jb(ajac, mbj);
  Mat1<double> abd(aitm, mbh);
  for (int k = 1; k <= n; ++k) {
    for (int r = 1; r <= mbj; ++r) abd(ml + r, k) = g * jb(r, k);
  }
}

void pitmat(int nb, int l, int m, double g, const double* ajac, double* aitm) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  const int nd2m = m == 1 ? 1 : m - 1;
  const double* js = ajac;
  const double* jd = ajac + nb2 * l * nd2m;
  const double* ju = jd + 3 * nb2 * l * m;
  double* as = aitm;
  double* ad = aitm + nb2 * l * (m - 1);
  double* au = ad + 3 * nb2 * l * m;
  for (int q = 1; q <= m; ++q) copy_tri(ad + 3 * nb2 * l * (q - 1), jd + 3 * nb2 * l * (q - 1), nb, l, g);
  if (m > 1) {
    const Index gap = nb2 * l * (m - 1);
    for (Index k = 0; k < gap; ++k) {
      as[k] = g * js[k];
      au[k] = g * ju[k];
    }
  }
}

// Five-point placement of (i, j) in AITM (parts S, D, U with M-1 gaps).
double* five_at(double* aitm, int nb, int l, int m, int i, int j) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  double* as = aitm;
  double* ad = aitm + nb2 * l * (m - 1);
  double* au = ad + 3 * nb2 * l * m;
  const GridPos pi = locate(i, nb, l), pj = locate(j, nb, l);
  if (pi.line > m || pj.line > m) return nullptr;
  if (pi.line == pj.line) {
    if (std::abs(pj.point - pi.point) > 1) return nullptr;
    return elem(line_block(ad, nb, l, pi.point, pj.point - pi.point + 2, pi.line), nb, pi.comp, pj.comp);
  }
  if (pi.point != pj.point) return nullptr;
  if (pj.line == pi.line - 1) return elem(gap_block(as, nb, l, pj.point, pj.line), nb, pi.comp, pj.comp);
  if (pj.line == pi.line + 1) return elem(gap_block(au, nb, l, pi.point, pi.line), nb, pi.comp, pj.comp);
  return nullptr;
}

// Clears the line-block slots that couple a point beyond the ends of its line.
void clear_line_ends(double* a, int nb, int l, int count) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  for (int q = 1; q <= count; ++q) {
    std::fill(line_block(a, nb, l, 1, 1, q), line_block(a, nb, l, 1, 1, q) + nb2, 0.0);
    std::fill(line_block(a, nb, l, l, 3, q), line_block(a, nb, l, l, 3, q) + nb2, 0.0);
  }
}

void xitmat(int nb, int l, int m, double g, double* ajac, double* aitm) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  const int nd2m = m == 1 ? 1 : m - 1;
  const int np = l * m;
  const NineDiagonals dg = nine_diagonals(l, np);
  double* js = ajac;
  double* jd = ajac + 3 * nb2 * l * nd2m;
  double* ju = jd + 3 * nb2 * l * m;
  clear_line_ends(js, nb, l, m - 1);
  clear_line_ends(jd, nb, l, m);
  clear_line_ends(ju, nb, l, m - 1);
  std::fill(aitm, aitm + nb2 * (3 * static_cast<Index>(np) + 6 * static_cast<Index>(np - l)), 0.0);
  auto move = [&](const double* src, const Diagonal& d, int rb) {
    if (double* dst = diag_block(aitm, nb, d, rb)) copy_block(dst, src, nb, g);
  };
  for (int q = 1; q <= m; ++q) {
    for (int p = 1; p <= l; ++p) {
      const int rb = p + l * (q - 1);
      move(line_block(jd, nb, l, p, 1, q), dg.ww, rb);
      move(line_block(jd, nb, l, p, 2, q), dg.cc, rb);
      move(line_block(jd, nb, l, p, 3, q), dg.ee, rb);
      if (q < m) {
        // gap q: rows of line q+1 (part S), rows of line q (part U)
        move(line_block(js, nb, l, p, 1, q), dg.sw, rb + l);
        move(line_block(js, nb, l, p, 2, q), dg.ss, rb + l);
        move(line_block(js, nb, l, p, 3, q), dg.se, rb + l);
        move(line_block(ju, nb, l, p, 1, q), dg.nw, rb);
        move(line_block(ju, nb, l, p, 2, q), dg.nn, rb);
        move(line_block(ju, nb, l, p, 3, q), dg.ne, rb);
      }
    }
  }
}

// Nine-point placement of (i, j) in the nine block diagonals.
double* nine_at(double* aitm, int nb, int l, int m, int i, int j) {
  const NineDiagonals dg = nine_diagonals(l, l * m);
  const int rb = (i - 1) / nb + 1, cb = (j - 1) / nb + 1;
  const int d = cb - rb;
  for (const Diagonal* g : {&dg.cc, &dg.ww, &dg.ee, &dg.ss, &dg.nn, &dg.sw, &dg.se, &dg.nw, &dg.ne}) {
    if (g->offset != d) continue;
    double* blk = diag_block(aitm, nb, *g, rb);
    if (!blk) return nullptr;
    return elem(blk, nb, i - nb * (rb - 1), j - nb * (cb - 1));
  }
  return nullptr;
}

// Nine-point placement of (i, j) in the line-block arrangement (M-1 gaps in S and U).
double* nine_line_at(double* aitm, int nb, int l, int m, int i, int j) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  const int nd2m = m == 1 ? 1 : m - 1;
  double* as = aitm;
  double* ad = aitm + 3 * nb2 * l * nd2m;
  double* au = ad + 3 * nb2 * l * m;
  const GridPos pi = locate(i, nb, l), pj = locate(j, nb, l);
  if (pi.line > m || pj.line > m || std::abs(pj.point - pi.point) > 1) return nullptr;
  const int t = pj.point - pi.point + 2;
  if (pi.line == pj.line) return elem(line_block(ad, nb, l, pi.point, t, pi.line), nb, pi.comp, pj.comp);
  if (pj.line == pi.line - 1) return elem(line_block(as, nb, l, pi.point, t, pj.line), nb, pi.comp, pj.comp);
  if (pj.line == pi.line + 1) return elem(line_block(au, nb, l, pi.point, t, pi.line), nb, pi.comp, pj.comp);
  return nullptr;
}

void titmat(int nb, int nblk, double g, const double* ajac, double* aitm) { copy_tri(aitm, ajac, nb, nblk, g); }

void citmat(int nb, int nblk, double g, const double* ajac, double* aitm) {
  copy_tri(aitm, ajac, nb, nblk, g);
  const Index off = 3 * static_cast<Index>(nb) * nb * nblk;
  const Index nc = 6 * static_cast<Index>(nb) * nb;
  for (Index k = 0; k < nc; ++k) aitm[off + k] = g * ajac[off + k];
}

void tjscal(int nb, int nblk, const double* r, double* ajac) { scale_tri(ajac, nb, nblk, 0, r); }

void djscal(int n, const double* r, double* ajac) {
  Mat1<double> a(ajac, n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) a(i, j) *= r[j - 1] / r[i - 1];
  }
}

void bjscal(int n, int ml, int mu, int ldj, const double* r, double* ajac) {
  const int mb = ml + mu + 1;
  Mat1<double> a(ajac, ldj);
  for (int g = 1; g <= mb; ++g) {
    for (int j = g; j <= n; j += mb) {
      for (int i = std::max(1, j - mu); i <= std::min(n, j + ml); ++i) a(ldj - mb + i - j + mu + 1, j) *= r[j - 1] / r[i - 1];
    }
  }
}

void pjscal(int nb, int l, int m, const double* r, double* ajac) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  const int nd2m = m == 1 ? 1 : m - 1;
  double* js = ajac;
  double* jd = ajac + nb2 * l * nd2m;
  double* ju = jd + 3 * nb2 * l * m;
  const int line = nb * l;
  for (int q = 1; q <= m - 1; ++q) {
    for (int p = 1; p <= l; ++p) {
      const int at = nb * (p - 1) + line * (q - 1);
      scale_block(gap_block(js, nb, l, p, q), nb, at + line, at, r);
      scale_block(gap_block(ju, nb, l, p, q), nb, at, at + line, r);
    }
  }
  for (int q = 1; q <= m; ++q) scale_tri(jd + 3 * nb2 * l * (q - 1), nb, l, line * (q - 1), r);
}

void njscal(int nb, int l, int m, const double* r, double* ajac) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  const int nd2m = m == 1 ? 1 : m - 1;
  double* js = ajac;
  double* jd = ajac + 3 * nb2 * l * nd2m;
  double* ju = jd + 3 * nb2 * l * m;
  const int line = nb * l;
  // Part a, line or gap q: rows on line q + drow, columns on line q + dcol.
  auto scale_part = [&](double* a, int count, int drow, int dcol) {
    for (int q = 1; q <= count; ++q) {
      for (int p = 1; p <= l; ++p) {
        for (int t = 1; t <= 3; ++t) {
          const int pc = p + t - 2;
          if (pc < 1 || pc > l) continue;
          scale_block(line_block(a, nb, l, p, t, q), nb, nb * (p - 1) + line * (q - 1 + drow),
                      nb * (pc - 1) + line * (q - 1 + dcol), r);
        }
      }
    }
  };
  scale_part(js, m - 1, 1, 0);
  scale_part(jd, m, 0, 0);
  scale_part(ju, m - 1, 0, 1);
}

void cjscal(int nb, int nblk, const double* r, double* ajac) {
  const Index nb2 = static_cast<Index>(nb) * nb;
  scale_tri(ajac, nb, nblk, 0, r);
  double* c = ajac + 3 * nb2 * nblk;
  const int rows[6] = {nblk, nblk - 1, nblk, 1, 2, 1};
  const int cols[6] = {1, 1, 2, nblk - 1, nblk, nblk};
  for (int q = 0; q < 6; ++q) scale_block(c + nb2 * q, nb, nb * (rows[q] - 1), nb * (cols[q] - 1), r);
}

}  // namespace

void itmat(const int* matdes, int n, double g, int ljac, double* ajac, const double* yscal, int nzv, int ldv,
           const double* bv, const int* irv, const int* icv, int nzc, int ldc, const double* bc, const int* irc,
           const int* icc, int litm, double* aitm, int& ierr) {
  (void)ljac;
  (void)ldv;
  (void)ldc;
  (void)litm;
  ierr = 0;
  const int type = matdes[0];
  const int s3 = matdes[2], s4 = matdes[3], s5 = matdes[4];
  auto lists = [&](auto at) { add_lists(at, n, yscal, nzv, bv, irv, icv, nzc, bc, irc, icc, ierr); };
  switch (type) {
    case 0:
      ditmat(n, g, ajac, aitm);
      lists([&](int i, int j) { return aitm + (i - 1) + static_cast<Index>(n) * (j - 1); });
      return;
    case 1: {
      const int ml = s3, mu = s4, mbh = s5;
      bitmat(n, ml, mu, mbh, g, ajac, aitm);
      lists([&](int i, int j) -> double* {
        if (i - j > ml || j - i > mu) return nullptr;
        return aitm + (i - j + ml + mu) + static_cast<Index>(mbh) * (j - 1);
      });
      return;
    }
    case 2:
      titmat(s3, s4, g, ajac, aitm);
      lists([&](int i, int j) { return tri_at(aitm, s3, s4, i, j); });
      return;
    case 3:
      pitmat(s3, s4, s5, g, ajac, aitm);
      lists([&](int i, int j) { return five_at(aitm, s3, s4, s5, i, j); });
      return;
    case 4:
      xitmat(s3, s4, s5, g, ajac, aitm);
      lists([&](int i, int j) { return nine_at(aitm, s3, s4, s5, i, j); });
      return;
    case 5:
      citmat(s3, s4, g, ajac, aitm);
      lists([&](int i, int j) { return tri_at(aitm, s3, s4, i, j); });
      return;
    default:
      return;
  }
}

void nitmat(const int* matdes, int n, double g, int ljac, const double* ajac, const double* yscal, int nzv,
            int ldv, const double* bv, const int* irv, const int* icv, int nzc, int ldc, const double* bc,
            const int* irc, const int* icc, int litm, double* aitm, int& ierr) {
  (void)ljac;
  (void)ldv;
  (void)ldc;
  (void)litm;
  const int nb = matdes[2], l = matdes[3], m = matdes[4];
  const int nd2m = m == 1 ? 1 : m - 1;
  const Index len = 3 * static_cast<Index>(nb) * nb * l * (2 * static_cast<Index>(nd2m) + m);
  for (Index k = 0; k < len; ++k) aitm[k] = g * ajac[k];
  add_lists([&](int i, int j) { return nine_line_at(aitm, nb, l, m, i, j); }, n, yscal, nzv, bv, irv, icv, nzc, bc,
            irc, icc, ierr);
}

void scajac(int id, const int* matdes, int n, const double* r, int ljac, double* ajac) {
  (void)id;
  (void)ljac;
  switch (matdes[0]) {
    case 0:
      djscal(n, r, ajac);
      return;
    case 1:
      bjscal(n, matdes[2], matdes[3], matdes[5], r, ajac);
      return;
    case 2:
      tjscal(matdes[2], matdes[3], r, ajac);
      return;
    case 3:
      pjscal(matdes[2], matdes[3], matdes[4], r, ajac);
      return;
    case 4:
      njscal(matdes[2], matdes[3], matdes[4], r, ajac);
      return;
    case 5:
      cjscal(matdes[2], matdes[3], r, ajac);
      return;
    default:
      return;
  }
}

void scaset(int n, int isw, const double* atol, const double* y, double* yscal) {
  for (int i = 0; i < n; ++i) yscal[i] = std::max(std::fabs(y[i]), isw == 0 ? atol[0] : atol[i]);
}

}  // namespace pub
