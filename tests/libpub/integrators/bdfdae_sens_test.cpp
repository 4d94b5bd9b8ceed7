// Forward sensitivities of the DAE integrator against exact derivatives and against
// difference quotients of whole integrations, for each form of dG/dy'.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bdfdae_fixtures.hpp"
#include "recio/recio.hpp"

namespace {

using bdfdae_test::Dae;

// y' = -p1*y with y(0) = p2: y = p2*exp(-p1 t).
void res_ode(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)ipar;
  delta[0] = yp[0] + rpar[0] * y[0];
}

// 0 = y1 - p2*y2^2, c*y2' = -c*p1*y2 (c = ipar(1), or 1 when 0):
// y2 = exp(-p1 t), y1 = p2*exp(-2 p1 t).
void res_dae(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires;
  const double c = ipar[0] == 0 ? 1.0 : ipar[0];
  delta[0] = y[0] - rpar[1] * y[1] * y[1];
  delta[1] = c * (yp[1] + rpar[0] * y[1]);
}

Dae ode(double p1, double p2, bool sens) {
  Dae d;
  d.neq = 1;
  d.res = res_ode;
  d.rpar[0] = p1;
  d.rpar[1] = p2;
  d.rtol = {1.0e-8};
  d.atol = {1.0e-10};
  // The parameter columns are difference quotients (relative error about 1e-8): the
  // sensitivity tolerances must stay well above that.
  d.srtol = {1.0e-5};
  d.satol = {1.0e-5};
  if (sens) {
    d.isens = {1, 0, 0, 0, 2, 0};
    d.y = {p2, 0.0, 1.0};
    d.yp = {-p1 * p2, -p2, -p1};
  } else {
    d.y = {p2};
    d.yp = {-p1 * p2};
  }
  return d;
}

Dae dae(double p1, double p2, bool sens) {
  Dae d;
  d.neq = 2;
  d.res = res_dae;
  d.rpar[0] = p1;
  d.rpar[1] = p2;
  d.rtol = {1.0e-8};
  d.atol = {1.0e-10};
  // The parameter columns are difference quotients (relative error about 1e-8): the
  // sensitivity tolerances must stay well above that.
  d.srtol = {1.0e-5};
  d.satol = {1.0e-5};
  d.y = {p2, 1.0};
  d.yp = {-2.0 * p1 * p2, -p1};
  if (sens) {
    d.isens = {1, 0, 1, 0, 2, 0};
    // columns: d/dp1, then d/dp2
    d.y.insert(d.y.end(), {0.0, 0.0, 1.0, 0.0});
    d.yp.insert(d.yp.end(), {-2.0 * p2, -1.0, -2.0 * p1, 0.0});
  }
  return d;
}

TEST(BdfdaeSensitivity, OdeAgainstExactDerivatives) {
  const double p1 = 0.7, p2 = 2.0;
  Dae d = ode(p1, p2, true);
  for (double tout : {0.5, 2.0}) {
    ASSERT_EQ(d.call(tout), 3);
    const double ex = std::exp(-p1 * tout);
    EXPECT_NEAR(d.y[0], p2 * ex, 1.0e-6);
    EXPECT_NEAR(d.y[1], -tout * p2 * ex, 1.0e-6);
    EXPECT_NEAR(d.y[2], ex, 1.0e-6);
    EXPECT_NEAR(d.yp[1], -p2 * ex + p1 * tout * p2 * ex, 1.0e-5);
  }
  // The parameters are as they were.
  EXPECT_EQ(d.rpar[0], p1);
  EXPECT_EQ(d.rpar[1], p2);
}

