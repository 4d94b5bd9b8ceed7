// The reacting surface at a boundary point: element conservation of the surface mechanism, the
// species rows with reactions and the closure row, the wall energy balance by hand and the report
// of an inconsistent wall temperature (the surface options the run cannot evaluate are refused by
// the combination rules: tests/libpub/physchem/combinations_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "reset.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_output.hpp"
#include "blocks/blocks_residual.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "runfile.hpp"
#include "start/setloc.hpp"
#include "tavinp.hpp"
#include "testdir.hpp"
#include "equations/tqrpde.hpp"
#include "equations/tqrter.hpp"

namespace {

using namespace tavrun;
namespace fs = std::filesystem;

constexpr double kR = pub::rgas;
constexpr double kUnset = -777.0;

// Layout of flow configuration `flow` (planar) over nspec species; returns NPDE.
int layout(int flow, int nspec, int energy = 0) {
  auto& info = binfo;
  info(Binfo::kFlow) = flow;
  info(Binfo::kEnergy) = energy;
  plan_testing::replan();
  locs(Locs::kIord) = 0;
  std::array<std::string, 16> names;
  int npde = 0, nf = 0, ndif = 0, bflag = 0;
  setloc(std::span<const int>(info.info), nspec, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU),
         locs(Locs::kT), locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies), locs(Locs::kNpdeg),
         std::span<int>(vardef.w), npde, nf, ndif, bflag, names, 6);
  return npde;
}

// One surface side: the state of the boundary point b and its neighbour, and what tqrsbo returns.
struct Side {
  int item = 1, ispe = 3, nspec = 0, nsspec = 0, imax = 1;
  bool outer = false;
  double tg = 800.0, tb = 800.0, t1 = 790.0, pb = 1.0e5, vconv = 0.0, rhob = 0.4, mb = 0.4, m1 = 0.41;
  double hb = 2.0e5, h1 = 1.9e5, xlab = 0.06, qface = 0.0, dpsi = 1.0e-5, t = 0.0;
  std::vector<double> wg, wb, w1, xb, x1, cb, rhod, dtn, jd, hib, z;
  // Results.
  std::vector<double> fbou, fz;
  double stef = kUnset;

  void call(int npde) {
    fbou.assign(static_cast<std::size_t>(npde), kUnset);
    fz.assign(static_cast<std::size_t>(std::max(nsspec, 1)), kUnset);
    const double rb = outer ? 0.05 : 0.01, r1 = outer ? 0.049 : 0.011;
    tqrsbo(item, ispe, 0, wg.data(), nullptr, tg, 1.0e5, 0.0, nspec, nsspec, 0, t, fbou.data(), imax, tb, t1, pb, pb,
           vconv, rhob, rhob, rb, r1, 1.0, 1.0, mb, m1, wb.data(), w1.data(), xb.data(), x1.data(), pb / (kR * tb),
           cb.data(), xlab, qface, rhod.data(), dtn.data(), jd.data(), hib.data(), hb, h1, z.data(), fz.data(), stef,
           0.028, dpsi, 0.0, 0.0, 0.0, 0.0, residual_switches(npde, nspec, nullptr));
  }
};

// A side of nspec gas species with the mole fractions x at T_b and p_b (W, C from them).
Side side_of(const std::vector<double>& x, int nsspec, const std::vector<double>& z) {
  Side s;
  s.nspec = static_cast<int>(x.size());
  s.nsspec = nsspec;
  s.z = z;
  s.xb = x;
  s.x1 = x;
  double mbar = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) mbar += x[i] * pub::bxmol.xmol[i];
  for (std::size_t i = 0; i < x.size(); ++i) {
    s.wb.push_back(x[i] * pub::bxmol.xmol[i] / mbar);
    s.cb.push_back(x[i] * s.pb / (kR * s.tb));
  }
  s.wg = s.wb;
  s.w1 = s.wb;
  s.rhod.assign(x.size(), 1.0e-4);
  s.dtn.assign(x.size(), 0.0);
  s.jd.assign(x.size(), 0.0);
  s.hib.assign(x.size(), 1.0e5);
  return s;
}

