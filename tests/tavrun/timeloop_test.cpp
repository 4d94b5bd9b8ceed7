// The time loop of the solver with a stand-in integrator: the failure codes, the restart of
// the extrapolation integrator, its check of the initial data after values made consistent
// again, the output count and the stop test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "driver.hpp"
#include "integrators/exint.hpp"
#include "result_table.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

// No call of the stand-in.
constexpr std::size_t kNoCall = static_cast<std::size_t>(-1);

// Return codes the stand-in hands back call after call (0 once the script runs out); each
// successful call advances the time by `step`, or by steps[call] while there are such. The return
// of call `unevaluable` leaves a temperature of -5 K at grid point 5, which the next call takes
// back.
struct Script {
  std::vector<int> codes;
  std::size_t call = 0;
  double step = 1.0e-4;
  std::size_t unevaluable = kNoCall;
  std::vector<double> kept;  // the state before the temperature was spoilt
  std::vector<double> steps;
  // The call that hands back a bound of the steps of 1E-9 s, as a failed solve inside it does.
  std::size_t shortened = kNoCall;
  // Every call hands back the distance to its target as the bound when that is shorter, as the
  // integrator does.
  bool bounded_by_target = false;
  // The bound call `shortened` hands back.
  double shortened_to = 1.0e-9;
  // The flame moves: the first call towards a target past the end time (a round of GridKeep 2)
  // shifts the gas profile by one point, downstream and upstream in turn.
  bool moving = false;
  double last_target = 0.0;
  int shifts = 0;
  // From this call on, every call fails (-4): a run that would not end.
  std::size_t failing_from = kNoCall;
};
Script script;

void standin(int neq, int, int, pub::ExintLeft, pub::ExintRight, pub::ExintJac, double& t, double* y, double* yp,
             double tend, double, const double*, double, double, double& hmax, double&, int* iopt, int, double*, int,
             int*, int, double*, int* ipar) {
  int code = script.call < script.codes.size() ? script.codes[script.call] : 0;
  if (script.call >= script.failing_from) code = pub::exint_code::kSingularPencil;
  // The step limit the driver hands over, once.
  if (script.call == 0) recio::write(units::kListing, "(' STEP LIMIT',I8)", iopt[pub::ExintOpt::kMaxSteps - 1]);
  // Whether the driver switched the test of the initial data off.
  recio::write(units::kListing, "(' TABLEAU WORD',I2)", iopt[pub::ExintOpt::kTableau - 1]);
  if (!script.kept.empty()) {
    std::copy(script.kept.begin(), script.kept.end(), y);
    script.kept.clear();
  }
  if (script.call == script.unevaluable) {
    script.kept.assign(y, y + neq);
    using tavrun::Locs;
    y[tavrun::locs(Locs::kGas) - 1 + 4 * ipar[tavrun::kIparNpdei - 1] + tavrun::locs(Locs::kT) - 1] = -5.0;
  }
  if (script.moving && tend != script.last_target && tend > 1.0e-3 * (1.0 + 1.0e-9)) {
    using tavrun::Locs;
    const int npdei = ipar[tavrun::kIparNpdei - 1], ngrid = ipar[tavrun::kIparNgrid - 1];
    double* gas = y + tavrun::locs(Locs::kGas) - 1;
    const auto point = [&](int p) { return gas + static_cast<std::ptrdiff_t>(p) * npdei; };
    if (script.shifts++ % 2 == 0) {
      for (int p = ngrid - 1; p >= 1; --p) std::copy(point(p - 1), point(p), point(p));
    } else {
      for (int p = 0; p + 1 < ngrid; ++p) std::copy(point(p + 1), point(p + 2), point(p));
    }
  }
  script.last_target = tend;
  // The derivative of the first gas temperature each call is given.
  {
    using tavrun::Locs;
    recio::write(units::kListing, "(' YP T',1PE12.4)", yp[tavrun::locs(Locs::kGas) - 1 + tavrun::locs(Locs::kT) - 1]);
  }
  // The bound of the steps each call is given, which holds the step.
  recio::write(units::kListing, "(' STEP BOUND',1PE10.3)", hmax);
  const double given = hmax;
  if (script.call == script.shortened) hmax = script.shortened_to;
  if (script.bounded_by_target) hmax = std::min(hmax, tend - t);
  const double step =
      std::min(script.call < script.steps.size() ? script.steps[script.call] : script.step, given);
  ++script.call;
  if (code >= 0 || code == -3) t = std::min(t + step, tend);
  iopt[pub::ExintOpt::kError - 1] = code;
}

