// Counterflow runs through both programs: every boundary combination of the options on a coarse
// cold flow either ends normally or is refused by the preprocessor with its message; the forms
// with both velocities given meet the outer velocity; the example ignites by its uniform source
// and burns at its strain rate; the strain rate stepped by restarts goes on burning; a state that
// runs away ends the run with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "killed_run.hpp"
#include "recio/recio.hpp"
#include "profile_block.hpp"
#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "h2-counterflow";

// The example's keyword file with the grid words it first had: regrids after every step
// (ReGrid 1) skipped where the grid resolves the profiles (GridKeep 1), upwind convection. The
// forms below were found with them.
std::string former_example() {
  std::string inp = testsupport::slurp(kExample / "INP");
  for (const auto& [now, then] : std::vector<std::pair<std::string, std::string>>{
           {"ReGrid  4 ", "ReGrid  1 "}, {"GridK   2 ", "GridK   1 "}, {"Convec  2 ", ""}}) {
    const auto at = inp.find(now);
    if (at != std::string::npos) inp.replace(at, now.size(), then);
  }
  return inp;
}
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
// Restart block of the example stepped by restarts to 704 1/s (42 points, time 0.2486 s).
const fs::path kBurning704 = fs::path(RF_TAVRUN_DATA_DIR) / "h2-counterflow-704.29";

// Strain rate, air-side J and fuel mass flux of the example (its README); the air's velocity of
// its form with both velocities given.
constexpr double kStrain = 200.0, kPhi = -4.688e4, kFuelFlux = 3.044, kAirVelocity = -3.76;

std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
std::string right(std::string s, std::size_t n) {
  if (s.size() < n) s.insert(0, n - s.size(), ' ');
  return s;
}
// Option fields of ten columns: the name in six, the value in three.
std::string options(const std::vector<std::pair<std::string, int>>& words) {
  std::string s;
  int n = 0;
  for (const auto& [name, value] : words) {
    s += pad(name, 6) + right(std::to_string(value), 3) + ' ';
    if (++n % 7 == 0) s += '\n';
  }
  return s + '\n';
}
std::string entry(const std::string& name, const std::string& value) { return pad(name, 9) + right(value, 10) + '\n'; }
std::string cond(const std::string& key, const std::string& value) { return pad(key, 5) + right(value, 10) + '\n'; }

// Entries of a boundary block beyond its state: "" leaves the entry out.
struct Stream {
  Stream(std::string v = "", std::string phi = "", std::string g = "", std::string freq = "", std::string fac = "",
         std::string t = "300.0")
      : v(std::move(v)), phi(std::move(phi)), g(std::move(g)), freq(std::move(freq)), fac(std::move(fac)),
        t(std::move(t)) {}
  std::string v, phi, g, freq, fac, t;
};

// The entries of a stream that are given.
std::string extras(const Stream& s) {
  std::string e;
  if (!s.v.empty()) e += entry("v", s.v);
  if (!s.phi.empty()) e += entry("PHI", s.phi);
  if (!s.g.empty()) e += entry("G", s.g);
  if (!s.freq.empty()) e += entry("FREQ", s.freq);
  if (!s.fac.empty()) e += entry("FAC", s.fac);
  return e;
}

// A cold counterflow of the example's streams on 11 points: H2/N2 against air, 2 cm.
std::string cold_inp(const std::vector<std::pair<std::string, int>>& words, const Stream& left, const Stream& rightside,
                     const std::string& end) {
  return "OPTIONS\n" + options(words) + "END\nGAS PHASE SPECIES\nH2       O2       H2O      H        O        OH       " +
         "HO2      \nH2O2     AR       N2       \nEND\nLeft boundary\n" + entry("P", "1.01325") + entry("T", left.t) +
         entry("H2", "0.5") + entry("N2", "0.5") + extras(left) + "END\nRight boundary\n" + entry("P", "1.01325") +
         entry("T", rightside.t) + entry("O2", "0.21") + entry("N2", "0.79") + extras(rightside) + "END\nConditions\n" +
         cond("GE", "0.") + cond("NG", "11.") + cond("RI", "0.") + cond("RO", "2.0E-2") + cond("TE", end) +
         cond("NT", "3.") + cond("STEP", "1.0E-7") + cond("SIGM", "1.0E-3") + cond("RMAX", "1.0E-2") +
         cond("WFT", "1.") + cond("WFr", "0.3") + "END\n";
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class Counterflow : public testsupport::InTempDir {
 protected:
  // The data bases and mechanism of the example, `inp`, and the preprocessor: its listing.
  // `status`: the preprocessor's exit status expected (3 after its ABNORMAL END); `mec` a
  // mechanism of its own instead of the example's.
  std::string prepare(const std::string& inp, int status = 0, const std::string& mec = "") {
    for (const char* f : {"MEC", "MOLNEW", "THERMO"})
      fs::copy_file(kExample / f, fs::current_path() / f, fs::copy_options::overwrite_existing);
    if (!mec.empty()) testsupport::spit("MEC", mec);
    testsupport::spit("INP", inp);
    const int rc = std::system((kTavinp + " > tavinp.out").c_str());
    EXPECT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), status);
    return testsupport::slurp("tavinp.out");
  }
  // A folder of its own below the test's folder, made the current one.
  fs::path enter(const std::string& name) {
    const fs::path sub = dir() / name;
    fs::create_directory(sub);
    fs::current_path(sub);
    return sub;
  }
  // The solver's listing; it must end with `status`.
  std::string solve(int status = recio::kExitNormal) {
    const int rc = std::system((kTavrun + " > tavrun.out").c_str());
    EXPECT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), status);
    return testsupport::slurp("tavrun.out");
  }
  // The values of `name` in the last output step of the result table.
  static std::vector<double> last(const std::string& name) {
    const testsupport::ResultTable t = testsupport::read_result_table("fort.87");
    const auto steps = t.steps();
    std::vector<double> v;
    if (steps.empty()) return v;
    for (const auto& row : steps.back()) v.push_back(row[t.column(name)]);
    return v;
  }
};

using Words = std::vector<std::pair<std::string, int>>;