// ---------------------------------------------------------------- surface mechanisms

const fs::path kExampleDir = fs::path(RF_DATA_DIR).parent_path() / "h2-pt-wall";

// A run with the gas species `gas` (mole fractions `x` on both sides), the surface species `surf`
// with the left coverages `z`, and the surface mechanism cards `cards`; inner wall at 800 K.
struct Mechanism {
  const char* what;
  std::vector<std::string> gas;
  std::vector<double> x;
  std::vector<std::string> surf;
  std::vector<double> z;
  std::string cards;
};

std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string entry(const std::string& name, double v) {
  return pad(name, 8) + recio::fmt("(F11.4)", v) + "\n";
}

std::string keyword_file(const Mechanism& m) {
  std::string gas, surf, left, right;
  for (const auto& g : m.gas) gas += pad(g, 9);
  for (const auto& s : m.surf) surf += pad(s, 9);
  for (std::size_t i = 0; i < m.gas.size(); ++i) {
    left += entry(m.gas[i], m.x[i]);
    right += entry(m.gas[i], m.x[i]);
  }
  for (std::size_t k = 0; k < m.surf.size(); ++k) left += entry(m.surf[k], m.z[k]);
  return "OPTIONS\nPCon    1 T_in    1 w_in    3 T_out   1 w_out   1 \nEND\n"
         "GAS PHASE SPECIES\n" + gas + "\nEND\nSurface species\n" + surf + "\nEND\n"
         "SURFACE COND\nTW         800.\nSITE     2.7E-5\nEPSW         0.\nEPSA         0.\nEPSB         0.\n"
         "TRAD       300.\nPOW          0.\nRHOZ         0.\nRHOA         0.\nRHOB         0.\nCWIR      1.E30\nEND\n"
         "Left boundary\nP          1.0\nT        800.0\n" + left + "END\n"
         "Right boundary\nP          1.0\nT        300.0\n" + right + "END\n"
         "Conditions\nGE           0.\nNG          11.\nRI           0.\nRO       2.0E-3\nTE         0.01\n"
         "NT           3.\nEND\n";
}

// Constant-enthalpy NASA record of a surface species (the form of the example's records).
std::string thermo_record(const std::string& name, const std::string& elements, double a6) {
  const std::string a = recio::fmt("(1PE15.8)", a6), zero = " 0.00000000E+00";
  return pad(name, 18) + "ILLUS " + pad(elements, 20) + "S   300.000  3000.000 1000.00      1\n" + zero + zero + zero +
         zero + zero + "    2\n" + a + zero + zero + zero + zero + "    3\n" + zero + zero + a + zero +
         "                   4\n";
}

class ReactingSurface : public testsupport::InTempDir {
 protected:
  void TearDown() override {
    for (int u : {3, 6, 10}) recio::close(u);
    InTempDir::TearDown();
  }
  // Prepares the run file of `m` and reads it as the solver does.
  void prepare(const Mechanism& m) {
    std::string thermo = testsupport::slurp(kExampleDir / "THERMO");
    thermo.insert(thermo.rfind(" END"), thermo_record("CO(S)", "C   1O   1PT  1", -2.6e4));
    testsupport::spit("THERMO", thermo);
    fs::copy_file(kExampleDir / "MOLNEW", "MOLNEW", fs::copy_options::overwrite_existing);
    testsupport::spit("MEC", "MECHANISM\nEND\nCOLL\nEND\nSURF\n" + m.cards + "END\n");
    testsupport::spit("INP", keyword_file(m));
    recio::open(units::kListing, "tavinp.txt");
    const int ok = tavinp::tavinp();
    recio::close(units::kListing);
    ASSERT_EQ(ok, 1) << testsupport::slurp("tavinp.txt");
    const auto counts = runtest::read_runfile();
    recio::close(3);
    ASSERT_EQ(counts.iflag, 1) << testsupport::slurp("listing.txt");
    ASSERT_EQ(counts.nspec, static_cast<int>(m.gas.size()));
    ASSERT_EQ(counts.nsspec, static_cast<int>(m.surf.size()));
  }
};

