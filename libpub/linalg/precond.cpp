// Preconditioners and matrix products of the preconditioned iteration.
#include "linalg/precond.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "linalg/block_products.hpp"
#include "linalg/block_tridiag.hpp"
#include "linalg/grid9.hpp"
#include "linalg/linpac.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

using G = Grid9;

// Turns a size or index into an unsigned count with negative values clamped to 0, so copies and
// fills of such a length do nothing.
std::size_t sz(long long v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

// Ordered by ascending block column, from p-nx-1 to p+nx+1. The products and row sums add in this
// order, so changing it can change the rounding of the results.
constexpr G::Group kGroups[9] = {G::SW, G::SS, G::SE, G::WW, G::CC, G::EE, G::NW, G::NN, G::NE};

// Factorises NBLK consecutive NB x NB blocks of p with dgefa; false at the first singular one.
bool factor_blocks(int nb, int nblk, double* p, int* ipvt) {
  const std::size_t nb2 = sz(nb) * sz(nb);
  for (int k = 1; k <= nblk; ++k) {
    int info = 0;
    dgefa(p + nb2 * sz(k - 1), nb, nb, ipvt + sz(nb) * sz(k - 1), info);
    // The blocks after a singular one stay unfactorised, so p must not be used for solving after
    // false.
    if (info >= 1) return false;
  }
  return true;
}

// Solves each diagonal block with its dgefa factors.
void solve_blocks(int nb, int nblk, const double* p, const int* ipvt, double* z) {
  const std::size_t nb2 = sz(nb) * sz(nb);
  for (int k = 1; k <= nblk; ++k) {
    // Job 0 solves with the block itself, not its transpose, and overwrites that part of z.
    dgesl(p + nb2 * sz(k - 1), nb, nb, ipvt + sz(nb) * sz(k - 1), z + sz(nb) * sz(k - 1), 0);
  }
}

}  // namespace

// Checks the sizes, works out the storage for the chosen kind, and only then fills rw, which
// dtprec later reads with the same kprec. For nb = 2, nblk = 10 and n = 20 the lengths are 20
// words for kind 2, 40 for kind 3 and 120 for kind 4.
void dtprei(int kprec, int nb, int nblk, int n, int lt, const double* a, int lrw, int& start, double* rw, int* ipvt,
            int& ifail) {
  (void)lt;
  ifail = 0;
  if (kprec < 1 || kprec > 4 || nb < 1 || nblk < 1 || static_cast<long long>(nb) * nblk != n) {
    ifail = -8;
    return;
  }
  if (kprec == 1) {
    start = 1;
    return;
  }
  const long long nb2 = static_cast<long long>(nb) * nb;
  const long long len = kprec == 2 ? n : kprec == 3 ? nb2 * nblk : 3 * nb2 * nblk;
  // Set before the space check, so after a -8 for a short rw the caller finds the needed length
  // here, capped at INT_MAX.
  start = static_cast<int>(std::min<long long>(len, INT_MAX));
  if (len > lrw) {
    ifail = -8;
    return;
  }
  switch (kprec) {
    case 2:
      trirsu(nb, nblk, a, rw);
      break;
    case 3:
      // The diagonal blocks are the second of the three layers, hence the range from nb2*nblk to
      // 2*nb2*nblk.
      std::copy(a + sz(nb2 * nblk), a + sz(2 * nb2 * nblk), rw);
      if (!factor_blocks(nb, nblk, rw, ipvt)) ifail = -4;
      break;
    default: {
      // The first block of the lower layer lies outside the matrix and is not copied. The coupling
      // blocks start at 3*nb2*nblk, past the copied range, so this preconditioner leaves them out.
      std::copy(a + sz(nb2), a + sz(3 * nb2 * nblk), rw + sz(nb2));
      int info = 0;
      dgtfa(nblk, nb, rw, info);
      if (info != 0) ifail = -4;
    }
  }
}

