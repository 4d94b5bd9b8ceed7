// The run-file reader on edited copies of the hydrogen/air run file: optional record groups,
// derived data, the mechanism data block, the particle section and broken run files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun;

// Fixture for the tests below. A test edits `lines` and `raw`, calls read() once the edits are
// complete, and then checks `counts`, `next`, `listing` and the global blocks that the reader
// filled.
class Variant : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // Every test starts from fresh base copies, so its edits need no undoing. Tests that loop over
    // cases repeat these two assignments themselves.
    lines = runtest::base_lines();
    raw = runtest::base_options();
  }
  // Writes fort.3 from the edited lines and options and reads it.
  void read() {
    // The options enter the run file here, so a call of option() after read() has no effect on
    // what was read.
    runtest::set_options(lines, raw);
    testsupport::spit("fort.3", runtest::joined(lines));
    counts = runtest::read_runfile();
    // Takes the record after the last one the reader consumed. Tests expect the end mark "<   "
    // here, which shows that the reader took exactly the records supplied. It must come before
    // unit 3 is closed.
    recio::read_record(3, next);
    recio::close(3);
    // Unit 10 is the mechanism data file fort.10. It is closed here so that a test can read the
    // complete file afterwards.
    recio::close(10);
    listing = testsupport::slurp("listing.txt");
  }
  // `j` is the one-based option number, while `raw` is zero-based: option 2 is raw[1].
  void option(int j, int v) { raw[static_cast<std::size_t>(j - 1)] = v; }
  // A droplet (option 2), whose surface takes the wall energy balance.
  void droplet() {
    option(2, -5);
    option(pub::option::kTInner, pub::temperature_bc::kWallBalance);
  }
  // Replaces line `at` by `with`.
  void replace(std::size_t at, const std::vector<std::string>& with) {
    // The one line at `at` goes and all of `with` takes its place. With more than one new line the
    // lines behind it move down, so an index found earlier no longer fits and has to be searched
    // again.
    lines.erase(lines.begin() + static_cast<long>(at));
    lines.insert(lines.begin() + static_cast<long>(at), with.begin(), with.end());
  }
  std::size_t find(const std::string& p) { return runtest::find(lines, p); }
  // Index of the surface count line (the second "SPECIES" count line).
  std::size_t surface_counts() {
    // The search is anchored on the gas count line of the base file, so it needs the gas species
    // count still to be 10.
    std::size_t first = find("   10 SPECIES");
    // A count line has a five-column number followed by " SPECIES ", so the word must be found at
    // column 5. Other lines that mention species do not match.
    for (std::size_t i = first + 1; i < lines.size(); ++i)
      if (lines[i].find(" SPECIES ") == 5) return i;
    // Marks the test as failed but does not stop it; the caller goes on with index 0.
    ADD_FAILURE();
    return 0;
  }
  // The surface condition records after the surface count lines.
  void surface_conditions(int n) {
    std::vector<std::string> recs;
    const char* labels[] = {"TW", "SITE", "EPSW", "EPSA", "EPSB", "TRAD", "POW", "RHOZ", "RHOA", "RHOB", "CWIR",
                            "CATD", "CATB", "CATL"};
    // Each value k + 0.5, the wall temperature TW 300.5 K.
    for (int k = 0; k < n; ++k) recs.push_back(recio::fmt("(A9,1PE11.4)", labels[k], k == 0 ? 300.5 : 0.5 + k));
    // Skips the two surface count lines, because the conditions follow directly behind them.
    std::size_t at = surface_counts() + 2;
    lines.insert(lines.begin() + static_cast<long>(at), recs.begin(), recs.end());
  }
  std::vector<std::string> lines;
  // Option values by option number minus one; they are separate from the option lines in `lines`
  // until read() merges them.
  std::array<int, 60> raw{};
  runtest::Counts counts;
  std::string next, listing;
};

// Text ahead of the section and a whole second section behind it must not change the result. The
// grid count tells which section was read: 61 in the first, 99 in the second.
TEST_F(Variant, FirstSectionIsUsed) {
  std::vector<std::string> second = lines;
  second[runtest::find(second, "   61 GRIDP.")] = "   99 GRIDP.      0";
  // The mark ">IN" is a near miss that must not be taken for the start of the section.
  lines.insert(lines.begin(), {"leading text", ">IN", ""});
  lines.insert(lines.end(), second.begin(), second.end());
  read();
  EXPECT_EQ(counts.ngrid, 61);
  EXPECT_EQ(next, "<   ");
}

