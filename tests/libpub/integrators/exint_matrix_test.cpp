// Iteration matrices and scaling: D^-1*(B - g*J)*D in every storage type, checked through the
// linear solver or the block products that use the storage; rescaling; the scaling vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "exint_fixtures.hpp"
#include "integrators/exint_matrix.hpp"
#include "linalg/block_products.hpp"
#include "linalg/linsol.hpp"

namespace {

using exint_test::CoupledFunction;
using exint_test::Shape;

// The type 1 (band) shapes in these tests pass ml and mu; the others leave both at 0.
Shape make(int type, int n, int nb, int l, int m, int ml = 0, int mu = 0) {
  Shape s;
  s.type = type;
  s.n = n;
  s.nb = nb;
  s.l = l;
  s.m = m;
  s.ml = ml;
  s.mu = mu;
  return s;
}

// One entry of B before scaling, with 1-based row i and column j. The tests of rejected entries
// also store positions outside the matrix here, such as row 0, so a valid position cannot be
// assumed.
struct Entry {
  double v;
  int i, j;
};

// A problem: stored Jacobian, B lists and the dense matrix they stand for.
struct Problem {
  Shape s;
  CoupledFunction fn;
  std::vector<double> y, yscal, ajac;
  std::vector<Entry> var, con;
  double g = 0.05;
  explicit Problem(const Shape& sh) : s(sh), fn(sh), y(sh.n), yscal(sh.n) {
    // The scale values cycle through 0.5, 0.8, 1.1 and 1.4. None is zero, which the divisions by
    // yscal need, and neighbours differ, so exchanging the row and column factors would change the
    // off-diagonal entries.
    for (int i = 0; i < s.n; ++i) {
      y[i] = 0.3 + 0.07 * (i % 5);
      yscal[i] = 0.5 + 0.3 * (i % 4);
    }
    // Slots outside the structure get 5.0 rather than zero, so a routine that carries them into
    // its result fails the comparison with dense().
    ajac = pack(yscal, 5.0);
    // B: unit diagonal (constant list) for all but the last unknown; variable entries on the
    // diagonal and one off-diagonal coupling inside the structure, one of them twice.
    for (int i = 1; i < s.n; ++i) con.push_back({1.0, i, i});
    // Together with the last entry of this list, the diagonal of unknown n gets 0.25 + 0.75 = 1.0.
    // Overwriting instead of adding would leave 0.75.
    var.push_back({0.25, s.n, s.n});
    var.push_back({0.5, 1, 1});
    var.push_back({-0.125, 2, 1});
    var.push_back({0.75, s.n, s.n});
  }
  // The stored Jacobian for a scaling vector; slots outside the structure hold `fill`.
  std::vector<double> pack(const std::vector<double>& ys, double fill) const {
    std::vector<double> a(s.ljac(), fill);
    for (int j = 1; j <= s.n; ++j) {
      for (int i = 1; i <= s.n; ++i) {
        // The array holds minus the scaled Jacobian, which is why the iteration matrix is formed
        // by adding g times it. The factor ys[j-1] / ys[i-1] is D^-1*J*D written out. The Jacobian
        // is taken at the same y whatever ys is, so two packs differ by their scaling alone.
        if (auto slot = s.jac_slot(i, j)) a[*slot] = -fn.jac(y.data(), i, j) * ys[j - 1] / ys[i - 1];
      }
    }
    return a;
  }
  // Dense D^-1*(B - g*J)*D.
  std::vector<double> dense() const {
    const int n = s.n;
    std::vector<double> d(static_cast<std::size_t>(n) * n, 0.0);
    // Takes 1-based indices and stores by columns, the order matvec and unpack_nine use as well.
    auto at = [&](int i, int j) -> double& { return d[(i - 1) + static_cast<std::size_t>(n) * (j - 1)]; };
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) {
        if (s.in_structure(i, j)) at(i, j) = -g * fn.jac(y.data(), i, j) * yscal[j - 1] / yscal[i - 1];
      }
    }
    for (const auto* list : {&var, &con}) {
      // Adding is essential: positions repeat within the variable list and between the two lists.
      // Entry (2,1) contributes -0.125 * 0.5 / 0.8 = -0.078125, while on the diagonal the scale
      // factors cancel.
      for (const Entry& e : *list) at(e.i, e.j) += e.v * yscal[e.j - 1] / yscal[e.i - 1];
    }
    return d;
  }
  // itmat on the lists; returns AITM.
  std::vector<double> build(int& ierr, double fill = 0.0) {
    std::vector<double> bv, bc;
    std::vector<int> irv, icv, irc, icc;
    for (const Entry& e : var) bv.push_back(e.v), irv.push_back(e.i), icv.push_back(e.j);
    for (const Entry& e : con) bc.push_back(e.v), irc.push_back(e.i), icc.push_back(e.j);
    // Slots that itmat does not write still hold `fill` afterwards, which lets a test tell
    // untouched slots from computed ones.
    std::vector<double> aitm(s.litm(), fill);
    std::vector<int> md = s.matdes();
    // The call gets the member ajac itself, not a copy, and may change it: the nine-point test
    // looks at p.ajac afterwards for cleared slots. A caller that needs the packed values again
    // has to call pack once more.
    pub::itmat(md.data(), s.n, g, s.ljac(), ajac.data(), yscal.data(), static_cast<int>(var.size()),
               static_cast<int>(var.size()), bv.data(), irv.data(), icv.data(), static_cast<int>(con.size()),
               static_cast<int>(con.size()), bc.data(), irc.data(), icc.data(), s.litm(), aitm.data(), ierr);
    return aitm;
  }
};

