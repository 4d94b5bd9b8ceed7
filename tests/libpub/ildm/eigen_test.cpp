// The eigen/Schur driver with its ordering function: orders and thresholds, complex pairs, a
// split that would cut a pair, eigenvectors and the decoupling basis of random matrices.
#include "ildm/eigen.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "ildm/bases.hpp"
#include "ildm_fixtures.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace {

using namespace ildmtest;
using cplx = std::complex<double>;

// Drives the eigenvalue and Schur routine pub::ugeevs, its ordering function pub::xelect and the
// front end pub::homevc, and checks their results against the defining matrix equations. drive
// allocates the arrays, runs ugeevs and returns a Result with the transformed matrix, the bases
// and the slow dimension. Tests either use matrices with known eigenvalues or multiply the
// returned bases back onto the input matrix. For real and complex eigenvectors alike, right and
// left turn the packed real storage into complex vectors. Refused options end the process, so
// those cases are run as death tests.
struct Result {
  int info = 0, sdim = 0;
  std::vector<double> wr, wi;
  Mat t, vl, vr, vs;
};

// ugeevs with the system's ordering function and permutation balancing.
Result drive(int n, Mat a, char jobvl, char jobvr, char jobvs, int isort, double thr, int sdim = 0) {
  Result r;
  // Sizes are kept at 1 or more, so the arrays and the leading dimension stay valid even for n =
  // 0.
  const auto nn = static_cast<std::size_t>(std::max(n * n, 1));
  r.wr.assign(static_cast<std::size_t>(std::max(n, 1)), 0.0);
  r.wi = r.wr;
  r.vl.assign(nn, 0.0);
  r.vr.assign(nn, 0.0);
  r.vs.assign(nn, 0.0);
  std::vector<double> scale(r.wr.size()), rce(r.wr.size()), rcv(r.wr.size());
  Work w(std::max(n, 1));
  int ilo = 0, ihi = 0;
  double abnrm = 0.0, s = 0.0, sep = 0.0;
  const int ld = std::max(n, 1);
  // sdim is in-out: 0 leaves the split to the threshold, and a positive value asks for that many
  // leading eigenvalues.
  r.sdim = sdim;
  pub::ugeevs('P', jobvl, jobvr, jobvs, 'N', isort, pub::xelect, r.sdim, thr, n, a.data(), ld, r.wr.data(), r.wi.data(),
              r.vl.data(), ld, r.vr.data(), ld, r.vs.data(), ld, ilo, ihi, scale.data(), abnrm, s, sep, rce.data(),
              rcv.data(), w.work.data(), w.lwork(), w.iwork.data(), 2000, w.bwork.data(), nullptr, nullptr, r.info);
  // ugeevs overwrites a with the transformed matrix. The parameter is a copy, so the caller can
  // still multiply with the original.
  r.t = a;
  return r;
}

Mat diagonal(const std::vector<double>& d) {
  const int n = static_cast<int>(d.size());
  Mat a(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 1; i <= n; ++i) at(a, n, i, i) = d[static_cast<std::size_t>(i - 1)];
  return a;
}

// -1, the pair -2 +- 3i and -10, hidden by a similarity.
Mat with_pair() {
  Mat b = diagonal({-1.0, -2.0, -2.0, -10.0});
  // The middle block with rows (-2, 3) and (-3, -2) has the eigenvalues -2 + 3i and -2 - 3i.
  at(b, 4, 2, 3) = 3.0;
  at(b, 4, 3, 2) = -3.0;
  return similar(4, b);
}

TEST(Ugeevs, ZeroEigenvaluesFirstThenDecreasingRealPartsAndTheThresholdCount) {
  const Result r = drive(4, diagonal({-1.0e-6, -3.0, -1.0e6, 2.0}), 'N', 'N', 'V', 3, -1.0e3);
  ASSERT_EQ(r.info, 0);
  // -1e-6 is treated as zero and goes ahead of 2, although 2 is larger; the rest follow by
  // decreasing real part. Only -1e6 lies below -1e3, which leaves 3 slow ones.
  const std::vector<double> want = {-1.0e-6, 2.0, -3.0, -1.0e6};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(r.wr[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]);
  EXPECT_EQ(r.sdim, 3);
}