TEST_F(Variant, ComplexAndPhotoReactions) {
  // The count line changes from 0 to 1 and brings its four records with it: stoichiometric
  // coefficients, species numbers, orders and rate coefficients.
  replace(find("    0 COMPLEX REACTIONS"),
          {"    1 COMPLEX REACTIONS", " STOBR       -1.000 -0.500  1.000  0.000  0.000  0.000",
           " NUMS          1      2      3      0      0      0", " ORD          1.000  0.500  0.000  0.000  0.000  0.000",
           " ABR,TBR,EBR" + recio::fmt("(3(1PE11.4,1X))", 1.2e10, 0.5, 1.5e5)});
  // In " NUMS:   8>  6   6   0" species 8 is in front of the arrow and 6, 6 behind it. They are
  // stored in that order as bnumph(1,1) to bnumph(1,3).
  replace(find("    0 PHOTO REACTIONS"),
          {"    2 PHOTO REACTIONS", " NUMS:   8>  6   6   0    3.5000E-04", " NUMS:   2>  5   5   0    1.0000E-06"});
  option(25, 2);
  read();
  ASSERT_EQ(counts.iflag, 1);
  EXPECT_EQ(bnbrut, 1);
  // Consumed species have negative coefficients: species 1 and 2 enter with -1.0 and -0.5, species
  // 3 is formed with 1.0. The first index is the reaction, the second the slot.
  EXPECT_DOUBLE_EQ(bstobr(1, 1), -1.0);
  EXPECT_DOUBLE_EQ(bstobr(1, 2), -0.5);
  EXPECT_DOUBLE_EQ(bstobr(1, 3), 1.0);
  EXPECT_EQ(bnums(1, 1), 1);
  EXPECT_EQ(bnums(1, 3), 3);
  EXPECT_EQ(bnums(1, 4), 0);
  EXPECT_DOUBLE_EQ(bord(1, 2), 0.5);
  EXPECT_DOUBLE_EQ(babru(1), 1.2e10);
  EXPECT_DOUBLE_EQ(btbru(1), 0.5);
  EXPECT_DOUBLE_EQ(bebru(1), 1.5e5);
  EXPECT_EQ(bnphot, 2);
  EXPECT_EQ(bnumph(1, 1), 8);
  EXPECT_EQ(bnumph(1, 2), 6);
  EXPECT_EQ(bnumph(1, 3), 6);
  EXPECT_EQ(bnumph(2, 1), 2);
  EXPECT_DOUBLE_EQ(bapho(1), 3.5e-4);
  EXPECT_DOUBLE_EQ(bapho(2), 1.0e-6);
  // With a complex reaction the species condition 2 stays.
  EXPECT_EQ(binfo(Binfo::kWInner), 2);
  EXPECT_EQ(next, "<   ");
}

TEST_F(Variant, SensitivityMarks) {
  // Reactions 1 and 3 marked (negative pairing codes).
  std::size_t at = find(" IREVER");
  // The codes are two columns wide from column 12, so reaction r stands at 12 + 2(r - 1): reaction
  // 1 at column 12, reaction 3 at column 16.
  lines[at].replace(12, 2, "-2");
  lines[at].replace(16, 2, "-2");
  // Two reactions are marked but one is allowed. The first marked reaction is kept, the other is
  // dropped with a note in the listing, and the run goes on.
  option(32, 1);
  read();
  EXPECT_EQ(bsens(Bsens::kChosen), 1);
  EXPECT_EQ(bsens(Bsens::kReaction), 1);
  const std::string note = "    TO MANY REACTIONS FOR SENSITIVITY ANALYSIS ARE        CHOSEN";
  std::size_t p = listing.find(note);
  ASSERT_NE(p, std::string::npos);
  // The second search starts behind the first hit, so the note must appear exactly once although
  // there could be more marks to report.
  EXPECT_EQ(listing.find(note, p + 1), std::string::npos);
  EXPECT_NE(listing.find("ONLYi    1ARE ALLOWED AND ARE CONSIDERED"), std::string::npos);
}

