// Every cell of the result table of every example is a finite number: each example through both
// programs to a short end time with two outputs (the counterflow's mixture fraction of argon, an
// element neither of its streams carries, was NaN in every row).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(RF_DATA_DIR).parent_path();
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";

// The keyword file of an example with the end time `te` and 2 outputs.
std::string shortened(const fs::path& example, const std::string& te) {
  std::string out;
  for (const std::string& line : testsupport::lines_of(testsupport::slurp(example / "INP"))) {
    const std::string key = line.substr(0, line.find(' '));
    if (key == "TE") out += "TE   " + std::string(10 - std::min<std::size_t>(te.size(), 10), ' ') + te + '\n';
    else if (key == "NT") out += "NT           2.\n";
    else out += line + '\n';
  }
  return out;
}

class ResultColumns : public testsupport::InTempDir {};

TEST_F(ResultColumns, EveryCellOfEveryExampleIsFinite) {
  struct Case {
    const char* example;
    const char* te;  // negative: the integrator stops at the output times, as the example's own
  };
  const std::vector<Case> cases = {{"h2-air-flame", "1.0E-6"},     {"ch4-air-flame", "1.0E-6"},
                                   {"h2-air-ignition", "-1.0E-5"}, {"methanol-droplet", "-1.0E-5"},
                                   {"h2-pt-wall", "1.0E-6"},       {"h2-counterflow", "1.0E-5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    const fs::path sub = dir() / c.example;
    fs::create_directory(sub);
    fs::current_path(sub);
    for (const auto& f : fs::directory_iterator(kExamples / c.example))
      if (f.path().filename() != "INP" && f.is_regular_file()) fs::copy_file(f.path(), sub / f.path().filename());
    testsupport::spit("INP", shortened(kExamples / c.example, c.te));
    ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
    ASSERT_EQ(std::system((kTavrun + " > tavrun.out").c_str()), 0);
    ASSERT_NE(testsupport::slurp("tavrun.out").find("CONGRATULATIONS: NORMAL END"), std::string::npos);
    const testsupport::ResultTable t = testsupport::read_result_table("fort.87");
    ASSERT_FALSE(t.rows.empty());
    // Droplet rows hold fewer cells, in an order of their own: named by position.
    for (const auto& row : t.rows) {
      ASSERT_LE(row.size(), t.names.size());
      for (std::size_t k = 0; k < row.size(); ++k)
        ASSERT_TRUE(std::isfinite(row[k])) << "cell " << k + 1 << " " << t.names[k];
    }
    fs::current_path(dir());
  }
}

}  // namespace
