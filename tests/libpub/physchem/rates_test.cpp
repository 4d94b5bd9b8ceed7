// Reaction rates: rate types, reverse rates from equilibrium, fall-off limits, Jacobian.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "physchem/rates.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"

namespace {

using namespace pub;
using fixture::RunFileTest;

// An in-memory mechanism over H (1), H2 (2), AR (3) with third bodies M (4, the total
// concentration) and M' (5, efficiencies 1, 2.5, 0.5); the blank pseudo-species is 6.
struct Mech {
  static constexpr int nspec = 3, ntb = 2, nb = 6;
  std::vector<int> react, type, ptr;
  std::vector<double> a, b, e, p4, p5, p6, ai, bi, ei, t3, t1, t2, alf, fc;
  std::vector<double> eff = {1, 1, 1, 2.5, 1, 0.5};  // (k, j) at (k-1) + NTB*(j-1)
  fixture::Thermo th = fixture::thermo({fixture::kH, fixture::kH2, fixture::kAr}, true);

  // Adds a reaction; nu gives the net coefficients of H and H2.
  int add(std::array<int, 3> r, int ty, double A, double B, double E, std::array<int, 2> nu = {0, 0}) {
    react.insert(react.end(), r.begin(), r.end());
    type.push_back(ty);
    for (auto* v : {&a, &b, &e}) v->push_back(0.0);
    a.back() = A;
    b.back() = B;
    e.back() = E;
    for (auto* v : {&p4, &p5, &p6, &ai, &bi, &ei, &t3, &t1, &t2, &alf, &fc}) v->push_back(0.0);
    const int j = static_cast<int>(type.size());
    for (int s = 0; s < 2; ++s)
      if (nu[s] != 0) ptr.insert(ptr.end(), {s + 1, j, nu[s]});
    // A mechanism made anew may stand where the last one stood: told, as the reader tells.
    mechanism_changed();
    return j - 1;
  }
  int nreac() const { return static_cast<int>(type.size()); }
  int nrp() const { return static_cast<int>(ptr.size() / 3); }