void dnprei(int kprec, int nb, int nx, int np, int n, int la, const double* a, int lrw, int& start, double* rw,
            int* ipvt, int& ifail) {
  ifail = 0;
  const Grid9 g(nb, nx, np);
  const long long nb2 = static_cast<long long>(nb) * nb;
  // Kind 5 copies and factorises the whole array, so la must cover all the blocks of the grid; the
  // other kinds do not test la.
  if (kprec < 1 || kprec > 5 || !g.valid() || static_cast<long long>(nb) * np != n ||
      (kprec == 5 && la < g.blocks() * nb2)) {
    ifail = -8;
    return;
  }
  if (kprec == 1) {
    start = 1;
    return;
  }
  const long long len = kprec == 2 ? n : kprec == 3 ? nb2 * np : kprec == 4 ? 3 * nb2 * np : la;
  start = static_cast<int>(std::min<long long>(len, INT_MAX));
  if (len > lrw) {
    ifail = -8;
    return;
  }
  switch (kprec) {
    case 2:
      nonrsu(nb, nx, np, a, rw);
      break;
    case 3:
      std::copy(a + g.at(G::CC, 1), a + g.at(G::CC, 1) + sz(nb2 * np), rw);
      if (!factor_blocks(nb, np, rw, ipvt)) ifail = -4;
      break;
    case 4: {
      // WW(2) .. EE(NP) are consecutive: the three layers of a block-tridiagonal matrix.
      std::copy(a + g.at(G::WW, 2), a + g.at(G::EE, np) + nb2, rw + sz(nb2));
      int info = 0;
      dgtfa(np, nb, rw, info);
      if (info != 0) ifail = -4;
      break;
    }
    default: {
      // The factorisation works in place, so it runs on a copy and a stays intact for the matrix
      // products.
      std::copy(a, a + sz(la), rw);
      int info = 0;
      iccfap(nb, static_cast<int>(nb2), nx, np, rw, info);
      if (info != 0) ifail = -4;
    }
  }
}

// Applies what dtprei or dnprei stored in prw and ipvt; kprec must be the kind used there, because
// the layout of prw depends on it and is not checked.
void dtprec(int kprec, int nb, int nblk, int n, int litm, const double* a, int lp, double* prw, const int* ipvt,
            const double* r, double* z, int& ierr) {
  (void)litm;
  (void)a;
  (void)lp;
  ierr = 0;
  switch (kprec) {
    case 1:
      std::copy(r, r + sz(n), z);
      return;
    case 2:
      for (std::size_t i = 0; i < sz(n); ++i) z[i] = r[i] / prw[i];
      return;
    case 3:
      // The block solvers overwrite their right-hand side, so r is copied to z and the solve runs
      // there.
      std::copy(r, r + sz(n), z);
      solve_blocks(nb, nblk, prw, ipvt, z);
      return;
    case 4:
      std::copy(r, r + sz(n), z);
      dgtsl(nblk, nb, prw, z);
      return;
    default:
      ierr = -8;
  }
}

void dnprec(int kprec, int nb, int nx, int np, int n, int litm, const double* a, int lp, double* prw, const int* ipvt,
            const double* r, double* z, int& ierr) {
  // Kind 5 alone needs the grid shape. The others have the same layout as for the cyclic matrix
  // with np blocks, so dtprec serves them.
  if (kprec == 5) {
    ierr = 0;
    dginsl(n, nb, nx, np, prw, r, z);
    return;
  }
  dtprec(kprec, nb, np, n, litm, a, lp, prw, ipvt, r, z, ierr);
}

void tpreco(int n, const double* r, double* z, int la, const double* a, const int* matdes, int& ifl, int lp,
            double* prw, int np, const int* ipvt) {
  (void)la;
  (void)ifl;
  (void)np;
  int ierr = 0;
  // Word k of the descriptor is matdes[k-1]: kprec is word 9, the block size word 3 and the number
  // of blocks word 4. A failure goes to the listing, while ifl stays unchanged.
  dtprec(matdes[8], matdes[2], matdes[3], n, matdes[7], a, lp, prw, ipvt, r, z, ierr);
  if (ierr != 0) recio::write_list(units::kListing, " PREC IFAIL", ierr);
}

void npreco(int n, const double* r, double* z, int la, const double* a, const int* matdes, int& ifl, int lp,
            double* prw, int np, const int* ipvt) {
  (void)la;
  (void)ifl;
  (void)np;
  int ierr = 0;
  // The number of grid points is the product of words 4 and 5, for example 4 * 3 = 12; the
  // parameter np is not used for it.
  dnprec(matdes[8], matdes[2], matdes[3], matdes[3] * matdes[4], n, matdes[7], a, lp, prw, ipvt, r, z, ierr);
  if (ierr != 0) recio::write_list(units::kListing, " PREC IFAIL", ierr);
}

