// Order and step-size control: the tables of the method and the initial order (read from the
// work space after a call that finds t at tend), the step-size bounds and the header.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "exint_driver.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using exint_test::Driver;
using exint_test::left_identity;


// A diffusion-like chain y_i' = y_{i-1} - 2 y_i + y_{i+1}.
void right_chain(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic, double* rpar,
                 int* ipar, int& ifcn, int* iwn) {
  (void)nzv, (void)t, (void)bv, (void)ir, (void)ic, (void)rpar, (void)ipar, (void)ifcn, (void)iwn;
  for (int i = 0; i < n; ++i) f[i] = -2.0 * y[i] + (i > 0 ? y[i - 1] : 0.0) + (i + 1 < n ? y[i + 1] : 0.0);
}

// A band problem of 30 unknowns with ML = MU = 10, called at t = tend: no step is taken, the
// tables and the initial order are those of a new integration.
Driver band_at_end(double rtol, int km_option) {
  Driver d;
  d.n = 30;
  d.nzc = 30;
  d.left = left_identity;
  d.right = right_chain;
  d.y.assign(30, 1.0);
  d.io(1) = km_option;
  d.io(3) = 1;
  d.io(4) = 10;
  d.io(5) = 10;
  d.rtol = rtol;
  d.t = d.tend = 1.0;
  d.call(0);
  return d;
}

TEST(ExintOrderControl, TablesAndInitialOrderForFiveColumns) {
  Driver d = band_at_end(1.0e-4, 0);
  EXPECT_EQ(d.io(7), 0);
  const double* a = d.block(50);
  const std::vector<double> work(a, a + 5);
  EXPECT_EQ(work, (std::vector<double>{22, 23, 25, 28, 32}));
  const double* alpha = d.block(49);  // ALPHA(m,k) at (m-1) + 5*(k-1)
  EXPECT_NEAR(alpha[1 + 5 * 0], 34.2, 0.05);
  EXPECT_NEAR(alpha[2 + 5 * 1], 5.85, 0.005);
  EXPECT_NEAR(alpha[3 + 5 * 2], 2.89, 0.005);
  const double* coef = d.block(48);  // COEF(j,k) = j/k
  EXPECT_EQ(coef[4 + 5 * 1], 2.5);
  EXPECT_EQ(coef[2 + 5 * 1], 1.5);
  EXPECT_EQ(d.io(13), 4);
  EXPECT_EQ(d.io(14), 5);
  EXPECT_EQ(d.io(15), 4);
  EXPECT_EQ(d.io(16), 5);
  EXPECT_EQ(d.io(8), 0);
}

TEST(ExintOrderControl, InitialOrderByToleranceAndTableau) {
  struct Case {
    double rtol;
    int km_option, order;
  };
  for (const Case& c : {Case{1.0, 0, 3}, Case{1.0e-4, 1, 6}, Case{1.0e-10, 0, 4}}) {
    SCOPED_TRACE(c.rtol);
    Driver d = band_at_end(c.rtol, c.km_option);
    EXPECT_EQ(d.io(13), c.order);
    EXPECT_EQ(d.io(14), c.order + 1);
    EXPECT_EQ(d.io(15), c.order);
    if (c.km_option == 1) {
      const double* a = d.block(50);
      EXPECT_EQ(std::vector<double>(a, a + 7), (std::vector<double>{22, 23, 25, 28, 32, 37, 43}));
    }
  }
}

TEST(ExintOrderControl, JacobianCostByMatrixType) {
  struct Case {
    int type, nd0, nd1, nd2;
    double costj;
  };
  const std::vector<Case> cases = {{0, 0, 0, 0, 12.0},  {2, 3, 4, 1, 9.0},   {3, 2, 3, 2, 20.0},
                                   {4, 2, 3, 2, 20.0},  {5, 3, 4, 1, 23.31}, {9, 3, 4, 1, 23.31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Driver d;
    d.n = 12;
    d.nzc = 12;
    d.left = left_identity;
    d.right = right_chain;
    d.y.assign(12, 1.0);
    d.io(3) = c.type;
    d.io(4) = c.nd0;
    d.io(5) = c.nd1;
    d.io(6) = c.nd2;
    d.t = d.tend = 0.0;
    d.call(0);
    // an unknown type keeps the cost of the integration before
    EXPECT_NEAR(d.block(50)[0], c.costj + 1.0, 1e-12);
  }
}

TEST(ExintStepControl, GrowthBoundedByHundredAndByHmax) {
  Driver d;
  d.n = 1;
  d.nzc = 1;
  d.left = left_identity;
  d.right = [](int, int, double, const double* y, double* f, double*, int*, int*, double*, int*, int&, int*) {
    f[0] = -0.01 * y[0];
  };
  d.y = {1.0};
  d.tend = 1.0e6;
  d.rtol = 1.0e-3;
  d.call(0);
  double taken = d.t;
  for (int k = 0; k < 12 && d.t < d.tend; ++k) {
    d.hmax = 50.0;
    const double proposed = d.h;
    const double t0 = d.t;
    d.call(2);
    ASSERT_EQ(d.io(7), 0);
    EXPECT_LE(d.t - t0, proposed * (1.0 + 1e-12));
    taken = d.t - t0;
    EXPECT_LE(d.h, 100.0 * taken * (1.0 + 1e-12));
    EXPECT_LE(d.h, 50.0 * (1.0 + 1e-12));
  }
}

TEST(ExintStepControl, FirstStepFromTheJacobianNorm) {
  // y1' = -2 y1 + 2 y2, y2' = -4 y2 at y = (1, 1): largest row sum of |J| is 4 (analytic
  // Jacobian, so the norm is exact).
  for (double tend : {1.0, 0.003}) {
    Driver d;
    d.n = 2;
    d.nzc = 2;
    d.left = left_identity;
    d.right = [](int, int, double, const double* y, double* f, double*, int*, int*, double*, int*, int&, int*) {
      f[0] = -2.0 * y[0] + 2.0 * y[1];
      f[1] = -4.0 * y[1];
    };
    d.jac = [](int, int ldj, double, const double*, double* dfdy, double*, int*, int&, int*) {
      dfdy[0] = -2.0;
      dfdy[1] = 0.0;
      dfdy[ldj] = 2.0;
      dfdy[ldj + 1] = -4.0;
    };
    d.io(2) = 1;
    d.y = {1.0, 1.0};
    d.tend = tend;
    d.call(0);
    EXPECT_EQ(d.io(7), 0);
    EXPECT_EQ(d.t, std::min(0.005, tend));
  }
}

class ExintControlListing : public testsupport::InTempDir {};

TEST_F(ExintControlListing, HeaderAndStepLines) {
  Driver d;
  d.n = 1;
  d.nzc = 1;
  d.left = left_identity;
  d.right = right_chain;
  d.y = {1.0};
  d.rtol = 1.0e-4;
  d.atol = {1.0e-6};
  d.io(7) = 3;
  recio::open(6, "listing.txt");
  d.call(0);
  recio::close(6);
  const std::string out = testsupport::slurp("listing.txt");
  const std::string header =
      "  ----------------------------------------------------------------------\n"
      "   REL.PREC.  1.000E-04   ABS.PREC. 1.000E-06   MAX. COL.   4\n"
      "  ----------------------------------------------------------------------\n"
      "\n"
      "\n"
      "   STEP     F-CALLS          T              H          USED/AIMED COLUMN\n"
      "\n"
      "\n"
      "     0          0       0.00000D+00      0.00000D+00        0        4\n";
  EXPECT_NE(out.find(header), std::string::npos) << out;
}

}  // namespace
