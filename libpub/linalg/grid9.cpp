// Incomplete block factorisation and splitting iteration on nine-point block grids.
#include "linalg/grid9.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "linalg/block_products.hpp"
#include "linalg/linpac.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

// Solves nine-point block systems by an incomplete block LU factorisation and a splitting
// iteration. The Grid9 methods map a coupling group and a block row to storage and to the coupled
// row. iccfap overwrites the matrix with lower blocks, inverted pivots and scaled upper blocks,
// leaving out four kinds of block product. nlusl adds these products, applied to the previous
// iterate, to the right-hand side and solves with the factors until the change is small. Both use
// the unused WW block of row 1 as scratch, so the matrix is written even when it is already
// factorised.
int Grid9::base(Group g) const {
  switch (g) {
    case SW:
      // The base plus p counts the blocks from 1, and the groups lie one after another. With nx =
      // 3, np = 12, nq = 9, SW rows 5..12 take blocks 1..8 and SS starts at row 4 with block 9.
      return -nx - 1;
    case SS:
      return nq - 1 - nx;
    case SE:
      return 2 * nq - nx;
    case WW:
      return 3 * nq;
    case CC:
      return 3 * nq + np;
    case EE:
      return 3 * nq + 2 * np;
    case NW:
      return 3 * nq + 3 * np;
    case NN:
      return 4 * nq + 3 * np + 1;
    case NE:
      return 5 * nq + 3 * np + 1;
  }
  return 0;
}

// Only the ends of the numbering 1..np limit a group, not the ends of a grid line: row nx still
// has an EE block, to row nx+1. iccfap and nlusl spell out the same bounds in their conditions, so
// both places must change together.
bool Grid9::has(Group g, int p) const {
  if (p < 1 || p > np) return false;
  switch (g) {
    case SW:
      return p >= nx + 2;
    case SS:
      return p >= nx + 1;
    case SE:
      return p >= nx;
    case WW:
      return p >= 2;
    case CC:
      return true;
    case EE:
      return p <= np - 1;
    case NW:
      return p <= nq + 1;
    case NN:
      return p <= nq;
    case NE:
      return p <= nq - 1;
  }
  return false;
}

// With nx = 3, row 5 is coupled to rows 1 to 9. For nx = 2, SE and WW would name the same row.
int Grid9::offset(Group g) const {
  switch (g) {
    case SW:
      return -(nx + 1);
    case SS:
      return -nx;
    case SE:
      return -(nx - 1);
    case WW:
      return -1;
    case CC:
      return 0;
    case EE:
      return 1;
    case NW:
      return nx - 1;
    case NN:
      return nx;
    case NE:
      return nx + 1;
  }
  return 0;
}

namespace {

using G = Grid9;

// Stage code of block row p for a singular pivot block.
int stage(const Grid9& g, int p) {
  // The order of the tests matters. With nx = 3, nq = 9, np = 12, rows 5..8 give 5, row 9 gives 6,
  // row 10 gives 7, row 11 gives 8 and row 12 gives 9.
  if (p == 1) return 1;
  if (p < g.nx) return 2;
  if (p == g.nx) return 3;
  if (p == g.nx + 1) return 4;
  if (p < g.nq) return 5;
  if (p == g.nq) return 6;
  if (p == g.nq + 1) return 7;
  if (p < g.np) return 8;
  return 9;
}

}  // namespace