// Expects d to hold n*n values by columns, with n taken from the length of x.
std::vector<double> matvec(const std::vector<double>& d, const std::vector<double>& x) {
  const std::size_t n = x.size();
  std::vector<double> b(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < n; ++i) b[i] += d[i + n * j] * x[j];
  }
  return b;
}

std::vector<double> test_vector(int n) {
  std::vector<double> x(n);
  // Values lie between 0.5 and 1.5, so no unknown is zero and every matrix column takes part in
  // the product.
  for (int i = 0; i < n; ++i) x[i] = 1.0 + 0.5 * std::sin(1.0 + i);
  return x;
}

// Solves AITM*x = b with the linear-system entry and returns x.
std::vector<double> solve(const Shape& s, std::vector<double> aitm, std::vector<double> b) {
  // linsol hands the solution back in b, so b is taken by value and is what the function returns.
  // x and w are further vectors the call needs, started at zero.
  std::vector<int> md = s.matdes();
  std::vector<double> x(s.n, 0.0), w(s.n, 0.0);
  std::vector<int> ipvt(s.n);
  int maxit = 100, la = s.litm(), ifail = 0;
  pub::linsol(0, md.data(), s.n, 1e-13, 1e-12, maxit, x.data(), w.data(), 0, nullptr, 0, nullptr, ipvt.data(), la,
              aitm.data(), b.data(), ifail);
  // A negative ifail is not a failure here, so the check is an upper bound instead of a comparison
  // with zero.
  EXPECT_LE(ifail, 0);
  return b;
}

