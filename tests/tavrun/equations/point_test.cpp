// Primitive variables, properties and production rates of one gas grid point, on the
// hydrogen/air run file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "physchem/rates.hpp"
#include "physchem/thermo.hpp"
#include "physchem/transport.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "testdir.hpp"
#include "equations/tqrcoe.hpp"
#include "equations/zqksub.hpp"

namespace {

using namespace tavrun;

// The order in the trailing list fixes the 0-based indices used below (H2 is 0, N2 is 9). SetUp
// asserts that the run file has this number of species.
constexpr int kNs = 10;         // H2 O2 H2O H O OH HO2 H2O2 AR N2
// Outputs are preset to this impossible value, so a test can tell a result that was never written
// from a computed one.
constexpr double kSentinel = -777.0;

// Mass fractions of a burning hydrogen/air mixture.
const std::array<double, kNs> kW = {0.01, 0.05, 0.15, 0.001, 0.002, 0.005, 0.0005, 0.0003, 0.01, 0.7712};

// itherm and itemp are 1-based positions in rspec, hence the -1. The pointers go straight to
// calhcp as its coefficient and temperature-range tables.
const double* thcoef() { return &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itherm - 1)]; }
const double* thtemp() { return &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itemp - 1)]; }
double molar_mass(int i) { return pub::bxmol.xmol[static_cast<std::size_t>(i)]; }

double mean_molar_mass(const std::array<double, kNs>& w) {
  double s = 0.0;
  for (int i = 0; i < kNs; ++i) s += w[static_cast<std::size_t>(i)] / molar_mass(i);
  return 1.0 / s;
}

// Layout of a gas point: positions of r, p, d, u|v, T|H, rho*v|J, G, vt (0 = absent); species follow.
void layout(std::array<int, 8> pos) {
  // Ends as the highest position in use, which assumes the flow variables fill 1 to npdeg without
  // gaps. For {1, 2, 0, 0, 3, 0, 0, 0} it is 3, so locs(9), the first species column, becomes 4.
  int npdeg = 0;
  for (int k = 0; k < 8; ++k) {
    locs(k + 1) = pos[static_cast<std::size_t>(k)];
    npdeg = std::max(npdeg, pos[static_cast<std::size_t>(k)]);
  }
  locs(9) = npdeg + 1;
  locs(10) = npdeg;
  // Clearing the variable kinds here means a test that needs others must set vardef after calling
  // layout, or its choice is lost.
  vardef = {};
}

// All outputs of one point evaluation.
struct Point {
  int npde = 3 + kNs;
  int nspec = kNs;
  std::vector<double> y;
  // These scalars are passed by name to tqrcoe and getpri and written in place. A copied Point
  // therefore carries its old results until it is evaluated again.
  double p = kSentinel, t = kSentinel, u = kSentinel, rho = kSentinel, vx = kSentinel, vy = kSentinel,
         vz = kSentinel, xmol = kSentinel, ctot = kSentinel, lambda = kSentinel, mu = kSentinel, h = kSentinel,
         cp = kSentinel, dee = kSentinel, dep = kSentinel;
  // ifail is input as well as output: a successful run leaves the value it finds, so it has to
  // start at 0 for a later check against 0 to mean anything.
  int imax = -1, ifail = 0, lenw = 40000, nproj = 0;
  std::vector<double> w, x, c, rhod, dtn, hi, cpi, wdot, dm, dt, v1, qw, dxdy, dtdy, rpar;