// Goes through the rows once, each using the finished upper blocks of earlier rows. On a singular
// pivot the rows before it are already factorised and a is not restored.
void iccfap(int nb, int nb2, int nx, int np, double* a, int& info) {
  const Grid9 g(nb, nx, np);
  if (!g.valid() || nb2 != nb * nb) {
    info = 10;
    return;
  }
  info = 0;
  auto blk = [&](G::Group grp, int p) { return a + g.at(grp, p); };
  double* scratch = blk(G::WW, 1);
  std::vector<int> ipvt(static_cast<std::size_t>(nb));
  std::vector<double> work(static_cast<std::size_t>(nb));
  // Upper block of row p := CC(p) * that block.
  auto scale = [&](G::Group grp, int p) {
    // The block is both factor and result, so the product is formed in scratch and copied back.
    dgqmmm(nb, blk(G::CC, p), blk(grp, p), scratch, 0);
    dgqmeq(nb, scratch, blk(grp, p));
  };
  for (int p = 1; p <= np; ++p) {
    // SS must be corrected before SE, WW and CC, which are reduced with the final SS.
    if (p >= nx + 2) dgqmmm(nb, blk(G::SW, p), blk(G::EE, p - nx - 1), blk(G::SS, p), -1);
    if (p >= nx + 1) dgqmmm(nb, blk(G::SS, p), blk(G::EE, p - nx), blk(G::SE, p), -1);
    if (p >= nx + 2) dgqmmm(nb, blk(G::SW, p), blk(G::NN, p - nx - 1), blk(G::WW, p), -1);
    if (p >= nx + 1) dgqmmm(nb, blk(G::SS, p), blk(G::NW, p - nx), blk(G::WW, p), -1);

    double* cc = blk(G::CC, p);
    if (p >= nx + 2) dgqmmm(nb, blk(G::SW, p), blk(G::NE, p - nx - 1), cc, -1);
    if (p >= nx + 1) dgqmmm(nb, blk(G::SS, p), blk(G::NN, p - nx), cc, -1);
    if (p >= nx) dgqmmm(nb, blk(G::SE, p), blk(G::NW, p - nx + 1), cc, -1);
    if (p >= 2) dgqmmm(nb, blk(G::WW, p), blk(G::EE, p - 1), cc, -1);

    int inv = 0;
    // From here on cc holds the inverse of the pivot block, which scale and the solves in nlusl
    // multiply with.
    dgeinv(nb, cc, work.data(), ipvt.data(), inv);
    if (inv != 0) {
      info = stage(g, p);
      return;
    }

    if (p <= np - 1) {
      if (p >= nx + 1) dgqmmm(nb, blk(G::SS, p), blk(G::NE, p - nx), blk(G::EE, p), -1);
      if (p >= nx) dgqmmm(nb, blk(G::SE, p), blk(G::NN, p - nx + 1), blk(G::EE, p), -1);
      scale(G::EE, p);
    }
    if (p <= g.nq + 1) {
      if (p >= 2) dgqmmm(nb, blk(G::WW, p), blk(G::NN, p - 1), blk(G::NW, p), -1);
      scale(G::NW, p);
    }
    if (p <= g.nq) {
      if (p >= 2) dgqmmm(nb, blk(G::WW, p), blk(G::NE, p - 1), blk(G::NN, p), -1);
      scale(G::NN, p);
    }
    // No product of a lower and an upper block reaches column p+nx+1, so NE is only scaled.
    if (p <= g.nq - 1) scale(G::NE, p);
  }
}

