// Reading the compiled surface mechanism and the rates of the surface reactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "physchem/blocks.hpp"
#include "physchem/surface.hpp"
#include "physchem/thermo.hpp"

namespace {

using namespace pub;
using fixture::r4;
using fixture::RunFileTest;

// Written directly behind the surface part. If the next record read after gensme is this text, the
// reader consumed exactly its own records, no fewer and no more.
const std::string kAfter = "AFTER THE SURFACE PART";
// The listing tests expect this line three times for one failure, so they count its occurrences
// instead of just searching for it.
const std::string kFrame = " ++++++      ERROR IN -GENSME-      ++++++";

// One surface reaction: reactant and product slots (0 empty), A, b, E, coverage flag, sticking
// species, coverage species, and the three reals of the third line.
struct SurfaceReaction {
  // Species numbers are 1-based and run through the gas species first, then the surface species. A
  // species with coefficient 2 fills two slots, as in {1, 5, 5, 0, 0, 0}.
  std::array<int, 6> react, prod;
  double a, b, e;
  // For stick and covsp, 0 means that there is no such species; cov is 0 or 1 in the data used
  // here.
  int cov, stick, covsp;
  double p4, ord, ecov;
};

// Contents of one surface part as write_surface puts it on file. The pointers are stored beside
// the reactions and not derived on writing, so a test can spoil one without touching the other.
struct SurfaceSet {
  std::vector<SurfaceReaction> reactions;
  std::vector<std::array<int, 3>> pointers;
  std::vector<int> irever;
  int ninert = 0;
};

// Net stoichiometry triples (species, reaction, coefficient) of the reactions, species in order.
std::vector<std::array<int, 3>> triples(const std::vector<SurfaceReaction>& rs) {
  std::vector<std::array<int, 3>> t;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    // The ordered map gives the triples of a reaction in ascending species number. Reaction 5 of
    // the platinum set, H(s) + OH(s) -> H2O + 2 PT, becomes {3,5,1}, {5,5,2}, {6,5,-1}, {8,5,-1}.
    std::map<int, int> nu;
    for (int s : rs[i].react)
      if (s != 0) --nu[s];
    for (int s : rs[i].prod)
      if (s != 0) ++nu[s];
    // A species that stands equally often on both sides cancels to 0 and gets no triple.
    for (const auto& [s, v] : nu)
      if (v != 0) t.push_back({s, static_cast<int>(i) + 1, v});
  }
  return t;
}

// Writes the records in the order in which gensme reads them: reaction count, third-body count,
// three lines per reaction, pointers, IREVER flags, inert count. A change of order or format here
// has to match the reader.
void write_surface(int unit, const SurfaceSet& m) {
  recio::write(unit, "(I5,' ELEMENTARY REACTIONS')", static_cast<int>(m.reactions.size()));
  recio::write(unit, "(I5,' THIRD BODIES ')", 0);
  // The twelve species numbers fill 72 columns. The reals of the second and of the third line both
  // start at column 40: 36 + 3 blanks on one, 18 columns of integers and 18 + 3 blanks on the
  // other.
  for (const SurfaceReaction& r : m.reactions)
    recio::write(unit, "(12(1X,I5),/,36X,3X,3(1PE11.4,1X),/,3(1X,I5),18X,3X,3(1PE11.4,1X))",
                 std::span<const int>(r.react), std::span<const int>(r.prod), r.a, r.b, r.e, r.cov, r.stick, r.covsp,
                 r.p4, r.ord, r.ecov);
  recio::write(unit, "(I5,' REACTION POINTERS   ')", static_cast<int>(m.pointers.size()));
  // The format takes a plain run of integers, four triples to a line, so the 21 triples of the
  // platinum set give five full lines and one with a single triple.
  std::vector<int> flat;
  for (const auto& p : m.pointers) flat.insert(flat.end(), p.begin(), p.end());
  recio::write(unit, "(4(2X,3I5))", flat);
  recio::write(unit, "(' IREVER',5X,30I2)", m.irever);
  // The format has room for five names, but just the count is passed, so no names follow it.
  recio::write(unit, "(I5,' INERT SPECIES :   ',5(A8,1X))", m.ninert);
}

