// Residual and Jacobian kernels: difference quotients against the exact Jacobian in every
// storage type, evaluation counts, masks, increment control, restored state, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exint_fixtures.hpp"
#include "integrators/exint_kernels.hpp"

namespace {

using exint_test::CoupledFunction;
using exint_test::Shape;

// Checks the residual and difference-quotient kernels against a coupled function whose Jacobian is
// known exactly. A test builds a Harness around the function, publishes it through g_h so that the
// callback can reach it, and sizes a JacobRun from the Shape. Before a difference quotient,
// residual() has to run: it fills r0 and restarts the call count that the tests then compare with
// the kernel's own count. Analytic callbacks read g_fn instead, and the threaded test replaces the
// callback with one that reads g_lanes. Stored elements are located with Shape::jac_slot.
enum class MaskKind { None, Components, Points };

// What RIGHT sees: the function, optional variable B entries, and a record of the calls.
struct Harness {
  std::function<void(const double*, double*)> f;
  // May stay empty; when set, it must fill as many entries as the nzv that the run was built with.
  std::function<void(const double*, double*, int*, int*)> b;  // variable entries of B
  int n = 0;
  int calls = 0;
  // Counted from the last reset in residual(), so 2 means the second evaluation of the Jacobian
  // itself.
  int fail_at = 0;  // evaluation number that reports failure (0: none)
  // While this is empty, the callback neither compares iwn nor records signs; a test fills it
  // after residual() to switch both on.
  std::vector<double> base;  // the unperturbed point
  MaskKind mask = MaskKind::None;
  int points_per_line = 1, nb = 1;
  // Mismatches are summed here rather than asserted in the callback, so one wrong mask gives one
  // failed expectation in the test.
  int mask_errors = 0;
  // Recording needs exactly n entries, all zero at the start; with any other size the callback
  // skips it.
  std::vector<int> first_sign;  // sign of the first perturbation of each component
};
Harness* g_h = nullptr;

void right(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic, double* rpar,
           int* ipar, int& ifcn, int* iwn) {
  (void)nzv;
  (void)t;
  (void)rpar;
  (void)ipar;
  Harness& h = *g_h;
  ++h.calls;
  h.f(y, f);
  if (h.b) h.b(y, bv, ir, ic);
  if (!h.base.empty()) {
    std::vector<int> moved(n, 0);
    for (int i = 0; i < n; ++i) {
      // Exact inequality is enough, because an unperturbed component is expected to hold the very
      // bits of the base point, even after an earlier perturbation was undone.
      moved[i] = y[i] != h.base[i];
      // Only the first move of a component counts, so a column that is formed again with another
      // increment cannot overwrite the recorded direction.
      if (moved[i] && h.first_sign.size() == static_cast<std::size_t>(n) && h.first_sign[i] == 0) {
        h.first_sign[i] = y[i] > h.base[i] ? 1 : -1;
      }
    }
    for (int i = 0; i < n; ++i) {
      int expect = 0;
      if (h.mask == MaskKind::Components) {
        expect = moved[i];
      } else if (h.mask == MaskKind::Points) {
        // With MaskKind::Points the first n/nb entries stand for grid points and the rest must be
        // zero. For n = 24 and nb = 2, iwn[3] is expected to be 1 when component 6 or 7 (0-based)
        // has moved, and iwn[12] to iwn[23] stay 0.
        const int np = n / h.nb;
        if (i < np) {
          for (int r = 0; r < h.nb; ++r) expect |= moved[i * h.nb + r];
        }
      }
      if (iwn[i] != expect) ++h.mask_errors;
    }
  }
  // Written on every call, so a later good evaluation puts 0 over an earlier 9. A kernel that
  // looks only at the last value would lose the failure.
  ifcn = h.calls == h.fail_at ? 9 : 0;
}

const CoupledFunction* g_fn = nullptr;

void jac_dense(int n, int ldj, double t, const double* y, double* dfdy, double* rpar, int* ipar, int& ifcn,
               int* iwn) {
  (void)t;
  (void)rpar;
  (void)ipar;
  (void)ifcn;
  (void)iwn;
  // Writes the plain Jacobian column by column with leading dimension ldj; negating and scaling it
  // is left to the kernel.
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) dfdy[(i - 1) + ldj * (j - 1)] = g_fn->jac(y, i, j);
  }
}