// The values of the stand-in between its steps (outputs interpolated within a step): every gas
// temperature at 1000 K + 1E+6 K/s * t, the other values as they stand; the points have
// `interpolated_npdei` values each.
int interpolated_npdei = 0;
bool standin_values(double t, int n, double* y, double* yp) {
  using tavrun::Locs;
  const int npdei = interpolated_npdei;
  for (int p = 0; npdei > 0 && (p + 1) * npdei <= n; ++p) {
    y[tavrun::locs(Locs::kGas) - 1 + p * npdei + tavrun::locs(Locs::kT) - 1] = 1000.0 + 1.0e6 * t;
    yp[tavrun::locs(Locs::kGas) - 1 + p * npdei + tavrun::locs(Locs::kT) - 1] = 1.0e6;
  }
  return true;
}

// A stand-in that records the target it is given and its points' size.
void standin_recording(int neq, int nzc, int nzv, pub::ExintLeft left, pub::ExintRight right, pub::ExintJac jac,
                       double& t, double* y, double* yp, double tend, double rtol, const double* atol, double rtols,
                       double atols, double& hmax, double& h, int* iopt, int lrw, double* rw, int liw, int* iw, int mode,
                       double* rpar, int* ipar) {
  interpolated_npdei = ipar[tavrun::kIparNpdei - 1];
  recio::write(units::kListing, "(' TARGET',1PE12.4)", tend);
  standin(neq, nzc, nzv, left, right, jac, t, y, yp, tend, rtol, atol, rtols, atols, hmax, h, iopt, lrw, rw, liw, iw,
          mode, rpar, ipar);
}

// The hydrogen/air example on a small grid, with `conditions` added to its conditions block.
std::string example_inp(const std::string& conditions, const std::string& nt) {
  const fs::path ex = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";
  std::string inp = testsupport::slurp(ex / "INP");
  auto set = [&](const std::string& key, const std::string& value) {
    inp = std::regex_replace(inp, std::regex("\n" + key + " [^\n]*"), "\n" + key + value);
  };
  set("NG  ", "        21.");
  set("TE  ", "     1.0E-3");
  set("NT  ", std::string(11 - nt.size(), ' ') + nt);
  inp = std::regex_replace(inp, std::regex("\nEND\\s*$"), "\n" + conditions + "END\n");
  return inp;
}

class TimeLoop : public testsupport::InTempDir {
 protected:
  // Writes the input files, runs the preprocessor and then the solver with the stand-in
  // integrator in a child process, which must end with `status`; returns the listing.
  std::string run(const std::vector<int>& codes, const std::string& conditions = "", const std::string& nt = "11.",
                  int status = recio::kExitNormal, std::size_t unevaluable = kNoCall,
                  const std::vector<double>& steps = {}, std::size_t shortened = kNoCall, const std::string& options = "",
                  const std::string& te = "1.0E-3", const std::string& drop = "") {
    const fs::path ex = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(ex / f, dir() / f, fs::copy_options::overwrite_existing);
    std::string inp = example_inp(conditions, nt);
    inp = std::regex_replace(inp, std::regex("\nTE  [^\n]*"), "\nTE  " + std::string(11 - te.size(), ' ') + te);
    if (!options.empty()) inp = std::regex_replace(inp, std::regex("\nOPTIONS\n"), "\nOPTIONS\n" + options + "\n");
    if (!drop.empty()) inp = std::regex_replace(inp, std::regex(drop), "");
    testsupport::spit(dir() / "INP", inp);
    const std::string prep = std::string(RF_BIN_DIR) + "/tavinp/tavinp > tavinp.out";
    EXPECT_EQ(std::system(prep.c_str()), 0);
    script = Script{codes, 0, 1.0e-4, unevaluable, {}, steps, shortened, bounded_by_target, shortened_to, moving};
    script.failing_from = failing_from;
    EXPECT_EXIT(
        {
          tavrun::time_integrators().extrapolation = standin_recording;
          tavrun::time_integrators().extrapolation_values = standin_values;
          recio::open(units::kListing, "listing.txt");
          tavrun::run();
        },
        ::testing::ExitedWithCode(status), "");
    return testsupport::slurp(dir() / "listing.txt");
  }

