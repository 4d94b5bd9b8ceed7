// The grid error that a steady run states at its end: on the listing and in "fort.88", its
// values those of the last output, its extrapolation nearer the grid limit than the result, the
// order each result reaches, no number where a result lies outside the asymptotic range; an
// unsteady end says why there is none, and a run of a flow without a steady state leaves no file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "grid_error.hpp"
#include "grid_error_file.hpp"
#include "profile_block.hpp"
#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

using gridfile::kExamples;
using gridfile::kTavinp;
using gridfile::kTavrun;

// The grid limit of the hydrogen/air example's burning velocity (docs/flame-convergence.md: 100,
// 200 and 400 points on its smooth grid).
constexpr double kLimit = 2.15506;

// "fort.88": its keyed lines, and per quantity value, error, extrapolated and relative error.
using gridfile::GridErrorFile;
using gridfile::read_grid_error;

// The examples' folders as the truth tests make them (gridfile::ExampleFolder::prepare).
class GridError : public gridfile::ExampleFolder {
 protected:
  std::string solve() {
    EXPECT_EQ(std::system((kTavrun + " > tavrun.out").c_str()), 0);
    return testsupport::slurp(dir() / "tavrun.out");
  }
};

// The example (100 points, 4 ms) ends steady 0.05 % above its grid limit: the estimate's values
// are the last output's, its extrapolation lies within 0.013 % of the limit (its error is 0.04 %),
// found from the steady states on the final grid and on every other point of it by Newton's
// method: fewer Jacobians than the run took steps. The peak temperature lies at the outlet, whose
// row is of first order: its error is taken at order 1.
TEST_F(GridError, SteadyFlameStatesItsErrorOnTheListingAndInTheFile) {
  prepare("h2-air-flame", "", "");
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  EXPECT_NE(listing.find("GRID ERROR OF THE STEADY RESULT: THE STEADY STATE ON THE FINAL GRID (  100 POINTS) AND ON "
                         "EVERY OTHER POINT (   51)"),
            std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(listing, m, std::regex(R"(ITERATIONS, *(\d+) JACOBIANS, *(\d+) STEPS)")));
  int returns = 0;
  const std::regex per_output(R"((\d+) RETURNS FROM INTEGRATOR SINCE LAST OUTPUT)");
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), per_output); it != std::sregex_iterator(); ++it)
    returns += std::stoi((*it)[1]);
  EXPECT_LT(std::stoi(m[1]), returns) << m[0];
  EXPECT_EQ(std::stoi(m[2]), 0) << m[0];
  ASSERT_TRUE(fs::exists("fort.88"));
  const GridErrorFile f = read_grid_error("fort.88");
  EXPECT_EQ(f.keys.at("run"), "free-flame");
  EXPECT_EQ(f.keys.at("method"), "coarser");
  EXPECT_EQ(f.keys.at("coarse"), "51");
  EXPECT_EQ(f.keys.at("finer"), "0");
  // Every fourth point (1, 5, .., 97 and the last) checks the two grids: they tell the error here.
  EXPECT_EQ(f.keys.at("quarter"), "26");
  EXPECT_NE(listing.find("EVERY FOURTH POINT (   26) CHECKS THAT THE TWO GRIDS TELL THE ERROR"), std::string::npos);
  EXPECT_EQ(f.keys.at("estimate"), "yes");
  EXPECT_EQ(f.keys.at("asked"), "none");
  // The order of the convection terms on the smooth grid, and of the outlet's peak temperature.
  EXPECT_EQ(f.keys.at("order"), "2.00");
  EXPECT_DOUBLE_EQ(f.quantities.at("S_L").at(4), 2.0);
  EXPECT_DOUBLE_EQ(f.quantities.at("T_max").at(4), 1.0);
  ASSERT_EQ(f.quantities.count("S_L"), 1u);
  ASSERT_EQ(f.quantities.count("T_max"), 1u);
  const std::vector<double>& s = f.quantities.at("S_L");
  ASSERT_GE(s.size(), 4u);
  // The value is the burning velocity of the last output of "fort.87".
  const testsupport::ResultTable t = testsupport::read_result_table("fort.87");
  const auto steps = t.steps();
  const auto& first = steps.back().front();
  const auto col = [&](const std::string& name) {
    for (std::size_t k = 0; k < t.names.size(); ++k)
      if (t.names[k] == name) return k;
    ADD_FAILURE() << "no column " << name;
    return std::size_t{0};
  };
  EXPECT_NEAR(s[0], first[col("rho*v")] / first[col("rho (kg/m3)")], 1e-7 * s[0]);
  EXPECT_EQ(std::stoi(f.keys.at("points")), static_cast<int>(steps.back().size()));
  // Error, extrapolation and relative error agree with one another; the extrapolation lies nearer
  // the limit than half the stated error, and the value's own distance from the limit is within a
  // factor 2 of the stated error.
  EXPECT_NEAR(s[0] - s[1], s[2], 1e-6 * s[0]);
  EXPECT_NEAR(std::fabs(s[1] / s[2]), s[3], 1e-3 * s[3]);
  EXPECT_NEAR(s[2], kLimit, 0.5 * std::fabs(s[1]));
  EXPECT_GT(s[3], 0.5 * std::fabs(s[0] - kLimit) / kLimit);
  EXPECT_LT(s[3], 2.0 * std::fabs(s[0] - kLimit) / kLimit);
  // The mass fractions' sum, kept by the convection terms, within the solver's tolerance.
  EXPECT_LT(std::stod(f.keys.at("sumdefect")), 1e-5);
  EXPECT_NE(listing.find("LARGEST DEFECT OF THE SUM OF THE MASS FRACTIONS AT AN OUTPUT:"), std::string::npos);
}