  // Rates at t with concentrations c (NSPEC values) and total concentration cm.
  std::vector<double> rates(std::vector<double> c, double t, double cm, std::vector<double>* dc = nullptr,
                            int nmult = 0, const int* imult = nullptr, const double* fmult = nullptr) const {
    c.resize(nspec + ntb + 1);
    std::vector<double> w(nreac()), d(nspec);
    int ierr = -1;
    calmec(nspec, nreac(), ntb, nrp(), react.data(), ptr.data(), a.data(), b.data(), e.data(), p4.data(),
           p5.data(), p6.data(), type.data(), eff.data(), cm, c.data(), t, d.data(), nmult, imult, fmult, 2000,
           w.data(), 6, ierr, ai.data(), bi.data(), ei.data(), t3.data(), t1.data(), t2.data(), alf.data(),
           fc.data(), th.coef.data(), th.temp.data());
    EXPECT_EQ(ierr, 0);
    EXPECT_DOUBLE_EQ(c[nspec + ntb], 1.0);
    if (dc) *dc = d;
    return w;
  }
};

double arr(double a, double b, double e, double t) { return a * std::pow(t, b) * std::exp(-e / (rgas * t)); }

// Equilibrium constant of H2 = 2 H from the Gibbs functions of the NASA polynomials.
double kc_h2(double t) {
  auto g = [t](const fixture::Nasa& s) {
    const auto& c = t <= s.temps[1] ? s.low : s.high;
    return c[0] * (1 - std::log(t)) - c[1] * t / 2 - c[2] * t * t / 6 - c[3] * t * t * t / 12 -
           c[4] * t * t * t * t / 20 + c[5] / t - c[6];
  };
  return std::exp(-(2 * g(fixture::kH) - g(fixture::kH2))) / (t * rbarm);
}

TEST(Rates, ArrheniusExponentIsClippedNotZeroed) {
  Mech m;
  const double t = 1000.0;
  m.add({1, Mech::nb, Mech::nb}, 0, 3.0, 0.5, 200.0 * rgas * t);  // -E/(RT) = -200
  m.add({2, 1, Mech::nb}, 0, 2.0e7, 0.0, 1.0e5);                   // an empty slot is a factor 1
  const auto w = m.rates({2.0, 5.0, 1.0}, t, 8.0);
  EXPECT_NEAR(w[0], 3.0 * std::sqrt(t) * std::exp(-170.0) * 2.0, 1e-12 * w[0]);
  EXPECT_GT(w[0], 0.0);
  EXPECT_NEAR(w[1], arr(2.0e7, 0, 1.0e5, t) * 5.0 * 2.0, 1e-12 * w[1]);
}

TEST(Rates, ComputedReverseRateVanishesAtEquilibrium) {
  Mech m;
  m.add({3, 2, Mech::nb}, 3, 1.0e10, 0.3, 4.0e5, {2, -1});  // H2 + AR -> 2 H + AR
  m.add({3, 1, 1}, -3, 0.0, 0.0, 0.0, {-2, 1});              // its reverse
  for (double t : {800.0, 1500.0, 3000.0}) {
    const double kc = kc_h2(t);
    const double ch2 = 2.0, ch = std::sqrt(kc * ch2);
    std::vector<double> dc;
    const auto w = m.rates({ch, ch2, 5.0}, t, 7.0, &dc);
    EXPECT_NEAR(w[0] / w[1], 1.0, 1e-9) << t;
    EXPECT_NEAR(dc[0], 0.0, 1e-9 * 2 * w[0]);
    // Unit concentrations: the ratio of the coefficients is the equilibrium constant.
    const auto u = m.rates({1.0, 1.0, 1.0}, t, 3.0);
    EXPECT_NEAR(u[0] / u[1], kc, 1e-9 * kc) << t;
    double kcr = 0, dk = 0;
    const int idx[6] = {3, 2, Mech::nb, 3, 1, 1};
    revrea(3, 6, m.th.coef.data(), m.th.temp.data(), idx, t, kcr, dk);
    EXPECT_NEAR(kcr, kc, 1e-9 * kc) << t;
    // The rate coefficients of one temperature hold the very same constant for the reverse.
    RateCoefficients rc;
    ratcof(3, m.nreac(), m.type.data(), m.a.data(), m.b.data(), m.e.data(), m.p4.data(), m.p5.data(), m.p6.data(),
           m.ai.data(), m.bi.data(), m.ei.data(), m.t3.data(), m.t1.data(), m.t2.data(), m.alf.data(), m.fc.data(),
           m.react.data(), m.th.coef.data(), m.th.temp.data(), t, 6, rc);
    EXPECT_EQ(rc.kc[1], kcr) << t;
    double k1, k2, d1;
    revrea(3, 6, m.th.coef.data(), m.th.temp.data(), idx, t * (1 + 1e-7), k1, d1);
    revrea(3, 6, m.th.coef.data(), m.th.temp.data(), idx, t * (1 - 1e-7), k2, d1);
    EXPECT_NEAR(dk, (k1 - k2) / (2e-7 * t), 1e-5 * std::fabs(dk));
  }
}

// Below the clip of the exponent the forward coefficient stays at A T^b e^-170, but a computed
// reverse takes the forward coefficient without the clip over KC: the recombination keeps its
// true coefficient instead of one e^(E/RT - 170) too large. Unit concentrations: the reverse rate
// is its coefficient (fall-off: at a pressure far above the fall-off, where FAC = 1/M).
TEST(Rates, ComputedReverseTakesTheForwardCoefficientWithoutTheClip) {
  const double t = 320.0, a = 1.0e10, b = 0.3, e = 180.0 * rgas * t;  // -E/(RT) = -180
  for (int fwd : {3, 2}) {
    SCOPED_TRACE(fwd);
    Mech m;
    if (fwd == 3) {
      m.add({3, 2, Mech::nb}, 3, a, b, e, {2, -1});  // H2 + AR -> 2 H + AR
      m.add({3, 1, 1}, -3, 0.0, 0.0, 0.0, {-2, 1});
    } else {
      m.add({4, 2, Mech::nb}, 2, 1.0e30, 0.0, 0.0, {2, -1});  // H2 + M -> 2 H + M, low-pressure limit
      m.add({4, 1, 1}, -3, 0.0, 0.0, 0.0, {-2, 1});
      m.ai[0] = a;  // the high-pressure limit with the clipped exponent
      m.bi[0] = b;
      m.ei[0] = e;
      m.fc[0] = 1.0;
    }
    const auto w = m.rates({1.0, 1.0, 1.0}, t, 3.0);
    const double kf = arr(a, b, e, t), kc = kc_h2(t);
    EXPECT_NEAR(w[1], kf / kc, 1e-9 * kf / kc);
    if (fwd == 3) {
      EXPECT_NEAR(w[0], a * std::pow(t, b) * std::exp(-170.0), 1e-12 * w[0]);
    }
  }
}

TEST(Rates, OnlyTypesTwoAndThreeGetAComputedReverse) {
  for (int fwd : {0, 3}) {
    Mech m;
    m.add({4, 2, Mech::nb}, fwd, 1.0e10, 0.0, 4.0e5, {2, -1});  // H2 + M -> 2 H + M
    m.add({4, 1, 1}, -3, 0.0, 0.0, 0.0, {-2, 1});
    const auto w = m.rates({1e-3, 2.0, 5.0}, 2000.0, 7.0);
    if (fwd == 0) {
      EXPECT_EQ(w[1], 0.0);  // treated on its own, with zero parameters
    } else {
      EXPECT_NEAR(w[1], w[0] * 1e-6 / (2.0 * kc_h2(2000.0)), 1e-9 * w[1]);
    }
  }
}

// Fall-off with a fixed broadening factor 1: the low- and high-pressure limits.
TEST(Rates, FallOffLimits) {
  const double t = 1200.0, a0 = 5.0e5, b0 = -1.2, e0 = 3.0e3, ai = 2.0e8, bi = 0.3, ei = 1.0e3;
  const double k0 = arr(a0, b0, e0, t), kinf = arr(ai, bi, ei, t);
  for (int molec : {2, 3}) {
    Mech m;
    if (molec == 3)
      m.add({4, 1, 1}, 2, a0, b0, e0, {-2, 1});  // H + H + M -> H2 + M
    else
      m.add({4, 2, Mech::nb}, 2, a0, b0, e0, {2, -1});  // H2 + M -> H + H + M
    m.ai[0] = ai;
    m.bi[0] = bi;
    m.ei[0] = ei;
    m.fc[0] = 1.0;
    const double ch = 0.3, ch2 = 0.7;
    const double react = molec == 3 ? ch * ch : ch2;
    const double scale = molec == 3 ? 1.0e6 : 1.0;
    // Low pressure: the rate is k0 * M * reactants.
    const double mlow = 1e-10 * kinf / k0 / scale;
    auto w = m.rates({ch, ch2, 0.0}, t, mlow);
    EXPECT_NEAR(w[0], k0 * mlow * react, 1e-8 * w[0]) << molec;
    // High pressure: the rate is kinf * reactants (in m-mol-s units for three reactants).
    const double mhigh = 1e10 * kinf / k0 / scale;
    w = m.rates({ch, ch2, 0.0}, t, mhigh);
    EXPECT_NEAR(w[0], kinf / scale * react, 1e-8 * w[0]) << molec;
  }
}

struct TroeCase {
  double t3, t1, t2, alf;
};

class TroeCenter : public ::testing::TestWithParam<TroeCase> {};

TEST_P(TroeCenter, TermsWithVanishingTemperaturesAreLeftOut) {
  const TroeCase c = GetParam();
  const double t = 1500.0;
  double fcv = 0.0;
  if (c.t3 > 0) fcv += (1 - c.alf) * std::exp(-t / c.t3);
  if (c.t1 > 0) fcv += c.alf * std::exp(-t / c.t1);
  if (c.t2 > 0) fcv += std::exp(-c.t2 / t);
  if (fcv < 1e-15) fcv = 1e-15;
  double k1, f1, k2, f2, d[4];
  for (double m : {1e-3, 1.0, 1e3}) {
    falloff(0, 1e6, 0, 0, 1e8, 0, 0, c.t3, c.t1, c.t2, c.alf, 0.0, m, t, k1, f1, 2, d[0], d[1], d[2], d[3]);
    falloff(0, 1e6, 0, 0, 1e8, 0, 0, 0, 0, 0, 0, fcv, m, t, k2, f2, 2, d[0], d[1], d[2], d[3]);
    EXPECT_EQ(k1, k2);
    EXPECT_DOUBLE_EQ(f1, f2) << m;
    EXPECT_LT(f1 * m, 1.0);  // broadening lowers the Lindemann value
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TroeCenter,
                         ::testing::Values(TroeCase{100, 2000, 5000, 0.6}, TroeCase{0, 2000, 5000, 0.6},
                                           TroeCase{100, 0, 5000, 0.6}, TroeCase{100, 2000, 0, 0.6},
                                           TroeCase{0, 0, 0, 0.6}));

TEST(Rates, FallOffDerivativesAreDifferenceQuotients) {
  const double t = 1300.0, m = 2.0;
  double kinf, fac, dkt, dkm, dft, dfm;
  falloff(1, 1e9, -0.5, 2e4, 1e8, 0.2, 5e3, 200, 1500, 4000, 0.7, 0.0, m, t, kinf, fac, 3, dkt, dkm, dft, dfm);
  double kp, fp, kn, fn, d[4];
  const double h = 1e-3;
  falloff(0, 1e9, -0.5, 2e4, 1e8, 0.2, 5e3, 200, 1500, 4000, 0.7, 0.0, m, t + h, kp, fp, 3, d[0], d[1], d[2], d[3]);
  falloff(0, 1e9, -0.5, 2e4, 1e8, 0.2, 5e3, 200, 1500, 4000, 0.7, 0.0, m, t - h, kn, fn, 3, d[0], d[1], d[2], d[3]);
  EXPECT_NEAR(dkt, (kp - kn) / (2 * h), 1e-4 * std::fabs(dkt));
  EXPECT_NEAR(dft, (fp - fn) / (2 * h), 1e-4 * std::fabs(dft));
  EXPECT_EQ(dkm, 0.0);
  falloff(0, 1e9, -0.5, 2e4, 1e8, 0.2, 5e3, 200, 1500, 4000, 0.7, 0.0, m + h, t, kp, fp, 3, d[0], d[1], d[2], d[3]);
  falloff(0, 1e9, -0.5, 2e4, 1e8, 0.2, 5e3, 200, 1500, 4000, 0.7, 0.0, m - h, t, kn, fn, 3, d[0], d[1], d[2], d[3]);
  EXPECT_NEAR(dfm, (fp - fn) / (2 * h), 1e-4 * std::fabs(dfm));
}

TEST(Rates, RelaxationAndTypeFourCoefficients) {
  double k = 0;
  vtreac(1, 2.0, 0.0, 0.0, 0.0, 1.0, 0.0, 4.0, k);  // Kr = 2, Kc = 2
  EXPECT_DOUBLE_EQ(k, 1.0);
  vtreac(1, 1.0, 2.0, 3.0, 8.0, 0.5, 7.0, 64.0, k);  // Kr = exp(3/4 + 2/8 + 1/8), Kc = 4
  const double kr = std::exp(1.125);
  EXPECT_DOUBLE_EQ(k, 4.0 * kr / (kr + 4.0));
  double kneg = 0;
  vtreac(-1, 1.0, 2.0, 3.0, 8.0, 0.5, 7.0, 64.0, kneg);
  EXPECT_DOUBLE_EQ(kneg, k * std::exp(-7000.0 / (rgas * 64.0)));
  hnyreac(3.0, 2.0, 500.0, 0.25, 10.0, k);
  EXPECT_DOUBLE_EQ(k, 0.75 * 100.0 * std::exp(-500.0 / (rgas * 10.0)));
}

// The arrangement of the mechanism arrays is kept from call to call; a change in place that the
// reader tells (mechanism_changed) is taken at the next call, and arrays elsewhere are compared.
TEST(Rates, ArraysChangedInPlaceAreTakenOnceTold) {
  Mech m;
  m.add({4, 2, Mech::nb}, 0, 1.0e9, 0.0, 1.0e5, {2, -1});
  m.add({4, 1, 1}, 0, 1.0e3, 0.0, 0.0, {-2, 1});
  std::vector<double> dc0, dc1, dc2;
  const auto w0 = m.rates({0.1, 0.2, 0.3}, 1800.0, 0.6, &dc0);
  // H2's coefficient in the second reaction doubled where it stands.
  ASSERT_EQ(m.ptr[3 * 3 + 1], 2);
  m.ptr[3 * 3 + 2] = 2;
  mechanism_changed();
  const auto w1 = m.rates({0.1, 0.2, 0.3}, 1800.0, 0.6, &dc1);
  EXPECT_EQ(w1, w0);
  EXPECT_DOUBLE_EQ(dc1[1], -w0[0] + 2 * w0[1]);
  EXPECT_EQ(dc1[0], dc0[0]);
  // The same arrays in another place: compared, the same arrangement.
  const Mech copy = m;
  const auto w2 = copy.rates({0.1, 0.2, 0.3}, 1800.0, 0.6, &dc2);
  EXPECT_EQ(w2, w1);
  EXPECT_EQ(dc2, dc1);
}

TEST(Rates, MultipliersActBeforeTheProductionRates) {
  Mech m;
  m.add({4, 2, Mech::nb}, 0, 1.0e9, 0.0, 1.0e5, {2, -1});
  m.add({4, 1, 1}, 0, 1.0e3, 0.0, 0.0, {-2, 1});
  std::vector<double> dc0, dc1;
  const auto w0 = m.rates({0.1, 0.2, 0.3}, 1800.0, 0.6, &dc0);
  const int imult[1] = {2};
  const double fmult[1] = {3.0};
  const auto w1 = m.rates({0.1, 0.2, 0.3}, 1800.0, 0.6, &dc1, 1, imult, fmult);
  EXPECT_EQ(w1[0], w0[0]);
  EXPECT_DOUBLE_EQ(w1[1], 3.0 * w0[1]);
  EXPECT_DOUBLE_EQ(dc1[0], 2 * w0[0] - 2 * 3.0 * w0[1]);
  EXPECT_DOUBLE_EQ(dc1[1], -w0[0] + 3.0 * w0[1]);
  EXPECT_DOUBLE_EQ(dc0[0], 2 * w0[0] - 2 * w0[1]);
}

using RatesStop = RunFileTest;

TEST_F(RatesStop, TooManyReactionsOrAFallOffWithoutThirdBody) {
  Mech m;
  m.add({2, Mech::nb, Mech::nb}, 2, 1.0, 0.0, 0.0);
  m.ai[0] = 1.0;
  std::vector<double> c = {1, 1, 1, 0, 0, 0}, w(1), dc(3);
  int ierr = 0;
  auto call = [&](int maxr, std::vector<int> react) {
    calmec(3, 1, 2, 0, react.data(), m.ptr.data(), m.a.data(), m.b.data(), m.e.data(), m.p4.data(), m.p5.data(),
           m.p6.data(), m.type.data(), m.eff.data(), 3.0, c.data(), 1000.0, dc.data(), 0, nullptr, nullptr, maxr,
           w.data(), 6, ierr, m.ai.data(), m.bi.data(), m.ei.data(), m.t3.data(), m.t1.data(), m.t2.data(),
           m.alf.data(), m.fc.data(), m.th.coef.data(), m.th.temp.data());
  };
  const std::string file = (dir() / "stop.txt").string();
  EXPECT_EXIT(
      {
        recio::open(6, file);
        call(0, {2, Mech::nb, Mech::nb});
      },
      ::testing::ExitedWithCode(recio::kExitFault), "");
  // The title right-aligned in a 39-column field.
  const std::string frame = std::string("   ++++++") + std::string(6 + 17, ' ') + "  ERROR IN -CALMEC-   " + "      ++++++\n";
  EXPECT_EQ(testsupport::slurp(file), frame + frame);
  // A fall-off reaction with three species reactants has no third body.
  EXPECT_EXIT(
      {
        recio::open(6, file);
        call(1, {2, 1, 1});
      },
      ::testing::ExitedWithCode(recio::kExitFault), "");
  const std::string text = testsupport::slurp(file);
  EXPECT_NE(text.find("ERROR IN -CALMEC-"), std::string::npos);
  EXPECT_NE(text.find("   ++++++      NO ENHANCED THIRD BODY EFFICIENCY FOUND      ++++++"), std::string::npos);
  // The blank pseudo-species counts as the third body (concentration 1).
  call(1, {2, Mech::nb, Mech::nb});
  EXPECT_EQ(ierr, 0);
}

TEST_F(RatesStop, ZeroEquilibriumConstantIsReportedAndReplaced) {
  // A product with an enormous enthalpy: exp(-dG/RT) underflows to 0.
  auto th = fixture::thermo({fixture::kH2, fixture::kH2}, true);
  th.coef[7 + 5] = th.coef[14 + 7 + 5] = 1.0e12;
  const int idx[6] = {1, 0, 0, 2, 0, 0};
  double kc = -1, dk = 0;
  capture();
  revrea(2, 6, th.coef.data(), th.temp.data(), idx, 1000.0, kc, dk);
  const std::string text = listing();
  EXPECT_EQ(kc, static_cast<double>(1.0e-35f));
  EXPECT_TRUE(std::isfinite(dk));
  EXPECT_EQ(text,
            "0     ++++++  ERROR IN -REVREA-  ++++++   INCORRECT REVERSE REACT. ARRH. PARAM. DUE TO BAD "
            "THERMODYN.OR INPUT DATA  ++++++\n");
}

TEST(Rates, JacobianMatchesDifferencesOfTheProductionRates) {
  Mech m;
  m.add({4, 2, Mech::nb}, 0, 2.2e8, -1.0, 4.36e5, {2, -1});
  int r = m.add({3, 1, 1}, 1, 1.5e3, -25.0, 30.0, {-2, 1});
  m.p4[r] = 120.0;
  m.p5[r] = 4.0e-4;
  m.p6[r] = 2.5;
  r = m.add({5, 1, 1}, 2, 6.4e5, -1.4, 0.0, {-2, 1});
  m.ai[r] = 1.0e8;
  m.bi[r] = 0.44;
  m.t3[r] = 100;
  m.t1[r] = 9.0e4;
  m.t2[r] = 1.0e4;
  m.alf[r] = 0.5;
  m.add({5, 2, Mech::nb}, -2, 0, 0, 0, {2, -1});
  m.add({3, 2, Mech::nb}, 3, 1.0e10, 0.0, 4.0e5, {2, -1});
  m.add({3, 1, 1}, -3, 0, 0, 0, {-2, 1});
  const double t = 2200.0;
  std::vector<double> c = {0.05, 1.2, 3.0, 0, 0, 0};
  auto dc_at = [&](std::vector<double> cc, double tt) {
    std::vector<double> dc;
    m.rates({cc[0], cc[1], cc[2]}, tt, cc[0] + cc[1] + cc[2], &dc);
    return dc;
  };
  double djac[3 * 4];
  int ierr = -1;
  std::vector<double> cj = c;
  mechja(3, m.nreac(), 2, m.nrp(), 20, m.react.data(), m.ptr.data(), m.a.data(), m.b.data(), m.e.data(),
         m.p4.data(), m.p5.data(), m.p6.data(), m.type.data(), m.eff.data(), nullptr, c[0] + c[1] + c[2], cj.data(),
         t, 0, nullptr, nullptr, 2000, 6, ierr, m.ai.data(), m.bi.data(), m.ei.data(), m.t3.data(), m.t1.data(),
         m.t2.data(), m.alf.data(), m.fc.data(), m.th.coef.data(), m.th.temp.data(), djac, 3);
  EXPECT_EQ(ierr, 0);
  for (int j = 0; j <= 3; ++j) {
    auto cp = c, cn = c;
    double tp = t, tn = t, h;
    if (j < 3) {
      h = 1e-5 * c[j];
      cp[j] += h;
      cn[j] -= h;
    } else {
      h = 1e-3;
      tp += h;
      tn -= h;
    }
    const auto dp = dc_at(cp, tp), dn = dc_at(cn, tn);
    for (int s = 0; s < 3; ++s) {
      const double fd = (dp[s] - dn[s]) / (2 * h);
      EXPECT_NEAR(djac[s + 3 * j], fd, 1e-4 * (std::fabs(fd) + std::fabs(djac[s + 3 * j])) + 1e-12)
          << "species " << s << " column " << j;
    }
  }
}

TEST(Rates, JacobianInterpolatesTheRateTableBelowItsLastColumn) {
  // One Arrhenius reaction, a table of 400 columns (T = 10 c) filled with the exact values.
  Mech m;
  m.add({1, Mech::nb, Mech::nb}, 0, 1.0e12, 0.5, 1.5e5, {-1, 0});
  const int mnr = 400;
  std::vector<double> tab(mnr);
  for (int col = 1; col <= mnr; ++col) tab[col - 1] = arr(1.0e12, 0.5, 1.5e5, 10.0 * col);
  std::vector<double> c = {2.0, 0, 0, 0, 0, 0};
  double djac[12];
  int ierr;
  const double t = 1234.0;
  mechja(3, 1, 2, m.nrp(), mnr, m.react.data(), m.ptr.data(), m.a.data(), m.b.data(), m.e.data(), m.p4.data(),
         m.p5.data(), m.p6.data(), m.type.data(), m.eff.data(), tab.data(), 2.0, c.data(), t, 0, nullptr, nullptr,
         2000, 6, ierr, m.ai.data(), m.bi.data(), m.ei.data(), m.t3.data(), m.t1.data(), m.t2.data(), m.alf.data(),
         m.fc.data(), m.th.coef.data(), m.th.temp.data(), djac, 3);
  // d(dc_1)/d c_1 = -k(T) with k interpolated between 1230 K and 1240 K; d/dT the table slope.
  const double k = tab[122] + (tab[123] - tab[122]) * 0.4;
  EXPECT_NEAR(djac[0], -k, 1e-12 * k);
  EXPECT_NEAR(djac[9], -2.0 * 0.1 * (tab[123] - tab[122]), 1e-12 * k);
}

}  // namespace

namespace {

// Production rates of species whose terms stand in runs of different lengths, one run per
// species (the order of a mechanism whose terms are sorted by species): each dc(s) is the sum of
// its terms in their order, bit for bit, whichever runs are summed beside it.
TEST(Rates, ProductionRatesSumEachSpeciesInTheOrderOfItsTerms) {
  constexpr int nspec = 6, ntb = 1, nb = nspec + ntb + 1;
  const int nreac = 7;
  std::vector<int> react, type(nreac, 0);
  std::vector<double> a, b(nreac, 0.5), e(nreac, 2.0e4), zero(nreac, 0.0), eff(nspec, 1.0);
  for (int i = 0; i < nreac; ++i) {
    // Reactants: two species and, for every other reaction, the third body.
    react.insert(react.end(), {1 + i % nspec, 1 + (i * 5 + 2) % nspec, i % 2 == 0 ? nspec + 1 : nb});
    a.push_back(1.0e6 * (1.0 + 0.37 * i));
  }
  // (species, reaction, coefficient) sorted by species: runs of 3, 1, 5, 2, 4 and 1 terms.
  const std::vector<std::array<int, 3>> terms = {{1, 1, -1}, {1, 4, 2},  {1, 6, -1}, {2, 2, 1},  {3, 1, 1},
                                                 {3, 2, -2}, {3, 3, 1},  {3, 5, -1}, {3, 7, 3},  {4, 3, -1},
                                                 {4, 6, 1},  {5, 2, 1},  {5, 4, -1}, {5, 5, 2},  {5, 7, -1},
                                                 {6, 3, 1}};
  std::vector<int> ptr;
  for (const auto& q : terms) ptr.insert(ptr.end(), q.begin(), q.end());
  mechanism_changed();
  const fixture::Thermo th = fixture::thermo({fixture::kH, fixture::kH2, fixture::kAr}, true);
  std::vector<double> c = {0.11, 0.023, 0.31, 0.0047, 0.19, 0.052, 0.0, 0.0}, w(nreac), dc(nspec);
  int ierr = -1;
  calmec(nspec, nreac, ntb, static_cast<int>(terms.size()), react.data(), ptr.data(), a.data(), b.data(), e.data(),
         zero.data(), zero.data(), zero.data(), type.data(), eff.data(), 0.69, c.data(), 1500.0, dc.data(), 0, nullptr,
         nullptr, 2000, w.data(), 6, ierr, zero.data(), zero.data(), zero.data(), zero.data(), zero.data(),
         zero.data(), zero.data(), zero.data(), th.coef.data(), th.temp.data());
  ASSERT_EQ(ierr, 0);
  for (int s = 1; s <= nspec; ++s) {
    double want = 0.0;
    for (const auto& q : terms)
      if (q[0] == s) want += static_cast<double>(q[2]) * w[static_cast<std::size_t>(q[1] - 1)];
    EXPECT_EQ(dc[static_cast<std::size_t>(s - 1)], want) << "species " << s;
    EXPECT_NE(want, 0.0);
  }
  // A rate is the coefficient times its reactants' concentrations.
  const double k1 = arr(a[0], b[0], e[0], 1500.0);
  EXPECT_NEAR(w[0], k1 * c[0] * c[2] * c[6], 1e-12 * std::fabs(w[0]));
}

}  // namespace