// Hydrogen oxidation on platinum. Gas: 1 H2, 2 O2, 3 H2O, 4 AR; surface: 5 PT (free site),
// 6 H(s), 7 O(s), 8 OH(s). Every adsorbate takes one site.
constexpr int kNgs = 4, kNss = 4;
// Molar masses in kg/mol, in the order of the gas species.
const double kXmol[kNgs] = {2.01580e-3, 3.19988e-2, 1.80152e-2, 3.99480e-2};
// Atoms H and O of every species, and the mass of the adsorbed atoms.
const int kAtomsH[kNgs + kNss] = {2, 0, 2, 0, 0, 1, 0, 1};
// The free site, entry 5, counts as zero atoms in both tables, so it does not enter the element
// balances.
const int kAtomsO[kNgs + kNss] = {0, 2, 1, 0, 0, 0, 1, 1};

// Three kinds of reaction are mixed on purpose of coverage: 1 and 3 use a sticking species, 2 and
// 5 depend on the coverage of H(s) and O(s), 4 and 6 are plain Arrhenius steps. Reaction 2 also
// has a nonzero p4, which the reader tests see but calsme is never passed.
SurfaceSet h2_o2_on_pt() {
  SurfaceSet m;
  m.reactions = {
      {{1, 5, 5, 0, 0, 0}, {6, 6, 0, 0, 0, 0}, r4(0.046), r4(0.5), 0.0, 0, 1, 0, 0.0, 0.0, 0.0},
      {{6, 6, 0, 0, 0, 0}, {1, 5, 5, 0, 0, 0}, r4(3.7e13), 0.0, r4(6.74e4), 1, 0, 6, r4(1.0), 0.0, r4(6.0e3)},
      {{2, 5, 5, 0, 0, 0}, {7, 7, 0, 0, 0, 0}, r4(0.07), r4(0.5), 0.0, 0, 2, 0, 0.0, 0.0, 0.0},
      {{6, 7, 0, 0, 0, 0}, {8, 5, 0, 0, 0, 0}, r4(3.7e13), 0.0, r4(1.15e4), 0, 0, 0, 0.0, 0.0, 0.0},
      {{6, 8, 0, 0, 0, 0}, {3, 5, 5, 0, 0, 0}, r4(3.7e13), 0.0, r4(1.74e4), 1, 0, 7, 0.0, r4(0.5), r4(-1.0e4)},
      {{8, 5, 0, 0, 0, 0}, {6, 7, 0, 0, 0, 0}, r4(3.7e13), 0.0, r4(2.5e4), 0, 0, 0, 0.0, 0.0, 0.0},
  };
  // Gives 21 triples: three for each of reactions 1 to 3 and four for each of reactions 4 to 6.
  // The echo test relies on this number.
  m.pointers = triples(m.reactions);
  // Two different nonzero values at uneven places make a shifted or swapped flag visible.
  m.irever = {0, 0, 0, 1, 0, 2};
  m.ninert = 1;
  return m;
}

// Capacities handed to the reader; the arrays are larger and filled with a sentinel, so that a
// write beyond the declared capacity shows.
class SurfaceReader : public RunFileTest {
 protected:
  // Negative and not a value that occurs in the test data, so an element still holding it was not
  // written.
  static constexpr int kSentinel = -777;
  // The 50 extra elements lie beyond the largest capacity declared to the reader; an overrun lands
  // in them and can be checked instead of damaging other memory.
  std::vector<int> iv = std::vector<int>(kLireas + 50, kSentinel);
  std::vector<double> rv = std::vector<double>(kLrreas + 50, kSentinel);
  // No valid count is -1, so a count that the reader fails to set shows up in the comparison.
  int nsr = -1, nsrp = -1, nsinrt = -1;
  int kscov, ksspe, kspro, ksa, ksb, kse, ksp4, ksord, ksecv, ksstk, kscsp, ksrev, ksptr;