  bool bounded_by_target = false;  // the stand-in's bound as the integrator's (Script)
  double shortened_to = 1.0e-9;    // (Script)
  bool moving = false;             // (Script)
  std::size_t failing_from = kNoCall;

  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

const std::string kNormal = "CONGRATULATIONS: NORMAL END";
const std::string kAbnormal = " ABNORMAL END ";

TEST_F(TimeLoop, StepSizeReductionRepeatsThePass) {
  const std::string l = run({-12, -12, 0});
  EXPECT_EQ(count(l, "ERROR CODE FROM EXINT: -12 -  !!! EMPIRICAL STEPSIZE REDUCTION !!!"), 2);
  EXPECT_EQ(count(l, "NEW STEP SIZE :"), 2);
  EXPECT_EQ(count(l, kNormal), 1);
}

TEST_F(TimeLoop, EndlessStepSizeReductionsEndTheRun) {
  // A failed integration: status 7.
  const std::string l = run(std::vector<int>(11, -12), "", "11.", recio::kExitFailed);
  EXPECT_EQ(count(l, "NEW STEP SIZE :"), 11);
  EXPECT_EQ(count(l, "NO PROGRESS AFTER"), 1);
  EXPECT_EQ(count(l, kAbnormal), 3);
  EXPECT_EQ(count(l, kNormal), 0);
}

TEST_F(TimeLoop, OneRestartPerPass) {
  // -6 twice in a row: the second one in the same pass ends the run.
  std::string l = run({-6, -7}, "", "11.", recio::kExitFailed);
  EXPECT_NE(l.find("IDID =  -7 RETURN CODE OF -BDFDAE-/-EXINT-: INITIAL DATA INCONSISTENT\n"), std::string::npos);
  EXPECT_EQ(count(l, kAbnormal), 3);
  // -6, a completed pass, -6 again: two restarts and a normal end.
  l = run({-6, 0, -6, 0});
  EXPECT_EQ(count(l, kNormal), 1);
}

// The driver switches the integrator's test of the initial data off after values made
// consistent again (after a regrid, a tableau that does not settle), and keeps it on when no
// consistent values were found: here a temperature below zero left by a return whose tableau did
// not settle (-1), after a regrid whose values were consistent.
TEST_F(TimeLoop, CheckOfTheInitialDataStaysOnWhenNoConsistentValuesAreFound) {
  const std::string l = run({0, -1, 0}, "", "11.", recio::kExitNormal, 1);
  // The tableau word of each call and the Newton solver's last code before it (-99: none).
  std::vector<std::pair<int, int>> calls;
  int ierr = -99;
  std::istringstream lines(l);
  for (std::string line; std::getline(lines, line);) {
    const std::string code = "  IERR from NLSOL1 in CONIVA =", word = " TABLEAU WORD";
    if (line.rfind(code, 0) == 0) ierr = std::stoi(line.substr(code.size()));
    if (line.rfind(word, 0) == 0) {
      calls.emplace_back(ierr, std::stoi(line.substr(word.size())));
      ierr = -99;
    }
  }
  ASSERT_GE(calls.size(), 3u) << l;
  EXPECT_EQ(calls[1], std::make_pair(0, 1));  // the regrid after the first return
  EXPECT_NE(calls[2].first, -99);
  EXPECT_NE(calls[2].first, 0);
  EXPECT_NE(calls[2].first, 5);  // the code of a slow solution
  EXPECT_EQ(calls[2].second, 0);
  EXPECT_EQ(count(l, kNormal), 1);
}

TEST_F(TimeLoop, OtherFailureCodesEndTheRun) {
  const std::string l = run({0, 0, -4}, "", "11.", recio::kExitFailed);
  EXPECT_NE(l.find("IDID =  -4 RETURN CODE OF -BDFDAE-/-EXINT-: PENCIL B - H*J SINGULAR\n"), std::string::npos);
  EXPECT_NE(l.find("NOUT =   1"), std::string::npos);
  EXPECT_EQ(count(l, kAbnormal), 3);
}

// A call that failed a solve or an evaluation inside and went on with a shorter step hands that
// step back as the bound of the steps: the next call is given the bound of a call without a
// failure (the distance to the end time from the time the failing call started at, 1E-3 s less
// 2E-4 s), not the shortened step, which would hold every later step at it.
TEST_F(TimeLoop, ShortenedStepDoesNotBoundTheLaterCalls) {
  const std::string l = run({}, "", "11.", recio::kExitNormal, kNoCall, {}, 2);
  std::vector<double> bounds;
  const std::regex bound(" STEP BOUND *([-+.0-9E]+)");
  for (auto it = std::sregex_iterator(l.begin(), l.end(), bound); it != std::sregex_iterator(); ++it)
    bounds.push_back(std::stod((*it)[1]));
  ASSERT_GE(bounds.size(), 4u);
  EXPECT_EQ(bounds[2], 1.0e10);
  EXPECT_NEAR(bounds[3], 1.0e-3 - 2.0e-4, 1e-12);
  EXPECT_EQ(count(l, kNormal), 1);
}

// GridKeep 2: each round that rebuilds the grid of the settled flame past the end time starts with
// the bound of the steps lifted. The integrator hands back the distance to its target as the bound
// (here 1E-6 s after the step that met the end time 1E-3 s 1E-6 s short of it); a round that
// inherited it would be held at that step, and the rounds' steps would only shrink.
TEST_F(TimeLoop, SettleRoundsStartWithTheBoundLifted) {
  bounded_by_target = true;
  std::vector<double> steps(9, 1.0e-4);
  steps.push_back(1.0e-4 - 1.0e-6);
  const std::string l = run({}, "", "11.", recio::kExitNormal, kNoCall, steps, kNoCall, "GridK   2 ");
  EXPECT_EQ(count(l, kNormal), 1);
  const std::string rebuilt = "0 RE-GRID DONE AT TIME =";
  const std::regex bound(" STEP BOUND *([-+.0-9E]+)");
  std::smatch m;
  int rounds = 0;
  for (std::size_t at = l.find(" GRID OF THE SETTLED FLAME REBUILT"); at != std::string::npos;
       at = l.find(" GRID OF THE SETTLED FLAME REBUILT", at + 1)) {
    const std::size_t next = l.find(" GRID OF THE SETTLED FLAME", at + 1);
    const std::string round = l.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (round.find(rebuilt) == std::string::npos || !std::regex_search(round, m, bound)) continue;
    ++rounds;
    EXPECT_EQ(std::stod(m[1]), 1.0e10) << round.substr(0, 2000);
  }
  EXPECT_GE(rounds, 1) << testsupport::tail(l, 3000);
}

// GridKeep 2 on a flame that keeps moving (shifted by a point at the start of each round): the
// grid is rebuilt at the end time and after each of 8 rounds, the last rebuild only tells that it
// still moves, and the run ends normally (a run that went on would fail at the stand-in's call 400).
TEST_F(TimeLoop, SettleRoundsEndAfterEightWhenTheGridKeepsMoving) {
  moving = true;
  failing_from = 400;
  const std::string l = run({}, "", "11.", recio::kExitNormal, kNoCall, {}, kNoCall, "GridK   2 ");
  EXPECT_EQ(count(l, " GRID OF THE SETTLED FLAME REBUILT"), 1 + 8) << testsupport::tail(l, 3000);
  EXPECT_EQ(count(l, " GRID OF THE SETTLED FLAME STILL MOVES AFTER  8 ROUNDS"), 1);
  EXPECT_EQ(count(l, " STANDS STILL"), 0);
  EXPECT_EQ(count(l, kNormal), 1);
}

// Steps that no longer move the time on (below 1E-12 of the end time 1E-3 s here) for 20 returns
// in a row, or a step the integrator could not shorten any further (-3): the integration starts
// afresh from consistent values once (the Newton solver's line follows); when the steps stall
// again before 20 of normal length, the run ends at once naming the time and the step (status 7).
// Nineteen short steps, or short runs between 20 normal ones, go on.
TEST_F(TimeLoop, StalledStepsStartAfreshOnceThenEndTheRun) {
  const std::string afresh = " S: STARTED AFRESH FROM CONSISTENT VALUES";
  const auto steps = [](std::initializer_list<std::pair<int, double>> runs) {
    std::vector<double> v;
    for (const auto& [n, h] : runs) v.insert(v.end(), static_cast<std::size_t>(n), h);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<int> codes;
    std::vector<double> steps;
    int afresh, status;
    const char* ends;  // the message that ends the run (a pattern), "" for a normal end
    int calls;  // of the stand-in
    std::size_t shortened = kNoCall;  // the call that hands back a bound of 1E-19 s
  };
  const Case cases[] = {
      {"19 short steps", {}, steps({{2, 1e-4}, {19, 1e-18}}), 0, recio::kExitNormal, "", 2 + 19 + 8},
      {"20 short steps, then normal ones", {}, steps({{2, 1e-4}, {20, 1e-18}}), 1, recio::kExitNormal, "",
       2 + 20 + 8},
      {"40 short steps", {}, steps({{2, 1e-4}, {40, 1e-18}}), 1, recio::kExitFailed,
       " NO PROGRESS: STEPS OF 1\\.00.E-18 S AT TIME = 2\\.00000E-04 S", 2 + 40},
      {"short runs between 20 normal steps", {},
       steps({{1, 1e-5}, {20, 1e-18}, {20, 1e-5}, {20, 1e-18}}), 2, recio::kExitNormal, "", 1 + 20 + 20 + 20 + 8},
      {"a step too short twice", {0, -3, 0, -3}, {}, 1, recio::kExitFailed,
       " NO PROGRESS: STEPS BELOW 8\\.882E-19 S AT TIME = 4\\.00000E-04 S", 4},
      // Short steps that never come 20 in a row.
      {"short runs between single normal steps", {}, steps({{2, 1e-4}, {10, 1e-18}, {1, 1e-5}, {10, 1e-18}}), 0,
       recio::kExitNormal, "", 2 + 10 + 1 + 10 + 8},
      // The fresh start begins with the bound lifted: the step the integrator could not shorten,
      // handed back as the bound, would hold it below the stall and end the run.
      {"a step too short, handed back as the bound", {0, -3}, {}, 1, recio::kExitNormal, "", 2 + 8, 1},
  };
  shortened_to = 1.0e-19;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string l = run(c.codes, "", "11.", c.status, kNoCall, c.steps, c.shortened);
    EXPECT_EQ(count(l, afresh), c.afresh) << testsupport::tail(l, 3000);
    if (c.afresh > 0) {
      const std::size_t at = l.find(afresh);
      EXPECT_NE(l.find("  IERR from NLSOL1 in CONIVA =", at), std::string::npos);
    }
    if (*c.ends != '\0') {
      EXPECT_TRUE(std::regex_search(l, std::regex(c.ends))) << testsupport::tail(l, 3000);
      EXPECT_EQ(count(l, kAbnormal), 3);
    } else {
      EXPECT_EQ(count(l, kNormal), 1);
    }
    // The calls of the time loop: those before the estimate of the grid error at the end.
    EXPECT_EQ(count(l.substr(0, l.find(" ESTIMATE OF THE GRID ERROR")), " TABLEAU WORD"), c.calls);
  }
}