// Each combination the counterflow options offer, in a folder of its own, with the default
// convection terms: it runs, or the preprocessor or (for a start profile) the solver refuses it.
TEST_F(Counterflow, EveryBoundaryCombinationRunsOrIsRefused) {
  const Words base = {{"Impuls", -2}, {"T_in", 1}, {"T_out", 1},  {"PCon", 1},
                      {"FuSo", 2},    {"Extr", 2}, {"Profil", 1}};
  auto with = [&](Words w) {
    Words all = base;
    all.insert(all.end(), w.begin(), w.end());
    return all;
  };
  const std::string phi = "-4.688E4", fuel = "3.044";
  const Stream inflow{fuel}, air{"", phi}, air_velocity{"-4.4"}, plug_air{"-4.4", "", "0."};
  struct Case {
    const char* what;
    Words words;
    Stream left, rightside;
    std::string end;
    // Refused: the combination the message names; "" for a run that ends normally.
    const char* refused;
    // Run: what the last output shows at the last point (v the outer velocity, J, G).
    enum { kJ, kVelocity, kPlug, kAny } outer;
    // Refused by the solver at the start: the beginning of its message; "" for none.
    const char* solver_refused = "";
  };
  const std::vector<Case> cases = {
      {"J given", with({{"InnerB", 1}, {"v_in", 1}, {"J_out", 1}}), inflow, air, "2.0E-3", "", Case::kJ},
      // G of both streams for the start profile, that of the inner one also its condition.
      {"J given, inner G given", with({{"InnerB", 1}, {"v_in", 1}, {"G_in", 1}, {"J_out", 1}}),
       {fuel, "", "277.0"}, {"", phi, "200.0"}, "2.0E-3", "", Case::kJ},
      // A plug-flow nozzle without a G: its G is 0, the air side's start G that of potential flow (at
      // G = 0 its row rho*G^2 + J had a double root: "IERR from NLSOL1 in CONIVA = 1" at t = 0).
      {"J given, inner G given without a G", with({{"InnerB", 1}, {"v_in", 1}, {"G_in", 1}, {"J_out", 1}}), inflow,
       air, "2.0E-3", "", Case::kJ},
      {"both velocities, inner G given without a G", with({{"InnerB", 1}, {"v_in", 1}, {"v_out", 1}, {"G_in", 1}}),
       inflow, air_velocity, "2.0E-2", "", Case::kVelocity},
      {"J and outer G given", with({{"InnerB", 1}, {"v_in", 1}, {"G_out", 1}, {"J_out", 1}}), inflow,
       {"", phi, "200.0"}, "2.0E-3", "", Case::kJ},
      {"J given, species fixed at the outer nozzle", with({{"InnerB", 1}, {"v_in", 1}, {"J_out", 1}, {"w_out", 1}}),
       inflow, air, "2.0E-3", "", Case::kJ},
      {"oscillating J", with({{"InnerB", 1}, {"v_in", 1}, {"J_out", 2}}), inflow, {"", phi, "", "100.", "0.1"},
       "2.0E-3", "", Case::kAny},
      {"oscillating inflow", with({{"InnerB", 1}, {"v_in", 2}, {"J_out", 1}}), {fuel, "", "", "100.", "0.1"}, air,
       "2.0E-3", "", Case::kJ},
      {"J at a symmetry plane", with({{"J_out", 1}}), {}, air, "2.0E-3", "", Case::kJ},
      {"both velocities", with({{"InnerB", 1}, {"v_in", 1}, {"v_out", 1}}), inflow, air_velocity, "2.0E-2", "",
       Case::kVelocity},
      {"plug flow from both nozzles", with({{"InnerB", 1}, {"v_in", 1}, {"v_out", 1}, {"G_in", 1}, {"G_out", 1}}),
       {fuel, "", "0."}, plug_air, "2.0E-2", "", Case::kPlug},
      {"outer velocity at a symmetry plane", with({{"v_out", 1}}), {}, air_velocity, "2.0E-2", "",
       Case::kVelocity},
      {"both velocities without the outer one", with({{"InnerB", 1}, {"v_in", 1}, {"v_out", 1}}), inflow, {},
       "2.0E-2", "v_outer 1 without v in the right boundary", Case::kAny},
      {"outer velocity and J", with({{"InnerB", 1}, {"v_in", 1}, {"v_out", 1}, {"J_out", 1}}), inflow,
       {"-4.4", phi}, "2.0E-3", "v_outer 1 with J_outer 1", Case::kAny},
      // The fitted terms with J following the outer velocity: the stagnation plane moves over points.
      {"both velocities, fitted convection", with({{"InnerB", 1}, {"v_in", 1}, {"v_out", 1}, {"Convec", 1}}), inflow,
       air_velocity, "2.0E-2", "", Case::kVelocity},
      {"plug flow from both nozzles, fitted convection",
       with({{"InnerB", 1}, {"v_in", 1}, {"v_out", 1}, {"G_in", 1}, {"G_out", 1}, {"Convec", 1}}), {fuel, "", "0."},
       plug_air, "2.0E-2", "", Case::kPlug},
      {"outer velocity at a symmetry plane, fitted convection", with({{"v_out", 1}, {"Convec", 1}}), {},
       air_velocity, "2.0E-2", "", Case::kVelocity},
      // The start profile would take v as an inflow that the symmetry plane does not have.
      {"outer velocity at a symmetry plane, v in the left boundary", with({{"v_out", 1}}), inflow, air_velocity,
       "2.0E-2", "v of the left boundary with v_outer 1 at a symmetry plane (InnerBou 0)", Case::kAny},
      {"inner mass flux and J", with({{"InnerB", 1}, {"v_in", 1}, {"J_in", 1}, {"J_out", 1}}), inflow, air,
       "2.0E-3", "v_inner 1 with J_inner 1", Case::kAny},
      {"inner J", with({{"InnerB", 1}, {"J_in", 1}, {"v_out", 1}}), {"", phi}, air_velocity, "2.0E-3", "J_inner 1",
       Case::kAny},
      {"nozzle without its mass flux", with({{"InnerB", 1}, {"J_out", 1}}), {}, air, "2.0E-3",
       "InnerBou 1 without v_inner", Case::kAny},
      {"inner G at a symmetry plane", with({{"G_in", 1}, {"J_out", 1}}), {}, air, "2.0E-3",
       "G_inner 1 at a symmetry plane (InnerBou 0)", Case::kAny},
      {"oscillating inflow at a symmetry plane", with({{"v_in", 2}, {"J_out", 1}}), {fuel, "", "", "100.", "0.1"},
       air, "2.0E-3", "v_inner 2 at a symmetry plane (InnerBou 0)", Case::kAny},
      {"no condition for J", with({{"InnerB", 1}, {"v_in", 1}}), inflow, air, "2.0E-3", "J_outer 0 without v_outer",
       Case::kAny},
      {"outer G alone", with({{"InnerB", 1}, {"v_in", 1}, {"G_out", 1}}), inflow, {"", "", "200.0"}, "2.0E-3",
       "J_outer 0 without v_outer", Case::kAny},
      // The flame position holding J needs the profile of a flame; a start profile is refused.
      {"flame held by a species", with({{"InnerB", 1}, {"v_in", 1}, {"Fix", 1}}), inflow, {}, "2.0E-3", "",
       Case::kAny, " COUNTERFLOW WITH FIX 1 NEEDS THE PROFILE OF A FLAME"},
      {"flame held by the temperature of a hot stream", with({{"InnerB", 1}, {"v_in", 1}, {"Fix", -1}}),
       {fuel, "", "", "", "", "1000.0"}, {}, "2.0E-3", "", Case::kAny,
       " COUNTERFLOW WITH FIX -1 NEEDS THE PROFILE OF A FLAME"},
      {"J of 0 (no strain)", with({{"InnerB", 1}, {"v_in", 1}, {"J_out", 1}}), inflow, {}, "2.0E-3", "", Case::kAny},
      {"flame position and both velocities", with({{"InnerB", 1}, {"v_in", 1}, {"v_out", 1}, {"Fix", 1}}), inflow,
       air_velocity, "2.0E-3", "Fix 1 with v_outer 1", Case::kAny},
      {"flame position and oscillating J", with({{"InnerB", 1}, {"v_in", 1}, {"J_out", 2}, {"Fix", 1}}), inflow,
       {"", phi, "", "100.", "0.1"}, "2.0E-3", "Fix 1 with J_outer 2", Case::kAny},
      {"temperature mark between streams of one temperature", with({{"InnerB", 1}, {"v_in", 1}, {"Fix", -1}}),
       inflow, {}, "2.0E-3", "Fix -1 with both streams at one temperature", Case::kAny},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter("case" + std::to_string(++n));
    const std::string prep = prepare(cold_inp(c.words, c.left, c.rightside, c.end), *c.refused ? 3 : 0);
    if (*c.refused) {
      const std::size_t at = prep.find("ERROR - Counterflow boundary conditions " + std::string(c.refused) + " refused");
      EXPECT_NE(at, std::string::npos) << prep;
      EXPECT_NE(prep.find("Use ", at), std::string::npos);
      EXPECT_NE(prep.find("ABNORMAL END", at), std::string::npos);
      fs::current_path(dir());
      continue;
    }
    const std::string listing = solve(*c.solver_refused ? recio::kExitRefused : recio::kExitNormal);
    EXPECT_EQ(count(listing, "PROBLEM NOT SOLVABLE"), 0u);
    if (*c.solver_refused) {
      EXPECT_NE(listing.find(c.solver_refused), std::string::npos) << testsupport::tail(listing, 2000);
      EXPECT_NE(listing.find("AND RESTART THE BURNING FLAME WITH FIX"), std::string::npos);
      EXPECT_NE(listing.find("ABNORMAL END"), std::string::npos);
      fs::current_path(dir());
      continue;
    }
    const std::vector<double> v = last("v(m/s)"), j = last("J"), g = last("G");
    if (count(listing, "CONGRATULATIONS: NORMAL END") != 1 || v.empty()) {
      ADD_FAILURE() << testsupport::tail(listing, 2000);
      fs::current_path(dir());
      continue;
    }
    switch (c.outer) {
      case Case::kJ:
        EXPECT_DOUBLE_EQ(j.back(), kPhi);
        break;
      case Case::kVelocity:
        EXPECT_NEAR(v.back(), -4.4, 0.01 * 4.4);
        EXPECT_LT(j.back(), 0.0);
        break;
      case Case::kPlug:
        EXPECT_NEAR(v.back(), -4.4, 0.01 * 4.4);
        EXPECT_EQ(g.back(), 0.0);
        EXPECT_EQ(g.front(), 0.0);
        EXPECT_LT(j.back(), 0.0);
        break;
      case Case::kAny:
        break;
    }
    fs::current_path(dir());
  }
}

