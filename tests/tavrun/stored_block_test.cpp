// The stored profile blocks of real run files: a corrupted value refused by name and record, a
// restart that does not depend on the blocks before the last, and the refusals that the
// preprocessor now makes before the solver with the same words.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "profile_block.hpp"
#include "program.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(RF_DATA_DIR).parent_path();
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";
constexpr unsigned kSeconds = 120;

class StoredBlock : public testsupport::InTempDir {
 protected:
  // The example's input in the test's folder, each (from, to) of `edits` applied to its text.
  void prepare(const std::string& example, const std::vector<std::pair<std::string, std::string>>& edits) {
    for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExamples / example / f, dir() / f,
                                                                    fs::copy_options::overwrite_existing);
    std::string inp = testsupport::slurp(kExamples / example / "INP");
    for (const auto& [from, to] : edits) inp = std::regex_replace(inp, std::regex(from), to);
    testsupport::spit("INP", inp);
  }
  testsupport::Ended preprocess() { return testsupport::run_program(kTavinp, "tavinp.out", "tavinp.err", kSeconds); }
  testsupport::Ended solve() { return testsupport::run_program(kTavrun, "tavrun.out", "tavrun.err", kSeconds); }

  // A keyword file that tavinp refuses, and the run file of before (the same input in its records)
  // that tavrun refuses.
  struct Refused {
    const char* what;
    std::vector<std::pair<std::string, std::string>> inp;  // edits of the keyword file
    std::string run_file;                                  // the run file of before
    std::string message;
    std::string also = {};  // a second text both name
  };
  // Each case refused by both programs with status 3 and the same words; `base_inp` is the
  // keyword file that the edits change.
  void refused_by_both(const std::string& base_inp, const std::vector<Refused>& cases) {
    for (const Refused& c : cases) {
      SCOPED_TRACE(c.what);
      std::string inp = base_inp;
      for (const auto& [from, to] : c.inp) inp = std::regex_replace(inp, std::regex(from), to);
      ASSERT_NE(inp, base_inp);
      testsupport::spit("INP", inp);
      EXPECT_EQ(preprocess().status, recio::kExitRefused);
      const std::string before = testsupport::slurp("tavinp.out");
      EXPECT_NE(before.find(c.message), std::string::npos) << testsupport::tail(before, 1500);
      EXPECT_NE(before.find(c.also), std::string::npos);
      EXPECT_NE(before.find("ABNORMAL END"), std::string::npos);

      testsupport::spit("fort.3", c.run_file);
      EXPECT_EQ(solve().status, recio::kExitRefused);
      const std::string listing = testsupport::slurp("tavrun.out");
      EXPECT_NE(listing.find(c.message), std::string::npos) << testsupport::tail(listing, 1500);
      EXPECT_NE(listing.find(c.also), std::string::npos);
      EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
    }
  }
};

// The run file `text` with word `word` of its option vector (twenty to a record " OPTIONS :",
// three columns each) set to `value`.
std::string with_option(std::string text, int word, int value) {
  std::size_t at = text.find(" OPTIONS :");
  for (int line = 0; line < (word - 1) / 20; ++line) at = text.find(" OPTIONS :", at + 1);
  text.replace(at + 12 + 3 * static_cast<std::size_t>((word - 1) % 20), 3, recio::fmt("(I3)", value));
  return text;
}

