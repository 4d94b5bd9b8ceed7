// Block-line relaxation on two-dimensional block grids.
#include "linalg/grid5.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "linalg/block_products.hpp"
#include "linalg/block_tridiag.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// Unit of the matrix rows written when the line iteration fails ("fort.80").
constexpr int kDumpUnit = 80;

// Negative sizes become 0, since a plain cast would wrap them to huge offsets.
std::size_t sz(int v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

// The product is formed in 64 bits so that int overflow cannot make it match n. For m = 4 mm1 must
// be 3; for m = 1 it must be 1, not 0.
bool sizes_ok(int n, int nb, int l, int m, int mm1, int lmin) {
  return nb >= 1 && l >= lmin && m >= 1 && mm1 == std::max(m - 1, 1) &&
         static_cast<long long>(nb) * l * m == static_cast<long long>(n);
}

// Offsets of line j (1-based) in the arrays of one grid.
struct Lines {
  std::size_t vec;  // a line of a vector, NB*L values
  std::size_t blk;  // a line of block-diagonal couplings, NB*NB*L values
  std::size_t tri;  // a line of block-tridiagonal matrices, 3*NB*NB*L values
  // tri reads blk, so blk must stay declared before it. With nb = 2 and l = 5 the strides are 10,
  // 20 and 60.
  Lines(int nb, int l) : vec(sz(nb) * sz(l)), blk(sz(nb) * sz(nb) * sz(l)), tri(3 * blk) {}
};

// Stops at the first singular line; the lines before it have by then been overwritten with their
// factors.
bool factorise_lines(int nb, int l, int m, double* d, std::size_t tri) {
  for (int j = 1; j <= m; ++j) {
    int info = 0;
    dgtfa(l, nb, d + tri * sz(j - 1), info);
    if (info != 0) return false;
  }
  return true;
}

// The progress line of the nine-point line iteration.
void progress(double dmax, int i, int k, int m, double rms) {
  recio::write(units::kListing, "(1X,' MAX. ERR.: ',1PE9.2,1X,'(',I2,',',I2,',',I2,')',4X,1X,' EUK. ERR.: ',1PE9.2)",
               dmax, i, k, m, rms);
}

// One label line and row i of block k, all three layers, of line `line` of a coupling or line
// array of `lines` lines; a line that does not exist gets its label lines only.
void dump_rows(const char* name, const double* arr, int nb, int l, int lines, int i, int k, int line) {
  static const char* const kLayer[3] = {",1,", ",2,", ",3,"};
  const std::size_t nb2 = sz(nb) * sz(nb);
  for (int t = 1; t <= 3; ++t) {
    recio::write_list(kDumpUnit, name, i, ",J,", k, kLayer[t - 1], line, ")");
    if (line < 1 || line > lines) continue;
    const double* blk = arr + nb2 * (sz(k - 1) + sz(l) * (sz(t - 1) + 3 * sz(line - 1)));
    std::vector<double> row(sz(nb));
    for (int j = 1; j <= nb; ++j) row[sz(j - 1)] = blk[sz(i - 1) + sz(nb) * sz(j - 1)];
    recio::write(kDumpUnit, "(13(1PE9.2))", row);
  }
}

}  // namespace