// The largest difference of the profile (ra, ya) from the profile (rb, yb), interpolated linearly
// between its points, over the points of the first.
double largest_difference(const std::vector<double>& ra, const std::vector<double>& ya, const std::vector<double>& rb,
                          const std::vector<double>& yb) {
  double largest = 0.0;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    const auto above = std::upper_bound(rb.begin(), rb.end() - 1, ra[i]);
    const auto k = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(above - rb.begin(), 1, std::ssize(rb) - 1));
    const double w = (ra[i] - rb[k - 1]) / (rb[k] - rb[k - 1]);
    largest = std::max(largest, std::fabs(ya[i] - (yb[k - 1] + w * (yb[k] - yb[k - 1]))));
  }
  return largest;
}

// The example with the fitted convection (Convec 1) on its 31 start points: the velocities of the
// start profile are those of the inflow up to the mixing layer and zero beyond, from which the
// fitted values are found consistent (the Newton solver's code 0, not 3), and the first 0.1 ms
// run.
TEST_F(Counterflow, ExampleStartsWithFittedConvection) {
  std::string inp = former_example();
  const auto at = inp.find("GridK   1 ");
  ASSERT_NE(at, std::string::npos);
  inp.insert(at + 10, "Convec  1 ");
  const auto te = inp.find("TE       1.0E-2");
  ASSERT_NE(te, std::string::npos);
  inp.replace(te, 15, cond("TE", "1.0E-4").substr(0, 15));
  prepare(inp);
  const std::string listing = solve();
  EXPECT_EQ(count(listing, "IERR from NLSOL1 in CONIVA = 3"), 0u);
  EXPECT_GE(count(listing, "IERR from NLSOL1 in CONIVA = 0"), 1u);
  ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(listing, 2000);
  const std::vector<double> j = last("J"), v = last("v(m/s)"), rho = last("rho (kg/m3)");
  ASSERT_FALSE(v.empty());
  EXPECT_DOUBLE_EQ(j.back(), kPhi);
  EXPECT_NEAR(v.front() * rho.front(), kFuelFlux, 1e-3 * kFuelFlux);
  // The fitted terms stay in force after the start: the temperature profile at 0.1 ms differs
  // from that of the upwind terms (Convec 0) by several kelvin where the streams mix (by some
  // microkelvin were the run upwind after its upwind consistent solve).
  const std::vector<double> r_fitted = last("r(m)"), t_fitted = last("T(K)");
  enter("upwind");
  std::string upwind = inp;
  upwind.erase(upwind.find("Convec  1 "), 10);
  prepare(upwind);
  ASSERT_EQ(count(solve(), "CONGRATULATIONS: NORMAL END"), 1u);
  const std::vector<double> r_upwind = last("r(m)"), t_upwind = last("T(K)");
  ASSERT_GE(r_upwind.size(), 2u);
  const auto [t_min, t_max] = std::minmax_element(t_upwind.begin(), t_upwind.end());
  EXPECT_GT(largest_difference(r_fitted, t_fitted, r_upwind, t_upwind), 0.02 * (*t_max - *t_min));
}

// A gas of nitrogen and oxygen without chemistry: a mechanism whose one reaction has no rate.
const std::string kInertMechanism =
    "MECHANISM  inert\nO2      +N2      =O2      +N2                 0.000E+00    0.0       0.0\nEND\nCOLL\nEND\n";

// Nitrogen with the mole fraction `o2` of oxygen from each nozzle (1 atm, 300 K, 2 cm apart) on a
// fixed grid of `ng` points, to the end time `te` with `nt` outputs.
std::string inert_inp(const std::vector<std::pair<std::string, int>>& words, const std::string& o2_left,
                      const Stream& left, const Stream& rightside, const std::string& ng, const std::string& te,
                      const std::string& nt) {
  auto gas = [](const std::string& o2) {
    if (o2.empty()) return entry("N2", "1.0");
    return entry("O2", o2) + entry("N2", recio::fmt("(F6.4)", 1.0 - std::stod(o2)));
  };
  return "OPTIONS\n" + options(words) + "END\nGAS PHASE SPECIES\nO2       N2       \nEND\nLeft boundary\n" +
         entry("P", "1.01325") + entry("T", "300.0") + gas(o2_left) + extras(left) + "END\nRight boundary\n" +
         entry("P", "1.01325") + entry("T", "300.0") + gas("") + extras(rightside) + "END\nConditions\n" +
         cond("GE", "0.") + cond("NG", ng) + cond("RI", "0.") + cond("RO", "2.0E-2") + cond("TE", te) +
         cond("NT", nt) + cond("STEP", "1.0E-7") + cond("SIGM", "1.0E-3") + cond("RMAX", "1.0E-2") +
         cond("WFT", "1.") + cond("WFr", "0.3") + "END\n";
}