void jac_band(int n, int ldj, double t, const double* y, double* dfdy, double* rpar, int* ipar, int& ifcn,
              int* iwn) {
  (void)t;
  (void)rpar;
  (void)ipar;
  (void)ifcn;
  (void)iwn;
  const Shape& s = g_fn->shape;
  for (int j = 1; j <= n; ++j) {
    // The row range is cut to the matrix, so the corners of the band array are not written. For n
    // = 5, ML = 1, MU = 2, column 1 gets rows i = 1 and 2 only, at array rows 2 and 3 (0-based).
    for (int i = std::max(1, j - s.mu); i <= std::min(n, j + s.ml); ++i) {
      dfdy[(i - j + s.mu) + ldj * (j - 1)] = g_fn->jac(y, i, j);
    }
  }
}

// Everything jacob needs, sized for one shape.
struct JacobRun {
  Shape shape;
  std::vector<int> matdes;
  std::vector<double> y, yp, r0, f0, yscal, eta, w1, w2, w3, w4, ajac, bv;
  std::vector<int> irv, icv, iwn;
  int nzv = 0;
  int nfcnj = 0;
  int ifcn = 0;
  // The Jacobian array starts at 777, so a slot that nobody wrote can be told from one that was
  // set to zero. The arrays for variable entries hold at least one element even for nz = 0, which
  // matches the dimension max(1, nzv) passed to the kernels.
  explicit JacobRun(const Shape& s, int nz = 0)
      : shape(s), matdes(s.matdes()), y(s.n), yp(s.n, 0.0), r0(s.n), f0(s.n), yscal(s.n), eta(s.n, 1.0e-6),
        w1(s.n), w2(s.n), w3(s.n), w4(s.n), ajac(s.ljac(), 777.0), bv(std::max(1, nz)), irv(std::max(1, nz)),
        icv(std::max(1, nz)), iwn(s.n, 0), nzv(nz) {
    for (int i = 0; i < s.n; ++i) {
      // The added third gives values without an exact binary form, so adding an increment and
      // subtracting it again need not return the same bits. The scales cycle through 1, 1.25 and
      // 1.5, which makes a missing or inverted scale factor visible.
      y[i] = 0.4 + 0.1 * (i % 7) + 1.0 / 3.0;
      yscal[i] = 1.0 + 0.25 * (i % 3);
    }
  }
};

// r0 := residual at y; the evaluation counter starts afresh for the Jacobian.
void residual(JacobRun& r, Harness& h) {
  // This status is local and dropped, so a run's own ifcn reflects the Jacobian call alone.
  int ifcn = 0;
  pub::reslim(r.shape.n, r.nzv, std::max(1, r.nzv), 0.0, r.y.data(), r.f0.data(), r.r0.data(), r.bv.data(),
              r.irv.data(), r.icv.data(), r.yp.data(), right, nullptr, nullptr, ifcn, r.iwn.data());
  // The residual itself took one evaluation; without the reset, both the counts and fail_at would
  // be off by one. The harness passed in has to be the one g_h points to.
  h.calls = 0;
}

void call_jacob(JacobRun& r, int iana, pub::ExintJac jac) {
  // With iana = 1 the kernel uses jac; the tests pass 0 or 2 for difference quotients and then
  // need no jac. The increments start at 1e-6, and the factor 0.01 puts their lower bound at 1e-8.
  pub::jacob(iana, r.matdes.data(), right, jac, r.shape.n, 0.0, r.y.data(), r.yp.data(), r.r0.data(),
             r.yscal.data(), 1.0e-6, r.eta.data(), std::sqrt(1.0e-15), 1.0e-10, 0.01, r.w1.data(), r.w2.data(),
             r.w3.data(), r.w4.data(), r.nzv, std::max(1, r.nzv), r.bv.data(), r.irv.data(), r.icv.data(), r.nfcnj,
             r.shape.ljac(), r.ajac.data(), nullptr, nullptr, r.ifcn, r.iwn.data());
}

struct KernelCase {
  const char* name;
  Shape shape;
  // The expected count follows from the structure, not from the number of unknowns, except for
  // dense storage, which needs n. A band takes ML+MU+1, so 5 even for n = 3; block tridiagonal
  // takes 3*nb, the two grids 9*nb and the cyclic type 7*nb, as in 7*3 = 21 for four blocks of
  // size 3.
  int evaluations;
  MaskKind mask;
};

