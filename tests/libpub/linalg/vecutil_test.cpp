/*
 * Checks the small vector, matrix and text helpers of the pub library against results worked out
 * by hand. The test bodies keep their data in local vectors, so they need no order among
 * themselves. Table-driven tests run a loop over cases and print a name or the inputs on a
 * mismatch. Strided calls pass a count, a pointer and an increment. Counts of zero or below are
 * tried along with ordinary ones and must yield 0 or leave the target as it was.
 */
#include "linalg/vecutil.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using pub::idmax;
using pub::idmin;
using pub::indmax;
using pub::indmin;

// The function pointer lets four routines share one table. The expected value is a 1-based
// position among the visited elements, not an index into x, and 0 when n is not positive. With
// stride 2 over {1, 9, 3, 9, 2} the visit is 1, 3, 2, so the maximum 3 gives 2 although it sits at
// x[2].
struct PosCase {
  int (*fn)(int, const double*, int);
  const char* name;
  int n;
  std::vector<double> x;
  int inc;
  int expected;
};

TEST(VecUtil, ExtremePositions) {
  const std::vector<PosCase> cases = {
      {indmax, "indmax tie keeps first", 3, {1, 5, 5}, 1, 2},
      {indmin, "indmin tie keeps first", 3, {2, 1, 1}, 1, 2},
      {indmax, "indmax stride 2 visits 1,3,2", 3, {1, 9, 3, 9, 2}, 2, 2},
      {indmin, "indmin stride 2 visits 1,3,2", 3, {1, 9, 3, 9, 2}, 2, 1},
      {idmax, "idmax tie keeps first", 4, {-1, 7, 0, 7}, 1, 2},
      {idmin, "idmin negative values", 4, {-1, 7, -3, -3}, 1, 3},
      {idmax, "n = 1", 1, {4}, 1, 1},
      {idmin, "n = 1", 1, {4}, 1, 1},
      {indmax, "n = 0", 0, {4}, 1, 0},
      {idmin, "n < 0", -2, {4}, 1, 0},
      {idmax, "last element", 5, {1, 2, 3, 4, 5}, 1, 5},
      {idmin, "last element", 5, {5, 4, 3, 2, 1}, 1, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.n, c.x.data(), c.inc), c.expected) << c.name;
}

TEST(VecUtil, ExtremeValues) {
  const std::vector<double> x = {3, -8, 11, 0.5, 11, -2};
  EXPECT_EQ(pub::dvamax(6, x.data(), 1), 11.0);
  EXPECT_EQ(pub::dvamin(6, x.data(), 1), -8.0);
  EXPECT_EQ(pub::dvamax(3, x.data(), 2), 11.0);   // 3, 11, 11
  EXPECT_EQ(pub::dvamin(2, x.data() + 1, 3), -8.0);  // -8, 11
  EXPECT_EQ(pub::dvamax(0, x.data(), 1), 0.0);
  EXPECT_EQ(pub::dvamin(0, x.data(), 1), 0.0);

  // All values are negative, so a maximum search that began from 0 instead of from the first
  // element would wrongly return 0. Zero is the result just for an empty range.
  const std::vector<float> s = {-1.5f, -7.25f, -0.5f};
  EXPECT_EQ(pub::vamax(3, s.data(), 1), -0.5f);
  EXPECT_EQ(pub::vamin(3, s.data(), 1), -7.25f);
  EXPECT_EQ(pub::vamax(0, s.data(), 1), 0.0f);
  EXPECT_EQ(pub::vamin(-1, s.data(), 1), 0.0f);
}

