// Properties of the condensed species against hand calculations of their correlations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "physchem/blocks.hpp"
#include "physchem/liquid.hpp"

namespace {

using namespace pub;

using Record = std::array<double, kLiqrec>;

// A heptane-like species (code 1) and an ethanol-like one (code 3): code, characteristic volume,
// density acentric factor, acentric factor, pc (bar), Tc, Tb, four Wagner coefficients, cp
// polynomial (J/(mol K)), conductivity factor and exponents, Vc, dipole moment, association.
constexpr Record kHeptane = {1,     0.4304,   0.3507,   0.350,     27.4,     540.3,    371.6,  -7.675,
                             1.371, -3.536,   -3.202,   -5.146,    0.6762,   -3.651e-4, 7.658e-8, 0.00350,
                             1.2,   0.5,      0.167,    432.0,     0.0,      0.0,      0.0,    0.0};
constexpr Record kEthanol = {3,       0.1752,  0.6378,   0.644,   61.4,     513.9,    351.4,   -8.51838,
                             0.34163, -5.73683, 8.32581, 9.014,   0.2141,   -8.39e-5, 1.373e-9, 0.00339,
                             1.2,     0.5,     0.167,    167.0,   1.7,      0.175,    0.0,     0.0};
constexpr double kMHeptane = 0.10020, kMEthanol = 0.04607;

// Records of several species, one after the other.
std::vector<double> records(std::initializer_list<Record> list) {
  std::vector<double> liq;
  for (const Record& r : list) liq.insert(liq.end(), r.begin(), r.end());
  return liq;
}

void expect_rel(double got, double want, double tol = 1e-11) {
  EXPECT_NEAR(got, want, tol * std::abs(want)) << "want " << want;
}

// The binary mixture of both species at 320 K and 2 bar, 30 % heptane by mass.
struct Binary {
  std::vector<double> liq = records({kHeptane, kEthanol});
  double xmol[2] = {kMHeptane, kMEthanol};
  double w[2] = {0.3, 0.7};
  double t = 320.0, p = 2.0e5;
  double pv[2] = {}, rhoi[2] = {};
  double pvmix = 0.0, rhomix = 0.0;
  Binary() {
    wpvp(2, w, xmol, t, liq.data(), pv, pvmix);
    deltho(2, xmol, t, w, pv, p, liq.data(), rhoi, rhomix);
  }
};

TEST(LiquidVapourPressure, WagnerFormAndMoleFractionMixture) {
  Binary b;
  expect_rel(b.pv[0], 16528.695519981244);
  expect_rel(b.pv[1], 25325.961650343317);
  // Mole fractions 0.16461..., 0.83538... of the 30/70 mass mixture.
  expect_rel(b.pvmix, 23877.82483458678);

  const std::vector<double> liq = records({kHeptane});
  double w = 1.0, pv = 0.0, pvmix = 0.0;
  wpvp(1, &w, &kMHeptane, 400.0, liq.data(), &pv, pvmix);
  expect_rel(pv, 217848.01594158745);
  expect_rel(pvmix, pv);
}

TEST(LiquidVapourPressure, AboveTheCriticalPointTheValueIsFixed) {
  const std::vector<double> liq = records({kHeptane});
  const double want =
      27.4e5 * std::exp((0.05 * -7.675 + std::pow(0.05, 1.5) * 1.371 + 1.25e-4 * -3.536 + 1.5625e-8 * -3.202) / 0.95);
  for (double t : {540.3, 541.0, 900.0}) {
    double w = 1.0, pv = 0.0, pvmix = 0.0;
    wpvp(1, &w, &kMHeptane, t, liq.data(), &pv, pvmix);
    expect_rel(pv, want);
  }
}

TEST(LiquidVapourPressure, AntoineFormAboveCodeFour) {
  // The code is the nearest integer of field 1: 4.6 and 7 select the Antoine form, 4.4 Wagner.
  struct Case {
    double code;
    bool antoine;
  };
  for (const Case c : {Case{5.0, true}, Case{4.6, true}, Case{7.0, true}, Case{4.4, false}}) {
    Record r = kHeptane;
    r[0] = c.code;
    r[7] = 20.9;
    r[8] = 2911.0;
    r[9] = -56.5;
    double w = 1.0, pv = 0.0, pvmix = 0.0;
    wpvp(1, &w, &kMHeptane, 350.0, r.data(), &pv, pvmix);
    if (c.antoine) {
      expect_rel(pv, std::exp(20.9 - 2911.0 / (350.0 - 56.5)));
    } else {
      EXPECT_NE(pv, std::exp(20.9 - 2911.0 / (350.0 - 56.5))) << c.code;
    }
  }
}

TEST(LiquidDensity, SaturatedVolumeWithCompressedLiquidCorrection) {
  Binary b;
  expect_rel(b.rhoi[0], 659.2322580721508);
  expect_rel(b.rhoi[1], 781.3357692017933);
  expect_rel(b.rhomix, 740.2053463617403);
  // Compressing the liquid raises its density; at its own vapour pressure it is the saturated one.
  const double sat = dspepa(1, 2, b.xmol, b.t, b.pv[0], b.pv[0], b.liq.data());
  const double hi = dspepa(1, 2, b.xmol, b.t, b.pv[0], 100.0e5, b.liq.data());
  EXPECT_LT(sat, b.rhoi[0]);
  EXPECT_GT(hi, b.rhoi[0]);
}

TEST(LiquidDensity, LinearFitAndMassWeightedMixture) {
  Record a{}, c{};
  a[0] = 10;
  a[1] = 950.0;
  a[2] = -0.9;
  c[0] = 12;
  c[1] = 1300.0;
  c[2] = -1.1;
  const std::vector<double> liq = records({a, c});
  const double xmol[2] = {0.1, 0.2}, w[2] = {0.4, 0.6}, pv[2] = {1.0e4, 2.0e4};
  double rhoi[2], rhomix = 0.0;
  deltho(2, xmol, 300.0, w, pv, 1.0e5, liq.data(), rhoi, rhomix);
  expect_rel(rhoi[0], 680.0);
  expect_rel(rhoi[1], 970.0);
  expect_rel(rhomix, 1.0 / (0.4 / 680.0 + 0.6 / 970.0));
}

TEST(LiquidHeatCapacity, CorrespondingStatesOrPlainPolynomial) {
  const std::vector<double> liq = records({kHeptane});
  double cpl = 0.0;
  cpipa(1, &kMHeptane, 320.0, liq.data(), &cpl);
  expect_rel(cpl, 2356.3096702649705);

  Record r = kHeptane;
  r[0] = 10;
  cpipa(1, &kMHeptane, 320.0, r.data(), &cpl);
  expect_rel(cpl, -5.146 + 0.6762 * 320.0 - 3.651e-4 * 320.0 * 320.0 + 7.658e-8 * 320.0 * 320.0 * 320.0);
}

TEST(LiquidEnthalpyOfVaporisation, BoilingPointEstimateAndFit) {
  const std::vector<double> liq = records({kHeptane});
  struct Case {
    double t, want;
  };
  // Above Tc the reduced temperature is held at 0.99.
  for (const Case c : {Case{350.0, -334462.6794445833}, Case{0.99 * 540.3, -87709.79218906624},
                       Case{600.0, -87709.79218906624}, Case{1200.0, -87709.79218906624}}) {
    double hv = 0.0;
    hivapa(1, &kMHeptane, c.t, liq.data(), &hv);
    expect_rel(hv, c.want);
  }
  Record r = kHeptane;
  r[0] = 11;
  r[22] = 5.0e4;
  r[23] = 0.38;
  for (const Case c : {Case{300.0, 300.0 / 540.3}, Case{700.0, 0.99}}) {
    double hv = 0.0;
    hivapa(1, &kMHeptane, c.t, r.data(), &hv);
    expect_rel(hv, -5.0e4 * std::pow(1.0 - c.want, 0.38) / kMHeptane);
  }
}

TEST(LiquidViscosity, DenseFluidHighTemperatureAndFixedCorrelation) {
  const std::vector<double> liq = records({kHeptane, kEthanol});
  const double xmol[2] = {kMHeptane, kMEthanol};
  double eta[2];
  const double rho[2] = {680.0, 770.0};
  calvispa(2, xmol, rho, 300.0, liq.data(), eta);
  expect_rel(eta[0], 0.46421628955139876);
  calvispa(2, xmol, rho, 320.0, liq.data(), eta);
  expect_rel(eta[1], 0.4290219000321054);

  // Tr = 0.75 exactly takes the high-temperature form.
  const double rho1 = 500.0;
  calvispa(1, xmol, &rho1, 0.75 * 540.3, liq.data(), eta);
  expect_rel(eta[0], 0.1525986549252393);

  Record r = kHeptane;
  r[0] = 4;
  calvispa(1, xmol, &rho1, 330.0, r.data(), eta);
  expect_rel(eta[0], std::exp(-24.71 + 4209.0 / 330.0 + 0.04527 * 330.0 - 3.376e-5 * 330.0 * 330.0));
}

TEST(LiquidConductivity, VolumeFractionMixtureOfSpeciesValues) {
  Binary b;
  double laml = 0.0;
  theconpa(2, b.xmol, b.w, b.rhoi, b.t, b.p, b.liq.data(), laml);
  expect_rel(laml, 0.13701767259937625);
  // The mixture lies between its two species values 0.11522 and 0.14959.
  EXPECT_GT(laml, 0.11522140640161892);
  EXPECT_LT(laml, 0.1495917968417108);
}

TEST(LiquidConductivity, SingleSpeciesGivesItsOwnValue) {
  Record r = kHeptane;
  r[0] = 4;
  r[15] = 0.25;
  r[16] = -3.0e-4;
  r[17] = 1.0e-7;
  const double w = 1.0, rho = 650.0, t = 330.0;
  double laml = 0.0;
  theconpa(1, &kMHeptane, &w, &rho, t, 1.0e5, r.data(), laml);
  expect_rel(laml, 0.25 - 3.0e-4 * t + 1.0e-7 * t * t);

  // Codes 1 and 5 add the pressure term 0.0673/M^0.84 * p/pc, code 3 102.5/M^2.4 * p/pc, others none.
  struct Case {
    double code, w;
  };
  const double m = 1000.0 * kMHeptane, tr = t / 540.3;
  for (const Case c : {Case{1, 0.0673 / std::pow(m, 0.84)}, Case{5, 0.0673 / std::pow(m, 0.84)},
                       Case{3, 102.5 / std::pow(m, 2.4)}, Case{2, 0.0}}) {
    Record q = kHeptane;
    q[0] = c.code;
    double low = 0.0, high = 0.0;
    theconpa(1, &kMHeptane, &w, &rho, t, 0.0, q.data(), low);
    theconpa(1, &kMHeptane, &w, &rho, t, 50.0e5, q.data(), high);
    EXPECT_NEAR(high - low, c.w * 50.0e5 / 27.4e5 * std::pow(1.0 - tr, 0.38) / std::pow(tr, 1.0 / 6.0), 1e-14)
        << c.code;
  }
}

TEST(LiquidDiffusion, BinaryCoefficientFromInfiniteDilutionValues) {
  Binary b;
  double dl[2];
  xdipa(2, b.xmol, b.w, b.rhoi, b.t, b.pv, b.p, b.liq.data(), dl);
  expect_rel(dl[0], 2.537443586761872e-09, 1e-10);
  // In a binary mixture both species diffuse with the same coefficient.
  expect_rel(dl[1], dl[0]);
}

TEST(LiquidDiffusion, LogarithmicInterpolationBetweenTheDilutionLimits) {
  // ln D = x1 ln D0(2,1) + x2 ln D0(1,2) with D0(1,2) = 2.24944e-9 and D0(2,1) = 4.67650e-9 (the
  // viscosities taken at fixed densities, so only the composition changes).
  Binary b;
  const double d12 = 2.2494436869065804e-09, d21 = 4.676499365908586e-09;
  for (double w1 : {0.05, 0.5, 0.9}) {
    const double w[2] = {w1, 1.0 - w1};
    const double xmbar = 1.0 / (w[0] / kMHeptane + w[1] / kMEthanol);
    const double x1 = w1 * xmbar / kMHeptane;
    double dl[2];
    xdipa(2, b.xmol, w, b.rhoi, b.t, b.pv, b.p, b.liq.data(), dl);
    expect_rel(dl[0], std::exp(x1 * std::log(d21) + (1.0 - x1) * std::log(d12)), 1e-10);
  }
}

}  // namespace
