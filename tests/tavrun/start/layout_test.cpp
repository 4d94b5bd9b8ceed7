// Layout of the variables of a gas grid point for every flow configuration, and of a
// droplet-interior grid point.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "start/setloc.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun;

// Holds all that setloc returns for one grid point. The counts start at -1, a value no test here
// expects, so a count that setloc left unset makes the comparison fail.
struct Layout {
  std::array<int, 10> words{};  // locs words 1..10
  int npde = -1, nf = -1, ndif = -1, bflag = -1;
  std::array<int, MNPDE> infvar{};
  std::array<std::string, 16> psym;
};

// Runs setloc with the INFO words zero except the three given. The array counts from 0, so info[6]
// is INFO(7) and info[10] is INFO(11).
Layout gas(int flow, int nspec, int energy = 0, int fix = 0) {
  std::array<int, 60> info{};
  info[0] = flow;
  info[6] = energy;
  info[10] = fix;
  Layout l;
  // Flags written by setloc are 0 or 1, so a -7 left after the call marks an entry it did not
  // touch.
  l.infvar.fill(-7);
  auto& w = l.words;
  setloc(info, nspec, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], l.infvar, l.npde, l.nf, l.ndif,
         l.bflag, l.psym, 6);
  return l;
}

TEST(GasLayout, PositionsNamesAndCountsOfEveryConfiguration) {
  struct Case {
    int flow;
    std::array<int, 10> words;  // r p d u T rhov G vt spe npdeg
    int nf;
    // Seven names suffice for the longest row, INFO(1) = -3. Shorter rows leave null pointers at
    // the end, so loops must stop at npdeg.
    std::array<const char*, 7> names;
  };
  // A word of 0 means the flow has no such variable. The species follow the flow variables
  // directly, so the ninth word is npdeg + 1 in every row. For INFO(1) = -2, p stands at 6, T at 5
  // and the species start at 7.
  const Case cases[] = {
      {0, {1, 2, 0, 0, 3, 0, 0, 0, 4, 3}, 2, {"  r(m)  ", "  p(Pa) ", "  T(K)  "}},
      {1, {1, 2, 0, 3, 4, 0, 0, 0, 5, 4}, 1, {"  r(m)  ", "  p(Pa) ", " u(m/s) ", "  T(K)  "}},
      {2, {1, 2, 3, 4, 5, 0, 0, 0, 6, 5}, 2, {"  r(m)  ", "  p(Pa) ", " d(kg,m)", " u(m/s) ", "  T(K)  "}},
      {-1, {1, 2, 0, 0, 4, 3, 0, 0, 5, 4}, 3, {"  r(m)  ", "  p(Pa) ", " rho*v  ", "  T(K)  "}},
      {-5, {1, 2, 0, 0, 4, 3, 0, 0, 5, 4}, 3, {"  r(m)  ", "  p(Pa) ", " rho*v  ", "  T(K)  "}},
      {-4, {1, 2, 0, 3, 4, 0, 0, 0, 5, 4}, 2, {"  r(m)  ", "  p(Pa) ", " v(m/s) ", "  T(K)  "}},
      {-2, {1, 6, 0, 4, 5, 2, 3, 0, 7, 6}, 4,
       {"  r(m)  ", "  J     ", "   G    ", " v(m/s) ", "  T(K)  ", "  p(Pa) "}},
      {-3, {1, 7, 0, 4, 6, 2, 3, 5, 8, 7}, 4,
       {"  r(m)  ", "  J     ", "   G    ", " v(m/s) ", " vt(m/s)", "  T(K)  ", "  p(Pa) "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("INFO(1) = " + std::to_string(c.flow));
    const Layout l = gas(c.flow, 10);
    EXPECT_EQ(l.words, c.words);
    const int npdeg = c.words[9];
    // The ten species enter npde but neither nf nor ndif. INFO(1) = -2 has npdeg 6 and so npde 16,
    // with nf 4 and ndif 2.
    EXPECT_EQ(l.npde, npdeg + 10);
    EXPECT_EQ(l.nf, c.nf);
    EXPECT_EQ(l.ndif, npdeg - c.nf);
    EXPECT_EQ(l.bflag, 1);
    for (int k = 1; k <= npdeg; ++k) EXPECT_EQ(l.psym[k - 1], c.names[k - 1]) << "position " << k;
    for (int k = 1; k <= l.npde; ++k) EXPECT_EQ(l.infvar[k - 1], 0) << k;
    EXPECT_EQ(l.infvar[l.npde], -7);  // nothing written beyond NPDE
  }
}

// The output estimate of both programs counts the variables ahead of the species as the layout
// places them, for every flow configuration.
TEST(GasLayout, FlowVariablesOfTheOutputEstimate) {
  namespace flow = pub::flow;
  // Taking off the nine species leaves the flow variables. Both fix values run because fixing may
  // shift a variable between nf and ndif but must not change the total.
  for (int f : {flow::kCompressible, flow::kShock, flow::kNoMomentum, flow::kFlatFlame, flow::kCounterflow,
                flow::kRotatingPlate, flow::kPipe, flow::kDroplet})
    for (int fix : {0, 1}) EXPECT_EQ(gas(f, 9, 0, fix).npde - 9, pub::flow_variables(f)) << f << ' ' << fix;
}

TEST(GasLayout, FixingOptionAddsOneAlgebraicVariableInCounterflowOnly) {
  // Fixing moves one variable from ndif to nf, 4 becoming 5, while each position stays where it
  // was.
  for (int flow : {-2, -3}) {
    const Layout free = gas(flow, 5, 0, 0);
    const Layout fixed = gas(flow, 5, 0, 3);
    EXPECT_EQ(free.nf, 4);
    EXPECT_EQ(fixed.nf, 5);
    EXPECT_EQ(fixed.ndif, free.ndif - 1);
    EXPECT_EQ(fixed.words, free.words);
  }
  // Other flows ignore the option, whatever its sign.
  EXPECT_EQ(gas(-1, 5, 0, -1).nf, 3);
  EXPECT_EQ(gas(0, 5, 0, 2).nf, 2);
}

// From INFO(7) = 2 on, enthalpy takes the place of the temperature and its infvar entry becomes 1.
// The values 1 and 3 alone clear bflag.
TEST(GasLayout, EnergyFormulation) {
  struct Case {
    int energy;
    const char* name;
    int flag;
    int bflag;
  };
  const Case cases[] = {
      {0, "  T(K)  ", 0, 1}, {1, "  T(K)  ", 0, 0}, {2, " H(J/kg)", 1, 1}, {3, " H(J/kg)", 1, 0}, {4, " H(J/kg)", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("INFO(7) = " + std::to_string(c.energy));
    const Layout l = gas(-2, 3, c.energy);
    EXPECT_EQ(l.psym[4], c.name);
    EXPECT_EQ(l.bflag, c.bflag);
    for (int k = 1; k <= l.npde; ++k) EXPECT_EQ(l.infvar[k - 1], k == 5 ? c.flag : 0) << k;
  }
}

TEST(GasLayout, WithoutSpeciesThePointHoldsTheGlobalsOnly) {
  // The species word is still npdeg + 1 = 4, one past the last variable, so it names nothing in
  // this point.
  const Layout l = gas(0, 0);
  EXPECT_EQ(l.npde, 3);
  EXPECT_EQ(l.words[8], 4);
}

class GasLayoutUnknownCase : public testsupport::InTempDir {};

TEST_F(GasLayoutUnknownCase, StopsWithTheLayoutMessage) {
  // The accepted flows run from -5 to 2, and these two values lie just outside either end.
  for (int flow : {3, -6}) {
    SCOPED_TRACE(flow);
    EXPECT_EXIT(
        {
          recio::open(6, "listing.txt");
          gas(flow, 4);
        },
        ::testing::ExitedWithCode(recio::kExitFault), "");
    const std::string listing = testsupport::slurp("listing.txt");
    EXPECT_EQ(listing, "  Fatal Error in SETLOC, Unknown Case\n");
  }
}

TEST(DropletLayout, TwoLiquidSpecies) {
  for (int energy : {0, 2}) {
    SCOPED_TRACE(energy);
    std::array<int, 60> info{};
    info[0] = -5;
    info[6] = energy;
    std::array<int, 10> w{};
    std::array<int, 208> infvarp;
    infvarp.fill(-7);
    std::array<std::string, 8> psym;
    int npdep = 0, nfp = 0, ndifp = 0;
    setlop(info, 2, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], infvarp, npdep, nfp, ndifp, psym);
    // Words r, p, rho, v, m_drop, rhovd, Peclet, T|H, first species, NPDEGP.
    EXPECT_EQ(w, (std::array<int, 10>{1, 3, 4, 2, 5, 6, 7, 8, 9, 8}));
    // Eight variables and two species make ten; nfp and ndifp, 7 + 1, cover only the eight.
    EXPECT_EQ(npdep, 10);
    EXPECT_EQ(nfp, 7);
    EXPECT_EQ(ndifp, 1);
    const std::array<std::string, 8> names = {"  r(m)  ", " v(m/s) ", "  p(Pa) ", " rho    ",
                                              " m_drop ", " rhovd  ", " Peclet ", energy > 1 ? " H(J/kg)" : "  T(K)  "};
    EXPECT_EQ(psym, names);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(infvarp[k - 1], k == 8 && energy > 1 ? 1 : 0) << k;
    EXPECT_EQ(infvarp[10], -7);
  }
}

class RunFileLayout : public testsupport::InTempDir {};

// The hydrogen/air flat flame laid out into the shared blocks as the driver does it.
TEST_F(RunFileLayout, FlatFlameOfTheHydrogenAirRunFile) {
  testsupport::spit("fort.3", testsupport::slurp(runtest::fixture()));
  const auto counts = runtest::read_runfile();
  recio::close(3);
  int npde = 0, nf = 0, ndif = 0, bflag = 0;
  // The run file must be read first, since INFO and the species count both come from it.
  setloc(binfo.info, counts.nspec, locs(1), locs(2), locs(3), locs(4), locs(5), locs(6), locs(7), locs(8),
         locs(9), locs(10), vardef.w, npde, nf, ndif, bflag, bpsym.names, 6);
  // Four flow variables and ten species make 14. The four split into nf 3 and ndif 1, and the
  // species begin at 5.
  EXPECT_EQ(npde, 14);
  EXPECT_EQ(nf, 3);
  EXPECT_EQ(ndif, 1);
  EXPECT_EQ(bflag, 1);
  EXPECT_EQ(locs(9), 5);
  EXPECT_EQ(locs(10), 4);
  EXPECT_EQ(locs(14), 0);  // the reader's geometry exponent stays
  EXPECT_EQ(bpsym(3), " rho*v  ");
  EXPECT_EQ(bpsym(4), "  T(K)  ");
}

}  // namespace
