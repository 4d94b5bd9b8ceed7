// Reading the compiled gas-phase mechanism, its preparation, printing and mass balance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "physchem/blocks.hpp"
#include "physchem/mechanism.hpp"
#include "physchem/rates.hpp"
#include "physchem/reaction_type.hpp"
#include "physchem/thermo.hpp"

namespace {

using namespace pub;
using fixture::RunFileTest;

// Written right behind the mechanism on the same unit. Reading it back as the next record proves
// that the reader consumed its own records exactly, neither leaving one behind nor taking one too
// many.
const std::string kAfter = "AFTER THE MECHANISM PART";

// Capacities and room handed to the reader; the arrays are larger, filled with a sentinel, so
// that a write beyond the declared capacity shows.
struct Room {
  // The defaults are the capacities that the accepted cases use; a capacity case narrows one or
  // two of them and leaves the rest wide, so the refusal can come from one array alone.
  int lireac = kLireac, lrreac = kLrreac, names = kNameRoom, mnr = kMnr;
};

// Drives inpmec on a file: write() puts a mechanism and the trailing record on unit 3, read()
// hands inpmec the arrays with the declared room and keeps the counts and offsets it returns in
// the members, and the tests then look the values up through those offsets. A test that wants the
// printed text has to call capture() before read() and listing() after it.
class MechanismReader : public RunFileTest {
 protected:
  // Fills the whole of both arrays, 50 entries past the full capacity included, so an entry that
  // still holds it was not stored.
  static constexpr int kSentinel = -777;
  std::vector<int> iv = std::vector<int>(kLireac + 50, kSentinel);
  std::vector<double> rv = std::vector<double>(kLrreac + 50, kSentinel);
  std::vector<std::string> names = std::vector<std::string>(kNameRoom + 5, "sentinel");
  int nreac = -1, ntb = -1, nrp = -1, ninert = -1;
  int krev, ktype, kspe, kpro, kptr, ka, kb, ke, kp4, kp5, kp6, keff, ktab, kai, kbi, kei, kt3, kt1, kt2, kalf, kfc;

