// Runs that cannot end well are refused at once, before anything large is taken or written: each
// with its message and a status other than 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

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
    std::string inp = testsupport::slurp("INP");
    std::string field = key;
    field.resize(5, ' ');
    field += std::string(10 - value.size(), ' ') + value;
    inp = std::regex_replace(inp, std::regex("\n" + key + " +[^\n]*"), "\n" + field);
    testsupport::spit("INP", inp);
  }
  testsupport::Ended preprocess() {
    return testsupport::run_program(kTavinp, "tavinp.out", "tavinp.err", kSeconds);
  }
  testsupport::Ended solve() { return testsupport::run_program(kTavrun, "tavrun.out", "tavrun.err", kSeconds); }
};

// The methane/air flame on 99,999 points needs tens of GB: the estimate of the start refuses it
// before the state is taken, without an output, with status 6.
TEST_F(RefusedRun, MoreMemoryThanTheMachineGives) {
  prepare("ch4-air-flame", "NG", "99999.");
  ASSERT_EQ(preprocess().status, 0);
  const testsupport::Ended e = solve();
  EXPECT_EQ(e.status, recio::kExitNoMemory);
  const std::string listing = testsupport::slurp("tavrun.out");
  EXPECT_TRUE(std::regex_search(listing, std::regex("NOT ENOUGH MEMORY: THE RUN NEEDS +[0-9]+ MB MORE")));
  EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
  EXPECT_EQ(listing.find("RESULTS AT TIME"), std::string::npos);
  EXPECT_FALSE(fs::exists("fort.87"));
}

// A stored profile block in the layout of the hydrogen/air flame (r, p, rho*v, T and its ten
// species) on three points at time t: air at 300, 1000 and 2000 K.
std::string h2_air_block(double t) {
  using recio::fmt;
  const char* const names[] = {"  r(m)  ", "  p(Pa) ", " rho*v  ", "  T(K)  ", "H2", "O2", "H2O", "H", "O", "OH", "HO2",
                               "H2O2", "AR", "N2"};
  const std::vector<std::vector<double>> values = {
      {0.0, 0.005, 0.01}, {1.0e5, 1.0e5, 1.0e5}, {0.5, 0.5, 0.5}, {300.0, 1000.0, 2000.0}};
  std::string b = fmt("('>DATA',75X)") + "\n" + fmt("('> TIME (S) ',1PE10.3,4X,1PE25.18)", t, t) + "\n" +
                  fmt("('> GRIDS:   ',I10,'> NPDE     ',I10)", 3, 14) + "\n" + fmt("('> PSI      ')") + "\n" +
                  fmt("(1PE25.18,2X,1PE25.18,2X,1PE25.18)", 0.0, 0.5, 1.0) + "\n";
  for (int k = 0; k < 14; ++k) {
    std::vector<double> v = k < 4 ? values[static_cast<std::size_t>(k)] : std::vector<double>(3, k == 13 ? 1.0 : 0.0);
    b += fmt("(A8)", names[k]) + "\n" + fmt("(5(1PE15.8,1X))", v) + "\n" + fmt("(5(1PE15.8,1X))", 0.0, 0.0, 0.0) +
         "\n";
  }
  return b + "<" + std::string(79, ' ') + "\n";
}

// Run files that the solver refuses at its start, across the classes of its checks: stored blocks
// of another energy form, of a time beyond the end time, of a grid count beyond any room or with a
// temperature beyond the data, and a boundary temperature beyond the data. Each ends at once with
// its message naming the record, the "ABNORMAL END" banner and status 3, without a result table.
TEST_F(RefusedRun, RunFilesRefusedAtTheStart) {
  prepare("h2-air-flame", "NT", "17.");
  ASSERT_EQ(preprocess().status, 0);
  const std::string base = testsupport::slurp("fort.3");
  auto edit = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string block = h2_air_block(1.0e-3);
  const std::string time_line = recio::fmt("('> TIME (S) ',1PE10.3,4X,1PE25.18)", 1.0e-3, 1.0e-3);
  const std::string head = recio::fmt("('> GRIDS:   ',I10,'> NPDE     ',I10)", 3, 14);
  // The right boundary state: its temperature is the first field after the label.
  const std::size_t right = base.find(" T ,P ,X ", base.find(" T ,P ,X ") + 1);
  std::string hot_right = base;
  hot_right.replace(right + 12, 11, recio::fmt("(1PE11.4)", 1.0e6));
  struct Case {
    const char* what;
    std::string run_file;
    std::string message;
  };
  const Case cases[] = {
      {"block of the enthalpy form", base + edit(block, "  T(K)  \n", " H(J/kg)\n"),
       "GAS VARIABLE   4 IS H(J/kg), THIS RUN HAS T(K)"},
      {"block time 1E+30",
       base + edit(block, time_line, recio::fmt("('> TIME (S) ',1PE10.3,4X,1PE25.18)", 1.0e30, 1.0e30)),
       "TIME = 1.0000E+30 OUTSIDE T0 = 0.0000E+00 .. |TEND| = 4.0000E-03"},
      {"block grid count 2,147,483,647",
       base + edit(block, head, recio::fmt("('> GRIDS:   ',I10,'> NPDE     ',I10)", 2147483647, 14)),
       "NGRID = 2147483647 ABOVE THE ROOM OF THE RUN,"},
      {"stored temperature 1E+6 K",
       base + edit(block, recio::fmt("(5(1PE15.8,1X))", 300.0, 1000.0, 2000.0),
                   recio::fmt("(5(1PE15.8,1X))", 300.0, 1.0e6, 2000.0)),
       "T(K) AT POINT    2 = 1.0000E+06 outside 1.4000E+02 .. 7.0000E+03 K, the range of the thermodynamic data"},
      {"right boundary temperature 1E+6 K", hot_right,
       "RECORD \" T ,P ,X  (RIGHT)\" (LINE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::spit("fort.3", c.run_file);
    std::error_code ec;
    fs::remove("fort.87", ec);
    const testsupport::Ended e = solve();
    EXPECT_EQ(e.status, recio::kExitRefused);
    const std::string listing = testsupport::slurp("tavrun.out");
    EXPECT_NE(listing.find(c.message), std::string::npos)
        << listing.substr(listing.size() > 2000 ? listing.size() - 2000 : 0);
    EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
    EXPECT_FALSE(fs::exists("fort.87"));
  }
  // The temperature of the refused boundary state is named with its range.
  EXPECT_NE(testsupport::slurp("tavrun.out").find("Temperature T = 1.0000E+06 outside"), std::string::npos);
}

}  // namespace
