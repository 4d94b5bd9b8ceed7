// The condition records of the run file: what the writer's format puts on a line, the reader's
// format takes back, for every record; and the values of a conditions block that the programs
// refuse, named by the keyword whose line gave them.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>

#include "physchem/runfile.hpp"
#include "physchem/runfile_records.hpp"
#include "recio/recio.hpp"

namespace {

TEST(ConditionRecords, EveryRecordReadsBackWhatItsWriterWrote) {
  const std::array<double, 4> values = {-1.2345e-3, 0.0, 6.5e10, 1.0e30};
  for (int k = 0; k < pub::condition_record::kCount; ++k) {
    const std::string line =
        recio::fmt(pub::kConditionWriteFormat, pub::condition_label(k), std::span<const double>(values));
    EXPECT_EQ(line.size(), pub::kConditionLabelWidth + 4 * 12) << line;
    EXPECT_EQ(line.substr(0, pub::kConditionLabelWidth), pub::condition_label(k));
    std::array<double, 4> back{};
    ASSERT_EQ(recio::read_str(line, pub::kConditionReadFormat, std::span<double>(back)), recio::kOk) << line;
    EXPECT_EQ(back, values) << line;
  }
  EXPECT_EQ(recio::fmt(pub::kConditionWriteFormat, pub::condition_label(pub::condition_record::kTimes),
                       std::span<const double>(values)),
            "T0,TEND,NTSTEPS, NMAX  -1.2345E-03  0.0000E+00  6.5000E+10  1.0000E+30 ");
  EXPECT_TRUE(pub::condition_label(-1).empty());
  EXPECT_TRUE(pub::condition_label(pub::condition_record::kCount).empty());
}

// A conditions block as the preprocessor holds it: the defaults, the six conditions every block
// gives, and then `changes` (keyword, value).
struct Block {
  std::array<double, pub::kConditionCount> values{};
  std::array<bool, pub::kConditionCount> given{};
  explicit Block(std::initializer_list<std::pair<const char*, double>> changes) {
    const auto keys = pub::condition_keys();
    for (std::size_t i = 0; i < keys.size(); ++i) values[i] = keys[i].default_value;
    for (const auto& [key, value] : {std::pair<const char*, double>{"GE", 0.0}, {"NG", 101.0}, {"RI", 0.0},
                                     {"RO", 0.02}, {"TE", 1.0e-3}, {"NT", 5.0}})
      set(key, value);
    for (const auto& [key, value] : changes) set(key, value);
  }
  void set(const char* key, double value) {
    const int i = pub::condition_index(key);
    ASSERT_GE(i, 0) << key;
    values[static_cast<std::size_t>(i)] = value;
    given[static_cast<std::size_t>(i)] = true;
  }
};

// Signed and small values the programs run with are no fault; each refused value is named by the
// keyword of its line, in the programs' words.
TEST(ConditionsBlock, TheValuesRefusedNameTheirKeyword) {
  const struct {
    std::initializer_list<std::pair<const char*, double>> changes;
    const char* keyword;  // nullptr: taken
    const char* words;
  } cases[] = {
      {{{"TE", -1.0e-3}}, nullptr, ""},  // outputs by the integrator's own steps
      {{{"NT", -1.0e-4}}, nullptr, ""},  // an output interval
      {{{"NG", 3.0}}, nullptr, ""},  // two boundary points and one between them
      {{{"RI", -0.01}, {"RO", 0.01}}, nullptr, ""},  // a slab may lie on either side of 0
      {{{"SE", -5.0}, {"AMPL", -300.0}, {"ART", -3.0}}, nullptr, ""},
      {{{"GE", 3.0}}, "GE", "Geometry GE not 0, 1 or 2"},
      {{{"NG", 2.0}}, "NG", "Number of grid points NG below 3 (two boundary points and one between them)"},
      {{{"NG", 1.0}}, "NG", "Number of grid points NG below 3 (two boundary points and one between them)"},
      {{{"NG", 0.0}}, "NG", "Number of grid points NG not above 0"},
      {{{"NGK", 100000.0}}, "NGK", "Grid count NGK outside 0..99999"},
      {{{"RO", -0.01}}, "RO", "Outer radius RO below the inner radius RI"},
      {{{"RO", 0.0}}, "RO", "Outer radius RO not above the inner radius RI"},
      {{{"GE", 2.0}, {"RI", -0.01}}, "RI", "Inner radius RI below 0"},
      {{{"TE", 0.0}}, "TE", "End time TE equal to the start time TSTA (nothing would be computed)"},
      {{{"TE", -2.0e4}}, "TE", "End time TE beyond 1.0E+04 s (longer than any flame takes)"},
      {{{"NT", 1.0}}, "NT", "Output count NT below 2"},
      {{{"NT", -1.0e-8}}, "NT", "Output count NT (an output interval -NT) gives more than 10000 outputs up to |TE|"},
      {{{"STEP", 1.0}}, "STEP", "Initial step STEP beyond the end time |TE|"},
      {{{"STEP", 1.0}, {"RS", 1.0e-6}}, "STEP", "Initial step STEP beyond the end time |TE|"},
      {{{"STEP", 1.0e-6}, {"RS", 1.0}}, "RS", "Step after regridding RS beyond the end time |TE|"},
      {{{"RTOL", 0.0}}, "RTOL", "Relative tolerance RTOL not above 0"},
      {{{"WFT", -1.0}}, "WFT", "Weight WFT below 0"},
      {{{"Nmax", 0.5}}, "Nmax", "Output limit Nmax below 1"},
      {{{"ACCU", 1.0e-3}}, nullptr, ""},
      {{{"ACCU", -1.0e-3}}, "ACCU", "Asked grid error ACCU below 0"},
      {{{"ACCU", 0.1}}, "ACCU", "Asked grid error ACCU not below 0.1 (a relative error of 10 %)"},
  };
  for (const auto& c : cases) {
    const Block b(c.changes);
    const pub::ConditionsFault f = pub::conditions_fault(b.values, b.given);
    if (!c.keyword) {
      EXPECT_FALSE(f) << f.fault.what << " " << f.fault.wrong;
      continue;
    }
    ASSERT_TRUE(f) << c.words;
    EXPECT_EQ(f.index, pub::condition_index(c.keyword)) << c.words;
    EXPECT_EQ(f.fault.what + " " + f.fault.wrong, c.words);
  }
}

// The keywords are found by their first four characters in either case; RS not given is STEP's in
// the records.
TEST(ConditionsBlock, KeywordsAsThePreprocessorFindsThem) {
  EXPECT_EQ(pub::condition_index("wfr"), pub::condition_index("WFr "));
  EXPECT_EQ(pub::condition_index("NMAX"), pub::condition_index("Nmax"));
  EXPECT_EQ(pub::condition_index("XYZW"), -1);
  EXPECT_EQ(pub::condition_keys().size(), static_cast<std::size_t>(pub::kConditionCount));
  const Block b({{"STEP", 2.0e-3}});
  const pub::ConditionRecords r = pub::condition_records(b.values);
  EXPECT_EQ(r.integration[3], 2.0e-3) << "RS taken from STEP";
  EXPECT_EQ(r.times[1], 1.0e-3);
  EXPECT_EQ(r.radii[1], 0.02);
}

}  // namespace