// A negative pairing code alone selects nothing: with option 32 left at its base value no reaction
// is chosen.
TEST_F(Variant, MarksIgnoredWithoutSensitivityOption) {
  lines[find(" IREVER")].replace(12, 2, "-2");
  read();
  EXPECT_EQ(bsens(Bsens::kChosen), 0);
}

TEST_F(Variant, EchoOfTheRecordsReadByTheReader) {
  option(16, 4);
  read();
  EXPECT_EQ(btest(9), 1);
  EXPECT_EQ(binfo(Binfo::kOutput), 4);
  // Counts with their own formats, real records five values a line.
  EXPECT_NE(listing.find("   10         \n    4         \n"), std::string::npos);
  // The expected text includes line breaks and trailing blanks, so it checks the layout of the
  // echo as well as its numbers.
  EXPECT_NE(listing.find("\n   61         \n    0         \n"
                         "             0.0000E+00  2.0000E-02  0.0000E+00  0.0000E+00 \n"
                         "             0.0000E+00  1.0000E-02  1.0000E+01  1.0000E+30 \n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("             2.9800E+02 -1.7032E+02  1.0000E+05  2.9586E-01  1.4793E-01 \n"
                         "             0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 \n"),
            std::string::npos);
}

TEST_F(Variant, RightStateWithoutPressureIsTheLeftState) {
  std::size_t right = find(" T ,P ,X ") + 4;
  // Stops the test if the offset of 4 does not lead to the right state's record; otherwise the
  // next line would overwrite some other record.
  ASSERT_EQ(lines[right].compare(0, 9, " T ,P ,X "), 0);
  // Values stand 12 columns apart from column 12, so column 36 (12 + 2 * 12) holds the third
  // value, the pressure. The replacement has the same 11 columns, which keeps the values behind it
  // in place.
  lines[right].replace(36, 11, " 0.0000E+00");
  read();
  // Right-hand slots are even and normally equal the odd slot just before them. Slot 14 is the
  // exception: it is compared with slot 7, not 13.
  for (auto [to, from] : std::vector<std::pair<int, int>>{
           {4, 3}, {6, 5}, {8, 7}, {10, 9}, {12, 11}, {14, 7}, {16, 15}, {18, 17}, {20, 19}})
    EXPECT_EQ(boco(to), boco(from)) << to;
  // Ten species values lie 200 slots apart for the two sides, and the four element values below
  // lie 10 slots apart.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(boco(220 + i), boco(20 + i));
  for (int e = 1; e <= 4; ++e) EXPECT_EQ(boco(430 + e), boco(420 + e));
  // Equal fractions on both sides: the range is 1 and 0.
  EXPECT_EQ(bfsout(1), 1.0);
  EXPECT_EQ(bfsout(201), 0.0);
  // The outer state itself stays in init2.
  EXPECT_DOUBLE_EQ(init2(2), 2386.6);
}

// With these four options the reader takes all 14 condition records, including the last three,
// which end up in catgeo. The flat flame test below sets just option 50 and supplies 11.
TEST_F(Variant, SurfaceConditionsForSolidCounterflow) {
  option(2, -2);
  option(5, 1);
  option(41, 1);
  option(50, 1);
  surface_conditions(14);
  read();
  ASSERT_EQ(counts.iflag, 1);
  EXPECT_DOUBLE_EQ(initw(1), 300.5);
  // Record k, counted from 0, holds k + 0.5. So initw(2) is record 1 with 1.5, parrad(k) is record
  // k + 1 with 1.5 + k, and catgeo(1) is record 11 with 11.5.
  EXPECT_DOUBLE_EQ(initw(2), 1.5);
  for (int k = 1; k <= 9; ++k) EXPECT_DOUBLE_EQ(parrad(k), 1.5 + k) << k;
  EXPECT_DOUBLE_EQ(catgeo(1), 11.5);
  EXPECT_DOUBLE_EQ(catgeo(3), 13.5);
  // No surface species: no catalytic ratio.
  EXPECT_DOUBLE_EQ(catgeo(4), 0.0);
  EXPECT_EQ(next, "<   ");
}

TEST_F(Variant, SurfaceConditionsForSolidFlatFlame) {
  option(50, 1);
  surface_conditions(11);
  read();
  // The last of the 11 records, number 10 counted from 0, has the value 10.5.
  EXPECT_DOUBLE_EQ(parrad(9), 10.5);
  EXPECT_EQ(next, "<   ");
}

