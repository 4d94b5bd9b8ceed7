// Start-up and callback contracts: sizes and integrator controls, the pattern of B from the
// callbacks, the DAE residual against B*y' - f, the algebraic subsystem and the fixing point.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_residual.hpp"
#include "blocks/runclock.hpp"
#include "driver.hpp"
#include "equations/tqrcal.hpp"
#include "integrators/exint.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/coniva.hpp"
#include "start/setloc.hpp"
#include "start/setpar.hpp"
#include "start/tqrinp.hpp"
#include "start/tqriva.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavrun;
using pub::ExintOpt;

std::array<int, 60> info_with(std::initializer_list<std::pair<int, int>> words) {
  std::array<int, 60> info{};
  for (auto [k, v] : words) info[static_cast<std::size_t>(k - 1)] = v;
  return info;
}

struct Sizes {
  int neqg = 0, neqp = 0, neq = 0, ngridin = 0, ml = 0, mu = 0, nzc = 0, nzv = 0;
  std::array<int, 20> ipar{};
};

Sizes sizes(const std::array<int, 60>& info, int npdei, int ngrid, int nspec, int nsi, int nso, int ndifg,
            int bflag) {
  Sizes s;
  setpar(0, npdei, 0, ngrid, 0, nspec, s.neqg, nsi, nso, s.neqp, 0, s.neq, s.ngridin, ndifg, bflag, 0, s.ml, s.mu,
         info, CounterflowCells{}, s.ipar.data(), s.nzc, s.nzv);
  return s;
}

TEST(IntegratorSetup, BandWidthsAndEntriesOfB) {
  // Gas only: ML = MU = 2*NPDEI - 1; a flat flame has 1 + NSPEC entries per interior point.
  auto flat = info_with({{1, -1}, {25, 1}});
  Sizes s = sizes(flat, 14, 10, 10, 0, 0, 11, 1);
  EXPECT_EQ(s.ml, 27);
  EXPECT_EQ(s.mu, 27);
  EXPECT_EQ(s.nzc, 8 * (1 + 10));
  EXPECT_EQ(s.nzv, 8);
  EXPECT_EQ(s.neq, 140);
  EXPECT_EQ(s.ipar[kIparNgrid - 1], 10);
  EXPECT_EQ(s.ipar[kIparNeq - 1], 140);
  // Inner surface unknowns widen the lower band: NSI = 12, NPDEI = 8 gives ML = 19.
  s = sizes(flat, 8, 10, 4, 12, 0, 5, 1);
  EXPECT_EQ(s.ml, 19);
  EXPECT_EQ(s.mu, 15);
  // A cyclic grid has entries at every point.
  auto cyclic = info_with({{1, 0}, {5, 1}, {25, 1}});
  s = sizes(cyclic, 13, 10, 10, 0, 0, 11, 1);
  EXPECT_EQ(s.ngridin, 10);
}

// A droplet of one liquid (NPDEP = 9) on 10 points before gas points of 24 variables: the lower
// band reaches from the first gas point back over the last two droplet points; the surface rows
// of the droplet (from m_drop, position 5 of the last droplet point on) take the evaporation
// flux, which needs the end of the second gas point.
TEST(IntegratorSetup, DropletBandReachesTheSecondGasPoint) {
  auto droplet = info_with({{1, -5}, {14, 4}, {25, 1}});
  Sizes s;
  const int npdep = 9, ngridp = 10, npdei = 24;
  setpar(0, npdei, npdep, 30, ngridp, 20, s.neqg, 0, 0, s.neqp, 1, s.neq, s.ngridin, 21, 1, 2, s.ml, s.mu, droplet,
         CounterflowCells{}, s.ipar.data(), s.nzc, s.nzv);
  EXPECT_EQ(s.neqp, 90);
  EXPECT_EQ(s.ml, 47);
  const int mdrop_row = (ngridp - 1) * npdep + 5, second_gas_point_end = s.neqp + 2 * npdei;
  EXPECT_EQ(s.mu, second_gas_point_end - mdrop_row + 4);
  EXPECT_GE(s.mu, second_gas_point_end - mdrop_row);
  EXPECT_EQ(s.nzc, (ngridp - 2) * 2 + 28 * 21 + 1);
  EXPECT_EQ(s.ipar[kIparNeqp - 1], 90);
}