void cmulti(int n, const double* v, double* y, int la, const double* a, const int* matdes, int& ifl) {
  (void)n;
  (void)la;
  const int nb = matdes[2], nblk = matdes[3];
  if (nblk < 3 || nb < 1) {
    ifl = -1;
    return;
  }
  int flag = 0;
  // Must come first: it forms the tridiagonal part of the product in y, and the six coupling
  // products below add to that.
  trimul(nb, nblk, a, v, y, flag);
  const std::size_t nb2 = sz(nb) * sz(nb);
  const double* c = a + 3 * nb2 * sz(nblk);
  auto cb = [&](int j) { return c + nb2 * sz(j - 1); };
  auto vk = [&](int k) { return v + sz(nb) * sz(k - 1); };
  auto yk = [&](int k) { return y + sz(nb) * sz(k - 1); };
  // The coupling blocks sit at (row, column) = (nblk,1), (nblk-1,1), (nblk,2), (1,nblk-1),
  // (2,nblk) and (1,nblk), in storage order. For nblk = 3 the second to fifth fall on tridiagonal
  // positions and add to the blocks there.
  dgqmmv(nb, cb(1), vk(1), yk(nblk), 1);
  dgqmmv(nb, cb(2), vk(1), yk(nblk - 1), 1);
  dgqmmv(nb, cb(3), vk(2), yk(nblk), 1);
  dgqmmv(nb, cb(4), vk(nblk - 1), yk(1), 1);
  dgqmmv(nb, cb(5), vk(nblk), yk(2), 1);
  dgqmmv(nb, cb(6), vk(nblk), yk(1), 1);
}

void nmulti(int n, const double* v, double* y, int la, const double* a, const int* matdes, int& ifl) {
  (void)n;
  (void)la;
  (void)ifl;
  nonmul(matdes[2], matdes[3], matdes[3] * matdes[4], a, v, y, 0);
}

// Adds one block product per stored neighbour, group by group. x and y must not overlap, since y
// changes while x is still being read.
void nonmul(int nb, int nx, int np, const double* a, const double* x, double* y, int job) {
  const Grid9 g(nb, nx, np);
  if (job < -1 || job > 1 || !g.valid()) return;
  // Job 0 is job 1 on a cleared y, so both share the loop below.
  if (job == 0) std::fill(y, y + sz(nb) * sz(np), 0.0);
  const int s = job < 0 ? -1 : 1;
  for (G::Group grp : kGroups) {
    for (int p = 1; p <= np; ++p) {
      if (!g.has(grp, p)) continue;
      const int q = p + g.offset(grp);
      dgqmmv(nb, a + g.at(grp, p), x + sz(nb) * sz(q - 1), y + sz(nb) * sz(p - 1), s);
    }
  }
}

void nonrsu(int nb, int nx, int np, const double* a, double* s) {
  const Grid9 g(nb, nx, np);
  if (!g.valid()) return;
  // denrsu adds to s, so the sums have to start from zero.
  std::fill(s, s + sz(nb) * sz(np), 0.0);
  for (G::Group grp : kGroups) {
    for (int p = 1; p <= np; ++p) {
      if (g.has(grp, p)) denrsu(nb, nb, a + g.at(grp, p), s + sz(nb) * sz(p - 1));
    }
  }
}

void trirsu(int nb, int nblk, const double* a, double* s) {
  if (nb < 1 || nblk < 1) return;
  std::fill(s, s + sz(nb) * sz(nblk), 0.0);
  const std::size_t nb2 = sz(nb) * sz(nb);
  auto blk = [&](int k, int layer) { return a + nb2 * (sz(k - 1) + sz(nblk) * sz(layer - 1)); };
  auto sk = [&](int k) { return s + sz(nb) * sz(k - 1); };
  // The first lower block and the last upper block lie outside the matrix; the loop bounds leave
  // them out, so their contents do not matter.
  for (int k = 2; k <= nblk; ++k) denrsu(nb, nb, blk(k, 1), sk(k));
  for (int k = 1; k <= nblk; ++k) denrsu(nb, nb, blk(k, 2), sk(k));
  for (int k = 1; k <= nblk - 1; ++k) denrsu(nb, nb, blk(k, 3), sk(k));
}

void denrsu(int nr, int nc, const double* a, double* s) {
  for (std::size_t i = 0; i < sz(nr); ++i) {
    double sum = 0.0;
    for (std::size_t j = 0; j < sz(nc); ++j) sum += std::fabs(a[i + sz(nr) * j]);
    s[i] += sum;
  }
}