  // Closing the unit ends the writing, so that gensme can then read the same unit from its first
  // record.
  void write(const SurfaceSet& m) {
    write_surface(3, m);
    recio::write_record(3, kAfter);
    recio::close(3);
  }
  // Runs gensme on unit 3 with messages on unit 6 and returns its error code. Smaller capacities
  // can be declared without shrinking the arrays; level 2 asks for the echo. The counts and table
  // starts land in the members above.
  int read(int lireas = kLireas, int lrreas = kLrreas, int level = 0) {
    int ierr = -1;
    gensme(3, 6, level, ierr, nsr, nsrp, nsinrt, kscov, ksspe, kspro, ksa, ksb, kse, ksp4, ksord, ksecv, ksstk,
           kscsp, ksrev, ksptr, lireas, iv.data(), lrreas, rv.data());
    return ierr;
  }
  // The starts returned by gensme are 1-based positions, hence the shift by one here and in R.
  int I(int k) const { return iv[k - 1]; }
  double R(int k) const { return rv[k - 1]; }
  std::string next_record() {
    std::string rec;
    EXPECT_EQ(recio::read_record(3, rec), recio::kOk);
    return rec;
  }
  // Nothing was stored at or beyond the given positions.
  void untouched_from(int ifirst, int rfirst) {
    // The first damaged element ends this helper, but not the calling test, so one overrun gives
    // one message and not hundreds. Calling it with (1, 1) checks that nothing was stored at all.
    for (std::size_t k = ifirst - 1; k < iv.size(); ++k) ASSERT_EQ(iv[k], kSentinel) << "IREAS(" << k + 1 << ")";
    for (std::size_t k = rfirst - 1; k < rv.size(); ++k) ASSERT_EQ(rv[k], kSentinel) << "RREAS(" << k + 1 << ")";
  }
};

// Counts the occurrences of a text, moving on by one character after each hit, so overlapping ones
// count too.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Fixes the layout of the work arrays. For n = 6 the integer starts are 1, 37, 73, 80, 86, 93 and
// 156. One spare element follows the coverage flags (79) and one follows the coverage species
// (92), which is where the + 2 and + 3 come from. The six real tables follow each other without
// gaps.
TEST_F(SurfaceReader, ReadsEveryRecordIntoItsDataSet) {
  const SurfaceSet m = h2_o2_on_pt();
  write(m);
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(next_record(), kAfter);

  const int n = 6;
  EXPECT_EQ(nsr, n);
  EXPECT_EQ(nsrp, static_cast<int>(m.pointers.size()));
  EXPECT_EQ(nsinrt, 1);
  EXPECT_EQ(ksspe, 1);
  EXPECT_EQ(kspro, 6 * n + 1);
  EXPECT_EQ(kscov, 12 * n + 1);
  EXPECT_EQ(ksstk, 13 * n + 2);
  EXPECT_EQ(kscsp, 14 * n + 2);
  EXPECT_EQ(ksptr, 15 * n + 3);
  // The flags come last because their start depends on the number of pointers: 93 + 3 * 21 = 156.
  EXPECT_EQ(ksrev, ksptr + 3 * nsrp);
  EXPECT_EQ(ksa, 1);
  EXPECT_EQ(ksb, n + 1);
  EXPECT_EQ(kse, 2 * n + 1);
  EXPECT_EQ(ksp4, 3 * n + 1);
  EXPECT_EQ(ksord, 4 * n + 1);
  EXPECT_EQ(ksecv, 5 * n + 1);
  for (int i = 1; i <= n; ++i) {
    const SurfaceReaction& r = m.reactions[i - 1];
    // The six slots of a reaction lie next to each other, so slot s of reaction i is at start + 6
    // * (i - 1) + s.
    for (int s = 0; s < 6; ++s) {
      EXPECT_EQ(I(ksspe + 6 * (i - 1) + s), r.react[s]) << i;
      EXPECT_EQ(I(kspro + 6 * (i - 1) + s), r.prod[s]) << i;
    }
    // Exact comparison is intended: the values must survive the formatted write and the read
    // unchanged.
    EXPECT_EQ(R(ksa + i - 1), r.a);
    EXPECT_EQ(R(ksb + i - 1), r.b);
    EXPECT_EQ(R(kse + i - 1), r.e);
    EXPECT_EQ(R(ksp4 + i - 1), r.p4);
    EXPECT_EQ(R(ksord + i - 1), r.ord);
    EXPECT_EQ(R(ksecv + i - 1), r.ecov);
    EXPECT_EQ(I(kscov + i - 1), r.cov);
    EXPECT_EQ(I(ksstk + i - 1), r.stick);
    EXPECT_EQ(I(kscsp + i - 1), r.covsp);
    EXPECT_EQ(I(ksrev + i - 1), m.irever[i - 1]);
  }
  for (int p = 0; p < nsrp; ++p)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(I(ksptr + 3 * p + k), m.pointers[p][k]);
  // Nothing beyond the flags and the real data sets.
  untouched_from(ksrev + n, 6 * n + 1);
}

