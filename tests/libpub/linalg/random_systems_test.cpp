// Seeded random property checks: every direct solver and every storage of the linear-system
// entry against LAPACK on the assembled dense matrix, over a sweep of small and edge sizes;
// evaluation and integration of the interpolant on random data and random points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "linalg/blas.hpp"
#include "linalg/linpac.hpp"
#include "linalg/linsol.hpp"
#include "linalg/hermite.hpp"
#include "linsys_fixtures.hpp"

namespace {

using namespace linsys_fixtures;

// LAPACK LU of a dense matrix, kept for solves and the determinant.
struct LapackLu {
  int n;
  Vec lu;
  std::vector<int> ipiv;
  explicit LapackLu(const Dense& d) : n(d.n), lu(d.a), ipiv(d.n) {
    int info = 0;
    dgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info);
    EXPECT_EQ(info, 0);
  }
  Vec solve(Vec b, bool transposed = false) const {
    const int one = 1;
    int info = 0;
    dgetrs_(transposed ? "T" : "N", &n, &one, lu.data(), &n, ipiv.data(), b.data(), &n, &info, 1);
    EXPECT_EQ(info, 0);
    return b;
  }
  double det() const {
    double d = 1.0;
    for (int i = 1; i <= n; ++i) {
      d *= lu[(i - 1) + static_cast<std::size_t>(i - 1) * n];
      if (ipiv[i - 1] != i) d = -d;
    }
    return d;
  }
};

// Random matrices of moderate condition (the 1-norm estimate keeps the comparison meaningful).
bool well_conditioned(const Dense& d) {
  Vec f = d.a, z(d.n);
  std::vector<int> ip(d.n);
  double rcond = 0.0;
  pub::dgeco(f.data(), d.n, d.n, ip.data(), rcond, z.data());
  return rcond > 1e-4;
}

void expect_close(const Vec& got, const Vec& want, const char* what) {
  double scale = 1.0;
  for (double v : want) scale = std::max(scale, std::fabs(v));
  EXPECT_LT(max_abs_diff(got, want), 1e-10 * scale) << what;
}

// Dense: lingl/subst, dgefa/dgesl both ways, dgedi determinant and inverse, dgeinv.
TEST(RandomSystems, DenseSolversAgreeWithLapack) {
  Rng rng(2024);
  int checked = 0;
  for (int n = 1; n <= 12; ++n) {
    for (int rep = 0; rep < 6; ++rep) {
      const Dense d = random_dense(n, rng);  // no dominance: pivoting does work
      if (!well_conditioned(d)) continue;
      ++checked;
      const LapackLu ref(d);
      const Vec b1 = rng.vec(n), b2 = rng.vec(n);

      Vec a = d.a, x = b1;
      std::vector<int> ipvt(n);
      int ifail = 0;
      pub::lingl(n, a.data(), ipvt.data(), x.data(), ifail);
      ASSERT_EQ(ifail, 0);
      expect_close(x, ref.solve(b1), "lingl");
      x = b2;
      pub::subst(n, a.data(), ipvt.data(), x.data());
      expect_close(x, ref.solve(b2), "subst");

      a = d.a;
      int info = -1;
      pub::dgefa(a.data(), n, n, ipvt.data(), info);
      ASSERT_EQ(info, 0);
      x = b1;
      pub::dgesl(a.data(), n, n, ipvt.data(), x.data(), 0);
      expect_close(x, ref.solve(b1), "dgesl");
      x = b2;
      pub::dgesl(a.data(), n, n, ipvt.data(), x.data(), 1);
      expect_close(x, ref.solve(b2, true), "dgesl transposed");

      double det[2];
      Vec work(n);
      pub::dgedi(a.data(), n, n, ipvt.data(), det, work.data(), 11);
      EXPECT_GE(std::fabs(det[0]), 1.0);
      EXPECT_LT(std::fabs(det[0]), 10.0);
      const double want = ref.det();
      EXPECT_NEAR(det[0] * std::pow(10.0, det[1]), want, 1e-11 * std::fabs(want));
      Vec inv = d.a;
      pub::dgeinv(n, inv.data(), work.data(), ipvt.data(), info);
      ASSERT_EQ(info, 0);
      EXPECT_EQ(inv, a);  // the same factors and the same inverse steps
      for (int j = 1; j <= n; ++j) {
        Vec e(n, 0.0);
        e[j - 1] = 1.0;
        const Vec col(inv.begin() + (j - 1) * n, inv.begin() + j * n);
        expect_close(col, ref.solve(e), "inverse column");
      }
    }
  }
  EXPECT_GT(checked, 40);
}