TEST(BdfdaeSensitivity, DaeForEveryFormOfTheDerivativePattern) {
  struct Case {
    const char* name;
    int form;      // ISENS(2)
    int norecalc;  // ISENS(4)
    int scale;     // coefficient of y2' in the residual
    int banded;
  };
  const double p1 = 1.3, p2 = 0.6, tout = 1.0;
  // (ISENS(4) = 1 leaves the last correction in place of the residual, which costs accuracy;
  // its evaluation count is checked below.)
  for (const Case c : {Case{"unit pattern", 0, 0, 0, 0}, Case{"unit pattern, form 1", 1, 0, 0, 0},
                       Case{"unit pattern, banded", 0, 0, 0, 1}, Case{"sparse pattern", 2, 0, 0, 0},
                       Case{"sparse pattern, scaled", 2, 0, 3, 0}, Case{"sparse, scaled, banded", 2, 0, 3, 1}}) {
    SCOPED_TRACE(c.name);
    Dae d = dae(p1, p2, true);
    d.isens[1] = c.form;
    d.isens[3] = c.norecalc;
    d.ipar[0] = c.scale;
    if (c.form == 2) {
      d.isens[5] = 1;
      d.swork[2] = c.scale == 0 ? 1.0 : c.scale;  // EMAT(1) behind DTEM(1..NEQ)
      d.iswork[0] = 2;
      d.iswork[1] = 2;
    }
    if (c.banded != 0) {
      d.in(6) = 1;
      d.iw(1) = 1;
      d.iw(2) = 1;
    }
    ASSERT_EQ(d.call(tout), 3);
    const double e1 = std::exp(-p1 * tout), e2 = std::exp(-2.0 * p1 * tout);
    EXPECT_NEAR(d.y[0], p2 * e2, 1.0e-6);
    EXPECT_NEAR(d.y[1], e1, 1.0e-6);
    EXPECT_NEAR(d.y[2], -2.0 * tout * p2 * e2, 1.0e-6);  // dy1/dp1
    EXPECT_NEAR(d.y[3], -tout * e1, 1.0e-6);             // dy2/dp1
    EXPECT_NEAR(d.y[4], e2, 1.0e-6);                     // dy1/dp2
    EXPECT_NEAR(d.y[5], 0.0, 1.0e-6);                    // dy2/dp2
    EXPECT_EQ(d.rpar[0], p1);
    EXPECT_EQ(d.rpar[1], p2);
  }
}

TEST(BdfdaeSensitivity, AgreesWithDifferencesOfWholeIntegrations) {
  const double p1 = 0.9, p2 = 1.7, tout = 1.5, dp = 1.0e-4;
  Dae d = dae(p1, p2, true);
  ASSERT_EQ(d.call(tout), 3);
  auto run = [&](double q1, double q2) {
    Dae r = dae(q1, q2, false);
    r.rtol = {1.0e-11};
    r.atol = {1.0e-13};
    EXPECT_EQ(r.call(tout), 3);
    return r.y;
  };
  const std::vector<double> a = run(p1 + dp, p2), b = run(p1 - dp, p2);
  const std::vector<double> c = run(p1, p2 + dp), e = run(p1, p2 - dp);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(d.y[2 + i], (a[i] - b[i]) / (2.0 * dp), 1.0e-5) << i;
    EXPECT_NEAR(d.y[4 + i], (c[i] - e[i]) / (2.0 * dp), 1.0e-5) << i;
  }
}

TEST(BdfdaeSensitivity, SensitivitiesTakePartInTheErrorTest) {
  // With loose state and tight sensitivity tolerances, the sensitivities set the step.
  Dae plain = ode(0.7, 2.0, false);
  plain.rtol = {1.0e-3};
  plain.atol = {1.0e-3};
  ASSERT_EQ(plain.call(2.0), 3);
  Dae sens = ode(0.7, 2.0, true);
  sens.rtol = {1.0e-3};
  sens.atol = {1.0e-3};
  sens.srtol = {1.0e-6};
  sens.satol = {1.0e-6};
  ASSERT_EQ(sens.call(2.0), 3);
  EXPECT_GT(sens.iw(11), 2 * plain.iw(11));
  EXPECT_NEAR(sens.y[1], -2.0 * 2.0 * std::exp(-1.4), 1.0e-6);
}

TEST(BdfdaeSensitivity, NoParametersIntegratesTheStatesAlone) {
  Dae plain = ode(0.7, 2.0, false);
  Dae none = ode(0.7, 2.0, false);
  none.isens = {1, 0, 0, 0, 0, 0};
  ASSERT_EQ(plain.call(1.0), 3);
  ASSERT_EQ(none.call(1.0), 3);
  EXPECT_EQ(none.y[0], plain.y[0]);
  EXPECT_EQ(none.iw(11), plain.iw(11));
  EXPECT_EQ(none.iw(12), plain.iw(12));
}

TEST(BdfdaeSensitivity, ResidualEvaluationsPerStep) {
  // Per step with one parameter: one perturbed residual, and one at the converged point
  // unless ISENS(4) = 1.
  for (int norecalc : {0, 1}) {
    SCOPED_TRACE(norecalc);
    Dae plain = ode(0.7, 2.0, false);
    plain.in(3) = 1;
    Dae sens = ode(0.7, 2.0, true);
    sens.isens[4] = 1;
    sens.isens[3] = norecalc;
    sens.y.resize(2);
    sens.yp.resize(2);
    sens.srtol = {1.0};
    sens.satol = {1.0};  // the sensitivity does not change the steps
    sens.in(3) = 1;
    ASSERT_EQ(plain.call(1.0), 1);
    ASSERT_EQ(sens.call(1.0), 1);
    ASSERT_EQ(sens.iw(11), 1);
    // First step: the matrix of the step is fresh, so no second matrix.
    EXPECT_EQ(sens.iw(13), plain.iw(13));
    EXPECT_EQ(sens.iw(12), plain.iw(12) + (norecalc == 1 ? 0 : 1));
  }
}