// Sweeps forward over the points with the blocks to earlier points, then backward with the blocks
// to later points, working in z.
void dginsl(int n, int nb, int nx, int np, double* f, const double* r, double* z) {
  (void)n;
  const std::size_t len = sz(nb) * sz(np);
  std::copy(r, r + len, z);
  if (nx < 2) {
    recio::write_list(units::kListing, " ERROR 1 ");
    return;
  }
  if (np < nx + 1) {
    recio::write_list(units::kListing, " ERROR 2 ");
    return;
  }
  const Grid9 g(nb, nx, np);
  auto blk = [&](G::Group grp, int p) { return f + g.at(grp, p); };
  auto zp = [&](int p) { return z + sz(nb) * sz(p - 1); };
  // The first WW block has no point before it, so its first nb words serve as scratch. The factor
  // array is therefore written during a solve, and two solves must not share it at the same time.
  double* t = blk(G::WW, 1);
  for (int p = 1; p <= np; ++p) {
    std::copy(zp(p), zp(p) + sz(nb), t);
    if (p >= 2) dgqmmv(nb, blk(G::WW, p), zp(p - 1), t, -1);
    // The tests keep the neighbour index at 1 or above and do not look for the end of a grid line:
    // with nx = 4, point 4 already reads point 1 through its SE block.
    if (p >= nx) dgqmmv(nb, blk(G::SE, p), zp(p - nx + 1), t, -1);
    if (p >= nx + 1) dgqmmv(nb, blk(G::SS, p), zp(p - nx), t, -1);
    if (p >= nx + 2) dgqmmv(nb, blk(G::SW, p), zp(p - nx - 1), t, -1);
    // The diagonal block is applied as a product, not through a solve, so f must hold the inverted
    // pivot blocks here.
    dgqmmv(nb, blk(G::CC, p), t, zp(p), 0);
  }
  // The last point has no later neighbour, so its value is final after the forward sweep. Going
  // down, each point finds its later neighbours finished.
  for (int p = np - 1; p >= 1; --p) {
    dgqmmv(nb, blk(G::EE, p), zp(p + 1), zp(p), -1);
    if (p <= g.nq + 1) dgqmmv(nb, blk(G::NW, p), zp(p + nx - 1), zp(p), -1);
    if (p <= g.nq) dgqmmv(nb, blk(G::NN, p), zp(p + nx), zp(p), -1);
    if (p <= g.nq - 1) dgqmmv(nb, blk(G::NE, p), zp(p + nx + 1), zp(p), -1);
  }
}

void struma(int kind, int lda, int m, int n, const double* a, double tol, int iunit) {
  if (m < 0 || n < 0 || lda < std::max(m, 1)) return;
  if (!(kind == kStructurePicture && n <= 78) && !(kind == kNumericRows && n <= 17)) return;
  auto at = [&](int i, int j) { return a[sz(i - 1) + sz(lda) * sz(j - 1)]; };
  // For a negative tol the largest entry stays 1, which makes |tol| an absolute threshold.
  double amax = 1.0;
  if (tol >= 0.0) {
    amax = 0.0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= m; ++i) amax = std::max(amax, std::fabs(at(i, j)));
  }
  const double thr = std::fabs(tol) * amax;
  if (kind == kStructurePicture && n <= 78) {
    auto border = [&](const char* edge) {
      std::vector<std::string> line = {" ", "."};
      line.insert(line.end(), sz(n), edge);
      line.emplace_back(".");
      recio::write(iunit, "(80A1)", line);
    };
    border("_");
    for (int i = 1; i <= m; ++i) {
      std::vector<std::string> line = {" ", "|"};
      for (int j = 1; j <= n; ++j) {
        const double v = std::fabs(at(i, j));
        // With tol = 1e-3 and a largest entry of 50 the threshold is 0.05: 0.2 prints X, 0.02
        // prints +, 1e-8 prints a dot and 1e-13 a blank. The comparisons are strict, so zero
        // entries stay blank even for a zero threshold.
        line.emplace_back(v > thr ? "X" : v > 1e-5 * thr ? "+" : v > 1e-10 * thr ? "." : " ");
      }
      line.emplace_back("|");
      recio::write(iunit, "(80A1)", line);
    }
    border("-");
  } else if (kind == kNumericRows && n <= 17) {
    for (int i = 1; i <= m; ++i) {
      std::vector<double> row(sz(n));
      for (int j = 1; j <= n; ++j) row[sz(j - 1)] = at(i, j);
      recio::write(iunit, "(1X,17(1PE7.0))", row);
    }
  }
}

}  // namespace pub