TEST(Xelect, ThresholdMirrorsTheFastestGrowingMode) {
  // THR = -1 and a largest real part of 5: THR' = -5, so -4 counts as slow and -6 does not.
  const std::vector<double> wr = {5.0, -4.0, -6.0, -5.0}, wi(4, 0.0);
  std::vector<int> irank(4);
  int nsel = 4, sdim = 0;
  pub::xelect(nsel, 3, sdim, -1.0, wr.data(), wi.data(), 4, nullptr, 1, irank.data(), nullptr, nullptr);
  // 5, -4 and -5 are counted, so an eigenvalue exactly at the mirrored threshold is still slow.
  EXPECT_EQ(sdim, 3);
  // irank[i] is the position eigenvalue i moves to, not the index of the i-th one: -6 goes to
  // place 4 and -5 to place 3.
  EXPECT_EQ(irank, (std::vector<int>{1, 2, 4, 3}));
  // A caller's dimension is kept; ascending ranks put the smallest real part first.
  sdim = 2;
  pub::xelect(nsel, -2, sdim, -1.0, wr.data(), wi.data(), 4, nullptr, 1, irank.data(), nullptr, nullptr);
  EXPECT_EQ(sdim, 2);
  // In ascending order -6 takes place 1, -5 place 2, -4 place 3 and 5 place 4.
  EXPECT_EQ(irank, (std::vector<int>{4, 3, 1, 2}));
}

TEST(Xelect, IllegalOrderingStopsTheRun) {
  const std::vector<double> wr = {1.0}, wi = {0.0};
  std::vector<int> irank(1);
  int nsel = 1, sdim = 0;
  // EXPECT_EXIT runs the call in a child process, so the stop ends only that child and the exit
  // code can be checked.
  EXPECT_EXIT(pub::xelect(nsel, 7, sdim, -1.0, wr.data(), wi.data(), 1, nullptr, 1, irank.data(), nullptr, nullptr),
              ::testing::ExitedWithCode(recio::kExitFault), "");
}

TEST(Ugeevs, ComplexPairStaysTogetherBehindTheSlowerRealEigenvalue) {
  const Result r = drive(4, with_pair(), 'N', 'N', 'V', 3, -1.0e3);
  ASSERT_EQ(r.info, 0);
  EXPECT_NEAR(r.wr[0], -1.0, 1e-10);
  // The imaginary part of a real eigenvalue has to be exactly 0, because right() and left() tell
  // real from complex by comparing with 0.0.
  EXPECT_EQ(r.wi[0], 0.0);
  EXPECT_NEAR(r.wr[1], -2.0, 1e-10);
  // Within a pair the member with the positive imaginary part comes first; right() and left() rely
  // on that order.
  EXPECT_NEAR(r.wi[1], 3.0, 1e-10);
  EXPECT_NEAR(r.wr[2], -2.0, 1e-10);
  EXPECT_NEAR(r.wi[2], -3.0, 1e-10);
  EXPECT_NEAR(r.wr[3], -10.0, 1e-10);
  // The Schur vectors still transform the matrix into the returned form.
  const Mat a = with_pair();
  // The Schur vectors are orthogonal, so their transpose serves as the inverse in vs^T * a * vs =
  // t.
  Mat vst(16);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) at(vst, 4, i, j) = at(r.vs, 4, j, i);
  const Mat t = multiply(4, multiply(4, vst, a), r.vs);
  for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(t[k], r.t[k], 1e-10);
}

TEST(Ugeevs, DecouplingSplitThatWouldCutAPairMovesThePairToTheFastSide) {
  const int n = 4;
  const Mat a = with_pair();
  const Result r = drive(n, a, 'N', 'N', 'I', 3, -1.0e3, 2);
  ASSERT_EQ(r.info, 0);
  // A split at 2 would take -1 and one member of the pair. A real basis cannot separate the two,
  // so the slow dimension drops to 1.
  EXPECT_EQ(r.sdim, 1);
  // vl = vr^-1 and vr^-1 * a * vr = diag(T11, T22) with T11 of order 1.
  const Mat one = multiply(n, r.vl, r.vr);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(at(one, n, i, j), i == j ? 1.0 : 0.0, 1e-12);
  const Mat d = multiply(n, multiply(n, r.vl, a), r.vr);
  EXPECT_NEAR(at(d, n, 1, 1), -1.0, 1e-10);
  // Row 1 and column 1 have to vanish outside the diagonal; a merely triangular form would leave
  // the row filled.
  for (int j = 2; j <= n; ++j) {
    EXPECT_NEAR(at(d, n, 1, j), 0.0, 1e-10);
    EXPECT_NEAR(at(d, n, j, 1), 0.0, 1e-10);
  }
}