// The example as it stands: the uniform source ignites the mixture, the source's end does not
// stop the integration, the flame burns at about 2000 K at 2 ms (with a nozzle cell of twice its
// mass the flame peaked at 1114 K then), and it burns at the example's strain rate (its README).
// Its settled peak temperature (the top of the cubic through the hottest points, a little above
// the hottest point) lies within twice its stated grid error of the grid limit, 1908.3 K (the
// example on 100 and 199 points, extrapolated).
TEST_F(Counterflow, ExampleIgnitesAndBurnsAtItsStrainRate) {
  prepare(testsupport::slurp(kExample / "INP"));
  const std::string listing = solve();
  ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(listing, 2000);
  EXPECT_EQ(count(listing, "PROBLEM NOT SOLVABLE"), 0u);
  const testsupport::ResultTable table = testsupport::read_result_table("fort.87");
  bool early = false;
  for (const auto& step : table.steps()) {
    if (std::fabs(step.front()[table.column("Time (s)")] - 2.0e-3) > 1e-5) continue;
    early = true;
    double peak = 0.0;
    for (const auto& row : step) peak = std::max(peak, row[table.column("T(K)")]);
    EXPECT_NEAR(peak, 2000.0, 60.0);
  }
  EXPECT_TRUE(early) << "no output at 2 ms";
  const std::vector<double> t = last("T(K)"), j = last("J"), rho = last("rho (kg/m3)"), v = last("v(m/s)");
  ASSERT_FALSE(t.empty());
  double tmax = 0.0;
  for (double x : t) tmax = std::max(tmax, x);
  EXPECT_NEAR(std::sqrt(-j.back() / rho.back()), kStrain, 0.5);
  EXPECT_NEAR(v.front() * rho.front(), kFuelFlux, 1e-3 * kFuelFlux);
  double stated = NAN, error = NAN;
  std::istringstream in(testsupport::slurp("fort.88"));
  for (std::string word, name, unit; in >> word;)
    if (word == "quantity" && in >> name >> unit && name == "T_max") in >> stated >> error;
  EXPECT_GE(stated, tmax);
  EXPECT_GT(error, 0.0);
  EXPECT_LT(stated - tmax, error);
  EXPECT_LT(std::fabs(stated - 1908.3), 2.0 * error) << stated << " " << error;
}

// The options of a flow of nitrogen and oxygen between two nozzles, the inner one giving its mass
// flux: no regrids, no source.
Words inert_words(const Words& more) {
  Words w = {{"Impuls", -2}, {"InnerB", 1}, {"v_in", 1}, {"T_in", 1},  {"T_out", 1},
             {"PCon", 1},    {"FuSo", 2},   {"Extr", 2}, {"Profil", 1}, {"RevSim", 1}};
  w.insert(w.end(), more.begin(), more.end());
  return w;
}