// The order each estimate takes: the scheme's second order only where the fitted terms meet the
// smooth grid (ReGrid 3), the first on a grid refined and thinned (ReGrid 1) or with the upwind
// terms; the careful estimate (ErrEst 1) also settles the finer grid and takes the order the three
// grids show where it is lower. Without an estimate (ErrEst -1) the file says that none was asked.
TEST_F(GridError, OrderFollowsTheSchemeTheGridAndTheObservedConvergence) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* method;
    double order;  // of S_L: the nominal one, or at most it for the careful estimate
    const char* points = "60.";
  };
  const std::vector<Case> cases = {
      {"smooth grid, fitted (on 60 points every fourth point shows no number for S_L: see below)", {}, "coarser", 2.0,
       "100."},
      {"grid refined and thinned", {{"ReGrid  3 ", "ReGrid  1 "}}, "coarser", 1.0},
      {"upwind terms", {{"Convec  1 ", ""}}, "coarser", 1.0},
      {"careful (on the example's 100 points: on 60 the 31 of the coarser grid are not yet in the asymptotic range)",
       {{"Convec  1 ", "Convec  1 ErrEst  1 "}}, "finer", 2.0, "100."},
      {"none", {{"Convec  1 ", "Convec  1 ErrEst -1 "}}, "none", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare("h2-air-flame", c.points, "", c.edits);
    const std::string listing = solve();
    ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
    const GridErrorFile f = read_grid_error("fort.88");
    EXPECT_EQ(f.keys.at("method"), c.method);
    if (c.order == 0.0) {
      EXPECT_EQ(f.keys.at("estimate"), "no");
      EXPECT_EQ(f.keys.at("reason"), "NONE ASKED FOR (ErrEst -1)");
      EXPECT_NE(listing.find("NO GRID ERROR ESTIMATE: NONE ASKED FOR (ErrEst -1)"), std::string::npos);
      continue;
    }
    ASSERT_EQ(f.keys.at("estimate"), "yes") << f.keys.at("reason");
    const double order = f.quantities.at("S_L").at(4);
    if (std::strcmp(c.method, "finer") == 0) {
      EXPECT_GT(std::stoi(f.keys.at("finer")), std::stoi(f.keys.at("points")));
      EXPECT_LE(order, c.order);
      EXPECT_GE(order, 0.7);
    } else {
      EXPECT_DOUBLE_EQ(order, c.order);
      EXPECT_EQ(f.keys.at("finer"), "0");
    }
  }
}