int select_calls = 0;
void counting_select(int& nsel, int isort, int& sdim, double thr, const double* wr, const double* wi, int n,
                     const double* vs, int ldvs, int* irank, const void* u1, const void* u2) {
  // Counting before forwarding shows whether the ordering function was reached at all, without
  // changing its result.
  ++select_calls;
  pub::xelect(nsel, isort, sdim, thr, wr, wi, n, vs, ldvs, irank, u1, u2);
}

TEST(Ugeevs, EmptyMatrixReturnsAtOnce) {
  double a = 0.0, wr = 0.0, wi = 0.0, vl = 0.0, vr = 0.0, vs = 0.0, sc = 0.0, rce = 0.0, rcv = 0.0, abn = 0.0, s = 0.0,
         sep = 0.0;
  std::vector<double> work(10);
  // info starts at -5, so the later check for 0 proves that the routine set it even with nothing
  // to compute.
  int iwork = 0, ilo = 0, ihi = 0, sdim = 0, info = -5;
  pub::Logical bwork = 0;
  select_calls = 0;
  pub::ugeevs('P', 'N', 'N', 'I', 'N', 3, counting_select, sdim, -1.0, 0, &a, 1, &wr, &wi, &vl, 1, &vr, 1, &vs, 1, ilo,
              ihi, &sc, abn, s, sep, &rce, &rcv, work.data(), 10, &iwork, 1, &bwork, nullptr, nullptr, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(sdim, 0);
  EXPECT_EQ(select_calls, 0);
}

// Complex eigenvector k of the returned vectors: columns of vr, rows of vl (conjugated for a pair's
// second member).
std::vector<cplx> right(const Result& r, int n, int k) {
  std::vector<cplx> v(static_cast<std::size_t>(n));
  // A pair takes two neighbouring columns, the real part first and then the imaginary part. For a
  // pair at 2 and 3, k = 2 reads columns 2 and 3 as re + i*im, and k = 3 reads the same columns as
  // re - i*im.
  const double wi = r.wi[static_cast<std::size_t>(k - 1)];
  for (int i = 1; i <= n; ++i) {
    if (wi == 0.0)
      v[static_cast<std::size_t>(i - 1)] = at(r.vr, n, i, k);
    else if (wi > 0.0)
      v[static_cast<std::size_t>(i - 1)] = cplx(at(r.vr, n, i, k), at(r.vr, n, i, k + 1));
    else
      v[static_cast<std::size_t>(i - 1)] = cplx(at(r.vr, n, i, k - 1), -at(r.vr, n, i, k));
  }
  return v;
}
std::vector<cplx> left(const Result& r, int n, int k) {
  std::vector<cplx> u(static_cast<std::size_t>(n));
  // The same packing as in right(), but along rows: a pair at 2 and 3 is read from rows 2 and 3 of
  // vl.
  const double wi = r.wi[static_cast<std::size_t>(k - 1)];
  for (int j = 1; j <= n; ++j) {
    if (wi == 0.0)
      u[static_cast<std::size_t>(j - 1)] = at(r.vl, n, k, j);
    else if (wi > 0.0)
      u[static_cast<std::size_t>(j - 1)] = cplx(at(r.vl, n, k, j), at(r.vl, n, k + 1, j));
    else
      u[static_cast<std::size_t>(j - 1)] = cplx(at(r.vl, n, k - 1, j), -at(r.vl, n, k, j));
  }
  return u;
}

TEST(Ugeevs, RandomMatricesGiveBiorthogonalUnitEigenvectors) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // Seeds 1 to 6 give the odd orders 5, 7, 9, 11, 13 and 15; a real matrix of odd order has at
    // least one real eigenvalue.
    const int n = 3 + static_cast<int>(seed) * 2;
    const Mat a = random_matrix(n, seed);
    const Result r = drive(n, a, 'V', 'V', 'V', 3, -1.0e3);
    ASSERT_EQ(r.info, 0) << seed;
    for (int k = 1; k <= n; ++k) {
      const cplx lam(r.wr[static_cast<std::size_t>(k - 1)], r.wi[static_cast<std::size_t>(k - 1)]);
      const auto v = right(r, n, k), u = left(r, n, k);
      double nv = 0.0, nu = 0.0;
      for (int i = 0; i < n; ++i) {
        // std::norm is the squared modulus, so nv and nu are squared lengths and should come to 1.
        nv += std::norm(v[static_cast<std::size_t>(i)]);
        nu += std::norm(u[static_cast<std::size_t>(i)]);
        // A v = lambda v and u^H A = lambda u^H.
        cplx av = 0.0, ua = 0.0;
        for (int j = 0; j < n; ++j) {
          av += at(a, n, i + 1, j + 1) * v[static_cast<std::size_t>(j)];
          // Component i of u^H * A runs down column i of a, hence the swapped indices compared
          // with the line above.
          ua += std::conj(u[static_cast<std::size_t>(j)]) * at(a, n, j + 1, i + 1);
        }
        EXPECT_LT(std::abs(av - lam * v[static_cast<std::size_t>(i)]), 1e-11) << seed << " " << k;
        EXPECT_LT(std::abs(ua - lam * std::conj(u[static_cast<std::size_t>(i)])), 1e-11) << seed << " " << k;
      }
      EXPECT_NEAR(nv, 1.0, 1e-13);
      EXPECT_NEAR(nu, 1.0, 1e-13);
      // Left and right eigenvectors of different eigenvalues are orthogonal; of the same not.
      for (int m = 1; m <= n; ++m) {
        // d is u^H * w. It has to vanish for different eigenvalues; for the same one it stays
        // clear of 0, since the left and right vectors of a simple eigenvalue are never
        // orthogonal.
        const auto w = right(r, n, m);
        cplx d = 0.0;
        for (int i = 0; i < n; ++i) d += std::conj(u[static_cast<std::size_t>(i)]) * w[static_cast<std::size_t>(i)];
        if (m == k)
          EXPECT_GT(std::abs(d), 1e-3) << seed;
        else
          EXPECT_LT(std::abs(d), 1e-11) << seed << " " << k << " " << m;
      }
    }
  }
}