TEST_F(SurfaceReader, EchoesCountsAndFlagsAtLevelTwo) {
  write(h2_o2_on_pt());
  capture();
  ASSERT_EQ(read(kLireas, kLrreas, 2), 0);
  const std::string text = listing();
  // These two searches are covered by the full comparison below; they name the missing part when
  // it fails.
  EXPECT_NE(text.find(recio::fmt("(I5,9X,I5)", 6)), std::string::npos);
  EXPECT_NE(text.find(recio::fmt("(12X,30I2)", std::vector<int>{0, 0, 0, 1, 0, 2})), std::string::npos);
  EXPECT_EQ(text,
            recio::fmt("(I5,9X,I5)", 6) + "\n" + recio::fmt("(I5,9X,I5)", 0) + "\n" + recio::fmt("(I5)", 21) + "\n" +
                recio::fmt("(12X,30I2)", std::vector<int>{0, 0, 0, 1, 0, 2}) + "\n" + recio::fmt("(I5,9X,I5)", 1) +
                "\n");
  // Removing the listing first lets the second run, at level 0, be checked for printing nothing.
  std::filesystem::remove(dir() / "listing.txt");
  capture();
  write(h2_o2_on_pt());
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(listing(), "");
}

// Tries capacities just below and exactly at the need. With n = 6 and 21 pointers that is 36 reals
// and 161 integers (156 + 6 - 1). The smaller integer capacities end at different tables, so the
// tests between the reads are reached as well.
TEST_F(SurfaceReader, EveryCapacityIsTestedBeforeStoring) {
  const SurfaceSet m = h2_o2_on_pt();
  const int n = 6, nrp = static_cast<int>(m.pointers.size());
  const int ksrev_ = 15 * n + 3 + 3 * nrp;
  struct Case {
    int lireas, lrreas, ierr;
  };
  for (const Case c : {Case{kLireas, 6 * n - 1, 1}, Case{kLireas, 6 * n, 0}, Case{15 * n, kLrreas, 2},
                       Case{15 * n + 1, kLrreas, 2}, Case{15 * n + 2, kLrreas, 2}, Case{ksrev_ - 1, kLrreas, 2},
                       Case{ksrev_ + n - 2, kLrreas, 2}, Case{ksrev_ + n - 1, kLrreas, 0}}) {
    SCOPED_TRACE(testing::Message() << "LIREAS " << c.lireas << " LRREAS " << c.lrreas);
    std::fill(iv.begin(), iv.end(), kSentinel);
    std::fill(rv.begin(), rv.end(), kSentinel);
    write(m);
    // Each case needs an empty listing; otherwise the frames of earlier cases would be counted
    // again.
    std::filesystem::remove(dir() / "listing.txt");
    capture();
    EXPECT_EQ(read(c.lireas, c.lrreas), c.ierr);
    const std::string text = listing();
    // A failed read stops in the middle of the file, so the unit is closed before the next case
    // writes it anew.
    recio::close(3);
    untouched_from(c.lireas + 1, c.lrreas + 1);
    if (c.ierr == 0) {
      EXPECT_EQ(text, "");
      continue;
    }
    EXPECT_EQ(count(text, kFrame), 3);
    if (c.ierr == 1) {
      EXPECT_NE(text.find("  NEEDED STORAGE FOR RREAC(   36) EXCEEDS GIVEN SPACE(   35)\n"
                          "     ----->  CHECK DIMENSION OF RREAC  \n"),
                std::string::npos);
      // The real capacity is tested before anything is stored, so both arrays are still untouched.
      // For the integers, tables that fit may already have been stored, and just the part beyond
      // the capacity is checked.
      untouched_from(1, 1);
    } else {
      EXPECT_NE(text.find("   NOT ENOUGH SPACE PROVIDED FOR IREAC\n     ----->  CHECK DIMENSION OF IREAC  \n"),
                std::string::npos);
    }
  }
}