// The record numbers (from 1) of the lines of `text` that begin with `start`.
std::vector<long> records_of(const std::string& text, const std::string& start) {
  std::vector<long> found;
  long n = 1;
  for (std::size_t at = 0; at < text.size(); ++n) {
    if (text.compare(at, start.size(), start) == 0) found.push_back(n);
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return found;
}

using runtest::profiles_only;

// The offset of the start of record n (from 1).
std::size_t record_start(const std::string& text, long n) {
  std::size_t at = 0;
  for (long k = 1; k < n; ++k) at = text.find('\n', at) + 1;
  return at;
}

// The hydrogen/air flame's run file after a short run (its profile blocks stored): a value of the
// last block changed at a time. Each is refused with status 3, the message naming the record that
// holds the value, the variable, the point and the value; the run file as stored restarts.
TEST_F(StoredBlock, CorruptedValuesOfTheFlameAreRefused) {
  prepare("h2-air-flame", {{"\nTE +[^\n]*", "\nTE       2.0E-5"}, {"\nNT +[^\n]*", "\nNT           3."}});
  ASSERT_EQ(preprocess().status, 0);
  ASSERT_EQ(solve().status, 0);
  // Its blocks as profiles, without the run's state (the run's own blocks are read for their form
  // only).
  const std::string stored = profiles_only(testsupport::slurp("fort.3"));
  fs::remove("fort.30");
  const long last = records_of(stored, ">DATA").back();
  // The first values record of variable `name` in the last block; the points count 5 to a record.
  const auto values_record = [&](const std::string& name) {
    std::string line = name;
    line.resize(8, ' ');
    for (long r : records_of(stored, line + "\n"))
      if (r > last) return r + 1;
    for (long r : records_of(stored, line))
      if (r > last) return r + 1;
    return 0L;
  };
  struct Case {
    const char* what;
    const char* variable;
    int point;
    const char* field;  // 15 columns
    std::string message;
  };
  const std::string w = " outside 0 .. 1 (a mass fraction, within a round-off of 1.0E-02)";
  const std::vector<Case> cases = {
      {"w_H2 1.0E+308", "H2", 3, " 1.0000000E+308", "H2 AT POINT    3 = 1.0000+308" + w},
      {"w_H2 2.0", "H2", 3, " 2.00000000E+00", "H2 AT POINT    3 = 2.0000E+00" + w},
      {"w_H2 -0.5", "H2", 3, "-5.00000000E-01", "H2 AT POINT    3 =-5.0000E-01" + w},
      {"w_O -0.02", "O", 7, "-2.00000000E-02", "O AT POINT    7 =-2.0000E-02" + w},
      {"w_H2 NaN", "H2", 3, "            NaN", "H2 AT POINT    3 =        NaN IS NOT A FINITE NUMBER"},
      {"w_H2 Infinity", "H2", 3, "       Infinity", "H2 AT POINT    3 =   Infinity IS NOT A FINITE NUMBER"},
      {"w_N2 raised by 0.05: the sum", "N2", 3, " 8.00000000E-01",
       "SUM OF THE MASS FRACTIONS AT POINT    3 = 1.0"},
      {"T negative", "  T(K)", 3, "-3.00000000E+02", "T(K) AT POINT    3 =-3.0000E+02 not above 0"},
      {"T 1.0E+5", "  T(K)", 3, " 1.00000000E+05",
       "T(K) AT POINT    3 = 1.0000E+05 outside 1.4000E+02 .. 7.0000E+03 K, the range of the thermodynamic data"},
      {"p 0", "  p(Pa)", 3, " 0.00000000E+00", "p(Pa) AT POINT    3 = 0.0000E+00 not above 0"},
      {"rho*v NaN", " rho*v", 3, "            NaN", "rho*v AT POINT    3 =        NaN IS NOT A FINITE NUMBER"},
      {"w_H2 not a number", "H2", 3, "            abc", "NOT READ AS THE NUMBERS OF ITS FORMAT: \""},
  };
  const std::string table = testsupport::slurp("fort.87");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long record = values_record(c.variable) + (c.point - 1) / 5;
    ASSERT_GT(record, last);
    std::string text = stored;
    text.replace(record_start(text, record) + 16 * static_cast<std::size_t>((c.point - 1) % 5), 15, c.field);
    testsupport::spit("fort.3", text);
    testsupport::spit("fort.87", table);
    EXPECT_EQ(solve().status, recio::kExitRefused);
    const std::string listing = testsupport::slurp("tavrun.out");
    EXPECT_NE(listing.find(recio::fmt("(' STORED PROFILE, RECORD',I8,' OF fort.3: ')", record) + c.message),
              std::string::npos)
        << testsupport::tail(listing, 1500);
    EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos);
  }
  testsupport::spit("fort.3", stored);
  testsupport::spit("fort.87", table);
  EXPECT_EQ(solve().status, 0);
}

