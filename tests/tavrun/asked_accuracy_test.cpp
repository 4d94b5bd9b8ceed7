// An asked grid error (ACCU): the points of the next round from the asked and the stated error
// and the order, met only by an estimate made, each round half the run's span on, and the run
// started again in its folder after each kind of ending told that it has ended, not refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "grid_error.hpp"
#include "grid_error_file.hpp"
#include "killed_run.hpp"
#include "recio/recio.hpp"
#include "result_table.hpp"

namespace {

using tavrun::drive::GridEstimate;
using tavrun::drive::Headline;

// An estimate of two results whose steady values lie `rel` (relative) from their limits, taken at
// the orders given; `drift` moves the run's values from their steady ones (relative).
GridEstimate estimate(std::vector<double> rel, std::vector<double> orders, double drift = 0.0) {
  GridEstimate e;
  e.made = true;
  for (std::size_t i = 0; i < rel.size(); ++i) {
    const double limit = 100.0 * static_cast<double>(i + 1), steady = limit * (1.0 + rel[i]);
    const double value = steady * (1.0 - drift);
    e.steady.push_back(Headline{"Q", "-", steady});
    e.fine.push_back(Headline{"Q", "-", value});
    e.limit.push_back(limit);
    e.error.push_back(value - limit);
    e.relative.push_back(std::fabs(value - limit) / limit);
    e.order.push_back(orders[i]);
    e.drift.push_back((steady - value) / value);
    e.unreliable.push_back("");
    e.uncertain.push_back(false);
  }
  return e;
}

// The points the next round asks for, by the contract: the error falls as N^-p, so the points
// that meet the asked error are N (d / asked)^(1/p) for the largest relative error d of the steady
// results and the smallest order p; with a margin of 1.2, within 1.3 and 2 times N, at most the cap.
int contract_count(double d, double asked, double p, int n, int cap) {
  const double growth = std::clamp(1.2 * std::pow(d / asked, 1.0 / p), 1.3, 2.0);
  return std::min(cap, static_cast<int>(std::ceil(growth * n)));
}

TEST(AskedAccuracy, NextCountFollowsTheAskedAndStatedErrorsAndTheOrder) {
  struct Case {
    const char* name;
    GridEstimate e;
    double asked;
    int n, cap, expected;
  };
  const double a = 1.0e-3;
  GridEstimate unreliable = estimate({3e-3, 1e-4}, {2.0, 1.0});
  unreliable.unreliable[1] = "THE COARSER GRID DOES NOT RESOLVE THE FLAME";
  GridEstimate none;
  none.why = "NONE ASKED FOR (ErrEst -1)";
  const std::vector<Case> cases = {
      // Second order, twice the asked error: sqrt(2) times the points, with the margin 1.70.
      {"order 2, twice the asked", estimate({2e-3, 1e-4}, {2.0, 2.0}), a, 60, 240, contract_count(2e-3, a, 2.0, 60, 240)},
      {"order 1, 1.55 times the asked", estimate({1.55e-3, 1e-4}, {1.0, 1.0}), a, 60, 240, contract_count(1.55e-3, a, 1.0, 60, 240)},
      {"order 4, three times the asked", estimate({3e-3, 1e-4}, {4.0, 4.0}), a, 80, 320, contract_count(3e-3, a, 4.0, 80, 320)},
      {"the smallest order of the results", estimate({1e-4, 1.55e-3}, {1.0, 2.0}), a, 60, 240, contract_count(1.55e-3, a, 1.0, 60, 240)},
      {"the largest error of the results", estimate({1.2e-3, 2.5e-3}, {2.0, 2.0}), a, 100, 400, contract_count(2.5e-3, a, 2.0, 100, 400)},
      {"just above: at least 1.3 times", estimate({1.05e-3, 1e-4}, {2.0, 2.0}), a, 60, 240, contract_count(1.05e-3, a, 2.0, 60, 240)},
      {"far above: at most twice", estimate({9e-3, 1e-4}, {2.0, 2.0}), a, 60, 240, contract_count(9e-3, a, 2.0, 60, 240)},
      {"the cap", estimate({2e-3, 1e-4}, {1.0, 1.0}), a, 60, 100, 100},
      {"met: as many as now", estimate({8e-4, 1e-4}, {2.0, 2.0}), a, 60, 240, 60},
      {"only the drift above: time, not points", estimate({8e-4, 1e-4}, {2.0, 2.0}, 1e-3), a, 60, 240, 60},
      {"a result without a reliable error: twice", unreliable, a, 60, 240, 120},
      {"no estimate: twice", none, a, 60, 240, 120},
  };
  // The table's counts themselves, worked by hand for the first rows.
  EXPECT_EQ(cases[0].expected, 102);  // 60 * 1.2 * 2^(1/2) = 101.8
  EXPECT_EQ(cases[1].expected, 112);  // 60 * 1.2 * 1.55 = 111.6
  EXPECT_EQ(cases[2].expected, 127);  // 80 * 1.2 * 3^(1/4) = 126.3
  EXPECT_EQ(cases[5].expected, 78);   // 60 * 1.3
  EXPECT_EQ(cases[6].expected, 120);  // 60 * 2
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tavrun::drive::next_count(c.e, c.asked, c.cap, c.n), c.expected);
  }
}

