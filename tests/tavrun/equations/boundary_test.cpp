// Boundary rows of the gas grid over configurations and boundary options, on made-up point
// values: the flow rows of the outer and inner boundary and the temperature and species rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_residual.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/setloc.hpp"
#include "testdir.hpp"
#include "equations/tqrpde.hpp"

namespace {

using namespace tavrun;

constexpr double kR = pub::rgas;
// Sentinel for "not written". Result vectors are prefilled with it, and so are the expected rows
// in the flow test, so a row written by mistake shows up as a mismatch instead of passing as zero.
constexpr double kUnset = -777.0;
constexpr int kNs = 3;

// Made-up values of the boundary point b and its neighbour 1.
constexpr double tb = 1200.0, t1 = 1100.0, pb = 1.1e5, p1 = 1.05e5, ub = 2.0, u1 = 1.5, rhob = 0.3, rho1 = 0.35;
constexpr double rb = 0.02, r1 = 0.018, sb = 0.4, s1 = 0.3, mb = 0.12, m1 = 0.105, vxb = 0.7, vx1 = 0.65;
// `tnow` is chosen off the zeros of the oscillations: 100 Hz gives sin(0.4 pi) = 0.951 and 50 Hz
// gives sin(0.2 pi) = 0.588, so a missing oscillation term changes the row.
constexpr double vyb = 30.0, vy1 = 28.0, vzb = 5.0, vz1 = 4.0, xmb = 0.025, dpsi = 0.01, tnow = 2.0e-3;
constexpr double stef = 0.01;
// The two points as the boundary rows take them (the neighbour's molar mass is not read).
constexpr tavrun::EndState kB{tb, pb, ub, rhob, rb, sb, mb, vxb, vyb, vzb, xmb};
constexpr tavrun::EndState kN{t1, p1, u1, rho1, r1, s1, m1, vx1, vy1, vz1, xmb};
// Boundary states.
constexpr double ro = 0.05, po = 1.0e5, vi = 0.8, phio = -2.5, omegi = 3.0, omego = 6.0, uo = -1.2, gi = 20.0;
constexpr double go = 12.0, freqi = 100.0, freqo = 50.0, faci = 0.2, faco = 0.1, amp = 5.0e3, evap = 0.05;

// Positions by locs word: 2 p, 3 d, 4 u|v, 6 rho*v|J, 7 G, 8 vt.
enum Row { P = 2, D = 3, U = 4, VX = 6, G = 7, VT = 8 };

// The boundary routines take their options and boundary states from globals (`binfo`, `boco`,
// `balpha`, `parin`, `bfix`, `locs`), so the fixture fills these before each test. `layout()` has
// to run before a test reads `locs` or sizes a residual vector. What a test writes to the other
// globals, such as the species symbols, is not reset here.
class Boundary : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // Cleared first so that entries not assigned below, `Boco::kGra` for one, do not carry over
    // from a preceding test.
    boco = {};
    boco(Boco::kRo) = ro;
    boco(Boco::kPo) = po;
    boco(Boco::kVi) = vi;
    boco(Boco::kPhiO) = phio;
    boco(Boco::kOmegI) = omegi;
    boco(Boco::kOmegO) = omego;
    boco(Boco::kVo) = uo;
    boco(Boco::kGi) = gi;
    boco(Boco::kGo) = go;
    boco(Boco::kFreqI) = freqi;
    boco(Boco::kFreqO) = freqo;
    boco(Boco::kFacI) = faci;
    boco(Boco::kFacO) = faco;
    balpha(Balpha::kPampl) = amp;
    // The droplet's inner row reads its evaporation flux from `parin(6)`. The flux balance of the
    // surface routine stores its mass flux in the same slot, hence the new value for each test.
    parin(6) = evap;
  }
  // The units are closed before the base class tears down, so none is still open on a file of this
  // test when the next one starts.
  void TearDown() override {
    recio::close(units::kListing);
    recio::close(10);
    InTempDir::TearDown();
  }
  // Options and layout of flow configuration `flow`.
  int layout(int flow, int alpha, int energy = 0) {
    auto& info = binfo;
    info.info.fill(0);
    info(Binfo::kFlow) = flow;
    info(Binfo::kEnergy) = energy;
    plan_testing::replan();
    locs(Locs::kIord) = alpha;
    std::array<std::string, 16> names;
    int npde = 0, nf = 0, ndif = 0, bflag = 0;
    setloc(std::span<const int>(info.info), kNs, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU),
           locs(Locs::kT), locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies),
           locs(Locs::kNpdeg), std::span<int>(vardef.w), npde, nf, ndif, bflag, names, 6);
    return npde;
  }
};