Shape band(int n, int ml, int mu) {
  Shape s;
  s.type = 1;
  s.n = n;
  s.ml = ml;
  s.mu = mu;
  return s;
}
// Types 2 and 5 have a single line, so m keeps its default; the grids need l points per line and m
// lines.
Shape blocks(int type, int nb, int l, int m = 1) {
  Shape s;
  s.type = type;
  s.nb = nb;
  s.l = l;
  s.m = m;
  s.n = nb * l * m;
  return s;
}
Shape dense(int n) {
  Shape s;
  s.type = 0;
  s.n = n;
  return s;
}

class ExintNumericalJacobian : public ::testing::TestWithParam<KernelCase> {};

TEST_P(ExintNumericalJacobian, MatchesExactJacobianWithItsEvaluationCountAndMask) {
  const KernelCase& kc = GetParam();
  const Shape& s = kc.shape;
  CoupledFunction fn(s);
  Harness h;
  h.n = s.n;
  h.f = [&](const double* y, double* f) { fn.eval(y, f); };
  g_h = &h;
  JacobRun r(s);
  residual(r, h);
  // Taken before the kernel perturbs y in place, to compare the bits afterwards.
  const std::vector<double> y_before = r.y;
  h.base = r.y;
  h.mask = kc.mask;
  h.nb = s.nb;
  call_jacob(r, 2, nullptr);

  // The kernel's counter and the calls that really arrived are checked separately, so an
  // evaluation made but not counted shows up.
  EXPECT_EQ(r.nfcnj, kc.evaluations);
  EXPECT_EQ(h.calls, kc.evaluations);
  EXPECT_EQ(h.mask_errors, 0);
  EXPECT_EQ(r.ifcn, 0);
  // A comparison of bytes, not of values within a tolerance: the kernel has to put back the saved
  // value, since subtracting the increment could leave a rounding error in the integrator's state.
  EXPECT_EQ(0, std::memcmp(r.y.data(), y_before.data(), sizeof(double) * s.n));
  for (int i = 0; i < s.n; ++i) EXPECT_EQ(r.iwn[i], 0);

  double worst = 0.0;
  for (int j = 1; j <= s.n; ++j) {
    for (int i = 1; i <= s.n; ++i) {
      const auto slot = s.jac_slot(i, j);
      if (!slot) continue;
      // The stored element is the negated Jacobian in scaled variables, -J(i,j)*yscal(j)/yscal(i).
      // For i = 1, j = 2 the scales are 1 and 1.25, so the element is -1.25*J(1,2).
      const double expect = -fn.jac(r.y.data(), i, j) * r.yscal[j - 1] / r.yscal[i - 1];
      // The 1 in the denominator makes this an absolute error for small elements and a relative
      // one for large ones.
      worst = std::max(worst, std::fabs(r.ajac[*slot] - expect) / (1.0 + std::fabs(expect)));
    }
  }
  EXPECT_LT(worst, 2.0e-5) << kc.name;
}

INSTANTIATE_TEST_SUITE_P(
    AllStorageTypes, ExintNumericalJacobian,
    ::testing::Values(KernelCase{"dense", dense(7), 7, MaskKind::None},
                      KernelCase{"band", band(11, 2, 1), 4, MaskKind::Components},
                      KernelCase{"band wider than n", band(3, 2, 2), 5, MaskKind::Components},
                      KernelCase{"block tridiagonal", blocks(2, 2, 5), 6, MaskKind::Components},
                      KernelCase{"block tridiagonal, one block", blocks(2, 3, 1), 9, MaskKind::Components},
                      KernelCase{"five-point grid", blocks(3, 2, 4, 3), 18, MaskKind::None},
                      KernelCase{"five-point grid, long lines", blocks(3, 1, 7, 5), 9, MaskKind::None},
                      KernelCase{"nine-point grid", blocks(4, 2, 4, 3), 18, MaskKind::Points},
                      KernelCase{"nine-point grid, one line", blocks(4, 2, 5, 1), 18, MaskKind::Points},
                      KernelCase{"cyclic", blocks(5, 2, 8), 14, MaskKind::None},
                      KernelCase{"cyclic, four blocks", blocks(5, 3, 4), 21, MaskKind::None}),
    [](const ::testing::TestParamInfo<KernelCase>& info) {
      std::string s = info.param.name;
      // Test names may hold only letters, digits and underscores, so "five-point grid" becomes
      // five_point_grid. The case names must still differ after this replacement.
      for (char& c : s) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return s;
    });

