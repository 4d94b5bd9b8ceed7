// The n-dodecane/air flame example (100 species, 819 reactions with the reverse ones that tavinp
// generates) through both programs on 10 points to 1 ns: the result table of 212 columns takes
// records of 3,604 characters, which the listing names, the awk summary and the tests' reader
// read whole, and the rows hold a sound gas state. The test mechanism of 199 species and 2,993
// reactions (as many as the preprocessor holds) runs through both programs the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "nc12-air-flame";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";

constexpr std::size_t kColumns = 1 + 4 + 3 + 2 * 100 + 4;  // time, r p rho*v T, rho H M, w and x, z of H C O N

class LargeMechanism : public testsupport::InTempDir {
 protected:
  // The keyword file of `folder` on 10 points to 1 ns, with the other input files beside it.
  void prepare(const fs::path& folder) {
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(folder / f, dir() / f);
    std::string inp = testsupport::slurp(folder / "INP");
    // Values end in column 15 of their record.
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"NG", "10."}, {"TE", "1.E-9"}, {"STEP", "1.E-10"}})
      inp = std::regex_replace(inp, std::regex("\n" + key + " +[^\n]*"),
                               "\n" + key + std::string(15 - key.size() - value.size(), ' ') + value);
    testsupport::spit(dir() / "INP", inp);
  }
  // The rows of the last of at least two output steps, whose inlet stands at 400 K (none when
  // not).
  static testsupport::TableRows last_step(const testsupport::ResultTable& t) {
    const auto steps = t.steps();
    EXPECT_GE(steps.size(), 2u);
    if (steps.size() < 2) return {};
    EXPECT_NEAR(steps.back().front()[t.column("T(K)")], 400.0, 1e-6);
    return steps.back();
  }
};

TEST_F(LargeMechanism, DodecaneFlameWritesItsWideTable) {
  prepare(kExample);
  ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  const std::string run = testsupport::slurp(dir() / "fort.3");
  EXPECT_NE(run.find("  100 SPECIES"), std::string::npos);
  EXPECT_NE(run.find("  819 ELEMENTARY REACTIONS"), std::string::npos);

  ASSERT_EQ(std::system(("TAVRUN_THREADS=1 " + kTavrun + " > tavrun.out").c_str()), 0);
  const std::string listing = testsupport::slurp(dir() / "tavrun.out");
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  EXPECT_NE(listing.find("\n RESULT TABLE fort.87: RECORDS OF  3604 CHARACTERS, 212 COLUMNS OF 17 CHARACTERS\n"),
            std::string::npos);

  // Every record as long as the heading: 17 characters a column.
  std::istringstream lines(testsupport::slurp(dir() / "fort.87"));
  std::string line;
  int records = 0;
  while (std::getline(lines, line)) {
    ++records;
    ASSERT_EQ(line.size(), 17 * kColumns) << "record " << records;
  }
  const testsupport::ResultTable t = testsupport::read_result_table(dir() / "fort.87");
  ASSERT_EQ(t.names.size(), kColumns);
  EXPECT_EQ(t.names[8], "w_c12h26");
  EXPECT_EQ(t.names[108], "x_c12h26");
  EXPECT_EQ(t.names.back(), "z_N");
  const auto last = last_step(t);
  ASSERT_EQ(last.size(), 10u);
  for (const auto& row : last) {
    double w = 0.0, x = 0.0, z = 0.0;
    for (std::size_t i = 0; i < 100; ++i) {
      w += row[8 + i];
      x += row[108 + i];
    }
    for (std::size_t e = 208; e < kColumns; ++e) z += row[e];
    // The sums hold to the integration's accuracy; a column out of place moves them far more.
    EXPECT_NEAR(w, 1.0, 1e-4);
    EXPECT_NEAR(x, 1.0, 1e-4);
    EXPECT_NEAR(z, 1.0, 1e-4);
  }

  // The summary script reads the wide rows as the narrow ones.
  const fs::path script = kExample.parent_path().parent_path() / "scripts" / "flame-summary.awk";
  ASSERT_EQ(std::system(("awk -f " + script.string() + " fort.87 > summary.txt").c_str()), 0);
  const std::string summary = testsupport::slurp(dir() / "summary.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(summary, m, std::regex("burning velocity (-?[0-9.]+) m/s.* 10 grid points"))) << summary;
  const double inflow = last.front()[t.column("rho*v")] / last.front()[t.column("rho (kg/m3)")];
  EXPECT_NEAR(std::stod(m[1]), inflow, 1e-4 * std::fabs(inflow) + 1e-4) << summary;
}

// 199 species and 2,993 reactions: the solver's tables of the mechanism take what the
// preprocessor holds (a real table of 82,794 words and 2,993 reactions, beyond the fixed 70,000
// words and 2,000 reactions of before), and the flame's rows hold a sound gas state.
TEST_F(LargeMechanism, TestMechanismOf199SpeciesBurns) {
  constexpr std::size_t kSpecies = 199;
  prepare(fs::path(RF_DATA_DIR) / "mech199");
  ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0)
      << testsupport::tail(testsupport::slurp(dir() / "tavinp.out"), 2000);
  const std::string run = testsupport::slurp(dir() / "fort.3");
  EXPECT_NE(run.find("  199 SPECIES"), std::string::npos);
  EXPECT_NE(run.find(" 2993 ELEMENTARY REACTIONS"), std::string::npos);

  ASSERT_EQ(std::system(("TAVRUN_THREADS=1 " + kTavrun + " > tavrun.out").c_str()), 0)
      << testsupport::tail(testsupport::slurp(dir() / "tavrun.out"), 2000);
  const std::string listing = testsupport::slurp(dir() / "tavrun.out");
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 2000);
  const testsupport::ResultTable t = testsupport::read_result_table(dir() / "fort.87");
  const std::size_t w = t.column("w_O"), x = t.column("x_O");
  EXPECT_EQ(t.names[w + kSpecies - 1], "w_C6H13COZ");
  const auto last = last_step(t);
  ASSERT_EQ(last.size(), 10u);
  for (const auto& row : last) {
    double ws = 0.0, xs = 0.0;
    for (std::size_t i = 0; i < kSpecies; ++i) {
      ws += row[w + i];
      xs += row[x + i];
    }
    EXPECT_NEAR(ws, 1.0, 1e-4);
    EXPECT_NEAR(xs, 1.0, 1e-4);
  }
  // Half of the fuel is its twin, which burns alike.
  for (const auto& row : last) {
    const double fuel = row[t.column("w_C12H26")];
    EXPECT_NEAR(row[t.column("w_C12H26Z")], fuel, 1e-9 * fuel);
  }
}

}  // namespace
