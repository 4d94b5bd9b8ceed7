// The linear-system entry over all storage structures, the matrix norms and the dump.
#include "linalg/linsol.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "linsys_fixtures.hpp"
#include "testdir.hpp"

namespace {

using namespace linsys_fixtures;

// A system in the storage of one structure, with its descriptor and dense form.
struct System {
  // Later code reads word 0 as the structure type and words 2 and 3 as the band widths or as block
  // size and block count. The maker functions replace all ten words at once.
  std::vector<int> matdes = std::vector<int>(pub::kMatdesLen, 0);
  Vec a;
  // Order 0 until a maker or test assigns a matrix. n() reads the order from here, so this member
  // has to be set before a system goes to call().
  Dense dense{0};
  int n() const { return dense.n; }
};

System dense_system(Rng& rng) {
  System s;
  const int n = 7;
  s.dense = random_dense(n, rng);
  s.a = s.dense.a;
  s.matdes = {0, n, n, n, n, 0, n * n, n * n, 0, 0};
  return s;
}

System band_system(Rng& rng) {
  System s;
  // With ml = 2 and mu = 3 the factorisation array has mbh = 8 rows, ml of them for fill-in, while
  // the plain band needs only mbj = 6.
  const int n = 11, ml = 2, mu = 3, mbh = 2 * ml + mu + 1, mbj = ml + mu + 1;
  s.dense = random_band(n, ml, mu, rng);
  s.a = to_band(s.dense, ml, mu);
  s.matdes = {1, n, ml, mu, mbh, mbj, mbj * n, mbh * n, 0, 0};
  return s;
}

System blocktri_system(Rng& rng) {
  System s;
  const int nb = 3, nblk = 5, n = nb * nblk;
  BlockTri bt = random_blocktri(nb, nblk, rng, 3.0 * nb);
  s.dense = assemble(bt);
  s.a = bt.t;
  // Each block row stores three nb x nb blocks, so the length is 3 * 9 * 5 = 135.
  s.matdes = {2, n, nb, nblk, n, 0, 3 * nb * nb * nblk, 3 * nb * nb * nblk, 0, 0};
  return s;
}

System cyclic_system(Rng& rng) {
  System s;
  const int nb = 2, nblk = 6, n = nb * nblk;
  BlockTri bt = random_blocktri(nb, nblk, rng, 4.0 * nb);
  Vec c = rng.vec(6 * nb * nb);
  // The scaling comes before assemble_ring and the insert below, so that the dense form and the
  // stored form hold the same values.
  for (double& v : c) v *= 0.5;
  s.dense = assemble_ring(bt, c);
  s.a = bt.t;
  s.a.insert(s.a.end(), c.begin(), c.end());
  // Three blocks for each of the 6 block rows plus the six extra ones appended above: 4 * (18 + 6)
  // = 96 elements.
  const int len = nb * nb * (3 * nblk + 6);
  s.matdes = {5, n, nb, nblk, n, 0, len, len, 0, 0};
  return s;
}

struct Structure {
  const char* name;
  System (*make)(Rng&);
  double tol;
};

class Linsol : public ::testing::TestWithParam<Structure> {};

// Runs linsol on s and returns its status. On success b holds the solution in place of the
// right-hand side, and s.a and ipvt carry the factors to later calls in mode 1 or 2. The caller
// keeps x, w and maxit between calls because the cyclic structure continues from them, and maxit
// can come back changed.
int call(int mode, System& s, Vec& b, Vec& x, Vec& w, std::vector<int>& ipvt, int& maxit) {
  int la = static_cast<int>(s.a.size()), ifail = -99, iw = 0;
  double rw = 0.0;
  pub::linsol(mode, s.matdes.data(), s.n(), 1e-10, 1e-8, maxit, x.data(), w.data(), 1, &rw, 1, &iw, ipvt.data(), la,
              s.a.data(), b.data(), ifail);
  return ifail;
}

// Factorise and solve, then further right-hand sides with the stored factors (modes 1 and 2).
TEST_P(Linsol, SolvesAndReusesTheFactors) {
  const Structure st = GetParam();
  Rng rng(77);
  System s = st.make(rng);
  const int n = s.n();
  Vec x(n, 0.0), w(n, 0.0);
  std::vector<int> ipvt(n);
  int maxit = 100;
  const Vec xs = rng.vec(n);
  Vec b = s.dense.mul(xs);
  int ifail = call(0, s, b, x, w, ipvt, maxit);
  // Zero or a negative status counts as solved: the cyclic structure can return -2 with a solution
  // that is still within the tolerance.
  EXPECT_LE(ifail, 0);
  EXPECT_LT(max_abs_diff(b, xs), st.tol);
  for (int mode : {1, 2}) {
    const Vec xs2 = rng.vec(n);
    // The previous call left its solution in b, so the right-hand side has to be built afresh for
    // each mode.
    b = s.dense.mul(xs2);
    ifail = call(mode, s, b, x, w, ipvt, maxit);
    EXPECT_LE(ifail, 0) << mode;
    EXPECT_LT(max_abs_diff(b, xs2), st.tol) << mode;
  }
  // Mode 2 repeats mode 1 for the direct structures; the cyclic one starts from the last iterate.
  const Vec xs3 = rng.vec(n);
  // b2 is copied before either call, since the first one overwrites b1.
  Vec b1 = s.dense.mul(xs3), b2 = b1;
  const int f1 = call(1, s, b1, x, w, ipvt, maxit);
  const int f2 = call(2, s, b2, x, w, ipvt, maxit);
  if (s.matdes[0] == 5) {
    EXPECT_EQ(f2, -2);
    EXPECT_LT(max_abs_diff(b2, xs3), st.tol);
    // The limit went in as 100, so this also shows that linsol writes to maxit for this structure.
    EXPECT_EQ(maxit, 500);
  } else {
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 0);
    // Exact equality holds because both modes run the same substitution on the same stored
    // factors.
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(maxit, 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Structures, Linsol,
                         ::testing::Values(Structure{"dense", dense_system, 1e-11},
                                           Structure{"band", band_system, 1e-11},
                                           Structure{"blocktri", blocktri_system, 1e-12},
                                           Structure{"cyclic", cyclic_system, 1e-8}),
                         [](const auto& info) { return std::string(info.param.name); });

// Structures not served: a positive status, matrix and right-hand side untouched.
TEST(LinsolFailures, UnservedStructures) {
  struct Case {
    int type, word9, want;
  };
  // A failure has to be positive to stand apart from the solved statuses, so type -1 comes back as
  // 1, while 6 and 99 come back as themselves.
  for (const Case c : {Case{6, 0, 6}, Case{-1, 0, 1}, Case{99, 0, 99}}) {
    for (int mode : {0, 1}) {
      System s;
      s.matdes = {c.type, 4, 2, 2, 4, 0, 40, 40, c.word9, 0};
      s.a = Vec(40, 2.5);
      // Only the order matters here: call() passes s.n(), which is taken from the dense form.
      s.dense = Dense(4);
      Vec b = {1, 2, 3, 4}, x(4, 0.0), w(4, 0.0);
      std::vector<int> ipvt(4, -3);
      int maxit = 100;
      const int ifail = call(mode, s, b, x, w, ipvt, maxit);
      EXPECT_EQ(ifail, c.want) << c.type;
      EXPECT_EQ(b, Vec({1, 2, 3, 4}));
      EXPECT_EQ(s.a, Vec(40, 2.5));
    }
  }
}

// A failed factorisation reports its code; band, block and cyclic structures skip the solve and
// B keeps the right-hand side (the dense elimination works on B as it goes).
TEST(LinsolFailures, FailedFactorisationKeepsTheRightHandSide) {
  Rng rng(4);
  struct Case {
    System (*make)(Rng&);
    int want;
  };
  // The band code 4 matches the zeroed column and the block tridiagonal code 2 the spoilt block
  // row. The dense and cyclic codes are a plain 1 that does not tell the place.
  for (const Case c : {Case{dense_system, 1}, Case{band_system, 4}, Case{blocktri_system, 2}, Case{cyclic_system, 1}}) {
    System s = c.make(rng);
    const int n = s.n();
    // A zero column 4 (dense, band); block row 2 with a singular pivot block (block structures).
    switch (s.matdes[0]) {
      case 0:
        // Columns are stored one after another, so column 4 starts at offset 3 * n, which is 21
        // for n = 7.
        for (int i = 1; i <= n; ++i) s.a[(i - 1) + 3 * n] = 0.0;
        break;
      case 1: {
        Dense d = s.dense;
        for (int i = 1; i <= n; ++i) d(i, 4) = 0.0;
        // Packing the changed dense copy again leaves the band indexing to to_band and keeps
        // s.dense as it was.
        s.a = to_band(d, s.matdes[2], s.matdes[3]);
        break;
      }
      default: {  // block row 2 decoupled from row 1, zero first column of its diagonal block
        const int nb = s.matdes[2], nblk = s.matdes[3];
        // The lower blocks of all block rows come first, then the diagonal blocks. For nb = 3 and
        // nblk = 5, block row 2 has its lower block at offset 9 and its diagonal block at 9 * 6 =
        // 54.
        double* l2 = s.a.data() + nb * nb;
        double* d2 = s.a.data() + nb * nb * (1 + nblk);
        // Without this, eliminating block row 1 would alter the diagonal block of row 2 and could
        // make it regular again.
        for (int i = 0; i < nb * nb; ++i) l2[i] = 0.0;
        for (int i = 0; i < nb; ++i) d2[i] = 0.0;
      }
    }
    Vec b = rng.vec(n), b0 = b, x(n, 0.0), w(n, 0.0);
    std::vector<int> ipvt(n);
    int maxit = 100;
    EXPECT_EQ(call(0, s, b, x, w, ipvt, maxit), c.want) << s.matdes[0];
    if (s.matdes[0] != 0) {
      EXPECT_EQ(b, b0) << s.matdes[0];
    }
  }
}

// ---------------------------------------------------------------- norms

// Norms of the assembled dense matrix: 2 largest entry, 3 largest row sum, else Frobenius.
double dense_norm(const Dense& d, int kind) {
  double largest = 0.0, rowsum = 0.0, squares = 0.0;
  for (int i = 1; i <= d.n; ++i) {
    double row = 0.0;
    for (int j = 1; j <= d.n; ++j) {
      row += std::fabs(d(i, j));
      largest = std::max(largest, std::fabs(d(i, j)));
      squares += d(i, j) * d(i, j);
    }
    rowsum = std::max(rowsum, row);
  }
  // Rows (1, -2) and (3, 4) give 4 for kind 2, 7 for kind 3 and sqrt(30) for kind 1.
  return kind == 2 ? largest : kind == 3 ? rowsum : std::sqrt(squares);
}

TEST(Matnor, NormsOfEveryStoredStructure) {
  Rng rng(15);
  // Band Jacobian in the narrow array J(ML+MU+1, N).
  const int n = 9, ml = 3, mu = 1, mbj = ml + mu + 1;
  Dense band = random_band(n, ml, mu, rng);
  Vec jac(mbj * n, 0.0);
  // Entry (i, j) goes to row i - j + mu of column j, counted from 0, so the diagonal sits in row 1
  // here. Slots outside the matrix stay zero and add nothing to a norm.
  for (int j = 1; j <= n; ++j)
    for (int i = std::max(1, j - mu); i <= std::min(n, j + ml); ++i) jac[(i - j + mu) + (j - 1) * mbj] = band(i, j);
  System dense = dense_system(rng), tri = blocktri_system(rng);
  struct Case {
    const char* name;
    std::vector<int> matdes;
    const Vec* a;
    const Dense* d;
  };
  // Word 4 gives the 8 rows of the factorisation array and word 5 the 5 rows of jac, which is the
  // array passed with this descriptor.
  const std::vector<int> band_des = {1, n, ml, mu, 2 * ml + mu + 1, mbj, mbj * n, 0, 0, 0};
  const Case cases[] = {{"dense", dense.matdes, &dense.a, &dense.dense},
                        {"band", band_des, &jac, &band},
                        {"blocktri", tri.matdes, &tri.a, &tri.dense}};
  for (const Case& c : cases) {
    for (int kind : {1, 2, 3}) {
      double anorm = -1.0;
      int ifail = -5;
      pub::matnor(kind, c.matdes.data(), c.d->n, 0, c.a->data(), anorm, ifail);
      EXPECT_NEAR(anorm, dense_norm(*c.d, kind), 1e-13) << c.name << " kind " << kind;
      // A served structure leaves ifail as it was, so a caller has to set it beforehand.
      EXPECT_EQ(ifail, -5) << c.name;
    }
  }
  // Type 5 is solved by linsol but has no norm here. The matrix pointer is null, so these types
  // must be turned away before any element is read.
  for (int type : {3, 4, 5}) {
    const std::vector<int> des = {type, 4, 2, 2, 1, 0, 0, 0, 0, 0};
    double anorm = -1.0;
    int ifail = 0;
    pub::matnor(3, des.data(), 4, 0, nullptr, anorm, ifail);
    EXPECT_EQ(anorm, 0.0);
    EXPECT_EQ(ifail, type);
  }
}

// ---------------------------------------------------------------- dump

class Errlin : public testsupport::InTempDir {};

TEST_F(Errlin, WritesSevenRecordsOnlyWhenAsked) {
  const std::vector<int> matdes = {2, 2, 1, 2, 2, 0, 6, 6, 0, 0};
  // All values differ, so a record written from the wrong array or in the wrong order would show
  // up.
  const Vec a = {1, 2, 3, 4, 5, 6}, x = {7, 8}, w = {9, 10}, b = {11, 12};
  const int ipvt[2] = {0, 0};
  pub::errlin(0, 31, matdes.data(), 2, 1e-10, 1e-8, 100, x.data(), w.data(), ipvt, 6, a.data(), b.data(), 0);
  EXPECT_FALSE(std::filesystem::exists("fort.31"));

  pub::errlin(1, 31, matdes.data(), 2, 1e-10, 1e-8, 100, x.data(), w.data(), ipvt, 6, a.data(), b.data(), 0);
  const std::string raw = testsupport::slurp("fort.31");
  std::size_t pos = 0;
  std::vector<std::string> recs;
  // Each record is its payload between two 4-byte copies of the payload length, as in Fortran
  // sequential unformatted files, so it takes 8 + len bytes.
  while (pos + 4 <= raw.size()) {
    std::int32_t len = 0, tail = 0;
    std::memcpy(&len, raw.data() + pos, 4);
    // Checked before the copies below, so that a wrong length cannot lead them past the end of
    // raw.
    ASSERT_LE(pos + 8 + len, raw.size());
    recs.push_back(raw.substr(pos + 4, len));
    std::memcpy(&tail, raw.data() + pos + 4 + len, 4);
    EXPECT_EQ(tail, len);
    pos += 8 + len;
  }
  ASSERT_EQ(recs.size(), 7u);
  // The loop also stops with one to three bytes left over; this rules out such a tail.
  EXPECT_EQ(pos, raw.size());
  // off counts bytes and cnt counts elements. Copying with memcpy avoids any demand on the
  // alignment of the payload.
  auto ints = [](const std::string& r, std::size_t off, std::size_t cnt) {
    std::vector<int> v(cnt);
    std::memcpy(v.data(), r.data() + off, cnt * 4);
    return v;
  };
  auto reals = [](const std::string& r, std::size_t off, std::size_t cnt) {
    Vec v(cnt);
    std::memcpy(v.data(), r.data() + off, cnt * 8);
    return v;
  };
  EXPECT_EQ(ints(recs[0], 0, 10), matdes);
  EXPECT_EQ(ints(recs[1], 0, 2), std::vector<int>({2, 6}));
  // Two doubles and two ints: 16 + 8 bytes, which is why the ints are read from offset 16.
  ASSERT_EQ(recs[2].size(), 24u);
  EXPECT_EQ(reals(recs[2], 0, 2), Vec({1e-10, 1e-8}));
  EXPECT_EQ(ints(recs[2], 16, 2), std::vector<int>({100, 6}));
  EXPECT_EQ(reals(recs[3], 0, 6), a);
  EXPECT_EQ(reals(recs[4], 0, 2), x);
  EXPECT_EQ(reals(recs[5], 0, 2), w);
  EXPECT_EQ(reals(recs[6], 0, 2), b);
}

}  // namespace
