// The droplet interior: liquid properties, the interior and surface rows, the evaporation flux
// and the energy row of the gas point on the surface, and the start of the interior grid.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "reset.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_output.hpp"
#include "start/pariva.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/setloc.hpp"
#include "testdir.hpp"
#include "equations/tqrcop.hpp"
#include "equations/tqrpde.hpp"
#include "equations/tqrpdp.hpp"

namespace {

using namespace tavrun;

using Record = std::array<double, 24>;

// Methanol as the example's liquid data base has it (code 10: Antoine vapour pressure, linear
// density, heat-capacity polynomial per kg, heat of vaporisation f23*(1-Tr)**f24, Latini
// conductivity with the constants of the alcohols).
constexpr Record kMethanol = {10.0,   1067.0, -0.94, 0.565,  80.97,   512.64,   337.69,  23.496,
                              3641.2, -33.5,  0.0,   3301.9, -11.305, 0.029271, 0.0,     0.00339,
                              1.2,    0.5,    0.167, 118.0,  1.7,     0.215,    52390.0, 0.3682};
// A second alcohol of lower critical temperature.
constexpr Record kSecond = {10.0, 1000.0, -1.0, 0.644,   61.37, 450.0, 351.4, 23.594, 3681.1, -46.4, 0.0,     2400.0,
                            0.0,  0.0,    0.0,  0.00339, 1.2,   0.5,   0.167, 167.0,  1.7,    0.175, 50690.0, 0.4};
constexpr double kMf = 0.032042, kMs = 0.046069, kMn2 = 0.028014;
// Gas enthalpies of the fixture: h0 + cp*T for every gas species.
constexpr double kH0 = -6.5e6, kCpGas = 1400.0;

class Droplet : public testsupport::InTempDir {
 protected:
  // Blocks of a droplet run with the given liquids; the gas species are the vapours (in the
  // same order) and N2 last.
  void setup(const std::vector<Record>& liquids, std::vector<double> xmol) {
    reset_blocks();
    nspecp = static_cast<int>(liquids.size());
    nspec = nspecp + 1;
    auto& info = binfo;
    info(Binfo::kFlow) = pub::flow::kDroplet;
    info(Binfo::kTInner) = 4;
    plan_testing::replan();
    std::array<int, 10> w{};
    std::array<int, MNPDE> infvar{};
    int nf = 0, ndif = 0, bflag = 0;
    setloc(info.info, nspec, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], infvar, npde, nf, ndif, bflag,
           bpsym.names, 6);
    for (int i = 0; i < 10; ++i) locs(i + 1) = w[static_cast<std::size_t>(i)];
    int nfp = 0, ndifp = 0;
    setlop(info.info, nspecp, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9],
           std::span<int>(locsp.w.data() + 10, MNPDE), npdep, nfp, ndifp,
           std::span<std::string>(bpsym.names).subspan(8));
    for (int i = 0; i < 10; ++i) locsp(i + 1) = w[static_cast<std::size_t>(i)];
    locs(Locs::kIord) = 2;
    locsp(Locsp::kIord) = 2;
    xmol.push_back(kMn2);
    for (int i = 1; i <= nspecp; ++i) {
      std::copy(liquids[static_cast<std::size_t>(i - 1)].begin(), liquids[static_cast<std::size_t>(i - 1)].end(),
                pub::liqdata.record(i));
      bxmolp(i) = xmol[static_cast<std::size_t>(i - 1)];
      parin.species(i) = i;
    }
    auto& rs = pub::brspec;
    rs.itherm = 1;
    rs.itemp = 1 + 14 * nspec;
    for (int k = 0; k < nspec; ++k) {
      pub::bxmol.xmol[static_cast<std::size_t>(k)] = xmol[static_cast<std::size_t>(k)];
      for (int set = 0; set < 2; ++set) {
        rs.rspec[static_cast<std::size_t>(7 * nspec * set + 7 * k)] = kCpGas;
        rs.rspec[static_cast<std::size_t>(7 * nspec * set + 7 * k + 5)] = kH0;
      }
      double* tr = rs.rspec.data() + (rs.itemp - 1) + 3 * k;
      tr[0] = 200.0;
      tr[1] = 1000.0;
      tr[2] = 6000.0;
    }
    // The initial droplet: 0.5 mm across at 300 K and 1 bar.
    boco(Boco::kRi) = 2.5e-4;
    bocop(Bocop::kT + 1) = 300.0;
    bocop(Bocop::kP + 1) = 1.0e5;
    bocop(Bocop::kRho + 1) = 785.0;
    for (int i = 1; i <= nspecp; ++i) bocop(Bocop::mass2(i)) = 1.0 / nspecp;
    gas.assign(static_cast<std::size_t>(npde), 0.0);
    gas[static_cast<std::size_t>(locs(Locs::kP) - 1)] = 1.0e5;
    gas[static_cast<std::size_t>(locs(Locs::kT) - 1)] = 330.0;
  }

  // The droplet interior of ngridp points as pariva starts it.
  void start(int ngridp_in) {
    recio::open(units::kListing, "listing.txt");
    y.assign(static_cast<std::size_t>(npdep * MNGRIP), 0.0);
    yp.assign(y.size(), 0.0);
    pariva(ngridp_in, nspecp, npdep, ngridp, y.data(), yp.data());
    f.assign(y.size(), 0.0);
    flux.assign(static_cast<std::size_t>(nspecp * ngridp), 0.0);
  }

  int rows(int mode) {
    int ifcn = 0;
    tqrpdp(mode, npdep, npdep * ngridp, 0.0, flux.data(), y.data(), f.data(), gas.data(), nullptr, nullptr, nspecp,
           ngridp, nspec, ifcn, nullptr, 0);
    return ifcn;
  }

  double& Y(int k, int pos) { return y[static_cast<std::size_t>((k - 1) * npdep + pos - 1)]; }
  double F(int k, int pos) const { return f[static_cast<std::size_t>((k - 1) * npdep + pos - 1)]; }

  std::string listing() {
    recio::close(units::kListing);
    return testsupport::slurp("listing.txt");
  }

  int nspec = 0, nspecp = 0, npde = 0, npdep = 0, ngridp = 0;
  std::vector<double> y, yp, f, flux, gas;
};

