// The gas-phase residual of reduced points: a uniform state has only the tabulated source
// terms, the boundary rows of the table coordinates, the reconstructed full state, and the
// boundary kinds that the reduced form refuses.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks_manifold.hpp"
#include "gasgrid.hpp"
#include "equations/redpri.hpp"
#include "tqrchv.hpp"
#include "recio/unit_numbers.hpp"

namespace {

using namespace gastest;

constexpr double kSource = 7.0;  // lattice units per second, per unit mass
constexpr Composition kUnburnt = {0.0285, 0.2264, 0, 0, 0, 0, 0, 0, 0, 0.7451};

// Mass fractions of the table at coordinate theta: linear from unburnt (-3) to burning (3).
Composition blend(double theta) {
  Composition w{};
  const double u = (theta + 3.0) / 6.0;
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = (1.0 - u) * kUnburnt[k] + u * kBurning[k];
  return w;
}

class ReducedResidual : public GasGrid {
 protected:
  // A one-dimensional table on -3..3 of the blended states at enthalpy h, the progress variable
  // phi_H2O, a constant source term, loaded as a run does; then a free flame of n points with
  // the coordinate theta everywhere.
  void setup(int n, double theta) {
    configure(-1, 0, 2);
    tavrun::binfo(tavrun::Binfo::kTransport) = 4;
    tavrun::binfo(tavrun::Binfo::kReduced) = 2;
    plan_testing::replan();
    h = enthalpy(kBurning, 1500.0);
    const int nfs = kNs + 2, nprop = 3 + nfs + 15 + nfs + kNs, nrowc = tavrun::bnele + 4;
    std::vector<double> prop;
    std::vector<int> coords, flags(7, 0);
    for (int v = -3; v <= 3; ++v) {
      coords.push_back(v);
      const Composition w = blend(v);
      prop.push_back(v);
      prop.push_back(h);
      prop.push_back(1.0e5);
      for (int k = 0; k < kNs; ++k) prop.push_back(w[static_cast<std::size_t>(k)] / pub::bxmol.xmol[static_cast<std::size_t>(k)]);
      prop.push_back(kSource);
      for (int k = 0; k < 15; ++k) prop.push_back(0.0);
      for (int j = 0; j < nfs; ++j) prop.push_back(j == 1 + kH2O ? 2.0 : 0.0);
      for (int k = 0; k < kNs + 1; ++k) prop.push_back(0.0);
    }
    ASSERT_EQ(static_cast<int>(prop.size()), 7 * nprop);
    std::vector<double> cmat(static_cast<std::size_t>(nrowc * nfs), 0.0);
    cmat[static_cast<std::size_t>((1 + kH2O) * nrowc + nrowc - 1)] = 1.0;
    using recio::fmt;
    testsupport::spit("fort.94", ">TAB\n" + fmt("(10I8)", 0, 0, 7, 1, nprop, kNs, 0, 0, nrowc) + "\n\n\n" +
                                     fmt("(10I8)", coords) + "\n" + fmt("(10I8)", flags) + "\n" +
                                     fmt("(6(1PE20.13))", prop) + "\n>MIX\n1\n>THE\n2\n>CMA\n" +
                                     fmt("(6(1PE20.13))", cmat) + "\n");
    std::vector<int> ip(20, 0);
    int ldc = 0, nsr = 0;
    recio::open(units::kListing, "listing.txt");
    tavrun::redtab(kNs, tavrun::bnele, ip.data(), tavrun::bcmat.w.data(), ldc, nsr);
    recio::close(94);
    ASSERT_EQ(nsr, 1);
    npde = npdeg + 1;
    make_grid(n);
    for (int j = 1; j <= n; ++j) {
      at(j, locs(Locs::kR)) = 0.01 + 0.002 * j;
      at(j, locs(Locs::kP)) = 1.0e5;
      at(j, locs(Locs::kT)) = h;
      at(j, locs(Locs::kRhoV)) = 0.3;
      at(j, locs(Locs::kSpecies)) = theta;
      psi(j) = 1.0e-4 * j * j;
    }
  }
  double h = 0.0;
};

TEST_F(ReducedResidual, UniformStateHasOnlyTheTabulatedSource) {
  setup(6, 0.3);
  bbova(locs(Locs::kSpecies)) = 0.1;
  boco(Boco::kHi) = h - 5.0;
  ASSERT_EQ(residual(), 0);
  for (int l = 2; l < ngrid; ++l) {
    EXPECT_NEAR(res(l, locs(Locs::kSpecies)), kSource, 1e-12 * kSource) << l;
    EXPECT_NEAR(res(l, locs(Locs::kT)), 0.0, 1e-9) << l;
  }
  // Inner boundary: fixed coordinate and enthalpy; outer: zero gradients.
  EXPECT_NEAR(res(1, locs(Locs::kSpecies)), 0.3 - 0.1, 1e-15);
  EXPECT_NEAR(res(1, locs(Locs::kT)), 5.0, 1e-9);
  EXPECT_EQ(res(ngrid, locs(Locs::kSpecies)), 0.0);
  EXPECT_EQ(res(ngrid, locs(Locs::kT)), 0.0);
  // The full state of every point from the table, for the driver's conversion.
  const int npdd = npdeg + kNs;
  ASSERT_EQ(bsred.size(), static_cast<std::size_t>(npdd * ngrid));
  const Composition w = blend(0.3);
  for (int j = 1; j <= ngrid; ++j) {
    const double* v = bsred.data() + (j - 1) * npdd;
    EXPECT_EQ(v[locs(Locs::kT) - 1], h);
    EXPECT_EQ(v[locs(Locs::kRhoV) - 1], 0.3);
    for (int k = 0; k < kNs; ++k) EXPECT_NEAR(v[locs(Locs::kSpecies) - 1 + k], w[static_cast<std::size_t>(k)],
        1e-14) << j << ' ' << k;
  }
}

TEST_F(ReducedResidual, CoordinatesBeyondTheTableCannotBeEvaluated) {
  setup(5, 3.6);
  EXPECT_EQ(residual(), 9);
}

TEST_F(ReducedResidual, OnlyFixedValuesAndZeroGradientsAtTheBoundaries) {
  struct Case {
    int slot, kind;
    const char* number;
  } cases[] = {{tavrun::Binfo::kWInner, 2, " 1"},
               {tavrun::Binfo::kTInner, 2, " 2"},
               {tavrun::Binfo::kWOuter, 3, " 3"},
               {tavrun::Binfo::kTOuter, 2, " 4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    setup(5, 0.3);
    tavrun::binfo(c.slot) = c.kind;
    plan_testing::replan();
    std::remove("listing.txt");
    EXPECT_EXIT(
        {
          recio::open(units::kListing, "listing.txt");
          residual();
        },
        ::testing::ExitedWithCode(recio::kExitRefused), "");
    const std::string out = testsupport::slurp("listing.txt");
    EXPECT_NE(out.find(std::string(c.number) + " only dirichlet and neumann bc. available for\n  reduced mechanism"),
              std::string::npos)
        << out;
  }
}

// The table gives enthalpy and mass fractions: other kinds of the energy or species variables
// are refused.
TEST_F(ReducedResidual, OtherVariableKindsAreRefused) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    int slot, kind;
  } cases[] = {{Locs::kT, 0}, {Locs::kSpecies, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    setup(5, 0.3);
    tavrun::vardef(locs(c.slot)) = c.kind;
    std::remove("listing.txt");
    EXPECT_EXIT(
        {
          recio::open(units::kListing, "listing.txt");
          residual();
        },
        ::testing::ExitedWithCode(recio::kExitRefused), "");
    EXPECT_NE(testsupport::slurp("listing.txt").find("  variables not suitable for reduced chemistry \n"),
              std::string::npos);
  }
}

TEST_F(ReducedResidual, SourceTermsOfAPointAreThoseOfTheMechanism) {
  configure(-1, 0, 0);
  make_grid(3);
  set_point(1, 0.01, 1.0e5, 1500.0, kBurning);
  const Props pt = props(1);
  std::vector<double> c(pt.c), omega(kNs), cpi(kNs), hi(kNs);
  double cp = 0.0, qchem = 0.0, qsrc = -1.0;
  prozqk(kNs, 0.0, 0.01, pt.t, pt.w.data(), pt.ctot, c.data(), rpar.data(), omega.data(), cp, cpi.data(), hi.data(),
         qchem, qsrc);
  double q = 0.0;
  for (int k = 0; k < kNs; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    EXPECT_DOUBLE_EQ(omega[kk], pt.wdot[kk]);
    EXPECT_DOUBLE_EQ(hi[kk], pt.hi[kk]);
    q -= pt.wdot[kk] * pt.hi[kk];
  }
  EXPECT_DOUBLE_EQ(cp, pt.cp);
  EXPECT_NEAR(qchem, q, 1e-12 * std::fabs(q));
  EXPECT_EQ(qsrc, 0.0);  // no ignition source in this configuration
}

}  // namespace