// A step of the inflow composition through the half cell of the inner nozzle. Nitrogen flows
// evenly (no strain, J = 0) at 1 m/s from the inner nozzle to the outer one, on 21 points; the run
// restarted from it with 10 % oxygen (by volume) in the gas of the inner nozzle holds between the
// nozzles, at each output until the front reaches the other nozzle, the oxygen that the inflow
// brought, m*w_in*(t - t0): the analytic balance, met to 0.2 %. A nozzle cell of twice its mass
// takes the oxygen in late (5 to 13 % short), and so does one that also sends gas out into the
// next point while its nozzle's gas flows in (10 to 20 %).
TEST_F(Counterflow, NozzleCellTakesInAStepOfTheInflowComposition) {
  const Words words = inert_words({{"J_out", 1}});
  const std::string flux = "1.1375";  // kg/(m2 s)
  const Stream inflow{flux, "", "0."}, outflow{"", "0.", "0."};
  const fs::path uniform = enter("uniform");
  prepare(inert_inp(words, "", inflow, outflow, "21.", "1.0E-4", "2."), 0, kInertMechanism);
  ASSERT_EQ(count(solve(), "CONGRATULATIONS: NORMAL END"), 1u);
  enter("step");
  prepare(inert_inp(words, "0.1", inflow, outflow, "21.", "1.01E-2", "6."), 0, kInertMechanism);
  testsupport::spit("fort.3", testsupport::slurp("fort.3") + testsupport::slurp(uniform / "fort.29"));
  ASSERT_EQ(count(solve(), "CONGRATULATIONS: NORMAL END"), 1u);
  const double mo2 = 31.9988, mn2 = 28.0134;
  const double w_in = 0.1 * mo2 / (0.1 * mo2 + 0.9 * mn2);
  const testsupport::ResultTable table = testsupport::read_result_table("fort.87");
  const std::size_t time = table.column("Time (s)"), r = table.column("r(m)"), rho = table.column("rho (kg/m3)"),
                    w = table.column("w_O2");
  const auto steps = table.steps();
  ASSERT_FALSE(steps.empty());
  const double t0 = steps.front().front()[time];
  int checked = 0;
  for (const auto& step : steps) {
    const double t = step.front()[time];
    if (t < t0 + 1e-3) continue;
    SCOPED_TRACE(t);
    double oxygen = 0.0;
    for (std::size_t i = 1; i < step.size(); ++i)
      oxygen += 0.5 * (step[i][r] - step[i - 1][r]) * (step[i][rho] * step[i][w] + step[i - 1][rho] * step[i - 1][w]);
    const double brought = std::stod(flux) * w_in * (t - t0);
    EXPECT_NEAR(oxygen, brought, 0.01 * brought);
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

// Plug flow (G = 0 at a nozzle) of nitrogen against nitrogen on fixed even grids of 21, 41 and
// 81 points, the radial momentum row balanced at the faces (Convec 2): what the strain sets, the
// velocity at the outer nozzle with J given or J with both velocities given, converges with an
// observed order of at least 1.8, and the stagnation plane lies within 0.05 % of its place on 81
// points already on 21. With the row's terms at the point (Convec 1), whose upwind side takes over
// between the nozzle and the stagnation plane, the order is 1.0 to 1.1 and the plane 1 to 2 % off.
TEST_F(Counterflow, PlugFlowConvergesAtSecondOrder) {
  struct Case {
    const char* what;
    Words words;
    Stream right;
    const char* strained;  // the column of what the strain sets, at the outer nozzle
  };
  const std::vector<Case> cases = {
      {"plug flow from the inner nozzle, J given", inert_words({{"G_in", 1}, {"J_out", 1}, {"Convec", 2}}),
       {"", "-4.688E4", "200."}, "v(m/s)"},
      {"plug flow from both nozzles", inert_words({{"G_in", 1}, {"v_out", 1}, {"G_out", 1}, {"Convec", 2}}),
       {"-4.0", "", "0."}, "J"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    std::vector<double> strained, plane;
    for (const char* ng : {"21", "41", "81"}) {
      enter("case" + std::to_string(n) + "-" + ng);
      prepare(inert_inp(c.words, "", {"1.692", "", "0."}, c.right, ng + std::string("."), "5.0E-2", "3."), 0,
              kInertMechanism);
      ASSERT_EQ(count(solve(), "CONGRATULATIONS: NORMAL END"), 1u);
      const std::vector<double> r = last("r(m)"), v = last("v(m/s)"), q = last(c.strained);
      ASSERT_FALSE(v.empty());
      strained.push_back(q.back());
      for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] > 0.0 && v[i] <= 0.0) {
          plane.push_back(r[i - 1] - v[i - 1] * (r[i] - r[i - 1]) / (v[i] - v[i - 1]));
          break;
        }
      fs::current_path(dir());
    }
    ASSERT_EQ(plane.size(), 3u);
    const double d1 = strained[0] - strained[1], d2 = strained[1] - strained[2];
    EXPECT_GT(d1 * d2, 0.0);
    EXPECT_GE(std::log2(d1 / d2), 1.8) << strained[0] << " " << strained[1] << " " << strained[2];
    EXPECT_NEAR(plane[0], plane[2], 5e-4 * plane[2]);
  }
}

// The example's streams as plug flow from both nozzles at the strain rate of 1100 1/s (H2/N2 with
// v = 9.306 kg/(m2 s) against air at -11.008 m/s, G = 0 at both), Convec 2, on `ng` points to the end
// time `te`; `more` options and the formatted conditions `extra` added.
std::string plug_flame_inp(const std::vector<std::pair<std::string, int>>& more, const std::string& ng,
                           const std::string& te, const std::string& extra) {
  std::vector<std::pair<std::string, int>> words = {
      {"Impuls", -2}, {"InnerB", 1}, {"v_in", 1}, {"v_out", 1},  {"G_in", 1},  {"G_out", 1},  {"T_in", 1},
      {"T_out", 1},   {"PCon", 1},   {"FuSo", 2}, {"RevSim", 1}, {"Extr", 2}, {"Profil", 1}, {"Convec", 2}};
  words.insert(words.end(), more.begin(), more.end());
  std::string inp = cold_inp(words, {"9.306", "", "0."}, {"-11.008", "", "0."}, te);
  const std::string eleven = cond("NG", "11.");
  inp.replace(inp.find(eleven), eleven.size(), cond("NG", ng));
  inp.insert(inp.rfind("END\n"), extra);
  return inp;
}

// The cubic through the points k..k+3 of (x, y) at z.
double cubic(const std::vector<double>& x, const std::vector<double>& y, std::size_t k, double z) {
  double s = 0.0;
  for (std::size_t j = k; j < k + 4; ++j) {
    double p = y[j];
    for (std::size_t l = k; l < k + 4; ++l)
      if (l != j) p *= (z - x[l]) / (x[j] - x[l]);
    s += p;
  }
  return s;
}

// The stagnation plane, where the cubic of v through the four points around its change of sign
// is zero, and the top of the temperature cubic through the four hottest points (errors of fourth
// and third order in the spacing, against second order for the line and the parabola, whose
// errors change erratically from one count to the next with where the place falls in its interval).
std::pair<double, double> cubic_places(const std::vector<double>& r, const std::vector<double>& v,
                                       const std::vector<double>& t) {
  const std::size_t n = r.size();
  double plane = NAN;
  for (std::size_t i = 1; i < n; ++i)
    if (v[i - 1] > 0.0 && v[i] <= 0.0) {
      const std::size_t k = std::min(i < 2 ? 0 : i - 2, n - 4);
      double a = r[i - 1], b = r[i];
      const double fa = cubic(r, v, k, a);
      for (int q = 0; q < 80; ++q) {
        const double c = 0.5 * (a + b);
        (cubic(r, v, k, c) * fa > 0.0 ? a : b) = c;
      }
      plane = 0.5 * (a + b);
      break;
    }
  const std::size_t im = static_cast<std::size_t>(std::max_element(t.begin(), t.end()) - t.begin());
  if (im == 0 || im + 1 >= n) return {plane, NAN};
  const std::size_t k = std::min(t[im + 1] > t[im - 1] ? im - 1 : (im < 2 ? 0 : im - 2), n - 4);
  double a = r[im - 1], b = r[im + 1];
  const double g = 0.5 * (std::sqrt(5.0) - 1.0);
  for (int q = 0; q < 120; ++q) {
    const double c1 = b - g * (b - a), c2 = a + g * (b - a);
    if (cubic(r, t, k, c1) < cubic(r, t, k, c2)) {
      a = c1;
    } else {
      b = c2;
    }
  }
  return {plane, 0.5 * (a + b)};
}

// A hydrogen flame of plug flow from both nozzles at 1100 1/s (ignited on 100 points by a uniform
// source of 3.0E4 J/m2 over 1 ms, three times the example's, which does not light it at this
// strain; 10 ms), each count restarted from the settled flame of the count before on the
// finer smooth grid (ReGrid 4, GridKeep 2, RTOL 1.0E-6, 20/a on): the stagnation plane and the peak
// temperature's place converge with an observed order of at least 1.8 over 100, 200 and 400 points
// and lie within 0.05 % of their limit on 100 points. On the grid of ReGrid 3 the spacing grows
// toward the outer edges of the mixing layer, where the cell Peclet number of the heat and
// species rows reaches 4 to 40 and their fitted terms are not yet second order: 1.72 and 1.89.
TEST_F(Counterflow, PlugFlameConvergesAtSecondOrderOnTheFinerGrid) {
  const std::string source = cond("SE", "3.0E4") + cond("SW", "1.0E-3") + cond("ST", "1.0E-3");
  enter("ignite");
  prepare(plug_flame_inp({{"ReGrid", 1}, {"GridK", 1}, {"Source", 6}}, "100.", "1.0E-2", source));
  ASSERT_EQ(count(solve(), "CONGRATULATIONS: NORMAL END"), 1u);
  fs::path block = dir() / "ignite" / "fort.29";
  std::vector<double> planes, peaks;
  // The grid error the 100-point flame states ("fort.88"): its places and their estimated errors.
  double stated_plane = NAN, stated_peak = NAN, plane_error = NAN, peak_error = NAN;
  for (const char* ng : {"100", "200", "400"}) {
    SCOPED_TRACE(ng);
    const std::string head = testsupport::slurp(block);
    // The block's time: the last number of its second line.
    const std::size_t eol1 = head.find('\n'), eol2 = head.find('\n', eol1 + 1);
    const std::string time_line = head.substr(eol1 + 1, eol2 - eol1 - 1);
    const double t0 = std::stod(time_line.substr(time_line.find_last_of(' ') + 1));
    enter(std::string("n") + ng);
    prepare(plug_flame_inp({{"ReGrid", 4}, {"GridK", 2}}, ng + std::string("."),
                           recio::fmt("(1PE10.4)", t0 + 20.0 / 1100.0), cond("RTOL", "1.0E-6")));
    testsupport::spit("fort.3", testsupport::slurp("fort.3") + head);
    const std::string listing = solve();
    ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(listing, 2000);
    const auto [plane, peak] = cubic_places(last("r(m)"), last("v(m/s)"), last("T(K)"));
    planes.push_back(plane);
    peaks.push_back(peak);
    if (std::string(ng) == "100") {
      std::istringstream in(testsupport::slurp("fort.88"));
      for (std::string word, name, unit; in >> word;) {
        if (word != "quantity") continue;
        double value = 0.0, error = 0.0;
        in >> name >> unit >> value >> error;
        if (name == "x_stag") std::tie(stated_plane, plane_error) = std::pair(value * 1e-3, error * 1e-3);
        if (name == "x_Tmax") std::tie(stated_peak, peak_error) = std::pair(value * 1e-3, error * 1e-3);
      }
    }
    block = dir() / (std::string("n") + ng) / "fort.29";
  }
  // The stated places are those of the flame, and their errors within a factor 2 of the distance
  // to the limit of the three counts.
  EXPECT_NEAR(stated_plane, planes[0], 1e-9);
  EXPECT_NEAR(stated_peak, peaks[0], 1e-9);
  for (const auto& [x, error] : {std::pair(planes, plane_error), std::pair(peaks, peak_error)}) {
    const double distance = x[0] - (x[2] - (x[1] - x[2]) / 3.0);
    EXPECT_GT(error / distance, 0.5) << error << " " << distance;
    EXPECT_LT(error / distance, 2.0) << error << " " << distance;
  }
  for (const auto* places : {&planes, &peaks}) {
    const std::vector<double>& x = *places;
    const double d1 = x[0] - x[1], d2 = x[1] - x[2];
    EXPECT_GT(d1 * d2, 0.0) << x[0] << " " << x[1] << " " << x[2];
    EXPECT_GE(std::log2(d1 / d2), 1.8) << x[0] << " " << x[1] << " " << x[2];
    const double limit = x[2] - d2 / 3.0;
    EXPECT_NEAR(x[0], limit, 5e-4 * limit);
  }
}

// Nitrogen from a plug-flow nozzle (v given, G = 0) against a symmetry plane 2 cm away, Convec 2,
// on fixed even grids of 21 and 41 points: the plane's point balances the radial momentum of its
// half cell, so J (which the outer velocity sets) moves by less than 0.02 % and G at the plane by
// less than 0.5 % between them. Holding G of the plane at the next point's, both move 10 times as
// much (0.19 % and 2.4 %): the half cell's momentum lost at first order.
TEST_F(Counterflow, SymmetryPlaneBalancesItsHalfCell) {
  const Words words = {{"Impuls", -2}, {"v_out", 1},  {"G_out", 1},   {"T_out", 1},  {"PCon", 1},
                       {"FuSo", 2},    {"Extr", 2},   {"Profil", 1},  {"RevSim", 1}, {"Convec", 2}};
  std::vector<double> j, g;
  for (const char* ng : {"21", "41"}) {
    SCOPED_TRACE(ng);
    enter(std::string("ng") + ng);
    prepare(inert_inp(words, "", {}, {"-4.0", "", "0."}, ng + std::string("."), "5.0E-2", "3."), 0, kInertMechanism);
    ASSERT_EQ(count(solve(), "CONGRATULATIONS: NORMAL END"), 1u);
    const std::vector<double> jj = last("J"), gg = last("G");
    ASSERT_FALSE(gg.empty());
    j.push_back(jj.back());
    g.push_back(gg.front());
    fs::current_path(dir());
  }
  EXPECT_NEAR(j[0], j[1], 2e-4 * std::fabs(j[1]));
  EXPECT_NEAR(g[0], g[1], 5e-3 * g[1]);
}

// The grid of a steady flow rebuilt at the end time until it stands still (GridKeep 2, ReGrid 3):
// air from the inner nozzle mixing with nitrogen, J given, 21 points, once from the start profile
// and once restarted from the flow on 31 fixed points, ends on the same grid from both (every
// point within 0.05 of its interval, the rebuilds stopping at 0.01). With GridKeep 1 the grid
// kept is wherever the regrids of the run left it, and the two ends lie further apart.
TEST_F(Counterflow, SettledGridForgetsTheStart) {
  const Stream inflow{"1.692", "", "200."}, outflow{"", "-4.688E4", "200."};
  const std::string end = "3.0E-2";
  enter("fixed");
  prepare(inert_inp(inert_words({{"J_out", 1}, {"Convec", 2}}), "0.21", inflow, outflow, "31.", "1.0E-2", "2."), 0,
          kInertMechanism);
  ASSERT_EQ(count(solve(), "CONGRATULATIONS: NORMAL END"), 1u);
  const std::string block = testsupport::slurp(dir() / "fixed" / "fort.29");
  for (int keep : {2, 1}) {
    SCOPED_TRACE(keep);
    const Words words = inert_words({{"J_out", 1}, {"Convec", 2}, {"ReGrid", 3}, {"GridK", keep}});
    std::vector<std::vector<double>> grids;
    for (bool restart : {false, true}) {
      enter("keep" + std::to_string(keep) + (restart ? "-restart" : "-start"));
      prepare(inert_inp(words, "0.21", inflow, outflow, "21.", end, "2."), 0, kInertMechanism);
      if (restart) testsupport::spit("fort.3", testsupport::slurp("fort.3") + block);
      const std::string listing = solve();
      ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u);
      EXPECT_EQ(count(listing, "GRID OF THE SETTLED FLAME STANDS STILL"), keep == 2 ? 1u : 0u);
      grids.push_back(last("r(m)"));
      fs::current_path(dir());
    }
    ASSERT_EQ(grids[0].size(), 21u);
    ASSERT_EQ(grids[1].size(), 21u);
    double shift = 0.0;
    for (std::size_t i = 1; i + 1 < grids[0].size(); ++i) {
      const double h = std::min(grids[0][i] - grids[0][i - 1], grids[0][i + 1] - grids[0][i]);
      shift = std::max(shift, std::fabs(grids[1][i] - grids[0][i]) / h);
    }
    if (keep == 2) EXPECT_LT(shift, 0.05);
    else EXPECT_GT(shift, 0.05);
  }
}