struct Props {
  double rhol = 0.0, lambda = 0.0;
  std::vector<double> d, cp, h;
  int ifcn = 0;
};

Props liquid(int nspecp, int nspec, double pamb, double t, const std::vector<double>& w) {
  Props p;
  p.d.assign(static_cast<std::size_t>(nspecp), -1.0);
  p.cp.assign(p.d.size(), 0.0);
  p.h.assign(p.d.size(), 0.0);
  tqrcor(nspecp, nspec, bxmolp.at(1), pamb, t, w.data(), p.rhol, p.d.data(), p.lambda, p.cp.data(), p.h.data(), p.ifcn);
  return p;
}

// Hand values of the methanol record: density VOLCH + WAFSRK*Tc, heat capacity CA + CB*Tc +
// CC*Tc**2, Latini conductivity, and the enthalpy h0 + cp*T of the vapour (at T itself) minus
// the heat of vaporisation at Tc. Tc is T limited to [200 K, 0.95 Tcrit).
TEST_F(Droplet, LiquidPropertiesAgainstHandValues) {
  setup({kMethanol}, {kMf});
  struct Case {
    double t, rho, cp, lambda, h;
  };
  const Case cases[] = {
      {300.0, 785.0, 2544.79, 0.17888801990102629, -7262536.8938127663},
      // 0.95 Tcrit = 487.008 K for the correlations, 600 K for the vapour enthalpy.
      {600.0, 609.21248, 4738.6764405053436, 0.073848959133994529, kH0 + kCpGas * 600.0 - 542612.1797868365},
      {150.0, 879.0, 2211.74, 0.22158565411523037, kH0 + kCpGas * 150.0 - 1362859.9332829262},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    recio::open(units::kListing, "listing.txt");
    // An ambient pressure far above every vapour pressure: no failure.
    const Props p = liquid(1, nspec, 1.0e8, c.t, {1.0});
    recio::close(units::kListing);
    EXPECT_NEAR(p.rhol, c.rho, 1e-9 * c.rho);
    EXPECT_NEAR(p.cp[0], c.cp, 1e-9 * c.cp);
    EXPECT_NEAR(p.lambda, c.lambda, 1e-12);
    EXPECT_NEAR(p.h[0], c.h, 1e-9 * std::fabs(c.h));
    EXPECT_EQ(p.d[0], 0.0);
    EXPECT_EQ(p.ifcn, 0);
  }
}

