// The block-tridiagonal factorisation with the pivot blocks kept as LU factors (orders above 64,
// interchange words given).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "linalg/block_tridiag.hpp"
#include "linalg/linsol.hpp"
#include "linalg/spread.hpp"
#include "linsys_fixtures.hpp"

namespace {

using namespace linsys_fixtures;

using Ints = std::vector<int>;

// Whether some block row's interchanges move a row (the LU factors were taken).
bool interchanged(const Ints& ipvt, int nb) {
  for (std::size_t i = 0; i < ipvt.size(); ++i)
    if (ipvt[i] != static_cast<int>(i % static_cast<std::size_t>(nb)) + 1) return true;
  return false;
}

// A system whose first pivot block has a zero leading entry and leading minors of both signs:
// weakly dominant diagonal, so the factors need their interchanges.
BlockTri hard_blocktri(int nb, int nblk, Rng& rng) {
  BlockTri bt = random_blocktri(nb, nblk, rng, 0.5 * nb);
  bt.blk(1, 2)[0] = 0.0;
  return bt;
}

struct LuCase {
  int nb, nblk, split;  // split 0: from the first row
};

class BlockTridiagLu : public ::testing::TestWithParam<LuCase> {};

// Factors and solves: the solution of the assembled system to rounding, the same again with the
// same factors, layer 1 kept where the elimination runs downwards.
TEST_P(BlockTridiagLu, SolvesTheAssembledSystem) {
  const LuCase c = GetParam();
  Rng rng(100 + c.nb + c.nblk + c.split);
  const BlockTri orig = hard_blocktri(c.nb, c.nblk, rng);
  const Dense d = assemble(orig);
  BlockTri bt = orig;
  Ints ipvt(static_cast<std::size_t>(c.nb) * c.nblk, -7);
  int info = -1;
  if (c.split == 0) {
    pub::dgtfa(c.nblk, c.nb, bt.t.data(), info, ipvt.data());
  } else {
    pub::dgtfa_both_ends(c.nblk, c.nb, c.split, bt.t.data(), info, ipvt.data());
  }
  ASSERT_EQ(info, 0);
  EXPECT_TRUE(interchanged(ipvt, c.nb));
  const int down = c.split == 0 ? c.nblk : c.split + 1;
  for (int k = 2; k <= down; ++k)
    EXPECT_EQ(std::memcmp(bt.blk(k, 1), orig.blk(k, 1), sizeof(double) * c.nb * c.nb), 0) << k;
  for (int rhs = 0; rhs < 2; ++rhs) {
    const Vec xs = rng.vec(d.n);
    Vec b = d.mul(xs), again = b;
    if (c.split == 0) {
      pub::dgtsl(c.nblk, c.nb, bt.t.data(), b.data(), ipvt.data());
      pub::dgtsl(c.nblk, c.nb, bt.t.data(), again.data(), ipvt.data());
    } else {
      pub::dgtsl_both_ends(c.nblk, c.nb, c.split, bt.t.data(), b.data(), ipvt.data());
      pub::dgtsl_both_ends(c.nblk, c.nb, c.split, bt.t.data(), again.data(), ipvt.data());
    }
    EXPECT_LT(max_abs_diff(b, xs), 1e-10);
    EXPECT_EQ(again, b);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockTridiagLu,
                         ::testing::Values(LuCase{65, 2, 0}, LuCase{70, 4, 0}, LuCase{104, 3, 0}, LuCase{66, 5, 1},
                                           LuCase{70, 7, 3}, LuCase{70, 7, 5}));

// The upper end of the elimination from both ends takes the factors of the elimination from the
// first row, bit for bit, interchanges included.
TEST(BlockTridiagLuBothEnds, UpperEndAsFromTheFirstRow) {
  const int nb = 68, nblk = 6, split = 2;
  Rng rng(5);
  const BlockTri orig = hard_blocktri(nb, nblk, rng);
  BlockTri one = orig, both = orig;
  Ints p1(static_cast<std::size_t>(nb) * nblk, 0), p2 = p1;
  int info = -1;
  pub::dgtfa(nblk, nb, one.t.data(), info, p1.data());
  ASSERT_EQ(info, 0);
  pub::dgtfa_both_ends(nblk, nb, split, both.t.data(), info, p2.data());
  ASSERT_EQ(info, 0);
  const std::size_t nb2 = static_cast<std::size_t>(nb) * nb;
  for (int k = 1; k <= split; ++k)
    for (int layer : {2, 3}) EXPECT_EQ(std::memcmp(both.blk(k, layer), one.blk(k, layer), sizeof(double) * nb2), 0);
  EXPECT_TRUE(std::equal(p1.begin(), p1.begin() + split * nb, p2.begin()));
}

// Up to order 64 the interchange words are neither read nor written: the inverses, bit for bit.
TEST(BlockTridiagLu, SmallOrdersKeepTheInverses) {
  for (const int nb : {3, 40, 64}) {
    SCOPED_TRACE("nb " + std::to_string(nb));
    Rng rng(nb);
    const BlockTri orig = random_blocktri(nb, 4, rng, 3.0 * nb);
    BlockTri plain = orig, given = orig;
    Ints ipvt(static_cast<std::size_t>(nb) * 4, -7);
    int info = -1;
    pub::dgtfa(4, nb, plain.t.data(), info);
    ASSERT_EQ(info, 0);
    pub::dgtfa(4, nb, given.t.data(), info, ipvt.data());
    ASSERT_EQ(info, 0);
    EXPECT_EQ(std::memcmp(plain.t.data(), given.t.data(), sizeof(double) * plain.t.size()), 0);
    EXPECT_EQ(ipvt, Ints(ipvt.size(), -7));
    Vec b = rng.vec(nb * 4), b2 = b;
    pub::dgtsl(4, nb, plain.t.data(), b.data());
    pub::dgtsl(4, nb, given.t.data(), b2.data(), ipvt.data());
    EXPECT_EQ(b, b2);
  }
}

// A singular pivot block is reported by its block row, from the first row and from both ends.
TEST(BlockTridiagLu, SingularPivotBlockRow) {
  const int nb = 66, nblk = 5;
  for (const int where : {1, 3, 5}) {
    for (const int split : {0, 2}) {
      SCOPED_TRACE("row " + std::to_string(where) + " split " + std::to_string(split));
      Rng rng(where + 10 * split);
      BlockTri bt = random_blocktri(nb, nblk, rng, 2.0 * nb);
      // Decoupled from its neighbours, a zero column in its diagonal block.
      const std::size_t nb2 = static_cast<std::size_t>(nb) * nb;
      if (where > 1) std::fill(bt.blk(where, 1), bt.blk(where, 1) + nb2, 0.0);
      if (where < nblk) std::fill(bt.blk(where, 3), bt.blk(where, 3) + nb2, 0.0);
      std::fill(bt.blk(where, 2) + 7 * nb, bt.blk(where, 2) + 8 * nb, 0.0);
      Ints ipvt(nb * nblk);
      int info = 0;
      if (split == 0) {
        pub::dgtfa(nblk, nb, bt.t.data(), info, ipvt.data());
      } else {
        pub::dgtfa_both_ends(nblk, nb, split, bt.t.data(), info, ipvt.data());
      }
      EXPECT_EQ(info, where);
    }
  }
}

// linsol hands its pivot words to the block-tridiagonal factorisation: the factors of a call
// serve the solving calls after it.
TEST(BlockTridiagLu, ThroughLinsol) {
  const int nb = 72, nblk = 5;
  Rng rng(3);
  BlockTri a = hard_blocktri(nb, nblk, rng);
  const Dense d = assemble(a);
  const Vec xs = rng.vec(d.n);
  Vec b = d.mul(xs), again = b;
  std::vector<int> matdes = {2, d.n, nb, nblk, d.n, 0, 0, 0, 0, 0};
  Ints ipvt(static_cast<std::size_t>(d.n), 0);
  int maxit = 0, la = static_cast<int>(a.t.size()), ifail = -1, iw = 0;
  double rw = 0.0, x = 0.0, w = 0.0;
  pub::linsol(0, matdes.data(), d.n, 0.0, 0.0, maxit, &x, &w, 1, &rw, 1, &iw, ipvt.data(), la, a.t.data(), b.data(),
              ifail);
  ASSERT_EQ(ifail, 0);
  EXPECT_TRUE(interchanged(ipvt, nb));
  EXPECT_LT(max_abs_diff(b, xs), 1e-10);
  pub::linsol(1, matdes.data(), d.n, 0.0, 0.0, maxit, &x, &w, 1, &rw, 1, &iw, ipvt.data(), la, a.t.data(),
              again.data(), ifail);
  EXPECT_EQ(again, b);
}

// The two ends on two threads at once factorise with the library's LU routines side by side:
// the factors and solutions are those of the ends one after the other, bit for bit, call after
// call.
TEST(BlockTridiagLuBothEnds, TwoThreadsAsOne) {
  const int nb = 80, nblk = 9, split = 4;
  Rng rng(12);
  const BlockTri orig = hard_blocktri(nb, nblk, rng);
  const Dense d = assemble(orig);
  const Vec xs = rng.vec(d.n);
  BlockTri alone = orig;
  Ints p_alone(static_cast<std::size_t>(d.n), 0);
  int info = -1;
  pub::dgtfa_both_ends(nblk, nb, split, alone.t.data(), info, p_alone.data());
  ASSERT_EQ(info, 0);
  Vec b_alone = d.mul(xs);
  pub::dgtsl_both_ends(nblk, nb, split, alone.t.data(), b_alone.data(), p_alone.data());
  EXPECT_LT(max_abs_diff(b_alone, xs), 1e-10);
  const pub::LinalgSpread before = pub::linalg_spread;
  pub::linalg_spread = {&two_threads, &on_threads};
  for (int round = 0; round < 20; ++round) {
    BlockTri side = orig;
    Ints p_side(static_cast<std::size_t>(d.n), 0);
    pub::dgtfa_both_ends(nblk, nb, split, side.t.data(), info, p_side.data());
    EXPECT_EQ(info, 0);
    Vec b = d.mul(xs);
    pub::dgtsl_both_ends(nblk, nb, split, side.t.data(), b.data(), p_side.data());
    EXPECT_EQ(p_side, p_alone) << round;
    EXPECT_EQ(b, b_alone) << round;
  }
  pub::linalg_spread = before;
}

}  // namespace
