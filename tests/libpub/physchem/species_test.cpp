// Reading the species data set from run-file records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.hpp"
#include "physchem/blocks.hpp"
#include "physchem/species.hpp"
#include "recio/recio.hpp"

namespace {

using fixture::RunFileTest;
using pub::brspec;
using pub::bxmol;

const std::string kAfter = "AFTER THE SPECIES PART";

// Writes the set to fort.3, followed by one marker record.
void write_run_file(const fixture::SpeciesSet& s) {
  // The marker directly follows the set, so the next record left on unit 3 shows how far a reader
  // went. Closing the unit lets the reader start from the first record.
  fixture::write_species(3, s);
  recio::write_record(3, kAfter);
  recio::close(3);
}

// Consumes the record it returns, so a second call sees the one after it. EXPECT is used because
// gtest's ASSERT macros cannot stand in a function that returns a value.
std::string next_record(int unit) {
  std::string rec;
  EXPECT_EQ(recio::read_record(unit, rec), recio::kOk);
  return rec;
}

class SpeciesReader : public RunFileTest {};

TEST_F(SpeciesReader, FullReadStoresEveryDataSetAtItsOffset) {
  const fixture::SpeciesSet s = fixture::h_h2_ar();
  write_run_file(s);
  capture();
  ASSERT_EQ(fixture::read_into_blocks(3, 2), 0);
  const std::string text = listing();
  // Finding the marker here proves that the reader took the whole set and not one record more.
  EXPECT_EQ(next_record(3), kAfter);

  const int n = 3;
  // Offsets are 1-based positions in RSPEC, and each part starts where the one before it ends. Per
  // species the widths are 1, 1, 14, 3, 4, 4, 4 and 3 words, which puts the diffusion part at 1 +
  // 34n, or 103 for n = 3.
  EXPECT_EQ(brspec.iepsk, 1);
  EXPECT_EQ(brspec.isigma, 1 + n);
  EXPECT_EQ(brspec.itherm, 1 + 2 * n);
  EXPECT_EQ(brspec.itemp, 1 + 16 * n);
  EXPECT_EQ(brspec.ieta, 1 + 19 * n);
  EXPECT_EQ(brspec.ixlam, 1 + 23 * n);
  EXPECT_EQ(brspec.ixlmo, 1 + 27 * n);
  EXPECT_EQ(brspec.idi, 1 + 31 * n);
  EXPECT_EQ(brspec.idif, 1 + 34 * n);

  // Turns a 1-based position, as the offsets give it, into the 0-based index of the array.
  auto R = [](int k) { return brspec.rspec[k - 1]; };
  EXPECT_EQ(pub::bnsymb(1), "H       ");
  EXPECT_EQ(pub::bnsymb(3), "AR      ");
  // Element names share the table with the species names and start at index kElements.
  EXPECT_EQ(pub::bnsymb(pub::Bnsymb::kElements), "H       ");
  EXPECT_EQ(pub::bnsymb(pub::Bnsymb::kElements + 1), "AR      ");
  for (int i = 0; i < n; ++i) EXPECT_EQ(bxmol.xmol[i], s.xmol[i]);
  EXPECT_EQ(bxmol.emol[1], s.emol[1]);
  // Composition with leading dimension NSPEC: (i, e) at (e-1)*NSPEC + i.
  const double xe[6] = {1, 2, 0, 0, 0, 1};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(bxmol.xe[k], xe[k]) << k;

  // i and k count from 1 like the offsets, hence the -1 on every fixture index.
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(R(brspec.ixlam + 4 * (i - 1) + k - 1), s.xlam[i - 1][k - 1]);
      EXPECT_EQ(R(brspec.ixlmo + 4 * (i - 1) + k - 1), s.xlmo[i - 1][k - 1]);
      EXPECT_EQ(R(brspec.ieta + 4 * (i - 1) + k - 1), s.eta[i - 1][k - 1]);
    }
    EXPECT_EQ(R(brspec.iepsk + i - 1), s.epsk[i - 1]);
    EXPECT_EQ(R(brspec.isigma + i - 1), s.sigma[i - 1]);
    EXPECT_EQ(R(brspec.idi + 3 * (i - 1)), s.di1[i - 1]);
    EXPECT_EQ(R(brspec.idi + 3 * (i - 1) + 1), s.di2[i - 1]);
    EXPECT_EQ(R(brspec.idi + 3 * (i - 1) + 2), s.di3[i - 1]);
    for (int k = 1; k <= 7; ++k) {
      // The 14 coefficients of a species are not contiguous: the first seven of all species come
      // first, then the second seven, 7n words later. For species 2 of 3, with itherm = 7, they
      // start at 14 and 35.
      EXPECT_EQ(R(brspec.itherm + 7 * (i - 1) + k - 1), s.hlhh[i - 1][k - 1]);
      EXPECT_EQ(R(brspec.itherm + 7 * n + 7 * (i - 1) + k - 1), s.hlhh[i - 1][6 + k]);
    }
    // The last three of the 17 thermochemical values, indices 14 to 16, go to a part of their own.
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(R(brspec.itemp + 3 * (i - 1) + m - 1), s.hlhh[i - 1][13 + m]);
  }
  // Binary diffusion: every pair of the lower triangle fills (i, j) and (j, i).
  int p = 0;
  // p walks the triangle row by row: (1,1), (2,1), (2,2), (3,1) and so on. For p = 3, the pair
  // (3,1), the first coefficient must stand at 103 + 8 = 111 and, mirrored, at 103 + 24 = 127.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j, ++p) {
      for (int k = 1; k <= 4; ++k) {
        const double v = s.dif[p][k - 1];
        EXPECT_EQ(R(brspec.idif + (k - 1) + 4 * (i - 1) + 4 * n * (j - 1)), v);
        EXPECT_EQ(R(brspec.idif + (k - 1) + 4 * (j - 1) + 4 * n * (i - 1)), v);
      }
    }
  }

  // Memory test and trace lines, and a few echo lines.
  EXPECT_NE(text.find(" TEST MEMORY POINTERS:"), std::string::npos);
  EXPECT_NE(text.find("NNEXT:"), std::string::npos);
  // 34n + 4n² is the total number of words the set takes in RSPEC, 138 for three species.
  EXPECT_NE(text.find(recio::list_record(recio::OutList("NNEXT: ", 34 * n + 4 * n * n))), std::string::npos);
  // The four conductivity positions of species 3, which start 4 * (3 - 1) = 8 words after the
  // offset.
  EXPECT_NE(text.find(recio::list_record(recio::OutList("INDEX: ", brspec.ixlam + 8, brspec.ixlam + 9,
                                                        brspec.ixlam + 10, brspec.ixlam + 11))),
            std::string::npos);
  EXPECT_NE(text.find("\n   H         H2        AR"), std::string::npos);
  EXPECT_NE(text.find("\n HSW (   2)  " + recio::fmt("(1PE11.4)", 180.0)), std::string::npos);
}