TEST_F(TimeLoop, OutputsEveryNmaxReturns) {
  // Ten returns of 1e-4 s reach the end time 1e-3 s; outputs are due every 5e-4 s (NT = 3).
  // Three outputs of the first pass, those of the loop, and the last one.
  const std::string base = run({}, "", "3.");
  EXPECT_EQ(count(base, "MAX RES.:"), 3 + 2 + 1);
  // NMAX = 3: after returns 3, 5 (the output time), 8 and 10.
  const std::string every = run({}, "Nmax         3.\n", "3.");
  EXPECT_EQ(count(every, "MAX RES.:"), 3 + 4 + 1);
}

// The extrapolation integrator may take 200 steps per output interval, at least 4000.
TEST_F(TimeLoop, StepLimitFollowsTheOutputCount) {
  EXPECT_NE(run({}, "", "11.").find(" STEP LIMIT    4000"), std::string::npos);
  EXPECT_NE(run({}, "", "101.").find(" STEP LIMIT   20000"), std::string::npos);
  // A negative NT is the output interval: 1e-3 s / 2e-7 s = 5000 intervals (whose profile blocks
  // with the run's state are estimated above the default limit of the outputs: OutMax raises it).
  EXPECT_NE(run({}, "", "-2.0E-7", recio::kExitNormal, kNoCall, {}, kNoCall, "OutMax 10 ").find(" STEP LIMIT 1000000"),
            std::string::npos);
}

