// Surface species in the run file: the surface block, its thermodynamic records, the surface
// conditions, the empty surface mechanism and the surface values of the boundary states.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "physchem/blocks.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "testdir.hpp"
#include "start/tqrinp.hpp"

namespace {

using namespace tavrun;

// The preprocessor's run file of O2, N2, AR with the surface species SI(S) and O(S), the
// surface conditions and an empty surface mechanism; the left state carries coverages 0.6, 0.4.
std::vector<std::string> surface_lines() {
  return runtest::lines_of(
      testsupport::slurp(std::filesystem::path(RF_TAVRUN_DATA_DIR) / "inert-surface.fort3"));
}

class SurfaceRunFile : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    lines = surface_lines();
  }
  void read() {
    testsupport::spit("fort.3", runtest::joined(lines));
    counts = runtest::read_runfile();
    recio::read_record(3, next);
    recio::close(3);
    recio::close(10);
    listing = testsupport::slurp("listing.txt");
  }
  std::vector<std::string> lines;
  runtest::Counts counts;
  std::string next, listing;
};

TEST_F(SurfaceRunFile, SpeciesConditionsAndStates) {
  read();
  ASSERT_EQ(counts.iflag, 1);
  EXPECT_EQ(counts.nspec, 3);
  EXPECT_EQ(counts.nsspec, 2);
  EXPECT_EQ(pub::bnsymb(206), "SI(S)   ");
  EXPECT_EQ(pub::bnsymb(207), "O(S)    ");
  EXPECT_DOUBLE_EQ(bxmolw(1), 2.80855e-2);
  EXPECT_DOUBLE_EQ(bxmolw(2), 4.40849e-2);
  // Coefficients as they stand in the run file: low sets, high sets, then the temperatures.
  EXPECT_EQ(bsspec.ihl, 1);
  EXPECT_EQ(bsspec.ihsw, 29);
  const auto& r = bsspec.rsspec;
  EXPECT_DOUBLE_EQ(r[0], 740.09);
  EXPECT_DOUBLE_EQ(r[5], -2.2066e5);
  EXPECT_DOUBLE_EQ(r[6], 1292.5);
  EXPECT_DOUBLE_EQ(r[7], 471.49);
  EXPECT_DOUBLE_EQ(r[14], 740.09);
  EXPECT_DOUBLE_EQ(r[21 + 5], -1.4058e5);
  EXPECT_DOUBLE_EQ(r[28], 280.0);
  EXPECT_DOUBLE_EQ(r[29], 1000.0);
  EXPECT_DOUBLE_EQ(r[33], 5000.0);
  // Surface conditions.
  EXPECT_DOUBLE_EQ(initw(1), 1200.0);
  EXPECT_DOUBLE_EQ(initw(2), 2.7e-9);
  EXPECT_DOUBLE_EQ(parrad(1), 0.8);
  EXPECT_DOUBLE_EQ(parrad(3), -1.0e-4);
  EXPECT_DOUBLE_EQ(parrad(9), 450.0);
  // The empty surface mechanism.
  EXPECT_EQ(pub::bnreac.nreacs, 0);
  EXPECT_EQ(pub::bnreac.nreac, 0);
  // Coverages of the left state only.
  EXPECT_EQ(bnreacs(1), 2);
  EXPECT_EQ(bnreacs(2), 0);
  EXPECT_DOUBLE_EQ(initw(3), 0.6);
  EXPECT_DOUBLE_EQ(initw(4), 0.4);
  // The gas mole fractions stay apart from the surface values.
  EXPECT_DOUBLE_EQ(init1(8), 0.21);
  EXPECT_DOUBLE_EQ(init1(9), 0.79);
  EXPECT_DOUBLE_EQ(init1(10), 0.0);
  EXPECT_DOUBLE_EQ(init2(9), 1.0);
  EXPECT_EQ(bfsout.flag(5), 0);
  EXPECT_NE(listing.find("      SI(S)   : 6.00E-01   SI(S)   : 0.00E+00   \n"
                         "      O(S)    : 4.00E-01   O(S)    : 0.00E+00   \n"),
            std::string::npos);
  EXPECT_EQ(next, "<   ");
}

// The options of the fixture with the species kinds of the two sides.
std::array<int, 60> species_kinds(const std::vector<std::string>& lines, int inner, int outer) {
  std::array<int, 60> raw{};
  const std::size_t at = runtest::find(lines, " OPTIONS :");
  const std::vector<std::string> recs(lines.begin() + static_cast<long>(at), lines.begin() + static_cast<long>(at) + 3);
  recio::parse_records("(12X,20I3,/,12X,20I3,/,12X,20I3)", recs, recio::InList(std::span<int>(raw)));
  raw[pub::option::kWInner - 1] = inner;
  raw[pub::option::kWOuter - 1] = outer;
  return raw;
}