  void write(const fixture::MechanismSet& m) {
    fixture::write_mechanism(3, m);
    recio::write_record(3, kAfter);
    recio::close(3);
  }
  // Only room.names entries of the name list are passed on, though the vector is longer. The error
  // flag starts at -1, so a call that never sets it cannot pass for success (0) or for one of the
  // refusals (1 to 4).
  int read(int nspec, Room room = {}, int level = 0) {
    int ierr = -1;
    inpmec(nspec, std::span<std::string>(names.data(), room.names), 3, 6, level, ierr, nreac, ntb, nrp, room.mnr,
           ninert, room.lireac, iv.data(), krev, ktype, kspe, kpro, kptr, room.lrreac, rv.data(), ka, kb, ke, kp4,
           kp5, kp6, keff, ktab, kai, kbi, kei, kt3, kt1, kt2, kalf, kfc);
    return ierr;
  }
  // The offsets returned by inpmec are one-based positions, so entry i of a set starting at K is
  // I(K + i - 1), or R(K + i - 1) for the real array.
  int I(int k) const { return iv[k - 1]; }
  double R(int k) const { return rv[k - 1]; }
  std::string next_record() {
    std::string rec;
    EXPECT_EQ(recio::read_record(3, rec), recio::kOk);
    return rec;
  }
  // Nothing was stored at or beyond the given positions.
  void untouched_from(int ifirst, int rfirst) {
    for (std::size_t k = ifirst - 1; k < iv.size(); ++k) ASSERT_EQ(iv[k], kSentinel) << "IREAC(" << k + 1 << ")";
    for (std::size_t k = rfirst - 1; k < rv.size(); ++k) ASSERT_EQ(rv[k], kSentinel) << "RREAC(" << k + 1 << ")";
  }
};

// Checks the layout first and the contents through it afterwards; a wrong offset would make the
// later comparisons meaningless.
TEST_F(MechanismReader, ReadsEveryRecordIntoItsDataSet) {
  const fixture::MechanismSet m = fixture::h_h2_ar_mechanism();
  write(m);
  // The species names have to be in the list before the call, padded to 8 characters; the reader
  // adds its third-body names behind them.
  for (int i = 0; i < 3; ++i) names[i] = fixture::pad(std::string(fixture::h_h2_ar().names[i]), 8);
  capture();
  ASSERT_EQ(read(3), 0);
  const std::string text = listing();
  EXPECT_EQ(next_record(), kAfter);

  const int n = 5, ns = 3;
  EXPECT_EQ(nreac, n);
  EXPECT_EQ(ntb, 2);
  EXPECT_EQ(nrp, 10);
  EXPECT_EQ(ninert, 0);
  EXPECT_EQ(kspe, 1);
  EXPECT_EQ(kpro, 3 * n + 1);
  EXPECT_EQ(ktype, 6 * n + 1);
  // The types take n words from KTYPE and one more holds the summary word, hence 7n + 2 and not 7n
  // + 1. With n = 5, KTYPE is 31, the summary word stands at 36, the pointer triples run from 37
  // to 66 and the flags start at 67.
  EXPECT_EQ(kptr, 7 * n + 2);
  EXPECT_EQ(krev, kptr + 3 * nrp);
  EXPECT_EQ(ka, 1);
  EXPECT_EQ(kb, n + 1);
  EXPECT_EQ(ke, 2 * n + 1);
  EXPECT_EQ(kp4, 3 * n + 1);
  EXPECT_EQ(kp6, 5 * n + 1);
  EXPECT_EQ(keff, 6 * n + 1);
  EXPECT_EQ(ktab, keff + ntb * ns);
  // The fall-off sets share their start with the rate table. Eight sets of 5 values fill positions
  // 37 to 76, while column 20 of the table begins at 37 + 19 * 5 = 132, so both can be checked
  // after one read.
  EXPECT_EQ(kai, ktab);
  EXPECT_EQ(kfc, ktab + 7 * n);

  // Species are numbered 1 to 3, the two third bodies 4 and 5, and the blank pseudo-species
  // follows as 6.
  const int nb = ns + 2 + 1;
  for (int i = 1; i <= n; ++i) {
    const fixture::Reaction& r = m.reactions[i - 1];
    for (int s = 0; s < 3; ++s) {
      // Empty slots become the blank pseudo-species.
      EXPECT_EQ(I(kspe + 3 * (i - 1) + s), r.react[s] == 0 ? nb : r.react[s]) << i;
      EXPECT_EQ(I(kpro + 3 * (i - 1) + s), r.prod[s] == 0 ? nb : r.prod[s]) << i;
    }
    EXPECT_EQ(R(ka + i - 1), r.a);
    EXPECT_EQ(R(kb + i - 1), r.b);
    EXPECT_EQ(R(ke + i - 1), r.e);
    EXPECT_EQ(I(ktype + i - 1), r.type);
    EXPECT_EQ(R(kp4 + i - 1), r.par[0]);
    EXPECT_EQ(R(kp5 + i - 1), r.par[1]);
    EXPECT_EQ(R(kp6 + i - 1), r.par[2]);
    EXPECT_EQ(R(kai + i - 1), r.high[0]);
    EXPECT_EQ(R(kbi + i - 1), r.high[1]);
    EXPECT_EQ(R(kei + i - 1), r.high[2]);
    EXPECT_EQ(R(kt3 + i - 1), r.troe[0]);
    EXPECT_EQ(R(kt1 + i - 1), r.troe[1]);
    EXPECT_EQ(R(kt2 + i - 1), r.troe[2]);
    EXPECT_EQ(R(kalf + i - 1), r.troe[3]);
    EXPECT_EQ(R(kfc + i - 1), r.troe[4]);
    EXPECT_EQ(I(krev + i - 1), m.irever[i - 1]);
  }
  EXPECT_EQ(I(ktype + n), 1);  // the relaxation reaction comes before the fall-off one
  for (int p = 0; p < nrp; ++p)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(I(kptr + 3 * p + k), m.pointers[p][k]);
  // The flags end the integer data at position 71; the word behind them must not have been
  // written.
  EXPECT_EQ(I(krev + n), kSentinel);
  // Third-body names from columns 2-9 of the efficiency records, then the blank name.
  EXPECT_EQ(names[3], "EFF.M   ");
  EXPECT_EQ(names[4], "EFF.M'  ");
  EXPECT_EQ(names[5], "        ");
  EXPECT_EQ(names[6], "sentinel");
  // The efficiencies are stored with the third body running fastest: body 2 and species 3 stand at
  // KEFF + 1 + 2 * 2 = KEFF + 5.
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= ns; ++j) EXPECT_EQ(R(keff + (k - 1) + ntb * (j - 1)), m.eff[k - 1][j - 1]);
  // Rate table: only column 20 (200 K): the Arrhenius reaction (its exponent is below -170
  // there, so 0), the relaxation reaction, zero for the other types.
  for (int i = 1; i <= n; ++i) {
    double k = 0.0;
    if (m.reactions[i - 1].type == reaction_type::kRelaxation) {
      const auto& r = m.reactions[i - 1];
      vtreac(reaction_type::kRelaxation, r.a, r.b, r.e, r.par[0], r.par[1], r.par[2], 200.0, k);
      EXPECT_GT(k, 0.0);
    }
    EXPECT_EQ(R(ktab + 19 * n + i - 1), k) << i;
  }
  // Column 20 fills positions 132 to 136, so 137 is the first one behind the table and keeps its
  // fill value.
  EXPECT_EQ(R(ktab + 20 * n), kSentinel);
  EXPECT_NE(text.find(recio::list_record(recio::OutList("LLLLLL", krev + n - 1, kLireac))), std::string::npos);
  EXPECT_EQ(text.find("REACTION EQUATION"), std::string::npos);  // level 0 prints no table
}