// Flow rows of both boundaries: configuration, inner kind INFO(2), pressure mode INFO(3), the
// counterflow options INFO(41..46) (v_in, v_out, G_in, G_out, J_in, J_out), fixing point,
// geometry and GRA, with the rows written (all others stay untouched).
struct FlowCase {
  const char* what;
  bool outer;
  int flow, inner, pressure;
  std::array<int, 6> cf;
  int jfix, alpha;
  double gra;
  // Pairs of a `locs` word and the expected residual. The word is turned into a row position only
  // after `setloc` has run, so the table does not depend on where a configuration places its rows,
  // and the order of the pairs does not matter.
  std::vector<std::pair<int, double>> rows;
  int convection = 0;  // INFO(53): 1 exponentially fitted convection terms
};

// Each case builds the layout, sets the options, calls the outer or the inner routine on a vector
// of sentinels and compares every row. The expected values are residuals, zero when the boundary
// condition holds, and their sign is part of what is checked.
TEST_F(Boundary, FlowRowsOverConfigurationsAndOptions) {
  // Mean of m over mean of s, times the difference of s*rho*u per `dpsi`; the two factors of one
  // half cancel. In numbers: 0.225 / 0.7 * (0.24 - 0.1575) / 0.01 = 2.65. The one-point form of
  // 2*rho*G adds 2 * 0.3 * 30 = 18, the two-point mean adds 9 + 9.8 = 18.8.
  const double divergence = (m1 + mb) / (s1 + sb) * (sb * rhob * ub - s1 * rho1 * u1) / dpsi;
  const double continuity = 2.0 * rhob * vyb + divergence;
  // With fitted convection the last face takes 2*rho*G as the mean of its two points.
  const double face_continuity = rhob * vyb + rho1 * vy1 + divergence;
  // Both velocities given, coordinates not fixed: J of the last point turns the outer velocity
  // towards uo at the rate of the two jets' strain (inner inflow vi/rhob, nozzles rb - ri apart).
  const double strain = 2.0 * (std::fabs(uo) + std::fabs(vi / rhob)) / rb;
  const double jrate = -strain * strain / (2.0 * rb) * rhob * (ub - uo);
  // The short literals are deliberate in effect: EXPECT_DOUBLE_EQ accepts a difference of 4 units
  // in the last place, while a full-precision pi would shift the area factors by about 2e-10
  // relative and fail the comparison.
  const double two_pi = 6.283185306, four_pi = 12.566370612;
  // Equation of state as a relative residual, zero when rho R T = M p. The inner shock row uses
  // this form, whereas the open outer shock row is the plain density difference p M / (R T) - rho.
  const double state = 1.0 - rhob * kR * tb / (xmb * pb);
  const std::array<int, 6> none{};
  // GRA means something different per pressure mode. In mode -2 it is a rate: 2.0e6 * 0.002 =
  // 4000, so the row is 1.1e5 - 1.04e5 = 6000. In mode -3 its magnitude is the period and its sign
  // picks the curve. +0.01 gives 5000 * sin(0.4 pi) = 4755 above `po`, hence a row of 5245; -0.01
  // gives 5000 * (sin(0.9 pi) - 1) = -3455, hence a row of 13455.
  const std::vector<FlowCase> cases = {
      // Outer boundary.
      {"shock, closed", true, 2, 1, 1, none, 1, 0, 0.0, {{P, ro - rb}, {U, ub}, {D, pb - p1}}},
      {"shock, open", true, 2, 1, 0, none, 1, 0, 0.0,
       {{P, pb - po}, {U, u1 * s1 - ub * sb}, {D, pb * xmb / (kR * tb) - rhob}}},
      {"explicit shock, closed", true, 1, 1, 1, none, 1, 0, 0.0, {{P, ro - rb}, {U, ub}}},
      {"explicit shock, infinite volume", true, 1, 1, -1, none, 1, 0, 0.0, {{U, u1 * s1 - ub * sb}, {P, pb - p1}}},
      {"no momentum, closed", true, 0, 1, 1, none, 1, 0, 0.0, {{P, ro - rb}}},
      {"no momentum, pressure rise", true, 0, 1, -2, none, 1, 0, 2.0e6, {{P, pb - (po + 2.0e6 * tnow)}}},
      {"no momentum, oscillating pressure", true, 0, 1, -3, none, 1, 0, 0.01,
       {{P, pb - (po + amp * std::sin(3.141592653 * (2.0 * tnow / 0.01)))}}},
      {"no momentum, oscillating pressure from below", true, 0, 1, -3, none, 1, 0, -0.01,
       {{P, pb - (po + amp * (std::sin(3.141592653 * (2.0 * tnow / 0.01 + 0.5)) - 1.0))}}},
      {"free flame, infinite volume", true, -1, 1, -1, none, 1, 0, 0.0, {{P, pb - po}, {VX, vxb - vx1}}},
      {"free flame, closed", true, -1, 1, 1, none, 1, 0, 0.0, {{P, pb - po}, {VX, vxb - vx1}}},
      {"droplet", true, -5, 1, 0, none, 1, 2, 0.0, {{P, pb - po}, {VX, vxb - vx1}}},
      {"pipe, closed", true, -4, 0, 1, none, 1, 0, 0.0, {{U, ub}, {P, ro - rb}}},
      {"counterflow, fixed inside", true, -2, 1, 0, none, 4, 0, 0.0,
       {{P, pb - po}, {U, continuity}, {VX, vxb - vx1}, {G, rhob * vyb * vyb + vxb}}},
      {"counterflow, outer velocity and G", true, -2, 1, 0, {0, 1, 0, 1, 0, 0}, 4, 0, 0.0,
       {{P, pb - po}, {U, ub - uo}, {VX, vxb - vx1}, {G, vyb - go}}},
      {"counterflow, both velocities, fixed at the first point", true, -2, 1, 0, {1, 1, 0, 0, 0, 0}, 1, 0, 0.0,
       {{P, pb - po}, {U, continuity}, {VX, jrate}, {G, rhob * vyb * vyb + vxb}}},
      {"counterflow, plug flow from both nozzles", true, -2, 1, 0, {1, 1, 1, 1, 0, 0}, 1, 0, 0.0,
       {{P, pb - po}, {U, continuity}, {VX, jrate}, {G, vyb - go}}},
      {"counterflow, free J fixed at the first point", true, -2, 1, 0, none, 1, 0, 0.0,
       {{P, pb - po}, {U, continuity}, {VX, vxb - vx1}, {G, rhob * vyb * vyb + vxb}}},
      {"counterflow, outer J fixed at the first point", true, -2, 1, 0, {0, 0, 0, 0, 0, 1}, 1, 0, 0.0,
       {{P, pb - po}, {U, continuity}, {VX, vxb - phio}, {G, rhob * vyb * vyb + vxb}}},
      {"counterflow, outer J but fixed inside", true, -2, 1, 0, {0, 0, 0, 0, 0, 1}, 4, 0, 0.0,
       {{P, pb - po}, {U, continuity}, {VX, vxb - vx1}, {G, rhob * vyb * vyb + vxb}}},
      {"counterflow, oscillating J", true, -2, 1, 0, {0, 0, 0, 0, 0, 2}, 4, 0, 0.0,
       {{P, pb - po},
        {U, continuity},
        {VX, vxb - phio * (1.0 + faco * std::sin(two_pi * freqo * tnow))},
        {G, rhob * vyb * vyb + vxb}}},
      {"rotating plate, fixed at the first point", true, -3, 1, 0, none, 1, 0, 0.0,
       {{P, pb - po}, {VX, vxb - phio}, {VT, vzb - omego}, {G, vyb}, {U, continuity}}},
      {"rotating plate, fixed inside", true, -3, 1, 0, none, 3, 0, 0.0,
       {{P, pb - po}, {VX, vxb - vx1}, {VT, vzb - omego}, {G, vyb}, {U, continuity}}},
      {"counterflow, fitted convection, outer J", true, -2, 1, 0, {0, 0, 0, 0, 0, 1}, 1, 1, 0.0,
       {{P, pb - po}, {U, face_continuity}, {VX, vxb - phio}, {G, rhob * vyb * vyb + vxb}}, 1},
      {"counterflow, fitted convection, both velocities", true, -2, 1, 0, {1, 1, 0, 0, 0, 0}, 1, 0, 0.0,
       {{P, pb - po}, {U, face_continuity}, {VX, jrate}, {G, rhob * vyb * vyb + vxb}}, 1},
      {"rotating plate, fitted convection", true, -3, 1, 0, none, 1, 0, 0.0,
       {{P, pb - po}, {VX, vxb - phio}, {VT, vzb - omego}, {G, vyb}, {U, face_continuity}}, 1},
      // Inner boundary.
      {"symmetry, no momentum", false, 0, 0, 0, none, 1, 1, 0.0, {{P, p1 - pb}}},
      {"symmetry, shock", false, 2, 0, 0, none, 1, 2, 0.0, {{P, p1 - pb}, {D, rho1 - rhob}, {U, ub}}},
      {"symmetry, counterflow with inner velocity", false, -2, 0, 0, {1, 0, 0, 0, 0, 0}, 1, 0, 0.0,
       {{P, p1 - pb}, {U, ub}, {G, vy1 - vyb}, {VX, vx1 - vxb}}},
      {"symmetry, rotating plate", false, -3, 0, 0, none, 1, 0, 0.0,
       {{P, p1 - pb}, {VT, vz1 - vzb}, {U, ub}, {G, vy1 - vyb}, {VX, vx1 - vxb}}},
      {"symmetry, pipe", false, -4, 0, 1, none, 1, 0, 0.0, {{P, pb - p1}, {U, ub - u1}}},
      {"counterflow", false, -2, 1, 0, none, 1, 0, 0.0, {{P, p1 - pb}, {U, u1 - ub}, {G, vy1 - vyb}, {VX, vx1 - vxb}}},
      {"counterflow, inflow and G", false, -2, 1, 0, {1, 0, 1, 0, 0, 0}, 1, 0, 0.0,
       {{P, p1 - pb}, {U, (vi + stef) - rhob * ub}, {G, gi - vyb}, {VX, vx1 - vxb}}},
      {"counterflow, oscillating inflow, axisymmetric", false, -2, 1, 0, {2, 0, 0, 0, 0, 0}, 1, 1, 0.0,
       {{P, p1 - pb},
        {U, vi + vi * faci * std::sin(two_pi * freqi * tnow) - two_pi * rb * rhob * ub},
        {G, vy1 - vyb},
        {VX, vx1 - vxb}}},
      {"counterflow, inner J", false, -2, 1, 0, {0, 0, 0, 0, 1, 0}, 1, 0, 0.0,
       {{P, p1 - pb}, {U, u1 - ub}, {G, vy1 - vyb}, {VX, vi - vxb}}},
      {"free flame", false, -1, 1, 0, none, 1, 0, 0.0, {{P, p1 - pb}, {VX, vx1 - vxb}}},
      {"droplet", false, -5, 1, 0, none, 1, 2, 0.0, {{P, p1 - pb}, {VX, vxb - (evap + stef) * sb}}},
      {"shock, spherical", false, 2, 1, 0, none, 1, 2, 0.0,
       {{P, p1 - pb}, {D, state}, {U, (vi + stef) - four_pi * rb * rb * rhob * ub}}},
      {"explicit shock, cylindrical", false, 1, 1, 0, none, 1, 1, 0.0,
       {{P, p1 - pb}, {U, (vi + stef) - two_pi * rb * rhob * ub}}},
      {"rotating plate", false, -3, 1, 0, none, 1, 0, 0.0,
       {{P, p1 - pb}, {VX, vx1 - vxb}, {G, vyb}, {VT, vzb - omegi}, {U, (vi + stef) - rhob * ub}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.outer ? "outer: " : "inner: ") + c.what);
    const int npde = layout(c.flow, c.alpha);
    auto& info = binfo;
    info(Binfo::kInnerBound) = c.inner;
    info(Binfo::kPressure) = c.pressure;
    // In the two velocity options and the two J options, 1 selects a constant boundary value and 2
    // an oscillating one; 0 leaves the row to its default, such as a zero gradient or continuity.
    for (int k = 0; k < 6; ++k) info(41 + k) = c.cf[static_cast<std::size_t>(k)];
    // The coordinates are fixed inside the grid only with the Fix option.
    info(Binfo::kFix) = c.jfix != 1 ? -1 : 0;
    info(Binfo::kConvection) = c.convection;
    plan_testing::replan();
    // The fixing point decides whether a constant outer J applies: with option 1 the row is J -
    // phio at `jfix` 1, but a zero gradient at `jfix` 4. The oscillating J, option 2, is imposed
    // even with the coordinates fixed inside.
    bfix.jfix = c.jfix;
    boco(Boco::kGra) = c.gra;
    std::vector<double> fbou(static_cast<std::size_t>(npde), kUnset);
    if (c.outer) {
      tqrobo(tnow, fbou.data(), kB, kN, dpsi, residual_switches(npde, 0, nullptr));
    } else {
      // The inner routine takes `stef` in place of `dpsi`. The constant inflow adds it to the
      // given flux, 0.8 + 0.01 = 0.81, while the oscillating inflow does not: 0.8 + 0.8 * 0.2 *
      // 0.951 = 0.952.
      tqribo(tnow, fbou.data(), kB, kN, stef, residual_switches(npde, 0, nullptr));
    }
    std::vector<double> want(static_cast<std::size_t>(npde), kUnset);
    for (const auto& [word, value] : c.rows) {
      // Word 0 means the configuration has no row for this quantity, and the index below would
      // wrap around. ASSERT leaves the whole test here, so later cases do not run after such a
      // failure.
      ASSERT_NE(locs(word), 0) << "locs word " << word;
      want[static_cast<std::size_t>(locs(word) - 1)] = value;
    }
    // Goes over all rows, not just the listed ones, so the sentinels of the untouched rows are
    // compared too.
    for (int pos = 1; pos <= npde; ++pos) {
      EXPECT_DOUBLE_EQ(fbou[static_cast<std::size_t>(pos - 1)], want[static_cast<std::size_t>(pos - 1)])
          << "row " << pos;
    }
  }
}