  // npde must match the current layout: the last flow position plus nspec. The state y starts at
  // zero and is filled by the caller, either entry by entry or by assigning a whole vector of npde
  // values.
  explicit Point(int npde_, int nspec_ = kNs) : npde(npde_), nspec(nspec_) {
    const auto n = static_cast<std::size_t>(nspec);
    y.assign(static_cast<std::size_t>(npde), 0.0);
    for (auto* v : {&w, &x, &rhod, &dtn, &hi, &cpi, &wdot, &dt, &v1, &qw}) v->assign(n, kSentinel);
    // Longer than the species count because a run with rates appends third-body concentrations
    // behind the species. The same length, 205, is handed to getpri.
    c.assign(205, kSentinel);
    dm.assign(n * n, kSentinel);
    dxdy.assign(n * static_cast<std::size_t>(npde), kSentinel);
    dtdy.assign(static_cast<std::size_t>(npde), kSentinel);
    // Rate multipliers of 1 leave the reactions unchanged; the sensitivity test overwrites the
    // first word.
    rpar.assign(10, 1.0);
  }
  // Evaluates the whole point: primitive variables, transport properties and, with produ set to 1,
  // the mass production rates in wdot. With produ at 0 the rates keep their sentinel, even if
  // phorea is 1.
  void run(int produ, int phorea = 0) {
    tqrcoe(npde, nspec, produ, phorea, 0.0, y.data(), p, t, u, rho, vx, vy, vz, w.data(), imax, x.data(), xmol,
           ctot, c.data(), rhod.data(), dtn.data(), lambda, mu, h, hi.data(), cp, cpi.data(), wdot.data(), lenw, 0,
           0, nullptr, nproj, nullptr, nullptr, nullptr, nullptr, dm.data(), dt.data(), v1.data(), qw.data(), dee,
           dep, dxdy.data(), dtdy.data(), rpar.data(), nullptr, ifail);
  }
  // Primitive variables only.
  int primitives(int inftm = 1) {
    // getpri fills a local array for the partial densities, which is then kept in partial so that
    // the tests can read it after the call.
    std::vector<double> rhoi(static_cast<std::size_t>(nspec));
    double pp = kSentinel;
    int istat = -1;
    getpri(npde, nspec, 205, y.data(), p, pp, t, u, vx, vy, vz, rho, rhoi.data(), w.data(), x.data(), xmol, ctot,
           c.data(), cp, cpi.data(), h, hi.data(), inftm, dxdy.data(), dtdy.data(), istat);
    EXPECT_EQ(pp, p);
    partial = rhoi;
    return istat;
  }
  // dxdy is stored by columns, with nspec mole fractions for each state variable, and both
  // arguments are 1-based. With ten species dx(1, 4), the derivative of the first mole fraction in
  // the first species variable of a free flame, is element 30.
  double dx(int i, int col) const { return dxdy[static_cast<std::size_t>((i - 1) + nspec * (col - 1))]; }
  std::vector<double> partial;
};

// Molar production rates of the mechanism at the concentrations and temperature of pt, with
// the rate multiplier fmult on reaction imult (none when imult is 0).
void molar_rates(const Point& pt, std::vector<double>& dc, int imult = 0, double fmult = 1.0) {
  // Only the species concentrations are copied. The third-body slots are added empty, ntb + 1 of
  // them, so the reference calculation cannot borrow values that the point evaluation already
  // formed.
  std::vector<double> c(pt.c.begin(), pt.c.begin() + kNs), rr(pub::MNREA);
  c.resize(kNs + pub::bnreac.ntb + 1);
  dc.assign(kNs, 0.0);
  double ctot = 0.0;
  for (int i = 0; i < kNs; ++i) ctot += c[static_cast<std::size_t>(i)];
  // Guards the comparison itself: calmec receives pt.ctot separately, so it has to agree with the
  // sum of the concentrations.
  EXPECT_NEAR(ctot, pt.ctot, 1e-12 * ctot);
  const auto& ir = pub::bireac;
  const auto& rv = pub::brreac;
  // The offsets in bireac and brreac count from 1, so both helpers subtract 1 before taking the
  // address.
  auto iv = [&](int k) { return &ir.ireac[static_cast<std::size_t>(k - 1)]; };
  auto dv = [&](int k) { return &rv.rreac[static_cast<std::size_t>(k - 1)]; };
  const double* sp = pub::bsspv.spdat.data();
  int ierr = -1;
  // Calls the mechanism directly with the tables the run file loaded. The number of multipliers
  // passed is 1 or 0, depending on whether imult names a reaction.
  pub::calmec(kNs, pub::bnreac.nreacg, pub::bnreac.ntb, pub::bnreac.nrp, iv(ir.kspe), iv(ir.kptr), dv(rv.ka),
              dv(rv.kb), dv(rv.ke), dv(rv.kp4), dv(rv.kp5), dv(rv.kp6), iv(ir.ktype), dv(rv.keff), pt.ctot, c.data(),
              pt.t, dc.data(), imult > 0 ? 1 : 0, &imult, &fmult, pub::MNREA, rr.data(), 6, ierr, dv(rv.kai),
              dv(rv.kbi), dv(rv.kei), dv(rv.kt3), dv(rv.kt1), dv(rv.kt2), dv(rv.kalf), dv(rv.kfc), sp + kNs,
              sp + 15 * kNs);
  // A fatal assertion here leaves only this helper, not the calling test, which would go on with
  // whatever dc holds.
  ASSERT_EQ(ierr, 0);
}