// The flame's run file on grids of several sizes (a multiple of 5 and others), its blocks as
// profiles: a derivative that is not a number, at the first, a middle and the last point of the last block, is refused naming
// the record that holds it, found here by reading the block (five values to a record, the values of
// a variable then its derivatives).
TEST_F(StoredBlock, RefusedDerivativesNameTheirRecordOnGridsOfSeveralSizes) {
  for (const char* ng : {"37.", "52.", "100."}) {
    SCOPED_TRACE(std::string("NG ") + ng);
    prepare("h2-air-flame", {{"\nTE +[^\n]*", "\nTE       2.0E-5"},
                             {"\nNT +[^\n]*", "\nNT           3."},
                             {"\nNG +[^\n]*", "\nNG " + std::string(12 - std::string(ng).size(), ' ') + ng}});
    ASSERT_EQ(preprocess().status, 0);
    ASSERT_EQ(solve().status, 0);
    // Its blocks as profiles, without the run's state, each checked whole.
    const std::string stored = profiles_only(testsupport::slurp("fort.3"));
    fs::remove("fort.30");
    const std::string table = testsupport::slurp("fort.87");
    const long last = records_of(stored, ">DATA").back();
    const long head = records_of(stored, "> GRIDS:").back();
    ASSERT_GT(head, last);
    const std::size_t at = record_start(stored, head);
    const int points = std::stoi(stored.substr(at + 12, 10));
    long name = 0;
    for (long r : records_of(stored, "H2      "))
      if (r > head && name == 0) name = r;
    ASSERT_GT(name, 0);
    // The records of the values: read until they hold `points` numbers.
    long first_derivative = name + 1;
    for (int held = 0; held < points; ++first_derivative) {
      const std::size_t from = record_start(stored, first_derivative);
      held += static_cast<int>((stored.find('\n', from) - from + 1) / 16);
    }
    for (int point : {1, points / 2 + 1, points}) {
      SCOPED_TRACE("point " + std::to_string(point));
      const long record = first_derivative + (point - 1) / 5;
      std::string text = stored;
      text.replace(record_start(text, record) + 16 * static_cast<std::size_t>((point - 1) % 5), 15, "            NaN");
      testsupport::spit("fort.3", text);
      testsupport::spit("fort.87", table);
      EXPECT_EQ(solve().status, recio::kExitRefused);
      const std::string listing = testsupport::slurp("tavrun.out");
      EXPECT_NE(listing.find(recio::fmt("(' STORED PROFILE, RECORD',I8,' OF fort.3: H2 DERIVATIVE AT POINT',I5,' =')",
                                        record, point) +
                             "        NaN IS NOT A FINITE NUMBER"),
                std::string::npos)
          << points << " points\n" << testsupport::tail(listing, 1500);
    }
    for (const char* f : {"fort.3", "fort.87", "fort.88", "fort.29"}) fs::remove(f);
  }
}