TEST(IntegratorSetup, OptionWordsAndTolerances) {
  bint(Bint::kStep) = 1.0e-7;
  bint(Bint::kRstep) = 2.0e-7;
  bint(Bint::kAtol) = 1.0e-10;
  bint(Bint::kRtol) = 1.0e-3;
  // A flat flame in temperature form: scalar tolerance, banded matrix.
  locs = {};
  locs(Locs::kR) = 1;
  locs(Locs::kP) = 2;
  locs(Locs::kT) = 4;
  locs(Locs::kRhoV) = 3;
  locs(Locs::kGas) = 1;
  ExintOpt iopt;
  std::vector<double> atol(60, -1.0);
  double h = 0.0, hmax = 0.0;
  auto flat = info_with({{1, -1}, {25, 1}});
  setlim(0, flat, 27, 27, 10, 14, 140, iopt.data(), 0, 0, atol.data(), 0, 0, 0, h, hmax);
  EXPECT_EQ(iopt(ExintOpt::kMatrixType), 1);
  EXPECT_EQ(iopt(ExintOpt::kMl), 27);
  EXPECT_EQ(iopt(ExintOpt::kMu), 27);
  EXPECT_EQ(iopt(ExintOpt::kAtolVector), 0);
  EXPECT_EQ(atol[0], 1.0e-10);
  EXPECT_EQ(atol[1], -1.0);
  EXPECT_EQ(h, 1.0e-7);
  EXPECT_EQ(hmax, 1.0e10);

  // Counterflow in enthalpy form, NPDEI = 6: v with 1.0, H with 1000.0, the rest ATOL.
  locs = {};
  locs(Locs::kR) = 1;
  locs(Locs::kP) = 6;
  locs(Locs::kU) = 4;
  locs(Locs::kT) = 5;
  locs(Locs::kRhoV) = 2;
  locs(Locs::kG) = 3;
  locs(Locs::kGas) = 1;
  auto counter = info_with({{1, -2}, {7, 2}, {25, 2}, {36, 3}});
  std::fill(atol.begin(), atol.end(), -1.0);
  setlim(0, counter, 11, 11, 10, 6, 60, iopt.data(), 0, 0, atol.data(), 0, 0, 0, h, hmax);
  EXPECT_EQ(iopt(ExintOpt::kMatrixType), 2);
  EXPECT_EQ(iopt(ExintOpt::kNd0), 6);
  EXPECT_EQ(iopt(ExintOpt::kNd1), 10);
  EXPECT_EQ(iopt(ExintOpt::kPrint), 4);
  EXPECT_EQ(iopt(ExintOpt::kAtolVector), 1);
  for (int i = 1; i <= 60; ++i) {
    const double want = (i - 4) % 6 == 0 ? 1.0 : (i - 5) % 6 == 0 ? 1000.0 : 1.0e-10;
    EXPECT_EQ(atol[static_cast<std::size_t>(i - 1)], want) << i;
  }

  // A cyclic grid selects the cyclic block type whatever the integrator option says.
  locs = {};
  locs(Locs::kR) = 1;
  locs(Locs::kP) = 2;
  locs(Locs::kT) = 3;
  locs(Locs::kGas) = 1;
  atol.assign(130, -1.0);
  auto cyclic = info_with({{1, 0}, {5, 1}, {25, 1}});
  setlim(0, cyclic, 25, 25, 10, 13, 130, iopt.data(), 0, 0, atol.data(), 0, 0, 0, h, hmax);
  EXPECT_EQ(iopt(ExintOpt::kMatrixType), 5);
  EXPECT_EQ(iopt(ExintOpt::kNd0), 13);
  EXPECT_EQ(iopt(ExintOpt::kNd1), 10);

  // DAE controls: no initial step when STEP = 0; after a regrid STEP becomes RSTEP.
  std::array<int, 15> dinfo{};
  std::array<int, 50> iw{};
  std::array<double, 50> rw{};
  int npars = -1;
  double a = 0, r = 0, rs = 0, as = 0;
  bint(Bint::kStep) = 0.0;
  setdas(0, flat, 27, 26, dinfo.data(), npars, a, r, rs, as, iw.data(), rw.data());
  EXPECT_EQ(dinfo[2], 1);
  EXPECT_EQ(dinfo[5], 1);
  EXPECT_EQ(dinfo[7], 0);
  EXPECT_EQ(iw[0], 27);
  EXPECT_EQ(iw[1], 26);
  EXPECT_EQ(rs, 10.0 * r);
  EXPECT_EQ(as, 10.0 * a);
  setdas(1, flat, 27, 26, dinfo.data(), npars, a, r, rs, as, iw.data(), rw.data());
  EXPECT_EQ(dinfo[7], 1);
  EXPECT_EQ(bint(Bint::kStep), 2.0e-7);
}