// Complements the test above: with the fall-off reaction in front the summary word is 2 instead of
// 1, and a smaller activation energy gives the Arrhenius reaction a table value other than 0.
TEST_F(MechanismReader, SummaryWordAndArrheniusColumnOfTheRateTable) {
  fixture::MechanismSet m = fixture::h_h2_ar_mechanism();
  std::swap(m.reactions[1], m.reactions[2]);  // fall-off before relaxation
  m.reactions[0].e = fixture::r4(1.0e5);      // -E/(R*200 K) = -60: kept in the table
  write(m);
  ASSERT_EQ(read(3), 0);
  EXPECT_EQ(I(ktype + nreac), 2);
  const auto& r = m.reactions[0];
  EXPECT_DOUBLE_EQ(R(ktab + 19 * nreac), r.a * std::pow(200.0, r.b) * std::exp(-r.e / (rgas * 200.0)));
}

// Capacity cases relative to the exact need of the fixture (3 species, 5 reactions, 2 third
// bodies, 10 pointers): KPTR - 1 = 36, KREV - 1 = 66, NEEDIR = KREV + NREAC - 1 = 71;
// KTAB - 1 = 36, KTAB + MNR*NREAC = 37 + 100 = 137, the fall-off sets end at KTAB - 1 + 40 = 76.
struct CapCase {
  const char* what;
  Room room;
  int ierr;
  // Looked for as a part of the listing; the accepted cases leave it empty, because the test
  // returns before it is used.
  const char* message;
  // Only 0 has an effect: it adds the checks that both arrays are wholly untouched and that the
  // first reaction record is still to be read.
  int records_read;  // 0: only the two counts; -1: everything
};