TEST(VecUtil, CopiesFollowTheIncrementConvention) {
  // Negative increment: start at (1-N)*INC+1, so the source is read backwards.
  const std::vector<int> ix = {1, 2, 3};
  std::vector<int> iy(3, 0);
  // For N = 3 and increment -1 the start is (1-3)*(-1)+1 = 3, so positions 3, 2, 1 of ix go to
  // positions 1, 2, 3 of iy.
  pub::icopy(3, ix.data(), -1, iy.data(), 1);
  EXPECT_EQ(iy, (std::vector<int>{3, 2, 1}));

  // The -1.0 filler marks the gaps between strided targets, so a write to a skipped position shows
  // up in the comparison.
  std::vector<double> dy(6, -1.0);
  pub::idcopy(3, ix.data(), 1, dy.data(), 2);
  EXPECT_EQ(dy, (std::vector<double>{1, -1, 2, -1, 3, -1}));

  dy.assign(6, -1.0);
  pub::idcopy(3, ix.data(), 1, dy.data(), -2);  // positions 5, 3, 1 get 1, 2, 3
  EXPECT_EQ(dy, (std::vector<double>{3, -1, 2, -1, 1, -1}));

  const std::vector<float> sx = {0.1f, 2.5f};
  std::vector<double> d2(2);
  pub::sdcopy(2, sx.data(), 1, d2.data(), 1);
  // Widening keeps the rounding error of 0.1f, so the result is not the double 0.1. The
  // expectation takes the same cast, while 2.5 is exact in both types.
  EXPECT_EQ(d2[0], static_cast<double>(0.1f));
  EXPECT_EQ(d2[1], 2.5);

  // The 1e-12 is far below the float spacing near 1, about 1.2e-7, so that element must round to
  // 1.0f. The target increment -1 then stores the three values in reverse.
  const std::vector<double> dx = {0.1, 1.0 + 1e-12, 4.0};
  std::vector<float> sy(3);
  pub::dscopy(3, dx.data(), 1, sy.data(), -1);
  EXPECT_EQ(sy, (std::vector<float>{4.0f, 1.0f, 0.1f}));

  // Counts of 0 and -3 must both return before touching the target, hence the unchanged sevens.
  iy.assign(3, 7);
  pub::icopy(0, ix.data(), 1, iy.data(), 1);
  pub::icopy(-3, ix.data(), 1, iy.data(), 1);
  EXPECT_EQ(iy, (std::vector<int>{7, 7, 7}));
}

TEST(VecUtil, Fills) {
  std::vector<double> x(7, 0.0);
  pub::scavec(3, 2.5, x.data(), 3);
  EXPECT_EQ(x, (std::vector<double>{2.5, 0, 0, 2.5, 0, 0, 2.5}));
  x.assign(7, 0.0);
  pub::scavec(3, -1.0, x.data(), -3);  // same positions, reverse order
  EXPECT_EQ(x, (std::vector<double>{-1, 0, 0, -1, 0, 0, -1}));
  x.assign(7, 0.0);
  pub::vfill(4, x.data(), 9.0);
  EXPECT_EQ(x, (std::vector<double>{9, 9, 9, 9, 0, 0, 0}));
  pub::vfill(0, x.data(), 1.0);
  pub::scavec(-1, 1.0, x.data(), 1);
  EXPECT_EQ(x, (std::vector<double>{9, 9, 9, 9, 0, 0, 0}));

  std::vector<int> ix(5, 0);
  // The arguments are count, value, array and increment: three fours land at positions 1, 3 and 5.
  pub::iinive(3, 4, ix.data(), 2);
  EXPECT_EQ(ix, (std::vector<int>{4, 0, 4, 0, 4}));
  ix.assign(5, 0);
  // With N = 2 and increment -4 the start is (1-2)*(-4)+1 = 5, then position 1. A start at
  // position 1 would step out in front of the array.
  pub::iinive(2, 1, ix.data(), -4);
  EXPECT_EQ(ix, (std::vector<int>{1, 0, 0, 0, 1}));
}