TEST_F(Droplet, LaterSpeciesWithLowerCriticalTemperatureLowersTheCorrelationTemperature) {
  setup({kMethanol, kSecond}, {kMf, kMs});
  recio::open(units::kListing, "listing.txt");
  const Props p = liquid(2, nspec, 1.0e9, 600.0, {0.5, 0.5});
  recio::close(units::kListing);
  // 600 K: 0.95*512.64 for the first species, then 0.95*450 = 427.5 K for the second.
  const double r1 = 1067.0 - 0.94 * 427.5, r2 = 1000.0 - 1.0 * 427.5;
  EXPECT_NEAR(p.rhol, 1.0 / (0.5 / r1 + 0.5 / r2), 1e-9);
  EXPECT_NEAR(p.cp[1], 2400.0, 1e-9);
  EXPECT_GT(p.d[0], 0.0);
  EXPECT_GT(p.d[1], 0.0);
}

// A vapour pressure above the ambient pressure is a failed evaluation with finite values.
TEST_F(Droplet, VapourPressureAboveTheAmbientPressureFails) {
  setup({kMethanol}, {kMf});
  recio::open(units::kListing, "listing.txt");
  const Props p = liquid(1, nspec, 1.0e5, 400.0, {1.0});
  const std::string l = listing();
  EXPECT_EQ(p.ifcn, 9);
  EXPECT_NEAR(p.rhol, 1067.0 - 0.94 * 400.0, 1e-9);
  EXPECT_TRUE(std::isfinite(p.h[0]));
  EXPECT_NE(l.find("WARNING - vapor pressure > ambient pressure in TQRCOR\n 7.752E+05 >  1.000E+05 T =  4.000E+02 "
                   "TCOR =  4.000E+02"),
            std::string::npos)
      << l;
}

TEST_F(Droplet, PolynomialModeAndOwnEnthalpyPolynomial) {
  Record poly{};
  poly[0] = 100.0;
  poly[1] = 1000.0;
  poly[2] = -0.5;
  const double low[] = {2000.0, 1.0, 0.0, 0.0, 0.0, -1.0e6};
  for (int k = 0; k < 6; ++k) poly[static_cast<std::size_t>(7 + k)] = low[k];
  poly[14] = 9999.0;  // the upper set starts above the switch temperature
  poly[20] = 1000.0;
  poly[21] = 0.15;
  setup({poly}, {kMf});
  // The ambient pressure plays no part: no failure even at 1 Pa.
  Props p = liquid(1, nspec, 1.0, 350.0, {1.0});
  EXPECT_DOUBLE_EQ(p.rhol, 825.0);
  EXPECT_DOUBLE_EQ(p.cp[0], 2350.0);
  EXPECT_DOUBLE_EQ(p.h[0], 2000.0 * 350.0 + 350.0 * 350.0 / 2.0 - 1.0e6);
  EXPECT_DOUBLE_EQ(p.lambda, 0.15);
  EXPECT_EQ(p.d[0], 0.0);
  EXPECT_EQ(p.ifcn, 0);

  // Code 11: h = f11 + f12*T + f13*T**2/2 + f14*T**3/3 + f15*T**4/4 of the species' record.
  Record own = kMethanol;
  own[0] = 11.0;
  own[10] = -7.0e6;
  own[11] = 2500.0;
  own[12] = 1.0;
  own[13] = 2.0e-3;
  own[14] = 0.0;
  setup({own}, {kMf});
  recio::open(units::kListing, "listing.txt");
  p = liquid(1, nspec, 1.0e8, 300.0, {1.0});
  recio::close(units::kListing);
  EXPECT_NEAR(p.h[0], -7.0e6 + 2500.0 * 300.0 + 300.0 * 300.0 / 2.0 + 2.0e-3 * 300.0 * 300.0 * 300.0 / 3.0, 1e-6);
}

