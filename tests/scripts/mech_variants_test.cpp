// examples/data/mech199/make-mech199.py: the whole mechanism made anew is the stored one; a
// smaller variant is a cut of it (the cards of the species it keeps, no other) that tavinp reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kStored = fs::path(RF_DATA_DIR) / "mech199";
const fs::path kSource = fs::path(RF_DATA_DIR).parent_path().parent_path();
// The public data sets the mechanism is made from, beside the repository.
const fs::path kShared = kSource.parent_path() / "shared" / "data";

struct Result {
  int status;
  std::string output;
};

Result make(const fs::path& out, int species) {
  const std::string cmd = "python3 '" + (kStored / "make-mech199.py").string() + "' '" + kShared.string() + "' '" +
                          out.string() + "' " + std::to_string(species) + " > make.out 2>&1";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::slurp("make.out")};
}

bool can_make() {
  return fs::exists(kShared / "gri30" / "MEC") && std::system("python3 -c '' > /dev/null 2>&1") == 0;
}

// The reaction cards of a MEC file (the lines between MECHANISM and END, less comments).
std::vector<std::string> cards_of(const fs::path& mec) {
  std::vector<std::string> cards;
  bool in = false;
  for (const std::string& l : testsupport::lines_of(testsupport::slurp(mec))) {
    if (l.rfind("MECHANISM", 0) == 0) {
      in = true;
    } else if (in && l.rfind("END", 0) == 0) {
      break;
    } else if (in && !l.empty() && l[0] != '#' && l.rfind("****", 0) != 0) {
      cards.push_back(l);
    }
  }
  return cards;
}

// The species of a card: its five fields of 8 columns (each followed by its operator), less the
// third bodies M, M(k), M', M''.
std::set<std::string> species_of(const std::string& card) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < 5 && 9 * i < card.size(); ++i) {
    std::istringstream field(card.substr(9 * i, 8));
    std::string n;
    if (field >> n && n != "M" && n.rfind("M(", 0) != 0 && n.rfind("M'", 0) != 0) names.insert(n);
  }
  return names;
}

// The species of the keyword file's GAS PHASE SPECIES block.
std::set<std::string> listed_species(const fs::path& inp) {
  std::set<std::string> names;
  bool in = false;
  for (const std::string& l : testsupport::lines_of(testsupport::slurp(inp))) {
    if (l.rfind("GAS PHASE SPECIES", 0) == 0) {
      in = true;
    } else if (in && l.rfind("END", 0) == 0) {
      break;
    } else if (in) {
      std::istringstream row(l);
      for (std::string n; row >> n;) names.insert(n);
    }
  }
  return names;
}

using MechVariants = testsupport::InTempDir;

TEST_F(MechVariants, WholeMechanismMadeAnewIsTheStoredOne) {
  if (!can_make()) GTEST_SKIP() << "no python3 or no data sets in " << kShared;
  const Result r = make("whole", 199);
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* file : {"MEC", "THERMO", "MOLNEW", "INP"}) {
    EXPECT_EQ(testsupport::slurp(fs::path("whole") / file), testsupport::slurp(kStored / file)) << file;
  }
}

TEST_F(MechVariants, CutHoldsExactlyTheWholeMechanismsCardsOfItsSpeciesAndTavinpReadsIt) {
  if (!can_make()) GTEST_SKIP() << "no python3 or no data sets in " << kShared;
  const Result r = make("cut", 133);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::set<std::string> kept = listed_species(fs::path("cut") / "INP");
  ASSERT_EQ(kept.size(), 133u);
  // The fuel, its first twin and air stay.
  for (const char* s : {"C12H26", "C12H26Z", "O2", "N2"}) EXPECT_TRUE(kept.count(s)) << s;
  // The stored mechanism's cards whose species are all kept, in their order, and no other.
  std::vector<std::string> expected;
  for (const std::string& c : cards_of(kStored / "MEC")) {
    const std::set<std::string> s = species_of(c);
    if (std::includes(kept.begin(), kept.end(), s.begin(), s.end())) expected.push_back(c);
  }
  const std::vector<std::string> cut = cards_of(fs::path("cut") / "MEC");
  EXPECT_EQ(cut.size(), expected.size());
  EXPECT_TRUE(cut == expected);
  EXPECT_LT(cut.size(), cards_of(kStored / "MEC").size());

  const int raw = std::system("cd cut && '" RF_BIN_DIR "/tavinp/tavinp' > tavinp.out 2>&1");
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << testsupport::tail(testsupport::slurp("cut/tavinp.out"), 2000);
  const std::string run_file = testsupport::slurp("cut/fort.3");
  EXPECT_NE(run_file.find("  133 SPECIES"), std::string::npos);
  // The reactions with the reverse ones, as the maker counts them.
  const std::string said = r.output.substr(0, r.output.find(" reactions with the reverse ones"));
  const std::string count = said.substr(said.find_last_of(' ') + 1);
  EXPECT_NE(run_file.find(" " + count + " ELEMENTARY REACTIONS"), std::string::npos) << count;
}

TEST_F(MechVariants, SpeciesCountsItCannotMakeRefused) {
  if (!can_make()) GTEST_SKIP() << "no python3 or no data sets in " << kShared;
  const std::vector<std::pair<int, std::string>> cases = {
      {200, "species: at most 199"}, {123, "species: at least 124 (the merged mechanism)"}};
  for (const auto& [n, message] : cases) {
    const Result r = make("refused", n);
    EXPECT_NE(r.status, 0) << n;
    EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(fs::path("refused") / "MEC")) << n;
  }
}

}  // namespace
