/*
 * Feeds option cards to pub::genopt and checks the option vector, the error flag, the listing and
 * the run file it produces. GenoptTest::run writes the cards to fort.10, calls genopt once and
 * keeps the results in members that the test bodies compare; several tests call it repeatedly on
 * the same fixture. The Ntopt tests check the name table that genopt is given, and that the named
 * option numbers agree with it. Option numbers count from 1, while the table and the vector are
 * indexed from 0.
 */
#include "prepdata/options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using testsupport::trimmed;

using testsupport::slurp;
using testsupport::spit;

// Runs genopt on a keyword copy in fort.10; listing and run file are captured.
class GenoptTest : public testsupport::InTempDir {
 protected:
  // Unit 10 is not opened here: genopt reads it under its number, so the file has to be called
  // fort.10. Closing it afterwards lets the next call in a loop start at the first card of its own
  // input.
  void run(const std::string& inp) {
    spit("fort.10", inp);
    recio::open(6, "listing.txt");
    // Replace drops the file of an earlier call, so an empty runfile means that this call wrote
    // nothing.
    recio::open(3, "fort.3", recio::OpenStatus::Replace);
    // Neither iopt nor ierr is reset between calls, so genopt itself has to clear the old options
    // and set the flag.
    pub::genopt(pub::numopt, 10, 6, 3, pub::ntopt(), iopt.data(), ierr);
    recio::close(10);
    recio::close(3);
    recio::close(6);
    // The listing goes through trimmed before it is searched, while the run file is kept as
    // written and compared with its blanks.
    listing = trimmed(slurp("listing.txt"));
    runfile = slurp("fort.3");
  }
  std::array<int, 60> iopt{};
  // Neither the 1 of a good run nor the 0 of a failed one, so a flag left unset is noticed on the
  // first call.
  int ierr = -1;
  std::string listing, runfile;
};

TEST(Ntopt, TableNamesAndPlaceholders) {
  const auto& t = pub::ntopt();
  // Index 0 is option 1, so Output at index 15 is option 16. Entries made of dashes hold the place
  // of numbers without a name; removing one would shift every later option.
  EXPECT_EQ(t[0], "PConst. ");
  EXPECT_EQ(t[15], "Output  ");
  EXPECT_EQ(t[29], "--------");
  EXPECT_EQ(t[37], "------- ");
  EXPECT_EQ(t[49], "Solid   ");
  EXPECT_EQ(t[51], "REFIGRID");
  EXPECT_EQ(t[52], "Convect ");
  EXPECT_EQ(t[53], "GridKeep");
  EXPECT_EQ(t[54], "ErrEst  ");
  EXPECT_EQ(t[56], "DenseOut");
  EXPECT_EQ(t[59], "------- ");
  // Names are padded with blanks to 8 characters, and the comparisons in these tests include that
  // padding.
  for (const auto& n : t) EXPECT_EQ(n.size(), 8u);
}

// Every named word of the option vector is the entry of the table that carries its option name.
TEST(Ntopt, NamedWordsMatchTheTable) {
  namespace option = pub::option;
  // The numbers are 1-based positions, hence the word - 1 in the lookup below. A new option needs
  // its constant, its table entry and a line here.
  const std::vector<std::pair<int, const char*>> words = {
      {option::kPConst, "PConst. "},  {option::kImpulse, "Impulse "},  {option::kEnergy, "Energy  "},
      {option::kTUni, "T_uni   "},    {option::kInnerBou, "InnerBou"}, {option::kMechAn, "Mech.An."},
      {option::kPhotoC, "Photo C."},  {option::kProfiles, "Profiles"}, {option::kSource, "Source  "},
      {option::kReduced, "Reduced "}, {option::kInfinte, "Infinte "},  {option::kFuSoret, "FuSoret "},
      {option::kReGrid, "ReGrid  "},  {option::kEqui, "Equi    "},     {option::kStore, "Store   "},
      {option::kOutput, "Output  "},  {option::kTSO, "TSO     "},      {option::kPlot, "Plot    "},
      {option::kVectori, "Vectori."}, {option::kExtrap, "Extrap. "},   {option::kPInner, "p_inner "},
      {option::kPOuter, "p_outer "},  {option::kTInner, "T_inner "},   {option::kTOuter, "T_outer "},
      {option::kWInner, "w_inner "},  {option::kWOuter, "w_outer "},   {option::kFix, "Fix     "},
      {option::kKalei, "Kalei   "},   {option::kCyclic, "Cyclic  "},   {option::kOutSen, "OutSen  "},
      {option::kVSens, "VSens   "},   {option::kTecNO, "TecNO   "},    {option::kRevSim, "RevSim  "},
      {option::kRelax, "Relax   "},   {option::kBLAA, "BLAA    "},     {option::kTecplot, "Tecplot "},
      {option::kAnalyse, "Analyse "}, {option::kOldRes, "OldRes  "},   {option::kVInner, "v_inner "},
      {option::kVOuter, "v_outer "},  {option::kGInner, "G_inner "},   {option::kGOuter, "G_outer "},
      {option::kJInner, "J_inner "},  {option::kJOuter, "J_outer "},   {option::kSolid, "Solid   "},
      {option::kFLA2D, "FLA2D   "},   {option::kREFIGRID, "REFIGRID"}, {option::kConvect, "Convect "},
      {option::kGridKeep, "GridKeep"}, {option::kErrEst, "ErrEst  "}, {option::kOutMax, "OutMax  "},
      {option::kDenseOut, "DenseOut"}};
  const auto& t = pub::ntopt();
  for (auto [word, name] : words) EXPECT_EQ(t[static_cast<std::size_t>(word - 1)], name) << word;
  // The view reads the vector by these numbers.
  std::array<int, 60> v{};
  // Index 15 is word 16, which is kOutput, so the view has to subtract one when it reads the
  // vector.
  v[15] = 4;
  EXPECT_EQ(pub::OptionWords(v)(option::kOutput), 4);
}