// Each case spoils one entry of a good mechanism and expects error 4 with a message naming the bad
// value. The numbers in the messages are 1-based: reactions[2] is reported as reaction 3.
TEST_F(SurfaceReader, MalformedRecordsEndWithTheFramedMessage) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*spoil)(SurfaceSet&);
    const char* message;
  };
  const Case cases[] = {
      {"negative reaction count", [](SurfaceSet& m) { m.reactions.clear(); }, nullptr},
      {"negative species number", [](SurfaceSet& m) { m.reactions[2].prod[1] = -7; },
       "  INVALID SPECIES NUMBER        -7 IN SURFACE REACTION     3"},
      {"negative sticking species", [](SurfaceSet& m) { m.reactions[0].stick = -1; },
       "  INVALID STICKING SPECIES        -1 IN SURFACE REACTION     1"},
      {"negative coverage species", [](SurfaceSet& m) { m.reactions[4].covsp = -2; },
       "  INVALID COVERAGE SPECIES        -2 IN SURFACE REACTION     5"},
      {"pointer to a missing reaction", [](SurfaceSet& m) { m.pointers[3][1] = 7; },
       "  INVALID REACTION POINTER"},
      {"pointer to species 0", [](SurfaceSet& m) { m.pointers[0][0] = 0; }, "  INVALID REACTION POINTER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SurfaceSet m = h2_o2_on_pt();
    c.spoil(m);
    // write_surface takes the count from the vector size and cannot produce a negative one, so
    // this case writes its two count records by hand.
    if (c.message == nullptr) {
      recio::write(3, "(I5,' ELEMENTARY REACTIONS')", -3);
      recio::write(3, "(I5,' THIRD BODIES ')", 0);
      recio::close(3);
    } else {
      write(m);
    }
    capture();
    EXPECT_EQ(read(), 4);
    const std::string text = listing();
    recio::close(3);
    EXPECT_EQ(count(text, kFrame), 3);
    EXPECT_NE(text.find(c.message ? c.message : "  INVALID COUNT        -3 IN RECORD ELEMENTARY REACTIONS"),
              std::string::npos)
        << text;
  }
}

// With no reactions the tables have length 0 and just the two spare integers remain, so pointers
// and flags both start at 3. The spare elements are not written either, and the marker must still
// be the next record.
TEST_F(SurfaceReader, EmptyMechanismKeepsTheReaderInStep) {
  SurfaceSet m;
  m.ninert = 2;
  write(m);
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(nsr, 0);
  EXPECT_EQ(nsrp, 0);
  EXPECT_EQ(nsinrt, 2);
  EXPECT_EQ(ksptr, 3);
  EXPECT_EQ(ksrev, 3);
  EXPECT_EQ(next_record(), kAfter);
  untouched_from(1, 1);
}

// The file is cut in front of the IREVER record. A missing record does not come back as an error
// code but ends the process, so the read runs in a death test, which checks exit code and error
// output.
TEST_F(SurfaceReader, TruncatedFileEndsTheProgram) {
  write(h2_o2_on_pt());
  const std::string full = testsupport::slurp("fort.3");
  testsupport::spit("fort.3", full.substr(0, full.find(" IREVER")));
  EXPECT_EXIT(read(), ::testing::ExitedWithCode(recio::kExitUnreadable), "ABNORMAL END");
}

// The mechanism read into the solver's blocks and evaluated at one surface state.
class SurfaceRates : public RunFileTest {
 protected:
  static constexpr double kT = 700.0, kSite = 2.7e-5;
  // The coverages add up to 1 and are all different, so a mixed-up species changes the result.
  const double theta[kNss] = {0.4, 0.3, 0.2, 0.1};
  const double cg[kNgs] = {2.0, 1.5, 0.8, 5.0};
  int nsr = 0, nsrp = 0, nsinrt = 0;
  double rates[kNgs + kNss], cc[kNgs + kNss], k[6], outg[kNgs], outs[kNss];