// Samples more than one period of 0.01 s in the mode with negative GRA. The curve starts at `po`,
// falls to po - 2 * amp = 9.0e4 at half a period (t = 5e-3) and returns, so `po` is its upper
// limit.
TEST_F(Boundary, OscillatingPressureFromBelowNeverExceedsTheOuterPressure) {
  const int npde = layout(0, 0);
  binfo(Binfo::kPressure) = -3;
  boco(Boco::kGra) = -0.01;
  for (double t : {0.0, 1.0e-3, 2.5e-3, 5.0e-3, 7.5e-3, 1.0e-2, 1.3e-2}) {
    std::vector<double> fbou(static_cast<std::size_t>(npde), kUnset);
    tavrun::EndState b = kB;
    // With the point's own pressure set to `po`, the row is po - p_out, and the imposed outer
    // pressure follows by subtracting the row from `po`.
    b.p = po;
    tqrobo(t, fbou.data(), b, kN, dpsi, residual_switches(npde, 0, nullptr));
    const double pout = po - fbou[static_cast<std::size_t>(locs(Locs::kP) - 1)];
    // Exact equality is possible here: the sine of a quarter turn rounds to 1.0 even with the
    // shortened pi, so the added term is exactly zero.
    if (t == 0.0) {
      EXPECT_EQ(pout, po);
    }
    EXPECT_LE(pout, po) << t;
    EXPECT_GE(pout, po - 2.0 * amp) << t;
  }
}