// With two liquids the diffusion divergences of every interior point sum to zero (ṁ = 0: the
// species rows are the divergences alone).
TEST_F(Droplet, SpeciesDivergencesOfAPointSumToZero) {
  setup({kMethanol, kSecond}, {kMf, kMs});
  start(6);
  for (int k = 1; k <= ngridp; ++k) {
    Y(k, locsp(Locsp::kT)) = 300.0 + 2.0 * k * k;
    Y(k, locsp(Locsp::kSpecies)) = 0.8 - 0.1 * k;
    Y(k, locsp(Locsp::kSpecies) + 1) = 0.2 + 0.1 * k;
  }
  gas[static_cast<std::size_t>(locs(Locs::kP) - 1)] = 1.0e6;  // no vapour pressure above it
  EXPECT_EQ(rows(0), 0);
  const int s1 = locsp(Locsp::kSpecies), s2 = s1 + 1;
  for (int j = 2; j <= ngridp - 1; ++j) {
    SCOPED_TRACE(j);
    EXPECT_GT(std::fabs(F(j, s1)), 0.0);
    EXPECT_NEAR(F(j, s1) + F(j, s2), 0.0, 1e-12 * std::fabs(F(j, s1)));
    // Heat flows inwards: the interior warms up.
    EXPECT_GT(F(j, locsp(Locsp::kT)), 0.0);
  }
  // Centre rows: equal to the neighbour; the surface takes the gas pressure and temperature.
  EXPECT_DOUBLE_EQ(F(1, locsp(Locsp::kR)), 0.0);
  EXPECT_DOUBLE_EQ(F(1, locsp(Locsp::kT)), Y(1, locsp(Locsp::kT)) - Y(2, locsp(Locsp::kT)));
  EXPECT_DOUBLE_EQ(F(ngridp, locsp(Locsp::kP)), Y(ngridp, locsp(Locsp::kP)) - 1.0e6);
  EXPECT_DOUBLE_EQ(F(ngridp, locsp(Locsp::kT)), Y(ngridp, locsp(Locsp::kT)) - 330.0);
}