  // Reads the mechanism through the file into the global blocks, with the starts stored there by
  // reference. A failed assertion here keeps the test body from running on an incomplete
  // mechanism.
  void SetUp() override {
    RunFileTest::SetUp();
    write_surface(3, h2_o2_on_pt());
    recio::close(3);
    bireas.lireas = kLireas;
    brreas.lrreas = kLrreas;
    int ierr = -1;
    gensme(3, 6, 0, ierr, nsr, nsrp, nsinrt, bireas.kscov, bireas.ksspe, bireas.kspro, brreas.ksa, brreas.ksb,
           brreas.kse, brreas.ksp4, brreas.ksord, brreas.ksecv, bireas.ksstk, bireas.kscsp, bireas.ksrev,
           bireas.ksptr, bireas.lireas, bireas.ireas.data(), brreas.lrreas, brreas.rreas.data());
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(nsr, 6);
  }
  // Evaluates the rates at the fixed state into the members. By default there are no multipliers,
  // so their two arrays may be null; imult holds 1-based reaction numbers.
  void rates_at(int nmult = 0, const int* imult = nullptr, const double* fmult = nullptr, int iprint = 0) {
    // The tables at their 1-based starts in the work arrays.
    auto iv = [](int start) { return bireas.ireas.data() + (start - 1); };
    auto rv = [](int start) { return brreas.rreas.data() + (start - 1); };
    calsme(nsr, kNgs, kXmol, kNss, kT, kSite, theta, cg, rates, cc, k, outg, outs, rv(brreas.ksa), rv(brreas.ksb),
           rv(brreas.kse), rv(brreas.ksord), rv(brreas.ksecv), nsrp, iv(bireas.ksptr), iv(bireas.ksspe),
           iv(bireas.ksstk), iv(bireas.kscov), iv(bireas.kscsp), nmult, imult, fmult, iprint);
  }
};

TEST_F(SurfaceRates, SitesElementsAndMassAreConserved) {
  rates_at();
  double kmax = 0.0;
  for (double v : k) {
    EXPECT_GT(v, 0.0);
    kmax = std::max(kmax, v);
  }
  double sites = 0.0, h = 0.0, o = 0.0;
  for (int s = 0; s < kNgs + kNss; ++s) {
    if (s >= kNgs) sites += rates[s];
    h += kAtomsH[s] * rates[s];
    o += kAtomsO[s] * rates[s];
  }
  // The rates are sums and differences of the k values, so rounding errors scale with the largest
  // k, not with the balance, which should be zero.
  const double tol = 1e-13 * kmax;
  EXPECT_NEAR(sites, 0.0, tol);
  EXPECT_NEAR(h, 0.0, tol);
  EXPECT_NEAR(o, 0.0, tol);
  // Mass: the gas gains what the adsorbates lose (free sites carry no mass).
  const double mads[kNss] = {0.0, 1.00790e-3, 1.59994e-2, 1.70073e-2};
  double mass = 0.0;
  for (int j = 0; j < kNgs; ++j) mass += outg[j];
  // outs is the change of coverage per second; times the site density it is again an amount per
  // area, which the molar mass turns into mass.
  for (int q = 0; q < kNss; ++q) mass += outs[q] * kSite * mads[q];
  // The factor 1e-3 follows the size of the molar masses in kg/mol.
  EXPECT_NEAR(mass, 0.0, 1e-3 * tol);
  EXPECT_EQ(rates[3], 0.0);  // argon takes no part
  for (int j = 0; j < kNgs; ++j) EXPECT_DOUBLE_EQ(outg[j], rates[j] * kXmol[j]);
  for (int q = 0; q < kNss; ++q) EXPECT_DOUBLE_EQ(outs[q], rates[kNgs + q] / kSite);
  for (int q = 0; q < kNss; ++q) EXPECT_DOUBLE_EQ(cc[kNgs + q], theta[q] * kSite);
}

