// Third-body efficiencies: defaults, TROE, definitions in any order, level wildcards, refusals, records.
#include "prepdata/efficiencies.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "prepdata/mechanism.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;
using testsupport::spit;

// A definition: the name line "(16(A8,1X))" and the value line "(9X,15(F8.3,1X))".
std::string def(const std::string& body, std::initializer_list<std::pair<const char*, const char*>> entries) {
  // Both lines grow in step. The name takes the first 9 columns, then each entry has 8 columns and
  // one blank between entries. For M' with O2 at 0.4, O2 starts in column 10 and 0.4 ends in
  // column 17 of the line below. Species names and values must fit into 8 characters.
  std::string names = body, values;
  for (const auto& [sp, v] : entries) {
    names.resize(names.size() < 9 ? 9 : names.size() + 1, ' ');
    values.resize(names.size(), ' ');
    names += sp;
    names.resize(names.size() + (8 - std::string(sp).size()), ' ');
    const std::string val(v);
    values += std::string(8 - val.size(), ' ') + val;
  }
  return names + "\n" + values + "\n";
}

// A test writes fort.11, and fort.10 where needed, then calls setup, run and the readers of the
// results. setup refills every array, so it may be called again for a second run in the same test.
class GencefTest : public testsupport::InTempDir {
 protected:
  // A fresh listing file on unit 6.
  static void relist() {
    // The unit is closed before its file is removed, and the new file then holds only the messages
    // of the next case.
    recio::close(6);
    std::filesystem::remove("listing.txt");
    recio::open(6, "listing.txt");
  }
  static constexpr int kNrmax = 4;
  void SetUp() override {
    InTempDir::SetUp();
    recio::open(6, "listing.txt");
  }
  void TearDown() override {
    // Closes all units a test may have used before the directory is left, also after an assertion
    // has ended the test early.
    for (int u : {3, 6, 10, 11}) recio::close(u);
    InTempDir::TearDown();
  }
  // Species, and reaction 1 using the third bodies given.
  void setup(std::vector<std::string> species, int ntb, std::initializer_list<int> used) {
    names_ = std::move(species);
    // ns_ is taken before the third-body names are appended, because it counts species only. The
    // third bodies then follow at positions ns_ + 1 onwards.
    ns_ = static_cast<int>(names_.size());
    for (auto m : pub::mcolli) names_.emplace_back(m);
    ntb_ = ntb;
    nedu_.assign(static_cast<std::size_t>(kNrmax * (ns_ + pub::kNumThirdBodies)), 0);
    // The table is stored by columns of kNrmax reactions, and reaction 1 is the first row. With
    // three species, third body 1 is at index 4 * 3 = 12; the -1 there marks it as used.
    for (int m : used) nedu_[static_cast<std::size_t>(kNrmax * (ns_ + m - 1))] = -1;
    // No test expects -7, so an efficiency that gencef failed to write shows up.
    eff_.assign(static_cast<std::size_t>(pub::kNumThirdBodies * ns_), -7.0);
  }
  int run(int ifalrev = 0) {
    // Starts at -1, which is neither the 0 of a refusal nor the 1 of success, so a status left
    // unset fails the test.
    int st = -1;
    pub::gencef(1, kNrmax, ns_, ntb_, names_, 11, 10, 6, 3, nedu_, eff_, st, ifalrev);
    return st;
  }
  // Takes m and k from 1; the third body varies fastest in storage.
  double eff(int m, int k) const { return eff_[static_cast<std::size_t>((m - 1) + pub::kNumThirdBodies * (k - 1))]; }
  std::string listing() {
    recio::close(6);
    return slurp("listing.txt");
  }
  std::string runfile() {
    recio::close(3);
    return slurp("fort.3");
  }
  std::vector<std::string> names_;
  std::vector<int> nedu_;
  std::vector<double> eff_;
  int ns_ = 0, ntb_ = 0;
};