// Methanol on three points of a sphere (centre, one interior point, surface) at rest (no mass
// loss), worked by hand from the rows of the interior:
//   xi = 0, 0.4, 1; r = 0, 1.2e-4, 2.5e-4 m; T = 300, 310, 330 K; rho = 790, 780, 770 kg/m^3;
//   m = 4e-9 kg at every point; a = r^2; g = rho a / m.
//   Latini conductivities lambda(T) = 0.178888020, 0.174686093, 0.166181943 W/(m K);
//   interval fluxes q(k) = -(lambda(k) + lambda(k+1))/2 * (g(k) + g(k+1))/2 * dT/dxi:
//     q(1) = -6205.225680, q(2) = -42151.883298;
//   DQ(2) = ((a2 + a3)/2 q(2) - (a1 + a2)/2 q(1)) / (m (xi3 - xi1)/2) = -788031.14396;
//   energy row -DQ(2)/cp(310 K), cp = 3301.9 - 11.305*310 + 0.029271*310^2 = 2610.2931:
//     301.89373904587;
//   radius rows 1 - rho_L(j) (r(j)^3 - r(j-1)^3) / (3 m (xi(j) - xi(j-1))), rho_L = 1067 - 0.94 T:
//     point 2: 1 - 775.6 * 1.728e-12 / 4.8e-9 = 0.720784; point 3: -0.46072911111.
TEST_F(Droplet, InteriorRowsAgainstHandValues) {
  setup({kMethanol}, {kMf});
  start(3);
  const int kr = locsp(Locsp::kR), kt = locsp(Locsp::kT), krho = locsp(Locsp::kRho), km = locsp(Locsp::kMdrop),
            kmd = locsp(Locsp::kRhovd);
  const double xi[] = {0.0, 0.4, 1.0}, r[] = {0.0, 1.2e-4, 2.5e-4}, t[] = {300.0, 310.0, 330.0},
               rho[] = {790.0, 780.0, 770.0};
  for (int k = 1; k <= 3; ++k) {
    meshp(Meshp::kPsi + k) = xi[k - 1];
    Y(k, kr) = r[k - 1];
    Y(k, kt) = t[k - 1];
    Y(k, krho) = rho[k - 1];
    Y(k, km) = 4.0e-9;
    Y(k, kmd) = 0.0;
  }
  EXPECT_EQ(rows(0), 0);
  EXPECT_NEAR(F(2, kt), 301.89373904587, 1e-9 * 301.9);
  EXPECT_NEAR(parin(Parin::kQs), -42151.883298485714, 1e-9 * 42151.9);
  EXPECT_NEAR(F(2, kr), 0.720784, 1e-12);
  EXPECT_NEAR(F(3, kr), -0.4607291111111109, 1e-12);
  EXPECT_NEAR(meshp(Meshp::kArea + 2), 1.44e-8, 1e-22);
  EXPECT_NEAR(meshp(Meshp::kRho + 3), 1067.0 - 0.94 * 330.0, 1e-9);
}

// The droplet rows are written for enthalpies: a run in another energy form is refused.
TEST_F(Droplet, OtherEnergyFormsAreRefused) {
  GTEST_FLAG_SET(death_test_style, "fast");
  setup({kMethanol}, {kMf});
  start(3);
  recio::close(units::kListing);
  binfo(Binfo::kEnergy) = 1;
  plan_testing::replan();
  EXPECT_EXIT(
      {
        recio::open(units::kListing, "listing.txt");
        rows(0);
      },
      ::testing::ExitedWithCode(recio::kExitRefused), "");
  const std::string listing = testsupport::slurp("listing.txt");
  EXPECT_EQ(listing.substr(0, 47), "  CALCULATION OF DROPLET ONLY WITH ENTHALPIES \n");
  EXPECT_NE(listing.find("A DROPLET (Impulse -5) NEEDS Energy 0; GIVEN Impulse = -5, Energy = 1"), std::string::npos)
      << listing;
}

// One liquid species: the surface state for the gas side and the surface rows.
TEST_F(Droplet, SurfaceRowsOfAOneSpeciesDroplet) {
  setup({kMethanol}, {kMf});
  start(3);
  const int kt = locsp(Locsp::kT), kr = locsp(Locsp::kR), km = locsp(Locsp::kMdrop), kmd = locsp(Locsp::kRhovd),
            kpe = locsp(Locsp::kPeclet), ks = locsp(Locsp::kSpecies);
  Y(2, kt) = 320.0;
  Y(3, kt) = 325.0;
  Y(3, kmd) = -1.0e-9;
  Y(3, kpe) = 0.01;
  EXPECT_EQ(rows(0), 0);
  // The vapour pressure at the temperature next to the surface (320 K), pure vapour.
  EXPECT_NEAR(parin(Parin::kPvap), 48375.580792192901, 1e-6);
  EXPECT_DOUBLE_EQ(parin(Parin::psat(1)), parin(Parin::kPvap));
  EXPECT_DOUBLE_EQ(parin(Parin::xliq(1)), 1.0);
  EXPECT_DOUBLE_EQ(parin(Parin::yv(1)), 1.0);
  EXPECT_DOUBLE_EQ(boco(Boco::kRi), Y(3, kr));
  EXPECT_DOUBLE_EQ(boco(Boco::wi(1)), 1.0);
  EXPECT_DOUBLE_EQ(boco(Boco::wi(2)), 0.0);
  EXPECT_LT(parin(Parin::kQs), 0.0);  // heat flows into the liquid
  EXPECT_DOUBLE_EQ(parin(Parin::kRhos), Y(3, locsp(Locsp::kRho)));
  EXPECT_DOUBLE_EQ(F(3, kt), 325.0 - 330.0);

  // The evaporation flux and the Stefan term as the gas side leaves them.
  parin(Parin::kMflux) = 0.8;
  parin(Parin::kStefan) = 0.1;
  EXPECT_EQ(rows(1), 0);
  const double r = Y(3, kr), a = r * r;
  EXPECT_EQ(F(3, ks), 0.0);  // (w - Yv)*m_e - w*m_7 + m_7 with w = Yv = 1
  EXPECT_DOUBLE_EQ(F(3, km), -(0.8 - 0.1) * a);
  EXPECT_DOUBLE_EQ(F(3, kmd), -1.0e-9 + (0.8 - 0.1) * a);
  EXPECT_NEAR(F(3, kpe), 0.01 - r * 0.8 / (1067.0 - 0.94 * 325.0), 1e-15);
  EXPECT_DOUBLE_EQ(F(3, kt), 325.0 - 330.0);
}