TEST(ExintAnalyticJacobian, DenseAndBandAgreeWithDifferenceQuotients) {
  for (const Shape& s : {dense(6), band(10, 1, 2)}) {
    CoupledFunction fn(s);
    g_fn = &fn;
    Harness h;
    h.n = s.n;
    h.f = [&](const double* y, double* f) { fn.eval(y, f); };
    g_h = &h;
    // Two runs from identical data, so the difference quotients and the analytic values can be
    // compared slot by slot.
    JacobRun num(s), ana(s);
    residual(num, h);
    call_jacob(num, 0, nullptr);
    residual(ana, h);
    call_jacob(ana, 1, s.type == 0 ? jac_dense : jac_band);
    EXPECT_EQ(ana.nfcnj, 0);
    for (int j = 1; j <= s.n; ++j) {
      for (int i = 1; i <= s.n; ++i) {
        const auto slot = s.jac_slot(i, j);
        if (!slot) continue;
        // The callback delivered plain J, so this shows that the kernel negates and scales it. The
        // bound can be near rounding level because no difference is taken; the numerical result
        // below gets 2e-5.
        EXPECT_NEAR(ana.ajac[*slot], -fn.jac(ana.y.data(), i, j) * ana.yscal[j - 1] / ana.yscal[i - 1], 1e-14);
        EXPECT_NEAR(num.ajac[*slot], ana.ajac[*slot], 2e-5 * (1.0 + std::fabs(ana.ajac[*slot])));
      }
    }
  }
}

TEST(ExintAnalyticJacobian, BandCornersKeepWhatJacLeft) {
  const Shape s = band(5, 1, 2);
  CoupledFunction fn(s);
  g_fn = &fn;
  Harness h;
  h.f = [&](const double* y, double* f) { fn.eval(y, f); };
  g_h = &h;
  JacobRun r(s);
  call_jacob(r, 1, jac_band);
  // J(1,1), J(1,2), J(2,1) of the band array lie above the matrix: untouched by JAC and kernel.
  EXPECT_EQ(r.ajac[0], 777.0);
  // A scaling loop over the whole band array instead of the matrix elements would negate these 777
  // values and show up here.
  EXPECT_EQ(r.ajac[1], 777.0);
  EXPECT_EQ(r.ajac[4], 777.0);
}

TEST(ExintAnalyticJacobian, BlockTypesLeaveTheJacobianAlone) {
  const Shape s = blocks(2, 2, 4);
  Harness h;
  h.f = [](const double*, double* f) { f[0] = 0.0; };
  g_h = &h;
  JacobRun r(s);
  // For block storage a request for the analytic Jacobian ends without any evaluation: the
  // callback is handed over, yet the fill value survives in every slot.
  call_jacob(r, 1, jac_dense);
  EXPECT_EQ(r.nfcnj, 0);
  EXPECT_EQ(h.calls, 0);
  for (double v : r.ajac) EXPECT_EQ(v, 777.0);
}

TEST(ExintNumericalJacobian, BandClearsTheCornersOfTheBandArray) {
  const Shape s = band(6, 2, 1);
  CoupledFunction fn(s);
  Harness h;
  h.f = [&](const double* y, double* f) { fn.eval(y, f); };
  g_h = &h;
  JacobRun r(s);
  residual(r, h);
  call_jacob(r, 0, nullptr);
  // a(i,j) at J(i-j+MU+1, j): row 1 of column 1 and rows 3, 4 of column 6 (and row 4 of
  // column 5) lie outside the matrix.
  const int mb = 4;
  // Unlike the analytic path, the difference quotients overwrite the fill value with zero here.
  // Row 1 of column 1 would be matrix row 1-2+1 = 0, and row 4 of column 5 would be row 4-2+5 = 7
  // of 6.
  EXPECT_EQ(r.ajac[0 + mb * 0], 0.0);
  EXPECT_EQ(r.ajac[2 + mb * 5], 0.0);
  EXPECT_EQ(r.ajac[3 + mb * 5], 0.0);
  EXPECT_EQ(r.ajac[3 + mb * 4], 0.0);
}