TEST_F(Variant, MechanismDataBlock) {
  option(6, 1);
  read();
  auto block = runtest::lines_of(testsupport::slurp("fort.10"));
  // Stops before the fixed indices below could run past the end of a short file.
  ASSERT_GT(block.size(), 80u);
  EXPECT_EQ(block[0], ">DATA FOR TAVMEC");
  EXPECT_EQ(block[1], "   10    58     0  NS,NREAC,IORD");
  EXPECT_EQ(block[2], "H2        O2        H2O       H         O         ");
  EXPECT_EQ(block[3], "OH        HO2       H2O2      AR        N2        ");
  EXPECT_EQ(block[4], " 0.202E-02  0.320E-01  0.180E-01  0.101E-02  0.160E-01  0.170E-01  0.330E-01 ");
  EXPECT_EQ(block[6], " NS=   10 NR=  58 NG= 190 NM=  20");
  EXPECT_EQ(block[7], " H2      ");
  EXPECT_EQ(block[16], " N2      ");
  // 58 pairing codes: thirty on the first line, 28 on the second, as in the run file.
  auto base = runtest::base_lines();
  std::size_t rev = runtest::find(base, " IREVER");
  // The codes keep the columns of the run file; just the 12-column lead is exchanged for "
  // IRUECK".
  EXPECT_EQ(block[17], " IRUECK" + base[rev].substr(12));
  EXPECT_EQ(block[18], " IRUECK" + base[rev + 1].substr(12));
  EXPECT_EQ(block[19], ">MATRIX");
  // One line per reaction with its species numbers, then the pointer triples.
  const auto& ir = pub::bireac;
  // kspe and kpro are one-based starts in the shared array ireac, with three entries per reaction.
  // Reaction 2 uses offsets 3 to 5 from each start, and its line is block[21].
  for (int k = 1; k <= 58; ++k) {
    std::string want;
    for (int m = 0; m < 3; ++m) want += recio::fmt("(I5)", ir.ireac[ir.kspe - 1 + 3 * (k - 1) + m]);
    for (int m = 0; m < 3; ++m) want += recio::fmt("(I5)", ir.ireac[ir.kpro - 1 + 3 * (k - 1) + m]);
    EXPECT_EQ(block[static_cast<std::size_t>(19 + k)], want) << k;
  }
  EXPECT_EQ(block[78], ">NRVEC ");
  ASSERT_EQ(block.size(), 79u + 190u);
  // A triple is three numbers of five columns.
  EXPECT_EQ(block[79].size(), 15u);
}

// read() closes unit 10 in this case too, and that must not leave a file behind.
TEST_F(Variant, NoMechanismDataBlockWithoutTheOption) {
  read();
  EXPECT_FALSE(std::filesystem::exists("fort.10"));
}