TEST_F(SurfaceRunFile, CoveragesOnBothSidesTakeTheRightOnes) {
  // The right state's X(4), X(5) are the first two values of its second line; both sides take
  // surface unknowns.
  std::size_t right = runtest::find(lines, " T ,P ,X ") + 3;
  ASSERT_EQ(lines[right].compare(0, 9, " T ,P ,X "), 0);
  lines[right + 1] = " 0.0000E+00  2.0000E-01  8.0000E-01  0.0000E+00  0.0000E+00 ";
  runtest::set_options(lines, species_kinds(lines, 3, 3));
  read();
  EXPECT_EQ(bnreacs(1), 2);
  EXPECT_EQ(bnreacs(2), 2);
  EXPECT_DOUBLE_EQ(initw(3), 0.2);
  EXPECT_DOUBLE_EQ(initw(4), 0.8);
}

TEST_F(SurfaceRunFile, NoCoveragesNoSurfaceUnknowns) {
  std::size_t left = runtest::find(lines, " T ,P ,X ");
  lines[left + 1] = " 0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00 ";
  runtest::set_options(lines, species_kinds(lines, 0, 0));
  read();
  EXPECT_EQ(bnreacs(1), 0);
  EXPECT_EQ(bnreacs(2), 0);
}

TEST_F(SurfaceRunFile, MechanismDataBlockWithSurfaceRecords) {
  auto raw = runtest::base_options();
  raw.fill(0);
  raw[5] = 2;  // Mech.An.
  raw[2] = 0;  // Energy (the internal energy needs the momentum equation)
  raw[pub::option::kWInner - 1] = 3;  // the left state's coverages
  runtest::set_options(lines, raw);
  read();
  auto block = runtest::lines_of(testsupport::slurp("fort.10"));
  const std::vector<std::string> want = {
      ">DATA FOR TAVMEC",
      "    3     0     0  NS,NREAC,IORD",
      "    2     0        NSSPEC,NSREAC",
      "SI(S)     O(S)      ",
      "O2        N2        AR        ",
      " 0.281E-01  0.441E-01 ",
      " 0.320E-01  0.280E-01  0.399E-01 ",
      " NS=    3 NR=   0 NG=   0 NM=   2",
      " NSS=    2 NSR=   0 NSG=   0",
      " O2      ",
      " N2      ",
      " AR      ",
      " IRUECK",
      ">MATRIX",
      "",
      ">NRVEC ",
      "",
  };
  EXPECT_EQ(block, want);
}

// ---------------------------------------------------------------- the surface block alone

class SurfaceSpeciesReader : public testsupport::InTempDir {};

TEST_F(SurfaceSpeciesReader, SixSpeciesThreeElements) {
  std::vector<std::string> l = {
      " NSYMB      A(S)      B(S)      C(S)      D(S)      E(S)      ", "F(S)      ",
      " XMOL       " + recio::fmt("(5(1PE20.13,1X))", 1.0, 2.0, 3.0, 4.0, 5.0), recio::fmt("(1PE20.13)", 6.0),
      " SYME       SI        O         C         ", " EMOL       " + recio::fmt("(3(1PE20.13,1X))", 1.0, 2.0, 3.0)};
  // Composition: 18 values on four lines.
  l.push_back(" XE         " + recio::fmt("(5(1PE20.13,1X))", 1.0, 1.0, 1.0, 1.0, 1.0));
  for (int k = 0; k < 2; ++k) l.push_back(recio::fmt("(5(1PE20.13,1X))", 1.0, 1.0, 1.0, 1.0, 1.0));
  l.push_back(recio::fmt("(3(1PE20.13,1X))", 1.0, 1.0, 1.0));
  for (int i = 1; i <= 6; ++i) {
    std::vector<double> v;
    for (int k = 1; k <= 14; ++k) v.push_back(100.0 * i + k);
    auto rec = recio::format_records(
        "(' HL,HH(',I4,')',5(1PE11.4,1X),/,5(1PE11.4,1X),/,4(1PE11.4,1X),1PE10.3,1X,1PE10.3,1X,1PE10.3)",
        recio::OutList(i).add(v).add(250.0 + i).add(1000.0).add(4000.0 + i));
    l.insert(l.end(), rec.begin(), rec.end());
  }
  l.push_back("NEXT");
  testsupport::spit("fort.33", runtest::joined(l));
  std::vector<std::string> names(6);
  std::vector<double> xmol(6), rs(kLsspec, -1.0);
  int ierr = 5, ihl = 0, ihsw = 0;
  recio::open(6, "listing.txt");
  inpssp(6, 3, 33, 6, 1, ierr, names.data(), xmol.data(), kLsspec, ihl, ihsw, rs.data());
  recio::close(6);
  std::string rest;
  recio::read_record(33, rest);
  recio::close(33);
  EXPECT_EQ(rest, "NEXT");
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ihl, 1);
  EXPECT_EQ(ihsw, 85);
  EXPECT_EQ(names[0], "A(S)    ");
  EXPECT_EQ(names[5], "F(S)    ");
  EXPECT_DOUBLE_EQ(xmol[5], 6.0);
  for (int i = 1; i <= 6; ++i) {
    for (int k = 1; k <= 7; ++k) {
      EXPECT_DOUBLE_EQ(rs[static_cast<std::size_t>(7 * (i - 1) + k - 1)], 100.0 * i + k);
      EXPECT_DOUBLE_EQ(rs[static_cast<std::size_t>(42 + 7 * (i - 1) + k - 1)], 100.0 * i + 7 + k);
    }
    EXPECT_DOUBLE_EQ(rs[static_cast<std::size_t>(84 + 3 * (i - 1))], 250.0 + i);
    EXPECT_DOUBLE_EQ(rs[static_cast<std::size_t>(84 + 3 * (i - 1) + 2)], 4000.0 + i);
  }
  EXPECT_DOUBLE_EQ(rs[102], -1.0);
  // Echo level 1 writes nothing.
  EXPECT_EQ(testsupport::slurp("listing.txt"), "");
}