TEST(ExintNumericalJacobian, BlockTridiagonalLeavesTheUnusedSlots) {
  const Shape s = blocks(2, 2, 4);
  CoupledFunction fn(s);
  Harness h;
  h.f = [&](const double* y, double* f) { fn.eval(y, f); };
  g_h = &h;
  JacobRun r(s);
  residual(r, h);
  call_jacob(r, 0, nullptr);
  // block 1 of layer 1 and block NBLK of layer 3
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.ajac[k], 777.0);
    // Each layer holds 4 blocks of 4 elements. Layer 3 starts at 4*4*2 = 32 and its last block at
    // 32 + 3*4 = 44, so these are the last four of the 48 slots.
    EXPECT_EQ(r.ajac[4 * 4 * 2 + 3 * 4 + k], 777.0);
  }
}

TEST(ExintNumericalJacobian, IncludesTheDependenceOfTheVariableEntriesOfB) {
  const Shape s = dense(4);
  CoupledFunction fn(s);
  Harness h;
  h.f = [&](const double* y, double* f) { fn.eval(y, f); };
  // one variable entry at (2, 3) with value y1^2
  h.b = [](const double* y, double* bv, int* ir, int* ic) {
    bv[0] = y[0] * y[0];
    ir[0] = 2;
    ic[0] = 3;
  };
  g_h = &h;
  JacobRun r(s, 1);
  // Only the third derivative is nonzero, because the variable entry sits in column 3; with yp
  // zero it would drop out of the residual and the test would show nothing.
  r.yp = {0.0, 0.0, 1.5, 0.0};
  residual(r, h);
  EXPECT_DOUBLE_EQ(r.r0[1], r.f0[1] - r.y[0] * r.y[0] * 1.5);
  call_jacob(r, 0, nullptr);
  // The residual is f - B*yp, so row 2 gains the term -y1^2*1.5, whose derivative by y1 is
  // -2*y1*1.5. A kernel that kept B fixed during the perturbation would miss it.
  const double drdy = fn.jac(r.y.data(), 2, 1) - 2.0 * r.y[0] * 1.5;
  EXPECT_NEAR(r.ajac[1], -drdy * r.yscal[0] / r.yscal[1], 1e-5);
}

TEST(ExintResidual, WithoutVariableEntriesIsF) {
  Harness h;
  h.f = [](const double* y, double* f) {
    f[0] = 2.0 * y[0];
    f[1] = -y[1];
  };
  g_h = &h;
  // The derivatives are deliberately nonzero: with nzv = 0 they must have no influence on the
  // residual.
  double y[2] = {1.5, 2.5}, yp[2] = {3.0, 4.0}, f[2], res[2], bv[1];
  int ir[1], ic[1], iwn[2] = {0, 0}, ifcn = 0;
  pub::reslim(2, 0, 1, 0.0, y, f, res, bv, ir, ic, yp, right, nullptr, nullptr, ifcn, iwn);
  EXPECT_EQ(res[0], 3.0);
  EXPECT_EQ(res[1], -2.5);
}

TEST(ExintResidual, SubtractsEveryVariableEntryTimesTheDerivative) {
  Harness h;
  h.f = [](const double*, double* f) {
    f[0] = 1.0;
    f[1] = 1.0;
  };
  h.b = [](const double*, double* bv, int* ir, int* ic) {
    bv[0] = 2.0, ir[0] = 1, ic[0] = 2;
    bv[1] = 0.5, ir[1] = 1, ic[1] = 2;  // same position: adds
    bv[2] = 3.0, ir[2] = 2, ic[2] = 1;
  };
  g_h = &h;
  double y[2] = {0, 0}, yp[2] = {10.0, 100.0}, f[2], res[2], bv[3];
  int ir[3], ic[3], iwn[2] = {0, 0}, ifcn = 0;
  pub::reslim(2, 3, 3, 0.0, y, f, res, bv, ir, ic, yp, right, nullptr, nullptr, ifcn, iwn);
  // Both entries at (1, 2) count, giving (2 + 0.5)*100 = 250; the entry at (2, 1) gives 3*10 = 30.
  // All values are exact in binary, so equality can be demanded.
  EXPECT_EQ(res[0], 1.0 - 250.0);
  EXPECT_EQ(res[1], 1.0 - 30.0);
}