class MechanismCapacity : public MechanismReader, public ::testing::WithParamInterface<CapCase> {};

// The fill values behind the declared capacity are checked for accepted and refused cases alike,
// since the real arrays are long enough for an overrun to go unnoticed otherwise.
TEST_P(MechanismCapacity, RefusedBeforeAnythingIsStoredBeyondIt) {
  const CapCase c = GetParam();
  write(fixture::h_h2_ar_mechanism());
  capture();
  EXPECT_EQ(read(3, c.room), c.ierr) << c.what;
  const std::string text = listing();
  if (c.ierr == 0) {
    EXPECT_EQ(next_record(), kAfter);
    untouched_from(c.room.lireac + 1, c.room.lrreac + 1);
    return;
  }
  EXPECT_NE(text.find(c.message), std::string::npos) << text;
  // The listing must hold this line three times in direct succession.
  const std::string frame = " ++++++      ERROR IN -INPMEC-      ++++++\n";
  EXPECT_NE(text.find(frame + frame + frame), std::string::npos);
  untouched_from(c.room.lireac + 1, c.room.lrreac + 1);
  if (c.records_read == 0) {
    // Nothing stored at all; the unit stands at the first reaction record.
    untouched_from(1, 1);
    EXPECT_EQ(next_record().substr(0, 12), "     4     2");
  }
}

// The integer need is tested in stages, which the reported number shows: 35 words fail at 36
// (reactions and types), 40 at 66 (with the pointer triples) and 70 at 71 (with the flags). The
// real array needs the larger of table and fall-off sets: with 20 columns the table decides, with
// 2 columns it would take only 37 + 10 = 47, so the 76 of the fall-off sets does. The name list
// needs 3 species, 2 third bodies and the blank name, 6 in all.
INSTANTIATE_TEST_SUITE_P(
    Table, MechanismCapacity,
    ::testing::Values(
        CapCase{"exact IREAC", Room{71, kLrreac, kNameRoom, kMnr}, 0, "", -1},
        CapCase{"IREAC one short", Room{70, kLrreac, kNameRoom, kMnr}, 2,
                "   NOT ENOUGH SPACE PROVIDED FOR IREAC\nNEEDIR=        71   LIREAC=        70"
                "     ----->  CHECK DIMENSION OF IREAC  \n",
                -1},
        CapCase{"IREAC below the pointers", Room{35, kLrreac, kNameRoom, kMnr}, 2, "NEEDIR=        36", 0},
        CapCase{"IREAC below the pointer triples", Room{40, kLrreac, kNameRoom, kMnr}, 2, "NEEDIR=        66", -1},
        CapCase{"exact RREAC", Room{kLireac, 137, kNameRoom, kMnr}, 0, "", -1},
        CapCase{"RREAC one short", Room{kLireac, 136, kNameRoom, kMnr}, 1,
                "  NEEDED STORAGE FOR RREAC(   137) EXCEEDS GIVEN SPACE(   136)\n     ----->  CHECK DIMENSION OF RREAC",
                0},
        CapCase{"RREAC below the efficiencies", Room{kLireac, 30, kNameRoom, kMnr}, 1, "RREAC(    36)", 0},
        CapCase{"fall-off sets with a narrow table", Room{kLireac, 75, kNameRoom, 2}, 1, "RREAC(    76)", 0},
        CapCase{"narrow table, room for the fall-off sets", Room{kLireac, 76, kNameRoom, 2}, 0, "", -1},
        CapCase{"exact name list", Room{kLireac, kLrreac, 6, kMnr}, 0, "", -1},
        CapCase{"name list one short", Room{kLireac, kLrreac, 5, kMnr}, 3, "NAMES(     6) EXCEEDS GIVEN SPACE(     5)",
                0}));