class PointProperties : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // The run file is copied under the name of unit 3 into the temporary directory, so the base
    // SetUp must have run first.
    testsupport::spit("fort.3", testsupport::slurp(runtest::fixture()));
    const auto counts = runtest::read_runfile();
    ASSERT_EQ(counts.nspec, kNs);
    recio::close(3);
    layout({1, 2, 0, 0, 3, 0, 0, 0});  // free flame: r, p, T
    binfo(8) = 0;
    binfo(23) = 0;
    binfo(39) = 0;
    // The plan is derived from binfo, so it is rebuilt after the switches above change. A test
    // that alters binfo later has to call replan again.
    plan_testing::replan();
    bsens(6) = 1;
    // The pressure used when the layout has no pressure variable; with the free-flame layout the
    // state's own value is taken instead.
    init1(1) = 1.0e5;
  }
  // A free-flame point at p and t with the mass fractions w.
  static Point flame(double p, double t, const std::array<double, kNs>& w = kW) {
    // The indices are tied to the layout chosen in SetUp: r, p and the energy variable at 0 to 2,
    // species from 3. When vardef(3) is 1, the argument t is read as an enthalpy.
    Point pt(3 + kNs);
    pt.y[0] = 0.01;
    pt.y[1] = p;
    pt.y[2] = t;
    for (int i = 0; i < kNs; ++i) pt.y[static_cast<std::size_t>(3 + i)] = w[static_cast<std::size_t>(i)];
    return pt;
  }
};

// ---------------------------------------------------------------- primitive variables

TEST_F(PointProperties, TemperatureAndPressureVector) {
  Point pt = flame(1.2e5, 1500.0);
  EXPECT_EQ(pt.primitives(), 0);
  const double mbar = mean_molar_mass(kW);
  EXPECT_DOUBLE_EQ(pt.p, 1.2e5);
  EXPECT_DOUBLE_EQ(pt.t, 1500.0);
  EXPECT_NEAR(pt.xmol, mbar, 1e-14 * mbar);
  // Ideal gas with the gas constant 8.3143 J/(mol K): 1.2e5 * 0.0227 / (8.3143 * 1500) is about
  // 0.218 kg/m^3.
  EXPECT_NEAR(pt.rho, 1.2e5 * mbar / (8.3143 * 1500.0), 1e-13 * pt.rho);
  EXPECT_NEAR(pt.ctot, pt.rho / mbar, 1e-13 * pt.ctot);
  // Absent velocities keep the caller's values.
  EXPECT_EQ(pt.u, kSentinel);
  EXPECT_EQ(pt.vx, kSentinel);
  EXPECT_EQ(pt.vy, kSentinel);
  EXPECT_EQ(pt.vz, kSentinel);

  std::vector<double> cpi(kNs), hi(kNs);
  double cp = 0.0;
  int nout = -1;
  pub::calhcp(kNs, kW.data(), 1500.0, thcoef(), thtemp(), cpi.data(), cp, hi.data(), nout);
  double h = 0.0, xsum = 0.0;
  for (int i = 0; i < kNs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    h += kW[k] * hi[k];
    xsum += pt.x[k];
    EXPECT_DOUBLE_EQ(pt.w[k], kW[k]);
    EXPECT_NEAR(pt.x[k], kW[k] * mbar / molar_mass(i), 1e-14);
    EXPECT_NEAR(pt.c[k], pt.rho * kW[k] / molar_mass(i), 1e-12 * pt.ctot);
    EXPECT_NEAR(pt.partial[k], pt.rho * kW[k], 1e-15);
    EXPECT_DOUBLE_EQ(pt.cpi[k], cpi[k]);
    EXPECT_DOUBLE_EQ(pt.hi[k], hi[k]);
  }
  EXPECT_NEAR(xsum, 1.0, 1e-14);
  EXPECT_DOUBLE_EQ(pt.cp, cp);
  EXPECT_NEAR(pt.h, h, 1e-9 * std::fabs(h));
  EXPECT_GT(pt.cp, 1000.0);  // J/(kg K): mass-specific data
  EXPECT_LT(pt.cp, 2000.0);

  // The temperature is the variable itself; mole fractions depend on the species only.
  for (int col = 1; col <= pt.npde; ++col) EXPECT_EQ(pt.dtdy[static_cast<std::size_t>(col - 1)], col == 3 ? 1.0 : 0.0);
  // The columns of r, p and T are exactly zero, since x_i = w_i * M / M_i, with M the mean molar
  // mass, contains none of them.
  for (int col = 1; col <= 3; ++col)
    for (int i = 1; i <= kNs; ++i) EXPECT_EQ(pt.dx(i, col), 0.0);
  // Species block against central differences of the mole fractions.
  for (int l = 1; l <= kNs; ++l) {
    // One mass fraction is shifted while the others stay fixed, so the sum leaves 1 by the step.
    // The analytic derivatives follow the same convention and include the change of the mean molar
    // mass.
    const double e = 1e-6;
    Point up = pt, dn = pt;
    up.y[static_cast<std::size_t>(2 + l)] += e;
    dn.y[static_cast<std::size_t>(2 + l)] -= e;
    up.primitives();
    dn.primitives();
    for (int i = 1; i <= kNs; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      EXPECT_NEAR(pt.dx(i, 3 + l), (up.x[k] - dn.x[k]) / (2 * e), 1e-6) << i << ' ' << l;
    }
  }
}