// Dense increment control on f_1 = y_1 + y_2, f_2 = -y_2 (+ a large constant or a zero column).
struct IncrementCase {
  const char* name;
  std::vector<double> y, yscal;
  std::function<void(const double*, double*)> f;
  int evaluations;
  // Empty means that only the bounds are checked; in a filled list a value that is not positive
  // does the same for its column.
  std::vector<double> eta_after;
  // In these cases the perturbation goes against the sign of the residual in the same row: down
  // for a positive one, up for a negative one.
  std::vector<int> first_sign;
};

TEST(ExintDenseIncrements, DirectionRepeatsAndBounds) {
  const std::vector<IncrementCase> cases = {
      // r0 = (3, -2): column 1 perturbed down, column 2 up; relative changes ~1e-6: no repeat,
      // increments adjusted below 1e-6 but not under 1e-8.
      {"signs", {1.0, 2.0}, {1.0, 2.0}, [](const double* y, double* f) {
         f[0] = y[0] + y[1];
         f[1] = -y[1];
       },
       2, {}, {-1, 1}},
      // column 2 changes nothing: rho = 0, increment kept, no repeat.
      {"zero column", {1.0, 2.0}, {1.0, 2.0}, [](const double* y, double* f) {
         f[0] = -y[0];
         f[1] = -3.0 * y[0];
       },
       2, {-1.0, 1.0e-6}, {1, 1}},
      // a huge constant hides the change (rho < 1e-10): the increment goes to 1e-6 and the
      // column is formed twice.
      {"tiny change", {1.0, 1.0}, {1.0, 1.0}, [](const double* y, double* f) {
         // A step of 1e-6 changes a residual of about 1e6 by 1e-6, a relative change near 1e-12
         // and so under the threshold of 1e-10. Forming both columns twice makes 4 evaluations.
         f[0] = -1.0e6 - y[0];
         f[1] = -1.0e6 - y[1];
       },
       4, {1.0e-6, 1.0e-6}, {1, 1}},
      // y tiny against its scale: the relative change is of order 1 and the increment drops to
      // its lower bound 1e-8.
      {"large change", {1.0e-12, 1.0e-12}, {1.0, 1.0}, [](const double* y, double* f) {
         // The step 1e-6 dwarfs y = 1e-12, so the relative change is about 1. The adjustment would
         // give sqrt(3.16e-8)*1e-6, roughly 1.8e-10, and is cut to 1e-8.
         f[0] = -y[0];
         f[1] = -y[1];
       },
       2, {1.0e-8, 1.0e-8}, {1, 1}},
  };
  for (const IncrementCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.n = 2;
    h.f = c.f;
    g_h = &h;
    JacobRun r(dense(2));
    r.y = c.y;
    r.yscal = c.yscal;
    residual(r, h);
    h.base = r.y;
    // Both base and a list of n zeros must be in place before the call, or no direction is
    // recorded.
    h.first_sign.assign(2, 0);
    call_jacob(r, 0, nullptr);
    EXPECT_EQ(r.nfcnj, c.evaluations);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(h.first_sign[k], c.first_sign[k]) << k;
      if (!c.eta_after.empty() && c.eta_after[k] > 0.0) {
        EXPECT_DOUBLE_EQ(r.eta[k], c.eta_after[k]) << k;
      }
      EXPECT_GE(r.eta[k], 1.0e-8);
      EXPECT_LE(r.eta[k], 1.0e-6);
    }
  }
}

TEST(ExintDenseIncrements, AdjustedOnceFromTheRelativeChange) {
  // f = -y at y = yscal = 1: upward increment d = 1e-6, relative change rho = d/(1+d).
  Harness h;
  h.n = 1;
  h.f = [](const double* y, double* f) { f[0] = -y[0]; };
  g_h = &h;
  JacobRun r(dense(1));
  r.y = {1.0};
  r.yscal = {1.0};
  residual(r, h);
  call_jacob(r, 0, nullptr);
  const double d = 1.0e-6;
  const double rho = d / (1.0 + d);
  // The factor is sqrt(3.16e-8/1e-6), about 0.178, so the increment falls to about 1.8e-7, inside
  // its bounds.
  EXPECT_NEAR(r.eta[0], std::sqrt(std::sqrt(1.0e-15) / rho) * d, 1e-9 * d);
  // One evaluation although the increment changed: the new value is kept for the next Jacobian and
  // does not cause this column to be formed again.
  EXPECT_EQ(r.nfcnj, 1);
  EXPECT_NEAR(r.ajac[0], 1.0, 1e-9);
}