TEST_F(SpeciesReader, TraceShowsThePreviousContentOfTheConductivityPositions) {
  const fixture::SpeciesSet s = fixture::h_h2_ar();
  write_run_file(s);
  // The block is global and may hold values from an earlier read, so it is cleared to make the
  // first trace show zeros.
  for (double& v : brspec.rspec) v = 0.0;
  capture();
  ASSERT_EQ(fixture::read_into_blocks(3, 2), 0);
  // The second read must see the same records again; its trace then shows what the first read
  // stored.
  recio::rewind(3);
  ASSERT_EQ(fixture::read_into_blocks(3, 2), 0);
  const std::string text = listing();
  const std::string zero = recio::list_record(recio::OutList("SPECIES DATA: ", std::vector<double>(4, 0.0)));
  const std::string again = recio::list_record(
      recio::OutList("SPECIES DATA: ", std::vector<double>(s.xlam[0].begin(), s.xlam[0].end())));
  const auto first = text.find(zero);
  ASSERT_NE(first, std::string::npos);
  // The search starts at the zeros, so the stored values must appear after them.
  EXPECT_NE(text.find(again, first), std::string::npos);
}

TEST_F(SpeciesReader, NamesOnlyCallReadsFiveRecordsAndLeavesAllOffsetsAtOne) {
  write_run_file(fixture::h_h2_ar());
  capture();
  // The last argument is the entry value of IERR: 1 asks for the names only, while the result of
  // the call is the error code.
  ASSERT_EQ(fixture::read_into_blocks(3, 2, /*ierr=*/1), 0);
  const std::string text = listing();
  for (int off : {brspec.iepsk, brspec.isigma, brspec.itherm, brspec.itemp, brspec.ieta, brspec.ixlam,
                  brspec.ixlmo, brspec.idi, brspec.idif})
    EXPECT_EQ(off, 1);
  EXPECT_NE(text.find(recio::list_record(recio::OutList("NNEXT: ", 0))), std::string::npos);
  EXPECT_EQ(pub::bnsymb(2), "H2      ");
  // Reading stopped just before the conductivities, whose first record is still waiting.
  EXPECT_EQ(next_record(3).substr(0, 12), " XLAM(   1) ");
}

// Capacity cases: count of species or elements, the entry IERR, whether the read is accepted.
struct Capacity {
  int nspec, nelem, ierr_in;
  bool accepted;
  const char* message;  // expected in the echo when refused ("" for the framed lines only)
};

