// Complex reactions: records, unit conversion by the educt orders, counts and refused entries.
#include "prepdata/complex_reac.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;
using testsupport::spit;

// v must not be longer than w: the difference is unsigned and would wrap to a huge length.
std::string right(const std::string& v, std::size_t w) { return std::string(w - v.size(), ' ') + v; }

// One group of 19 columns: sign, coefficient (F4.1), name (A8), order (F3.0).
std::string group(const char* sign, const std::string& coef, std::string name, const std::string& order) {
  // Pads short names and cuts longer ones to 8, so the columns after the name keep their place.
  name.resize(8, ' ');
  return std::string(sign) + right(coef, 4) + " " + name + " " + right(order, 3) + " ";
}
// An unused slot must still fill its 19 columns, or the fields behind it would shift.
const std::string kNone = group(" ", "", "", "");

class GencreTest : public testsupport::InTempDir {
 protected:
  // A fresh listing file on unit 6.
  static void relist() {
    // The old file is deleted so that a search in the listing cannot match a message from an
    // earlier run.
    recio::close(6);
    std::filesystem::remove("listing.txt");
    recio::open(6, "listing.txt");
  }
  // Both the capacity handed to gencre and the stride of the two-dimensional arrays, in which the
  // reaction index runs fastest.
  static constexpr int kMncre = 10;
  void SetUp() override {
    InTempDir::SetUp();
    recio::open(6, "listing.txt");
    // Species are numbered from 1 in this order, so CH4 appears as 4 in the NUMS record.
    species_ = {"H2", "O2", "H2O", "CH4", "CO2", "C(S)"};
  }
  void TearDown() override {
    // The units are closed before the base class takes down the temporary directory that holds
    // their files.
    for (int u : {3, 6, 11}) recio::close(u);
    InTempDir::TearDown();
  }
  // nr is the number of reactions that come before; with 58 the first complex reaction is listed
  // as 59.
  int run(int isolid = 0, int nr = 58) {
    // The -1 fill marks entries that gencre never wrote. The two-dimensional arrays have six slots
    // per reaction, three educts followed by three products.
    abr_.assign(kMncre, -1.0);
    tbr_.assign(kMncre, -1.0);
    ebr_.assign(kMncre, -1.0);
    ord_.assign(6 * kMncre, -1.0);
    stobr_.assign(6 * kMncre, -1.0);
    nums_.assign(6 * kMncre, -1);
    int st = -1;
    pub::gencre(static_cast<int>(species_.size()), nr, 0, species_, 11, 6, 3, isolid, abr_, tbr_, ebr_, ord_, stobr_,
                nums_, kMncre, nbrut_, st);
    return st;
  }
  std::string listing() {
    // Closing the unit first puts the whole text in the file. A further run needs relist() to open
    // unit 6 again.
    recio::close(6);
    return slurp("listing.txt");
  }
  std::string runfile() {
    recio::close(3);
    return slurp("fort.3");
  }
  std::vector<std::string> species_;
  std::vector<double> abr_, tbr_, ebr_, ord_, stobr_;
  std::vector<int> nums_;
  int nbrut_ = -1;
};

// CH4 + 2 O2 -> CO2 + 2 H2O with orders 1, 0.5 and 0.
const std::string kCombustion = group(" ", "1.0", "CH4", "1.") + group("+", "2.0", "O2", "0.5") +
                                group("+", "1.0", "H2O", "0.") + right("1.000E+10", 10) + "\n" +
                                group(" ", "1.0", "CO2", "1.") + group("+", "2.0", "H2O", "1.") + kNone +
                                right("0.5", 5) + right("125.5", 5) + "\n";

