// The keyword lines of "INP" as the preprocessor reads them: the entries of a line, and the faults
// of a line that it refuses, with their columns. The front end reads the same lines alike
// (tests/source/model/keyword_readback_test.cpp).
#include "prepdata/keyword_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "keyword_lines.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

TEST(KeywordLine, FaultsWithTheirColumns) {
  for (const testsupport::KeywordLineCase& c : testsupport::keyword_line_cases()) {
    SCOPED_TRACE(c.what);
    const recio::FieldFault f = pub::keyword_line_fault(c.line, c.kind);
    EXPECT_EQ(f.first, c.first) << f.what;
    EXPECT_EQ(f.last, c.last);
    EXPECT_EQ(f.what.substr(0, c.fault.size()), c.fault);
  }
}

// A boundary entry's record holds a second value field (columns 34-43) that no entry uses: a
// number there is read past, two numbers there are refused as in the first field.
TEST(KeywordLine, TheUnusedSecondValueFieldOfABoundaryEntry) {
  const std::string entry = "T             298.0" + std::string(14, ' ');  // up to column 33
  const struct {
    std::string line;
    int first, last;
    std::string fault;
  } cases[] = {
      {entry + "       1.0", 0, 0, ""},
      {entry + " -1.5E+02", 0, 0, ""},
      {entry + "     1 0", 39, 41, "Field holds more than one number or blanks inside a number"},
      {entry + "       1.0 7", 45, 45, "Characters outside the value's field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const recio::FieldFault f = pub::keyword_line_fault(c.line, pub::KeywordLine::kBoundary);
    EXPECT_EQ(f.first, c.first);
    EXPECT_EQ(f.last, c.last);
    EXPECT_EQ(f.what, c.fault);
  }
}

// A number without a decimal point takes the implied decimals of its field and is warned of with
// the record, the text and the value read; a point, an exponent's digits or a zero are no such
// number.
class ImpliedDecimals : public testsupport::InTempDir {};

// A line of the fixture and the warning it gets (text "" for none): the number's text, its
// columns ("first - last"), the value read, the decimals taken, the text with a point and its value.
struct ImpliedCase {
  pub::KeywordLine kind;
  std::string line, text = {}, columns = {}, read = {};  // the rest empty for a line without a warning
  int digits = 0;
  std::string pointed = {}, value = {};

  // The warning as record 1 of fort.10 gets it.
  std::string warning() const {
    if (text.empty()) return "";
    return "0     WARNING - " + text + " in columns " + columns +
           " of record     1 of unit 10 (fort.10) has no decimal point: read as " + read + " (its last " +
           std::to_string(digits) + " digits as decimals; " + pointed + " is " + value + ")\n      " + line + "\n";
  }
};

TEST_F(ImpliedDecimals, WarnedWithTheRecordTheTextAndTheValueRead) {
  using K = pub::KeywordLine;
  const ImpliedCase cases[] = {
      {K::kBoundary, "P                10", "10", "18 - 19", "1.0000E-01", 2, "10.", "1.0000E+01"},
      {K::kConditions, "NG         101", "101", "12 - 14", "1.0100E-01", 3, "101.", "1.0100E+02"},
      {K::kConditions, "TE       -2E-6", "-2E-6", "10 - 14", "-2.0000E-09", 3, "-2.E-6", "-2.0000E-06"},
      {K::kSurface, "SITE           27", "27", "16 - 17", "2.7000E-03", 4, "27.", "2.7000E+01"},
      {K::kBoundary, "P               1.0"},
      {K::kConditions, "TE       2.0E-6"},
      {K::kConditions, "GE           0"},
      {K::kConditions, "RI        0E+5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::remove("listing.txt");
    testsupport::spit("fort.10", c.line + "\n");
    recio::open(6, "listing.txt");
    std::string rec;
    ASSERT_EQ(recio::read_record(10, rec), recio::kOk);
    const pub::KeywordLayout& l = pub::keyword_layout(c.kind);
    pub::warn_implied_decimals(6, 10, rec, l.format, c.kind == K::kBoundary ? 4 : 2);
    recio::close(6);
    recio::close(10);
    EXPECT_EQ(testsupport::slurp("listing.txt"), c.warning());
  }
}

TEST(KeywordLine, EntriesAndTheirValues) {
  using K = pub::KeywordLine;
  const auto options = pub::keyword_entries("Impuls -1 Profil    Fix    -1 ", K::kOptions);
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[1].name, "Profil");
  EXPECT_EQ(options[1].value, "");
  EXPECT_EQ(options[2].column, 20);
  double v = 0.0;
  ASSERT_TRUE(pub::keyword_value(options[2].value, K::kOptions, &v));
  EXPECT_EQ(v, -1.0);
  // A boundary entry: the species name whole, the value with two implied decimals without a point.
  const auto boundary = pub::keyword_entries("H2O2            5    7", K::kBoundary);
  ASSERT_EQ(boundary.size(), 1u);
  EXPECT_EQ(boundary[0].name, "H2O2");
  ASSERT_TRUE(pub::keyword_value(boundary[0].value, K::kBoundary, &v));
  EXPECT_DOUBLE_EQ(v, 0.05);
  EXPECT_EQ(boundary[0].spill, "7");
  ASSERT_TRUE(pub::keyword_value("20", K::kConditions, &v));
  EXPECT_DOUBLE_EQ(v, 0.020);
  EXPECT_FALSE(pub::keyword_value("1.x", K::kSurface, &v));
}

// The preprocessor's refusal names the fault, its columns and the record, then shows the record.
class KeywordLineListing : public testsupport::InTempDir {};

TEST_F(KeywordLineListing, RefusalNamesTheColumnsAndTheRecord) {
  testsupport::spit("fort.10", "OPTIONS\nFix  -1\n");
  std::string rec;
  recio::open(6, "listing.txt");
  ASSERT_EQ(recio::read_record(10, rec), recio::kOk);
  ASSERT_EQ(recio::read_record(10, rec), recio::kOk);
  EXPECT_FALSE(pub::keyword_line_ok(6, 10, rec, pub::KeywordLine::kOptions));
  EXPECT_TRUE(pub::keyword_line_ok(6, 10, "Fix    -1", pub::KeywordLine::kOptions));
  recio::close(6);
  recio::close(10);
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "0     ERROR - A digit, sign or point that is no part of the name in columns  6 -  6 of record     2 of "
            "unit 10 (fort.10)\n      Fix  -1\n");
}

}  // namespace
