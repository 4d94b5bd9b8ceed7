// A gas state that has run away: the temperature far above the boundary states, or counterflow
// velocities of opposite signs between neighbours far above the inflow speeds; smooth flames pass.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "replan.hpp"
#include "analysis/runaway.hpp"
#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "start/setloc.hpp"

namespace {

using namespace tavrun;

constexpr int kNs = 2, kNgrid = 7;

class Runaway : public ::testing::Test {
 protected:
  // Layout of configuration `flow`; temperature form unless `energy` > 1.
  void layout(int flow, int energy = 0) {
    auto& info = binfo;
    info.info.fill(0);
    info(Binfo::kFlow) = flow;
    info(Binfo::kEnergy) = energy;
    plan_testing::replan();
    std::array<std::string, 16> names;
    int nf = 0, ndif = 0, bflag = 0;
    setloc(std::span<const int>(info.info), kNs, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU),
           locs(Locs::kT), locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies),
           locs(Locs::kNpdeg), std::span<int>(vardef.w), npde, nf, ndif, bflag, names, 6);
    boco(Boco::kTi) = 300.0;
    boco(Boco::kTo) = 300.0;
    y.assign(static_cast<std::size_t>(npde * kNgrid), 0.0);
    // A counterflow flame: fuel from the left at 5 m/s, air from the right at -4 m/s.
    const std::array<double, kNgrid> t = {300.0, 900.0, 1800.0, 2100.0, 1500.0, 700.0, 300.0};
    const std::array<double, kNgrid> v = {5.0, 4.0, 2.5, 0.4, -1.5, -3.0, -4.0};
    for (int j = 1; j <= kNgrid; ++j) {
      at(locs(Locs::kT), j) = t[static_cast<std::size_t>(j - 1)];
      if (locs(Locs::kU) != 0) at(locs(Locs::kU), j) = v[static_cast<std::size_t>(j - 1)];
    }
  }
  double& at(int k, int j) { return y[static_cast<std::size_t>((j - 1) * npde + k - 1)]; }
  std::string check() { return runaway(npde, kNgrid, 1.5e-3, y.data()); }

  int npde = 0;
  std::vector<double> y;
};

TEST_F(Runaway, SmoothFlamesPass) {
  for (int flow : {pub::flow::kCounterflow, pub::flow::kFlatFlame, pub::flow::kNoMomentum}) {
    layout(flow);
    EXPECT_EQ(check(), "") << flow;
  }
}

TEST_F(Runaway, TemperatureFarAboveTheBoundariesEndsTheRun) {
  layout(pub::flow::kCounterflow);
  at(locs(Locs::kT), 4) = 10082.0;
  EXPECT_EQ(check(), " SOLUTION RUNS AWAY AT TIME = 1.50000E-03: TEMPERATURE 1.0082E+04 K AT GRID POINT 4, ABOVE "
                     "5.0000E+03 K");
  // A hot boundary state raises the limit to twice its temperature.
  boco(Boco::kTo) = 6000.0;
  EXPECT_EQ(check(), "");
  at(locs(Locs::kT), 4) = 12500.0;
  EXPECT_NE(check().find("ABOVE 1.2000E+04 K"), std::string::npos);
}

TEST_F(Runaway, NotANumberTemperatureEndsTheRun) {
  layout(pub::flow::kCounterflow);
  at(locs(Locs::kT), 6) = std::numeric_limits<double>::quiet_NaN();
  const std::string said = check();
  EXPECT_EQ(said.rfind(" SOLUTION RUNS AWAY AT TIME = 1.50000E-03: TEMPERATURE", 0), 0u) << said;
  EXPECT_NE(said.find(" K AT GRID POINT 6, ABOVE 5.0000E+03 K"), std::string::npos) << said;
}

TEST_F(Runaway, VelocitySignFlipsBetweenNeighboursEndTheRun) {
  layout(pub::flow::kCounterflow);
  // The stagnation plane: small velocities of both signs are no runaway.
  at(locs(Locs::kU), 4) = -0.1;
  EXPECT_EQ(check(), "");
  at(locs(Locs::kU), 4) = -25.0;
  at(locs(Locs::kU), 5) = 33.0;
  EXPECT_EQ(check(), " SOLUTION RUNS AWAY AT TIME = 1.50000E-03: VELOCITY FLIPS FROM-2.5000E+01 TO 3.3000E+01 M/S "
                     "BETWEEN GRID POINTS 4 AND 5");
}

TEST_F(Runaway, NotCheckedWhereTheStateHoldsNoTemperatureOrTheShockHeats) {
  layout(pub::flow::kCounterflow, 2);  // enthalpy form: the position holds H (J/kg)
  at(locs(Locs::kT), 4) = 2.0e6;
  EXPECT_EQ(check(), "");
  layout(pub::flow::kCompressible);
  at(locs(Locs::kT), 4) = 8000.0;
  EXPECT_EQ(check(), "");
}

}  // namespace
