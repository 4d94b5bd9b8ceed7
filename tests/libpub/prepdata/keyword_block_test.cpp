// The blocks of the keyword file as the preprocessor reads them: a heading found from the start of
// the unit, and the entry lines of a block up to the end line of its kind.
#include "prepdata/keyword_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

class KeywordBlock : public testsupport::InTempDir {
 protected:
  // Reads the condition lines after the heading "COND" of `text`; the keys read go to `keys`.
  bool read(const std::string& text, pub::BlockEnd end, bool (*accept)(const std::string& key) = nullptr) {
    testsupport::spit("fort.10", text);
    recio::open(6, "listing.txt", recio::OpenStatus::Replace);
    keys.clear();
    std::string key;
    double value = 0.0;
    bool ok = pub::find_heading(10, "COND");
    if (ok)
      ok = pub::read_keyword_block(10, 6, pub::KeywordLine::kConditions, end, recio::InList(key, value),
                                   [&](const std::string&) {
                                     keys.push_back(key);
                                     return accept == nullptr || accept(key);
                                   });
    last_record = recio::record_number(10);
    recio::close(10);
    recio::close(6);
    listing = testsupport::slurp("listing.txt");
    return ok;
  }
  std::vector<std::string> keys;
  long last_record = 0;
  std::string listing;
};

TEST_F(KeywordBlock, HeadingFromTheStartOfTheUnit) {
  testsupport::spit("fort.10", "OPTIONS\nSurface Conditions\nCOND\nEND\n");
  std::string rec, last;
  ASSERT_EQ(recio::read_record(10, rec), recio::kOk);
  ASSERT_EQ(recio::read_record(10, rec), recio::kOk);
  EXPECT_TRUE(pub::find_heading(10, "cond"));
  EXPECT_EQ(recio::record_number(10), 3);
  EXPECT_TRUE(pub::find_heading(10, "SURFACE COND", 12, &last));
  EXPECT_EQ(last, "Surface Conditions");
  // None: the last record of the unit.
  EXPECT_FALSE(pub::find_heading(10, "PHOT", 4, &last));
  EXPECT_EQ(last, "END");
  recio::close(10);
}

// "ENDX" ends a block whose end line begins with END, and is an entry of one that ends at "END ";
// comment lines are passed over, the end line is found in any letter case.
TEST_F(KeywordBlock, EndLineOfEachKind) {
  const std::string block = "COND\nTE        1.0\n**** a comment\nENDX      2.0\nNT        3.0\nend\nRI        4.0\n";
  struct Case {
    pub::BlockEnd end;
    std::vector<std::string> keys;
    long end_record;
  };
  for (const Case& c : {Case{pub::BlockEnd::kEndWord, {"TE  ", "ENDX", "NT  "}, 6},
                        Case{pub::BlockEnd::kEndPrefix, {"TE  "}, 4}}) {
    EXPECT_TRUE(read(block, c.end));
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(last_record, c.end_record);
    EXPECT_EQ(listing, "");
  }
}

// The first refusal ends the block: nothing after the line is read.
TEST_F(KeywordBlock, FirstRefusalEndsTheBlock) {
  const auto only_te = [](const std::string& key) { return key == "TE  "; };
  EXPECT_FALSE(read("COND\nTE        1.0\nNT        3.0\nRI        4.0\nEND\n", pub::BlockEnd::kEndWord, only_te));
  EXPECT_EQ(keys, (std::vector<std::string>{"TE  ", "NT  "}));
  EXPECT_EQ(last_record, 3);

  struct Case {
    const char* what;
    std::string text, message;
    std::size_t entries;  // lines handed to the block
  };
  const std::vector<Case> cases = {
      {"no end line", "COND\nTE        1.0\n", "ERROR - End of file on unit 10 (fort.10) after record     2", 1},
      {"a digit in the name", "COND\nTE1       1.0\nEND\n", "ERROR - A digit, sign or point that is no part of the name", 0},
      {"a number outside the field", "COND\nTE        1.0    7\nEND\n", "in columns 18 - 18 of record     2", 0},
      {"not a number", "COND\nTE        1.0x\nEND\n", "ERROR - Data not readable on unit 10 (fort.10), record     2", 0},
      {"not finite", "COND\nTE        Inf\nEND\n", "ERROR - Value not a finite number: Infinity in record     2", 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(read(c.text, pub::BlockEnd::kEndWord)) << c.what;
    EXPECT_EQ(keys.size(), c.entries) << c.what;
    EXPECT_NE(listing.find(c.message), std::string::npos) << c.what << "\n" << listing;
  }
}

// Lines of a format of their own: their fields are checked, not their names.
TEST_F(KeywordBlock, EntryLinesOfTheirOwnFormat) {
  testsupport::spit("fort.10", "PARi\nCH3OH    1.0E-01\nH2O      2.0E-01    7\nEND\n");
  recio::open(6, "listing.txt", recio::OpenStatus::Replace);
  std::string name;
  double value = 0.0;
  std::vector<double> values;
  ASSERT_TRUE(pub::find_heading(10, "PARi"));
  EXPECT_FALSE(pub::read_keyword_block(10, 6, "(A8,1X,E10.2)", pub::BlockEnd::kEndPrefix,
                                       recio::InList(recio::Chars{name, 8}, value), [&](const std::string&) {
                                         values.push_back(value);
                                         return true;
                                       }));
  recio::close(10);
  recio::close(6);
  EXPECT_EQ(values, std::vector<double>{0.1});
  EXPECT_NE(testsupport::slurp("listing.txt").find("in columns 21 - 21 of record     3 of unit 10"), std::string::npos);
}

}  // namespace