TEST_F(Boundary, PipeFlowWithAnOpenEndStops) {
  // The fast style forks the child at the EXPECT_EXIT statement, so it inherits the options, the
  // layout and the open listing unit prepared above it.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (bool outer : {true, false}) {
    SCOPED_TRACE(outer ? "outer" : "inner");
    const int npde = layout(-4, 0);
    // Both settings break the pipe flow's demands, which are a closed end and inner kind 0. Either
    // boundary routine has to stop on them with the same message.
    binfo(Binfo::kInnerBound) = 1;
    binfo(Binfo::kPressure) = 0;
    plan_testing::replan();
    std::vector<double> fbou(static_cast<std::size_t>(npde), kUnset);
    recio::open(units::kListing, "listing.txt");
    if (outer) {
      EXPECT_EXIT(tqrobo(tnow, fbou.data(), kB, kN, dpsi, residual_switches(npde, 0, nullptr)),
                  ::testing::ExitedWithCode(recio::kExitRefused), "");
    } else {
      EXPECT_EXIT(tqribo(tnow, fbou.data(), kB, kN, stef, residual_switches(npde, 0, nullptr)),
                  ::testing::ExitedWithCode(recio::kExitRefused), "");
    }
    // The child writes the message and exits; the parent closes its own unit before it reads the
    // file back.
    recio::close(units::kListing);
    const std::string listing = testsupport::slurp("listing.txt");
    EXPECT_EQ(listing.substr(0, 17), " NOT YET ALLOWED\n");
    // The text reports the input options, not the INFO values: pressure mode 0 appears as PConst.
    // = 1.
    EXPECT_NE(listing.find("A PIPE FLOW (Impulse -4) NEEDS A CLOSED END (PConst. 0, NO Infinte) AND InnerBou 0; GIVEN "
                           "Impulse = -4, PConst. = 1, InnerBou = 1"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
  }
}

// ---------------------------------------------------------------- temperature and species rows

// Point values of the surface routine: three species, W_b summing to 0.98 so that the
// closure row shows; species 2 is the most abundant.
const std::array<double, kNs> kWb = {0.2, 0.5, 0.28}, kW1 = {0.25, 0.45, 0.3}, kWg = {0.1, 0.6, 0.3};
// The sum is 0.004 and not zero, so that the correction of the diffusion fluxes has something to
// distribute.
const std::array<double, kNs> kJd = {0.01, -0.004, -0.002};  // towards increasing r
constexpr double kTg = 1000.0, kHb = 2.0e5, kH1 = 1.5e5, kHg = 1.0e5, kGra = 50.0, kXla = 0.08, kVconv = 0.4;
constexpr double kRhob = 0.5, kMb = 0.6, kM1 = 0.55, kDpsi = 0.002, kAlphaW = 40.0, kRelax = 1.0e15, kT = 0.02;

// `jd` is in and out: it starts as a copy of `kJd` and comes back with the corrected fluxes.
// `stef` starts as the sentinel, so the check for 0.0 proves that the routine assigned it.
struct SurfaceRun {
  std::vector<double> fbou, jd;
  double stef = kUnset;
};

// One call of the surface routine at the outer (r_b > r_1) or inner boundary.
SurfaceRun surface(int item, int ispe, bool outer, int npde) {
  SurfaceRun s;
  s.fbou.assign(static_cast<std::size_t>(npde), kUnset);
  s.jd.assign(kJd.begin(), kJd.end());
  const double rbb = outer ? 0.05 : 0.01, r11 = outer ? 0.049 : 0.011;
  // The analysis test repeats `xb`, `x1`, `rhod` and `dtn` to compute its expected tables, so both
  // places have to change together.
  const std::array<double, kNs> xb = {0.3, 0.4, 0.3}, x1 = {0.35, 0.35, 0.3}, rhod = {1e-4, 2e-4, 3e-4},
                                dtn = {1e-6, -2e-6, 0.0}, hi = {1e5, 2e5, 3e5}, cb = {1.0, 2.0, 3.0};
  tqrsbo(item, ispe, 0, kWg.data(), nullptr, kTg, kHg, kGra, kNs, 0, npde, kT, s.fbou.data(), 2, tb, t1, pb, p1,
         kVconv, kRhob, rho1, rbb, r11, sb, s1, kMb, kM1, kWb.data(), kW1.data(), xb.data(), x1.data(), 6.0, cb.data(),
         kXla, 1.0e3, rhod.data(), dtn.data(), s.jd.data(), hi.data(), kHb, kH1, nullptr, nullptr, s.stef, xmb, kDpsi,
         freqi, freqo, faci, faco, residual_switches(npde, kNs, nullptr));
  return s;
}

// One boundary kind of the surface routine. `item` and `ispe` are passed as arguments for
// temperature and species, whereas `inner_item` goes into the option block. The two need not
// agree: the case of inner kind 5 passes item 1.
struct SurfaceCase {
  const char* what;
  int flow, item, ispe, energy;
  bool outer, relax;
  int inner_item;  // INFO(14)
  double trow;     // expected temperature row
  // Selects the formula of the expected species rows in the switch of the test. A new kind needs a
  // branch there, since the expected rows otherwise stay zero.
  enum { kZeroGradient, kFixed, kFlux, kFluxNoFlow, kMethane } species;
};

// Checks the corrected fluxes, the species rows, the temperature row and the rows that must stay
// untouched. The expected values are built from the point constants and the direction of the
// surface.
TEST_F(Boundary, TemperatureAndSpeciesRowsOverBoundaryKinds) {
  // Ramp of the surface temperature: 50 * 0.02 + 1000 - 1200 = -199.
  const double lin = kGra * kT + kTg - tb;
  // Conduction in the gas plus transfer to the surroundings: 0.08 * 0.6 * 100 / 0.002 = 2400 and
  // 40 * 200 = 8000, together 10400. The relaxed case multiplies this by `kRelax`.
  const double transfer = kXla * kMb * (tb - t1) / kDpsi + kAlphaW * (tb - kTg);
  // Energy option 2 turns the temperature row into an enthalpy row. Species option 4 is the
  // methane inflow only in flow -2; in flow 0 it leads to the flux balance, and in the pipe to the
  // same balance without its flow term. Relaxation scales the flux rows and the heat transfer row,
  // but not a fixed temperature.
  const std::vector<SurfaceCase> cases = {
      {"zero gradients", 0, 0, 0, 0, true, false, 0, tb - t1, SurfaceCase::kZeroGradient},
      {"zero gradients, enthalpy", 0, 0, 0, 2, false, false, 0, kHb - kH1, SurfaceCase::kZeroGradient},
      {"fixed temperature, species by flux balance", 0, 1, 0, 0, false, false, 1, kTg - tb, SurfaceCase::kFlux},
      {"fixed enthalpy and composition", 0, 1, 1, 2, true, false, 1, kHg - kHb, SurfaceCase::kFixed},
      {"temperature ramp, inert surface", 0, 2, 0, 0, true, false, 0, lin, SurfaceCase::kFlux},
      {"heat transfer, relaxed", 0, 3, 0, 0, false, true, 3, transfer * kRelax, SurfaceCase::kFlux},
      {"relaxed species, inner kind 5", 0, 1, 0, 0, true, true, 5, kTg - tb, SurfaceCase::kFlux},
      {"methane inflow outside counterflow", 0, 0, 4, 0, true, false, 0, tb - t1, SurfaceCase::kFlux},
      // The flux balance beside a temperature of zero gradient: the methane inflow outside counterflow.
      {"pipe: no flow term", -4, 0, 4, 0, true, false, 0, tb - t1, SurfaceCase::kFluxNoFlow},
      {"oscillating methane inflow", -2, 1, 4, 0, true, false, 1, kTg - tb, SurfaceCase::kMethane},
  };
  // The order matters: the expected methane inflow below lists O2, CH4, N2 by position and takes
  // the methane fraction from `kWg[1]`.
  pub::bnsymb(1) = "O2";
  pub::bnsymb(2) = "CH4";
  pub::bnsymb(3) = "N2";
  balpha(Balpha::kAlpha) = kAlphaW;
  brelax(1) = kRelax;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int npde = layout(c.flow, 0, c.energy);
    auto& info = binfo;
    info(Binfo::kRelax) = c.relax ? 1 : 0;
    info(Binfo::kTInner) = c.inner_item;
    plan_testing::replan();
    // Set to the sentinel so that the values checked after a flux balance must come from this call
    // and not from the preceding case.
    parin(6) = kUnset;
    parin(7) = kUnset;
    const SurfaceRun s = surface(c.item, c.ispe, c.outer, npde);
    // Turns quantities counted towards increasing r into quantities towards the surface, which
    // lies at larger r on the outer side and at smaller r on the inner side.
    const double dir = c.outer ? 1.0 : -1.0;
    // The fluxes towards the surface, corrected to a zero sum.
    double sum = 0.0;
    for (double v : kJd) sum += dir * v;
    std::array<double, kNs> jd{};
    for (int i = 0; i < kNs; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // The flux sum is shared out by the mass fractions at the surface. Outer side, species 1:
      // 0.01 - 0.2 * 0.004 = 0.0092. As `kWb` sums to 0.98, the three corrected fluxes still add
      // up to 0.02 * 0.004 = 8e-5.
      jd[k] = dir * kJd[k] - kWb[k] * sum;
      EXPECT_DOUBLE_EQ(s.jd[k], jd[k]) << i;
    }
    EXPECT_EQ(s.stef, 0.0);
    const double mdot = kVconv * kRhob;
    std::array<double, kNs> rows{};
    for (int i = 0; i < kNs; ++i) {
      const auto k = static_cast<std::size_t>(i);
      switch (c.species) {
        case SurfaceCase::kZeroGradient: rows[k] = kWb[k] - kW1[k]; break;
        case SurfaceCase::kFixed: rows[k] = kWb[k] - kWg[k]; break;
        // Only gas that enters (at the inner side here) carries the boundary state.
        case SurfaceCase::kFlux:
          // At the inner side dir * mdot = -0.2, so species 1 gets -0.0092 - 0.2 * (0.2 - 0.1) =
          // -0.0292. At the outer side the minimum is 0 and the diffusion flux is left alone.
          rows[k] = (jd[k] + std::min(dir * mdot, 0.0) * (kWb[k] - kWg[k])) * (c.relax ? kRelax : 1.0);
          break;
        case SurfaceCase::kFluxNoFlow: rows[k] = jd[k]; break;
        case SurfaceCase::kMethane: {
          const double wch4 = kWg[1] * (1.0 + faco * std::sin(6.2831853306 * freqo * kT));
          // Methane displaces air, and the rest keeps its ratio of O2 to N2. At `kT` the 50 Hz
          // sine has completed a full period, so `wch4` is about 0.6 and the O2 fraction 0.233 *
          // 0.4 = 0.0932. The two long literals are 0.233 and 0.767 at single precision; the plain
          // double values would miss the tolerance.
          const double air[] = {0.2329999953508377 * (1.0 - wch4), wch4, 0.7670000195503235 * (1.0 - wch4)};
          rows[k] = kWb[k] - air[k];
          break;
        }
      }
    }
    if (c.species == SurfaceCase::kFlux || c.species == SurfaceCase::kFluxNoFlow) {
      EXPECT_DOUBLE_EQ(parin(6), mdot);
      EXPECT_EQ(parin(7), 0.0);
    }
    // Has to follow the loop, because it replaces the row of species 2 whatever the boundary kind:
    // 1 - 0.98 = 0.02.
    rows[1] = 1.0 - (kWb[0] + kWb[1] + kWb[2]);  // closure on the most abundant species
    for (int i = 0; i < kNs; ++i) {
      EXPECT_DOUBLE_EQ(s.fbou[static_cast<std::size_t>(locs(Locs::kSpecies) - 1 + i)],
                       rows[static_cast<std::size_t>(i)])
          << "species " << i + 1;
    }
    EXPECT_DOUBLE_EQ(s.fbou[static_cast<std::size_t>(locs(Locs::kT) - 1)], c.trow);
    // No other row is written here.
    for (int pos = 1; pos < locs(Locs::kSpecies); ++pos) {
      if (pos != locs(Locs::kT)) {
        EXPECT_EQ(s.fbou[static_cast<std::size_t>(pos - 1)], kUnset) << pos;
      }
    }
  }
}