// Recomputes the six values by formula. They show that k holds the whole rate of a reaction,
// concentrations included, and that a multiplier acts on k itself and so reaches the species
// rates.
TEST_F(SurfaceRates, HandValuesOfStickingCoverageAndMultipliedRates) {
  const int imult[1] = {4};
  const double fmult[1] = {3.0};
  rates_at(1, imult, fmult);
  // Surface concentrations are coverage times site density, for example 0.4 * 2.7e-5 = 1.08e-5 for
  // the free sites.
  const double rt = 8.3143 * kT, pt = theta[0] * kSite, hs = theta[1] * kSite, os = theta[2] * kSite,
               ohs = theta[3] * kSite;
  // Sticking: s * sqrt(R T / (2 pi M)) * c * theta_PT^2 (the two site concentrations cancel Gamma^2).
  const double flux = std::sqrt(8.3143 * kT / (2.0 * 3.141593 * kXmol[0]));
  EXPECT_NEAR(k[0], 0.046 * flux * cg[0] * theta[0] * theta[0], 1e-12 * k[0]);
  const double flux2 = std::sqrt(8.3143 * kT / (2.0 * 3.141593 * kXmol[1]));
  EXPECT_NEAR(k[2], 0.07 * flux2 * cg[1] * theta[0] * theta[0], 1e-12 * k[2]);
  // Coverage-dependent activation energy with theta_H = 0.3; no order factor.
  EXPECT_NEAR(k[1], 3.7e13 * std::exp((-6.74e4 + 0.3 * 6.0e3) / rt) * hs * hs, 1e-12 * k[1]);
  // Multiplied by 3.
  EXPECT_NEAR(k[3], 3.0 * 3.7e13 * std::exp(-1.15e4 / rt) * hs * os, 1e-12 * k[3]);
  // Order 0.5 in theta_O = 0.2 and the activation energy lowered by 0.2 * (-1e4).
  EXPECT_NEAR(k[4], 3.7e13 * std::exp((-1.74e4 - 0.2 * 1.0e4) / rt) * std::sqrt(0.2) * hs * ohs, 1e-12 * k[4]);
  EXPECT_NEAR(k[5], 3.7e13 * std::exp(-2.5e4 / rt) * ohs * pt, 1e-12 * k[5]);
  // The OH(s) balance uses the multiplied rate.
  EXPECT_NEAR(rates[7], k[3] - k[4] - k[5], 1e-12 * k[3]);
  // H2 is formed by reaction 2 and used by reaction 1, once each.
  EXPECT_NEAR(rates[0], k[1] - k[0], 1e-12 * k[0]);
}

TEST(SurfaceRateCoefficient, CoverageDependence) {
  // Gas 1 -> gas 2 with the coverage of surface species 3: k = A * factor * c1.
  struct Case {
    int cov, covsp;
    double theta, ord, factor;
  };
  // The coverage term enters as exp(+theta * ecov / RT), so a positive ecov speeds the reaction
  // up. At theta 0.5 and order 0.5 the factor is 0.707 * 3.33 = 2.35 and k = 7 * 2.35 * 2.5, about
  // 41.2.
  const double t = 500.0, ecv = 1.0e4, rt = 8.3143 * t;
  const Case cases[] = {
      {0, 3, 0.5, 0.5, 1.0},                                          // no coverage dependence
      {1, 3, 0.0, 0.5, 1.0},                                          // theta 0: no order factor
      {1, 3, 1.0, -2.0, std::exp(ecv / rt)},                          // theta 1: no order factor
      {1, 3, 0.5, 0.5, std::sqrt(0.5) * std::exp(0.5 * ecv / rt)},    // both factors
      {1, 3, 0.5, 1.0e-7, std::exp(0.5 * ecv / rt)},                  // order below 1e-6 skipped
      {1, 3, 0.5, -1.0e-6, std::exp(0.5 * ecv / rt)},                 // |order| = 1e-6 skipped
      {1, 3, 1.0e-16, -1.0, std::exp(1.0e-16 * ecv / rt)},            // theta below 1e-15
      {1, 0, 0.5, 0.5, 1.0},                                          // no coverage species
  };
  for (const Case& c : cases) {
    // Two gas species and one surface species, so species 3 is the surface species and its
    // coverage is theta[0].
    const int ngs = 2, nss = 1;
    const double xmol[2] = {0.028, 0.028}, cg[2] = {2.5, 0.0}, theta[1] = {c.theta};
    const double a[1] = {7.0}, b[1] = {0.0}, e[1] = {0.0}, ord[1] = {c.ord}, ecov[1] = {ecv};
    const int spe[6] = {1, 0, 0, 0, 0, 0}, stick[1] = {0}, cov[1] = {c.cov}, covsp[1] = {c.covsp};
    // Two triples: species 1 in reaction 1 with -1, species 2 in reaction 1 with +1. Species 3 has
    // none, hence its rate of exactly 0 below.
    const int ptr[6] = {1, 1, -1, 2, 1, 1};
    double rates[3], cc[3], k[1], outg[2], outs[1];
    calsme(1, ngs, xmol, nss, t, 3.0e-5, theta, cg, rates, cc, k, outg, outs, a, b, e, ord, ecov, 2, ptr, spe,
           stick, cov, covsp, 0, nullptr, nullptr, 0);
    EXPECT_NEAR(k[0], 7.0 * c.factor * 2.5, 1e-13 * k[0]) << "theta " << c.theta << " order " << c.ord;
    EXPECT_EQ(rates[0], -k[0]);
    EXPECT_EQ(rates[1], k[0]);
    EXPECT_EQ(rates[2], 0.0);
  }
}

