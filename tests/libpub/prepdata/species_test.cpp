/*
 * Tests gensym, which looks in the input for a heading line and turns the list below it into
 * names, one flag number per name and a listing. Each case goes through run(), which writes
 * fort.10, calls gensym once and keeps the results in the fixture for the checks after it. ierr
 * tells the outcomes apart: 0 for a list taken, 1 for no list, 2 for too many names, 3 for a
 * missing end line and 4 for a tab. Lists are read by columns, eight for a name and one for its
 * flag.
 */
#include "prepdata/species.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "testdir.hpp"

namespace {

using testsupport::trimmed;

using testsupport::slurp;
using testsupport::spit;

std::string field(const std::string& name, char flag = ' ') {
  std::string f = name;
  f.resize(8, ' ');
  return f + flag;
}

class GensymTest : public testsupport::InTempDir {
 protected:
  void run(const std::string& inp, const std::string& head, int capacity) {
    spit("fort.10", inp);
    recio::open(units::kListing, "listing.txt");
    // The arrays are longer than the largest capacity used, 199, and start with blanks and -1, so
    // that entries gensym has not written can be recognised.
    names.assign(250, std::string(8, ' '));
    flags.assign(250, -1);
    pub::gensym(head, 10, 6, ns, capacity, names.data(), flags.data(), ierr);
    recio::close(10);
    // Both units are closed before the listing is read; the next run() writes a new fort.10 and
    // opens both afresh.
    recio::close(units::kListing);
    listing = trimmed(slurp("listing.txt"));
  }
  std::vector<std::string> names;
  std::vector<int> flags;
  int ns = -1, ierr = -1;
  std::string listing;
};

TEST_F(GensymTest, FlagCharacters) {
  // Characters other than the four marks, here #, blank and comma, give flag 0.
  const std::vector<std::pair<char, int>> table = {{'*', 1}, {'+', 2}, {'>', 3}, {'$', 4},
                                                   {'#', 0}, {' ', 0}, {',', 0}};
  std::string line;
  for (std::size_t i = 0; i < table.size(); ++i) line += field(std::string("S") + std::to_string(i + 1), table[i].first);
  run("GAS PHASE SPECIES\n" + line + "\nEND\n", "Gas Phas", 199);
  ASSERT_EQ(ierr, 0);
  ASSERT_EQ(ns, 7);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(names[i], field(std::string("S") + std::to_string(i + 1)).substr(0, 8));
    EXPECT_EQ(flags[i], table[i].second) << "flag character '" << table[i].first << "'";
  }
}

TEST_F(GensymTest, ListWithBlankFieldsCaseAndListing) {
  // The OPTIONS block ahead of the heading is passed over, and the heading matches without regard
  // to case and whatever follows its first characters. Blank fields do not count as species, names
  // keep the case they were written in, and a lower-case end closes the list.
  run("OPTIONS\nEND\n"
      "Gas phase species, anything after the heading\n" +
          field("H2") + field("") + field("o2", '*') + "\n" + field("") + field("") + field("N2", '+') + "\n" +
          field("end") + field("AR") + "\n",
      "Gas Phas", 199);
  ASSERT_EQ(ierr, 0);
  ASSERT_EQ(ns, 3);
  EXPECT_EQ(names[0], "H2      ");
  EXPECT_EQ(names[1], "o2      ");
  EXPECT_EQ(names[2], "N2      ");
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(flags[2], 2);
  EXPECT_EQ(names[3], std::string(8, ' '));  // AR on the end line is not taken
  EXPECT_EQ(listing,
            "        List of Species, NS =   3\n"
            "        Species : H2          o2          N2\n");
}

TEST_F(GensymTest, NamesFivePerListingLine) {
  std::string line;
  for (int i = 1; i <= 7; ++i) line += field(std::string("A") + std::to_string(i));
  run("Surface \n" + line + "\nEND\n", "Surface ", 10);
  ASSERT_EQ(ns, 7);
  EXPECT_NE(listing.find("        Species : A1          A2          A3          A4          A5\n"
                         "                  A6          A7\n"),
            std::string::npos)
      << listing;
}