// A flame that its grid does not resolve (the upwind terms on the uniform start grid of hydrogen
// burning at 600 K: its thickness spans two intervals where it is steepest, and it burns twice as
// fast as its grid limit, faster still on a finer grid) gets no number: "NO RELIABLE ESTIMATE"
// with the reason, in the listing and in the file.
TEST_F(GridError, FlameTheGridDoesNotResolveGetsNoNumber) {
  prepare("h2-air-flame", "151.", "",
          {{"ReGrid  3 ", ""}, {"Convec  1 ", ""}, {"\nT +298\\.0\n", "\nT             600.0\n"}});
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  EXPECT_NE(listing.find("NO RELIABLE ESTIMATE: THE COARSER GRID DOES NOT RESOLVE THE FLAME"), std::string::npos);
  EXPECT_NE(listing.find(" NO RELIABLE GRID ERROR ESTIMATE"), std::string::npos);
  const GridErrorFile f = read_grid_error("fort.88");
  EXPECT_EQ(f.keys.at("estimate"), "no");
  EXPECT_EQ(f.keys.at("reason").rfind("NO RELIABLE ESTIMATE OF S_L: THE COARSER GRID DOES NOT RESOLVE THE FLAME", 0), 0u)
      << f.keys.at("reason");
  // The value alone, without error, extrapolation or order.
  ASSERT_EQ(f.quantities.count("S_L"), 1u);
  const std::vector<double>& v = f.quantities.at("S_L");
  ASSERT_GE(v.size(), 5u);
  EXPECT_FALSE(std::isnan(v[0]));
  for (std::size_t k = 1; k < 5; ++k) EXPECT_TRUE(std::isnan(v[k])) << "field " << k + 1;
}

// Where the two finer grids do not tell the error of S_L, every fourth point shows it and the
// number is withheld, with the reason; the peak temperature keeps its own. Against limits measured
// apart: the example on 60 points lies 3.1E-3 m/s above its limit 2.1550719 (240, 480 and 960
// points), where its coarser grid of 31 points stated a quarter of that; stoichiometric hydrogen
// at 10 bar and 700 K on 100 points lies 1.6E-3 m/s below its limit 7.939698 (200, 400 and 800
// points, order 1.74), where its coarser grid stated +4.4E-4, the other sign (its change from the
// coarser grid is a seventh of what second order calls for from the change before it).
TEST_F(GridError, ThirdGridWithholdsTheNumberWhereTwoGridsDoNotTellTheError) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* points;
    double limit, distance;  // the measured limit and the run's distance from it (m/s)
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"the example on 60 points", {}, "60.", 2.1550719, 3.07e-3, "ITS VALUES ON THE THREE GRIDS DO NOT CHANGE ONE WAY"},
      {"10 bar, 700 K",
       {{"\nP +1\\.0\n", "\nP              10.0\n"},
        {"\nT +298\\.0\n", "\nT             700.0\n"},
        {"\nv +1\\.9\n", "\nv           19.1121\n"},
        {"\nT +2386\\.6\n(.|\n)*0\\.645780\n",
         "\nT            2560.5\nH2O        0.347222\nO2         0.000000\nN2         0.652778\n"}},
       "100.", 7.939698, -1.6e-3, "ITS CHANGE FROM THE COARSER GRID IS FAR SMALLER THAN ITS ORDER CALLS FOR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare("h2-air-flame", c.points, "", c.edits);
    const std::string listing = solve();
    ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
    const GridErrorFile f = read_grid_error("fort.88");
    const int points = std::stoi(f.keys.at("points"));
    EXPECT_EQ(std::stoi(f.keys.at("quarter")), (points - 1) / 4 + ((points - 1) % 4 != 0 ? 2 : 1));
    EXPECT_EQ(f.keys.at("estimate"), "no");
    EXPECT_EQ(f.keys.at("reason").rfind(std::string("NO RELIABLE ESTIMATE OF S_L: ") + c.reason, 0), 0u)
        << f.keys.at("reason");
    EXPECT_NE(listing.find(std::string("NO RELIABLE ESTIMATE: ") + c.reason), std::string::npos);
    const std::vector<double>& s = f.quantities.at("S_L");
    ASSERT_GE(s.size(), 5u);
    // The run's value at its distance from the limit measured apart: an error a number would miss.
    EXPECT_NEAR(s[0] - c.limit, c.distance, 0.15 * std::fabs(c.distance));
    for (std::size_t k = 1; k < 5; ++k) EXPECT_TRUE(std::isnan(s[k])) << "field " << k + 1;
    const std::vector<double>& t = f.quantities.at("T_max");
    ASSERT_GE(t.size(), 5u);
    EXPECT_FALSE(std::isnan(t[1]));
  }
}