TEST_F(PointProperties, EnthalpyVectorFindsTheTemperature) {
  // Turns the third state variable from temperature into specific enthalpy. The test computes h at
  // 1234 K and expects the inversion to recover that temperature.
  vardef(3) = 1;
  std::vector<double> cpi(kNs), hi(kNs);
  double cp = 0.0;
  int nout = -1;
  pub::calhcp(kNs, kW.data(), 1234.0, thcoef(), thtemp(), cpi.data(), cp, hi.data(), nout);
  double h = 0.0;
  for (int i = 0; i < kNs; ++i) h += kW[static_cast<std::size_t>(i)] * hi[static_cast<std::size_t>(i)];
  Point pt = flame(1.0e5, h);
  EXPECT_EQ(pt.primitives(), 0);
  EXPECT_NEAR(pt.t, 1234.0, 1e-6);
  EXPECT_DOUBLE_EQ(pt.h, h);
  EXPECT_NEAR(pt.cp, cp, 1e-8 * cp);
  // Derivatives of T in the state variables against central differences.
  for (int col = 3; col <= pt.npde; ++col) {
    // The enthalpy is in J/kg and needs a step of 1; a step of 1e-6 would change T by too little
    // to rise above rounding. Mass fractions take the small step.
    const double e = col == 3 ? 1.0 : 1e-6;
    Point up = pt, dn = pt;
    up.y[static_cast<std::size_t>(col - 1)] += e;
    dn.y[static_cast<std::size_t>(col - 1)] -= e;
    up.primitives();
    dn.primitives();
    const double fd = (up.t - dn.t) / (2 * e);
    EXPECT_NEAR(pt.dtdy[static_cast<std::size_t>(col - 1)], fd, 1e-5 * std::fabs(fd) + 1e-6) << col;
  }
  // At fixed composition dT/dh is 1/cp.
  EXPECT_NEAR(pt.dtdy[2], 1.0 / cp, 1e-8 / cp);
  EXPECT_EQ(pt.dtdy[0], 0.0);
  EXPECT_EQ(pt.dtdy[1], 0.0);
}

TEST_F(PointProperties, EnthalpyOutsideTheDataRanges) {
  vardef(3) = 1;
  Point pt = flame(1.0e5, 1.0e9);
  recio::open(6, "listing.txt");
  // An enthalpy of 1e9 J/kg has no temperature in the data. The call still returns a plausible
  // 1700 K, so only status 2 and the listing tell the caller that the inversion failed.
  EXPECT_EQ(pt.primitives(), 2);
  recio::close(6);
  EXPECT_EQ(pt.t, 1700.0);
  EXPECT_NE(testsupport::slurp("listing.txt").find(" Calculation of enthalpies failed in CALT"), std::string::npos);
}

TEST_F(PointProperties, WithoutPressureTheInnerBoundaryPressureHolds) {
  // The array is ordered by variable kind, not by column: u is at position 3 and T at 2, so y
  // below reads r, T, u, then species from column 4.
  layout({1, 0, 0, 3, 2, 0, 0, 0});  // r, T, u
  // Differs from the 1 bar of SetUp, which shows that the pressure is read from this word at
  // evaluation time.
  init1(1) = 2.5e5;
  Point pt(3 + kNs);
  pt.y = {0.0, 900.0, 4.5};
  for (double v : kW) pt.y.push_back(v);
  EXPECT_EQ(pt.primitives(), 0);
  const double mbar = mean_molar_mass(kW);
  EXPECT_EQ(pt.p, 2.5e5);
  EXPECT_NEAR(pt.rho, 2.5e5 * mbar / (8.3143 * 900.0), 1e-13 * pt.rho);
  EXPECT_EQ(pt.u, 4.5);
  EXPECT_EQ(pt.dtdy[2], 0.0);
  for (int i = 1; i <= kNs; ++i) EXPECT_EQ(pt.dx(i, 3), 0.0);
}