TEST(SurfaceRateCoefficient, StickingDividesBySiteDensityPerSurfaceReactant) {
  // Gas 1 sticking on m free sites (species 2): s * sqrt(R T / (2 pi M)) * c1 * theta^m.
  const double t = 900.0, site = 2.5e-5, m1 = 0.032, s0 = 0.8;
  // Each surface reactant brings a factor theta * site; dividing by the site density once per
  // surface reactant leaves theta^m. A wrong number of divisions would be off by a factor of
  // 40000.
  for (int m = 0; m <= 2; ++m) {
    const int ngs = 1, nss = 2;
    const double xmol[1] = {m1}, cg[1] = {1.7}, theta[2] = {0.6, 0.4};
    const double a[1] = {s0}, b[1] = {0.5}, e[1] = {0.0}, ord[1] = {0.0}, ecov[1] = {0.0};
    int spe[6] = {1, 0, 0, 0, 0, 0};
    // Slot 0 keeps the gas species; the next m slots get the free site.
    for (int q = 1; q <= m; ++q) spe[q] = 2;
    const int stick[1] = {1}, cov[1] = {0}, covsp[1] = {0};
    const int ptr[3] = {1, 1, -1};
    double rates[3], cc[3], k[1], outg[1], outs[2];
    calsme(1, ngs, xmol, nss, t, site, theta, cg, rates, cc, k, outg, outs, a, b, e, ord, ecov, 1, ptr, spe, stick,
           cov, covsp, 0, nullptr, nullptr, 0);
    // T appears once to the power 0.5 although b is 0.5 as well. For m = 2 the value is about 0.8
    // * 192.9 * 1.7 * 0.36 = 94.5.
    const double want = s0 * std::sqrt(8.3143 * t / (2.0 * 3.141593 * m1)) * 1.7 * std::pow(0.6, m);
    EXPECT_NEAR(k[0], want, 1e-12 * want) << m << " surface reactants";
    EXPECT_DOUBLE_EQ(outg[0], -k[0] * m1);
  }
}

// Splits a text into lines.
std::vector<std::string> lines(const std::string& text) {
  // A newline at the end of the text gives no extra empty line, so the line counts below are
  // exact.
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Option 0 must not even create the file. The two negative options give the same tables, and the
// second call adds its block behind the first.
TEST_F(SurfaceRates, NegativePrintOptionAppendsTheTablesToUnitTen) {
  rates_at(0, nullptr, nullptr, 0);
  recio::close(10);
  EXPECT_FALSE(std::filesystem::exists(dir() / "fort.10"));

  rates_at(0, nullptr, nullptr, -1);
  rates_at(0, nullptr, nullptr, -3);
  recio::close(10);
  const std::vector<std::string> l = lines(testsupport::slurp(dir() / "fort.10"));
  // Per call: the constants (6 values, one line) and the rates (8 values, seven per line), each
  // to three digits.
  ASSERT_EQ(l.size(), 10u);
  for (int call = 0; call < 2; ++call) {
    const std::size_t o = 5 * call;
    EXPECT_EQ(l[o], ">SURFACE REACTION CONSTANT ");
    EXPECT_EQ(l[o + 2], ">SURFACE REACTION RATE (MOL/M**2/S) ");
    std::istringstream kin(l[o + 1]);
    // Both calls had the same input, so the members left by the last one serve for both blocks.
    for (double v : k) {
      double got = 0.0;
      kin >> got;
      // Rounding to three digits changes a value by at most 0.005 relative to a leading 1.00, so
      // 5.001e-3 just allows it.
      EXPECT_NEAR(got, v, 5.001e-3 * std::abs(v));
    }
    std::istringstream rin(l[o + 3] + " " + l[o + 4]);
    for (double v : rates) {
      double got = 0.0;
      rin >> got;
      EXPECT_NEAR(got, v, 5.001e-3 * std::abs(v));
    }
    // Seven values of 11 characters fill the first line; the eighth is on the next.
    EXPECT_EQ(l[o + 3].size(), 7u * 11u);
  }
}

}  // namespace