TEST_F(GensymTest, CapacityLimits) {
  auto list = [](int n, const std::string& heading = "GAS PHASE") {
    std::string s = heading + "\n";
    for (int i = 1; i <= n; ++i) {
      s += field(std::string("X") + std::to_string(i));
      // Seven fields of nine columns give lines of 63 columns.
      if (i % 7 == 0) s += "\n";
    }
    return s + "\nEND\n";
  };
  run(list(199), "Gas Phas", 199);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ns, 199);
  EXPECT_EQ(names[198], "X199    ");

  // One name beyond the room is enough for the refusal, while the 199 names before it just fit.
  run(list(200), "Gas Phas", 199);
  EXPECT_EQ(ierr, 2);
  EXPECT_NE(listing.find("0  ERROR in GENSYM - Too many species: NS( 200) > NSMAX( 199)"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("\n   The list names   200 species; room for 199\n"), std::string::npos) << listing;
  // The refusal names every name of the list, those after the first beyond the room too.
  run(list(213), "Gas Phas", 199);
  EXPECT_EQ(ierr, 2);
  EXPECT_NE(listing.find("NS( 200) > NSMAX( 199)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n   The list names   213 species; room for 199\n"), std::string::npos) << listing;

  // The surface list after 190 gas-phase species holds at most 9 names.
  run(list(9, "Surface"), "Surface ", 9);
  EXPECT_EQ(ierr, 0);
  run(list(10, "Surface"), "Surface ", 9);
  EXPECT_EQ(ierr, 2);
  EXPECT_NE(listing.find("NS(  10) > NSMAX(   9)"), std::string::npos);
  EXPECT_NE(listing.find("\n   The list names    10 species; room for   9\n"), std::string::npos) << listing;
}

TEST_F(GensymTest, NoListTable) {
  // GASPHASE already differs from the wanted heading at its fourth character, where a blank is
  // required.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"GASPHASE SPECIES\nH2\nEND\n", "heading without the blank"},
      {"", "empty file"},
  };
  for (const auto& [inp, what] : cases) {
    run(inp, "Gas Phas", 199);
    EXPECT_EQ(ierr, 1) << what;
    EXPECT_EQ(listing, "1     ERROR - In species input: No heading, no end card, or missing data\n") << what;
  }
  EXPECT_EQ(ns, 0);
}

// A list that was begun but not ended is an error, not the absence of a list: its names are not
// dropped as if there were none.
TEST_F(GensymTest, HeadingWithoutItsEndLine) {
  // Records are counted from the first line of the file, not from the heading: OPTIONS and END
  // come first, so the surface heading is record 3.
  const struct {
    std::string inp;
    const char* head;
    const char* message;
  } cases[] = {
      {"GAS PHASE SPECIES\n" + field("H2") + "\n", "Gas Phas",
       "0     ERROR - Species list of record     1 on unit 10 (fort.10) has no end line\n"
       "      GAS PHASE SPECIES\n"},
      {"OPTIONS\nEND\nSurface species\n" + field("PT(S)") + field("O(S)") + "\n", "Surface ",
       "0     ERROR - Species list of record     3 on unit 10 (fort.10) has no end line\n"
       "      Surface species\n"},
      {"PASPECIES\n", "PASPECIES",
       "0     ERROR - Species list of record     1 on unit 10 (fort.10) has no end line\n      PASPECIES\n"},
  };
  for (const auto& c : cases) {
    run(c.inp, c.head, 9);
    EXPECT_EQ(ierr, 3) << c.head;
    EXPECT_EQ(listing, c.message) << c.head;
  }
}

// The names are read by columns: a tab would shift them, so the list is refused at the line.
TEST_F(GensymTest, ATabInAListLineRefusesTheList) {
  // The heading is record 1 and H2 record 2, which puts the tab in record 3; O2 fills columns 1-2,
  // so the tab stands in column 3.
  run("GAS PHASE SPECIES\n" + field("H2") + "\n" + "O2\tN2\n" + "END\n", "Gas Phas", 199);
  EXPECT_EQ(ierr, 4);
  EXPECT_EQ(listing,
            "0     ERROR - Tab character (the columns count characters: write blanks) in columns  3 -  3 of record"
            "     3 of unit 10 (fort.10)\n"
            "      O2\tN2\n");
}

TEST_F(GensymTest, FirstMatchingHeadingAnywhereInTheFile) {
  // The surface conditions heading also begins with "Surf" and is taken as the list.
  run("SURFACE COND\nTW     300.\nEND\nSurface species\n" + field("PT(S)") + "\nEND\n", "Surface ", 9);
  EXPECT_EQ(ierr, 0);
  ASSERT_EQ(ns, 2);
  // The line "TW     300." is cut by columns: 1-8 give TW with the 3, column 9 takes the first 0
  // as a flag, and the second name begins in column 10 with "0.".
  EXPECT_EQ(names[0], "TW     3");
  EXPECT_EQ(names[1], "0.      ");
  run("xx\nPASPECIES\n" + field("C(L)") + "\nEND\n", "PASPECIES", 5);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(names[0], "C(L)    ");
}

}  // namespace