// A run of GridKeep 2 stores blocks of its settle rounds past TE (3E-2 s; rounds of 7.5E-3 s,
// outputs every 3.75E-3 s): run again in its folder, it says that it has ended and leaves its
// files; cut after a block within a round, the run file restarts there from the run's state stored
// with the block, and its rounds end where they ended, on the same grid. The run file as profiles
// alone (no state of the run) cut there restarts from the block, runs to the round's end and ends
// on a grid within 0.05 of an interval of it.
TEST_F(Counterflow, SettleRoundsRestartFromTheirBlocks) {
  const Stream inflow{"1.692", "", "200."}, outflow{"", "-4.688E4", "200."};
  const Words words = inert_words({{"J_out", 1}, {"Convec", 2}, {"ReGrid", 3}, {"GridK", 2}, {"Store", 1}});
  const fs::path first = enter("first");
  prepare(inert_inp(words, "0.21", inflow, outflow, "21.", "3.0E-2", "9."), 0, kInertMechanism);
  const std::string listing = solve();
  ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(listing, 2000);
  const std::regex still("GRID OF THE SETTLED FLAME STANDS STILL AFTER +([0-9]+) ROUNDS");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(listing, m, still));
  const int rounds = std::stoi(m[1]);
  ASSERT_GE(rounds, 2);
  const std::vector<double> grid = last("r(m)"), times = last("Time (s)");
  EXPECT_NEAR(times.back(), 3.0e-2 + rounds * 7.5e-3, 1e-12);
  const std::string stored = testsupport::slurp("fort.3");
  // The last block within a round (its time no round's end).
  std::size_t cut = std::string::npos;
  const std::regex time_line("> TIME \\(S\\) +[-+.0-9E]+ +([-+.0-9E]+)");
  for (auto it = std::sregex_iterator(stored.begin(), stored.end(), time_line); it != std::sregex_iterator(); ++it) {
    const double rounds_passed = (std::stod((*it)[1]) - 3.0e-2) / 7.5e-3;
    if (rounds_passed > 0.0 && std::fabs(rounds_passed - std::round(rounds_passed)) > 1e-3)
      cut = stored.find(">DATA", static_cast<std::size_t>(it->position()));
  }
  ASSERT_NE(cut, std::string::npos);
  {
    enter("again");
    for (const char* f : {"MEC", "MOLNEW", "THERMO", "INP", "fort.30"}) fs::copy_file(first / f, f);
    testsupport::spit("fort.3", stored);
    const std::string table = testsupport::slurp(first / "fort.87");
    testsupport::spit("fort.87", table);
    const std::string again = solve();
    EXPECT_NE(again.find("THE RUN IN THIS FOLDER HAS ENDED"), std::string::npos) << testsupport::tail(again, 2000);
    EXPECT_EQ(testsupport::slurp("fort.3"), stored);
    EXPECT_EQ(testsupport::slurp("fort.87"), table);
  }
  for (bool profiles : {false, true}) {
    SCOPED_TRACE(profiles ? "profiles alone" : "the run's state");
    enter(profiles ? "profiles" : "within");
    for (const char* f : {"MEC", "MOLNEW", "THERMO", "INP"}) fs::copy_file(first / f, f);
    const std::string cut_file = stored.substr(0, cut);
    if (profiles) {
      testsupport::spit("fort.3", runtest::profiles_only(cut_file));
    } else {
      // The run killed after that block: its run file holds the blocks up to it, its state file
      // the state of it.
      testsupport::spit("fort.3", stored.substr(0, stored.find(">DATA")));
      int outputs = 0;
      for (std::size_t at = cut_file.find(">DATA"); at != std::string::npos; at = cut_file.find(">DATA", at + 1)) ++outputs;
      const int killed = runtest::run_with_kill_variable(RF_TAVRUN_KILLABLE, std::to_string(outputs));
      ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
      ASSERT_EQ(testsupport::slurp("fort.3"), cut_file);
    }
    const bool within = profiles;
    const std::string again = solve();
    ASSERT_EQ(count(again, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(again, 2000);
    EXPECT_EQ(count(again, "OUTSIDE T0"), 0u);
    ASSERT_TRUE(std::regex_search(again, m, still)) << testsupport::tail(again, 2000);
    EXPECT_EQ(std::stoi(m[1]), rounds);
    EXPECT_NEAR(last("Time (s)").back(), times.back(), 1e-12);
    const std::vector<double> r = last("r(m)");
    ASSERT_EQ(r.size(), grid.size());
    for (std::size_t i = 1; i + 1 < r.size(); ++i) {
      const double h = std::min(grid[i] - grid[i - 1], grid[i + 1] - grid[i]);
      if (within) EXPECT_NEAR(r[i], grid[i], 0.05 * h) << i;
      else EXPECT_EQ(r[i], grid[i]) << i;
    }
  }
}

// The example's keyword file on `ng` start points to the end time `te` with 3 outputs, with the
// fitted convection terms when asked.
std::string example_inp(int ng, const std::string& te, bool fitted) {
  std::string out;
  for (std::string line : testsupport::lines_of(former_example())) {
    const std::string key = line.substr(0, line.find(' '));
    if (key == "NG") line = cond("NG", std::to_string(ng) + ".");
    else if (key == "TE") line = cond("TE", te);
    else if (key == "NT") line = cond("NT", "3.");
    else if (fitted && line.rfind("Source  6 ", 0) == 0) line += "Convec  1 \n";
    else line += '\n';
    out += line;
  }
  return out;
}

// The cells of a result table that are not finite numbers.
std::size_t non_finite(const testsupport::ResultTable& t) {
  std::size_t n = 0;
  for (const auto& row : t.rows)
    for (double x : row) n += std::isfinite(x) ? 0 : 1;
  return n;
}

// The end of the ignition source on start grids where no consistent values existed at it (the
// algebraic composition of the air nozzle, whose gas was leaving during the source and enters
// after it, closed a loop with the continuity rows next to it; the fitted terms reached the
// velocity of the next point through the density change): 27 points with upwind convection, 30
// with the fitted terms, each to 1.5 ms (the source ends at 1 ms). Air enters at the outer nozzle
// again, the fuel flux is the given one and every cell of the table is a finite number. The run
// file of the first cut after its blocks at t = 0 (a run killed before it stored a block after
// the source) restarts from them and ends normally too.
TEST_F(Counterflow, SourceEndsOnCoarseGridsAndRunsRestartFromTheStartBlocks) {
  struct Case {
    int ng;
    bool fitted;
  };
  for (const Case c : {Case{27, false}, Case{30, true}}) {
    SCOPED_TRACE(c.ng);
    const fs::path sub = enter("ng" + std::to_string(c.ng));
    prepare(example_inp(c.ng, "1.5E-3", c.fitted));
    const std::string start = testsupport::slurp("fort.3");
    const std::string listing = solve();
    ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(listing, 2000);
    EXPECT_EQ(count(listing, "IDID ="), 0u);
    const std::vector<double> v = last("v(m/s)"), rho = last("rho (kg/m3)"), time = last("Time (s)");
    ASSERT_FALSE(v.empty());
    EXPECT_DOUBLE_EQ(time.back(), 1.5e-3);
    EXPECT_LT(v.back(), 0.0);
    EXPECT_NEAR(v.front() * rho.front(), kFuelFlux, 1e-3 * kFuelFlux);
    EXPECT_EQ(non_finite(testsupport::read_result_table("fort.87")), 0u);
    if (c.fitted) continue;
    // The run file up to its first block after t = 0.
    const std::string stored = testsupport::slurp("fort.3");
    std::size_t cut = start.size();
    for (int k = 0; k < 4 && cut != std::string::npos; ++k) cut = stored.find(">DATA", k == 0 ? cut : cut + 1);
    ASSERT_NE(cut, std::string::npos);
    const std::string kept = stored.substr(0, cut);
    EXPECT_EQ(count(kept, "> TIME (S)  0.000E+00"), count(kept, "> TIME (S)"));
    EXPECT_EQ(count(kept, "> TIME (S)"), 3u);
    enter("ng" + std::to_string(c.ng) + "-restart");
    for (const char* f : {"MEC", "MOLNEW", "THERMO", "INP"}) fs::copy_file(sub / f, f);
    testsupport::spit("fort.3", kept);
    const std::string again = solve();
    ASSERT_EQ(count(again, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(again, 2000);
    EXPECT_EQ(last("Time (s)").back(), 1.5e-3);
    EXPECT_LT(last("v(m/s)").back(), 0.0);
  }
}

// The example's keyword file in another form, to the end time `te` with an output every
// millisecond: on a fixed grid of `ng` points (without ReGrid and GridKeep) or its adapted one from
// `ng` points, with the air's velocity given (v_out 1 and v = -3.76 m/s, J found by the run)
// instead of J, with the fitted convection terms when asked.
struct Form {
  int ng;
  bool fitted, fixed, velocities;
  const char* te;
  const char* nt;
};
std::string example_form(const Form& f) {
  auto drop = [](std::string& line, const std::string& word) {
    if (const auto at = line.find(word); at != std::string::npos) line.erase(at, word.size());
  };
  std::string out;
  for (std::string line : testsupport::lines_of(former_example())) {
    const std::string key = line.substr(0, line.find(' '));
    if (f.velocities && line.rfind("Impuls ", 0) == 0) line.replace(line.find("J_out   1"), 9, "v_out   1");
    if (f.fixed) {
      drop(line, "ReGrid  1 ");
      drop(line, "GridK   1 ");
    }
    if (f.fitted && line.rfind("Source  6 ", 0) == 0) line += "Convec  1 ";
    if (key == "NG") line = cond("NG", std::to_string(f.ng) + ".");
    else if (key == "TE") line = cond("TE", f.te);
    else if (key == "NT") line = cond("NT", f.nt);
    else if (f.velocities && key == "PHI") line = entry("v", "-3.76");  // kAirVelocity
    else line += '\n';
    out += line;
  }
  return out;
}

// Forms of the example that ended before their time. The fitted terms on the fixed grid of 50
// points: the continuity row's density change, taken with the velocity of the point while the
// temperature and species rows took those of its faces, lost its solution where the flame's
// temperature falls by more than half between two points (EXINT -7 at 8.6 ms; 11 of the 21 counts
// from 30 to 130 in steps of 5 failed so, from 7.0 ms on). Both velocities given on 25 points: J,
// wound up by the source's outflow, let the air enter at 15 to 20 m/s after it; with upwind terms
// every step after the source was bound by the last one before its end, shortened to meet it
// (more than 4,000 steps between two outputs, EXINT -2 at 3.1 ms); with the fitted terms the
// density change failed as on the fixed grid (EXINT -7 at 7.1 ms). Each ends normally with air
// entering at the outer nozzle, after the source in fewer than 300 steps for each millisecond.
TEST_F(Counterflow, FormsOfTheExampleRunPastTheSourcesEnd) {
  const Form forms[] = {{50, true, true, false, "9.0E-3", "10."},
                        {25, false, false, true, "3.5E-3", "5."},
                        {25, true, false, true, "7.5E-3", "9."}};
  int n = 0;
  for (const Form& f : forms) {
    SCOPED_TRACE(std::to_string(f.ng) + (f.fitted ? " fitted" : " upwind") + (f.fixed ? ", fixed grid" : "") +
                 (f.velocities ? ", both velocities" : ""));
    enter("form" + std::to_string(++n));
    prepare(example_form(f));
    const std::string listing = solve();
    ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(listing, 2000);
    const std::regex returns(" RESULTS AT TIME = +([0-9.E+-]+) S[^\n]*\n[^\n]*\n +([0-9]+) RETURNS FROM INTEGRATOR");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), returns); it != std::sregex_iterator(); ++it) {
      if (std::stod((*it)[1]) > 1.5e-3) {
        EXPECT_LT(std::stoi((*it)[2]), 300) << (*it)[1];
      }
    }
    const std::vector<double> v = last("v(m/s)"), rho = last("rho (kg/m3)"), j = last("J");
    ASSERT_FALSE(v.empty());
    EXPECT_LT(v.back(), 0.0);
    EXPECT_NEAR(v.front() * rho.front(), kFuelFlux, 1e-3 * kFuelFlux);
    if (!f.velocities) {
      EXPECT_DOUBLE_EQ(j.back(), kPhi);
    }
    if (f.velocities) {
      // After the source the air enters at the outer nozzle at less than twice its given velocity:
      // never faster from half a millisecond after its end, and entering from 1.5 ms after it on
      // (the outflow that the source drove stops within that time; on 25 points at 1.9 ms it
      // still leaves at 0.2 m/s, or enters at 1.6 m/s, by the last digits of the mass balance).
      EXPECT_LT(j.back(), 0.0);
      const testsupport::ResultTable t = testsupport::read_result_table("fort.87");
      for (const auto& step : t.steps()) {
        const double time = step.back()[t.column("Time (s)")], outer = step.back()[t.column("v(m/s)")];
        if (time > 1.5e-3) {
          EXPECT_GT(outer, 2.0 * kAirVelocity) << time;
        }
        if (time > 2.5e-3) {
          EXPECT_LT(outer, 0.0) << time;
        }
      }
    }
    fs::current_path(dir());
  }
}

