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