// An asked accuracy is met only by an estimate that gives every result its error, each within
// the asked one; a result without a reliable number (or no estimate at all) never meets it.
TEST(AskedAccuracy, MetOnlyWhenEveryResultHasItsErrorWithinTheAsked) {
  using tavrun::drive::GridEstimate;
  using tavrun::drive::meets;
  GridEstimate e;
  e.made = true;
  e.relative = {2.0e-4, 8.0e-4};
  e.unreliable = {"", ""};
  EXPECT_TRUE(meets(e, 1.0e-3));
  EXPECT_FALSE(meets(e, 5.0e-4));
  e.unreliable[1] = "THE COARSER GRID DOES NOT RESOLVE THE FLAME";
  EXPECT_FALSE(meets(e, 1.0e-3));
  e.unreliable[1].clear();
  e.made = false;
  EXPECT_FALSE(meets(e, 1.0e-3));
}

// The convection terms keep the sum of the mass fractions as the upwind terms do, in every form
// and configuration, through regrids and the ignition of a counterflow: within the solver's
// tolerance at every output (the listing's largest defect).
TEST_F(GridError, MassFractionsSumToOneInEveryConvectionForm) {
  struct Case {
    const char* example;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* end;
  };
  const std::vector<Case> cases = {
      {"h2-air-flame", {}, "2.0E-3"},
      {"h2-air-flame", {{"Convec  1 ", ""}}, "2.0E-3"},
      {"h2-counterflow", {}, "6.0E-3"},
      {"h2-counterflow", {{"Convec  2 ", "Convec  1 "}}, "6.0E-3"},
      {"h2-counterflow", {{"Convec  2 ", ""}}, "6.0E-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.example) + (c.edits.empty() ? "" : " " + c.edits[0].second));
    prepare(c.example, "", c.end, c.edits);
    const std::string listing = solve();
    ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listing, m, std::regex(R"(SUM OF THE MASS FRACTIONS AT AN OUTPUT: *([0-9.E+-]+))")));
    EXPECT_LT(std::stod(m[1]), 1e-5) << m[0];
  }
}

// A flame that has not settled by its end time gets no estimate, and the listing and the file
// say why.
TEST_F(GridError, UnsteadyEndSaysWhyThereIsNoEstimate) {
  prepare("h2-air-flame", "40.", "-2.0E-4");
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  EXPECT_NE(listing.find("NO GRID ERROR ESTIMATE: THE RUN IS NOT STEADY AT ITS END"), std::string::npos);
  const GridErrorFile f = read_grid_error("fort.88");
  EXPECT_EQ(f.keys.at("estimate"), "no");
  EXPECT_EQ(f.keys.at("reason").rfind("THE RUN IS NOT STEADY AT ITS END", 0), 0u) << f.keys.at("reason");
  EXPECT_TRUE(f.quantities.empty());
}

