// Runs that cannot end well are refused at once, before anything large is taken or written: each
// with its message and a status other than 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>
#include <string>

#include "physchem/runfile.hpp"
#include "program.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(RF_DATA_DIR).parent_path();
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
constexpr unsigned kSeconds = 60;

class RefusedRun : public testsupport::InTempDir {
 protected:
  // The example's input with the condition `key` (columns 1-4) set to `value` (columns 6-15).
  void prepare(const std::string& example, const std::string& key, const std::string& value) {
    for (const char* f : {"INP", "MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExamples / example / f, dir() / f);
    condition(key, value);
  }
  void condition(const std::string& key, const std::string& value) {
    std::string inp = testsupport::slurp("INP");
    std::string field = key;
    field.resize(5, ' ');
    field += std::string(10 - value.size(), ' ') + value;
    inp = std::regex_replace(inp, std::regex("\n" + key + " +[^\n]*"), "\n" + field);
    testsupport::spit("INP", inp);
  }
  // An option card of its own at the head of the option block.
  void option_card(const std::string& card) {
    std::string inp = testsupport::slurp("INP");
    inp = std::regex_replace(inp, std::regex("\nOPTIONS[^\n]*\n"), "$&" + card + "\n");
    testsupport::spit("INP", inp);
  }
  testsupport::Ended preprocess() {
    return testsupport::run_program(kTavinp, "tavinp.out", "tavinp.err", kSeconds);
  }
  testsupport::Ended solve() { return testsupport::run_program(kTavrun, "tavrun.out", "tavrun.err", kSeconds); }
};

// The methane/air flame on 99,999 points needs tens of GB: the estimate of the start refuses it
// before the state is taken, without an output, with status 6. (Its outputs would take about
// 18 GB: the output limit is raised, so that the memory is what refuses it.)
TEST_F(RefusedRun, MoreMemoryThanTheMachineGives) {
  prepare("ch4-air-flame", "NG", "99999.");
  option_card("OutMax 99 ");
  ASSERT_EQ(preprocess().status, 0);
  const testsupport::Ended e = solve();
  EXPECT_EQ(e.status, recio::kExitNoMemory);
  const std::string listing = testsupport::slurp("tavrun.out");
  EXPECT_TRUE(std::regex_search(listing, std::regex("NOT ENOUGH MEMORY: THE RUN NEEDS +[0-9]+ MB MORE")));
  EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
  EXPECT_EQ(listing.find("RESULTS AT TIME"), std::string::npos);
  EXPECT_FALSE(fs::exists("fort.87"));
}

// The output count times the largest grid a run can reach: the ignition example on its 3 points
// (room for 301) with 10,000 outputs would write about 1.8 GB. Refused before the run file is
// complete with the limit of 1 GB, run with 2 GB; a run file whose limit word asks for 1 GB is
// refused by the solver before it writes anything.
TEST_F(RefusedRun, OutputsBeyondTheLimit) {
  const std::regex refusal(
      "The outputs would take about +1\\.[0-9]+ GB \\(10002 outputs of up to 301 points\\), more than the limit "
      "of 1 GB: the option OutMax raises it");
  prepare("h2-air-ignition", "NT", "10000.");
  const std::string inp = testsupport::slurp("INP");
  option_card("OutMax  1 ");
  EXPECT_EQ(preprocess().status, recio::kExitRefused);
  std::string listing = testsupport::slurp("tavinp.out");
  EXPECT_TRUE(std::regex_search(listing, refusal)) << listing.substr(listing.size() > 2000 ? listing.size() - 2000 : 0);
  EXPECT_NE(listing.find("ABNORMAL END"), std::string::npos);
  // A run file that ends with its end line comes only from a preprocessor run without a refusal.
  EXPECT_EQ(testsupport::slurp("fort.3").find("\n<   "), std::string::npos);

  testsupport::spit("INP", inp);
  option_card("OutMax  2 ");
  ASSERT_EQ(preprocess().status, 0);
  // Word 56 of the option vector: the third " OPTIONS :" line, its 16th field of three columns.
  std::string runfile = testsupport::slurp("fort.3");
  std::size_t line = 0;
  for (int k = 0; k < 3; ++k) line = runfile.find(" OPTIONS :", line + 1);
  ASSERT_EQ(runfile.substr(line + 12 + 15 * 3, 3), "  2");
  runfile.replace(line + 12 + 15 * 3, 3, "  1");
  testsupport::spit("fort.3", runfile);
  EXPECT_EQ(solve().status, recio::kExitRefused);
  listing = testsupport::slurp("tavrun.out");
  EXPECT_TRUE(std::regex_search(listing, refusal));
  EXPECT_NE(listing.find("T0,TEND,NTSTEPS, NMAX"), std::string::npos);
  EXPECT_NE(listing.find("ABNORMAL END"), std::string::npos);
  EXPECT_FALSE(fs::exists("fort.87"));
}

// What a run writes at its outputs (the result table, the profile blocks on the run file, the
// listing from its first output on) lies close to the estimate over the outputs and rows it wrote,
// and below the estimate over the largest grid it can reach: a flat flame and a counterflow flame
// that store profile blocks, an ignition that does not.
TEST_F(RefusedRun, EstimateFollowsWhatRunsWrite) {
  struct Case {
    const char* example;
    const char* te;
    const char* nt;
  };
  for (const Case& c : {Case{"h2-air-flame", "2.0E-5", "3."}, Case{"h2-counterflow", "1.0E-4", "3."},
                        Case{"h2-air-ignition", "-1.0E-4", "11."}}) {
    SCOPED_TRACE(c.example);
    for (const auto& f : fs::directory_iterator(dir())) fs::remove_all(f.path());
    prepare(c.example, "TE", c.te);
    condition("NT", c.nt);
    ASSERT_EQ(preprocess().status, 0);
    const std::string runfile = testsupport::slurp("fort.3");
    ASSERT_EQ(solve().status, 0);

    // The estimate from the run file: option vector, grid count, times record; the species and
    // elements from the columns of the result table.
    std::array<int, pub::numopt> raw{};
    std::size_t at = 0;
    for (int k = 0; k < pub::numopt; ++k) {
      if (k % 20 == 0) at = runfile.find(" OPTIONS :", at + 1);
      raw[static_cast<std::size_t>(k)] = std::stoi(runfile.substr(at + 12 + 3 * static_cast<std::size_t>(k % 20), 3));
    }
    const std::size_t grid = runfile.rfind('\n', runfile.find(" GRIDP.")) + 1;
    const int ng = std::stoi(runfile.substr(grid, 5));
    const std::size_t times = runfile.find(std::string(pub::condition_label(pub::condition_record::kTimes)));
    std::array<double, 4> t{};
    for (std::size_t k = 0; k < 4; ++k) t[k] = std::stod(runfile.substr(times + 23 + 12 * k, 11));
    const std::string table = testsupport::slurp("fort.87");
    const std::string heading = table.substr(0, table.find('\n'));
    const auto cells = [&heading](const char* prefix) {
      const std::regex r(std::string(" ") + prefix);
      return static_cast<int>(std::distance(std::sregex_iterator(heading.begin(), heading.end(), r), std::sregex_iterator()));
    };
    const pub::OutputEstimate e = pub::output_estimate(pub::OptionWords(raw.data()), cells("w_"), cells("z_"), ng, t);

    const std::string listing = testsupport::slurp("tavrun.out");
    const std::size_t first = listing.find("RESULTS AT");
    const std::size_t blocks = testsupport::slurp("fort.3").find(">DATA");
    const double written = static_cast<double>(table.size() + (listing.size() - first)) +
                           (blocks == std::string::npos ? 0.0 : static_cast<double>(fs::file_size("fort.3") - blocks));
    double steps = 0.0;
    for (std::size_t p = first; p != std::string::npos; p = listing.find("RESULTS AT", p + 1)) steps += 1.0;
    const double rows = static_cast<double>(std::count(table.begin(), table.end(), '\n') - 1);
    const double expected = steps * e.per_output + rows * e.row;
    EXPECT_GT(written, 0.8 * expected) << written << " bytes written, " << expected << " estimated";
    EXPECT_LT(written, 1.2 * expected) << written << " bytes written, " << expected << " estimated";
    EXPECT_LT(written, e.bytes);
  }
}

}  // namespace