// The list expect must name every option that ends up nonzero, because the test also counts the
// nonzero entries. A pair with value 0 states that the option stays off and adds nothing to the
// count.
struct CardCase {
  const char* what;
  std::vector<std::string> cards;           // between the heading and the end card
  std::vector<std::pair<int, int>> expect;  // 1-based position, value
};

TEST_F(GenoptTest, OptionCardTable) {
  // A field is ten characters wide: a name cut to six, then its value. Naming an option switches
  // it on, so a blank or 0 value is stored as 1. In the mid-card END case Equi stands behind END
  // and is ignored, so option 14 stays 0.
  const std::vector<CardCase> cases = {
      {"value 4 kept", {"Output  4 "}, {{16, 4}}},
      {"value 0 gives 1", {"Output  0 "}, {{16, 1}}},
      {"blank value gives 1", {"Output    "}, {{16, 1}}},
      {"negative value", {"Impuls -5 "}, {{2, -5}}},
      {"lower case name", {"energy  2 "}, {{3, 2}}},
      {"four characters decide", {"Tecp    4 FLA2    1 REFI    1 "}, {{37, 4}, {51, 1}, {52, 1}}},
      {"convection form", {"Convec  1 "}, {{53, 1}}},
      {"grid keeping", {"GridKe  1 "}, {{54, 1}}},
      {"duplicate: later value wins", {"Output  1 Output  2 ", "Output  3 "}, {{16, 3}}},
      {"blank fields skipped", {"          Fix    -1           Relax   1 "}, {{27, -1}, {35, 1}}},
      {"seven fields on a card",
       {"PConst  1 Energy  1 T_uni   1 InnerB  1 Mech.A  1 Photo   1 Profil  1 "},
       {{1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
      {"END mid-card ends the block", {"Energy  2 END       Equi    1 "}, {{3, 2}, {14, 0}}},
      {"END on a card of its own after values", {"Equi    1 "}, {{14, 1}}},
  };
  for (const auto& c : cases) {
    std::string inp = "OPTIONS\n";
    for (const auto& card : c.cards) inp += card + "\n";
    inp += "END\n";
    run(inp);
    EXPECT_EQ(ierr, 1) << c.what;
    for (auto [pos, val] : c.expect) EXPECT_EQ(iopt[pos - 1], val) << c.what << " position " << pos;
    // The count catches options that were set by mistake or left over from the case before. After
    // the first case entry 16 is 4; the negative value case expects one nonzero entry, option 2,
    // so entry 16 must have been cleared.
    int set = 0;
    for (int v : iopt) set += v != 0;
    int expected_set = 0;
    for (auto [pos, val] : c.expect) expected_set += val != 0;
    EXPECT_EQ(set, expected_set) << c.what;
  }
}

TEST_F(GenoptTest, OptionLinesAndListing) {
  // Four letters in either case are enough for the comment and heading cards. The word hidden lies
  // in columns 7 to 12, outside the echoed part of the card.
  run("comm  hidden    text of the card\n"
      "COMM  second\n"
      "OPTI\n"
      "Impuls -1 Output  4 RevSim  1 Solid   1 Fix     5 \n"
      "Analys  2 \n"
      "END\n");
  EXPECT_EQ(ierr, 1);
  // The 60 values are written as three lines of 20, three columns each. Fix is option 27 and so
  // the seventh value of the second line; Solid is option 50, the tenth of the third. The order is
  // that of the numbers, not of the cards, and the listing keeps to it too.
  EXPECT_EQ(runfile,
            " OPTIONS :    0 -1  0  0  0  0  0  0  0  0  0  0  0  0  0  4  0  0  0  0\n"
            " OPTIONS :    0  0  0  0  0  0  5  0  0  0  0  0  0  1  0  0  0  0  2  0\n"
            " OPTIONS :    0  0  0  0  0  0  0  0  0  1  0  0  0  0  0  0  0  0  0  0\n");
  // Six options: a full line of five and a last line with one.
  EXPECT_NE(listing.find("   Options :\n"
                         "             Impulse  -1  Output    4  Fix       5  RevSim    1  Analyse   2\n"
                         "             Solid     1\n"),
            std::string::npos)
      << listing;
  // Both comment cards are echoed in a box; the text is the card's columns 17 to 72.
  std::string text = "text of the card";
  // The 56 card columns are filled up to 64. With the 6 characters before and 5 after, the text
  // line is 75 long, the same as the blank and 74 stars of the border.
  text.resize(64, ' ');
  const std::string border = std::string(" ") + std::string(74, '*') + "\n";
  EXPECT_NE(listing.find(border + " *    " + text + "    *\n" + border + "0\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("hidden"), std::string::npos);
}

TEST_F(GenoptTest, FiveOptionsGiveAnEmptyLastLine) {
  run("OPTIONS\nEnergy  1 Equi    1 Store   1 Output  1 Plot    1 \nEND\n");
  // Options are listed five to a line and a last line is written for the rest, even when nothing
  // is left. Five options therefore end with an empty line.
  EXPECT_NE(listing.find("Output    1  Plot      1\n\n"), std::string::npos) << listing;
}

TEST_F(GenoptTest, UnknownNameIsReportedAndTheLinesAreStillWritten) {
  run("OPTIONS\nEnergy  1 Foobar    Bogus  7 \nEND\n");
  EXPECT_EQ(ierr, 0);
  // A blank value is reported as the 0 that was read, not as the 1 that a known option would get.
  EXPECT_NE(listing.find("1     ERROR - Option Foobar  0 is incorrect\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("1     ERROR - Option Bogus   7 is incorrect\n"), std::string::npos) << listing;
  // An unknown name does not end the reading: Energy before it is stored, Bogus after it is
  // reported too, and all three run file lines are written although the flag is 0.
  EXPECT_EQ(iopt[2], 1);
  EXPECT_EQ(std::count(runfile.begin(), runfile.end(), '\n'), 3);
}

TEST_F(GenoptTest, WrongHeadingTable) {
  // Comment cards may come before the heading, but the first other card must be it; an OPTIONS
  // card further down does not help. The message quotes the first 8 characters of the last card
  // read, which are blank when there was none.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"COMM  a comment\nGAS PHASE SPECIES\nOPTIONS\nEND\n", "Wrong heading of options : GAS PHAS..."},
      {"", "Wrong heading of options :         ..."},
      {"COMM  only a comment\n", "Wrong heading of options : COMM  on..."},
  };
  for (const auto& [inp, msg] : cases) {
    run(inp);
    EXPECT_EQ(ierr, 0) << inp;
    EXPECT_NE(listing.find("1     ERROR - " + msg), std::string::npos) << listing;
    EXPECT_NE(listing.find(" +++ Error in GENOPT +++\n +++ Error in GENOPT +++\n +++ Error in GENOPT +++\n"),
              std::string::npos);
    // Unlike an unknown option name, a wrong heading stops genopt before it writes the option
    // lines.
    EXPECT_EQ(runfile, "");
  }
}

TEST_F(GenoptTest, UnreadableInputEndsTheBlockWithAMessage) {
  // Records are counted from the heading card, so the Energy card is record 2. Without an END card
  // the input runs out after it; with an x for a value that record itself is named.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"OPTIONS\nEnergy  1 \n", "ERROR - End of file on unit 10 (fort.10) after record     2"},
      {"OPTIONS\nEnergy  x \nEND\n", "ERROR - Data not readable on unit 10 (fort.10), record     2"},
  };
  for (const auto& [inp, msg] : cases) {
    run(inp);
    EXPECT_EQ(ierr, 0);
    EXPECT_NE(listing.find(msg), std::string::npos) << listing;
    // A block that breaks off leaves no option lines, even though Energy in the first case was
    // readable.
    EXPECT_EQ(runfile, "");
  }
}

}  // namespace