// A negative end time with DenseOut 1: the integrator steps towards the end time (1E-4 s a
// step here), and each output time it passes gets its output from the integrator's values there
// (every gas temperature at 1000 K + 1E+6 K/s * t); a time a step ends at is the return's own
// output, of the state the integrator returned. Without the option the integrator is stopped at
// each output time. (No regrids: the stand-in leaves the start profile as it is.)
TEST_F(TimeLoop, OutputsInterpolatedWithinTheSteps) {
  const std::string l = run({}, "", "41.", recio::kExitNormal, kNoCall, {}, kNoCall, "DenseO  1 ", "-1.0E-3", "ReGrid  [0-9] ");
  EXPECT_EQ(count(l, kNormal), 1);
  EXPECT_EQ(count(l, " TARGET  1.0000E-03"), 10) << l.substr(0, 3000);
  const testsupport::ResultTable r = testsupport::read_result_table(dir() / "fort.87");
  const std::size_t kt = r.column("T(K)"), ktime = r.column("Time (s)");
  std::vector<double> times;
  const auto steps = r.steps();
  ASSERT_FALSE(steps.empty());
  const auto& start = steps.front();  // the stand-in leaves the state as it is
  for (const auto& step : steps) {
    const double t = step[0][ktime];
    if (t == 0.0 || (!times.empty() && t == times.back())) continue;
    times.push_back(t);
    const int k = static_cast<int>(std::lround(t / 2.5e-5));
    EXPECT_NEAR(t, 2.5e-5 * k, 1e-9 * t);
    ASSERT_EQ(step.size(), start.size());
    for (std::size_t p = 0; p < step.size(); ++p) {
      if (k % 4 != 0)
        EXPECT_NEAR(step[p][kt], 1000.0 + 1.0e6 * t, 1e-6) << t;
      else
        EXPECT_EQ(step[p][kt], start[p][kt]) << t;  // the return's own state
    }
  }
  EXPECT_EQ(times.size(), 40u);
  // The next call starts from the return's derivatives, not those of the last output.
  EXPECT_EQ(count(l, " YP T  1.0000E+06"), 0);
  // A restart keeps the bound a failed call handed back (2E-5 s); the first outputs within a step
  // lift it, as an output at a stop does: then 1E-4 s steps again.
  shortened_to = 2.0e-5;
  const std::string held = run({0, -1}, "", "41.", recio::kExitNormal, kNoCall, {}, 1, "DenseO  1 ", "-1.0E-3", "ReGrid  [0-9] ");
  EXPECT_EQ(count(held, kNormal), 1);
  EXPECT_EQ(count(held.substr(0, held.find(" ESTIMATE OF THE GRID ERROR")), " TARGET"), 2 + 2 + 9);
  // The old form stops the integrator at each of the 40 output times (and once more at the end
  // time, which the sum of the intervals misses by a rounding error).
  const std::string stops = run({}, "", "41.", recio::kExitNormal, kNoCall, {}, kNoCall, "", "-1.0E-3");
  EXPECT_GE(count(stops, " TARGET"), 40);
  EXPECT_LE(count(stops, " TARGET  1.0000E-03"), 2);
}

TEST_F(TimeLoop, StopTemperatureEndsAfterOneReturn) {
  const std::string l = run({}, "TSTO      1000.\n");
  EXPECT_EQ(count(l, "MAX RES.:"), 3 + 1 + 1);
  EXPECT_EQ(count(l, kNormal), 1);
}

}  // namespace
