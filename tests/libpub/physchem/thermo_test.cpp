// Thermodynamic functions: polynomials, range rule, temperature from enthalpy, state conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"

namespace {

using namespace pub;
using fixture::RunFileTest;

// A species whose low set gives cp = 1 and high set cp = 2, limits 300 / 1000 / 3000 K.
struct StepSpecies {
  // Seven coefficients per set, the low set first; the sixth of a set is the enthalpy constant and
  // the seventh the entropy constant. The constants 10 and -990 make both sets give h = 1010 at
  // 1000 K.
  std::vector<double> coef = {1, 0, 0, 0, 0, 10, 0, 2, 0, 0, 0, 0, -990, 0};
  // Lower limit, switch temperature and upper limit.
  std::vector<double> temp = {300, 1000, 3000};
};

// Temperature, the expected heat capacity, which tells the set that was used, and the expected
// number of species out of range.
struct RangeCase {
  double t, cp;
  int noutr;
};

class RangeRule : public ::testing::TestWithParam<RangeCase> {};

// Checks calhcp and calhsi against the same table, so both must choose the set by the same rule.
TEST_P(RangeRule, SwitchAndLimits) {
  const RangeCase c = GetParam();
  StepSpecies s;
  // A weight of 0.5 for the single species shows that cpmix is the plain weighted sum and is not
  // divided by the sum of the weights.
  double cpi = 0, hi = 0, cpmix = 0, w = 0.5;
  int noutr = -1;
  calhcp(1, &w, c.t, s.coef.data(), s.temp.data(), &cpi, cpmix, &hi, noutr);
  EXPECT_EQ(cpi, c.cp);
  EXPECT_EQ(cpmix, 0.5 * c.cp);
  EXPECT_EQ(noutr, c.noutr);
  // Both sets describe the same enthalpy at the switch: h = 10 + T below, 2T - 990 above.
  EXPECT_DOUBLE_EQ(hi, c.cp == 1 ? 10 + c.t : 2 * c.t - 990);
  double hk = 0, sk = 0;
  // The first argument is the number of species, the second the 1-based species wanted.
  calhsi(1, 1, c.t, s.coef.data(), s.temp.data(), hk, sk);
  EXPECT_DOUBLE_EQ(hk, hi);
  // With a constant cp and an entropy constant of 0, s is cp * ln T.
  EXPECT_DOUBLE_EQ(sk, c.cp * std::log(c.t));
}

INSTANTIATE_TEST_SUITE_P(Table, RangeRule,
                         ::testing::Values(RangeCase{1000.0, 1, 0},          // switch uses the low set
                                           RangeCase{1000.0000001, 2, 0},    // just above: high set
                                           RangeCase{300.0, 1, 0},           // lower limit is in range
                                           RangeCase{299.999, 1, 1},         // below it is not
                                           RangeCase{2999.999, 2, 0},        // below the upper limit
                                           RangeCase{3000.0, 2, 1},          // the upper limit is out
                                           RangeCase{4000.0, 2, 1}));        // extrapolated, counted

TEST(Thermo, MolarDataGiveTheTabulatedStandardValues) {
  // H2O, H2 and O2 at 298.15 K from the NASA polynomials (R = 8.3143 instead of 8.3144626).
  const auto th = fixture::thermo({fixture::kH2O, fixture::kH2, fixture::kO2}, true);
  // All weight is on H2O, so cpmix must equal its heat capacity exactly.
  double cpi[3], hi[3], cpmix = 0, w[3] = {1, 0, 0};
  int noutr = 0;
  calhcp(3, w, 298.15, th.coef.data(), th.temp.data(), cpi, cpmix, hi, noutr);
  // The different R alone shifts this value by about 5 J/mol, so the tolerance has to be wider
  // than that.
  EXPECT_NEAR(hi[0], -241826.0, 30.0);
  EXPECT_NEAR(cpi[0], 33.59, 0.02);
  // H2 and O2 are elements in their reference state, whose enthalpy at 298.15 K is zero by
  // convention.
  EXPECT_NEAR(hi[1], 0.0, 10.0);
  EXPECT_NEAR(hi[2], 0.0, 10.0);
  EXPECT_EQ(cpmix, cpi[0]);
  double h = 0, s = 0;
  calhsi(3, 1, 298.15, th.coef.data(), th.temp.data(), h, s);
  EXPECT_NEAR(s, 188.83, 0.05);
  calhsi(3, 3, 298.15, th.coef.data(), th.temp.data(), h, s);
  EXPECT_NEAR(s, 205.15, 0.05);
}

// Compares central differences of h and s with cp and cp/T. This ties the separate integration
// formulas of the polynomials to the heat capacity.
TEST(Thermo, EnthalpyIsTheIntegralOfTheHeatCapacity) {
  const auto th = fixture::thermo({fixture::kH2O, fixture::kH2, fixture::kO2, fixture::kH}, false);
  double w[4] = {0.25, 0.25, 0.25, 0.25};
  for (double t : {400.0, 900.0, 1500.0, 3000.0}) {
    double cp[4], hp[4], hm[4], h[4], cpmix, d = 1e-2;
    int no;
    calhcp(4, w, t, th.coef.data(), th.temp.data(), cp, cpmix, h, no);
    calhcp(4, w, t + d, th.coef.data(), th.temp.data(), cp, cpmix, hp, no);
    calhcp(4, w, t - d, th.coef.data(), th.temp.data(), cp, cpmix, hm, no);
    // The calls at t + d and t - d have overwritten cp, so it is computed again at t before the
    // comparison.
    calhcp(4, w, t, th.coef.data(), th.temp.data(), cp, cpmix, h, no);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR((hp[k] - hm[k]) / (2 * d), cp[k], 1e-6 * cp[k]) << t << " " << k;
    // ds/dT = cp/T for the same species.
    for (int k = 1; k <= 4; ++k) {
      // calhsi counts species from 1, cp from 0, hence cp[k - 1] below.
      double h1, s1, h2, s2;
      calhsi(4, k, t + d, th.coef.data(), th.temp.data(), h1, s1);
      calhsi(4, k, t - d, th.coef.data(), th.temp.data(), h2, s2);
      EXPECT_NEAR((s1 - s2) / (2 * d), cp[k - 1] / t, 1e-6 * cp[k - 1] / t);
    }
  }
}

// Worked by hand: 0.5 / 0.002 + 0.5 / 0.032 = 265.625 mol/kg, so the mean molar mass is about
// 0.003765 kg/mol. At a density of 1.2 the concentrations are 300 and 18.75, and their ratio is
// 16.
TEST(Thermo, MeanMolarMassConcentrationsAndMoleFractions) {
  const double xmol[2] = {0.002, 0.032}, w[2] = {0.5, 0.5};
  double xm = 0;
  calxmo(2, w, xmol, xm);
  EXPECT_DOUBLE_EQ(xm, 1.0 / (0.5 / 0.002 + 0.5 / 0.032));
  double ctot = 0, c[2], x[2];
  calxci(2, w, 1.2, xmol, xm, ctot, c, x);
  EXPECT_DOUBLE_EQ(x[0] + x[1], 1.0);
  EXPECT_DOUBLE_EQ(c[0] * xmol[0] + c[1] * xmol[1], 1.2);
  EXPECT_DOUBLE_EQ(ctot, c[0] + c[1]);
  EXPECT_DOUBLE_EQ(x[0] / x[1], 16.0);
}

using CaltTest = RunFileTest;

// Goes from T to h with calhcp and back with calt. The temperatures lie on both sides of 1000 K
// and on it, since the iteration may change coefficient sets there.
TEST_F(CaltTest, TemperatureOfTheEnthalpyOfAGivenTemperature) {
  const auto th = fixture::thermo({fixture::kH2, fixture::kO2, fixture::kH2O, fixture::kAr}, false);
  const double w[4] = {0.05, 0.2, 0.5, 0.25};
  for (double t : {350.0, 999.0, 1000.0, 1000.5, 1700.0, 2500.0, 3000.0}) {
    double cpi[4], hi[4], cpmix = 0, h = 0, tt = 0;
    int no = 0, ierr = -1;
    calhcp(4, w, t, th.coef.data(), th.temp.data(), cpi, cpmix, hi, no);
    // calt takes the enthalpy of the mixture, so the species values are summed with the same
    // weights that it gets.
    for (int k = 0; k < 4; ++k) h += w[k] * hi[k];
    calt(4, h, w, th.coef.data(), th.temp.data(), hi, cpi, cpmix, tt, 6, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(tt, t, 1e-6 * t) << t;
  }
}

// Error 2 stands for an iterate out of range, as opposed to 1 for no convergence. The caller then
// gets 1700 K, not the failed iterate.
TEST_F(CaltTest, IterateOutsideAFitRangeFails) {
  const auto th = fixture::thermo({fixture::kH2, fixture::kO2}, false);
  const double w[2] = {0.5, 0.5};
  double cpi[2], hi[2], cpmix = 0, h = 0, t = 0;
  int no = 0, ierr = 0;
  // The enthalpy of 5000 K: the first Newton step leaves the 3500 K limit.
  calhcp(2, w, 5000.0, th.coef.data(), th.temp.data(), cpi, cpmix, hi, no);
  h = 0.5 * hi[0] + 0.5 * hi[1];
  capture();
  calt(2, h, w, th.coef.data(), th.temp.data(), hi, cpi, cpmix, t, 6, ierr);
  const std::string text = listing();
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(t, 1700.0);
  EXPECT_NE(text.find("  Calculation of enthalpies failed in CALT, TOLD="), std::string::npos);
  // The message also lists the composition, one value per species.
  EXPECT_NE(text.find("\n  wi= 5.00E-01   5.00E-01"), std::string::npos);
}

TEST_F(CaltTest, NoRootGivesNoConvergenceAfterSixtyOneEvaluations) {
  // h(T) = (T - 1000)^2 / 2 + 1 never reaches 0; the range is unbounded.
  std::vector<double> coef = {-1000, 1, 0, 0, 0, 500001, 0, -1000, 1, 0, 0, 0, 500001, 0};
  // Limits this wide keep the range test from ending the iteration first, so that the other error
  // code is reached.
  std::vector<double> temp = {-1e300, 1e300, 1e300};
  double w = 1, cpi = 0, hi = 0, cpmix = 0, t = 0;
  int ierr = 0;
  capture();
  calt(1, 0.0, &w, coef.data(), temp.data(), &hi, &cpi, cpmix, t, 6, ierr);
  const std::string text = listing();
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(t, 1700.0);
  EXPECT_NE(text.find("  Newton iteration did not converge in CALT\n  wi= 1.00E+00"), std::string::npos);
}

// State conversions: a forward job followed by the matching inverse job gives the input back.
class Conversion : public RunFileTest {
 protected:
  const std::vector<fixture::Nasa> sp = {fixture::kH2, fixture::kO2, fixture::kH2O};
  const fixture::Thermo th = fixture::thermo(sp, true);
  double xmol[3] = {fixture::kH2.mol, fixture::kO2.mol, fixture::kH2O.mol};
  const double w[3] = {0.1, 0.3, 0.6};  // mass fractions
  // Packed species data for trassp and orassp: 3 molar masses, then 3 * 14 = 42 coefficients from
  // index 3, then 3 * 3 = 9 temperature limits from index 45. The rest stays 0.
  double spdat[60] = {};
  void SetUp() override {
    RunFileTest::SetUp();
    for (int i = 0; i < 3; ++i) spdat[i] = xmol[i];
    for (int k = 0; k < 42; ++k) spdat[3 + k] = th.coef[k];
    for (int k = 0; k < 9; ++k) spdat[45 + k] = th.temp[k];
  }
  // The composition of the job: specific mole numbers or mass fractions.
  std::vector<double> comp(int job) const {
    // Jobs 3, 4, 7 and 8 take mass fractions w; jobs 1, 2, 5 and 6 take w divided by the molar
    // mass, in mol/kg.
    std::vector<double> z(3);
    const bool massfr = job == 3 || job == 4 || job == 7 || job == 8;
    for (int i = 0; i < 3; ++i) z[i] = massfr ? w[i] : w[i] / xmol[i];
    return z;
  }
};

// The job number names the given quantities: 1 to 4 start from the enthalpy, 5 to 8 from the
// temperature; odd jobs take the pressure, even ones the density. All eight must reach the state
// that job 7 gives.
TEST_F(Conversion, ForwardThenInverseRecoversTheState) {
  const double t0 = 1234.5, p0 = 2.0e5;
  // The reference state from temperature and pressure.
  double t = t0, ctot = 0, rho = 0, h = 0, p = p0, cp = 0, c[3], hi[3], cpi[3];
  int ierr = -1;
  std::vector<double> z = comp(7);
  xcihpw(7, 3, t, ctot, c, rho, h, p, z.data(), xmol, th.coef.data(), th.temp.data(), hi, cp, cpi, ierr);
  ASSERT_EQ(ierr, 0);
  // The ideal gas law: 2e5 / (8.3143 * 1234.5), about 19.5 mol/m^3.
  EXPECT_NEAR(ctot, p0 / (rgas * t0), 1e-12 * ctot);
  EXPECT_NEAR(c[0] * xmol[0] + c[1] * xmol[1] + c[2] * xmol[2], rho, 1e-12 * rho);
  const double rho0 = rho, h0 = h;
  for (int job = 1; job <= 8; ++job) {
    // Quantities that the job has to find are passed as 0, so reading one of them as input would
    // spoil the result.
    double tt = job >= 5 ? t0 : 0.0, pp = job % 2 ? p0 : 0.0, rr = job % 2 ? 0.0 : rho0, hh = job <= 4 ? h0 : 0.0;
    double ct = 0, cc[3], cpx = 0;
    std::vector<double> zz = comp(job);
    xcihpw(job, 3, tt, ct, cc, rr, hh, pp, zz.data(), xmol, th.coef.data(), th.temp.data(), hi, cpx, cpi, ierr);
    ASSERT_EQ(ierr, 0) << job;
    // Jobs 1 to 4 find the temperature by iteration, so the comparison allows 1e-6 and not just
    // rounding errors.
    EXPECT_NEAR(tt, t0, 1e-6 * t0) << job;
    EXPECT_NEAR(pp, p0, 1e-6 * p0) << job;
    EXPECT_NEAR(rr, rho0, 1e-6 * rho0) << job;
    EXPECT_NEAR(hh, h0, 1e-6 * std::fabs(h0)) << job;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(cc[i], c[i], 1e-6 * c[i]) << job;
    // Inverse from T and the concentrations.
    std::vector<double> back(3, 0.0);
    double ti = tt, pi = 0, ri = 0, hb = 0, cpb = 0, cti = 0;
    // The negative job rebuilds the composition in the same form, mole numbers or mass fractions,
    // that the positive job took.
    xcihpw(-job, 3, ti, cti, cc, ri, hb, pi, back.data(), xmol, th.coef.data(), th.temp.data(), hi, cpb, cpi,
           ierr);
    ASSERT_EQ(ierr, 0) << -job;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], zz[i], 1e-9 * zz[i]) << -job;
    EXPECT_NEAR(hb, hh, 1e-9 * std::fabs(hh)) << -job;
    // rho0 / ctot is the mean molar mass. The forward jobs return cp per mole and the inverse ones
    // per kilogram, so one is divided by it.
    EXPECT_NEAR(cpb, cpx / (rho0 / ctot), 1e-6 * cpb) << -job;  // mass- vs molar-specific
  }
}

