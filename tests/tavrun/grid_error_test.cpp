// The grid error that a steady run states at its end: on the listing and in "fort.88", its
// values those of the last output, its extrapolation nearer the grid limit than the result; an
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

#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(RF_DATA_DIR).parent_path();
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";

// The grid limit of the hydrogen/air example's burning velocity (docs/flame-convergence.md: 100,
// 200 and 400 points on its smooth grid).
constexpr double kLimit = 2.15506;

// "fort.88": its keyed lines, and per quantity value, error, extrapolated and relative error.
struct GridErrorFile {
  std::map<std::string, std::string> keys;
  std::map<std::string, std::vector<double>> quantities;
};

GridErrorFile read_grid_error(const fs::path& p) {
  GridErrorFile f;
  std::istringstream in(testsupport::slurp(p));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "quantity") {
      std::string name, unit;
      words >> name >> unit;
      std::vector<double> v;
      for (double x = 0.0; words >> x;) v.push_back(x);
      f.quantities[name] = v;
    } else {
      std::string rest;
      std::getline(words >> std::ws, rest);
      f.keys[key] = rest;
    }
  }
  return f;
}

class GridError : public testsupport::InTempDir {
 protected:
  // An example with the conditions NG and TE replaced where given.
  void prepare(const char* example, const std::string& points, const std::string& end,
               const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExamples / example / f, dir() / f);
    std::string inp = testsupport::slurp(kExamples / example / "INP");
    for (const auto& [pattern, text] : edits) inp = std::regex_replace(inp, std::regex(pattern), text);
    if (!points.empty())
      inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG" + std::string(13 - points.size(), ' ') + points);
    if (!end.empty())
      inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE" + std::string(13 - end.size(), ' ') + end);
    testsupport::spit(dir() / "INP", inp);
    ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  }
  std::string solve() {
    EXPECT_EQ(std::system((kTavrun + " > tavrun.out").c_str()), 0);
    return testsupport::slurp(dir() / "tavrun.out");
  }
};

// The example (100 points, 4 ms) ends steady 0.01 % from its grid limit: the
// estimate's values are the last output's, and its extrapolation lies within 0.02 % of the limit.
TEST_F(GridError, SteadyFlameStatesItsErrorOnTheListingAndInTheFile) {
  prepare("h2-air-flame", "", "");
  const std::string listing = solve();
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  EXPECT_NE(listing.find("GRID ERROR OF THE STEADY RESULT: THE FLAME SETTLED AGAIN WITH EVERY INTERVAL HALVED"),
            std::string::npos);
  // The settling of the converged flame takes fewer steps than the run that brought it from its
  // start profile (12 against 23). Each span of it starts with the step bound lifted: the last step
  // of the span before, shortened to meet its end, held every later span below it (73 steps).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(listing, m, std::regex(R"(\( *(\d+) STEPS, *[0-9.]+ S\))")));
  int returns = 0;
  const std::regex per_output(R"((\d+) RETURNS FROM INTEGRATOR SINCE LAST OUTPUT)");
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), per_output); it != std::sregex_iterator(); ++it)
    returns += std::stoi((*it)[1]);
  EXPECT_LT(std::stoi(m[1]), returns) << m[0];
  ASSERT_TRUE(fs::exists("fort.88"));
  const GridErrorFile f = read_grid_error("fort.88");
  EXPECT_EQ(f.keys.at("run"), "free-flame");
  EXPECT_EQ(f.keys.at("estimate"), "yes");
  EXPECT_EQ(f.keys.at("asked"), "none");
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
  // Error, extrapolation and relative error agree with one another.
  EXPECT_NEAR(s[0] - s[1], s[2], 1e-6 * s[0]);
  EXPECT_NEAR(std::fabs(s[1] / s[2]), s[3], 1e-3 * s[3]);
  EXPECT_NEAR(s[2], kLimit, 2e-4 * kLimit);
  EXPECT_GT(s[3], 0.0);
  EXPECT_LT(s[3], 1e-3);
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

// The run started again in its folder goes on from its last block, at its end time: nothing is
// integrated, and the estimate says so (its integration on once failed on values never set up).
TEST_F(GridError, RunStartedAgainAtItsEndSaysWhy) {
  prepare("h2-air-flame", "40.", "-2.0E-4");
  ASSERT_NE(solve().find("CONGRATULATIONS: NORMAL END"), std::string::npos);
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
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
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

// An asked grid error: points are added in rounds until the estimate (with the drift of the
// results) meets it, the file says so; beyond the cap of 4 times NG points the run ends with its
// best result, the estimate and status 9.
TEST_F(GridError, AskedAccuracyIsMetOrTheRunSaysItIsNot) {
  struct Case {
    const char* points;
    const char* asked;
    int status;
  };
  for (const Case& c : {Case{"60.", "3.0E-3", 0}, Case{"30.", "1.0E-6", 9}}) {
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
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
    double largest = 0.0;
    for (const auto& [name, q] : f.quantities) largest = std::max(largest, q.at(3) + std::fabs(q.at(5)));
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