TEST_F(PointProperties, PartialDensitiesWithVolumetricEnthalpy) {
  layout({1, 0, 0, 0, 2, 0, 0, 0});  // r, rho*h, partial densities
  // Set after layout, which clears vardef. Together the two words select enthalpy per volume and
  // partial densities as state variables.
  vardef(2) = 2;
  vardef(3) = 1;
  const double rho = 0.35, t = 1400.0;
  std::vector<double> cpi(kNs), hi(kNs);
  double cp = 0.0;
  int nout = -1;
  pub::calhcp(kNs, kW.data(), t, thcoef(), thtemp(), cpi.data(), cp, hi.data(), nout);
  double h = 0.0;
  for (int i = 0; i < kNs; ++i) h += kW[static_cast<std::size_t>(i)] * hi[static_cast<std::size_t>(i)];
  Point pt(2 + kNs);
  // With partial densities the total density is their sum, here 0.35 because kW sums to 1.
  // Dividing the second variable by it gives back the specific enthalpy that determines T.
  pt.y = {0.0, rho * h};
  for (double v : kW) pt.y.push_back(rho * v);
  EXPECT_EQ(pt.primitives(), 0);
  const double mbar = mean_molar_mass(kW);
  EXPECT_NEAR(pt.rho, rho, 1e-14);
  EXPECT_NEAR(pt.t, t, 1e-6);
  EXPECT_NEAR(pt.p, rho * 8.3143 * pt.t / mbar, 1e-9 * pt.p);
  for (int i = 0; i < kNs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_NEAR(pt.w[k], kW[k], 1e-15);
    EXPECT_EQ(pt.partial[k], pt.y[2 + k]);
  }
  // Mole fractions and temperature against central differences in every variable.
  for (int col = 2; col <= pt.npde; ++col) {
    // Steps of 1 J/m^3 for rho*h and 1e-7 kg/m^3 for a partial density. Shifting one partial
    // density also changes the total density, and with it the specific enthalpy and T.
    const double e = col == 2 ? 1.0 : 1e-7;
    Point up = pt, dn = pt;
    up.y[static_cast<std::size_t>(col - 1)] += e;
    dn.y[static_cast<std::size_t>(col - 1)] -= e;
    up.primitives();
    dn.primitives();
    const double fd = (up.t - dn.t) / (2 * e);
    EXPECT_NEAR(pt.dtdy[static_cast<std::size_t>(col - 1)], fd, 1e-5 * std::fabs(fd) + 1e-6) << col;
    for (int i = 1; i <= kNs; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      EXPECT_NEAR(pt.dx(i, col), (up.x[k] - dn.x[k]) / (2 * e), 1e-6 * (1.0 + std::fabs(pt.dx(i, col))))
          << i << ' ' << col;
    }
  }
}

TEST_F(PointProperties, DensityVariableOverridesTheGasLaw) {
  layout({1, 2, 3, 4, 5, 0, 0, 0});  // compressible shock: r, p, d, u, T
  Point pt(5 + kNs);
  pt.y = {0.0, 1.0e5, 0.3, 250.0, 1100.0};
  for (double v : kW) pt.y.push_back(v);
  EXPECT_EQ(pt.primitives(), 0);
  // The gas law would give about 0.25 kg/m^3 for this pressure, temperature and mixture, so 0.3
  // can only come from the density variable.
  EXPECT_EQ(pt.rho, 0.3);
  EXPECT_EQ(pt.p, 1.0e5);
  EXPECT_EQ(pt.u, 250.0);
  const double mbar = mean_molar_mass(kW);
  for (int i = 1; i <= kNs; ++i) {
    EXPECT_EQ(pt.dx(i, 3), kSentinel);  // the column of d is left alone
    for (int col : {1, 2, 4, 5}) EXPECT_EQ(pt.dx(i, col), 0.0);
    // Diagonal term of dx_i/dw_i = M * (1 - x_i) / M_i: the direct effect of w_i less the change
    // of the mean molar mass M. Species start at column 6 here.
    EXPECT_NEAR(pt.dx(i, 5 + i), mbar * (1.0 - pt.x[static_cast<std::size_t>(i - 1)]) / molar_mass(i - 1), 1e-12);
  }
  EXPECT_EQ(pt.dtdy[2], kSentinel);
  EXPECT_EQ(pt.dtdy[4], 1.0);
}