// Job 0 is accepted and leaves the state as it was; numbers beyond 8 in either direction give
// error 9.
TEST_F(Conversion, JobsOutsideTheTable) {
  double t = 1000, ctot = 7, rho = 3, h = 5, p = 11, cp = 13, c[3] = {1, 2, 3}, hi[3], cpi[3];
  std::vector<double> z = comp(1);
  int ierr = -1;
  xcihpw(0, 3, t, ctot, c, rho, h, p, z.data(), xmol, th.coef.data(), th.temp.data(), hi, cp, cpi, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(t, 1000);
  EXPECT_EQ(ctot, 7);
  EXPECT_EQ(rho, 3);
  EXPECT_EQ(c[0], 1);
  for (int job : {9, -9}) {
    xcihpw(job, 3, t, ctot, c, rho, h, p, z.data(), xmol, th.coef.data(), th.temp.data(), hi, cp, cpi, ierr);
    EXPECT_EQ(ierr, 9) << job;
  }
  // Inverse with a species out of range: IERR 1.
  double tl = 100.0;
  // 100 K is below the range of the fits, which the inverse job reports instead of extrapolating
  // silently.
  xcihpw(-1, 3, tl, ctot, c, rho, h, p, z.data(), xmol, th.coef.data(), th.temp.data(), hi, cp, cpi, ierr);
  EXPECT_EQ(ierr, 1);
}

// No temperature in the fit range has an enthalpy of 1e9. The conversion then goes on with 0.1 K,
// so the concentration is still consistent with that temperature, but the caller must look at the
// error code.
TEST_F(Conversion, EnthalpyThatCannotBeInvertedGivesPointOneKelvin) {
  double t = 0, ctot = 0, rho = 0, h = 1.0e9, p = 1.0e5, cp = 0, c[3], hi[3], cpi[3];
  std::vector<double> z = comp(3);
  int ierr = 0;
  capture();
  xcihpw(3, 3, t, ctot, c, rho, h, p, z.data(), xmol, th.coef.data(), th.temp.data(), hi, cp, cpi, ierr);
  const std::string text = listing();
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(t, 0.1);
  EXPECT_NEAR(ctot, 1.0e5 / (rgas * 0.1), 1e-9 * ctot);
  // calt was tried twice.
  const auto first = text.find("Calculation of enthalpies failed in CALT");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("Calculation of enthalpies failed in CALT", first + 1), std::string::npos);
}

