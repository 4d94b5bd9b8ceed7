// Block products and the block-tridiagonal factorisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linalg/block_products.hpp"
#include "linalg/block_tridiag.hpp"
#include "linalg/linsol.hpp"
#include "linalg/spread.hpp"
#include "linsys_fixtures.hpp"
#include "recio/recio.hpp"

#include <thread>

namespace {

using namespace linsys_fixtures;

// ---------------------------------------------------------------- products

// A product under test as a linear map y <- flag-combination of y and M*v, with M assembled.
struct Product {
  Dense m{0};
  Vec v;
  std::function<void(const Vec& v, Vec& y, int& flag)> apply;
};

// Assembles a grid of `lines` lines of `l` points (NB unknowns each): block (line rm, point rk;
// line cm, point ck) gets block b.
void put_grid_block(Dense& d, int nb, int l, int rm, int rk, int cm, int ck, const double* b) {
  put_block(d, nb, (rm - 1) * l + rk, (cm - 1) * l + ck, b);
}

// Line matrix (block tridiagonal over the points of a line) placed between two lines.
void put_line_matrix(Dense& d, int nb, int l, int rm, int cm, const BlockTri& t) {
  for (int k = 1; k <= l; ++k) {
    if (k >= 2) put_grid_block(d, nb, l, rm, k, cm, k - 1, t.blk(k, 1));
    put_grid_block(d, nb, l, rm, k, cm, k, t.blk(k, 2));
    if (k < l) put_grid_block(d, nb, l, rm, k, cm, k + 1, t.blk(k, 3));
  }
}

Dense transposed(const Dense& d) {
  Dense t(d.n);
  for (int j = 1; j <= d.n; ++j)
    for (int i = 1; i <= d.n; ++i) t(i, j) = d(j, i);
  return t;
}

Vec concat(const std::vector<BlockTri>& parts) {
  Vec all;
  for (const BlockTri& p : parts) all.insert(all.end(), p.t.begin(), p.t.end());
  return all;
}

Product make_product(const std::string& name, Rng& rng) {
  Product p;
  const int nb = 3;
  if (name == "dgqmmv" || name == "dtqmmv") {
    const int n = 5;
    auto a = std::make_shared<Vec>(rng.vec(n * n));
    p.m = Dense(n);
    p.m.a = *a;
    if (name == "dtqmmv") p.m = transposed(p.m);
    const bool t = name == "dtqmmv";
    p.apply = [a, n, t](const Vec& v, Vec& y, int& flag) {
      (t ? pub::dtqmmv : pub::dgqmmv)(n, a->data(), v.data(), y.data(), flag);
    };
  } else if (name == "dgqmmm") {
    // C = A*B read column by column: the map vec(B) -> vec(A*B) is block diagonal with A.
    const int n = 4;
    auto a = std::make_shared<Vec>(rng.vec(n * n));
    p.m = Dense(n * n);
    for (int k = 1; k <= n; ++k) put_block(p.m, n, k, k, a->data());
    p.apply = [a, n](const Vec& v, Vec& y, int& flag) { pub::dgqmmm(n, a->data(), v.data(), y.data(), flag); };
  } else if (name == "monmul") {
    const int nblk = 4;
    auto c = std::make_shared<Vec>(rng.vec(nb * nb * nblk));
    p.m = Dense(nb * nblk);
    for (int k = 1; k <= nblk; ++k) put_block(p.m, nb, k, k, c->data() + nb * nb * (k - 1));
    p.apply = [c, nb, nblk](const Vec& v, Vec& y, int& flag) {
      pub::monmul(nb, nblk, c->data(), v.data(), y.data(), flag);
    };
  } else if (name == "trimul" || name == "dttmul") {
    const int nblk = 4;
    auto t = std::make_shared<BlockTri>(random_blocktri(nb, nblk, rng, 0.0));
    p.m = assemble(*t);
    const bool tr = name == "dttmul";
    if (tr) p.m = transposed(p.m);
    p.apply = [t, nb, tr](const Vec& v, Vec& y, int& flag) {
      (tr ? pub::dttmul : pub::trimul)(nb, nblk, t->t.data(), v.data(), y.data(), flag);
    };
  } else if (name == "penmul") {
    const int l = 3, m = 3, mm1 = 2;
    auto s = std::make_shared<Vec>(rng.vec(nb * nb * l * mm1));
    auto u = std::make_shared<Vec>(rng.vec(nb * nb * l * mm1));
    std::vector<BlockTri> lines;
    for (int k = 0; k < m; ++k) lines.push_back(random_blocktri(nb, l, rng, 0.0));
    auto d = std::make_shared<Vec>(concat(lines));
    p.m = Dense(nb * l * m);
    for (int k = 1; k <= m; ++k) put_line_matrix(p.m, nb, l, k, k, lines[k - 1]);
    for (int g = 1; g <= mm1; ++g)
      for (int k = 1; k <= l; ++k) {
        put_grid_block(p.m, nb, l, g + 1, k, g, k, s->data() + nb * nb * ((k - 1) + l * (g - 1)));
        put_grid_block(p.m, nb, l, g, k, g + 1, k, u->data() + nb * nb * ((k - 1) + l * (g - 1)));
      }
    p.apply = [=](const Vec& v, Vec& y, int& flag) {
      pub::penmul(nb, l, m, mm1, s->data(), d->data(), u->data(), v.data(), y.data(), flag);
    };
  } else {  // dnmmul, dntmul
    const int l = 4, m = 3, mm1 = 2;
    std::vector<BlockTri> la, lb, lc;
    for (int k = 0; k < mm1; ++k) la.push_back(random_blocktri(nb, l, rng, 0.0));
    for (int k = 0; k < m; ++k) lb.push_back(random_blocktri(nb, l, rng, 0.0));
    for (int k = 0; k < mm1; ++k) lc.push_back(random_blocktri(nb, l, rng, 0.0));
    auto a = std::make_shared<Vec>(concat(la));
    auto b = std::make_shared<Vec>(concat(lb));
    auto c = std::make_shared<Vec>(concat(lc));
    p.m = Dense(nb * l * m);
    for (int k = 1; k <= m; ++k) put_line_matrix(p.m, nb, l, k, k, lb[k - 1]);
    for (int g = 1; g <= mm1; ++g) {
      put_line_matrix(p.m, nb, l, g + 1, g, la[g - 1]);
      put_line_matrix(p.m, nb, l, g, g + 1, lc[g - 1]);
    }
    const bool tr = name == "dntmul";
    if (tr) p.m = transposed(p.m);
    p.apply = [=](const Vec& v, Vec& y, int& flag) {
      (tr ? pub::dntmul : pub::dnmmul)(nb, l, m, mm1, a->data(), b->data(), c->data(), v.data(), y.data(), flag);
    };
  }
  p.v = rng.vec(p.m.n);
  return p;
}

class BlockProduct : public ::testing::TestWithParam<std::string> {};

// Every product against the assembled dense product, for the three modes. The output starts
// as NaN for mode 0 (it must be overwritten) and the unused corner blocks hold NaN.
TEST_P(BlockProduct, MatchesTheAssembledDenseProduct) {
  Rng rng(7);
  Product p = make_product(GetParam(), rng);
  const Vec mv = p.m.mul(p.v);
  for (int flag : {-1, 0, 1, -5, 3}) {
    Vec y0 = flag == 0 ? Vec(p.m.n, kNaN) : rng.vec(p.m.n);
    Vec y = y0;
    int f = flag;
    p.apply(p.v, y, f);
    EXPECT_EQ(f, flag);
    for (int i = 0; i < p.m.n; ++i) {
      const double want = flag == 0 ? mv[i] : (flag < 0 ? y0[i] - mv[i] : y0[i] + mv[i]);
      EXPECT_NEAR(y[i], want, 1e-13) << "flag " << flag << " i " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, BlockProduct,
                         ::testing::Values("dgqmmv", "dtqmmv", "dgqmmm", "monmul", "trimul", "dttmul", "penmul",
                                           "dnmmul", "dntmul"));

TEST(BlockProducts, SubtractingTheProductItselfGivesZero) {
  Rng rng(2);
  const int n = 7;
  Vec a = rng.vec(n * n), x = rng.vec(n), y(n, kNaN);
  pub::dgqmmv(n, a.data(), x.data(), y.data(), 0);
  pub::dgqmmv(n, a.data(), x.data(), y.data(), -1);
  EXPECT_EQ(y, Vec(n, 0.0));
  Vec b = rng.vec(n * n), c(n * n, kNaN);
  pub::dgqmmm(n, a.data(), b.data(), c.data(), 0);
  pub::dgqmmm(n, a.data(), b.data(), c.data(), -1);
  EXPECT_EQ(c, Vec(n * n, 0.0));
}

// Blocks beyond the orders multiplied without the library (the pivot blocks of mechanisms of 60
// to 200 species): C, C + A*B and C - A*B against the sums of plain loops, the output apart from
// the operands and (the product formed apart first) one of them; the product subtracted from
// itself leaves zero to the rounding of its terms.
TEST(BlockProducts, LargeBlocksAsThePlainSums) {
  for (int n : {33, 64, 65, 108, 207}) {
    SCOPED_TRACE("n " + std::to_string(n));
    Rng rng(static_cast<unsigned>(n));
    const auto nn = static_cast<std::size_t>(n) * n;
    const Vec a = rng.vec(nn), b = rng.vec(nn), c0 = rng.vec(nn);
    Vec ab(nn, 0.0);
    for (int j = 0; j < n; ++j)
      for (int l = 0; l < n; ++l)
        for (int i = 0; i < n; ++i) {
          const auto col = static_cast<std::size_t>(n);
          ab[i + j * col] += a[i + l * col] * b[l + j * col];
        }
    const double tol = 1.0e-15 * n * 4.0;  // |terms| <= 1: n terms of rounding each
    for (int flag : {-1, 0, 1}) {
      Vec c = flag == 0 ? Vec(nn, kNaN) : c0;
      pub::dgqmmm(n, a.data(), b.data(), c.data(), flag);
      Vec alias = b;  // the output also the right operand: the product formed apart first
      if (flag == 0) pub::dgqmmm(n, a.data(), alias.data(), alias.data(), 0);
      for (std::size_t k = 0; k < nn; ++k) {
        const double want = flag == 0 ? ab[k] : c0[k] + flag * ab[k];
        ASSERT_NEAR(c[k], want, tol) << "flag " << flag << " entry " << k;
        if (flag == 0) {
          ASSERT_NEAR(alias[k], want, tol) << "entry " << k;
        }
      }
    }
    Vec c(nn, kNaN);
    pub::dgqmmm(n, a.data(), b.data(), c.data(), 0);
    pub::dgqmmm(n, a.data(), b.data(), c.data(), -1);
    for (std::size_t k = 0; k < nn; ++k) ASSERT_NEAR(c[k], 0.0, tol) << k;
  }
}

// The product is formed as a whole before it is stored, so the output may be an operand.
TEST(BlockProducts, OutputMayBeAnOperand) {
  Rng rng(4);
  const int n = 4;
  Vec a = rng.vec(n * n), x = rng.vec(n);
  Vec want(n);
  pub::dgqmmv(n, a.data(), x.data(), want.data(), 0);
  pub::dgqmmv(n, a.data(), x.data(), x.data(), 0);
  EXPECT_EQ(x, want);
  Vec b = rng.vec(n * n), c(n * n);
  pub::dgqmmm(n, a.data(), b.data(), c.data(), 0);
  pub::dgqmmm(n, a.data(), b.data(), b.data(), 0);
  EXPECT_EQ(b, c);
}

struct RefusedCase {
  const char* name;
  std::function<void(const Vec& v, Vec& y, int& flag)> call;
};

// Sizes a structure product cannot handle: flag := -1, output untouched.
TEST(BlockProducts, RefusedSizesLeaveTheOutput) {
  const Vec big(400, 1.0);
  const int nb = 2;
  const RefusedCase cases[] = {
      {"trimul NBLK 2", [&](const Vec& v, Vec& y, int& f) { pub::trimul(nb, 2, big.data(), v.data(), y.data(), f); }},
      {"dttmul NBLK 2", [&](const Vec& v, Vec& y, int& f) { pub::dttmul(nb, 2, big.data(), v.data(), y.data(), f); }},
      {"penmul M 1",
       [&](const Vec& v, Vec& y, int& f) {
         pub::penmul(nb, 3, 1, 1, big.data(), big.data(), big.data(), v.data(), y.data(), f);
       }},
      {"penmul L 2",
       [&](const Vec& v, Vec& y, int& f) {
         pub::penmul(nb, 2, 3, 2, big.data(), big.data(), big.data(), v.data(), y.data(), f);
       }},
      {"penmul MM1 3",
       [&](const Vec& v, Vec& y, int& f) {
         pub::penmul(nb, 3, 3, 3, big.data(), big.data(), big.data(), v.data(), y.data(), f);
       }},
      {"dnmmul M 1",
       [&](const Vec& v, Vec& y, int& f) {
         pub::dnmmul(nb, 3, 1, 1, big.data(), big.data(), big.data(), v.data(), y.data(), f);
       }},
      {"dntmul M 1",
       [&](const Vec& v, Vec& y, int& f) {
         pub::dntmul(nb, 3, 1, 1, big.data(), big.data(), big.data(), v.data(), y.data(), f);
       }},
  };
  for (const RefusedCase& c : cases) {
    for (int flag : {0, 1, -1}) {
      Vec v(40, 2.0), y(40, 5.0);
      int f = flag;
      c.call(v, y, f);
      EXPECT_EQ(f, -1) << c.name;
      EXPECT_EQ(y, Vec(40, 5.0)) << c.name;
    }
  }
}

TEST(BlockProducts, TransposeInPlaceTwiceRestores) {
  Rng rng(9);
  const int n = 4, lda = 6;
  Vec a = rng.vec(lda * 5), orig = a;
  pub::qmatpo(n, a.data(), lda);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) EXPECT_EQ(a[i + j * lda], orig[j + i * lda]);
  for (int i = n; i < lda; ++i) EXPECT_EQ(a[i], orig[i]);  // rows below N untouched
  pub::qmatpo(n, a.data(), lda);
  EXPECT_EQ(a, orig);
  Vec b = {1, 2, 3, 4};
  pub::dgqmeq(2, b.data(), a.data());
  EXPECT_EQ(Vec(a.begin(), a.begin() + 4), b);
}

TEST(BlockProductsDeathTest, TransposeWithShortLeadingDimensionStops) {
  Vec a(16, 1.0);
  EXPECT_EXIT(pub::qmatpo(4, a.data(), 3), ::testing::ExitedWithCode(recio::kExitFault), "");
}

// ---------------------------------------------------------------- Gauss-Jordan inverse

void expect_inverse(const Dense& d, const Vec& inv, double tol) {
  const int n = d.n;
  for (int j = 1; j <= n; ++j) {
    Vec col(inv.begin() + (j - 1) * n, inv.begin() + j * n), e(n, 0.0);
    e[j - 1] = 1.0;
    EXPECT_LT(max_abs_diff(d.mul(col), e), tol) << "column " << j;
  }
}

// [0 I; I D] of order n (n even, D with a large diagonal): its upper left half is zero.
Vec swapped_halves(int n) {
  const int h = n / 2;
  Vec a(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < h; ++i) {
    a[i + static_cast<std::size_t>(h + i) * n] = 1.0;
    a[h + i + static_cast<std::size_t>(i) * n] = 1.0;
    for (int j = 0; j < h; ++j) a[h + i + static_cast<std::size_t>(h + j) * n] = i == j ? 10.0 : 0.1 * ((i + 2 * j) % 5);
  }
  return a;
}

TEST(Dgqinv, InvertsWithoutInterchanges) {
  struct Case {
    const char* name;
    int n;
    Vec a;  // column-major
  };
  Rng rng(12);
  const Case cases[] = {
      {"one by one", 1, {4.0}},
      {"random", 6, random_dense(6, rng, 3.0).a},
      {"zero (1,1), nonzero below", 3, {0, 0, 2, 1, 3, 1, 1, 1, 1}},
      {"zero (2,2) after elimination", 3, {1, 1, 1, 1, 1, 2, 1, 3, 1}},
      // The row added lies in the second vector of four: the rows below it must take it on.
      {"zero (1,1), first nonzero in row 5", 6, {0, 0, 0, 0, 2, 1, 1, 3, 0, 1, 0, 1, 2, 1, 4, 0, 1, 0,
                                                 0, 1, 1, 5, 0, 2, 1, 0, 2, 1, 6, 1, 0, 2, 0, 1, 1, 7}},
      {"needs a large block", 70, random_dense(70, rng, 10.0).a},
      {"largest order by elimination alone", 64, random_dense(64, rng, 10.0).a},
      {"by halves, odd order", 105, random_dense(105, rng, 10.0).a},
      {"by halves twice", 150, random_dense(150, rng, 10.0).a},
      {"singular upper left half: by elimination", 70, swapped_halves(70)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dense d(c.n);
    d.a = c.a;
    Vec a = c.a, ainv(c.a.size(), kNaN);
    int info = -1;
    pub::dgqinv(c.n, a.data(), ainv.data(), info);
    ASSERT_EQ(info, 0);
    EXPECT_EQ(a, ainv);
    expect_inverse(d, ainv, 1e-12);
  }
  Vec one = {4.0}, onei(1);
  int info;
  pub::dgqinv(1, one.data(), onei.data(), info);
  EXPECT_EQ(one[0], 0.25);
}

// A random matrix of order n whose last column is zero.
Vec zero_last_column(int n) {
  Rng rng(13);
  Vec a = random_dense(n, rng, 5.0).a;
  std::fill(a.end() - n, a.end(), 0.0);
  return a;
}

TEST(Dgqinv, SingularMatrices) {
  const std::vector<std::pair<int, Vec>> cases = {
      {1, {0.0}},
      {2, {1, 2, 2, 4}},                 // last pivot zero
      {3, {0, 0, 0, 1, 2, 3, 4, 5, 7}},  // zero first column: no row to add
      {3, {1, 1, 0, 1, 1, 0, 5, 6, 7}},  // zero (2,2) and below after step 1
      {70, zero_last_column(70)},        // a singular Schur complement, then by elimination
  };
  for (const auto& [n, m] : cases) {
    Vec a = m, ainv(m.size());
    int info = 0;
    pub::dgqinv(n, a.data(), ainv.data(), info);
    EXPECT_EQ(info, 1) << n;
  }
}

// ---------------------------------------------------------------- block tridiagonal

struct TriCase {
  int nb, nblk;
};

class BlockTridiag : public ::testing::TestWithParam<TriCase> {};

TEST_P(BlockTridiag, FactorsThenSolvesTwoRightHandSides) {
  const TriCase c = GetParam();
  Rng rng(30 + c.nb * 10 + c.nblk);
  BlockTri bt = random_blocktri(c.nb, c.nblk, rng, 3.0 * c.nb);
  const BlockTri orig = bt;
  const Dense d = assemble(bt);
  int info = -1;
  pub::dgtfa(c.nblk, c.nb, bt.t.data(), info);
  ASSERT_EQ(info, 0);
  // Layer 1 is kept.
  for (int k = 2; k <= c.nblk; ++k)
    EXPECT_EQ(std::memcmp(bt.blk(k, 1), orig.blk(k, 1), sizeof(double) * c.nb * c.nb), 0);
  for (int rhs = 0; rhs < 2; ++rhs) {
    const Vec xs = rng.vec(d.n);
    Vec b = d.mul(xs);
    pub::dgtsl(c.nblk, c.nb, bt.t.data(), b.data());
    EXPECT_LT(max_abs_diff(b, xs), 1e-12);
    // Solving again with the same factors repeats the result exactly.
    Vec b2 = d.mul(xs);
    pub::dgtsl(c.nblk, c.nb, bt.t.data(), b2.data());
    EXPECT_EQ(b2, b);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockTridiag,
                         ::testing::Values(TriCase{1, 5}, TriCase{3, 2}, TriCase{2, 3}, TriCase{4, 7}, TriCase{20, 4}));

// NB = 1: the scalar Thomas algorithm; layer 2 holds the reciprocal pivots, layer 3 u_k / p_k.
TEST(BlockTridiagScalar, ThomasPivots) {
  // diag 2, off-diagonals 1: pivots 2, 3/2, 4/3.
  Vec t = {kNaN, 1, 1, 2, 2, 2, 1, 1, kNaN};
  int info = -1;
  pub::dgtfa(3, 1, t.data(), info);
  ASSERT_EQ(info, 0);
  EXPECT_DOUBLE_EQ(t[3], 0.5);
  EXPECT_DOUBLE_EQ(t[4], 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(t[5], 0.75);
  EXPECT_DOUBLE_EQ(t[6], 0.5);
  EXPECT_DOUBLE_EQ(t[7], 2.0 / 3.0);
  Vec b = {3, 4, 3};  // A * (1, 1, 1)
  pub::dgtsl(3, 1, t.data(), b.data());
  EXPECT_LT(max_abs_diff(b, {1, 1, 1}), 1e-15);
}

// A singular pivot block is reported by its block row: first, middle, last.
TEST(BlockTridiagScalar, SingularPivotBlockRow) {
  for (int where : {1, 3, 5}) {
    Rng rng(where);
    BlockTri bt = random_blocktri(2, 5, rng, 6.0);
    // Decouple the block row from the one above and zero the first column of its diagonal block.
    if (where > 1) std::fill(bt.blk(where, 1), bt.blk(where, 1) + 4, 0.0);
    double* dk = bt.blk(where, 2);
    dk[0] = dk[1] = 0.0;
    int info = 0;
    pub::dgtfa(5, 2, bt.t.data(), info);
    EXPECT_EQ(info, where);
  }
  // Zero pivot of the scalar recursion at the last row.
  Vec t = {0, 1, 1, 1, 2, 1, 1, 1, 0};  // p1 = 1, p2 = 2 - 1 = 1, p3 = 1 - 1 = 0
  int info = 0;
  pub::dgtfa(3, 1, t.data(), info);
  EXPECT_EQ(info, 3);
}

TEST(BlockTridiagScalar, OneBlockSolveAndRejectedSizes) {
  // dgtsl with one block row multiplies by the stored inverse.
  Vec t = {kNaN, 0.25, kNaN};  // layer 2 already holds D^-1 = 1/4
  Vec b = {8.0};
  pub::dgtsl(1, 1, t.data(), b.data());
  EXPECT_EQ(b[0], 2.0);
  Vec a(12, 1.0);
  int info = 0;
  pub::dgtfa(1, 2, a.data(), info);
  EXPECT_EQ(info, 2);
  pub::dgtfa(3, 0, a.data(), info);
  EXPECT_EQ(info, 4);
  EXPECT_EQ(a, Vec(12, 1.0));
}

// ---------------------------------------------------------------- from both ends

// The upper end of the elimination from both ends is the elimination from the first row: its
// factors are dgtfa's bit for bit; the solutions of both agree to rounding, and the lower end's
// blocks are its mirror (NBLK = 5 with every split, larger ones in the middle).
TEST(BlockTridiagBothEnds, SolvesAsTheEliminationFromTheFirstRow) {
  for (const auto [nb, nblk, split] : {std::array<int, 3>{1, 5, 1}, {2, 5, 2}, {3, 5, 3}, {4, 9, 4}, {6, 12, 5}}) {
    SCOPED_TRACE("nb " + std::to_string(nb) + " nblk " + std::to_string(nblk) + " split " + std::to_string(split));
    Rng rng(70 + nb * 10 + nblk);
    const BlockTri orig = random_blocktri(nb, nblk, rng, 3.0 * nb);
    const Dense d = assemble(orig);
    BlockTri one = orig, both = orig;
    int info = -1;
    pub::dgtfa(nblk, nb, one.t.data(), info);
    ASSERT_EQ(info, 0);
    pub::dgtfa_both_ends(nblk, nb, split, both.t.data(), info);
    ASSERT_EQ(info, 0);
    const std::size_t nb2 = static_cast<std::size_t>(nb) * nb;
    for (int k = 1; k <= split; ++k)
      for (int layer : {2, 3}) EXPECT_EQ(std::memcmp(both.blk(k, layer), one.blk(k, layer), sizeof(double) * nb2), 0);
    // The row where the ends meet keeps its couplings for the solution.
    EXPECT_EQ(std::memcmp(both.blk(split + 1, 1), orig.blk(split + 1, 1), sizeof(double) * nb2), 0);
    EXPECT_EQ(std::memcmp(both.blk(split + 1, 3), orig.blk(split + 1, 3), sizeof(double) * nb2), 0);
    for (int rhs = 0; rhs < 2; ++rhs) {
      const Vec xs = rng.vec(d.n);
      Vec b = d.mul(xs), b1 = b;
      pub::dgtsl_both_ends(nblk, nb, split, both.t.data(), b.data());
      pub::dgtsl(nblk, nb, one.t.data(), b1.data());
      EXPECT_LT(max_abs_diff(b, xs), 1e-12);
      EXPECT_LT(max_abs_diff(b, b1), 1e-13);
    }
  }
}

// A singular pivot block is reported by its block row, in the lower end, where the ends meet and
// in both ends (the upper one's).
TEST(BlockTridiagBothEnds, SingularPivotBlockRow) {
  for (const auto& rows : {std::vector<int>{5}, std::vector<int>{4}, std::vector<int>{3}, std::vector<int>{2, 5}}) {
    Rng rng(rows.front());
    BlockTri bt = random_blocktri(2, 5, rng, 6.0);
    for (int where : rows) {
      // Decouple the row from its neighbours and zero the first column of its diagonal block.
      std::fill(bt.blk(where, 1), bt.blk(where, 1) + 4, 0.0);
      std::fill(bt.blk(where, 3), bt.blk(where, 3) + 4, 0.0);
      double* dk = bt.blk(where, 2);
      dk[0] = dk[1] = 0.0;
    }
    int info = 0;
    pub::dgtfa_both_ends(5, 2, 2, bt.t.data(), info);
    EXPECT_EQ(info, rows.front());
  }
}

// linsol offered a second thread factorises a large block-tridiagonal matrix from both ends (the
// meeting row in MATDES(10)) and solves with those factors; offered none, as dgtfa does, bit for
// bit.
TEST(BlockTridiagBothEnds, ThroughLinsolWhenASecondThreadIsOffered) {
  const int nb = 40, nblk = 16;  // NB^3 * NBLK just above the work that pays for it
  Rng rng(77);
  const BlockTri orig = random_blocktri(nb, nblk, rng, 3.0 * nb);
  const Dense d = assemble(orig);
  const Vec xs = rng.vec(d.n);
  auto solve = [&](std::vector<int>& matdes, BlockTri& a, Vec& b) {
    int maxit = 0, la = static_cast<int>(a.t.size()), ifail = -1, iw = 0;
    double rw = 0.0, x = 0.0, w = 0.0;
    pub::linsol(0, matdes.data(), d.n, 0.0, 0.0, maxit, &x, &w, 1, &rw, 1, &iw, &iw, la, a.t.data(), b.data(), ifail);
    EXPECT_EQ(ifail, 0);
    Vec again = d.mul(xs);
    pub::linsol(1, matdes.data(), d.n, 0.0, 0.0, maxit, &x, &w, 1, &rw, 1, &iw, &iw, la, a.t.data(), again.data(),
                ifail);
    EXPECT_EQ(again, b);
  };
  std::vector<int> matdes = {2, d.n, nb, nblk, d.n, 0, 0, 0, 0, -1};
  BlockTri alone = orig, side_by_side = orig, plain = orig;
  Vec b_alone = d.mul(xs), b_side = b_alone, b_plain = b_alone;
  solve(matdes, alone, b_alone);
  EXPECT_EQ(matdes[9], 0);
  int info = 0;
  pub::dgtfa(nblk, nb, plain.t.data(), info);
  pub::dgtsl(nblk, nb, plain.t.data(), b_plain.data());
  EXPECT_EQ(b_alone, b_plain);
  const pub::LinalgSpread before = pub::linalg_spread;
  pub::linalg_spread = {&two_threads, &on_threads};
  solve(matdes, side_by_side, b_side);
  pub::linalg_spread = before;
  EXPECT_EQ(matdes[9], (nblk - 1) / 2);
  EXPECT_LT(max_abs_diff(b_side, xs), 1e-12);
  EXPECT_LT(max_abs_diff(b_side, b_alone), 1e-13);
}

// The two ends form their block products on two threads at the same moment. The single-threaded
// OpenBLAS shares its work buffers between threads: products made at once took each other's
// buffer and came out wrong in some percent of the calls (the hydrogen/air flame on 400 points
// and two threads then ended at t = 0), most often in the first calls of a new thread. New threads
// form products of blocks above the order of the small-block loops (the library's) in lock step
// with this one, a fixed number of rounds each: every one is the product formed alone, bit for
// bit. On a loaded machine the rounds wait for each other, never for the clock.
TEST(BlockTridiagBothEnds, ProductsOfTwoThreadsAtOnceAreThoseOfOne) {
  constexpr int nb = 36, threads = 8, rounds = 1000;
  Rng rng(91);
  const Vec a = rng.vec(nb * nb), b = rng.vec(nb * nb);
  Vec alone(a.size());
  pub::dgqmmm(nb, a.data(), b.data(), alone.data(), 0);
  std::array<long, 2> wrong{};
  for (int n = 0; n < threads; ++n) {
    std::array<std::atomic<int>, 2> reached{};
    auto products = [&](int part) {
      const auto own = static_cast<std::size_t>(part), other = 1 - own;
      Vec c(a.size());
      for (int round = 1; round <= rounds; ++round) {
        // Both threads start the round together.
        reached[own].store(round);
        for (int k = 0; reached[other].load() < round; ++k)
          if (k > 256) std::this_thread::yield();
        std::fill(c.begin(), c.end(), 0.0);
        pub::dgqmmm(nb, a.data(), b.data(), c.data(), 0);
        if (c != alone) ++wrong[own];
      }
    };
    std::thread other(products, 1);
    products(0);
    other.join();
  }
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

}  // namespace