// The decided deviation: a vapour pressure above the gas pressure at the surface reports a failed
// evaluation and leaves finite values, the vapour pressure scaled just below the gas pressure.
TEST_F(Droplet, SurfaceVapourPressureAboveTheGasPressureFails) {
  setup({kMethanol}, {kMf});
  start(3);
  Y(2, locsp(Locsp::kT)) = 400.0;
  EXPECT_EQ(rows(0), 9);
  EXPECT_DOUBLE_EQ(parin(Parin::kPvap), 0.9999e5);
  EXPECT_DOUBLE_EQ(parin(Parin::yv(1)), 1.0);
  const std::string l = listing();
  const std::string warning =
      "WARNING - vapor pressure of species  1> ambient pressure\n 7.752E+05 >  1.000E+05 "
      "T_DROP =  4.000E+02\n";
  EXPECT_NE(l.find(warning), std::string::npos) << l;
  EXPECT_EQ(l.find(warning), l.rfind(warning));  // once per evaluation
  const std::array<double, 2> xb = {0.9, 0.1}, wb = {0.91, 0.09}, jd = {-0.2, 0.2}, grate = {0.0, 0.0};
  double norm = 0.0;
  const double m = evaporation_flux(2, -1.0, 1.0e5, xb.data(), wb.data(), jd.data(), grate.data(), 0.0, norm);
  EXPECT_TRUE(std::isfinite(m));
  EXPECT_GT(m, 0.0);
}

// Evaporation flux s_b*S/(1 - Ys) from the saturated surface gas: vapour at 0.4 bar over 1 bar
// of methanol and nitrogen, the nitrogen taking the rest.
TEST_F(Droplet, EvaporationFluxAgainstHandValue) {
  setup({kMethanol}, {kMf});
  parin(Parin::xliq(1)) = 1.0;
  parin(Parin::psat(1)) = 4.0e4;
  parin(Parin::kPvap) = 4.0e4;
  const std::array<double, 2> xb = {0.4, 0.6}, wb = {0.43, 0.57}, jd = {-0.2, 0.2}, grate = {0.0, 0.0};
  double norm = 0.0;
  const double m = evaporation_flux(2, -1.0, 1.0e5, xb.data(), wb.data(), jd.data(), grate.data(), 0.0, norm);
  EXPECT_NEAR(m, 0.35250470003093687, 1e-12);
  EXPECT_DOUBLE_EQ(norm, -0.2);
}