// Band: every pair of widths up to past the order, both solves and the determinant.
TEST(RandomSystems, BandSolversAgreeWithLapack) {
  Rng rng(7);
  for (int n = 1; n <= 9; ++n) {
    for (int ml = 0; ml <= n + 1; ++ml) {
      for (int mu = 0; mu <= n + 1; ++mu) {
        Dense d = random_band(n, ml, mu, rng, 0.5);
        if (!well_conditioned(d)) continue;
        SCOPED_TRACE(testing::Message() << "n " << n << " ml " << ml << " mu " << mu);
        const LapackLu ref(d);
        const int lda = 2 * ml + mu + 1;
        Vec abd = to_band(d, ml, mu);
        std::vector<int> ipvt(n);
        int info = -1;
        pub::dgbfa(abd.data(), lda, n, ml, mu, ipvt.data(), info);
        ASSERT_EQ(info, 0);
        const Vec b = rng.vec(n);
        Vec x = b;
        pub::dgbsl(abd.data(), lda, n, ml, mu, ipvt.data(), x.data(), 0);
        expect_close(x, ref.solve(b), "dgbsl");
        x = b;
        pub::dgbsl(abd.data(), lda, n, ml, mu, ipvt.data(), x.data(), 1);
        expect_close(x, ref.solve(b, true), "dgbsl transposed");
        double det[2];
        pub::dgbdi(abd.data(), lda, n, ml, mu, ipvt.data(), det);
        const double want = ref.det();
        EXPECT_NEAR(det[0] * std::pow(10.0, det[1]), want, 1e-11 * std::fabs(want));
      }
    }
  }
}

// The linear-system entry over dense, band, block-tridiagonal and cyclic storage: a factorising
// call and a solving call with a second right-hand side, against LAPACK.
TEST(RandomSystems, LinsolEveryStructureAgreesWithLapack) {
  Rng rng(99);
  const double satol = 1e-13, srtol = 1e-12;  // tight, so the cyclic sweeps reach the direct solution
  struct Built {
    std::vector<int> matdes;
    Vec a;
    Dense d{0};
  };
  std::vector<Built> systems;
  for (int n = 1; n <= 7; ++n) {
    systems.push_back({{0, n, n, n, n, 0, n * n, n * n, 0, 0}, {}, random_dense(n, rng)});
    systems.back().a = systems.back().d.a;
    for (int ml = 0; ml <= n; ++ml)
      for (int mu = 0; mu <= n; ++mu) {
        Dense d = random_band(n, ml, mu, rng, 0.5);
        const int mbh = 2 * ml + mu + 1, mbj = ml + mu + 1;
        systems.push_back({{1, n, ml, mu, mbh, mbj, mbj * n, mbh * n, 0, 0}, to_band(d, ml, mu), d});
      }
  }
  for (int nb = 1; nb <= 4; ++nb)
    for (int nblk = 2; nblk <= 6; ++nblk) {
      const int n = nb * nblk, len = 3 * nb * nb * nblk;
      BlockTri bt = random_blocktri(nb, nblk, rng, 1.5 * nb);
      systems.push_back({{2, n, nb, nblk, n, 0, len, len, 0, 0}, bt.t, assemble(bt)});
      BlockTri ring = random_blocktri(nb, nblk, rng, 4.0 * nb);
      Vec c = rng.vec(6 * nb * nb);
      for (double& v : c) v *= 0.3;
      const int clen = nb * nb * (3 * nblk + 6);
      Vec a = ring.t;
      a.insert(a.end(), c.begin(), c.end());
      systems.push_back({{5, n, nb, nblk, n, 0, clen, clen, 0, 0}, a, assemble_ring(ring, c)});
    }

  int checked = 0;
  for (Built& s : systems) {
    if (!well_conditioned(s.d)) continue;
    ++checked;
    SCOPED_TRACE(testing::Message() << "type " << s.matdes[0] << " sizes " << s.matdes[2] << " " << s.matdes[3]);
    const int n = s.d.n;
    const LapackLu ref(s.d);
    Vec x(n, 0.0), w(n, 0.0);
    std::vector<int> ipvt(n);
    int maxit = 100, la = static_cast<int>(s.a.size()), iw = 0, ifail = -99;
    double rw = 0.0;
    for (int mode : {0, 1}) {
      const Vec rhs = rng.vec(n);
      Vec b = rhs;
      pub::linsol(mode, s.matdes.data(), n, satol, srtol, maxit, x.data(), w.data(), 1, &rw, 1, &iw, ipvt.data(), la,
                  s.a.data(), b.data(), ifail);
      ASSERT_LE(ifail, 0) << "mode " << mode;
      expect_close(b, ref.solve(rhs), "linsol");
    }
  }
  EXPECT_GT(checked, 150);
}