TEST(Ugeevs, RandomMatricesAreBlockDiagonalInTheDecouplingBasis) {
  for (unsigned seed = 11; seed <= 16; ++seed) {
    // Seeds 11 to 16 give the orders 6, 8, 10, 12, 4 and 6.
    const int n = 4 + static_cast<int>(seed % 5) * 2;
    const Mat a = random_matrix(n, seed, -0.5);
    for (int want = 0; want <= n; want += 2) {
      Result r = drive(n, a, 'N', 'N', 'I', 3, -1.0e3, want);
      ASSERT_EQ(r.info, 0) << seed;
      // With want = 0 the threshold chooses the dimension, so there is no request to compare with.
      // Otherwise it may fall by at most 1, when the split would cut a pair.
      if (want > 0) {
        ASSERT_LE(r.sdim, want);
        ASSERT_GE(r.sdim, want - 1);
      }
      // The checks use the returned dimension rather than want. With k = 0 or k = n there is no
      // off-diagonal block and the loops below do nothing.
      const int k = r.sdim;
      const Mat one = multiply(n, r.vl, r.vr);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) ASSERT_NEAR(at(one, n, i, j), i == j ? 1.0 : 0.0, 1e-10) << seed;
      const Mat d = multiply(n, multiply(n, r.vl, a), r.vr);
      for (int i = 1; i <= k; ++i)
        for (int j = k + 1; j <= n; ++j) {
          EXPECT_NEAR(at(d, n, i, j), 0.0, 1e-9) << seed << " k=" << k;
          EXPECT_NEAR(at(d, n, j, i), 0.0, 1e-9) << seed << " k=" << k;
        }
      // The leading block holds the first k eigenvalues: its trace is their sum.
      double trace = 0.0, sum = 0.0;
      // Summing only the real parts is enough: the split never cuts a pair, so the imaginary parts
      // in the block cancel.
      for (int i = 1; i <= k; ++i) {
        trace += at(d, n, i, i);
        sum += r.wr[static_cast<std::size_t>(i - 1)];
      }
      EXPECT_NEAR(trace, sum, 1e-9);
    }
  }
}