TEST_F(Boundary, AnalysisPassWritesTheSurfaceFluxTables) {
  const int npde = layout(0, 0);
  // Held in a named object so that it lives through the surface call below; an unnamed temporary
  // would be gone at the end of its own statement.
  const AnalysisScope pass({.mechanism = true, .stored = false});
  balpha(Balpha::kAlpha) = kAlphaW;
  surface(0, 0, true, npde);
  // Unit 10 has to be closed before the comparison, so that all its output is in `fort.10` when
  // the file is read.
  recio::close(10);
  const double mbar = 0.5 * (kMb + kM1);
  const std::array<double, kNs> xb = {0.3, 0.4, 0.3}, x1 = {0.35, 0.35, 0.3}, rhod = {1e-4, 2e-4, 3e-4},
                                dtn = {1e-6, -2e-6, 0.0};
  std::array<double, kNs> dif{}, thd{}, zero{};
  for (int i = 0; i < kNs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Gradient at the surface per `dpsi`, with the mean m of 0.575. Species 1: -1e-4 * 0.575 *
    // (0.3 - 0.35) / 0.002 = 1.44e-3, and its thermal diffusion flux is -1e-6 * 0.575 * 100 /
    // 0.002 = -0.0288.
    dif[k] = -rhod[k] * mbar * (xb[k] - x1[k]) / kDpsi;
    thd[k] = -dtn[k] * mbar * (tb - t1) / kDpsi;
  }
  // Builds a table as title line plus values, seven to a line, so three species fill one line. The
  // titles are padded to equal length, and since the file is compared as a whole, each blank
  // counts.
  auto table = [](const char* title, const std::array<double, kNs>& v) {
    return recio::fmt("('" + std::string(title) + "',/,7(E10.3,1X))", std::span<const double>(v)) + "\n";
  };
  const std::string want = table(">SURFACE REACTION FLUXES         ", zero) +
                           table(">SURFACE DIFFUSION FLUXES        ", dif) +
                           table(">SURFACE THERMAL DIFFUSION FLUXES", thd);
  EXPECT_EQ(testsupport::slurp("fort.10"), want);
}

TEST_F(Boundary, MethaneInflowWithoutMethaneIsRefused) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    int flow, item, ispe;
    std::string text;
  };
  const Case cases[] = {
      {-2, 1, 4,
       " OSCILLATING METHANE INFLOW NEEDS THE SPECIES CH4, O2 AND N2; MISSING: CH4 (OPTION w_inner OR w_outer 4)"},
  };
  pub::bnsymb(1) = "O2";
  // H2 takes the place of methane while O2 and N2 stay present, so the message must name CH4 alone
  // as missing.
  pub::bnsymb(2) = "H2";
  pub::bnsymb(3) = "N2";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int npde = layout(c.flow, 0);
    recio::open(units::kListing, "listing.txt");
    // The call runs in the child process, so its returned `SurfaceRun` is of no interest; only the
    // exit code and the listing are checked.
    EXPECT_EXIT(surface(c.item, c.ispe, true, npde), ::testing::ExitedWithCode(recio::kExitRefused), "");
    recio::close(units::kListing);
    const std::string out = testsupport::slurp("listing.txt");
    // The appended newline pins the end of the message, so additional text after it would fail the
    // search.
    EXPECT_NE(out.find(c.text + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" ABNORMAL END "), std::string::npos) << out;
  }
}

}  // namespace