// Atoms of the elements H, O, C, Pt in each species.
const std::map<std::string, std::array<int, 4>> kAtoms = {
    {"H2", {2, 0, 0, 0}},    {"O2", {0, 2, 0, 0}},    {"H2O", {2, 1, 0, 0}},    {"N2", {0, 0, 0, 0}},
    {"CO", {0, 1, 1, 0}},    {"CO2", {0, 2, 1, 0}},   {"PT(S)", {0, 0, 0, 1}},  {"H(S)", {1, 0, 0, 1}},
    {"O(S)", {0, 1, 0, 1}},  {"OH(S)", {1, 1, 0, 1}}, {"H2O(S)", {2, 1, 0, 1}}, {"CO(S)", {0, 1, 1, 1}},
};

const Mechanism kHydrogenOnPt = {
    "H2/O2 on Pt",
    {"H2", "O2", "H2O", "N2"},
    {0.04, 0.2, 0.06, 0.7},
    {"PT(S)", "H(S)", "O(S)", "OH(S)", "H2O(S)"},
    {0.35, 0.1, 0.4, 0.1, 0.05},
    "STIC\n"
    "H2      +PT(S)   +PT(S)   >H(S)    +H(S)      4.600E-02    0.0       0.0\n"
    "$PT(S)                                        0.000E+00   -1.0       0.0\n"
    "STIC\n"
    "O2      +PT(S)   +PT(S)   >O(S)    +O(S)      7.000E-02    0.0       0.0\n"
    "H(S)    +O(S)    >OH(S)   +PT(S)              3.700E+21    0.0      11.5\n"
    "H(S)    +OH(S)   >H2O(S)  +PT(S)              3.700E+21    0.0      17.4\n"
    "H2O(S)  >H2O     +PT(S)                       1.000E+13    0.0      40.3\n"
    "O(S)    +O(S)    >O2      +PT(S)   +PT(S)     3.700E+21    0.0     213.2\n"
    "$O(S)                                         0.000E+00    0.0      60.0\n",
};

const Mechanism kCarbonMonoxideOnPt = {
    "CO/O2 on Pt",
    {"CO", "O2", "CO2", "N2"},
    {0.02, 0.2, 0.01, 0.77},
    {"PT(S)", "CO(S)", "O(S)"},
    {0.3, 0.5, 0.2},
    "STIC\n"
    "CO      +PT(S)   >CO(S)                       8.400E-01    0.0       0.0\n"
    "CO(S)   >CO      +PT(S)                       1.000E+13    0.0     125.5\n"
    "$CO(S)                                        0.000E+00    0.0      33.0\n"
    "STIC\n"
    "O2      +PT(S)   +PT(S)   >O(S)    +O(S)      7.000E-02    0.0       0.0\n"
    "CO(S)   +O(S)    >CO2     +PT(S)   +PT(S)     3.700E+21    0.0     105.0\n",
};