TEST(ExintJacobianFailure, OneFailedEvaluationFailsTheWholeJacobian) {
  for (const Shape& s : {dense(5), band(8, 1, 1), blocks(2, 2, 5), blocks(3, 1, 4, 3), blocks(4, 1, 4, 3),
                         blocks(5, 2, 6)}) {
    SCOPED_TRACE(s.type);
    CoupledFunction fn(s);
    Harness h;
    h.f = [&](const double* y, double* f) { fn.eval(y, f); };
    g_h = &h;
    JacobRun r(s);
    residual(r, h);
    const std::vector<double> y_before = r.y;
    h.fail_at = 2;  // later evaluations report success
    call_jacob(r, 0, nullptr);
    EXPECT_EQ(r.ifcn, 9);
    // The kernel carries on after the failure, so later calls have already reported 0 by the time
    // it returns; the 9 has to be remembered.
    EXPECT_GT(h.calls, 2);
    // The perturbed component must be put back even when its evaluation failed.
    EXPECT_EQ(0, std::memcmp(r.y.data(), y_before.data(), sizeof(double) * s.n));
  }
}

// Evaluations of a Jacobian side by side (exint_spread), each run on a thread of its own. The
// first evaluation of every run waits until each run has taken one, so that with as many runs as
// evaluations each run makes exactly one. Evaluation e (its first perturbed component is e) fails.
struct Lanes {
  const CoupledFunction* fn = nullptr;
  std::vector<double> base;
  // The number of runs that evaluate must equal parts, since each first evaluation waits for that
  // many arrivals and would otherwise never return. A failing value of -1 matches no component, so
  // nothing fails.
  int parts = 1, failing = -1;
  std::mutex mutex;
  std::condition_variable all_in;
  int arrived = 0;
};
Lanes* g_lanes = nullptr;
// One flag per thread, so each run can tell its own first evaluation without a lock.
thread_local bool g_first_in_run = true;

void lane_right(int n, int, double, const double* y, double* f, double*, int*, int*, double*, int*, int& ifcn,
                int*) {
  // Leaves the Harness alone, whose call counter has no lock. The function is only read and the
  // results go to the caller's f, so the mutex has to cover nothing but the arrival count.
  Lanes& l = *g_lanes;
  l.fn->eval(y, f);
  if (g_first_in_run) {
    g_first_in_run = false;
    std::unique_lock<std::mutex> lock(l.mutex);
    if (++l.arrived == l.parts) l.all_in.notify_all();
    // The wait releases the mutex so that the others can arrive, and the condition is tested again
    // after each wake-up.
    l.all_in.wait(lock, [&] { return l.arrived >= l.parts; });
  }
  // Evaluations are told apart by content, since their order across threads is open. With ML = MU
  // = 1, the evaluation that moves components 1, 4 and 7 (0-based) is number 1.
  int e = 0;
  while (e < n && y[e] == l.base[static_cast<std::size_t>(e)]) ++e;
  ifcn = e == l.failing ? 9 : 0;
}

int lane_parts(const int*) { return g_lanes->parts; }
// All threads are joined before the return, which keeps the referenced job and the caller's arrays
// alive as long as any run uses them. The result of job is not used.
void runs_on_threads(int parts, const std::function<bool(int)>& job) {
  std::vector<std::thread> runs;
  for (int part = 0; part < parts; ++part) runs.emplace_back([&job, part] {
    g_first_in_run = true;
    job(part);
  });
  for (std::thread& t : runs) t.join();
}

