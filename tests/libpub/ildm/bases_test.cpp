// Ordered bases of a Jacobian: slow dimension from the threshold, the slow projector, fixed
// dimensions and the basis update.
#include "ildm/bases.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "ildm_fixtures.hpp"

namespace {

using namespace ildmtest;

// Checks the slow and fast bases that pub::egvrou builds from a Jacobian, and the inverse and
// transpose that pub::updbas forms. The egvrou wrapper passes a requested slow dimension in and
// returns the one used, together with the eigenvalues, both bases and the slow projector vs. The
// matrices are built from chosen eigenvalues, so the expected projector is known beforehand.
struct Split {
  int nslow = 0, info = 0;
  std::vector<double> wr, wi;
  Mat vr, vl, vs;
};

// a is taken by value, so the routine may overwrite it while the test keeps its own matrix. nslow
// = 0 leaves the split to thr.
Split egvrou(int n, Mat a, int nslow, double thr) {
  Split r;
  r.nslow = nslow;
  r.wr.assign(static_cast<std::size_t>(n), 0.0);
  r.wi = r.wr;
  // The fill value -9 makes entries the routine did not write show up in the comparisons.
  r.vr.assign(static_cast<std::size_t>(n * n), -9.0);
  r.vl = r.vr;
  r.vs = r.vr;
  Work w(n);
  pub::egvrou(n, r.nslow, thr, a.data(), n, r.vr.data(), n, r.vl.data(), n, r.vs.data(), n, r.wr.data(), r.wi.data(),
              w.lwork(), w.work.data(), 2000, w.iwork.data(), n, w.bwork.data(), r.info);
  return r;
}

TEST(Egvrou, ThresholdGivesTwoSlowDirectionsAndTheirProjector) {
  Mat a(9, 0.0);
  at(a, 3, 1, 1) = 0.0;
  at(a, 3, 2, 2) = -10.0;
  at(a, 3, 3, 3) = -1.0e7;
  const Split r = egvrou(3, a, 0, -1.0e3);
  ASSERT_EQ(r.info, 0);
  EXPECT_EQ(r.nslow, 2);
  EXPECT_EQ(r.wr, (std::vector<double>{0.0, -10.0, -1.0e7}));
  // The eigenvectors of a diagonal matrix are the unit vectors, so the projector onto the first
  // two is diag(1, 1, 0).
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(r.vs, 3, i, j), (i == j && i < 3) ? 1.0 : 0.0, 1e-14);
}

TEST(Egvrou, ProjectorOfAHiddenSplitKeepsSlowAndRemovesFastDirections) {
  const int n = 4;
  Mat b(16, 0.0);
  at(b, n, 1, 1) = -1.0;
  at(b, n, 2, 2) = -50.0;
  at(b, n, 3, 3) = -1.0e5;
  at(b, n, 4, 4) = -3.0e6;
  // The diagonal of b already runs from slow to fast, so columns 1 and 2 of s are the slow
  // eigenvectors and 3 and 4 the fast ones.
  const Mat s = random_matrix(n, 5, 3.0);
  const Mat a = multiply(n, multiply(n, s, b), inverse(n, s));
  const Split r = egvrou(n, a, 0, -1.0e3);
  ASSERT_EQ(r.info, 0);
  EXPECT_EQ(r.nslow, 2);
  // P*P = P, P*s_k = s_k for the slow eigenvectors, 0 for the fast ones.
  const Mat pp = multiply(n, r.vs, r.vs);
  for (std::size_t k = 0; k < pp.size(); ++k) EXPECT_NEAR(pp[k], r.vs[k], 1e-9);
  const Mat ps = multiply(n, r.vs, s);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(at(ps, n, i, j), j <= 2 ? at(s, n, i, j) : 0.0, 1e-8);
}

TEST(Egvrou, EverySlowOrNoneSlow) {
  Mat a(9, 0.0);
  at(a, 3, 1, 1) = -1.0e4;
  at(a, 3, 2, 2) = -1.0e5;
  at(a, 3, 3, 3) = -1.0e6;
  // All below the threshold: nothing slow, the zero projector, vl = vr^-1 still.
  const Split none = egvrou(3, a, 0, -1.0e3);
  ASSERT_EQ(none.info, 0);
  EXPECT_EQ(none.nslow, 0);
  EXPECT_EQ(maxabs(none.vs), 0.0);
  const Mat one = multiply(3, none.vl, none.vr);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(one, 3, i, j), i == j ? 1.0 : 0.0, 1e-14);
  // A fixed dimension of n: the identity.
  const Split all = egvrou(3, a, 3, -1.0e3);
  ASSERT_EQ(all.info, 0);
  // The requested 3 overrides the threshold, which gave 0 slow directions for the same matrix
  // above.
  EXPECT_EQ(all.nslow, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(all.vs, 3, i, j), i == j ? 1.0 : 0.0, 1e-14);
}

TEST(Updbas, InverseTransposeAndRefusal) {
  const Mat s = {2.0, 1.0, 0.0, 4.0};  // columns (2,1), (0,4)
  Mat r(4);
  std::vector<double> work(2);
  std::vector<int> iw(2);
  int ierr = -1;
  pub::updbas(0, 2, r.data(), s.data(), work.data(), iw.data(), ierr);
  EXPECT_EQ(ierr, 0);
  // The inverse has the rows (0.5, 0) and (-0.125, 0.25); entry (2,1) of the product is -0.125*2 +
  // 0.25*1 = 0.
  const Mat one = multiply(2, r, s);
  EXPECT_NEAR(at(one, 2, 1, 1), 1.0, 1e-15);
  EXPECT_NEAR(at(one, 2, 2, 1), 0.0, 1e-15);
  pub::updbas(1, 2, r.data(), s.data(), work.data(), iw.data(), ierr);
  // Storage is by columns, so the transpose with columns (2,0) and (1,4) reads 2, 0, 1, 4.
  EXPECT_EQ(r, (Mat{2.0, 0.0, 1.0, 4.0}));
  // The second column is twice the first, so the determinant 1*4 - 2*2 is 0 and the inverse has to
  // be refused with 2. An unknown mode gives 1 instead.
  const Mat singular = {1.0, 2.0, 2.0, 4.0};
  pub::updbas(0, 2, r.data(), singular.data(), work.data(), iw.data(), ierr);
  EXPECT_EQ(ierr, 2);
  pub::updbas(3, 2, r.data(), s.data(), work.data(), iw.data(), ierr);
  EXPECT_EQ(ierr, 1);
}

}  // namespace