// The number of profile blocks of a run file and the text of the last (up to its end line).
int blocks_of(const std::string& text) { return static_cast<int>(records_of(text, ">DATA").size()); }
std::string last_block(const std::string& text) {
  const std::size_t from = text.rfind("\n>DATA") + 1;
  return text.substr(from, text.find("\n<", from) + 82 - from);
}
// The ignition with a block per output: restarted from its run file of 100 blocks and from the
// same run file with its last block alone, it reaches the same state: the same last block and the
// same last rows of the result table. The blocks before the last are kept as they stood.
TEST_F(StoredBlock, RestartDoesNotDependOnTheBlocksBeforeTheLast) {
  prepare("h2-air-ignition",
          {{"\nPCon    1 ", "\nPCon    1 Store   1 "}, {"\nTE +[^\n]*", "\nTE      -2.0E-5"}, {"\nNT +[^\n]*", "\nNT          98."}});
  ASSERT_EQ(preprocess().status, 0);
  const std::string fresh = testsupport::slurp("fort.3");
  ASSERT_EQ(solve().status, 0);
  // The blocks as profiles, without the run's state: the run goes on from the last one.
  const std::string stored = profiles_only(testsupport::slurp("fort.3"));
  fs::remove("fort.30");
  ASSERT_GE(blocks_of(stored), 100);

  testsupport::spit("fort.3", stored);
  ASSERT_EQ(solve().status, 0);
  const std::string all = testsupport::slurp("fort.3");
  const std::string all_table = testsupport::slurp("fort.87");
  EXPECT_EQ(all.substr(0, stored.size()), stored);

  testsupport::spit("fort.3", fresh + last_block(stored));
  fs::remove("fort.87");
  ASSERT_EQ(solve().status, 0);
  const std::string alone = testsupport::slurp("fort.3");
  const std::string alone_table = testsupport::slurp("fort.87");
  EXPECT_EQ(last_block(alone), last_block(all));
  ASSERT_GT(alone_table.size(), 600u);
  // The last output: its three rows.
  const auto last_rows = [](const std::string& t) {
    std::size_t at = t.size() - 1;
    for (int k = 0; k < 3; ++k) at = t.rfind('\n', at - 1);
    return t.substr(at + 1);
  };
  EXPECT_EQ(last_rows(alone_table), last_rows(all_table));
}

// Refusals of the solver that the preprocessor makes first, with the same words: the keyword file
// refused by tavinp, and the run file that tavinp wrote before (the same input in its records) by
// tavrun. Each with status 3.
TEST_F(StoredBlock, PreprocessorRefusesWhatTheSolverWould) {
  prepare("h2-air-flame", {});
  ASSERT_EQ(preprocess().status, 0);
  const std::string base = testsupport::slurp("fort.3");
  const std::string base_inp = testsupport::slurp("INP");
  const auto option = [&base](int word, int value) { return with_option(base, word, value); };
  const auto with_record = [&base](const std::string& label, const std::string& record) {
    std::string text = base;
    const std::size_t at = text.find(label);
    text.replace(at, text.find('\n', at) - at, record);
    return text;
  };
  const std::string source = recio::fmt("(A22,1X,4(1PE11.4,1X))", std::string("SOURCE ENE,WIDTH,T,GRA"), 1.0e5, 1.0e-3,
                                        0.0, 0.0);
  const std::string inflow =
      "OPTIONS NOT TAKEN TOGETHER: AN INFLOW v OF THE LEFT BOUNDARY STATE NEEDS PConst. 1 WITHOUT Infinte AND "
      "Impulse 0 OR BELOW; GIVEN ";
  refused_by_both(
      base_inp,
      {
          {"NG 2.", {{"\nNG +[^\n]*", "\nNG           2."}}, with_record("  100 GRIDP.", "    2 GRIDP.      0"),
           "Number of grid points NG", "below 3 (two boundary points and one between them)"},
          {"SE without ST", {{"\nEND\n$", "\nSE        1.0E5\nSW       1.0E-3\nEND\n"}},
           with_record("SOURCE ENE,WIDTH,T,GRA", source), "DURATION OF THE ARTIFICIAL SOURCE NOT POSITIVE: T = 0.000E+00"},
          {"PCon 2", {{"PCon    1", "PCon    2"}}, option(1, 2), inflow + "Impulse = -1, PConst. = 2"},
          {"Impuls 2", {{"Impuls -1", "Impuls  2"}}, option(2, 2), inflow + "Impulse = 2, PConst. = 1"},
          {"Impuls 5", {{"Impuls -1", "Impuls  5"}}, option(2, 5), inflow + "Impulse = 5, PConst. = 1"},
          // The flame fixes its coordinates by the temperature (Fix -1).
          {"Energy 2 with Fix -1", {{"Store   1 ", "Store   1 Energy  2 "}}, option(3, 2),
           "OPTIONS NOT TAKEN TOGETHER: THE TEMPERATURE (Fix -1) FIXES THE COORDINATES ONLY IN THE TEMPERATURE FORM "
           "(Energy 0 OR 1); GIVEN Fix = -1, Energy = 2"},
          {"Energy 1 in a flame", {{"Store   1 ", "Store   1 Energy  1 "}}, option(3, 1),
           "OPTIONS NOT TAKEN TOGETHER: INTERNAL ENERGY (Energy 1) NEEDS Impulse 1 OR 2; GIVEN Energy = 1, Impulse = -1"},
      });
}