// The run started again in its folder after its end says that it has ended and leaves its
// estimate. Its run file as profiles alone (no state of the run) goes on from its last block, at
// its end time: nothing is integrated, and the estimate says so (its integration on once failed on
// values never set up).
TEST_F(GridError, RunStartedAgainAtItsEndSaysWhy) {
  prepare("h2-air-flame", "40.", "-2.0E-4");
  ASSERT_NE(solve().find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  const std::string made = testsupport::slurp("fort.88");
  const std::string ended = solve();
  EXPECT_NE(ended.find("THE RUN IN THIS FOLDER HAS ENDED"), std::string::npos) << testsupport::tail(ended, 2000);
  EXPECT_NE(ended.find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  EXPECT_EQ(testsupport::slurp("fort.88"), made);
  testsupport::spit("fort.3", runtest::profiles_only(testsupport::slurp("fort.3")));
  std::filesystem::remove("fort.30");
  const std::string again = solve();
  ASSERT_NE(again.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(again, 2000);
  EXPECT_EQ(again.find("Initial values lead to error"), std::string::npos);
  EXPECT_NE(again.find("NO GRID ERROR ESTIMATE: THE RUN STARTS AT ITS END TIME"), std::string::npos)
      << testsupport::tail(again, 2000);
  EXPECT_EQ(read_grid_error("fort.88").keys.at("estimate"), "no");
}

// A keyword file of a steady flow that names none of the accuracy words is told what its settings
// give and which words give better; one that names them is not.
TEST_F(GridError, KeywordFileWithoutAccuracyWordsIsTold) {
  struct Case {
    const char* example;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* advice;  // nullptr: no advice
  };
  const std::vector<Case> cases = {
      {"h2-air-flame", {{"ReGrid  3 ", ""}, {"Convec  1 ", ""}}, "Convec 1 AND ReGrid 3 GIVE ABOUT 0.1 %"},
      {"h2-air-flame", {}, nullptr},
      {"h2-counterflow",
       {{"ReGrid  4 ", ""}, {"GridK   2 ", ""}, {"Convec  2 ", ""}},
       "Convec 2, ReGrid 4 AND GridKeep 2 GIVE ABOUT 0.05 %"},
      {"h2-counterflow", {{"GridK   2 ", ""}, {"Convec  2 ", ""}}, nullptr},
  };
  for (const Case& c : cases) {
    prepare(c.example, "31.", "-1.0E-5", c.edits);
    const std::string listing = solve();
    const std::size_t at = listing.find(" NO ACCURACY WORDS NAMED (Convec, ReGrid, GridKeep)");
    if (c.advice == nullptr) {
      EXPECT_EQ(at, std::string::npos) << c.example;
    } else {
      ASSERT_NE(at, std::string::npos) << c.example;
      EXPECT_NE(listing.find(c.advice, at), std::string::npos) << c.example;
    }
  }
}

// An asked grid error: points are added in rounds until the estimate meets it, the file says so; beyond the cap of 4 times NG points the run ends with its
// best result, the estimate and status 9.
TEST_F(GridError, AskedAccuracyIsMetOrTheRunSaysItIsNot) {
  struct Case {
    const char* points;
    const char* asked;
    int status;
  };
  for (const Case& c : {Case{"60.", "3.0E-3", 0}, Case{"30.", "1.0E-6", 9}}) {
    const std::string accu = "\nACCU" + std::string(11 - std::strlen(c.asked), ' ') + c.asked;
    prepare("h2-air-flame", c.points, "", {{"\nWFr", accu + "\nWFr"}});
    const int rc = std::system((kTavrun + " > tavrun.out").c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.asked;
    const std::string listing = testsupport::slurp(dir() / "tavrun.out");
    const GridErrorFile f = read_grid_error("fort.88");
    EXPECT_EQ(f.keys.at("estimate"), "yes");
    EXPECT_NEAR(std::stod(f.keys.at("asked")), std::stod(c.asked), 1e-9);
    const int points = std::stoi(f.keys.at("points"));
    EXPECT_GT(points, std::stoi(c.points));
    EXPECT_GE(std::stoi(f.keys.at("rounds")), 2);
    // The result is that of the last output, on the final grid.
    const auto steps = testsupport::read_result_table("fort.87").steps();
    EXPECT_EQ(static_cast<int>(steps.back().size()), points);
    // The relative errors of the run's values (their distance from their steady state included).
    double largest = 0.0;
    for (const auto& [name, q] : f.quantities) largest = std::max(largest, q.at(3));
    if (c.status == 0) {
      EXPECT_EQ(f.keys.at("met"), "yes");
      EXPECT_LE(largest, std::stod(c.asked));
      EXPECT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos);
    } else {
      EXPECT_EQ(f.keys.at("met"), "no");
      EXPECT_EQ(points, 4 * std::stoi(c.points));
      EXPECT_NE(listing.find("THE POINTS REACH THEIR CAP OF"), std::string::npos);
      EXPECT_NE(listing.find(": NOT MET AFTER"), std::string::npos);
      EXPECT_NE(listing.find("ABNORMAL END"), std::string::npos);
    }
  }
}

// A flow without a steady state (the homogeneous ignition) writes no "fort.88", and one left
// by an earlier run in the folder is gone.
TEST_F(GridError, IgnitionLeavesNoFile) {
  prepare("h2-air-ignition", "", "");
  testsupport::spit(dir() / "fort.88", "GRID ERROR OF THE STEADY RESULT\nestimate  yes\n");
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  EXPECT_EQ(listing.find("GRID ERROR"), std::string::npos);
  EXPECT_FALSE(fs::exists("fort.88"));
}

}  // namespace