TEST_F(GencefTest, EmptyBlockGivesDefaultsAndRecords) {
  // The heading is matched in lower case too, and the block before it is passed over.
  spit("fort.11", "MECH\nEND\ncoll\nEND\n");
  setup({"H2", "O2", "N2"}, 2, {1});
  EXPECT_EQ(run(), 1);
  // Two third bodies give two records. M is one for every species, and M', which is neither
  // defined nor used, keeps zero.
  EXPECT_EQ(runfile(),
            " EFF.M       1.0000E+00  1.0000E+00  1.0000E+00 \n"
            " EFF.M'      0.0000E+00  0.0000E+00  0.0000E+00 \n");
  const std::string lst = listing();
  EXPECT_NE(lst.find("    M             has equal effectivity for all species\n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("         no additional third bodies defined besides M       \n"), std::string::npos) << lst;
}

TEST_F(GencefTest, FallOffReverseAndTroeMakeDefaultsOne) {
  spit("fort.11", "COLL\nEND\n");
  setup({"H2", "O2"}, 3, {1});
  // The flag alone turns the defaults from zero to one for M' and M'' as well.
  EXPECT_EQ(run(1), 1);
  for (int m = 1; m <= 3; ++m) {
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(eff(m, k), 1.0) << m << k;
  }
  // The unit must be closed before the file is rewritten, so that the second run reads the new
  // block from its start.
  recio::close(11);
  spit("fort.11", "COLL\nTroe\n" + def("M'", {{"O2", "0.4"}}) + "END\n");
  setup({"H2", "O2"}, 3, {1, 2});
  EXPECT_EQ(run(), 1);
  // With the TROE line only the listed species departs from one: O2 gets 0.4, while H2 and the
  // undefined M'' keep the default.
  EXPECT_EQ(eff(2, 1), 1.0);
  EXPECT_EQ(eff(2, 2), 0.4);
  EXPECT_EQ(eff(3, 1), 1.0);
}

TEST_F(GencefTest, DefinitionsInAnyOrderAndLevelWildcards) {
  // A name that ends after "(V" stands for every level of the species: "n2(v" sets N2(V1) and
  // N2(V2) to 1.5 but leaves N2 itself at 2.0. XX matches nothing and costs only a warning.
  spit("fort.11", "COLL\n" + def("M''", {{"N2", "2.0"}, {"n2(v", "1.5"}}) +
                      def("m'", {{"H2", "2.5"}, {"O2(V", "0.7"}, {"XX", "3.0"}}) + "END\n");
  setup({"H2", "N2", "N2(V1)", "N2(V2)", "O2(V0)"}, 3, {2, 3});
  EXPECT_EQ(run(), 1);
  const std::vector<double> m2 = {2.5, 0.0, 0.0, 0.0, 0.7};
  const std::vector<double> m3 = {0.0, 2.0, 1.5, 1.5, 0.0};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(eff(1, k), 1.0) << k;
    EXPECT_EQ(eff(2, k), m2[k - 1]) << k;
    EXPECT_EQ(eff(3, k), m3[k - 1]) << k;
  }
  const std::string lst = listing();
  EXPECT_NE(lst.find("     Warning: Third body XX       not found in species list\n"), std::string::npos) << lst;
  // A wildcard is not itself a species name, yet it must not be reported as missing once it has
  // matched a level.
  EXPECT_EQ(lst.find("Third body n2(v"), std::string::npos) << lst;
  EXPECT_NE(lst.find("        NM =   2 additional third bodies defined (besides M   )\n"), std::string::npos) << lst;
  // The echo shows the entries as written, including XX, which has no effect on the table.
  EXPECT_NE(lst.find("        M'   =    2.50 H2      +  0.70 O2(V    +  3.00 XX      \n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("        M''  =    2.00 N2      +  1.50 n2(v    \n"), std::string::npos) << lst;
  EXPECT_EQ(lst.find("has equal effectivity"), std::string::npos) << lst;
}

TEST_F(GencefTest, BlockInTheKeywordCopy) {
  // The mechanism copy has no COLL heading here, so the block has to be found on unit 10.
  spit("fort.11", "MECH\nEND\n");
  spit("fort.10", "OPTIONS\nEND\nCOLL\n" + def("M'", {{"O2", "0.5"}}) + "END\n");
  setup({"H2", "O2"}, 2, {2});
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(eff(2, 2), 0.5);
}

TEST_F(GencefTest, RefusalsAndWarnings) {
  struct Case {
    const char* what;
    std::string block;
    int ntb;
    std::vector<int> used;
    int status;
    const char* message;
  };
  // Order matters when ntb is 2: M'' as the first definition is refused, but after a valid M' it
  // is surplus and only warned of. Status 0 marks a refusal and 1 a run that went on.
  const std::vector<Case> cases = {
      {"no heading anywhere", "MECH\nEND\n", 2, {1}, 0, "1ERROR: heading for collision efficiencies missing \n"},
      {"used but not defined", "COLL\nEND\n", 2, {1, 2}, 0,
       "1     ERROR: M'       referenced in mechanism, but not defined\n"},
      {"M cannot be defined", "COLL\n" + def("M", {{"O2", "1.0"}}) + "END\n", 2, {1}, 0,
       "1     ERROR: wrong symbol of third body : M       \n"},
      {"blank name", "COLL\n" + def("", {{"O2", "1.0"}}) + "END\n", 2, {1}, 0,
       "1     ERROR: wrong symbol of third body :         \n"},
      {"third body beyond those written", "COLL\n" + def("M''", {{"O2", "1.0"}}) + def("M'", {{"O2", "1.0"}}) + "END\n",
       2, {2}, 0, "1     ERROR: wrong symbol of third body : M''     \n"},
      {"more definitions than used", "COLL\n" + def("M'", {{"O2", "1.0"}}) + def("M''", {{"O2", "1.0"}}) + "END\n", 2,
       {2}, 1, "  Warning: More third bodies defined than used \n"},
      {"defined but not used", "COLL\n" + def("M'", {{"O2", "1.0"}}) + "END\n", 3, {1}, 1,
       "0   WARNING: M'       defined, but not used in the mechanism\n"},
      {"letters among the values", "COLL\nM'       O2\n         abc\nEND\n", 2, {2}, 0,
       "1     ERROR: wrong efficiencies of third body : M'      \n"},
      {"no end line", "COLL\n" + def("M'", {{"O2", "1.0"}}), 3, {2}, 0,
       "1     ERROR: end line of the collision efficiencies missing\n"},
      {"heading at the end of the file", "COLL\n", 2, {1}, 0,
       "1     ERROR: end line of the collision efficiencies missing\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    relist();
    // Removed for each case, so that records of an earlier successful case cannot be taken for
    // output of a refused one.
    std::filesystem::remove("fort.3");
    spit("fort.11", c.block);
    spit("fort.10", "OPTIONS\nEND\n");
    setup({"H2", "O2"}, c.ntb, {});
    // Marks the third bodies as setup does; setup takes an initializer list, which cannot be made
    // from the vector in the case.
    for (int m : c.used) nedu_[static_cast<std::size_t>(kNrmax * (ns_ + m - 1))] = -1;
    EXPECT_EQ(run(), c.status);
    const std::string lst = listing();
    EXPECT_NE(lst.find(c.message), std::string::npos) << lst;
    if (c.status == 0) {
      EXPECT_EQ(runfile(), "");
    }
    // The next case rewrites these files, so the units must start again from the first record.
    // Unit 3 is closed here too, since runfile is called only for refusals.
    recio::close(10);
    recio::close(11);
    recio::close(3);
  }
}

TEST_F(GencefTest, MechanismCopyStaysAfterTheBlockForTheSurfaceSearch) {
  spit("fort.11", "COLL\n" + def("M'", {{"O2", "1.0"}}) + "END\nSURFACE\n");
  setup({"H2", "O2"}, 2, {2});
  EXPECT_EQ(run(), 1);
  std::string next;
  // Reading must stop right after the END line. One record too many and the surface heading would
  // be lost to the next reader.
  ASSERT_EQ(recio::read_record(11, next), recio::kOk);
  EXPECT_EQ(next, "SURFACE");
}

}  // namespace