TEST_F(PointProperties, UnknownVariableKindsStop) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    int inftm, species_kind, energy_kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, "inftm = "},
      {1, 2, 0, " INFVAR(NW) not valid: "},
      {1, 0, 3, " INFVAR(NT) not valid: "},
      {1, 0, 2, " do not know where to get D from in GETPRI"},
  };
  for (const auto& c : cases) {
    vardef(4) = c.species_kind;
    vardef(3) = c.energy_kind;
    Point pt = flame(1.0e5, 1000.0);
    recio::open(6, "listing.txt");
    // The exit happens in a child process that inherits the open listing. The parent then closes
    // its own unit and reads the message the child wrote.
    EXPECT_EXIT(pt.primitives(c.inftm), ::testing::ExitedWithCode(recio::kExitFault), "");
    recio::close(6);
    EXPECT_NE(testsupport::slurp("listing.txt").find(c.text), std::string::npos) << c.text;
  }
}

// ---------------------------------------------------------------- properties and rates

TEST_F(PointProperties, TransportMatchesTheMixtureRoutines) {
  for (int model = 0; model <= 4; ++model) {
    binfo(8) = model;
    // Each transport model is a new switch value in binfo, so the plan is rebuilt before the point
    // is evaluated.
    plan_testing::replan();
    Point pt = flame(1.0e5, 1500.0);
    pt.run(0);
    ASSERT_EQ(pt.ifail, 0);
    // The same properties from the routines directly.
    std::vector<double> cpi(kNs), hi(kNs), x(kNs), c(kNs), work(600);
    std::vector<double> dm(kNs * kNs), dt(kNs), v1(kNs), qw(kNs);
    double cp = 0.0, ctot = 0.0, lambda = 0.0, mu = 0.0, dee = 0.0, dep = 0.0;
    int nout = -1, ierr = -1;
    const double mbar = mean_molar_mass(kW);
    const double rho = 1.0e5 * mbar / (8.3143 * 1500.0);
    pub::calhcp(kNs, kW.data(), 1500.0, thcoef(), thtemp(), cpi.data(), cp, hi.data(), nout);
    pub::calxci(kNs, kW.data(), rho, pub::bxmol.xmol.data(), mbar, ctot, c.data(), x.data());
    const auto& rs = pub::brspec;
    // difma returns the species coefficients in the first entries of work; multiplied by the
    // density they must equal rhod, which is checked below.
    pub::difma(model, kNs, 1.0e5, 1500.0, rho, kW.data(), x.data(), mbar, cp, hi.data(), lambda, mu, dm.data(),
               dt.data(), v1.data(), qw.data(), dee, dep, 600, work.data(), ierr, pub::bxmol.xmol.data(),
               rs.rspec.data(), rs.iepsk, rs.ieta, rs.ixlam, rs.idif);
    EXPECT_NEAR(pt.lambda, lambda, 1e-12 * lambda) << model;
    EXPECT_NEAR(pt.mu, mu, 1e-12 * mu) << model;
    EXPECT_NEAR(pt.dee, dee, 1e-12 * std::fabs(dee)) << model;
    EXPECT_EQ(pt.dep, 0.0);
    for (int i = 0; i < kNs; ++i) {
      const auto k = static_cast<std::size_t>(i);
      EXPECT_NEAR(pt.rhod[k], rho * work[k], 1e-12 * rho * work[k]) << model << ' ' << i;
      EXPECT_EQ(pt.dtn[k], -pt.dt[k]);
      EXPECT_NEAR(pt.dt[k], dt[k], 1e-12 * std::fabs(dt[k]) + 1e-300) << model << ' ' << i;
      EXPECT_NEAR(pt.qw[k], qw[k], 1e-12 * std::fabs(qw[k]) + 1e-300) << model << ' ' << i;
      EXPECT_EQ(pt.v1[k], 0.0);
      for (int j = 0; j < kNs; ++j) {
        const auto kj = k + kNs * static_cast<std::size_t>(j);
        EXPECT_NEAR(pt.dm[kj], dm[kj], 1e-12 * std::fabs(dm[kj]) + 1e-300);
      }
    }
    // Thermal diffusion only with the first two models; it drives the light species.
    if (model <= 1) {
      EXPECT_NE(pt.dtn[0], 0.0);
    } else {
      for (double v : pt.dtn) EXPECT_EQ(v, 0.0);
    }
    // One diffusion coefficient for all species: rho*D'_i / M_i is the same; with unit Lewis
    // number it is lambda / (cp * mean molar mass).
    if (model >= 3) {
      const double ref = model == 4 ? pt.lambda / (pt.cp * pt.xmol) : pt.rhod[0] / molar_mass(0);
      for (int i = 0; i < kNs; ++i)
        EXPECT_NEAR(pt.rhod[static_cast<std::size_t>(i)] / molar_mass(i), ref, 1e-12 * ref) << model << ' ' << i;
    }
  }
}