// The temperature row of the gas point on the surface: the evaporating mass takes H_b - h_s,
// the conduction of both sides balances it; radiation only for a solid particle.
TEST_F(Droplet, SurfaceEnergyRow) {
  setup({kMethanol}, {kMf});
  parin(Parin::kQs) = -5.0e4;
  parin(Parin::kHs) = -7.4e6;
  parin(Parin::kMflux) = 0.5;
  parin(Parin::kStefan) = 0.0;
  parrad(5) = 3.0;
  // The wall energy balance in its droplet form (no surface species, so no surface terms).
  auto surface_row = [] {
    const std::vector<double> zero(8, 0.0);
    double ft = 0.0;
    tqrcrt(1, 0, 2.5e-4, 2.6e-4, initw.at(1), 330.0, 400.0, 0.0, 1.0, zero.data(), 0.03, -5.0e6, zero.data(),
           zero.data(), 0.0, 2.0e-6, 0.0, -1.5e6, zero.data(), zero.data(), 1.0e-10, ft,
           residual_switches(0, 1, nullptr));
    return ft;
  };
  const double ft = surface_row();
  EXPECT_NEAR(ft, 2.4e6 * 0.5 + 5.0e4 - 1.5e6, 1e-6);
  EXPECT_NEAR(parin(Parin::kQgas), -(400.0 - 330.0) * 0.03 * 2.0e-6 / 1.0e-10, 1e-3);
  EXPECT_DOUBLE_EQ(parrad(5), 0.0);
  EXPECT_DOUBLE_EQ(outw1(Outw1::kQwal), 5.0e4);
  EXPECT_DOUBLE_EQ(outw1(Outw1::kQcon), -1.5e6);
  EXPECT_DOUBLE_EQ(outw1(Outw1::kQt), ft);

  binfo(Binfo::kSolid) = 1;
  plan_testing::replan();
  parrad(1) = 0.5;
  parrad(4) = 300.0;
  const double rad = -0.5 * 5.67032e-8 * (std::pow(330.0, 4) - std::pow(300.0, 4));
  EXPECT_NEAR(surface_row(), ft - rad, 1e-6);
}

// The smallest interior grid: the centre and the surface, the mass coordinate 0 and 1, the
// droplet mass rho*R**3/3 at both points and the liquid state of bocop.
TEST_F(Droplet, StartWithTheSmallestInteriorGrid) {
  setup({kMethanol}, {kMf});
  start(2);
  ASSERT_EQ(ngridp, 2);
  const double r = 2.5e-4;
  EXPECT_EQ(Y(1, locsp(Locsp::kR)), 0.0);
  EXPECT_EQ(Y(2, locsp(Locsp::kR)), r);
  EXPECT_EQ(meshp(Meshp::kPsi + 1), 0.0);
  EXPECT_EQ(meshp(Meshp::kPsi + 2), 1.0);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(Y(k, locsp(Locsp::kMdrop)), 785.0 * r * r * r / 3.0, 1e-20);
    EXPECT_EQ(Y(k, locsp(Locsp::kT)), 300.0);
    EXPECT_EQ(Y(k, locsp(Locsp::kP)), 1.0e5);
    EXPECT_EQ(Y(k, locsp(Locsp::kRho)), 785.0);
    EXPECT_EQ(Y(k, locsp(Locsp::kSpecies)), 1.0);
    EXPECT_EQ(Y(k, locsp(Locsp::kRhovd)), 0.0);
  }
  for (double v : yp) EXPECT_EQ(v, 0.0);
  const std::string stars(22, '*');
  EXPECT_EQ(listing(), stars + " INNER PARTICLE GRIDPOINTS " + stars +
                           "\n    1    0.000E+00\n    2    2.500E-04\n");
  // Without interior points the rows are the centre's and the surface's; the surface state
  // comes from the centre's temperature.
  EXPECT_EQ(rows(0), 0);
  EXPECT_DOUBLE_EQ(F(1, locsp(Locsp::kT)), 0.0);
  EXPECT_DOUBLE_EQ(parin(Parin::kQs), 0.0);
}