void nlusl(int n, int nb, int nx, int np, double* a, double* b, double* x, double* w, double rtol, double atol,
           int maxit, int flag, int& ifail) {
  const Grid9 g(nb, nx, np);
  if (!g.valid() || static_cast<long long>(nb) * np != static_cast<long long>(n)) {
    ifail = 9;
    return;
  }
  const std::size_t nbs = static_cast<std::size_t>(nb);
  auto blk = [&](G::Group grp, int p) { return a + g.at(grp, p); };
  auto xp = [&](int p) { return x + nbs * static_cast<std::size_t>(p - 1); };
  auto wp = [&](int p) { return w + nbs * static_cast<std::size_t>(p - 1); };
  const std::size_t len = nbs * static_cast<std::size_t>(np);

  if (flag != 2 && flag != -2 && flag != 4 && flag != -4) std::fill(x, x + len, 0.0);
  if (flag >= -2 && flag <= 2) {
    int info = 0;
    iccfap(nb, nb * nb, nx, np, a, info);
    if (info > 0) {
      ifail = 1;
      return;
    }
  }
  double* t = blk(G::WW, 1);  // scratch vector of NB words
  // w(p) += lower * (upper * x(q)).
  auto fill = [&](G::Group lo, int p, G::Group up, int pu, int q) {
    dgqmmv(nb, blk(up, pu), xp(q), t, 0);
    dgqmmv(nb, blk(lo, p), t, wp(p), 1);
  };

  double dmax1 = 0.0, rms1 = 0.0;
  int iter = 0;
  for (;;) {
    ++iter;
    if (iter > maxit) {
      recio::write(units::kListing, "('NLUSL: NITER = ',I4,' > MAXIT = ',I4)", iter, maxit);
      ifail = 2;
      return;
    }
    std::copy(b, b + len, w);
    for (int p = 1; p <= np; ++p) {
      // These are the four products iccfap leaves out, taken with the old x. With nx = 3 and p =
      // 5, SW leads to row 1, whose NW block leads to row 3, which is p - 2. The loop must finish
      // before the forward solve overwrites w.
      if (p >= nx + 2) fill(G::SW, p, G::NW, p - nx - 1, p - 2);
      if (p >= nx && p <= np - 2) fill(G::SE, p, G::NE, p - nx + 1, p + 2);
      if (p >= nx) fill(G::SE, p, G::EE, p - nx + 1, p - nx + 2);
      if (p >= 2 && p <= g.nq + 2) fill(G::WW, p, G::NW, p - 1, p + nx - 2);
    }
    // Forward solve: t collects w(p) minus the lower blocks times the rows already solved, then
    // the inverted pivot block turns it into the new w(p).
    for (int p = 1; p <= np; ++p) {
      std::copy(wp(p), wp(p) + nbs, t);
      if (p >= 2) dgqmmv(nb, blk(G::WW, p), wp(p - 1), t, -1);
      if (p >= nx) dgqmmv(nb, blk(G::SE, p), wp(p - nx + 1), t, -1);
      if (p >= nx + 1) dgqmmv(nb, blk(G::SS, p), wp(p - nx), t, -1);
      if (p >= nx + 2) dgqmmv(nb, blk(G::SW, p), wp(p - nx - 1), t, -1);
      dgqmmv(nb, blk(G::CC, p), t, wp(p), 0);
    }
    // Backward solve; the upper factor has unit diagonal blocks, so no pivot is applied, and the
    // last row has no upper blocks and is already final.
    for (int p = np - 1; p >= 1; --p) {
      dgqmmv(nb, blk(G::EE, p), wp(p + 1), wp(p), -1);
      if (p <= g.nq + 1) dgqmmv(nb, blk(G::NW, p), wp(p + nx - 1), wp(p), -1);
      if (p <= g.nq) dgqmmv(nb, blk(G::NN, p), wp(p + nx), wp(p), -1);
      if (p <= g.nq - 1) dgqmmv(nb, blk(G::NE, p), wp(p + nx + 1), wp(p), -1);
    }

    double dmax = 0.0, ss = 0.0;
    int pi = 1, pk = 1, pm = 1;
    for (int p = 1; p <= np; ++p) {
      for (int i = 1; i <= nb; ++i) {
        const std::size_t q = nbs * static_cast<std::size_t>(p - 1) + static_cast<std::size_t>(i - 1);
        const double d = w[q] - x[q];
        x[q] = w[q];
        ss += d * d;
        if (std::fabs(d) > dmax) {
          dmax = std::fabs(d);
          pi = i;
          pm = (p - 1) / nx + 1;
          pk = p - nx * (pm - 1);
        }
      }
    }
    const double rms = std::sqrt(ss / (static_cast<double>(nb) * np));
    recio::write(units::kListing, "(1X,' MAX. ERR.: ',1PE9.2,1X,'(',I2,',',I2,',',I2,')',4X,1X,' EUK. ERR.: ',1PE9.2)",
                 dmax, pi, pk, pm, rms);
    if (iter == 1) {
      dmax1 = dmax;
      rms1 = rms;
    }
    if (dmax > 1000.0 * dmax1) {
      ifail = 2;
      return;
    }
    // The check of dmax1 avoids dividing by zero when the first sweep changes nothing; then the
    // absolute test can end the loop from sweep 2 on.
    if (dmax1 > 0.0 && dmax / dmax1 < rtol && rms / rms1 < rtol) break;
    if (dmax < atol && rms < atol && iter > 1) break;
  }
  ifail = -iter;
  std::copy(x, x + len, b);
}

}  // namespace pub