// The example's keyword file for a restart: the fuel flux v, the eigenvalue PHI and the end time
// TE in place, without the ignition source (its option and its SE, SW, ST entries), 3 outputs.
std::string restart_inp(const std::string& v, const std::string& phi, const std::string& te) {
  std::string out;
  for (std::string line : testsupport::lines_of(former_example())) {
    const std::string key = line.substr(0, line.find(' '));
    if (key == "SE" || key == "SW" || key == "ST") continue;
    if (const auto at = line.find("Source  6 "); at != std::string::npos) line.erase(at, 10);
    if (key == "v") line = entry("v", v);
    else if (key == "PHI") line = entry("PHI", phi);
    else if (key == "TE") line = cond("TE", te);
    else if (key == "NT") line = cond("NT", "3.");
    else line += '\n';
    out += line;
  }
  return out;
}

// Two strain steps of 15 % by restarts from a burning flame at 704 1/s: the first runs through
// the regrids that follow the sudden strain (at 809 1/s the extrapolation integrator's tableau
// once stops settling there and the values are made consistent again), the second restarts from
// the first one's last block. Each ends normally and still burns at its new strain rate.
TEST_F(Counterflow, StrainStepsByRestartsGoOnBurning) {
  struct Step {
    const char *v, *phi, *te;
    double strain;
  };
  const Step steps[] = {{"1.231467E1", "-7.67263E5", "2.4957E-1", 809.1},
                        {"1.416187E1", "-1.01471E6", "2.5057E-1", 930.5}};
  fs::path block = kBurning704;
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.strain);
    const fs::path sub = enter("step" + std::to_string(++n));
    prepare(restart_inp(s.v, s.phi, s.te));
    testsupport::spit("fort.3", testsupport::slurp("fort.3") + testsupport::slurp(block));
    const std::string listing = solve();
    ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(listing, 2000);
    EXPECT_EQ(count(listing, "IDID ="), 0u);
    const std::vector<double> t = last("T(K)"), j = last("J"), rho = last("rho (kg/m3)");
    ASSERT_FALSE(t.empty());
    EXPECT_NEAR(std::sqrt(-j.back() / rho.back()), s.strain, 0.5);
    EXPECT_GT(*std::max_element(t.begin(), t.end()), 1600.0);
    block = sub / "fort.29";
  }
}