// A larger grid: centre to surface, closer at both ends; mass coordinate rising to 1.
TEST_F(Droplet, InteriorGridCrowdsAtBothEnds) {
  setup({kMethanol}, {kMf});
  start(10);
  EXPECT_EQ(meshp(Meshp::kR + 1), 0.0);
  EXPECT_EQ(meshp(Meshp::kR + 10), 2.5e-4);
  const double first = meshp(Meshp::kR + 2) - meshp(Meshp::kR + 1);
  const double middle = meshp(Meshp::kR + 6) - meshp(Meshp::kR + 5);
  const double last = meshp(Meshp::kR + 10) - meshp(Meshp::kR + 9);
  EXPECT_LT(first, middle);
  EXPECT_LT(last, middle);
  for (int k = 2; k <= 10; ++k) EXPECT_GT(meshp(Meshp::kPsi + k), meshp(Meshp::kPsi + k - 1));
  EXPECT_EQ(meshp(Meshp::kPsi + 10), 1.0);
}

TEST_F(Droplet, StartRefusals) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string banner = "0++++++      ERROR IN -PARIVA-      ++++++\n";
  struct Case {
    int ngridp, iord;
    double radius;
    int nspecp;
    std::string message;
  };
  const Case cases[] = {
      {51, 2, 2.5e-4, 1, " NGRIDP( 51)  >  MNGRIP( 50)\n"},
      {1, 2, 2.5e-4, 1, " NGRIDP < 2  \n"},
      {10, 2, 0.0, 1, " ROB = 0    \n"},
      {10, 2, 2.5e-4, 11, " NSPECP( 11)  >  MNSPEP( 10)\n"},
      {10, 3, 2.5e-4, 1, " value of IORD (  3 not allowed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    setup({kMethanol}, {kMf});
    locsp(Locsp::kIord) = c.iord;
    boco(Boco::kRi) = c.radius;
    recio::open(units::kListing, "listing.txt");
    std::vector<double> v(static_cast<std::size_t>(npdep * MNGRIP + 100)), d(v.size());
    int n = 0;
    EXPECT_EXIT(pariva(c.ngridp, c.nspecp, npdep, n, v.data(), d.data()), ::testing::ExitedWithCode(recio::kExitRefused), "");
    recio::close(units::kListing);
    const std::string l = testsupport::slurp("listing.txt");
    EXPECT_NE(l.find(c.message + banner + banner + banner), std::string::npos) << l;
  }
}

// The switch-off keeps r, p, T|H and the species of every gas point, from position 1.
TEST_F(Droplet, SwitchOffRemapsTheGasState) {
  setup({kMethanol}, {kMf});
  const int ngrid = 3;
  // Gas point j holds 100*j + position, its derivative the negative.
  std::vector<double> yg(static_cast<std::size_t>(ngrid * npde)), ypg(yg.size());
  for (int j = 1; j <= ngrid; ++j)
    for (int k = 1; k <= npde; ++k) {
      yg[static_cast<std::size_t>((j - 1) * npde + k - 1)] = 100.0 * j + k;
      ypg[static_cast<std::size_t>((j - 1) * npde + k - 1)] = -(100.0 * j + k);
    }
  std::vector<double> y2(100, -1.0), yp2(100, -1.0);
  paroff_state(ngrid, nspec, npde, yg.data(), ypg.data(), y2.data(), yp2.data());
  // Droplet layout r, p, rho*v, T, species: the new point is r, p, T, species.
  const int width = 3 + nspec;
  for (int j = 1; j <= ngrid; ++j) {
    const std::vector<double> want = {100.0 * j + 1, 100.0 * j + 2, 100.0 * j + 4, 100.0 * j + 5, 100.0 * j + 6};
    for (int k = 0; k < width; ++k) {
      EXPECT_EQ(y2[static_cast<std::size_t>((j - 1) * width + k)], want[static_cast<std::size_t>(k)]) << j << k;
      EXPECT_EQ(yp2[static_cast<std::size_t>((j - 1) * width + k)], -want[static_cast<std::size_t>(k)]);
    }
  }
  EXPECT_EQ(y2[static_cast<std::size_t>(ngrid * width)], -1.0);
}

}  // namespace
