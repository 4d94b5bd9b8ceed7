// Simplified Newton correction of a sub-step: one unknown whose B moves from bv to bvo, so that
// every correction is rho = 1 - bvo/bv times the previous one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "integrators/exint.hpp"
#include "linalg/linsol.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

// The starting values of -1 differ from the results the tests expect, among them theta = 0 and
// delta = 0, so an output that iter2 does not set is noticed.
struct Iter2Result {
  int itfail = -1, iter = 0, solves = 0;
  double dz = 0.0, theta = -1.0, delta = -1.0;
};

// iter2 on the 1x1 system with B0 = 1, B1 = 1 - rho, J = 0, first solution dz0.
Iter2Result run_iter2(double rho, double dz0, int iest, double rtol = 1.0e-4, int nzv = 1, int type = 0,
                      int print = 0) {
  int matdes[10] = {type, 1, 1, 1, 1, 0, 1, 1, 0, 0};
  double aitm[1] = {1.0};
  int ipvt[1] = {0};
  // iter2 solves with a matrix that has already been factored, so linsol is called first with a
  // zero right-hand side to prepare aitm and ipvt. Other types skip this step, which the failure
  // test with type 7 relies on.
  if (type == 0) {
    double b[1] = {0.0}, x[1], w[1];
    int maxit = 100, la = 1, ifail = 0;
    pub::linsol(0, matdes, 1, 1e-10, 1e-8, maxit, x, w, 0, nullptr, 0, nullptr, ipvt, la, aitm, b, ifail);
  }
  const double bv[1] = {1.0}, bvo[1] = {1.0 - rho}, yscal[1] = {1.0}, atol[1] = {1e-6};
  const int irv[1] = {1}, icv[1] = {1};
  // dz and del start equal because the first solution is also the latest correction. The next
  // correction solves B0*d = (B0 - B1)*del, which here gives d = rho*del.
  double dz[1] = {dz0}, del[1] = {dz0}, wb[1], wd[1];
  int iopt[20] = {};
  iopt[6] = print;
  Iter2Result r;
  pub::ExintState& st = pub::exint_state();
  // The solve counter lives in state shared by all calls, so it is reset here to make r.solves
  // count this run alone.
  st.itera = 0;
  pub::iter2(1, nzv, 1, 1, 3, aitm, bv, bvo, dz, yscal, del, wb, wd, 0, nullptr, 0, nullptr, iopt, ipvt, irv, icv,
             rtol, atol, 1e-8, 1e-10, r.itfail, r.theta, r.delta, iest, 0.1, matdes, r.iter, 4);
  r.solves = st.itera;
  r.dz = dz[0];
  return r;
}

// Returns dz0*(1 + rho + ... + rho^corrections). The loop bound is inclusive because the first
// solution counts as term 0; zero corrections give dz0.
double partial_sum(double dz0, double rho, int corrections) {
  double s = 0.0, term = dz0;
  for (int k = 0; k <= corrections; ++k) {
    s += term;
    term *= rho;
  }
  return s;
}

// solves can exceed corrections by one: a correction that ends the iteration by its size or
// contraction has been computed but is not added to dz.
struct Iter2Case {
  const char* name;
  double rho, dz0;
  int iest;
  int itfail, corrections;  // corrections added to dz
  int solves;
  double theta, delta;
};

TEST(ExintIter2, OutcomesFollowTheBoundsOfTheFirstTwoCorrections) {
  // Corrections are dz0*rho, dz0*rho^2 and so on, theta is the ratio of the second to the first
  // and delta the size of the first. For rho = 0.1 and dz0 = 0.095 the fourth is 9.5e-6 and
  // converges; for dz0 = 0.12 the fourth is 1.2e-5, so a fifth is needed, which counts as itfail 1
  // when iest is 1 but as success when it is 0. With rho = 0.3 and dz0 = 1 the eighth is still
  // 6.6e-5, hence itfail 5.
  const std::vector<Iter2Case> cases = {
      {"first correction 0.3, strict", 0.3, 1.0, 1, 2, 0, 1, 0.0, 0.0},
      {"0.2 then 0.06: contraction 0.3", 0.3, 2.0 / 3.0, 1, 3, 1, 2, 0.3, 0.2},
      {"0.25 contraction, predicted error too large", 0.25, 0.8, 1, 4, 1, 2, 0.25, 0.2},
      {"0.05 then 0.01: predicted error 3.2e-6 passes", 0.2, 0.25, 1, 1, 7, 7, 0.2, 0.05},
      {"0.0095 then 0.00095: converges with the fourth", 0.1, 0.095, 1, 0, 4, 4, 0.1, 0.0095},
      {"converges with the fifth, strict", 0.1, 0.12, 1, 1, 5, 5, 0.1, 0.012},
      {"converges with the fifth, relaxed", 0.1, 0.12, 0, 0, 5, 5, 0.1, 0.012},
      {"first correction 0.3, relaxed: no ninth correction", 0.3, 1.0, 0, 5, 8, 8, 0.3, 0.3},
  };
  for (const Iter2Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Iter2Result r = run_iter2(c.rho, c.dz0, c.iest);
    EXPECT_EQ(r.itfail, c.itfail);
    EXPECT_EQ(r.solves, c.solves);
    EXPECT_NEAR(r.dz, partial_sum(c.dz0, c.rho, c.corrections), 1e-14);
    EXPECT_NEAR(r.theta, c.theta, 1e-12);
    EXPECT_NEAR(r.delta, c.delta, 1e-14);
  }
}