// Each sweep builds the new iterate in x from b, because the line solves work in place, while w
// keeps the iterate that the couplings are multiplied with. On failure b is still the right-hand
// side and w holds the latest iterate.
void dpitsl(int n, int nb, int l, int m, int mm1, const double* s, double* d, const double* u, double* b, double* x,
            double* w, double rtol, double atol, int maxit, int flag, int& ifail) {
  (void)atol;
  if (!sizes_ok(n, nb, l, m, mm1, 2)) {
    ifail = 9;
    return;
  }
  const Lines ln(nb, l);
  auto dl = [&](int j) { return d + ln.tri * sz(j - 1); };
  auto sl = [&](int j) { return s + ln.blk * sz(j - 1); };
  auto ul = [&](int j) { return u + ln.blk * sz(j - 1); };
  auto xl = [&](int j) { return x + ln.vec * sz(j - 1); };
  auto wl = [&](int j) { return w + ln.vec * sz(j - 1); };

  // With |flag| = 3 the factors of an earlier call must already be in d.
  if (flag != 3 && flag != -3 && !factorise_lines(nb, l, m, d, ln.tri)) {
    ifail = 1;
    return;
  }
  if (m == 1) {
    dgtsl(l, nb, dl(1), b);
    return;
  }
  if (flag != 2 && flag != -2) std::fill(w, w + sz(n), 0.0);

  int iter = 0;
  for (;;) {
    ++iter;
    if (iter > maxit) {
      ifail = 2;
      return;
    }
    std::copy(b, b + sz(n), x);
    double ss = 0.0;
    if (flag > 0) {
      for (int j = 1; j <= m; ++j) {
        // Line j-1 of w was renewed earlier in this sweep and line j+1 still dates from the
        // previous one, so w has to be updated line by line, directly after each solve.
        if (j > 1) monmul(nb, l, sl(j - 1), wl(j - 1), xl(j), -1);
        if (j < m) monmul(nb, l, ul(j), wl(j + 1), xl(j), -1);
        dgtsl(l, nb, dl(j), xl(j));
        double* xj = xl(j);
        double* wj = wl(j);
        for (std::size_t i = 0; i < sz(nb); ++i) {
          for (std::size_t k = 0; k < sz(l); ++k) {
            const std::size_t p = i + sz(nb) * k;
            const double dd = xj[p] - wj[p];
            ss += dd * dd;
            wj[p] = xj[p];
          }
        }
      }
    } else {
      // Both products read only the previous iterate. The solves wait until all couplings are
      // subtracted, and w is renewed only after the last solve.
      for (int j = 1; j <= mm1; ++j) {
        monmul(nb, l, sl(j), wl(j), xl(j + 1), -1);
        monmul(nb, l, ul(j), wl(j + 1), xl(j), -1);
      }
      for (int j = 1; j <= m; ++j) dgtsl(l, nb, dl(j), xl(j));
      for (std::size_t p = 0; p < sz(n); ++p) {
        const double dd = x[p] - w[p];
        ss += dd * dd;
        w[p] = x[p];
      }
    }
    // The comparison is strict, so with rtol = 0 the loop runs until maxit is exceeded.
    if (rtol > std::sqrt(ss / n)) break;
  }
  ifail = -iter;
  std::copy(w, w + sz(n), b);
}