TEST_F(MechanismReader, RecordsWithNumbersOutsideTheirRangeAreRefused) {
  struct Bad {
    const char* what;
    // A lambda without captures converts to this plain function pointer, so each row can carry its
    // own change to the mechanism.
    void (*spoil)(fixture::MechanismSet&);
    const char* message;
  };
  // The limits come from the fixture's 3 species and 5 reactions. A 0 in a reaction is a legal
  // empty slot, but a pointer's reaction number starts at 1; a pointer's species must be a real
  // one, so 4, the first third body, is refused there.
  const Bad cases[] = {
      {"species number", [](fixture::MechanismSet& m) { m.reactions[2].prod[1] = 7; },
       "INVALID SPECIES NUMBER         7 IN REACTION     3"},
      {"negative species", [](fixture::MechanismSet& m) { m.reactions[0].react[0] = -1; },
       "INVALID SPECIES NUMBER        -1 IN REACTION     1"},
      {"pointer species", [](fixture::MechanismSet& m) { m.pointers[3][0] = 4; }, "INVALID REACTION POINTER"},
      {"pointer reaction", [](fixture::MechanismSet& m) { m.pointers[9][1] = 6; }, "INVALID REACTION POINTER"},
      {"pointer reaction 0", [](fixture::MechanismSet& m) { m.pointers[0][1] = 0; }, "INVALID REACTION POINTER"},
      {"third-body count", [](fixture::MechanismSet& m) { m.ntb = -2; }, "INVALID COUNT        -2 IN RECORD THIRD BODIES"},
  };
  for (const Bad& b : cases) {
    // Built anew for each row, so that one row's change cannot cause the refusal expected of the
    // next.
    fixture::MechanismSet m = fixture::h_h2_ar_mechanism();
    b.spoil(m);
    write(m);
    capture();
    EXPECT_EQ(read(3), 4) << b.what;
    const std::string text = listing();
    EXPECT_NE(text.find(b.message), std::string::npos) << b.what << "\n" << text;
    EXPECT_NE(text.find("ERROR IN -INPMEC-"), std::string::npos);
    // A refused read can stop in the middle of the file; the unit is closed before the next row
    // writes to it again.
    recio::close(3);
  }
}

// With no reactions the summary word falls on KTYPE itself, as KTYPE + NREAC with NREAC = 0. The
// third-body names must still be stored behind the two species, and the empty records must still
// be consumed for the trailing record to come next.
TEST_F(MechanismReader, EmptyMechanismHasEmptyPointerAndFlagRecords) {
  fixture::MechanismSet m;
  m.ntb = 2;
  m.tbnames = {"M   ", "M'  "};
  m.eff = {{1, 1}, {1, 1}};
  write(m);
  ASSERT_EQ(read(2), 0);
  EXPECT_EQ(nreac, 0);
  EXPECT_EQ(nrp, 0);
  EXPECT_EQ(I(ktype), 0);  // summary word
  EXPECT_EQ(names[2], "EFF.M   ");
  EXPECT_EQ(next_record(), kAfter);
}

// The file is cut just before the flag records, so the reader meets its end while records are
// still due. The read runs in the child process of the exit test, since it ends the program
// instead of returning an error code.
TEST_F(MechanismReader, TruncatedFileEndsTheProgram) {
  write(fixture::h_h2_ar_mechanism());
  const std::string full = testsupport::slurp("fort.3");
  testsupport::spit("fort.3", full.substr(0, full.find(" IREVER")));
  EXPECT_EXIT(read(3), ::testing::ExitedWithCode(recio::kExitUnreadable), "ABNORMAL END");
}