TEST_F(GencreTest, RecordsWithOrdersOneHalfAndZero) {
  // The keyword is accepted in lower case, and the mechanism block ahead of it is passed over.
  spit("fort.11", "MECHANISM\nEND\ncomp\n   1\n" + kCombustion);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(nbrut_, 1);
  // The educt orders sum to 1.5, so A is scaled by (1e-6) to the power 1.5 - 1, which is 1e-3:
  // 1e10 becomes 1e7. The product orders do not count.
  EXPECT_NEAR(abr_[0], 1.0e10 * std::sqrt(1.0e-6), 1.0);
  // Read in kJ/mol and stored in J/mol; the listing keeps the values as entered.
  EXPECT_EQ(ebr_[0], 125500.0);
  EXPECT_EQ(runfile(),
            "    1 COMPLEX REACTIONS\n"
            " STOBR       1.000  2.000  1.000  1.000  2.000  0.000 \n"
            " NUMS          4      2      3      5      3      0     \n"
            " ORD         1.000  0.500  0.000  1.000  1.000  0.000 \n"
            " ABR,TBR,EBR 1.0000E+07  5.0000E-01  1.2550E+05 \n");
  const std::string lst = listing();
  // Each line ends with the blank of the next group's 1X.
  EXPECT_NE(lst.find(" ( 59) 1.00 CH4     ( 1.0) +2.00 O2      ( 0.5) +1.00 H2O     ( 0.0) \n"), std::string::npos)
      << lst;
  EXPECT_NE(lst.find("   ->  1.00 CO2     ( 1.0) +2.00 H2O     ( 1.0) \n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("        A = 1.000E+10" + std::string(16, ' ') + "TC =   0.500     E =    125.50 KJ/MOL\n"),
            std::string::npos)
      << lst;
}

TEST_F(GencreTest, CountRecordWithoutReactions) {
  // A missing block and a block with count 0 both succeed and write the count record, but the
  // listing remarks on the missing block alone.
  spit("fort.11", "MECHANISM\nEND\n");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(nbrut_, 0);
  EXPECT_EQ(runfile(), "    0 COMPLEX REACTIONS\n");
  EXPECT_NE(listing().find("1      No complex reactions defined \n"), std::string::npos);

  relist();
  // Unit 11 is closed so that the next run reads the new input from its beginning.
  recio::close(11);
  std::filesystem::remove("fort.3");
  spit("fort.11", "COMP\n   0\n");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(runfile(), "    0 COMPLEX REACTIONS\n");
  EXPECT_EQ(listing().find("No complex"), std::string::npos);
}

TEST_F(GencreTest, TenReactionsFitElevenAreRefused) {
  std::string ten = "COMP\n  10\n";
  for (int i = 0; i < 10; ++i) ten += kCombustion;
  spit("fort.11", ten);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(nbrut_, 10);
  EXPECT_EQ(abr_[9], abr_[0]);

  relist();
  recio::close(11);
  recio::close(3);
  std::string eleven = "COMP\n  11\n";
  for (int i = 0; i < 11; ++i) eleven += kCombustion;
  spit("fort.11", eleven);
  EXPECT_EQ(run(), 0);
  // The count is reported and its record written even on refusal, yet the arrays stay at their
  // fill value: the limit is checked before any reaction is stored.
  EXPECT_EQ(nbrut_, 11);
  EXPECT_NE(listing().find("  Too many complex reactions, NBRUT ( 11 ) > MNCRE ( 10 )\n"), std::string::npos);
  EXPECT_EQ(runfile(), "   11 COMPLEX REACTIONS\n");
  for (double a : abr_) EXPECT_EQ(a, -1.0);
}

TEST_F(GencreTest, RefusedEntries) {
  // A valid line with the single species CH4, used as the educt or the product line next to the
  // faulty one.
  const std::string two = group(" ", "1.0", "CH4", "1.") + kNone + kNone + right("1.0", 10) + "\n";
  struct Case {
    const char* what;
    std::string reaction;
    int isolid;
    int status;
    const char* message;
  };
  // An unknown name is an error even with coefficient 0. Missing educts are tolerated when isolid
  // is 1, and missing products bring just a warning.
  const std::vector<Case> cases = {
      {"unknown educt", group(" ", "1.0", "CH3", "1.") + kNone + kNone + right("1.0", 10) + "\n" + two, 0, 0,
       "1     ERROR: Wrong entry in complex reaction no. 1\n"},
      {"unknown product with coefficient 0", two + group(" ", "0.0", "XYZ", "1.") + kNone + kNone + "\n", 0, 0,
       "1     ERROR: Wrong entry in complex reaction no. 1\n"},
      {"no educt", kNone + kNone + kNone + right("1.0", 10) + "\n" + two, 0, 0,
       "1     ERROR: Wrong entry in complex reaction  1\n"},
      {"no educt on a solid", kNone + kNone + kNone + right("1.0", 10) + "\n" + two, 1, 1, " ( 59)\n"},
      {"no product", two + kNone + kNone + kNone + "\n", 0, 1, "1     WARNING: No products in complex reaction no. 1\n"},
      {"letters in a number", group(" ", "x.0", "CH4", "1.") + kNone + kNone + "\n" + two, 0, 0,
       "1     ERROR: Wrong entry in complex reaction no. 1\n"},
      {"block ends early", two, 0, 0, "1     ERROR: Wrong entry in complex reaction no. 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relist();
    spit("fort.11", "COMP\n   1\n" + c.reaction);
    EXPECT_EQ(run(c.isolid), c.status);
    EXPECT_NE(listing().find(c.message), std::string::npos);
    const std::string rf = runfile();
    // The reaction records appear only for an accepted entry; a refused one leaves no NUMS line
    // behind.
    EXPECT_EQ(rf.find(" NUMS") != std::string::npos, c.status == 1) << rf;
    recio::close(11);
    std::filesystem::remove("fort.3");
  }
}

TEST_F(GencreTest, SpeciesBeyondTwoDigitsAreRefused) {
  species_.clear();
  for (int k = 1; k <= 100; ++k) {
    std::string name = "S";
    name += std::to_string(k);
    species_.push_back(name);
  }
  // S99 is the last number allowed, so the educt passes and the product is refused. The lower-case
  // name still matches S100, and the message repeats it as entered.
  spit("fort.11", "COMP\n   1\n" + group(" ", "1.0", "S99", "1.") + kNone + kNone + right("1.0", 10) + "\n" +
                      group(" ", "1.0", "s100", "1.") + kNone + kNone + "\n");
  EXPECT_EQ(run(), 0);
  EXPECT_NE(listing().find("1     ERROR: Species s100     of complex reaction no. 1 is beyond number 99\n"),
            std::string::npos);
  EXPECT_EQ(runfile(), "    1 COMPLEX REACTIONS\n");
}

TEST_F(GencreTest, LastSpeciesOfANameIsTaken) {
  // Names are compared without regard to case, so this seventh entry duplicates the first, H2.
  species_.push_back("h2");
  spit("fort.11", "COMP\n   1\n" + group(" ", "1.0", "H2", "1.") + kNone + kNone + right("1.0", 10) + "\n" +
                      group(" ", "1.0", "H2O", "1.") + kNone + kNone + "\n");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(nums_[0], 7);
  // Slot 3, counted from 0, is the first product; H2O keeps number 3.
  EXPECT_EQ(nums_[kMncre * 3], 3);
}

}  // namespace