TEST(VecUtil, SumsAndNorms) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(pub::dsum(6, x.data(), 1), 21.0);
  EXPECT_EQ(pub::dsum(3, x.data(), 2), 9.0);
  EXPECT_EQ(pub::dsum(0, x.data(), 1), 0.0);

  const std::vector<double> y = {1, 0, 3, 0, 0, 0};
  // The differences are 0, 2, 0, 4, 5, 6. The result is the plain sum of their squares, 81, with
  // neither a root nor a division by N.
  EXPECT_EQ(pub::difno(6, x.data(), 1, y.data(), 1), 4.0 + 16 + 25 + 36);
  EXPECT_EQ(pub::difno(0, x.data(), 1, y.data(), 1), 0.0);
  // x visited as 1,3,5; y with -1 visits y(3), y(2), y(1) = 3, 0, 1
  EXPECT_EQ(pub::difno(3, x.data(), 2, y.data(), -1), 4.0 + 9 + 16);

  const std::vector<double> r = {3, -4};
  // Root mean square: (9 + 16) / 2 = 12.5 under the root.
  EXPECT_DOUBLE_EQ(pub::ovnorm(2, r.data()), std::sqrt(12.5));
  const std::vector<double> w = {3, 2};
  // The weights divide: 3/3 = 1 and -4/2 = -2, so (1 + 4) / 2 = 2.5 under the root.
  EXPECT_DOUBLE_EQ(pub::wvnorm(2, r.data(), w.data()), std::sqrt(2.5));
}