TEST_F(Variant, SolidParticle) {
  droplet();
  option(50, 1);
  surface_conditions(11);
  auto sec = runtest::particle_section("H2O");
  // The particle section is a section of its own, so it goes behind the end of the main one.
  lines.insert(lines.end(), sec.begin(), sec.end());
  read();
  ASSERT_EQ(counts.iflag, 1);
  EXPECT_EQ(counts.nspecp, 1);
  EXPECT_EQ(counts.ngridp, 12);
  EXPECT_EQ(pub::bnsymb(pub::Bnsymb::kDroplet), "H2O     ");
  // Indexed by gas species, the value is the particle species number, or 0 for a gas species not
  // in the particle. H2O is the third gas species and the first particle species.
  EXPECT_EQ(parin.species(3), 1);
  EXPECT_EQ(parin.species(1), 0);
  EXPECT_DOUBLE_EQ(bxmolp(1), 18.0152e-3);
  EXPECT_DOUBLE_EQ(pub::liqdata.record(1)[1], 917.0);
  // A species record has six lines of four values, so index 23 is its last value and index 1 is
  // VOLCH.
  EXPECT_DOUBLE_EQ(pub::liqdata.record(1)[23], 24.0);
  // Solid: mass fraction 1, density VOLCH, no vapour pressure.
  EXPECT_DOUBLE_EQ(bocop(23), 1.0);
  EXPECT_DOUBLE_EQ(bocop(13), 1.0);
  EXPECT_DOUBLE_EQ(bocop(9), 917.0);
  EXPECT_DOUBLE_EQ(bocop(10), 917.0);
  EXPECT_DOUBLE_EQ(parin(5), 0.0);
  EXPECT_DOUBLE_EQ(bocop(2), boco(Boco::kRi));
  EXPECT_DOUBLE_EQ(bocop(3), 298.0);
  EXPECT_DOUBLE_EQ(bocop(6), 1.0e5);
  EXPECT_DOUBLE_EQ(bocop(8), boco(Boco::kHi));
  EXPECT_EQ(locsp(219), 0);
  EXPECT_NE(listing.find(" ****          INITIAL PARTICLE DATA                                       ****\n"),
            std::string::npos);
  EXPECT_NE(listing.find("\n     H2O     : 1.00E+00\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("  RHOP:    9.170E+02  PVAP:    0.000E+00"), std::string::npos);
  EXPECT_NE(listing.find("      1     1.000E+00   1.000E+00   0.000E+00"), std::string::npos);
}

TEST_F(Variant, LiquidDroplet) {
  // Two liquids with constant densities (code 10: rho = WAFSRK*T + VOLCH) and Antoine vapour
  // pressures exp(VPA - VPB/(T + VPC)), volume fractions 0.75 and 0.25.
  droplet();
  // Builds the seven lines of one species record: the name and six lines of four values. VPB is
  // 1000 and VPC is 0 for both liquids, so they differ just in density and VPA.
  auto rec = [](const std::string& name, double volch, double vpa) {
    return std::vector<std::string>{
        name,
        "XTROL,VOLCH,WAFSRK,WAF:" + recio::fmt("(4(1PE11.4,1X))", 10.0, volch, 0.0, 0.0),
        "PCRIT,TCRIT,TBOIL,VPA: " + recio::fmt("(4(1PE11.4,1X))", 221.0, 647.0, 373.0, vpa),
        "VPB,VPC,VPD,CA:        " + recio::fmt("(4(1PE11.4,1X))", 1000.0, 0.0, 0.0, 0.0),
        "CB,CC,CD,XDIAST:       " + recio::fmt("(4(1PE11.4,1X))", 0.0, 0.0, 0.0, 0.0),
        "ALPH,BETA,GAM,XXXX:    " + recio::fmt("(4(1PE11.4,1X))", 0.0, 0.0, 0.0, 0.0),
        "XXXX,XXXX,XXXX,XXXX:   " + recio::fmt("(4(1PE11.4,1X))", 0.0, 0.0, 0.0, 0.0)};
  };
  std::vector<std::string> sec = {">PARTICLE DATA FROM THERMLIQ", "   20 GRIDP.  ", "    2 PARTICLE SPECIES ",
                                  "PARTICLE SPECIES-LIST:", "H2O       H2O2                    ",
                                  "PARDAT OF CONDENSED SPECIES"};
  // The records follow in the order of the species list, which is also the order of the volume
  // fractions on the XPA line.
  for (const auto& l : rec("H2O", 1000.0, 10.0)) sec.push_back(l);
  for (const auto& l : rec("H2O2", 700.0, 8.0)) sec.push_back(l);
  sec.push_back(" XPA        7.5000E-01  2.5000E-01 ");
  sec.push_back("<");
  lines.insert(lines.end(), sec.begin(), sec.end());
  read();
  ASSERT_EQ(counts.iflag, 1);
  EXPECT_EQ(counts.nspecp, 2);
  EXPECT_EQ(counts.ngridp, 20);
  EXPECT_EQ(parin.species(3), 1);
  EXPECT_EQ(parin.species(8), 2);
  // The mixture density is 750 + 175 = 925, so the mass fractions are 750/925 = 0.811 and 175/925
  // = 0.189.
  const double rhop = 0.75 * 1000.0 + 0.25 * 700.0;
  EXPECT_DOUBLE_EQ(bocop(9), rhop);
  EXPECT_DOUBLE_EQ(bocop(23), 750.0 / rhop);
  EXPECT_DOUBLE_EQ(bocop(24), 175.0 / rhop);
  EXPECT_DOUBLE_EQ(bocop(13), bocop(23));
  EXPECT_DOUBLE_EQ(bocop(14), bocop(24));
  const double m1 = 18.0152e-3, m2 = 34.0146e-3;
  // The partial vapour pressures are weighted by mole fraction, so the mass fractions are first
  // divided by the molar masses. At 298 K the pure values are about 768 and 104; with mole
  // fractions of about 0.89 and 0.11 the mixture gives about 695.
  const double n1 = bocop(23) / m1, n2 = bocop(24) / m2;
  const double pv = (n1 * std::exp(10.0 - 1000.0 / 298.0) + n2 * std::exp(8.0 - 1000.0 / 298.0)) / (n1 + n2);
  EXPECT_NEAR(parin(5), pv, 1e-12 * pv);
  EXPECT_EQ(listing.find("HYDROGEN"), std::string::npos);
}

// ------------------------------------------------------------------------ broken run files

TEST_F(Variant, BrokenRunFilesEndTheInput) {
  // The fast style forks at the statement itself, so the child process already has the edited
  // lines and the parent stays alive to read the listing.
  GTEST_FLAG_SET(death_test_style, "fast");
  auto& self = *this;
  // One broken run file: a label for failure output, the edit to make, the text the listing must
  // contain and the exit status.
  struct Edit {
    const char* what;
    std::function<void()> edit;
    std::string message;
    int status;
  };
  const std::string framed = runtest::kFramed;
  // The count cases go one past the limit, such as 201 gas species where 200 are allowed, or below
  // zero. Input the reader itself rejects ends with status 3; a section that just stops, the last
  // case, ends with status 2 and "ABNORMAL END".
  const std::vector<Edit> cases = {
      {"empty file", [&] { self.lines.clear(); }, "    NO INPUT DATA RECEIVED FOR CALCULATION \n" + framed, 3},
      {"no section", [&] { self.lines[0] = ">INQUIRY"; }, "    NO INPUT DATA RECEIVED FOR CALCULATION \n" + framed, 3},
      {"geometry 5", [&] { self.lines[self.find("    0 GEOMETRY")] = "    5 GEOMETRY"; },
       "    INCORRECT INPUT   IORD =\n" + framed, 3},
      {"201 gas species", [&] { self.lines[self.find("   10 SPECIES")] = "  201 SPECIES "; },
       "    NSPEC (   201) OUTSIDE 0 ..   200\n" + framed, 3},
      {"negative species count", [&] { self.lines[self.find("   10 SPECIES")] = "   -1 SPECIES "; },
       "    NSPEC (    -1) OUTSIDE 0 ..   200\n" + framed, 3},
      {"11 elements", [&] { self.lines[self.find("    4  Elements")] = "   11  Elements"; },
       "    NELE (    11) OUTSIDE 0 ..    10\n" + framed, 3},
      {"31 surface species", [&] { self.lines[self.surface_counts()] = "   31 SPECIES "; },
       "    NSSPEC (    31) OUTSIDE 0 ..    30\n" + framed, 3},
      {"11 complex reactions", [&] { self.lines[self.find("    0 COMPLEX")] = "   11 COMPLEX REACTIONS"; },
       "    NBRUT (    11) OUTSIDE 0 ..    10\n" + framed, 3},
      {"11 photo reactions", [&] { self.lines[self.find("    0 PHOTO")] = "   11 PHOTO REACTIONS"; },
       "    NPHOT (    11) OUTSIDE 0 ..    10\n" + framed, 3},
      {"droplet without particle section", [&] { self.droplet(); },
       "*!*  BEGINNING OF PARTICLE DATA NOT FOUND\n" + framed, 3},
      {"droplet of an unknown fuel",
       [&] {
         // The droplet options belong in the edit because the loop resets `raw` before running it.
         self.droplet();
         auto sec = runtest::particle_section("C7H16");
         self.lines.insert(self.lines.end(), sec.begin(), sec.end());
       },
       "*!* ERROR: UNKNOWN FUEL: C7H16   \n" + framed, 3},
      {"11 droplet species",
       [&] {
         self.droplet();
         auto sec = runtest::particle_section("H2O");
         // Raises just the count; the limit is expected to stop the reader before the missing
         // species matter.
         sec[2] = "   11 PARTICLE SPECIES ";
         self.lines.insert(self.lines.end(), sec.begin(), sec.end());
       },
       "    NSPECP (    11) OUTSIDE 0 ..    10\n" + framed, 3},
      {"droplet section cut short",
       [&] {
         self.droplet();
         auto sec = runtest::particle_section("H2O");
         // Nine lines end the section while the species data are still being read.
         sec.resize(9);
         self.lines.insert(self.lines.end(), sec.begin(), sec.end());
       },
       "*!* ERROR WHILE READING PARTICLE SPECIES DATA\n" + framed, 3},
      {"section cut after the boundary states", [&] { self.lines.resize(self.find("   61 GRIDP.")); }, "ABNORMAL END",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines = runtest::base_lines();
    raw = runtest::base_options();
    c.edit();
    // Without this, a message left by an earlier case could satisfy the check.
    std::remove("listing.txt");
    // The child writes its message to the listing, not to stderr, so the pattern is empty and the
    // text is checked in the file afterwards.
    EXPECT_EXIT(read(), ::testing::ExitedWithCode(c.status), "");
    std::string out = testsupport::slurp("listing.txt");
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

// A source without duration, or without width unless it is uniform in space, would have an
// infinite power density: the reader refuses it. Without energy there is no source at all.
TEST_F(Variant, ArtificialSourceNeedsDurationAndWidth) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* what;
    int shape;
    double ene, width, duration;
    std::string message;  // empty: accepted with the maximum power density qmax
    double qmax;
  };
  // The accepted cases give qmax as energy / (length * duration). For shape 6 the length is 0.02
  // instead of the width: 1e-3 / (0.02 * 1e-4) = 500. The heat sink has 0.94174 times its width
  // and gives about -5309, so a negative energy is valid.
  const Case cases[] = {
      {"no duration", 1, 1e-3, 2e-3, 0.0, "  DURATION OF THE ARTIFICIAL SOURCE NOT POSITIVE: T = 0.000E+00; WHAT TO DO: GIVE ITS DURATION ST (S) ABOVE 0 IN THE CONDITIONS, OR SE 0 FOR NO SOURCE\n", 0.0},
      {"negative duration", 3, 1e-3, 2e-3, -1e-4, "  DURATION OF THE ARTIFICIAL SOURCE NOT POSITIVE: T =-1.000E-04; WHAT TO DO: GIVE ITS DURATION ST (S) ABOVE 0 IN THE CONDITIONS, OR SE 0 FOR NO SOURCE\n",
       0.0},
      {"no width", 2, 1e-3, 0.0, 1e-4, "  WIDTH OF THE ARTIFICIAL SOURCE NOT POSITIVE: WIDTH = 0.000E+00; WHAT TO DO: GIVE ITS WIDTH SW (M) ABOVE 0 IN THE CONDITIONS, OR Source 6 FOR A SOURCE OVER THE WHOLE DOMAIN\n", 0.0},
      {"uniform source without width", 6, 1e-3, 0.0, 1e-4, "", 1e-3 / (0.02 * 1e-4)},
      {"heat sink", 1, -1e-3, 2e-3, 1e-4, "", -1e-3 / (0.94174 * 2e-3 * 1e-4)},
      {"no energy", 4, 0.0, 0.0, 0.0, "", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines = runtest::base_lines();
    raw = runtest::base_options();
    option(9, c.shape);
    // Rewrites the whole source record in the run file's own format; its fourth value stays 0.
    lines[find("SOURCE ENE")] =
        recio::fmt("(A22,1X,4(1PE11.4,1X))", std::string("SOURCE ENE,WIDTH,T,GRA"), c.ene, c.width, c.duration, 0.0);
    if (c.message.empty()) {
      read();
      EXPECT_EQ(counts.iflag, 1);
      // The tolerance is relative to qmax, so the case without energy has tolerance 0 and must
      // give exactly 0.
      EXPECT_NEAR(laser(Laser::kQmax), c.qmax, 1e-12 * std::fabs(c.qmax));
      EXPECT_EQ(listing.find("NOT POSITIVE"), std::string::npos);
    } else {
      std::remove("listing.txt");
      EXPECT_EXIT(read(), ::testing::ExitedWithCode(recio::kExitRefused), "");
      EXPECT_NE(testsupport::slurp("listing.txt").find(c.message + runtest::kFramed), std::string::npos)
          << testsupport::slurp("listing.txt");
    }
  }
}

}  // namespace