TEST_F(Conversion, StateVectorRoundTripAndWriteBack) {
  // Reference: T, P and mass fractions.
  double psi[5] = {1500.0, 1.0e5, w[0], w[1], w[2]};
  double t = 0, ctot = 0, rho = 0, h = 0, p = 0, c[3];
  int ierr = -1;
  // The 0 behind ierr asks for no derivatives, so their arrays may be null.
  trassp(7, 5, psi, 3, t, ctot, c, rho, h, p, spdat, ierr, 0, nullptr, 3, nullptr, nullptr);
  ASSERT_EQ(ierr, 0);
  const double h0 = h, rho0 = rho;
  // Inverse -3 writes H and P back, -2 H and RHO with specific mole numbers, -6 T and RHO.
  double q[5] = {};
  trassp(-3, 5, q, 3, t, ctot, c, rho, h, p, spdat, ierr, 0, nullptr, 3, nullptr, nullptr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(q[0], h0, 1e-9 * std::fabs(h0));
  EXPECT_NEAR(q[1], 1.0e5, 1e-6);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[2 + i], w[i], 1e-12);
  trassp(-2, 5, q, 3, t, ctot, c, rho, h, p, spdat, ierr, 0, nullptr, 3, nullptr, nullptr);
  EXPECT_NEAR(q[1], rho0, 1e-9 * rho0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[2 + i], w[i] / xmol[i], 1e-9 * w[i] / xmol[i]);
  trassp(-6, 5, q, 3, t, ctot, c, rho, h, p, spdat, ierr, 0, nullptr, 3, nullptr, nullptr);
  // The temperature is copied and not recomputed, hence the exact comparison.
  EXPECT_EQ(q[0], t);
  // Forward 4 from (H, RHO, w) gives the temperature back.
  double f[5] = {h0, rho0, w[0], w[1], w[2]};
  trassp(4, 5, f, 3, t, ctot, c, rho, h, p, spdat, ierr, 0, nullptr, 3, nullptr, nullptr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(t, 1500.0, 1.5e-3);
  EXPECT_NEAR(p, 1.0e5, 0.1);
  // -7, -8, 0 and 9: IERR 9; orassp writes back only for -1..-4.
  for (int job : {-7, -8, 0, 9}) {
    // trassp refuses -7 and -8, although xcihpw accepts them in the round trip above.
    trassp(job, 5, q, 3, t, ctot, c, rho, h, p, spdat, ierr, 0, nullptr, 3, nullptr, nullptr);
    EXPECT_EQ(ierr, 9) << job;
  }
  // The -1 entries show whether the refused job wrote anything to the vector.
  double o[5] = {-1, -1, 0, 0, 0};
  orassp(-5, o, 3, t, ctot, c, rho, h, p, spdat, ierr);
  EXPECT_EQ(ierr, 9);
  EXPECT_EQ(o[0], -1);
  orassp(-1, o, 3, t, ctot, c, rho, h, p, spdat, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(o[0], h, 1e-9 * std::fabs(h));
}

// Changes one entry of the state vector at a time and compares the change of T, P and the mole
// fractions with the derivatives from trassp, for all eight jobs.
TEST_F(Conversion, DerivativesMatchDifferenceQuotients) {
  double t0 = 1500.0, ctot = 0, rho0 = 0, h0 = 0, p0 = 1.0e5, c[3];
  int ierr = 0;
  double ref[5] = {t0, p0, w[0], w[1], w[2]};
  trassp(7, 5, ref, 3, t0, ctot, c, rho0, h0, p0, spdat, ierr, 0, nullptr, 3, nullptr, nullptr);
  for (int job = 1; job <= 8; ++job) {
    std::vector<double> z = comp(job);
    // The same physical state, expressed in the variables of the job.
    double psi[5] = {job <= 4 ? h0 : t0, job % 2 ? p0 : rho0, z[0], z[1], z[2]};
    // djac has 3 rows and 5 columns stored by columns, so dx_i/dpsi_k is at i + 3 * k. dv1 holds
    // the derivatives of T and dv2 those of P.
    double t, ct, rho, h, p, djac[15], dv1[5], dv2[5];
    trassp(job, 5, psi, 3, t, ct, c, rho, h, p, spdat, ierr, 1, djac, 3, dv1, dv2);
    ASSERT_EQ(ierr, 0);
    const double x0[3] = {c[0] / ct, c[1] / ct, c[2] / ct};
    for (int k = 0; k < 5; ++k) {
      double q[5];
      std::copy(psi, psi + 5, q);
      const double d = 1e-5 * std::fabs(psi[k]);
      // A composition entry is changed alone, without bringing the sum back to 1, so the
      // derivatives treat the entries as independent.
      q[k] += d;
      double t1, ct1, rho1, h1, p1, c1[3];
      trassp(job, 5, q, 3, t1, ct1, c1, rho1, h1, p1, spdat, ierr, 0, nullptr, 3, nullptr, nullptr);
      // The second term is needed where the derivative is zero, as for T with respect to P in job
      // 7; a purely relative tolerance would then be zero too.
      EXPECT_NEAR((t1 - t) / d, dv1[k], 1e-3 * std::fabs(dv1[k]) + 1e-4 * t / std::fabs(psi[k]))
          << "T job " << job << " k " << k;
      EXPECT_NEAR((p1 - p) / d, dv2[k], 1e-3 * std::fabs(dv2[k]) + 1e-4 * p / std::fabs(psi[k]))
          << "P job " << job << " k " << k;
      // At fixed composition the mole fractions do not depend on the first two variables, so those
      // columns are not compared.
      if (k < 2) continue;
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR((c1[i] / ct1 - x0[i]) / d, djac[i + 3 * k], 1e-3 * std::fabs(djac[i + 3 * k]) + 1e-6)
            << "x job " << job << " i " << i << " k " << k;
      }
    }
  }
}

}  // namespace