// Works like dpitsl, with x as the new and w as the previous iterate, but also tracks where the
// largest change sits, for the progress line and the dump. For |flag| of 3 or 4, b must already
// hold the line factors.
void dnitsl(int n, int nb, int l, int m, int mm1, const double* a, double* b, const double* c, double* rhs, double* x,
            double* w, double rtol, double atol, int maxit, int flag, int& ifail) {
  if (!sizes_ok(n, nb, l, m, mm1, 3)) {
    ifail = 9;
    return;
  }
  const Lines ln(nb, l);
  auto al = [&](int j) { return a + ln.tri * sz(j - 1); };
  auto bl = [&](int j) { return b + ln.tri * sz(j - 1); };
  auto cl = [&](int j) { return c + ln.tri * sz(j - 1); };
  auto xl = [&](int j) { return x + ln.vec * sz(j - 1); };
  auto wl = [&](int j) { return w + ln.vec * sz(j - 1); };

  if (flag >= -2 && flag <= 2 && !factorise_lines(nb, l, m, b, ln.tri)) {
    ifail = 1;
    return;
  }
  if (m == 1) {
    dgtsl(l, nb, bl(1), rhs);
    return;
  }
  const bool warm = flag == 2 || flag == -2 || flag == 4 || flag == -4;
  if (!warm) std::fill(w, w + sz(n), 0.0);
  const bool gauss_seidel = flag > 0;

  double dmax1 = 0.0, rms1 = 0.0;
  int pi = 1, pk = 1, pm = 1;  // place of the largest change: component, point, line
  int iter = 0;
  bool converged = false;
  for (;;) {
    ++iter;
    // Leaving here, before pi, pk and pm are reset, keeps the place found in the last completed
    // sweep for the dump below.
    if (iter > maxit) break;
    std::copy(rhs, rhs + sz(n), x);
    double dmax = 0.0, ss = 0.0;
    pi = pk = pm = 1;
    // Records one component's change and moves w on to the new value, so it must run exactly once
    // per component and sweep. The strict comparison keeps the first of equal changes, and the
    // place stays 1,1,1 when nothing changes.
    auto visit = [&](std::size_t p, int i, int k, int j) {
      const double dd = x[p] - w[p];
      if (std::fabs(dd) > dmax) {
        dmax = std::fabs(dd);
        pi = i;
        pk = k;
        pm = j;
      }
      ss += dd * dd;
      if (gauss_seidel) {
        w[p] += dd;
      } else {
        w[p] = x[p];
      }
    };
    if (gauss_seidel) {
      for (int j = 1; j <= m; ++j) {
        // f is set again before the second call, so that both products are subtracted whatever the
        // first call leaves in f.
        int f = -1;
        if (j > 1) trimul(nb, l, al(j - 1), wl(j - 1), xl(j), f);
        f = -1;
        if (j < m) trimul(nb, l, cl(j), wl(j + 1), xl(j), f);
        dgtsl(l, nb, bl(j), xl(j));
        for (int i = 1; i <= nb; ++i) {
          for (int k = 1; k <= l; ++k) visit(ln.vec * sz(j - 1) + sz(i - 1) + sz(nb) * sz(k - 1), i, k, j);
        }
      }
    } else {
      for (int j = 1; j <= mm1; ++j) {
        int f = -1;
        trimul(nb, l, al(j), wl(j), xl(j + 1), f);
        f = -1;
        trimul(nb, l, cl(j), wl(j + 1), xl(j), f);
      }
      for (int j = 1; j <= m; ++j) dgtsl(l, nb, bl(j), xl(j));
      for (int j = 1; j <= m; ++j) {
        for (int k = 1; k <= l; ++k) {
          for (int i = 1; i <= nb; ++i) visit(ln.vec * sz(j - 1) + sz(i - 1) + sz(nb) * sz(k - 1), i, k, j);
        }
      }
    }
    const double rms = std::sqrt(ss / n);
    progress(dmax, pi, pk, pm, rms);
    if (iter == 1) {
      dmax1 = dmax;
      rms1 = rms;
    }
    if (dmax > 1000.0 * dmax1) break;
    // The guard on dmax1 keeps a zero first change out of the divisions. With dmax1 = 0.5 and rtol
    // = 0.001 the largest change must fall below 0.0005, and the RMS change by the same factor.
    // The absolute test needs a second sweep.
    if ((dmax1 > 0.0 && rtol > dmax / dmax1 && rtol > rms / rms1) || (atol > dmax && atol > rms && iter >= 2)) {
      converged = true;
      break;
    }
  }
  if (converged) {
    ifail = -iter;
    std::copy(w, w + sz(n), rhs);
    return;
  }
  ifail = 2;
  // Line pm is coupled to line pm-1 through A block pm-1 and to line pm+1 through C block pm. At
  // pm = 1 the A part, and at pm = m the C part, therefore consists of labels only.
  dump_rows(" A(", a, nb, l, m - 1, pi, pk, pm - 1);
  dump_rows(" B(", b, nb, l, m, pi, pk, pm);
  dump_rows(" C(", c, nb, l, m - 1, pi, pk, pm);
}

}  // namespace pub
