// Local analyses: the Tecplot record, orthonormal bases, the early returns of the manifold
// routines, the local chemical source against the point properties, and the surface
// relaxation analysis of an inert surface.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "replan.hpp"
#include "blocks/blocks.hpp"
#include "blocks/blocks_analysis.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_residual.hpp"
#include "gasgrid.hpp"
#include "analysis/ianaly.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "runfile.hpp"
#include "analysis/smfres.hpp"
#include "testdir.hpp"
#include "analysis/tqrpde_analysis.hpp"

namespace {

using namespace tavrun;

std::vector<std::string> lines(const std::string& path) { return runtest::lines_of(testsupport::slurp(path)); }

// Number of variables of every record of an analysis Tecplot file.
std::vector<int> record_widths(const std::string& path) {
  // One counter per record: "VARIABLES =" opens a new one, each following line is one column name,
  // and ZONE stops the counting. The TITLE line of the next record comes after that ZONE, so it is
  // not counted. Two records of six and four columns would give {6, 4}.
  std::vector<int> widths;
  bool in = false;
  for (const auto& l : lines(path)) {
    if (l == "VARIABLES =") {
      widths.push_back(0);
      in = true;
    } else if (l.rfind("ZONE", 0) == 0) {
      in = false;
    } else if (in) {
      ++widths.back();
    }
  }
  return widths;
}

using AnalysisFile = testsupport::InTempDir;

TEST_F(AnalysisFile, RecordLeavesOutTheSecondColumnAndFollowsThePreviousOne) {
  const std::vector<std::string> names = {"A", "B", "C", "D"};
  const std::vector<double> values = {1.0, 2.0, 3.0, 4.0};
  tqrtpo(99, 4, names.data(), values.data(), 0.5);
  tqrtpo(99, 4, names.data(), values.data(), 0.75);
  // The unit is closed before the file is read back below, so both records are complete on disk.
  recio::close(97);
  const std::vector<std::string> one = {"TITLE= \"Output from TAVLEN - ANALYSIS\"",
                                        "VARIABLES =",
                                        "\"     t(s)       \",",
                                        "\"A               \",",
                                        "\"C               \",",
                                        "\"D               \"",
                                        "ZONE I=   1, J=   1, F=POINT"};
  const auto got = lines("fort.97");
  // Two records of eight lines: seven header lines as in "one" and a single line of values. The
  // second header therefore starts at index 8, and the values stand at 7 and 15.
  ASSERT_EQ(got.size(), 16u);
  for (std::size_t k = 0; k < one.size(); ++k) {
    EXPECT_EQ(got[k], one[k]);
    EXPECT_EQ(got[8 + k], one[k]);
  }
  // The time comes first, then A, C and D; the 2.0 of B is missing just as its name is missing
  // from the header.
  EXPECT_EQ(testsupport::trimmed(got[7]), "  5.00000E-01  1.00000E+00  3.00000E+00  4.00000E+00");
  EXPECT_EQ(testsupport::trimmed(got[15]), "  7.50000E-01  1.00000E+00  3.00000E+00  4.00000E+00");
}

// ---------------------------------------------------------------- orthonormal bases

using Mat = std::vector<double>;

// Inner product of columns a and b of a column-major matrix with n rows, where element (i, a) lies
// at i + n * a. With a equal to b it is the squared length of the column.
double dot_cols(const Mat& q, int n, int a, int b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += q[static_cast<std::size_t>(i + n * a)] * q[static_cast<std::size_t>(i + n * b)];
  return s;
}

TEST(Orbas, CompletesGivenVectorsToOrthonormalBases) {
  const int n = 3;
  std::vector<double> work(20);
  // The error code starts at -1, so that a 0 after the first call must have been set by the
  // routine.
  int iw = 0, ierr = -1;
  // No given vector: the identity.
  Mat q(9, -1.0);
  // With no given vectors the source pointer may be null, and a real work length of n is accepted.
  // The -1 in q makes sure that the zeros of the identity are written too.
  orbas(n, 0, n, nullptr, n, q.data(), n, work.data(), 1, &iw, 1, ierr);
  EXPECT_EQ(ierr, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(q[static_cast<std::size_t>(i + 3 * j)], i == j ? 1.0 : 0.0);
  // One column, given back in place (mode 2) or normalised (mode 1).
  const Mat s = {1.0, 1.0, 0.0};
  // Mode 2 keeps the given column as it is, length sqrt(2) included, which is why its entries are
  // compared exactly. The two added columns must have unit length and be orthogonal to it and to
  // each other.
  orbas(n, 1, n, s.data(), n, q.data(), 20, work.data(), 1, &iw, 2, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(q[0], 1.0);
  EXPECT_EQ(q[1], 1.0);
  EXPECT_EQ(q[2], 0.0);
  for (int a = 1; a < 3; ++a) {
    EXPECT_NEAR(dot_cols(q, n, a, a), 1.0, 1e-14);
    EXPECT_NEAR(dot_cols(q, n, a, 0), 0.0, 1e-14);
  }
  EXPECT_NEAR(dot_cols(q, n, 1, 2), 0.0, 1e-14);
  orbas(n, 1, n, s.data(), n, q.data(), 20, work.data(), 1, &iw, 1, ierr);
  // The sign of the normalised column is left open: its first entry may be +0.7071 or -0.7071, and
  // the next check ties the second entry to the same sign.
  EXPECT_NEAR(std::fabs(q[0]), 1.0 / std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(q[1], q[0], 1e-15);
  EXPECT_NEAR(q[2], 0.0, 1e-15);
  // Two rows of a 2 x 4 matrix: rows 3 and 4 of q span their null space.
  const Mat rows = {1.0, 0.0, 2.0, 1.0, -1.0, 3.0, 0.5, 2.0};  // 2 x 4, column-major
  Mat q4(16, 0.0);
  // A negative mode works on rows. Read column by column, the given rows are (1, 2, -1, 0.5) and
  // (0, 1, 3, 2); they must come back unchanged as the first two rows of q4, and the routine adds
  // the other two.
  orbas(4, 2, 2, rows.data(), 4, q4.data(), 20, work.data(), 1, &iw, -2, ierr);
  EXPECT_EQ(ierr, 0);
  auto row = [&](int i, int j) { return q4[static_cast<std::size_t>(i + 4 * j)]; };
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(row(0, j), rows[static_cast<std::size_t>(2 * j)]);
    EXPECT_EQ(row(1, j), rows[static_cast<std::size_t>(2 * j + 1)]);
  }
  for (int a = 2; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      // Each added row is multiplied with all four rows: with itself it gives 1, with the other
      // added row 0 and with a given row 0. The given rows have the lengths 2.5 and sqrt(14), not
      // 1, and the last comparison has the wider tolerance.
      double sab = 0.0;
      for (int j = 0; j < 4; ++j) sab += row(a, j) * row(b, j);
      if (b == a)
        EXPECT_NEAR(sab, 1.0, 1e-14);
      else if (b >= 2)
        EXPECT_NEAR(sab, 0.0, 1e-14);
      else
        EXPECT_NEAR(sab, 0.0, 1e-13);
    }
  }
  // Work arrays too short: nothing happens.
  Mat untouched(9, 5.0);
  // Here the real work length is 5, one word below 2n, and in the next call the integer length is
  // 0. Each has its own error code, and the matrix filled with 5.0 would show a write made before
  // the refusal.
  orbas(n, 1, n, s.data(), n, untouched.data(), n + n - 1, work.data(), 1, &iw, 2, ierr);
  EXPECT_EQ(ierr, 7);
  orbas(n, 1, n, s.data(), n, untouched.data(), 20, work.data(), 0, &iw, 2, ierr);
  EXPECT_EQ(ierr, 8);
  EXPECT_EQ(untouched, Mat(9, 5.0));
}

// ---------------------------------------------------------------- manifold routines

void linear(int n, double, const double* y, double* f, const double* rpar, const int*, int& ifail) {
  // Right-hand side f = A y for the manifold routine, with A passed through rpar column by column,
  // so that A(i, j) is rpar[i + n * j]. It cannot fail, hence ifail is 0.
  ifail = 0;
  for (int i = 0; i < n; ++i) {
    f[i] = 0.0;
    for (int j = 0; j < n; ++j) f[i] += rpar[i + n * j] * y[j];
  }
}

TEST(Anare1, WithoutFastDimensionsReturnsAfterTheEigenStep) {
  const int n = 3;
  // Column-major, so the matrix is upper triangular and its eigenvalues can be read from the
  // diagonal: -1, -2 and -1e6. Writing it row by row would give the transpose.
  const Mat a = {-1.0, 0.0, 0.0, 0.5, -2.0, 0.0, 0.0, 0.3, -1.0e6};
  const std::vector<double> psi = {1.0, 2.0, 3.0};
  std::vector<double> y(3), f0(3), dfdy(9), vr(9), vl(9), vs(9), wr(3), wi(3), dpsidt(3, 7.0), rwk(200);
  std::vector<int> iwk(2000);
  std::vector<pub::Logical> bwk(3);
  int info = 0;
  // These results and dpsidt start at 7.0, a mark that survives only if the routine returns before
  // the steps that fill them.
  double aerri = 7.0, aerr2 = 7.0, aerr3 = 7.0, calpha = 7.0, alpha = 7.0, alpha2 = 7.0;
  anare1(2, n, n, -2.0e5, linear, psi.data(), y.data(), f0.data(), dfdy.data(), n, vr.data(), n, vl.data(), n,
         vs.data(), n, wr.data(), wi.data(), 200, rwk.data(), 2000, iwk.data(), n, bwk.data(), a.data(), nullptr, info,
         6, aerri, dpsidt.data(), aerr2, aerr3, calpha, alpha, alpha2);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(y, psi);
  // The eigenvalue of largest magnitude comes last. The tolerance of 1e-3 is a relative error of
  // 1e-9 for a value of -1e6.
  EXPECT_NEAR(wr[2], -1.0e6, 1e-3);
  EXPECT_EQ(dpsidt, std::vector<double>(3, 7.0));
  for (double v : {aerri, aerr2, aerr3, calpha, alpha, alpha2}) EXPECT_EQ(v, 7.0);
}

TEST(Banewa, WithoutFastDimensionsTheStartIsTheSolution) {
  std::vector<double> x = {1.0, 2.0}, xout(2, 0.0), rpar(1);
  std::vector<int> ipar(20);
  int ierr = -1;
  // The second argument equals the dimension 2, so nothing is left to solve and x is copied to
  // xout, which started at zero.
  banewa(2, 2, x.data(), xout.data(), 100, 100, 2, rpar.data(), ipar.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(xout, x);
}

// The damping words of the Newton method lie inside its real work space: a space shorter than
// them is handed on and refused by the method, and the point stays where it was.
TEST(Banewa, AWorkSpaceTooShortForTheNewtonMethodIsRefused) {
  std::vector<double> x = {1.0, 2.0}, xout(2, 5.0), rpar(1);
  std::vector<int> ipar(20);
  int ierr = 0;
  // With 1 instead of 2 as the second argument the Newton method is needed, and a real work length
  // of 10 instead of 100 is too short for it. The 5.0 in xout must survive the refusal.
  banewa(2, 1, x.data(), xout.data(), 10, 100, 2, rpar.data(), ipar.data(), ierr);
  EXPECT_EQ(ierr, 10);
  EXPECT_EQ(xout, std::vector<double>(2, 5.0));
}

// ---------------------------------------------------------------- local chemical source

class ChemicalSource : public gastest::GasGrid {};

// The properties of one grid point serve as the reference for smfres, which gets the same state as
// a plain vector.
TEST_F(ChemicalSource, GasPathGivesTheProductionRatesOfThePointPerUnitMass) {
  configure(-1, 0);
  make_grid(1);
  set_point(1, 0.0, 1.0e5, 1400.0, gastest::kBurning);
  const gastest::Props d = props(1);
  ASSERT_EQ(d.ifail, 0);
  // The state is (h, p, phi_1 ... phi_ns), where phi_i is the mass fraction divided by the molar
  // mass. This gives two entries more than there are species, and species i, counted from zero,
  // lies at i + 2.
  const int n = gastest::kNs + 2;
  std::vector<double> psi(static_cast<std::size_t>(n)), f(psi.size(), 9.0);
  psi[0] = d.h;
  psi[1] = d.p;
  for (int i = 0; i < gastest::kNs; ++i)
    psi[static_cast<std::size_t>(i + 2)] =
        gastest::kBurning[static_cast<std::size_t>(i)] / pub::bxmol.xmol[static_cast<std::size_t>(i)];
  ipar[kIparNspec - 1] = gastest::kNs;
  // The value 0 selects the gas path; the surface relaxation tests below set it to 1 around their
  // call.
  binfev(1) = 0;
  int ifail = -1;
  smfres(n, 0.0, psi.data(), f.data(), rpar.data(), ipar.data(), ifail);
  EXPECT_EQ(ifail, 0);
  // Enthalpy and pressure do not change by reaction, so their sources are exactly zero, and the
  // 9.0 they started with must have been overwritten.
  EXPECT_EQ(f[0], 0.0);
  EXPECT_EQ(f[1], 0.0);
  double scale = 0.0;
  for (int i = 0; i < gastest::kNs; ++i) scale = std::max(scale, std::fabs(d.wdot[static_cast<std::size_t>(i)]));
  // Without this the comparison below could pass with rates that are all close to zero.
  ASSERT_GT(scale, 1.0);
  for (int i = 0; i < gastest::kNs; ++i) {
    // The point gives mass rates per unit volume: dividing by the density makes them rates per
    // unit mass, dividing by the molar mass turns them into rates of phi. The tolerance follows
    // the largest rate, so species that hardly react are not held to a relative error of their
    // own.
    const double want = d.wdot[static_cast<std::size_t>(i)] / (d.rho * pub::bxmol.xmol[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(f[static_cast<std::size_t>(i + 2)], want, 1e-8 * scale / (d.rho * 0.002)) << i;
  }
  // A state that cannot be converted leaves f as it was.
  psi[0] = std::numeric_limits<double>::quiet_NaN();
  // f is filled again so that a partial write after the failed conversion would show; the NaN
  // enthalpy must end in ifail = 1.
  std::fill(f.begin(), f.end(), 9.0);
  smfres(n, 0.0, psi.data(), f.data(), rpar.data(), ipar.data(), ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(f, std::vector<double>(static_cast<std::size_t>(n), 9.0));
}

// ---------------------------------------------------------------- energy terms of the residual

class EnergyTerms : public gastest::GasGrid {
 protected:
  double term(int array, int l) { return banal(array, l); }
};

TEST_F(EnergyTerms, ConductionHeatsAPureGasAndReactionsReleaseTheirEnthalpy) {
  using namespace gastest;
  // One temperature per grid point, with a flat interval at each end and the peak at point 5, so
  // that conduction heats some points and cools others.
  const std::vector<double> temp = {800.0, 800.0, 950.0, 1400.0, 1700.0, 1500.0, 1500.0};
  for (bool burning : {false, true}) {
    SCOPED_TRACE(burning ? "burning mixture" : "pure nitrogen");
    configure(0, 0, 0);
    binfo(Binfo::kPressure) = 1;  // closed
    binfo(Binfo::kTInner) = 0;
    binfo(Binfo::kWInner) = 0;
    binfo(Binfo::kAnalyse) = 1;
    // The switches are set before replan() and the grid is made after it; keep this order when
    // adding a case.
    plan_testing::replan();
    make_grid(7);
    Composition w{};
    w[kN2 - 1] = 1.0;
    for (int j = 1; j <= ngrid; ++j) {
      // The quadratic term makes the spacing uneven: the first radii are 3.1, 4.4 and 5.9 mm, so
      // the intervals grow from 1.3 mm on.
      set_point(j, 0.002 + 0.001 * j + 1.0e-4 * j * j, 1.0e5, temp[static_cast<std::size_t>(j - 1)],
                burning ? kBurning : w);
      psi(j) = 1.0e-6 * j * (1.0 + 0.2 * j);
    }
    ASSERT_EQ(residual(), 0);
    // Interior points only, here 2 to 6, since the comparison is with the conservation equation
    // and not with a boundary condition.
    for (int l = 2; l < ngrid; ++l) {
      const Props pt = props(l);
      // Heat release is minus the sum of enthalpy times mass production rate, positive when the
      // reactions turn species of high enthalpy into species of low enthalpy.
      double release = 0.0;
      for (int k = 0; k < kNs; ++k)
        release -= pt.hi[static_cast<std::size_t>(k)] * pt.wdot[static_cast<std::size_t>(k)];
      const double production = term(Banal::kProduction, l), conduction = term(Banal::kConduction, l),
                   diffusion = term(Banal::kDiffusion, l);
      // The tiny addend keeps the tolerance above zero for nitrogen, where the release itself is
      // zero.
      EXPECT_NEAR(production, release, 1e-10 * std::fabs(release) + 1e-300) << l;
      // The comparison is exact, so the order of the summands matters: floating-point sums in
      // another order may differ in the last digit.
      EXPECT_EQ(term(Banal::kTotal, l),
                production + conduction + diffusion + term(Banal::kDissipation, l) + term(Banal::kSource, l));
      if (!burning) {
        // A single species carries no enthalpy by diffusion: the row is conduction alone.
        EXPECT_EQ(production, 0.0);
        EXPECT_NEAR(diffusion, 0.0, 1e-12 * std::fabs(conduction));
        // The residual of the temperature row acts as dT/dt, so multiplied by rho * cp it must
        // give back the conduction term.
        EXPECT_NEAR(conduction, pt.rho * pt.cp * res(l, locs(Locs::kT)), 1e-10 * std::fabs(conduction)) << l;
      } else {
        EXPECT_GT(production, 0.0);
      }
    }
  }
}

// ---------------------------------------------------------------- surface relaxation

class SurfaceRelaxation : public testsupport::InTempDir {
 protected:
  // The stored run has to be in place as fort.3 before read_runfile() loads it. A failed ASSERT in
  // here keeps the test body from running, so no analysis starts from a half-read state.
  void SetUp() override {
    InTempDir::SetUp();
    testsupport::spit(
        "fort.3", testsupport::slurp(std::filesystem::path(RF_TAVRUN_DATA_DIR) / "inert-surface.fort3"));
    const auto c = runtest::read_runfile();
    ASSERT_EQ(c.iflag, 1);
    ASSERT_EQ(c.nsspec, 2);
    recio::close(3);
    recio::close(10);
    ipar.assign(20, 0);
    // The kIpar constants count from one, hence the -1. The sizes have to match the vectors in
    // analyse(): three gas species for c1, two coverages for theta and rate.
    ipar[kIparNspec - 1] = 3;
    ipar[kIparNsi - 1] = 2;
    rpar.assign(10, 1.0);
  }
  // One analysis with the listing in "listing.txt".
  void analyse(int mode) {
    // The listing is replaced at every call, so count() sees the lines of the latest analysis
    // alone.
    recio::open(units::kListing, "listing.txt", recio::OpenStatus::Replace);
    // The coverages add up to 1 and their rates to 0, so the total coverage is kept.
    const std::vector<double> theta = {0.6, 0.4}, rate = {0.1, -0.1}, c1 = {5.0, 4.0, 1.0};
    std::vector<double> rw(40000);
    // This switch is global; it is set for the call and put back to 0 afterwards so that later
    // code does not inherit the surface path.
    binfev(1) = 1;
    tqrevs(mode, 1.0e-3, 1200.0, c1.data(), theta.data(), rate.data(), 40000, rw.data(), rpar.data(), ipar.data());
    binfev(1) = 0;
    recio::close(units::kListing);
    recio::close(93);
  }
  int count(const std::string& prefix) {
    int k = 0;
    // Finding the prefix at position 0 means that the line starts with it; a match further along
    // the line does not count.
    for (const auto& l : lines("listing.txt"))
      if (l.rfind(prefix, 0) == 0) ++k;
    return k;
  }
  std::vector<int> ipar;
  std::vector<double> rpar;
};

TEST_F(SurfaceRelaxation, ColumnsOfEachModeAndTheSearchOfAnInertSurface) {
  // Two coverages without reactions: both time scales are zero.
  analyse(-1);
  // That is 20 columns, and 23 for mode -2 below. Both comparisons expect exactly one record, so
  // the second analysis has replaced the file of the first.
  EXPECT_EQ(record_widths("fort.93"), (std::vector<int>{2 * 4 + 5 * 2 + 2}));
  // The analysis leaves temperature and gas concentrations in the shared block; c(3) counts from
  // one and is the last entry of c1.
  EXPECT_DOUBLE_EQ(bevas(Bevas::kT), 1200.0);
  EXPECT_DOUBLE_EQ(bevas(Bevas::c(3)), 1.0);
  analyse(-2);
  EXPECT_EQ(record_widths("fort.93"), (std::vector<int>{2 * 4 + 6 * 2 + 3}));
  // The search accepts the full dimension; one slow coverage would put a zero time scale on the
  // fast side, which fails and ends it.
  analyse(-3);
  // The search writes records with the same 23 columns as mode -2. Only the last one is looked at,
  // as the file may hold more than one.
  EXPECT_EQ(record_widths("fort.93").back(), 23);
  EXPECT_EQ(count(" surf: scadif,scamax,isca"), 2);
  EXPECT_EQ(count(" surf: unsdif,unsmax,usca"), 2);
  EXPECT_EQ(count(" test mdim, mdimi nrel 2 2 0"), 1);
  EXPECT_EQ(count(" surface analysis info =  -6 1"), 1);
  // The file's record (without the first coverage): the relaxed state is the accepted one, no
  // coverage relaxed.
  const auto l = lines("fort.93");
  // Guards the index below: with fewer than four lines the unsigned subtraction would wrap around.
  ASSERT_GE(l.size(), 4u);
  // The 23 values stand six to a line and fill four lines (6 + 6 + 6 + 5), so the record's first
  // line of values is the fourth from the end.
  EXPECT_EQ(testsupport::trimmed(l[l.size() - 4]),
            "  1.00000E-03  1.00000E-03  4.00000E-01  6.00000E-01  4.00000E-01  0.00000E+00");
}

}  // namespace