TEST(VecUtil, Scadif) {
  struct Case {
    std::vector<double> x, y;
    double scmin, expected;
  };
  // Each difference is divided by the larger of |Y| and SCMIN. In the last case 2/2 = 1 and
  // 0.1/0.5 = 0.2, and the root is taken of 1 + 0.04.
  const std::vector<Case> cases = {
      {{0}, {0.5}, 1.0, 0.5},            // |Y| below SCMIN: divided by SCMIN
      {{1}, {4}, 1.0, 0.75},             // |Y| above SCMIN: relative
      {{0, 0}, {-2, 0.1}, 0.5, std::sqrt(1.0 + 0.04)},  // not divided by N
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(pub::scadif(static_cast<int>(c.x.size()), c.x.data(), c.y.data(), c.scmin), c.expected);
  // With N = 0 the arrays must not be read, which is why null pointers can be passed here.
  EXPECT_EQ(pub::scadif(0, nullptr, nullptr, 1.0), 0.0);
}

TEST(VecUtil, Difnor) {
  // The -1 values prove that the four norms are written even when they are zero. The indices 77
  // and 88 prove the opposite for irel and iabs: with no difference found, they keep what the
  // caller had.
  double relrms = -1, relmax = -1, absrms = -1, absmax = -1;
  int irel = 77, iabs = 88;
  const std::vector<double> y = {10, 0.1, -2};
  pub::difnor(3, y.data(), 3, y.data(), 3, 1.0, relrms, relmax, irel, absrms, absmax, iabs);
  EXPECT_EQ(relrms, 0.0);
  EXPECT_EQ(relmax, 0.0);
  EXPECT_EQ(absrms, 0.0);
  EXPECT_EQ(absmax, 0.0);
  EXPECT_EQ(irel, 77);
  EXPECT_EQ(iabs, 88);

  // d = (2, 0.5, 2); s = (10, 1, 2); r = (0.2, 0.5, 1.0)
  const std::vector<double> x = {8, 0.6, 0};
  // The scales equal the larger of |y| and 1.0, so 0.1 is lifted to 1 and the relative difference
  // there stays 0.5. The largest relative and absolute differences fall on different elements,
  // which keeps irel and iabs from being confused.
  pub::difnor(3, x.data(), 3, y.data(), 3, 1.0, relrms, relmax, irel, absrms, absmax, iabs);
  EXPECT_DOUBLE_EQ(relrms, std::sqrt((0.04 + 0.25 + 1.0) / 3));
  EXPECT_DOUBLE_EQ(relmax, 1.0);
  EXPECT_EQ(irel, 3);
  EXPECT_DOUBLE_EQ(absrms, std::sqrt((4 + 0.25 + 4) / 3));
  EXPECT_DOUBLE_EQ(absmax, 2.0);
  EXPECT_EQ(iabs, 1);  // tie between 1 and 3 keeps the first
}

TEST(VecUtil, Diamat) {
  const int lda = 3;
  std::vector<double> a(lda * 2, 5.0);
  const std::vector<double> d = {1, 2};
  // The leading dimension 3 exceeds the order 2, so each stored column has one element beyond the
  // matrix. Off-diagonal elements inside the 2x2 block are set to 0.
  pub::diamat(2, d.data(), a.data(), lda);
  EXPECT_EQ(a, (std::vector<double>{1, 0, 5, 0, 2, 5}));  // row 3 lies outside and keeps its values
}

TEST(VecUtil, Drmmrm) {
  // A 2x3, B 3x2 by columns; A*B = [[4, 6], [12, 19]].
  const std::vector<double> a = {1, 2, 0, 1, 1, 3};  // [[1 0 1],[2 1 3]]
  const std::vector<double> b = {1, 1, 3, 2, 3, 4};  // [[1 2],[1 3],[3 4]]
  const std::vector<double> ab = {4, 12, 6, 19};
  struct Case {
    int mode;
    double c0, sign;
  };
  for (const Case& c : {Case{0, 100.0, 0.0}, Case{-1, 100.0, -1.0}, Case{2, 100.0, 1.0}}) {
    // Starting from 100 separates the modes. For the first element, where A*B is 4, mode 0
    // overwrites and gives 4, mode -1 subtracts and gives 96, and mode 2 adds and gives 104.
    std::vector<double> cm(4, c.c0);
    pub::drmmrm(2, 3, 2, a.data(), b.data(), cm.data(), c.mode);
    for (int i = 0; i < 4; ++i) {
      const double want = c.mode == 0 ? ab[i] : c.c0 + c.sign * ab[i];
      EXPECT_DOUBLE_EQ(cm[i], want) << "mode " << c.mode << " element " << i;
    }
  }
}

TEST(VecUtil, RoundingUnits) {
  EXPECT_EQ(pub::dround(), 2.220446049250313e-16);
  EXPECT_EQ(pub::dround(), std::ldexp(1.0, -52));
  EXPECT_EQ(pub::sround(), 1.1920928955078125e-07);
}

TEST(VecUtil, Equsym) {
  struct Case {
    int n;
    std::string a, b;
    bool expected;
  };
  const std::vector<Case> cases = {
      {3, "Abc", "aBCd", true},
      {3, "abc", "abd", false},
      {4, "Abc", "aBCd", false},       // 4th position: blank against 'd'
      {0, "x", "y", true},
      {-1, "x", "y", true},
      {8, "H2O     ", "h2o", true},    // a short text counts as blank-padded
      {2, "1a", "1A", true},
      {1, "[", "{", false},           // not letters: must be identical
      {1, "@", "`", false},
      {1, "]", "}", false},           // codes 32 apart that are no letters
      {1, "^", "~", false},
      {1, "_", "\x7f", false},
      {1, "\xe4", "\xc4", false},     // Latin-1 bytes are compared as they are
      {2, "zA", "Za", true},
      {4, "END ", "end ", true},
      {4, "ENDX", "END ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pub::equsym(c.n, c.a, c.b), c.expected) << c.n << " '" << c.a << "' '" << c.b << "'";
}

TEST(VecUtil, Olsame) {
  struct Case {
    std::string a, b;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"a", "A", true},   // lower in CA matches capital in CB
      {"A", "a", false},  // not the other way round
      {"Q", "Q", true},
      {"ab", "Ax", true},  // only the first characters count
      {"b", "A", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pub::olsame(c.a, c.b), c.expected) << c.a << " " << c.b;
}

}  // namespace