TEST(ExintIter2, NoVariableEntriesConvergeAtOnce) {
  // The last argument sets the number of variable entries to 0. The change from bv to bvo then has
  // no effect, the first correction is zero and dz stays exactly 0.7.
  const Iter2Result r = run_iter2(0.3, 0.7, 1, 1.0e-4, 0);
  EXPECT_EQ(r.itfail, 0);
  EXPECT_EQ(r.dz, 0.7);
  EXPECT_EQ(r.solves, 1);
  EXPECT_EQ(r.iter, 1);
}

TEST(ExintIter2, FailedSolveEndsTheIteration) {
  // Type 7 makes the solve inside iter2 fail. dz keeps its first value and the failed solve is not
  // counted.
  const Iter2Result r = run_iter2(0.1, 0.5, 1, 1.0e-4, 1, 7);
  EXPECT_EQ(r.itfail, 6);
  EXPECT_EQ(r.dz, 0.5);
  EXPECT_EQ(r.solves, 0);
}

class ExintIter2Listing : public testsupport::InTempDir {};

TEST_F(ExintIter2Listing, TableOfCorrectionsAtTheHighestPrintLevel) {
  recio::open(6, "listing.txt");
  const Iter2Result r = run_iter2(0.1, 0.095, 1, 1.0e-4, 1, 0, 5);
  // Unit 6 is closed before the file is read, so the listing is complete when compared.
  recio::close(6);
  EXPECT_EQ(r.itfail, 0);
  const std::string out = testsupport::slurp("listing.txt");
  EXPECT_EQ(out,
            "           ####       ITER           ERROR      ####\n"
            "           ####         1         0.9500D-02    ####\n"
            "           ####         2         0.9500D-03    ####\n"
            "           ####         3         0.9500D-04    ####\n"
            "           ####         4         0.9500D-05    ####\n");
}

TEST_F(ExintIter2Listing, IterativeSolvesReportTheirSweeps) {
  // Cyclic ring of four unknowns without coupling: every solve takes two sweeps.
  int matdes[10] = {5, 4, 1, 4, 4, 0, 18, 18, 0, 0};
  // Ones on the diagonal and zeros elsewhere make this the identity, so each solve returns its
  // right-hand side and the corrections shrink by 1 - 0.9 = 0.1.
  std::vector<double> aitm(18, 0.0);
  for (int k = 0; k < 4; ++k) aitm[4 + k] = 1.0;  // diagonal layer
  const double bv[1] = {1.0}, bvo[1] = {0.9}, yscal[4] = {1, 1, 1, 1}, atol[1] = {1e-6};
  const int irv[1] = {1}, icv[1] = {1};
  double dz[4] = {0.01, 0, 0, 0}, del[4] = {0.01, 0, 0, 0}, wb[4], wd[4];
  int iopt[20] = {}, ipvt[4];
  // At this level the sweeps of each solve are listed but not the table of corrections seen at
  // level 5. Three corrections therefore give three lines.
  iopt[6] = 3;
  int itfail = -1, iter = 0;
  double theta = 0, delta = 0;
  recio::open(6, "listing.txt");
  pub::iter2(4, 1, 1, 18, 3, aitm.data(), bv, bvo, dz, yscal, del, wb, wd, 0, nullptr, 0, nullptr, iopt, ipvt, irv,
             icv, 1.0e-4, atol, 1e-8, 1e-10, itfail, theta, delta, 0, 0.1, matdes, iter, 4);
  recio::close(6);
  EXPECT_EQ(itfail, 0);
  // corrections 1e-3, 1e-4, 1e-5 (root mean square over four unknowns: the last is 5e-6)
  EXPECT_NEAR(dz[0], 0.01 + 0.001 + 0.0001 + 0.00001, 1e-12);
  EXPECT_EQ(testsupport::slurp("listing.txt"),
            "   -2 ITERATIONS NEEDED IN GS- METHOD\n"
            "   -2 ITERATIONS NEEDED IN GS- METHOD\n"
            "   -2 ITERATIONS NEEDED IN GS- METHOD\n");
}

}  // namespace