// A failed evaluation fails the Jacobian whichever run made it, the run of the last evaluation or
// another: the band and block-tridiagonal kernels on 2 to 4 threads, with each evaluation failing
// in turn; Jacobian, increments and count as one thread leaves them.
TEST(ExintJacobianFailure, FailedEvaluationOnAnyThreadFailsTheJacobian) {
  struct Case {
    Shape shape;
    int parts;  // = the evaluations of the Jacobian
  };
  for (const Case& c : {Case{band(8, 1, 0), 2}, Case{band(8, 1, 1), 3}, Case{band(8, 2, 1), 4},
                        Case{blocks(2, 1, 6), 3}}) {
    CoupledFunction fn(c.shape);
    Harness h;
    h.f = [&](const double* y, double* f) { fn.eval(y, f); };
    g_h = &h;
    // Makes one Jacobian from fresh data with a given number of runs and returns the whole run, so
    // results can be compared after the shared pointers are cleared. The residual still goes
    // through the harness callback, outside the waiting.
    auto jacobian = [&](int parts, int failing) {
      JacobRun r(c.shape);
      residual(r, h);
      // Starts nonzero, so a success has to be written by the kernel and cannot be left over from
      // the set-up.
      r.ifcn = 1;
      Lanes lanes;
      lanes.fn = &fn;
      lanes.base = r.y;
      lanes.parts = parts;
      lanes.failing = failing;
      g_lanes = &lanes;
      // Covers a run made on the calling thread, whose flag is false after an earlier Jacobian
      // there.
      g_first_in_run = true;
      pub::exint_spread = {&lane_parts, &runs_on_threads};
      pub::jacob(0, r.matdes.data(), lane_right, nullptr, c.shape.n, 0.0, r.y.data(), r.yp.data(), r.r0.data(),
                 r.yscal.data(), 1.0e-6, r.eta.data(), std::sqrt(1.0e-15), 1.0e-10, 0.01, r.w1.data(), r.w2.data(),
                 r.w3.data(), r.w4.data(), 0, 1, r.bv.data(), r.irv.data(), r.icv.data(), r.nfcnj, c.shape.ljac(),
                 r.ajac.data(), nullptr, nullptr, r.ifcn, r.iwn.data());
      // The hook and the pointer are global and lanes is local to this call, so both are cleared
      // before it goes out of scope.
      pub::exint_spread = {};
      g_lanes = nullptr;
      // Shows that the work was really split into the requested number of runs; otherwise the
      // comparison would say little about threads.
      EXPECT_EQ(lanes.arrived, parts);
      return r;
    };
    for (int failing = -1; failing < c.parts; ++failing) {
      SCOPED_TRACE("type " + std::to_string(c.shape.type) + ", " + std::to_string(c.parts) +
                   " threads, evaluation " + std::to_string(failing) + " fails");
      const JacobRun one = jacobian(1, failing);
      const JacobRun many = jacobian(c.parts, failing);
      EXPECT_EQ(one.ifcn, failing < 0 ? 0 : 9);
      EXPECT_EQ(many.ifcn, one.ifcn);
      EXPECT_EQ(many.nfcnj, one.nfcnj);
      EXPECT_EQ(one.nfcnj, c.parts);
      // Exact equality, including slots still holding 777: the split must not change a single bit
      // of the result.
      EXPECT_EQ(many.ajac, one.ajac);
      EXPECT_EQ(many.eta, one.eta);
    }
  }
}

TEST(ExintBlockKernels, SecondTridiagonalKernelGivesTheSameBlocks) {
  const Shape s = blocks(2, 3, 7);
  CoupledFunction fn(s);
  Harness h;
  h.f = [&](const double* y, double* f) { fn.eval(y, f); };
  g_h = &h;
  JacobRun a(s), b(s);
  residual(a, h);
  residual(b, h);
  call_jacob(a, 0, nullptr);
  int ifcn = 1;
  pub::otnjac(s.n, s.nb, s.l, 0.0, b.y.data(), b.yp.data(), b.r0.data(), b.yscal.data(), 1.0e-6, b.ajac.data(), 0, 1,
              b.bv.data(), b.irv.data(), b.icv.data(), b.nfcnj, b.w4.data(), b.w1.data(), b.w2.data(), b.w3.data(),
              right, nullptr, nullptr, ifcn, b.iwn.data());
  // Three evaluations per component of a block of size 3, the same count as for the first kernel.
  EXPECT_EQ(b.nfcnj, 9);
  // Runs over the whole array, so the second kernel must also leave the two unused blocks at 777.
  // The small tolerance allows for a different order of arithmetic.
  for (std::size_t k = 0; k < a.ajac.size(); ++k) EXPECT_NEAR(a.ajac[k], b.ajac[k], 1e-12 * (1 + std::fabs(a.ajac[k])));
}

}  // namespace