TEST_F(PointProperties, ProductionRatesConserveMassAndElements) {
  for (double t : {1000.0, 1600.0, 2400.0}) {
    Point pt = flame(1.0e5, t);
    pt.run(1);
    ASSERT_EQ(pt.ifail, 0);
    // The molar rates of the mechanism at the point's concentrations.
    std::vector<double> dc;
    molar_rates(pt, dc);
    // The third-body concentrations are appended to the point's concentrations.
    EXPECT_EQ(pt.c[kNs], pt.ctot);
    // The appended slots run from index kNs, the total concentration, to kNs + ntb, which holds
    // the constant 1.
    EXPECT_EQ(pt.c[static_cast<std::size_t>(kNs + pub::bnreac.ntb)], 1.0);
    double mass = 0.0, scale = 0.0;
    std::array<double, 4> elem{};  // element mass production (xe holds element mass fractions)
    for (int i = 0; i < kNs; ++i) {
      const auto k = static_cast<std::size_t>(i);
      EXPECT_NEAR(pt.wdot[k], molar_mass(i) * dc[k], 1e-12 * std::fabs(molar_mass(i) * dc[k]) + 1e-300);
      // The net sum should cancel to zero, so the sum of magnitudes supplies the scale for a
      // relative tolerance.
      mass += pt.wdot[k];
      scale += std::fabs(pt.wdot[k]);
      for (int e = 0; e < 4; ++e)
        elem[static_cast<std::size_t>(e)] += pub::bxmol.xe[k + kNs * static_cast<std::size_t>(e)] * pt.wdot[k];
    }
    EXPECT_GT(scale, 0.0);
    EXPECT_NEAR(mass, 0.0, 1e-12 * scale) << t;
    // xe is stored by element columns of kNs species. These four entries are the element fractions
    // of the first species, which confirms that reading of the table before the element balance
    // relies on it.
    EXPECT_NEAR(pub::bxmol.xe[0] + pub::bxmol.xe[kNs] + pub::bxmol.xe[2 * kNs] + pub::bxmol.xe[3 * kNs], 1.0, 1e-4);
    for (double v : elem) EXPECT_NEAR(v, 0.0, 1e-10 * scale) << t;
  }
}

TEST_F(PointProperties, NoRatesWithoutTheRateSwitch) {
  Point pt = flame(1.0e5, 1600.0);
  pt.run(0, 1);
  for (double v : pt.wdot) EXPECT_EQ(v, kSentinel);
  EXPECT_EQ(pt.c[kNs], kSentinel);  // the third-body concentrations were not formed
}

TEST_F(PointProperties, WorkSpaceTooSmallStops) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Point pt = flame(1.0e5, 1600.0);
  // The limit is nspec squared: 99 words are refused and 100 are enough for ten species.
  pt.lenw = kNs * kNs - 1;
  recio::open(6, "listing.txt");
  EXPECT_EXIT(pt.run(1), ::testing::ExitedWithCode(recio::kExitFault), "");
  recio::close(6);
  EXPECT_EQ(testsupport::slurp("listing.txt"), "  WORK ARRAY IN TQRCOE TOO SMALL \n");
  pt.lenw = kNs * kNs;
  // The refused run happened in the child process, so this Point is still untouched and can be
  // evaluated normally.
  pt.run(1);
  EXPECT_EQ(pt.ifail, 0);
  EXPECT_EQ(pt.imax, 10);
}

TEST_F(PointProperties, NonPositiveTemperatureFails) {
  for (double t : {0.0, -5.0}) {
    Point pt = flame(1.0e5, t);
    pt.run(1);
    EXPECT_EQ(pt.ifail, 9) << t;
    EXPECT_EQ(pt.lambda, kSentinel);
    // The failure is reported before the largest species, the transport properties or the rates
    // are formed; none of these outputs may be used when ifail is 9.
    EXPECT_EQ(pt.imax, -1);
    for (double v : pt.wdot) EXPECT_EQ(v, kSentinel);
    for (double v : pt.rhod) EXPECT_EQ(v, kSentinel);
  }
  Point pt = flame(1.0e5, 300.0);
  // Success does not reset ifail, so a failure recorded earlier survives later evaluations until
  // the caller clears it.
  pt.ifail = 3;
  pt.run(1);
  EXPECT_EQ(pt.ifail, 3);  // left as it was
  EXPECT_GT(pt.lambda, 0.0);
}