double recorded_parameter = 0.0;

void res_record(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)yp, (void)ipar;
  recorded_parameter = rpar[1];
  delta[0] = rpar[1] * rpar[1] * y[0];
  if (rpar[1] > 100.0) ires = -1;
}

TEST(BdfdaeSensitivity, ParameterIncrement) {
  struct Case {
    double p, increment;
  };
  const double sq = std::ldexp(1.0, -26);
  for (const Case c : {Case{0.0, sq}, Case{-3.0, -3.0 * sq}, Case{5.0, 5.0 * sq}}) {
    SCOPED_TRACE(c.p);
    double rpar[2] = {9.0, c.p};
    double y[1] = {2.0}, yp[1] = {0.0}, dtem[1] = {0.0}, col[1] = {0.0};
    const double g0[1] = {c.p * c.p * 2.0};
    int ires = 0, ipar[1] = {0};
    pub::dfdpj(0.0, y, yp, 1, dtem, 2, g0, col, rpar, ipar, std::ldexp(1.0, -52), ires, res_record);
    EXPECT_EQ(recorded_parameter, c.p + c.increment);
    EXPECT_EQ(rpar[1], c.p);
    EXPECT_EQ(rpar[0], 9.0);
    EXPECT_EQ(ires, 0);
    EXPECT_NEAR(col[0], 4.0 * c.p + 2.0 * c.increment, 1.0e-6 * (1.0 + std::abs(c.p)));
  }
  // A failing residual at the perturbed parameter: the parameter is restored.
  double rpar[2] = {0.0, 100.0};
  double y[1] = {1.0}, yp[1] = {0.0}, dtem[1] = {0.0}, col[1] = {-7.0};
  const double g0[1] = {0.0};
  int ires = 0, ipar[1] = {0};
  pub::dfdpj(0.0, y, yp, 1, dtem, 2, g0, col, rpar, ipar, std::ldexp(1.0, -52), ires, res_record);
  EXPECT_EQ(ires, -1);
  EXPECT_EQ(rpar[1], 100.0);
  EXPECT_EQ(col[0], -7.0);
}

// G = (y1 - p1, y2' + p1*y2): dG/dp1 = (-1, y2).
void res_lin(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)ipar;
  delta[0] = y[0] - rpar[0];
  delta[1] = yp[1] + rpar[0] * y[1];
}

TEST(BdfdaeSensitivity, RightHandSidesForEachPattern) {
  struct Case {
    const char* name;
    int form, leading, nnz;
    double extra1, extra2;  // expected derivative terms added to rows 1 and 2
  };
  // Sensitivity column: s = (0.5, -2), s' = (3, 7); CJ = 10: s' - CJ*s = (-2, 27).
  for (const Case c : {Case{"all rows with y'", 0, 0, 0, -2.0, 27.0}, Case{"first row algebraic", 1, 1, 0, 0.0, 27.0},
                       Case{"all rows algebraic", 0, 2, 0, 0.0, 0.0},
                       Case{"sparse: (2,2) = 4 and (1,2) = -1", 2, 0, 2, -27.0, 108.0}}) {
    SCOPED_TRACE(c.name);
    pub::BdfdaeState& st = pub::bdfdae_state();
    st.bsena = {c.form, c.leading, 0, 1, 1, c.nnz};
    double y[4] = {0.2, 3.0, 0.5, -2.0}, yp[4] = {0.0, 0.0, 3.0, 7.0};
    double rpar[1] = {1.5};
    int ipar[1] = {0};
    double delta[4];
    int ires = 0;
    res_lin(0.0, y, yp, delta, ires, rpar, ipar);  // G at the converged point in column 1
    double dtem[2] = {0.0, 0.0}, emat[2] = {4.0, -1.0};
    int isw[4] = {2, 2, 1, 2};
    pub::drhss(0.0, y, yp, 2, 4, nullptr, delta, dtem, nullptr, emat, isw, rpar, ipar, 10.0, nullptr,
               std::ldexp(1.0, -52), ires, res_lin);
    EXPECT_EQ(ires, 0);
    EXPECT_NEAR(delta[2], -1.0 + c.extra1, 1.0e-6);
    EXPECT_NEAR(delta[3], 3.0 + c.extra2, 1.0e-6);
    EXPECT_EQ(rpar[0], 1.5);
  }
}

TEST(BdfdaeSensitivityDeathTest, FullDerivativeMatrixStopsTheProgram) {
  Dae d = dae(1.0, 1.0, true);
  d.isens[1] = 3;
  d.swork.assign(6, 0.0);
  EXPECT_EXIT(d.call(1.0), testing::ExitedWithCode(recio::kExitFault), "");
}

}  // namespace