TEST_F(SurfaceSpeciesReader, NoSpeciesReadsNothing) {
  int ierr = 3, ihl = 0, ihsw = 0;
  inpssp(0, 2, 33, 6, 2, ierr, nullptr, nullptr, kLsspec, ihl, ihsw, nullptr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ihl, 1);
  EXPECT_EQ(ihsw, 1);
}

}  // namespace

namespace {

// The surface run file with a gas mechanism of n copies of O2 + N2 = O2 + N2.
std::vector<std::string> with_gas_reactions(int n) {
  auto lines = surface_lines();
  std::size_t at = runtest::find(lines, "    0 ELEMENTARY REACTIONS");
  std::vector<std::string> mech = {recio::fmt("(I5,' ELEMENTARY REACTIONS')", n), lines[at + 1]};
  const int ed[3] = {1, 2, 0};
  for (int i = 0; i < n; ++i) {
    auto r = recio::format_records("(6(1X,I5),3X,3(1PE11.4,1X),/,1X,I5,33X,3(1PE11.3,1X))",
                                   recio::OutList(std::span<const int>(ed, 3))
                                       .add(std::span<const int>(ed, 3))
                                       .add(1.0e6)
                                       .add(0.0)
                                       .add(0.0)
                                       .add(0)
                                       .add(0.0)
                                       .add(0.0)
                                       .add(0.0));
    auto f = recio::format_records("(25X,3(1PE11.4,1X),/,25X,3(1PE9.2,1X),1X,1PE9.2,1X,1PE9.2)",
                                   recio::OutList(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
    mech.insert(mech.end(), r.begin(), r.end());
    mech.insert(mech.end(), f.begin(), f.end());
  }
  mech.push_back(lines[at + 2]);
  mech.push_back(lines[at + 3]);
  std::vector<int> codes(static_cast<std::size_t>(n), 1);
  auto rev = recio::format_records("(' IREVER     ',30I2)", recio::OutList(codes));
  mech.insert(mech.end(), rev.begin(), rev.end());
  lines.erase(lines.begin() + static_cast<long>(at), lines.begin() + static_cast<long>(at + 5));
  lines.insert(lines.begin() + static_cast<long>(at), mech.begin(), mech.end());
  return lines;
}

// The solver holds two mechanism blocks of the preprocessor (6,000 reactions), its tables sized
// from the mechanism (2,000 reactions took more than the fixed real table of 70,000 words); one
// more is refused before the tables are taken.
TEST_F(SurfaceRunFile, ReactionLimit) {
  ASSERT_EQ(pub::MNREA, 6000);
  lines = with_gas_reactions(pub::MNREA);
  read();
  EXPECT_EQ(counts.iflag, 1);
  EXPECT_EQ(pub::bnreac.nreac, pub::MNREA);
  EXPECT_EQ(next, "<   ");
  EXPECT_GT(pub::brreac.lrreac, pub::kLrreac);
  EXPECT_EQ(pub::brreac.rreac.size(), static_cast<std::size_t>(pub::brreac.lrreac));

  GTEST_FLAG_SET(death_test_style, "fast");
  lines = with_gas_reactions(pub::MNREA + 1);
  std::remove("listing.txt");
  EXPECT_EXIT(read(), ::testing::ExitedWithCode(recio::kExitRefused), "");
  EXPECT_NE(testsupport::slurp("listing.txt").find("    NREAC (  6001) > MNREA (  6000)\n" + runtest::kFramed),
            std::string::npos);
}

}  // namespace