TEST_F(PointProperties, RateMultiplierOfTheSensitivityAnalysis) {
  // One multiplier: its reaction number in bsens word 9, its value in RPAR word 1.
  bsens(3) = 1;
  bsens(9) = 5;
  // Zero switches reaction 5 off, 1 must reproduce the plain rates exactly, and 3.5 amplifies it.
  // The reference applies the same factor directly in calmec.
  for (double f : {0.0, 1.0, 3.5}) {
    Point pt = flame(1.0e5, 1800.0);
    pt.rpar[0] = f;
    pt.run(1);
    std::vector<double> dc, plain;
    molar_rates(pt, dc, 5, f);
    molar_rates(pt, plain);
    double change = 0.0;
    for (int i = 0; i < kNs; ++i) {
      const auto k = static_cast<std::size_t>(i);
      EXPECT_NEAR(pt.wdot[k], molar_mass(i) * dc[k], 1e-12 * std::fabs(molar_mass(i) * dc[k]) + 1e-300) << f;
      change += std::fabs(dc[k] - plain[k]);
    }
    if (f == 1.0) {
      EXPECT_EQ(change, 0.0);
    } else {
      EXPECT_GT(change, 0.0);
    }
  }
}

TEST_F(PointProperties, LargestMassFraction) {
  // imax counts from 1, and among equal mass fractions the first wins: 0.3 for species 1, 3 and 10
  // gives 1, as do ten equal fractions.
  struct Case {
    std::array<double, kNs> w;
    int imax;
  };
  const std::vector<Case> cases = {
      {kW, 10},
      {{0.3, 0.05, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.05, 0.3}, 1},
      {{0.0, 0.2, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.4, 0.3}, 9},
      {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 1},
  };
  for (const auto& c : cases) {
    Point pt = flame(1.0e5, 800.0, c.w);
    pt.run(0);
    EXPECT_EQ(pt.imax, c.imax);
  }
  // A single species.
  layout({1, 2, 0, 0, 3, 0, 0, 0});
  // Three flow variables and one species make four equations, the smallest state for this layout.
  Point one(4, 1);
  one.y = {0.0, 1.0e5, 800.0, 1.0};
  one.run(0);
  EXPECT_EQ(one.ifail, 0);
  EXPECT_EQ(one.imax, 1);
}

TEST_F(PointProperties, AnalysisPassWritesTheRateTables) {
  // Tables are written only while the scope object lives. Holding it in an optional lets the test
  // end the pass with reset before the last evaluation.
  std::optional<AnalysisScope> pass;
  pass.emplace(AnalysisPass{.mechanism = true, .stored = false});
  const std::vector<double> temps = {1500.0, 2000.0};
  std::vector<Point> pts;
  for (double t : temps) {
    pts.push_back(flame(1.0e5, t));
    pts.back().run(1);
  }
  Point quiet = flame(1.0e5, 1800.0);
  quiet.run(0);  // no rates, no tables
  pass.reset();
  // Rates are computed again, but the pass is over, so this must add nothing; the line count below
  // covers it.
  quiet.run(1);
  // The unit is closed before its file is read back, so that buffered lines are included.
  recio::close(10);
  const auto lines = runtest::lines_of(testsupport::slurp("fort.10"));
  const int nr = pub::bnreac.nreacg;
  // Two headings plus the values at seven to a line, rounded up. Ten species take (10 + 6) / 7 = 2
  // lines, which puts the reaction heading at offset 3.
  const std::size_t per_point = 1 + (kNs + 6) / 7 + 1 + static_cast<std::size_t>((nr + 6) / 7);
  ASSERT_EQ(lines.size(), 2 * per_point);
  for (std::size_t n = 0; n < pts.size(); ++n) {
    const std::size_t at = n * per_point;
    EXPECT_EQ(lines[at], ">MOLAR RATES (SI) RATE(I),I=1,NSPEC");
    EXPECT_EQ(lines[at + 3], ">MOLAR RATES (SI) RATE(I),I=1,NGREAC");
    EXPECT_EQ(lines[at + 1].size(), 7u * 11u);
    // The species table holds the molar rates, the mass rates divided by the molar masses.
    for (int i = 0; i < kNs; ++i) {
      const std::string& line = lines[at + 1 + static_cast<std::size_t>(i / 7)];
      // Each value occupies 11 characters. Species index 8 is therefore on the second line at
      // column 11.
      const double v = std::stod(line.substr(static_cast<std::size_t>(11 * (i % 7)), 10));
      const double ref = pts[n].wdot[static_cast<std::size_t>(i)] / molar_mass(i);
      // The printed fields carry only a few digits, hence the loose relative tolerance.
      EXPECT_NEAR(v, ref, 5e-3 * std::fabs(ref) + 1e-300) << n << ' ' << i;
    }
  }
}

}  // namespace