// The same for the energy forms of the ignition (no momentum equation, the two boundary states
// alike): the solver refused these only at its start or in its gas rows.
TEST_F(StoredBlock, PreprocessorRefusesTheEnergyFormsAsTheSolverWould) {
  prepare("h2-air-ignition", {{"\nTE +[^\n]*", "\nTE      -1.0E-6"}, {"\nNT +[^\n]*", "\nNT           3."}});
  ASSERT_EQ(preprocess().status, 0);
  const std::string base = testsupport::slurp("fort.3");
  const std::string base_inp = testsupport::slurp("INP");
  constexpr int kEnergy = 3, kTUni = 4, kFix = 27;  // words of the option vector
  const std::string options = "PCon    1 Extr    1 RevSim  1 DenseO  1 ";
  refused_by_both(
      base_inp,
      {
          {"Energy 1 without momentum", {{options, options + "Energy  1 "}}, with_option(base, kEnergy, 1),
           "OPTIONS NOT TAKEN TOGETHER: INTERNAL ENERGY (Energy 1) NEEDS Impulse 1 OR 2; GIVEN Energy = 1, Impulse = 0"},
          {"Fix -1 with T_uni 1", {{options, options + "Fix    -1 \nT_uni   1 "}},
           with_option(with_option(base, kFix, -1), kTUni, 1),
           "OPTIONS NOT TAKEN TOGETHER: THE TEMPERATURE (Fix -1) CANNOT FIX THE COORDINATES OF A UNIFORM TEMPERATURE "
           "(T_uni 1); GIVEN Fix = -1, T_uni = 1"},
          {"Fix -1 with Energy 2", {{options, options + "Fix    -1 \nEnergy  2 "}},
           with_option(with_option(base, kFix, -1), kEnergy, 2),
           "OPTIONS NOT TAKEN TOGETHER: THE TEMPERATURE (Fix -1) FIXES THE COORDINATES ONLY IN THE TEMPERATURE FORM "
           "(Energy 0 OR 1); GIVEN Fix = -1, Energy = 2"},
      });
}

// A thread count that the solver cannot take from TAVRUN_THREADS is named in the listing with the
// count used instead; a count it takes is not mentioned.
TEST_F(StoredBlock, UntakenThreadCountIsNamed) {
  prepare("h2-air-ignition", {{"\nTE +[^\n]*", "\nTE      -1.0E-6"}, {"\nNT +[^\n]*", "\nNT           3."}});
  ASSERT_EQ(preprocess().status, 0);
  const std::string runfile = testsupport::slurp("fort.3");
  for (const char* value : {"0", "-1", "1e3", "abc", "", "65", "2"}) {
    SCOPED_TRACE(std::string("'") + value + "'");
    testsupport::spit("fort.3", runfile);
    const testsupport::Ended e = testsupport::run_program(kTavrun, "tavrun.out", "tavrun.err", kSeconds,
                                                         [value] { setenv("TAVRUN_THREADS", value, 1); });
    EXPECT_EQ(e.status, 0);
    const std::string listing = testsupport::slurp("tavrun.out");
    const std::size_t at = listing.find(" TAVRUN_THREADS = \"" + std::string(value) + "\" NOT TAKEN (A WHOLE NUMBER FROM 1 TO 64):");
    if (std::string(value) == "2") {
      EXPECT_EQ(listing.find("TAVRUN_THREADS"), std::string::npos);
    } else {
      ASSERT_NE(at, std::string::npos) << testsupport::tail(listing, 1500);
      EXPECT_TRUE(std::regex_search(listing.substr(at, 100), std::regex(":  +[1-9][0-9]* THREAD\\(S\\) USED")));
    }
  }
}

}  // namespace