// What leaves the gas (the surface mass rates of the gas species, turned into atoms) is what the
// surface reactions produce on the surface (the coverage rates times the site density), element
// by element; the coverage rates sum to zero (sites are conserved).
TEST_F(ReactingSurface, ElementsLeavingTheGasAreProducedOnTheSurface) {
  for (const Mechanism* m : {&kHydrogenOnPt, &kCarbonMonoxideOnPt}) {
    SCOPED_TRACE(m->what);
    prepare(*m);
    const int nspec = static_cast<int>(m->gas.size()), nsspec = static_cast<int>(m->surf.size());
    const int npde = layout(0, nspec);
    Side s = side_of(m->x, nsspec, m->z);
    s.call(npde);

    double fzsum = 0.0, fzscale = 0.0;
    for (double v : s.fz) {
      fzsum += v;
      fzscale += std::fabs(v);
    }
    ASSERT_GT(fzscale, 0.0);
    EXPECT_NEAR(fzsum, 0.0, 1e-12 * fzscale);

    // Atoms leaving the gas and atoms made on the surface (mol/(m^2 s)).
    double stef = 0.0;
    std::array<double, 4> gas{}, surface{};
    for (std::size_t i = 0; i < m->gas.size(); ++i) {
      const double g = outw1(Outw1::rate(static_cast<int>(i) + 1));
      stef += g;
      const auto& atoms = kAtoms.at(m->gas[i]);
      for (std::size_t e = 0; e < 4; ++e) gas[e] -= g / pub::bxmol.xmol[i] * atoms[e];
    }
    EXPECT_NEAR(s.stef, stef, 1e-14 * std::fabs(stef));
    for (std::size_t k = 0; k < m->surf.size(); ++k) {
      const double rate = s.fz[k] * initw(Initw::kSite);
      const auto& atoms = kAtoms.at(m->surf[k]);
      for (std::size_t e = 0; e < 4; ++e) surface[e] += rate * atoms[e];
    }
    double scale = 0.0;
    for (double v : gas) scale = std::max(scale, std::fabs(v));
    ASSERT_GT(scale, 0.0);
    for (std::size_t e = 0; e < 4; ++e) EXPECT_NEAR(gas[e], surface[e], 1e-10 * scale) << "element " << e;
  }
}

// Species rows of a surface side: diffusion flux towards the surface plus surface production
// minus the Stefan flux times W, plus the flow through the side; the most abundant species takes
// the closure row 1 - sum W, which relaxation leaves alone.
TEST_F(ReactingSurface, SpeciesAndClosureRowsWithSurfaceReactions) {
  prepare(kHydrogenOnPt);
  const int npde = layout(0, 4);
  // One global reaction H2 + 0.5 O2 -> H2O on the same species, orders 1 and 0.
  bnbrut = 1;
  bstobr(1, 1) = 1.0;
  bstobr(1, 2) = 0.5;
  bstobr(1, 4) = 1.0;
  bnums(1, 1) = 1;
  bnums(1, 2) = 2;
  bnums(1, 4) = 3;
  bord(1, 1) = 1.0;
  babru(1) = 0.2;
  struct Case {
    const char* what;
    int ispe;
    bool outer, relax;
    double vconv;
  };
  const std::vector<Case> cases = {
      {"inert surface", 0, false, false, 0.0},
      {"inert surface with through-flow, outer side", 0, true, false, 0.3},
      {"global reactions", 2, false, false, 0.0},
      {"global reactions, relaxed", 2, true, true, 0.0},
      {"surface species", 3, false, false, 0.0},
      {"surface species with through-flow", 3, true, false, -0.2},
  };
  brelax(1) = 1.0e15;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    binfo(Binfo::kRelax) = c.relax ? 1 : 0;
    plan_testing::replan();
    Side s = side_of(kHydrogenOnPt.x, 5, kHydrogenOnPt.z);
    s.ispe = c.ispe;
    s.outer = c.outer;
    s.vconv = c.vconv;
    s.imax = 4;  // N2
    s.wb[3] -= 0.01;  // W_b sums to 0.99: the closure row shows
    s.wg = {0.01, 0.25, 0.02, 0.72};
    const std::vector<double> jd0 = {1.0e-3, -2.0e-4, -5.0e-4, 3.0e-4};
    s.jd = jd0;
    std::fill(outw1.w.begin(), outw1.w.end(), 0.0);
    s.call(npde);

    // The production rates the rows must contain.
    std::array<double, 4> grate{};
    if (c.ispe == 2) {
      int iflag = 0;
      tqrcre(4, 0.0, s.cb.data(), s.tb, s.pb, grate.data(), iflag);
    } else if (c.ispe == 3) {
      for (int i = 0; i < 4; ++i) grate[static_cast<std::size_t>(i)] = outw1(Outw1::rate(i + 1));
      EXPECT_NE(grate[0], 0.0);
    }
    const double stef = std::accumulate(grate.begin(), grate.end(), 0.0);
    EXPECT_DOUBLE_EQ(s.stef, stef);
    const double dir = c.outer ? 1.0 : -1.0;
    double sum = 0.0, sumw = 0.0;
    for (int i = 0; i < 4; ++i) {
      sum += dir * jd0[static_cast<std::size_t>(i)];
      sumw += s.wb[static_cast<std::size_t>(i)];
    }
    const double mdot = c.vconv * s.rhob;
    for (int i = 0; i < 4; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const double jd = dir * jd0[k] - s.wb[k] * sum;
      EXPECT_DOUBLE_EQ(s.jd[k], jd) << i;
      // Gas that leaves through the side (outer side, vconv > 0) takes its own composition.
      double row = jd + grate[k] - stef * s.wb[k] + std::min(dir * mdot, 0.0) * (s.wb[k] - s.wg[k]);
      if (c.relax) row *= 1.0e15;
      if (i == 3) row = 1.0 - sumw;
      const double got = s.fbou[static_cast<std::size_t>(locs(Locs::kSpecies) - 1 + i)];
      EXPECT_NEAR(got, row, 1e-12 * std::fabs(row)) << "species " << i + 1;
    }
    EXPECT_DOUBLE_EQ(parin(Parin::kMflux), mdot);
    EXPECT_DOUBLE_EQ(parin(Parin::kStefan), -stef);
  }
  binfo(Binfo::kRelax) = 0;
  plan_testing::replan();
}