using SetupDeath = testsupport::InTempDir;

TEST_F(SetupDeath, ModesOutsideTheirRangeStop) {
  ExintOpt iopt;
  std::vector<double> atol(10);
  double h = 0, hmax = 0;
  auto info = info_with({{1, -1}});
  EXPECT_EXIT(
      {
        recio::open(units::kListing, "listing.txt");
        setlim(3, info, 1, 1, 2, 3, 6, iopt.data(), 0, 0, atol.data(), 0, 0, 0, h, hmax);
      },
      ::testing::ExitedWithCode(recio::kExitFault), "");
  EXPECT_EQ(testsupport::slurp("listing.txt"), "  wrong option for setlim\n");
}

TEST(FixingPoint, FirstPointClosestToThreeQuartersOfTheRange) {
  // Variable 2 of 3 rises from 300 K to 2100 K: the target is 1650 K.
  const std::vector<double> t = {300, 700, 1200, 1600, 1700, 2100};
  std::vector<double> y;
  for (std::size_t j = 0; j < t.size(); ++j) {
    y.push_back(0.01 * static_cast<double>(j));
    y.push_back(t[j]);
    y.push_back(0.0);
  }
  locs(Locs::kR) = 1;
  int jfix = 0;
  double rfix = 0;
  fixibo(0, 3, 6, 0.0, 2, jfix, rfix, 0.75, y.data(), nullptr);
  // 1600 and 1700 are equally close: the smaller index wins.
  EXPECT_EQ(jfix, 4);
  EXPECT_EQ(rfix, 0.03);
  EXPECT_EQ(bbgg.vfix, 1600.0);
}