TEST_F(MechanismReader, EchoAndTablePrintOneEntryPerReaction) {
  write(fixture::h_h2_ar_mechanism());
  for (int i = 0; i < 3; ++i) names[i] = fixture::h_h2_ar().names[i];
  capture();
  ASSERT_EQ(read(3, Room{}, 2), 0);
  const std::string text = listing();
  // Level 2 echoes the records as read.
  EXPECT_EQ(text.rfind(recio::fmt("(I5,9X,I5)", 5) + "\n" + recio::fmt("(I5,9X,I5)", 2) + "\n", 0), 0u);
  EXPECT_NE(text.find(std::string("\n") + std::string(12, ' ') + " 1 1 1 2 3\n"), std::string::npos);
  EXPECT_NE(text.find("\n   10\n"), std::string::npos);
  EXPECT_NE(text.find(std::string("\n") + std::string(12, ' ') + "REACTION EQUATION" + std::string(32, ' ') + "A      T-EXP    E\n" +
                      std::string(56, ' ') + " (M,MOL,S)  (-) (KJ/MOL)\n " + std::string(79, '-') + "\n"),
            std::string::npos)
      << text;
  // Reaction 4 (type 3): AR + H2 -> AR + H + H with its parameters on three further lines.
  EXPECT_NE(text.find("   4: AR      +  H2      -> AR      +  H       +  H       \n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("\n") + std::string(58, ' ') + " 1.000E+10   0.000E+00  \n"), std::string::npos);
}

using Primec = RunFileTest;

// Calls the printing routine directly with reaction number 7. The last argument picks the mode,
// and the activation energy goes in as 41840 J/mol but is printed as 41.84 kJ/mol.
TEST_F(Primec, BothModesOfAnArrheniusReaction) {
  const std::string names[5] = {"H2      ", "O2      ", "H2O     ", "OH      ", "        "};
  const int idx[6] = {1, 2, 0, 4, 4, 0};  // H2 + O2 -> OH + OH
  const std::string b8(8, ' ');
  capture();
  primec(names, idx, 6, 7, 1.7e7, -0.5, 41840.0, 0, 0, 0, 0, 0);
  primec(names, idx, 6, 7, 1.7e7, -0.5, 41840.0, 0, 0, 0, 0, 1);
  const std::string text = listing();
  // Mode 0: six fields as they stand; a separator is "+ " only before a non-empty slot.
  const std::string mode0 = "   7:   H2      +   O2          " + b8 + "->  OH      +   OH          " + b8 +
                            std::string(10, ' ') + recio::fmt("(1PE9.2,5X,0PF6.2,5X,F7.2)", 1.7e7, -0.5, 41.84) +
                            "\n";
  // Mode 1: the empty slots squeezed out, five fields printed.
  const std::string mode1 = "   7: H2      +  O2      -> OH      +  OH         " + b8 +
                            recio::fmt("(1PE9.2,1X,0PF6.2,F6.1)", 1.7e7, -0.5, 41.84) + "\n";
  // The whole listing is compared, so any additional line or blank fails too.
  EXPECT_EQ(text, mode0 + mode1);
}

// The fixture's species and mechanism read into the solver's blocks: mass is conserved.
class Balance : public RunFileTest {};

// Species and mechanism stand one after the other on unit 3 and must be read in that order, as
// inpmec goes on where the species reader stopped. The rates are then computed from the blocks,
// and the production rates weighted with the molar masses must add up to zero.
TEST_F(Balance, ProductionRatesConserveMass) {
  fixture::write_species(3, fixture::h_h2_ar());
  fixture::write_mechanism(3, fixture::h_h2_ar_mechanism());
  recio::close(3);
  capture();
  ASSERT_EQ(fixture::read_into_blocks(3, 2), 0);
  // The capacities in the blocks have to be set before the call, because inpmec is given its room
  // from there.
  bireac.lireac = kLireac;
  brreac.lrreac = kLrreac;
  bnreac.mnr = kMnr;
  int ierr = -1;
  inpmec(3, std::span<std::string>(bnsymb.names.data(), kNameRoom), 3, 6, 0, ierr, bnreac.nreacg, bnreac.ntb,
         bnreac.nrp, bnreac.mnr, bnreac.ninert, bireac.lireac, bireac.ireac.data(), bireac.krev, bireac.ktype,
         bireac.kspe, bireac.kpro, bireac.kptr, brreac.lrreac, brreac.rreac.data(), brreac.ka, brreac.kb, brreac.ke,
         brreac.kp4, brreac.kp5, brreac.kp6, brreac.keff, brreac.ktab, brreac.kai, brreac.kbi, brreac.kei,
         brreac.kt3, brreac.kt1, brreac.kt2, brreac.kalf, brreac.kfc);
  listing();
  ASSERT_EQ(ierr, 0);
  // Packed species array: molar masses, molar coefficients, temperature triples.
  const int ns = 3;
  auto& sp = bsspv.spdat;
  for (int i = 0; i < ns; ++i) {
    // For ns = 3 the packed array holds the molar masses at 0 to 2, the first coefficient sets at
    // 3 to 23, the second sets at 24 to 44 and the temperature triples at 45 to 53. Each
    // coefficient is multiplied by its species' molar mass to make it molar.
    sp[i] = bxmol.xmol[i];
    for (int k = 0; k < 7; ++k) {
      sp[ns + 7 * i + k] = bxmol.xmol[i] * brspec.rspec[brspec.itherm - 1 + 7 * i + k];
      sp[8 * ns + 7 * i + k] = bxmol.xmol[i] * brspec.rspec[brspec.itherm - 1 + 7 * ns + 7 * i + k];
    }
    for (int m = 0; m < 3; ++m) sp[15 * ns + 3 * i + m] = brspec.rspec[brspec.itemp - 1 + 3 * i + m];
  }
  // Turns a one-based offset into the address of its entry, the form in which calmec takes its
  // arrays.
  auto iv = [](int k) { return &bireac.ireac[k - 1]; };
  auto rv = [](int k) { return &brreac.rreac[k - 1]; };
  for (double t : {900.0, 1600.0, 2800.0}) {
    // Only the three species concentrations are set here; calmec fills in the two third bodies and
    // the blank entry behind them, so the array needs all 6 places.
    double c[ns + 2 + 1] = {0.02, 3.0, 5.0}, dc[ns], w[5];
    const double cm = c[0] + c[1] + c[2];
    calmec(ns, bnreac.nreacg, bnreac.ntb, bnreac.nrp, iv(bireac.kspe), iv(bireac.kptr), rv(brreac.ka),
           rv(brreac.kb), rv(brreac.ke), rv(brreac.kp4), rv(brreac.kp5), rv(brreac.kp6), iv(bireac.ktype),
           rv(brreac.keff), cm, c, t, dc, 0, nullptr, nullptr, MNREA, w, 6, ierr, rv(brreac.kai), rv(brreac.kbi),
           rv(brreac.kei), rv(brreac.kt3), rv(brreac.kt1), rv(brreac.kt2), rv(brreac.kalf), rv(brreac.kfc),
           &sp[ns], &sp[15 * ns]);
    ASSERT_EQ(ierr, 0);
    // The second third body weighs the species with 1, 2.5 and 0.5.
    EXPECT_DOUBLE_EQ(c[ns + 1], 0.02 + 2.5 * 3.0 + 0.5 * 5.0);
    EXPECT_EQ(c[ns], cm);
    // The terms cancel only to rounding, so the tolerance is taken relative to the sum of their
    // magnitudes.
    double mass = 0, scale = 0;
    for (int i = 0; i < ns; ++i) {
      mass += dc[i] * bxmol.xmol[i];
      scale += std::fabs(dc[i] * bxmol.xmol[i]);
    }
    // Without this, production rates that are all zero would pass as conserving mass.
    EXPECT_GT(scale, 0.0);
    EXPECT_NEAR(mass, 0.0, 1e-12 * scale) << t;
    for (int i = 0; i < 5; ++i) EXPECT_GT(w[i], 0.0) << "reaction " << i + 1 << " at " << t;
  }
}

}  // namespace