class AskedAccuracyRun : public gridfile::ExampleFolder {};

// Each kind of ending of the rounds: met (status 0), the points at their cap (status 9), and no
// estimate at all (ErrEst -1: never met, five rounds, status 9). Each round runs on by half the
// run's span from the end of the one before; the estimate is made once per round and reported
// once; the run started again in its folder says that it has ended (at the time of its last
// block, with its status) and leaves its files, also after the last of the rounds.
TEST_F(AskedAccuracyRun, EveryEndingOfTheRoundsStandsWhenTheRunIsStartedAgain) {
  struct Case {
    const char* name;
    const char* points;
    const char* end;
    const char* asked;
    std::vector<std::pair<std::string, std::string>> edits;
    int status, rounds;  // rounds: 0 for any number of at least 2
    bool estimate;
  };
  const std::vector<Case> cases = {
      {"met", "60.", "4.0E-3", "3.0E-3", {}, recio::kExitNormal, 0, true},
      {"the cap", "30.", "4.0E-3", "1.0E-6", {}, recio::kExitAccuracyNotMet, 0, true},
      {"no estimate", "30.", "1.0E-3", "1.0E-3", {{"Convec  1 ", "Convec  1 ErrEst -1 "}}, recio::kExitAccuracyNotMet, 5,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string accu = "\nACCU" + std::string(11 - std::strlen(c.asked), ' ') + c.asked;
    auto edits = c.edits;
    edits.emplace_back("\nWFr", accu + "\nWFr");
    prepare("h2-air-flame", c.points, c.end, edits);
    std::string listing;
    EXPECT_EQ(run(listing), c.status) << testsupport::tail(listing, 3000);
    const gridfile::GridErrorFile f = gridfile::read_grid_error("fort.88");
    const int rounds = std::stoi(f.keys.at("rounds"));
    if (c.rounds > 0)
      EXPECT_EQ(rounds, c.rounds);
    else
      EXPECT_GE(rounds, 2);
    EXPECT_EQ(f.keys.at("met"), c.status == recio::kExitNormal ? "yes" : "no");
    EXPECT_EQ(f.keys.at("estimate"), c.estimate ? "yes" : "no");
    // One report, after the rounds; the estimate sought once per round (none without one).
    EXPECT_EQ(gridfile::occurrences(listing, "GRID ERROR OF THE STEADY RESULT:"), c.estimate ? 1 : 0);
    EXPECT_EQ(gridfile::occurrences(listing, "NO GRID ERROR ESTIMATE:"), c.estimate ? 0 : 1);
    EXPECT_EQ(gridfile::occurrences(listing, "ESTIMATE OF THE GRID ERROR: THE STEADY STATE SOUGHT"),
              c.estimate ? rounds : 0);
    EXPECT_EQ(gridfile::occurrences(listing, "ASKED GRID ERROR"), rounds);
    EXPECT_NE(listing.find(std::string(c.status == 0 ? ": MET AFTER" : ": NOT MET AFTER") +
                           recio::fmt("(I3)", rounds) + " ROUNDS"),
              std::string::npos);
    // Each round ends half the run's span (T0 = 0 to TE) after the end of the one before.
    const double te = std::stod(c.end);
    const std::regex next(R"(NEXT ROUND ON *(\d+) POINTS, UP TO TIME *([0-9.E+-]+) S)");
    int k = 0;
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), next); it != std::sregex_iterator(); ++it) {
      ++k;
      EXPECT_NEAR(std::stod((*it)[2]), te * (1.0 + 0.5 * k), 1e-9 * te) << (*it)[0];
    }
    EXPECT_EQ(k, rounds - 1);
    // Started again: told that it has ended, with its status, its files as they stand.
    const std::string made = testsupport::slurp("fort.88");
    std::string again;
    EXPECT_EQ(run(again, "again.out"), c.status) << testsupport::tail(again, 3000);
    EXPECT_NE(again.find("THE RUN IN THIS FOLDER HAS ENDED AT TIME"), std::string::npos) << testsupport::tail(again, 3000);
    EXPECT_NE(again.find("EXIT STATUS" + recio::fmt("(I3)", c.status)), std::string::npos);
    EXPECT_EQ(testsupport::slurp("fort.88"), made);
  }
}