class SpeciesCapacity : public RunFileTest, public ::testing::WithParamInterface<Capacity> {};

TEST_P(SpeciesCapacity, CountsAreTestedBeforeAnyRecordIsRead) {
  const Capacity c = GetParam();
  // A synthetic set of the requested size (only its first records matter when refused).
  std::vector<fixture::Nasa> sp(c.nspec, fixture::kH2);
  std::vector<std::string> el(c.nelem, "H");
  std::vector<double> em(c.nelem, 1.0e-3), xe(static_cast<std::size_t>(c.nspec) * c.nelem, 1.0);
  fixture::SpeciesSet s = fixture::species_set(sp, el, em, xe);
  // Numbered names replace the repeated ones, so the name of the last species can be checked after
  // the read.
  for (int i = 0; i < c.nspec; ++i) s.names[i] = fixture::pad(std::string("S") + std::to_string(i + 1), 8);
  write_run_file(s);
  capture();
  const int ierr = fixture::read_into_blocks(c.nspec, c.nelem, c.ierr_in);
  const std::string text = listing();
  if (c.accepted) {
    EXPECT_EQ(ierr, 0);
    // A full read stops at the marker, a names-only read at the first conductivity record.
    EXPECT_EQ(next_record(3).substr(0, 12), c.ierr_in <= 0 ? kAfter.substr(0, 12) : " XLAM(   1) ");
    // The last diffusion coefficient of the last pair is the last word of RSPEC.
    if (c.ierr_in <= 0) {
      // Reduces to idif - 1 = 34n: the parts before the diffusion coefficients fill exactly 34
      // words per species.
      EXPECT_EQ(brspec.idif - 1 + 4 * c.nspec * c.nspec, 34 * c.nspec + 4 * c.nspec * c.nspec);
      EXPECT_EQ(brspec.rspec[brspec.idif - 2 + 4 * c.nspec * c.nspec], s.dif.back()[3]);
      EXPECT_EQ(pub::bnsymb(c.nspec), fixture::pad("S" + std::to_string(c.nspec), 8));
    }
  } else {
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(text.find(std::string(" ++++++      ERROR IN -INPSPE-      ++++++\n") +
                        " ++++++      ERROR IN -INPSPE-      ++++++\n" +
                        " ++++++      ERROR IN -INPSPE-      ++++++\n"),
              std::string::npos);
    EXPECT_NE(text.find(c.message), std::string::npos);
    // The first record of the set is still unread, so the refusal came before any input was
    // consumed.
    EXPECT_EQ(next_record(3).substr(0, 12), " NSYMB      ");
  }
}

// The limits are tested from both sides. 200 species need 34 * 200 + 4 * 200² = 166800 words; 201
// need 168438, the number expected in the message. Names-only reads store nothing in RSPEC, yet
// 201 species are still refused by their count.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeciesCapacity,
    ::testing::Values(Capacity{200, 2, 0, true, ""},                                // exactly fills RSPEC
                      Capacity{201, 2, 0, false, " 168438"},                        // RSPEC too small
                      Capacity{10, 10, 0, true, ""},                                // ten elements fit
                      Capacity{10, 11, 0, false, "NUMBER OF ELEMENTS(      11)"},  // element room
                      Capacity{200, 1, 1, true, ""},                                // names only
                      Capacity{201, 1, 1, false, "NUMBER OF SPECIES (     201)"}));

using SpeciesDeath = RunFileTest;

// EXPECT_EXIT runs its statement in a child process, so the program's exit does not end the test,
// and the second case starts with unit 3 untouched by the first.
TEST_F(SpeciesDeath, TruncatedOrMalformedRecordsEndTheProgram) {
  const fixture::SpeciesSet s = fixture::h_h2_ar();
  fixture::write_species(3, s);
  recio::close(3);
  const std::string full = testsupport::slurp("fort.3");
  // Without the last line of the thermochemical records.
  testsupport::spit("fort.3", full.substr(0, full.rfind('\n', full.size() - 2) + 1));
  EXPECT_EXIT(fixture::read_into_blocks(3, 2), ::testing::ExitedWithCode(recio::kExitUnreadable), "ABNORMAL END");
  // A letter inside a molar mass.
  std::string bad = full;
  // Position 14 lies past the 12-column label, inside the number. Overwriting one character keeps
  // the record's length, so only the letter can cause the failure.
  const auto pos = bad.find(" XMOL") + 14;
  bad[pos] = 'X';
  testsupport::spit("fort.3", bad);
  EXPECT_EXIT(fixture::read_into_blocks(3, 2), ::testing::ExitedWithCode(recio::kExitUnreadable), "ABNORMAL END");
}

}  // namespace