// A point within a thousandth of the range of an end's value holds no front: the nearest point
// inside it is the fixing point (a coarse start profile whose ramp ends 0.005 K below the burnt
// temperature, there the fixing row found only a negative mass flux); with none inside, the
// nearest of all.
TEST(FixingPoint, NearestPointInsideTheRange) {
  struct Case {
    const char* what;
    std::vector<double> v;
    int jfix;
  };
  const std::vector<Case> cases = {
      {"ramp ending next to the burnt value", {298, 298, 298, 1066.353, 2386.59465, 2386.6, 2386.6}, 4},
      {"falling fuel fraction", {0.03, 0.03, 0.0299999, 0.02, 1.0e-9, 0.0}, 4},
      {"a plateau only", {300, 300, 300, 300}, 1},
      {"a single step", {300, 300, 2000, 2000}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> y;
    for (std::size_t j = 0; j < c.v.size(); ++j) {
      y.push_back(0.01 * static_cast<double>(j));
      y.push_back(c.v[j]);
    }
    locs(Locs::kR) = 1;
    int jfix = 0;
    double rfix = 0;
    fixibo(0, 2, static_cast<int>(c.v.size()), 0.0, 2, jfix, rfix, 0.75, y.data(), nullptr);
    EXPECT_EQ(jfix, c.jfix);
    EXPECT_EQ(rfix, 0.01 * (c.jfix - 1));
    EXPECT_EQ(bbgg.vfix, c.v[static_cast<std::size_t>(c.jfix - 1)]);
  }
}

// An inert free flame (oxygen, nitrogen, argon without reactions) read from the run file that
// the preprocessor writes, its layout, start profile and sizes as the driver sets them up.
class InertFlame : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    const std::string inp =
        "OPTIONS\nImpuls -1 Profil  1 Fix    -1 PCon    1 Extr    1 T_in    1 \nEND\n"
        "GAS PHASE SPECIES\nO2       N2       AR       \nEND\n"
        "Left boundary\nP               1.0\nT             300.0\nO2             0.21\nN2             0.79\n"
        "v               0.5\nEND\n"
        "Right boundary\nP               1.0\nT            1500.0\nN2              0.7\nAR              0.3\nEND\n"
        "Conditions\nGE           0.\nNG           8.\nRI           0.\nRO       1.0E-2\nTE       1.0E-3\n"
        "NT           5.\nSIGM     2.0E-3\nRMAX     5.0E-3\nEND\n";
    testsupport::spit("INP", inp);
    testsupport::spit("MEC", "MECHANISM\nEND\nCOLL\nEND\n");
    fs::copy_file(fs::path(RF_DATA_DIR) / "THERMO", "THERMO");
    fs::copy_file(fs::path(RF_DATA_DIR) / "MOLNEW", "MOLNEW");
    ASSERT_EQ(std::system((std::string(RF_BIN_DIR) + "/tavinp/tavinp > tavinp.out").c_str()), 0);

    set_capacities();
    recio::open(units::kListing, "listing.txt");
    int nspecp = 0, nsspec = 0, ngdes = 0, ngridp = 0, iflag = 0;
    tqrinp(nspec, nspecp, nsspec, ngdes, ngridp, iflag);
    ASSERT_EQ(iflag, 1);
    int nf = 0, ndif = 0;
    setloc(binfo.info, nspec, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU), locs(Locs::kT),
           locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies), locs(Locs::kNpdeg),
           std::span<int>(vardef.w), npde, nf, ndif, bflag, std::span<std::string>(bpsym.names), 6);
    bfix.ifix = locs(Locs::kT);
    locs(Locs::kInnerSurf) = 1;
    locs(Locs::kGas) = 1;
    y.assign(static_cast<std::size_t>(npde) * MNGRI, 0.0);
    yp.assign(y.size(), 0.0);
    tqriva(ngdes, nspec, bnele, npde, ngrid, y.data(), yp.data(), nullptr, nullptr, nullptr);
    locs(Locs::kOuterSurf) = locs(Locs::kGas);
    const int ndifg = locs(Locs::kNpdeg) - nf + nspec;
    int neqp = 0, ngridin = 0;
    setpar(0, npde, 0, ngrid, 0, nspec, neqg, 0, 0, neqp, 0, neq, ngridin, ndifg, bflag, 0, ml, mu, binfo.info,
           run_plan().cells, bparm.ipar.data(), nzc, nzv);
  }
  void TearDown() override {
    recio::close(units::kListing);
    recio::close(units::kRunFile);
    InTempDir::TearDown();
  }

  int pos(int j, int k) const { return (j - 1) * npde + k; }

  // The algebraic system of the start profile: its unknowns there (balg names their places).
  std::vector<double> algebraic_unknowns(int& nalg) {
    std::vector<double> b(static_cast<std::size_t>(nzc));
    std::vector<int> ir(b.size()), ic(b.size());
    balg.ialge.assign(static_cast<std::size_t>(neq), 0);
    balg.ialgv.assign(static_cast<std::size_t>(neq), 0);
    setalg(neq, neq, nalg, balg.ialge.data(), balg.ialgv.data(), nzc, b.data(), ir.data(), ic.data());
    bsalg.assign(y.begin(), y.begin() + neq);
    std::vector<double> x(static_cast<std::size_t>(nalg));
    for (int i = 0; i < nalg; ++i) {
      x[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(balg.ialgv[static_cast<std::size_t>(i)] - 1)];
    }
    return x;
  }

  int nspec = 0, npde = 0, ngrid = 0, neqg = 0, neq = 0, ml = 0, mu = 0, nzc = 0, nzv = 0, bflag = 0;
  std::vector<double> y, yp;
};