// The nine block diagonals (offset, base, block rows held) of the nine-point storage.
std::vector<double> unpack_nine(const Shape& s, const std::vector<double>& a) {
  // Each row of the table is offset, base, first and last block row; block row rb sits in block
  // slot base + rb - 1, counted from 0. With nx = 4 and np = 12 the first diagonal holds rows 6 to
  // 12 in slots 0 to 6 and the second holds rows 5 to 12 in slots 7 to 14, so a negative base
  // still gives a valid slot.
  const int nb = s.nb, nx = s.l, np = s.l * s.m, nq = np - nx, n = s.n;
  const int groups[9][4] = {{-(nx + 1), -nx - 1, nx + 2, np}, {-nx, nq - 1 - nx, nx + 1, np},
                            {-(nx - 1), 2 * nq - nx, nx, np}, {-1, 3 * nq, 2, np},
                            {0, 3 * nq + np, 1, np},          {1, 3 * nq + 2 * np, 1, np - 1},
                            {nx - 1, 3 * nq + 3 * np, 1, nq + 1}, {nx, 4 * nq + 3 * np + 1, 1, nq},
                            {nx + 1, 5 * nq + 3 * np + 1, 1, nq - 1}};
  std::vector<double> d(static_cast<std::size_t>(n) * n, 0.0);
  for (const auto& gr : groups) {
    for (int rb = gr[2]; rb <= gr[3]; ++rb) {
      const int cb = rb + gr[0];
      const double* blk = a.data() + static_cast<std::size_t>(nb) * nb * (gr[1] + rb - 1);
      for (int c = 1; c <= nb; ++c) {
        for (int r = 1; r <= nb; ++r) {
          // Accumulating matters once two offsets coincide, as 1 and nx - 1 do for nx = 2. The
          // shapes tested have nx = 4 and nx = 3, where the nine offsets are distinct.
          d[(nb * (rb - 1) + r - 1) + static_cast<std::size_t>(n) * (nb * (cb - 1) + c - 1)] += blk[(r - 1) + nb * (c - 1)];
        }
      }
    }
  }
  return d;
}

TEST(ExintIterationMatrix, SolvesLikeTheDenseMatrixForTheDirectTypes) {
  for (const Shape& s : {make(0, 6, 1, 1, 1), make(1, 9, 1, 1, 1, 2, 1), make(2, 10, 2, 5, 1), make(5, 16, 2, 8, 1)}) {
    SCOPED_TRACE(s.type);
    Problem p(s);
    int ierr = -1;
    std::vector<double> aitm = p.build(ierr);
    ASSERT_EQ(ierr, 0);
    const std::vector<double> x = test_vector(s.n);
    // The right-hand side comes from the dense matrix and the solution from the packed one, so x
    // is recovered only if both stand for the same matrix.
    const std::vector<double> got = solve(s, aitm, matvec(p.dense(), x));
    for (int i = 0; i < s.n; ++i) EXPECT_NEAR(got[i], x[i], 1e-9) << i;
  }
}

TEST(ExintIterationMatrix, FivePointGridMultipliesLikeTheDenseMatrix) {
  const Shape s = make(3, 2 * 4 * 3, 2, 4, 3);
  Problem p(s);
  int ierr = -1;
  std::vector<double> aitm = p.build(ierr);
  ASSERT_EQ(ierr, 0);
  const std::vector<double> x = test_vector(s.n);
  std::vector<double> y(s.n, 0.0);
  // One layer of 2x2 blocks over a line of 4 points takes 2*2*4 = 16 values. The part before the
  // diagonal has one layer for each of the 2 gaps between lines (32 values), and the middle part
  // has three layers for each of the 3 lines (144 values), so the last part starts at 176.
  const int nb2l = 4 * 4;
  int flag = 0;
  pub::penmul(2, 4, 3, 2, aitm.data(), aitm.data() + nb2l * 2, aitm.data() + nb2l * 2 + 3 * nb2l * 3, x.data(),
              y.data(), flag);
  const std::vector<double> expect = matvec(p.dense(), x);
  for (int i = 0; i < s.n; ++i) EXPECT_NEAR(y[i], expect[i], 1e-12) << i;
}

