// Runs that cannot end well are refused at once, before anything large is taken or written: each
// with its message and a status other than 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>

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
// temperature beyond the data, blocks out of time order (a restart would write "fort.87" out of
// order), a boundary temperature beyond the data, and options that the rows cannot hold with the
// rest of the input. Each ends at once with its message naming the record or the options, the
// "ABNORMAL END" banner and status 3, without a result table.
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
  // A word of the option vector (twenty to a record " OPTIONS :", each in three columns) set to
  // a value that the preprocessor of this version would not have written with this input.
  auto with_option = [&base](int word, int value) {
    std::string text = base;
    std::size_t at = text.find(" OPTIONS :");
    for (int line = 0; line < (word - 1) / 20; ++line) at = text.find(" OPTIONS :", at + 1);
    text.replace(at + 12 + 3 * static_cast<std::size_t>((word - 1) % 20), 3, recio::fmt("(I3)", value));
    return text;
  };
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
      {"blocks out of time order", base + h2_air_block(2.0e-3) + h2_air_block(1.0e-3),
       "TIME = 1.0000E-03 OF BLOCK    2 BEFORE THE TIME 2.0000E-03 OF THE BLOCK BEFORE IT: THE STORED PROFILES ARE "
       "OUT OF TIME ORDER"},
      {"a block at t = 0 after a later one", base + h2_air_block(1.0e-3) + h2_air_block(2.0e-3) + h2_air_block(0.0),
       "TIME = 0.0000E+00 OF BLOCK    3 BEFORE THE TIME 2.0000E-03 OF THE BLOCK BEFORE IT"},
      // Combinations that the rows cannot hold (pub::combination_refusal), in run files of before.
      {"relaxed rows without surface species", with_option(pub::option::kRelax, 1),
       "  OPTIONS NOT TAKEN TOGETHER: THE RELAXED ROWS (Relax 1) ARE THOSE OF SURFACE SPECIES AT THE INNER BOUNDARY "
       "(w_inner 3); GIVEN Relax = 1, w_inner = 0; WHAT TO DO: "},
      {"wall balance without surface conditions", with_option(pub::option::kTOuter, 4),
       "  OPTIONS NOT TAKEN TOGETHER: THE WALL ENERGY BALANCE NEEDS THE HEAT CAPACITY OF THE WALL, CWIR ABOVE 0 IN "
       "THE SURFACE CONDITIONS (READ WITH SURFACE SPECIES OR Solid 1); CWIR = 0.0000E+00; GIVEN T_outer = 4, Solid = "
       "0; WHAT TO DO: "},
      {"sine pressure without its period", with_option(pub::option::kPConst, 3),
       "  OPTIONS NOT TAKEN TOGETHER: THE SINE PRESSURE (PConst. 3) TAKES ITS PERIOD FROM SOGR OF THE CONDITIONS, "
       "WHICH IS 0; GIVEN PConst. = 3; WHAT TO DO: "},
      {"uniform temperature between the flame's two temperatures", with_option(pub::option::kTUni, 1),
       "  OPTIONS NOT TAKEN TOGETHER: TU. NE. TB for TCON = -1 (THE BOUNDARY STATES AT 2.9800E+02 AND 2.3866E+03 K); "
       "GIVEN T_uni = 1; WHAT TO DO: "},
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
        << testsupport::tail(listing, 2000);
    EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
    EXPECT_FALSE(fs::exists("fort.87"));
  }
  // The temperature of the refused boundary state (the last case) is named with its range.
  EXPECT_NE(testsupport::slurp("tavrun.out").find("Temperature T = 1.0000E+06 outside"), std::string::npos);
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
  EXPECT_TRUE(std::regex_search(listing, refusal)) << testsupport::tail(listing, 2000);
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