// Killed in the last of its five rounds (past two and a half times its end time) and started again
// in its folder, the run goes on to the end it would have reached: the same result table and
// "fort.88", the same status; the latest time its restart accepts is the rounds' last end.
TEST_F(AskedAccuracyRun, KilledInItsLastRoundGoesOn) {
  const std::vector<std::pair<std::string, std::string>> edits = {{"Convec  1 ", "Convec  1 ErrEst -1 "},
                                                                   {"\nWFr", "\nACCU     1.0E-3\nWFr"}};
  prepare("h2-air-flame", "30.", "1.0E-3", edits);
  std::string listing;
  ASSERT_EQ(run(listing), recio::kExitAccuracyNotMet) << testsupport::tail(listing, 3000);
  ASSERT_NE(listing.find("NOT MET AFTER  5 ROUNDS"), std::string::npos);
  const std::string table = testsupport::slurp("fort.87"), error = testsupport::slurp("fort.88");
  const auto steps = testsupport::read_result_table("fort.87").steps();
  ASSERT_GE(steps.size(), 3u);
  // The last output within the last round (2.5 to 3 ms, before its end).
  std::size_t kill_after = 0;
  for (std::size_t k = 0; k < steps.size(); ++k)
    if (steps[k][0][0] > 2.5e-3 && steps[k][0][0] < 3.0e-3 * (1.0 - 1e-9)) kill_after = k + 1;
  ASSERT_GT(kill_after, 0u);
  prepare("h2-air-flame", "30.", "1.0E-3", edits);
  const int status = runtest::run_with_kill_variable(RF_TAVRUN_KILLABLE, std::to_string(kill_after));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  std::string again;
  EXPECT_EQ(run(again, "again.out"), recio::kExitAccuracyNotMet) << testsupport::tail(again, 3000);
  EXPECT_NE(again.find("THE RUN GOES ON AFTER OUTPUT"), std::string::npos) << testsupport::tail(again, 3000);
  EXPECT_EQ(testsupport::slurp("fort.87"), table);
  EXPECT_EQ(testsupport::slurp("fort.88"), error);
}

}  // namespace