TEST_F(InertFlame, ConstantEntriesOfBAreTheTemperatureAndSpeciesOfInteriorPoints) {
  ASSERT_EQ(ngrid, 8);
  ASSERT_EQ(npde, 4 + 3);
  std::vector<double> b(static_cast<std::size_t>(nzc));
  std::vector<int> ir(b.size()), ic(b.size());
  tqrlef(nzc, b.data(), ir.data(), ic.data());
  std::set<int> want;
  for (int j = 2; j <= ngrid - 1; ++j) {
    want.insert(pos(j, locs(Locs::kT)));
    for (int k = locs(Locs::kSpecies); k <= npde; ++k) want.insert(pos(j, k));
  }
  std::set<int> got;
  for (int k = 0; k < nzc; ++k) {
    EXPECT_EQ(b[static_cast<std::size_t>(k)], 1.0);
    EXPECT_EQ(ir[static_cast<std::size_t>(k)], ic[static_cast<std::size_t>(k)]);
    got.insert(ir[static_cast<std::size_t>(k)]);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(nzc, static_cast<int>(want.size()));

  // The algebraic subsystem is everything else: its rows and unknowns agree.
  int nalg = 0;
  std::vector<int> ialge(static_cast<std::size_t>(neq)), ialgv(ialge.size());
  setalg(neq, neq, nalg, ialge.data(), ialgv.data(), nzc, b.data(), ir.data(), ic.data());
  EXPECT_EQ(nalg, neq - nzc);
  for (int i = 0; i < nalg; ++i) {
    EXPECT_EQ(ialge[static_cast<std::size_t>(i)], ialgv[static_cast<std::size_t>(i)]);
    EXPECT_EQ(want.count(ialge[static_cast<std::size_t>(i)]), 0u);
  }
}

TEST_F(InertFlame, VariableEntriesAndTheDaeResidual) {
  // f and the energy factors at the start state.
  std::vector<double> f(static_cast<std::size_t>(neq)), bv(static_cast<std::size_t>(nzv));
  std::vector<int> irv(bv.size()), icv(bv.size()), marks(f.size(), 0);
  int ifcn = 0;
  tqrrig(neq, nzv, 0.0, y.data(), f.data(), bv.data(), irv.data(), icv.data(), bparm.rpar.data(), bparm.ipar.data(),
         ifcn, marks.data());
  ASSERT_EQ(ifcn, 0);
  ASSERT_EQ(nzv, ngrid - 2);
  for (int i = 1; i <= nzv; ++i) {
    const int j = i + 1;
    EXPECT_EQ(irv[static_cast<std::size_t>(i - 1)], pos(j, locs(Locs::kT)));
    EXPECT_EQ(icv[static_cast<std::size_t>(i - 1)], pos(j, locs(Locs::kP)));
    // -1/(rho*cp) of the point: rho from the ideal-gas law, cp from the properties cache.
    const PointData& d = bsave(j);
    EXPECT_DOUBLE_EQ(bv[static_cast<std::size_t>(i - 1)], -1.0 / (d.rho * d.cp)) << j;
  }

  // The DAE residual: B*y' - f on the rows of the interior points and of the last point,
  // +f on those of the first point.
  std::vector<double> ypr(static_cast<std::size_t>(neq));
  for (int i = 0; i < neq; ++i) ypr[static_cast<std::size_t>(i)] = 0.1 * std::sin(1.0 + i);
  std::vector<double> b(static_cast<std::size_t>(nzc));
  std::vector<int> ir(b.size()), ic(b.size());
  tqrlef(nzc, b.data(), ir.data(), ic.data());
  std::vector<double> by(static_cast<std::size_t>(neq), 0.0);
  for (int k = 0; k < nzc; ++k)
    by[static_cast<std::size_t>(ir[static_cast<std::size_t>(k)] - 1)] +=
        b[static_cast<std::size_t>(k)] * ypr[static_cast<std::size_t>(ic[static_cast<std::size_t>(k)] - 1)];
  for (int k = 0; k < nzv; ++k)
    by[static_cast<std::size_t>(irv[static_cast<std::size_t>(k)] - 1)] +=
        bv[static_cast<std::size_t>(k)] * ypr[static_cast<std::size_t>(icv[static_cast<std::size_t>(k)] - 1)];
  std::vector<double> delta(static_cast<std::size_t>(neq));
  int ires = 0;
  tqrres(0.0, y.data(), ypr.data(), delta.data(), ires, bparm.rpar.data(), bparm.ipar.data());
  EXPECT_EQ(ires, 0);
  for (int i = 1; i <= neq; ++i) {
    const double want = i <= npde ? f[static_cast<std::size_t>(i - 1)]
                                  : by[static_cast<std::size_t>(i - 1)] - f[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(delta[static_cast<std::size_t>(i - 1)], want, 1e-12 * (1.0 + std::fabs(want))) << i;
  }

  // A state with a negative temperature cannot be evaluated: the DAE solver is told so.
  y[static_cast<std::size_t>(pos(3, locs(Locs::kT)) - 1)] = -10.0;
  ires = 0;
  tqrres(0.0, y.data(), ypr.data(), delta.data(), ires, bparm.rpar.data(), bparm.ipar.data());
  EXPECT_EQ(ires, -1);
}

// Inside a difference quotient of the Newton Jacobian (ifail preset to 1) the algebraic residual
// evaluates only the points whose unknowns differ from its last ordinary evaluation, with the
// values of an ordinary evaluation at the same unknowns.
TEST_F(InertFlame, AlgebraicResidualOfADifferenceQuotientEvaluatesOnlyThePerturbedPoints) {
  int nalg = 0;
  const std::vector<double> x = algebraic_unknowns(nalg);
  ASSERT_GT(nalg, 6);
  std::vector<double> f0(x.size()), f1(x.size()), f2(x.size());
  auto call = [&](const std::vector<double>& at, std::vector<double>& out, int preset) {
    int ifail = preset;
    algres(nalg, at.data(), out.data(), bparm.rpar.data(), bparm.ipar.data(), ifail);
    EXPECT_EQ(ifail, 0);
  };
  call(x, f0, 0);
  // A group of unknowns far apart, as the band Jacobian perturbs them, then another one.
  for (int first : {1, 2}) {
    std::vector<double> xp = x;
    for (int i = first; i <= nalg; i += 5) xp[static_cast<std::size_t>(i - 1)] *= 1.0 + 1.0e-4;
    const RunClock before = run_clock();
    call(xp, f1, 1);
    EXPECT_EQ(run_clock().jacobian_evaluations, before.jacobian_evaluations + 1);
    EXPECT_NE(f1, f0);
    call(xp, f2, 0);  // ordinary: the same values
    EXPECT_EQ(f1, f2);
    call(x, f2, 0);  // back to the base of the quotients
    EXPECT_EQ(f2, f0);
  }
}

// A Newton iterate after an ordinary evaluation moves the algebraic unknowns only: the points
// whose position or velocities alone moved keep the properties of that evaluation, those whose
// pressure moved are evaluated again. Either way the residual is that of a whole evaluation of the
// same state.
TEST_F(InertFlame, AlgebraicResidualOfANewtonIterateIsThatOfAWholeEvaluation) {
  int nalg = 0;
  const std::vector<double> x = algebraic_unknowns(nalg);
  ASSERT_GT(nalg, 6);
  struct Case {
    const char* what;
    std::vector<int> moved;  // words of Locs
  };
  const std::vector<Case> cases = {
      {"positions", {Locs::kR}},
      {"mass fluxes", {Locs::kRhoV}},
      {"positions, mass fluxes and pressures", {Locs::kR, Locs::kRhoV, Locs::kP}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> xm = x, f0(x.size()), f1(x.size());
    int changed = 0;
    for (int i = 0; i < nalg; ++i) {
      const int k = balg.ialgv[static_cast<std::size_t>(i)];
      const int var = (k - locs(Locs::kGas)) % npde + 1;
      for (const int w : c.moved) {
        if (locs(w) != var) continue;
        double& v = xm[static_cast<std::size_t>(i)];
        v = v * (1.0 + 1.0e-3) + 1.0e-7;
        ++changed;
      }
    }
    ASSERT_GT(changed, 2);
    int ifail = 0;
    algres(nalg, x.data(), f0.data(), bparm.rpar.data(), bparm.ipar.data(), ifail);
    ASSERT_EQ(ifail, 0);
    algres(nalg, xm.data(), f1.data(), bparm.rpar.data(), bparm.ipar.data(), ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_NE(f1, f0);
    // The whole evaluation of the iterate's state, no earlier evaluation taken into account.
    std::vector<double> state = bsalg, whole(state.size());
    std::vector<int> marks(state.size(), 0);
    int ifcn = 0;
    tqrrig(neq, 0, 0.0, state.data(), whole.data(), nullptr, nullptr, nullptr, bparm.rpar.data(),
           bparm.ipar.data(), ifcn, marks.data());
    ASSERT_EQ(ifcn, 0);
    for (int i = 0; i < nalg; ++i) {
      const int row = balg.ialge[static_cast<std::size_t>(i)];
      EXPECT_EQ(f1[static_cast<std::size_t>(i)], whole[static_cast<std::size_t>(row - 1)]) << "equation " << row;
    }
  }
}

}  // namespace