// ---------------------------------------------------------------- interpolation

struct Data {
  Vec x, f, d;
};

Data random_data(std::mt19937& gen, int n, bool sw) {
  std::uniform_real_distribution<double> step(0.05, 1.5), val(-2.0, 2.0);
  Data g;
  g.x.resize(n);
  g.f.resize(n);
  g.x[0] = val(gen);
  for (int i = 0; i < n; ++i) {
    if (i > 0) g.x[i] = g.x[i - 1] + step(gen);
    g.f[i] = val(gen);
  }
  g.d.resize(n);
  Vec wk(2 * n);
  const int ic[2] = {0, 0};
  const double vc[2] = {0.0, 0.0};
  int ierr = 99;
  pub::dpchic(ic, vc, sw ? 0.5 : 0.0, n, g.x.data(), g.f.data(), g.d.data(), 1, wk.data(), 2 * n, ierr);
  EXPECT_EQ(ierr, 0);
  return g;
}

double eval_one(const Data& g, double t) {
  bool skip = true;
  double v = 0.0;
  int ierr = 99;
  pub::dpchfe(static_cast<int>(g.x.size()), g.x.data(), g.f.data(), g.d.data(), 1, skip, 1, &t, &v, ierr);
  EXPECT_GE(ierr, 0);
  return v;
}

// Points in any order give the values of one-by-one evaluation, and IERR counts exactly the
// points outside [x(1), x(n)].
TEST(RandomHermite, ShuffledPointsEvaluateAsSingleOnes) {
  std::mt19937 gen(31);
  for (int trial = 0; trial < 150; ++trial) {
    const int n = 2 + trial % 9;
    const Data g = random_data(gen, n, trial % 2 == 1);
    const double lo = g.x.front() - 2.0, hi = g.x.back() + 2.0;
    std::uniform_real_distribution<double> where(lo, hi);
    Vec xe(1 + trial % 23);
    for (double& t : xe) t = where(gen);
    // Some points exactly on the nodes.
    for (std::size_t k = 0; k < xe.size(); k += 4) xe[k] = g.x[k % n];
    int outside = 0;
    for (double t : xe) outside += (t < g.x.front() || t > g.x.back()) ? 1 : 0;

    Vec fe(xe.size());
    bool skip = false;
    int ierr = 99;
    pub::dpchfe(n, g.x.data(), g.f.data(), g.d.data(), 1, skip, static_cast<int>(xe.size()), xe.data(), fe.data(),
                ierr);
    ASSERT_EQ(ierr, outside) << "trial " << trial;
    for (std::size_t j = 0; j < xe.size(); ++j) EXPECT_EQ(fe[j], eval_one(g, xe[j])) << "trial " << trial << " j " << j;
  }
}

// The integral from a to b equals Simpson's rule on the cubic pieces between a, the nodes and b
// (exact for cubics), for limits inside and outside the data and in either order.
TEST(RandomHermite, IntegralMatchesPiecewiseSimpson) {
  std::mt19937 gen(47);
  for (int trial = 0; trial < 150; ++trial) {
    const int n = 2 + trial % 8;
    const Data g = random_data(gen, n, false);
    std::uniform_real_distribution<double> where(g.x.front() - 1.0, g.x.back() + 1.0);
    double a = where(gen), b = where(gen);
    if (trial % 5 == 0) a = g.x[trial % n];
    Vec cuts = {std::min(a, b), std::max(a, b)};
    for (double t : g.x)
      if (t > cuts[0] && t < cuts[1]) cuts.push_back(t);
    std::sort(cuts.begin(), cuts.end());
    double want = 0.0;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const double l = cuts[k], r = cuts[k + 1];
      want += (r - l) / 6.0 * (eval_one(g, l) + 4.0 * eval_one(g, 0.5 * (l + r)) + eval_one(g, r));
    }
    if (a > b) want = -want;
    const int code = (a < g.x.front() || a > g.x.back() ? 1 : 0) + (b < g.x.front() || b > g.x.back() ? 2 : 0);
    bool skip = false;
    int ierr = 99;
    const double got = pub::dpchia(n, g.x.data(), g.f.data(), g.d.data(), 1, skip, a, b, ierr);
    EXPECT_EQ(ierr, code) << "trial " << trial;
    EXPECT_NEAR(got, want, 1e-11 * (1.0 + std::fabs(want))) << "trial " << trial << " a " << a << " b " << b;
  }
}

}  // namespace