// A flame position that holds J (Fix 1, the species H2) from the profile of a flame: the restart
// of the burning flame at 704 1/s with Fix runs and keeps burning near its strain rate (from a
// start profile the solver refuses it, as the table above shows).
TEST_F(Counterflow, HeldFlameRunsFromTheProfileOfAFlame) {
  std::string inp = restart_inp("1.070841E1", "-5.80161E5", "2.4907E-1");
  const auto at = inp.find("GridK   1 ");
  ASSERT_NE(at, std::string::npos);
  inp.insert(at + 10, "Fix     1 ");
  prepare(inp);
  testsupport::spit("fort.3", testsupport::slurp("fort.3") + testsupport::slurp(kBurning704));
  const std::string listing = solve();
  ASSERT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 1u) << testsupport::tail(listing, 2000);
  EXPECT_NE(listing.find("Species  H2        used for fixing the coordinates"), std::string::npos);
  const std::vector<double> t = last("T(K)"), j = last("J"), rho = last("rho (kg/m3)");
  ASSERT_FALSE(t.empty());
  EXPECT_NEAR(std::sqrt(-j.back() / rho.back()), 703.6, 0.05 * 703.6);
  EXPECT_GT(*std::max_element(t.begin(), t.end()), 1600.0);
}

// A state far above any flame temperature (a hot spot written into the stored profile of a cold
// run) ends the restarted run after its first step with the message naming it.
TEST_F(Counterflow, RunawayEndsTheRunWithItsMessage) {
  const Words words = {{"Impuls", -2}, {"T_in", 1},   {"T_out", 1},  {"PCon", 1}, {"FuSo", 2},  {"Extr", 2},
                       {"Profil", 1}, {"Store", 1}, {"InnerB", 1}, {"v_in", 1}, {"J_out", 1}};
  prepare(cold_inp(words, {"3.044"}, {"", "-4.688E4"}, "2.0E-3"));
  ASSERT_EQ(count(solve(), "CONGRATULATIONS: NORMAL END"), 1u);
  std::vector<std::string> lines = testsupport::lines_of(testsupport::slurp("fort.3"));
  std::size_t temperature = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("T0,TEND,NTSTEPS, NMAX  ", 0) == 0) lines[i].replace(lines[i].find("2.0000E-03"), 10, "4.0000E-03");
    if (lines[i] == "  T(K)  ") temperature = i;  // the last block's temperatures
  }
  ASSERT_GT(temperature, 0u);
  lines[temperature + 1].replace(33, 14, "6.00000000E+03");  // the third point
  std::string text;
  for (const auto& l : lines) text += l + '\n';
  testsupport::spit("fort.3", text);
  const std::string listing = solve(recio::kExitFailed);
  EXPECT_NE(listing.find(" SOLUTION RUNS AWAY AT TIME ="), std::string::npos) << testsupport::tail(listing, 2000);
  EXPECT_NE(listing.find("TEMPERATURE"), std::string::npos);
  EXPECT_NE(listing.find("ABNORMAL END"), std::string::npos);
  EXPECT_EQ(count(listing, "CONGRATULATIONS: NORMAL END"), 0u);
}

}  // namespace