TEST(ExintIterationMatrix, NinePointDiagonalsHoldTheDenseMatrix) {
  for (const Shape& s : {make(4, 2 * 4 * 3, 2, 4, 3), make(4, 3 * 3 * 4, 3, 3, 4)}) {
    Problem p(s);
    int ierr = -1;
    // A slot left unwritten would show up as 9.0 in the unpacked matrix.
    std::vector<double> aitm = p.build(ierr, 9.0);
    ASSERT_EQ(ierr, 0);
    // The diagonals with offset -1 and 1 run on across the ends of the grid lines. For nx = 4,
    // block row 5 with offset -1 lands on column 4, where dense() has zero, so the 5.0 packed
    // there must not survive.
    const std::vector<double> expect = p.dense(), got = unpack_nine(s, aitm);
    for (std::size_t k = 0; k < expect.size(); ++k) EXPECT_NEAR(got[k], expect[k], 1e-13) << k;
    // the line-block slots beyond the ends of a line are cleared in the Jacobian
    const int nb2 = s.nb * s.nb, nd2m = s.m - 1;
    // The line blocks start behind three layers for each of the M - 1 gaps: 3*4*4*2 = 96 for the
    // 2x4x3 grid. Each line then takes 3*4*4 = 48 values, a layer being L blocks long.
    const std::size_t d0 = 3 * static_cast<std::size_t>(nb2) * s.l * nd2m;
    for (int q = 1; q <= s.m; ++q) {
      const std::size_t line = d0 + 3 * static_cast<std::size_t>(nb2) * s.l * (q - 1);
      EXPECT_EQ(p.ajac[line], 0.0);                                          // layer 1, point 1
      EXPECT_EQ(p.ajac[line + nb2 * (s.l - 1 + 2 * s.l)], 0.0);              // layer 3, point L
    }
  }
}

TEST(ExintIterationMatrix, NinePointLineBlocksMultiplyLikeTheDenseMatrix) {
  const Shape s = make(4, 2 * 4 * 3, 2, 4, 3);
  Problem p(s);
  std::vector<double> bv, bc;
  std::vector<int> irv, icv, irc, icc;
  for (const Entry& e : p.var) bv.push_back(e.v), irv.push_back(e.i), icv.push_back(e.j);
  for (const Entry& e : p.con) bc.push_back(e.v), irc.push_back(e.i), icc.push_back(e.j);
  // the Jacobian's out-of-line slots hold zeros for this layout
  p.ajac = p.pack(p.yscal, 0.0);
  std::vector<double> aitm(s.ljac(), 0.0);
  std::vector<int> md = s.matdes();
  int ierr = -1;
  // Unlike itmat, nitmat keeps the layout of the Jacobian, hence the result has length ljac and
  // can go to dnmmul in three parts.
  pub::nitmat(md.data(), s.n, p.g, s.ljac(), p.ajac.data(), p.yscal.data(), static_cast<int>(bv.size()), 1,
              bv.data(), irv.data(), icv.data(), static_cast<int>(bc.size()), 1, bc.data(), irc.data(), icc.data(),
              s.ljac(), aitm.data(), ierr);
  ASSERT_EQ(ierr, 0);
  const std::vector<double> x = test_vector(s.n);
  std::vector<double> y(s.n, 0.0);
  const std::size_t part = 3 * 4 * 4 * 2;
  int flag = 0;
  pub::dnmmul(2, 4, 3, 2, aitm.data(), aitm.data() + part, aitm.data() + part + 3 * 4 * 4 * 3, x.data(), y.data(),
              flag);
  const std::vector<double> expect = matvec(p.dense(), x);
  for (int i = 0; i < s.n; ++i) EXPECT_NEAR(y[i], expect[i], 1e-12) << i;
}