// Every word of the option vector with a value just outside what the programs take for it (within
// the three columns of its field): the preprocessor refuses it where an option card gives it (the
// words a name of "INP" selects; below and above the range), the solver where it reads the word
// from the run file (one of the two, the one above where there is one: its start costs more). Each
// ends with status 3 and "ABNORMAL END", naming the word, the value and the values the programs
// take; the solver writes no result table.
TEST_F(RefusedRun, EveryOptionWordJustOutsideItsRange) {
  prepare("h2-air-flame", "NT", "17.");
  const std::string inp = testsupport::slurp("INP");
  ASSERT_EQ(preprocess().status, 0);
  const std::string base = testsupport::slurp("fort.3");
  std::array<std::size_t, 3> lines{};
  for (std::size_t k = 0, at = 0; k < 3; ++k) lines[k] = at = base.find(" OPTIONS :", at + 1);
  int named = 0, stored = 0;
  for (const pub::OptionValues& v : pub::option_values()) {
    std::vector<int> outside;
    if (v.lo - 1 != v.also) outside.push_back(v.lo - 1);
    if (!v.above_is_hi && v.hi + 1 != v.also && v.hi + 1 <= 999) outside.push_back(v.hi + 1);
    for (const int value : outside) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(value));
      const std::string refusal = pub::option_refusal(v.word, value);
      // An option card of its own after a blank field (a card that begins with "----" is a comment).
      const std::string name = std::string(v.name).substr(0, 6);
      if (pub::option_word(name) == v.word) {
        testsupport::spit("INP", inp);
        option_card(std::string(10, ' ') + name + recio::fmt("(I3)", value) + " ");
        EXPECT_EQ(preprocess().status, recio::kExitRefused);
        const std::string listing = testsupport::slurp("tavinp.out");
        EXPECT_NE(listing.find("ERROR - " + refusal + " in record"), std::string::npos)
            << testsupport::tail(listing, 1500);
        EXPECT_NE(listing.find("ABNORMAL END"), std::string::npos);
        ++named;
      }
      if (value != outside.back()) continue;
      std::string run = base;
      run.replace(lines[static_cast<std::size_t>((v.word - 1) / 20)] + 12 + 3 * static_cast<std::size_t>((v.word - 1) % 20),
                  3, recio::fmt("(I3)", value));
      testsupport::spit("fort.3", run);
      std::error_code ec;
      fs::remove("fort.87", ec);
      EXPECT_EQ(solve().status, recio::kExitRefused);
      const std::string listing = testsupport::slurp("tavrun.out");
      EXPECT_NE(listing.find("    " + refusal + "\n"), std::string::npos)
          << testsupport::tail(listing, 1500);
      EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
      EXPECT_FALSE(fs::exists("fort.87"));
      ++stored;
    }
  }
  // Every named option on both sides, each of the 60 words once through the solver.
  EXPECT_GE(named, 90);
  EXPECT_EQ(stored, 60);
}

// Under a limit of its address space (as `ulimit -v` sets it) the solver ends at once with status 6
// and its message, before any output, or runs to its normal end: the memory it claims at the start
// holds the state, the work space and the residual's tables of the largest grid it can reach and
// the BLAS library's buffer (which the library would otherwise retry to map without end). Each
// refusal says how much more the run needs: the limit that leaves that much more is tried next,
// until the run ends normally. (Programs built with a sanitizer reserve more address space for
// its shadow memory than any limit leaves: skipped there.)
TEST_F(RefusedRun, AnAddressSpaceLimitEndsTheRunAtOnceOrNotAtAll) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitized programs do not run under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "sanitized programs do not run under an address-space limit";
#endif
#endif
  prepare("h2-air-flame", "NG", "600.");
  condition("TE", "2.0E-5");
  condition("NT", "3.");
  ASSERT_EQ(preprocess().status, 0);
  const std::string runfile = testsupport::slurp("fort.3");
  constexpr long long mb = 1024 * 1024;
  const std::regex needs("NOT ENOUGH MEMORY: THE RUN NEEDS +([0-9]+) MB MORE, THE MACHINE GIVES +([0-9]+) MB");
  long long limit = 80 * mb;
  int refused = 0;
  testsupport::Ended e;
  for (int k = 0; k < 4; ++k) {
    testsupport::spit("fort.3", runfile);
    std::error_code ec;
    fs::remove("fort.87", ec);
    e = testsupport::run_program(kTavrun, "tavrun.out", "tavrun.err", kSeconds, [limit] {
      setenv("TAVRUN_THREADS", "1", 1);
      const rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_AS, &r);
    });
    if (e.status != recio::kExitNoMemory) break;
    ++refused;
    const std::string listing = testsupport::slurp("tavrun.out");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listing, m, needs)) << testsupport::tail(listing, 1500);
    EXPECT_EQ(listing.find("RESULTS AT TIME"), std::string::npos) << "ended at once, without an output";
    EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
    EXPECT_FALSE(fs::exists("fort.87"));
    limit += (std::stoll(m[1]) - std::stoll(m[2])) * mb + 24 * mb;
  }
  EXPECT_EQ(e.signal, 0);
  EXPECT_EQ(e.status, 0) << testsupport::slurp("tavrun.err");
  EXPECT_NE(testsupport::slurp("tavrun.out").find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  EXPECT_GE(refused, 1);
}

}  // namespace