TEST_F(ReactingSurface, InconsistentWallTemperatureIsReportedOncePerSide) {
  prepare(kHydrogenOnPt);
  const int npde = layout(0, 4);
  Side s = side_of(kHydrogenOnPt.x, 5, kHydrogenOnPt.z);
  s.tg = 750.0;  // TW of the surface conditions is 800 K
  recio::open(units::kListing, "listing.txt");
  for (int k = 0; k < 3; ++k) s.call(npde);
  s.outer = true;
  for (int k = 0; k < 3; ++k) s.call(npde);
  // The fixed temperature row and the surface chemistry at T_b.
  EXPECT_DOUBLE_EQ(s.fbou[static_cast<std::size_t>(locs(Locs::kT) - 1)], 750.0 - s.tb);
  recio::close(units::kListing);
  const std::string text = testsupport::slurp("listing.txt");
  const std::string line =
      " INCONSISTENT INITIAL VALUE OF BOUNDARY TEMPERATURE WALL TEMPERATURE WILL BE SET EQUAL TO BOUNDARY "
      "TEMPERATURE\n";
  EXPECT_EQ(text, line + line);
}

// ---------------------------------------------------------------- wall energy balance

// Two gas and two surface species of made-up values; the terms worked out by hand:
//   diffusion  5e-4*1e6 + (-2e-3)*(-5e6) - (-1e6)*0.003             =   13500
//   conduction (850 - 900) * 0.06 * 0.4 / 1e-5                       = -120000
//   radiation  -(0.3 + 1e-4*600 - 2e-8*600^2) * sigma * (900^4 - 300^4) = -12963.16804608
//   surface    -(0.004 * 0.2 * (1000*900 - 2e5) + (-0.004) * 0.1 * 5e4) =    -540
//   reaction   -((-6e-4)*1e6 + 3.6e-3*(-5e6))                         =   18600 (listed only)
//   loss       -20 * (900 - 300)                                      =  -12000
//   F = 5e4 - 12000 - 540 - 12963.16804608 - 120000 + 13500 = -82003.16804608,
//   F_T = F / 2e6 / 2e-4 * 0.5 = -102.5039600576
// In counterflow the radiation counts twice. A liquid droplet (POW set to 0, loss -q_s = -150,
// conduction = the face flux 777, no radiation): F_T = -1e6*0.003 + (-2e6)*(-0.003) +
// (-1e6 + 2e6)*0.05 + (-150 + 777) = 53627; a solid particle radiates towards TRAD = 500 K.
TEST_F(ReactingSurface, WallEnergyBalanceByHand) {
  struct Case {
    const char* what;
    int flow, solid, nsspec;
    double ft, qrad, qdif, qcon, pow;
  };
  const std::vector<Case> cases = {
      {"wall", 0, 0, 2, -102.5039600576, -12963.16804608, 13500.0, -120000.0, 5.0e4},
      {"counterflow", -2, 0, 2, -118.7079201152, -2.0 * 12963.16804608, 13500.0, -120000.0, 5.0e4},
      {"liquid droplet", -5, 0, 0, 53627.0, 0.0, 0.0, 777.0, 0.0},
      {"solid particle", -5, 1, 0, 64963.357774336, -11336.357774335998, 0.0, 777.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_blocks();
    binfo(Binfo::kFlow) = c.flow;
    binfo(Binfo::kSolid) = c.solid;
    plan_testing::replan();
    const double pr[9] = {0.3, 1e-4, -2e-8, c.solid == 1 ? 500.0 : 300.0, 5e4, 0.0, 0.0, 0.0, 2e6};
    for (int k = 1; k <= 9; ++k) parrad(k) = pr[k - 1];
    balpha(Balpha::kAlpha) = 20.0;
    // Surface species: h = 1000 T - 2e5 and h = 5e4 (J/kg) in both ranges, M = 0.2 and 0.1 kg/mol.
    bsspec.ihl = 1;
    bsspec.ihsw = 29;
    for (int set : {0, 14}) {
      bsspec.rsspec[static_cast<std::size_t>(set)] = 1000.0;
      bsspec.rsspec[static_cast<std::size_t>(set + 5)] = -2.0e5;
      bsspec.rsspec[static_cast<std::size_t>(set + 7 + 5)] = 5.0e4;
    }
    for (int k = 0; k < 2; ++k) {
      bsspec.rsspec[static_cast<std::size_t>(28 + 3 * k)] = 300.0;
      bsspec.rsspec[static_cast<std::size_t>(29 + 3 * k)] = 1000.0;
      bsspec.rsspec[static_cast<std::size_t>(30 + 3 * k)] = 3000.0;
    }
    bxmolw(1) = 0.2;
    bxmolw(2) = 0.1;
    parin(Parin::kQs) = 150.0;
    parin(Parin::kHs) = -2.0e6;
    parin(Parin::kStefan) = -0.003;
    parin(Parin::kMflux) = 0.05;

    const std::array<double, 2> hib = {1.0e6, -5.0e6}, z = {0.7, 0.3}, grate = {-6e-4, 3.6e-3}, jd = {5e-4, -2e-3};
    const std::array<double, 4> srate = {-0.02, 0.01, 0.004, -0.004};
    double ft = kUnset;
    tqrcrt(2, c.nsspec, 2.0e-4, 1.0e-4, initw.at(1), 900.0, 850.0, 700.0, 1.0, hib.data(), 0.06, -1.0e6, z.data(),
           srate.data(), 0.003, 0.4, 0.0, 777.0, grate.data(), jd.data(), 1.0e-5, ft,
           residual_switches(0, 2, nullptr));
    EXPECT_NEAR(ft, c.ft, 1e-12 * std::fabs(c.ft));
    EXPECT_DOUBLE_EQ(outw1(Outw1::kQt), ft);
    EXPECT_NEAR(outw1(Outw1::kQrad), c.qrad, 1e-12 * std::fabs(c.qrad));
    EXPECT_DOUBLE_EQ(outw1(Outw1::kQdif), c.qdif);
    EXPECT_NEAR(outw1(Outw1::kQcon), c.qcon, 1e-9);
    EXPECT_DOUBLE_EQ(outw1(Outw1::kQpow), c.pow);
    EXPECT_DOUBLE_EQ(parrad(5), c.pow);
    if (c.flow == -5) {
      EXPECT_DOUBLE_EQ(outw1(Outw1::kQwal), -150.0);
      EXPECT_EQ(outw1(Outw1::kQchw), 0.0);
      EXPECT_NEAR(parin(Parin::kQgas), 120000.0, 1e-9);
    } else {
      EXPECT_DOUBLE_EQ(outw1(Outw1::kQwal), -12000.0);
      EXPECT_DOUBLE_EQ(outw1(Outw1::kQchw), -540.0);
      EXPECT_DOUBLE_EQ(outw1(Outw1::kQche), 18600.0);
    }
  }
}

}  // namespace