TEST(ExintIterationMatrix, DenseExampleAndEntriesThatAddUp) {
  const Shape s = make(0, 2, 1, 1, 1);
  std::vector<int> md = s.matdes();
  // Starting at -1.0 proves that the zero expected in aitm[1] was written. The stored diagonal
  // gives 0.5*2 + 1 = 2 for the first unknown and 0.5*4 + 0.5 + 0.5 = 3 for the second, where a
  // variable and a constant entry meet. These numbers are exact in binary, so equality can be
  // required.
  std::vector<double> ajac = {2.0, 0.0, 0.0, 4.0}, yscal = {1.0, 1.0}, aitm(4, -1.0);
  const double bv[2] = {1.0, 0.5}, bc[1] = {0.5};
  const int irv[2] = {1, 2}, icv[2] = {1, 2}, irc[1] = {2}, icc[1] = {2};
  int ierr = -1;
  pub::itmat(md.data(), 2, 0.5, 4, ajac.data(), yscal.data(), 2, 2, bv, irv, icv, 1, 1, bc, irc, icc, 4, aitm.data(),
             ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(aitm[0], 2.0);
  EXPECT_EQ(aitm[3], 0.5 * 4.0 + 1.0);
  EXPECT_EQ(aitm[1], 0.0);
}

TEST(ExintIterationMatrix, BandFillInRowsAreNotTouched) {
  const Shape s = make(1, 7, 1, 1, 1, 2, 1);
  Problem p(s);
  int ierr = -1;
  const std::vector<double> aitm = p.build(ierr, 123.0);
  ASSERT_EQ(ierr, 0);
  // Column height 2*ml + mu + 1 = 6 for ml = 2 and mu = 1. The first ml = 2 rows of each column
  // are room for fill-in during factorization, so itmat has to leave them alone.
  const int mbh = 2 * 2 + 1 + 1;
  for (int j = 0; j < s.n; ++j) {
    EXPECT_EQ(aitm[0 + mbh * j], 123.0);
    EXPECT_EQ(aitm[1 + mbh * j], 123.0);
  }
}

TEST(ExintIterationMatrix, FivePointEntryThreePointsApartEndsThePlacement) {
  const Shape s = make(3, 1 * 5 * 2, 1, 5, 2);
  Problem p(s);
  // Columns 1 and 4 lie on the same line of five points but three apart, which the five-point
  // structure has no slot for. As the second entry of the list it makes ierr 2.
  p.var = {{1.0, 1, 1}, {2.0, 1, 4}, {3.0, 2, 2}};
  p.con = {{4.0, 3, 3}};
  int ierr = -1;
  const std::vector<double> aitm = p.build(ierr);
  EXPECT_EQ(ierr, 2);
  // entry 1 placed, entries 3 and 4 left out: compare with g*AJAC alone
  const std::size_t d0 = 5 * 1;  // part D after one gap of L single blocks
  auto diag = [&](int pnt) { return aitm[d0 + (pnt - 1) + 5 * 1]; };  // layer 2 of line 1
  const std::vector<double> gj = p.pack(p.yscal, 0.0);
  auto gdiag = [&](int pnt) { return p.g * gj[d0 + (pnt - 1) + 5 * 1]; };
  // Entry 1 was added before the stop. Points 2 and 3 lack their 3.0 and 4.0, yet they do hold g
  // times the Jacobian, so that part is in place before the lists are worked through.
  EXPECT_DOUBLE_EQ(diag(1), gdiag(1) + 1.0);
  EXPECT_DOUBLE_EQ(diag(2), gdiag(2));
  EXPECT_DOUBLE_EQ(diag(3), gdiag(3));
}

struct OutsideCase {
  const char* name;
  Shape s;
  Entry bad;
};

TEST(ExintIterationMatrix, EntriesOutsideTheStructureAreReported) {
  const std::vector<OutsideCase> cases = {
      {"dense row 0", make(0, 4, 1, 1, 1), {1.0, 0, 1}},
      {"dense column n+1", make(0, 4, 1, 1, 1), {1.0, 2, 5}},
      {"band below", make(1, 6, 1, 1, 1, 1, 1), {1.0, 4, 2}},
      {"band above", make(1, 6, 1, 1, 1, 1, 1), {1.0, 1, 3}},
      {"block tridiagonal two blocks away", make(2, 8, 2, 4, 1), {1.0, 1, 5}},
      {"cyclic coupling block", make(5, 12, 2, 6, 1), {1.0, 1, 12}},
      {"five-point across two lines", make(3, 12, 1, 4, 3), {1.0, 1, 9}},
      {"five-point diagonal neighbour", make(3, 12, 1, 4, 3), {1.0, 1, 6}},
      {"nine-point two lines away", make(4, 12, 1, 4, 3), {1.0, 1, 9}},
      {"nine-point two points away", make(4, 12, 1, 4, 3), {1.0, 1, 3}},
  };
  for (const OutsideCase& c : cases) {
    SCOPED_TRACE(c.name);
    Problem p(c.s);
    // As second variable entry the bad one must give ierr 2.
    p.var.insert(p.var.begin() + 1, c.bad);
    int ierr = 0;
    p.build(ierr);
    EXPECT_EQ(ierr, 2);
    p.var.erase(p.var.begin() + 1);
    p.con.push_back(c.bad);
    p.build(ierr);
    // Positions count through the variable list and on into the constant one. With 4 variable
    // entries and n constant ones, the bad entry last, n = 4 gives ierr 8.
    EXPECT_EQ(ierr, static_cast<int>(p.var.size() + p.con.size()));
  }
}

TEST(ExintScaleJacobian, RescalingMatchesAJacobianStoredWithTheNewScale) {
  for (const Shape& s : {make(0, 5, 1, 1, 1), make(1, 9, 1, 1, 1, 1, 2), make(2, 10, 2, 5, 1),
                         make(3, 24, 2, 4, 3), make(4, 24, 2, 4, 3), make(5, 16, 2, 8, 1)}) {
    SCOPED_TRACE(s.type);
    Problem p(s);
    std::vector<double> ynew(s.n), r(s.n);
    for (int i = 0; i < s.n; ++i) {
      ynew[i] = 0.2 + 0.9 * ((i * 7) % 5);
      // scajac takes the ratio new over old scale. For entry (1,2) the old factor is 0.8/0.5 = 1.6
      // and r is 0.4 and 2.5, so 1.6 * 2.5/0.4 = 10, which equals the new factor 2.0/0.2.
      r[i] = ynew[i] / p.yscal[i];
    }
    std::vector<double> a = p.pack(p.yscal, 0.0);
    std::vector<int> md = s.matdes();
    pub::scajac(0, md.data(), s.n, r.data(), s.ljac(), a.data());
    const std::vector<double> expect = p.pack(ynew, 0.0);
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], expect[k], 1e-13 * (1.0 + std::fabs(expect[k]))) << k;

    // Ratios of one must leave every stored value bit for bit as it was, hence equality without a
    // tolerance.
    std::vector<double> same = p.pack(p.yscal, 0.0), ones(s.n, 1.0);
    pub::scajac(0, md.data(), s.n, ones.data(), s.ljac(), same.data());
    EXPECT_EQ(same, p.pack(p.yscal, 0.0));
  }
}

TEST(ExintScaleVector, LargerOfValueAndTolerance) {
  const double y[2] = {0.0, -2.0};
  double ys[2];
  const double atol1[1] = {1.0e-6};
  // With 0 as second argument the single tolerance serves both components; with 1 each component
  // has its own. The magnitude of y counts, so -2.0 gives 2.0 against 1e-6 but yields to the
  // tolerance 3.0 below.
  pub::scaset(2, 0, atol1, y, ys);
  EXPECT_EQ(ys[0], 1.0e-6);
  EXPECT_EQ(ys[1], 2.0);
  const double atol2[2] = {0.5, 3.0};
  pub::scaset(2, 1, atol2, y, ys);
  EXPECT_EQ(ys[0], 0.5);
  EXPECT_EQ(ys[1], 3.0);
}

}  // namespace