TEST(Ugeevs, IsolatedEigenvaluesOfThePermutationAreOrderedAndDecoupled) {
  // Row 2 and column 4 isolate eigenvalues that the balancing permutes aside.
  const int n = 5;
  Mat a = random_matrix(n, 99);
  for (int j = 1; j <= n; ++j)
    if (j != 2) at(a, n, 2, j) = 0.0;
  // With the rest of row 2 zero, -7 is an eigenvalue whatever the other entries are; the zero
  // column 4 does the same for 3.
  at(a, n, 2, 2) = -7.0;
  for (int i = 1; i <= n; ++i)
    if (i != 4) at(a, n, i, 4) = 0.0;
  at(a, n, 4, 4) = 3.0;
  Result r = drive(n, a, 'N', 'N', 'I', 3, -1.0e3, 3);
  ASSERT_EQ(r.info, 0);
  // 3 was at position 4 of the matrix, so finding it first shows that an isolated eigenvalue takes
  // part in the ordering too.
  EXPECT_NEAR(r.wr[0], 3.0, 1e-12);
  const int k = r.sdim;
  const Mat d = multiply(n, multiply(n, r.vl, a), r.vr);
  for (int i = 1; i <= k; ++i)
    for (int j = k + 1; j <= n; ++j) {
      EXPECT_NEAR(at(d, n, i, j), 0.0, 1e-10);
      EXPECT_NEAR(at(d, n, j, i), 0.0, 1e-10);
    }
}

using Homevc = testsupport::InTempDir;

TEST_F(Homevc, PrintLevelOneWritesTheEigenvalues) {
  // Connecting the listing unit to a file lets the test read back what would otherwise go to
  // standard output.
  recio::open(units::kListing, "listing.txt", recio::OpenStatus::Replace);
  double a = -1.0, wr = 0.0, wi = 0.0, vl = 0.0, vr = 0.0, vs = 0.0, s = 0.0, sep = 0.0;
  Work w(1);
  // info carries the print level in and the status out; the 1 asks for the eigenvalue listing, and
  // 0 is expected back.
  int sdim = 0, info = 1;
  pub::homevc(0, 1, &a, 1, sdim, -1.0, 'D', 'T', &wr, &wi, &vl, 1, &vr, 1, &vs, 1, s, sep, w.work.data(), w.lwork(),
              w.iwork.data(), 10, w.bwork.data(), 1, nullptr, nullptr, 6, info);
  // The unit has to be closed before the file is read, so that the two lines are complete.
  recio::close(units::kListing);
  EXPECT_EQ(info, 0);
  const auto l = lines("listing.txt");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "  Computed eigenvalues");
  EXPECT_EQ(l[1], "  -1.0000000E+00 + i *  0.0000000E+00");
}

TEST(HomevcDeath, IllegalOptionsStopTheRun) {
  Mat a = diagonal({-1.0, -2.0});
  std::vector<double> wr(2), wi(2), vl(4), vr(4), vs(4);
  double s = 0.0, sep = 0.0;
  Work w(2);
  // sdim and info are local to the lambda, so each death test starts from fresh values.
  auto call = [&](int job, char dir, char zev) {
    int sdim = 0, info = 0;
    pub::homevc(job, 2, a.data(), 2, sdim, -1.0, dir, zev, wr.data(), wi.data(), vl.data(), 2, vr.data(), 2, vs.data(),
                2, s, sep, w.work.data(), w.lwork(), w.iwork.data(), 10, w.bwork.data(), 2, nullptr, nullptr, 6, info);
  };
  EXPECT_EXIT(call(2, 'D', 'T'), ::testing::ExitedWithCode(recio::kExitFault), "");
  EXPECT_EXIT(call(1, 'X', 'T'), ::testing::ExitedWithCode(recio::kExitFault), "");
  // The decoupling basis needs an ordering: argument error of the driver.
  EXPECT_EXIT(call(1, 'N', 'N'), ::testing::ExitedWithCode(recio::kExitFault), "");
}

}  // namespace
