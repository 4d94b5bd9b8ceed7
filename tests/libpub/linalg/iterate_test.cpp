// The preconditioned restarted iteration, its preconditioners and products, and the
// preconditioned paths of the linear-system entry.
#include "linalg/iterate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "grid_fixtures.hpp"
#include "linalg/grid9.hpp"
#include "linalg/linpac.hpp"
#include "linalg/linsol.hpp"
#include "linalg/precond.hpp"
#include "linsys_fixtures.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using namespace grid_fixtures;
using linsys_fixtures::assemble;
using linsys_fixtures::assemble_ring;
using linsys_fixtures::BlockTri;
using linsys_fixtures::max_abs_diff;
using linsys_fixtures::random_blocktri;

// std::getline drops the newline and yields no extra empty entry after a final one, so the size of
// the result equals the number of records written. The tests that check listing.size() rely on
// this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Captures what body writes to unit 6. The unit is closed before the file is read back, so the
// records are complete on disk. The file name is relative, so the tests that call this use
// fixtures derived from InTempDir. The same name is used on each call, and callers expect only the
// records of their own body.
template <class F>
std::vector<std::string> listing_of(F body) {
  recio::open(6, "listing.txt");
  body();
  recio::close(6);
  return lines_of(testsupport::slurp("listing.txt"));
}

// The match is on a substring, so a listed line may carry more text before or after what.
bool has_line(const std::vector<std::string>& lines, const std::string& what) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(what) != std::string::npos; });
}

// ------------------------------------------------------------ the iteration on dense matrices

// y := A v with A the dense N x N matrix passed as a.
void dense_mult(int n, const double* v, double* y, int, const double* a, const int*, int&) {
  // Storage is column-major: element (i, j), counted from 0, sits at i + j*n. The cast makes the
  // index arithmetic run in std::size_t instead of int. The trailing flag argument is left alone,
  // so this product never signals a failure.
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += a[i + static_cast<std::size_t>(j) * n] * v[j];
    y[i] = s;
  }
}

// Stands for M = I: the preconditioned residual is the residual itself, which leaves the iteration
// unpreconditioned.
void identity_prec(int n, const double* r, double* z, int, const double*, const int*, int&, int, double*, int,
                   const int*) {
  std::copy(r, r + n, z);
}

// z := r / d with the diagonal d passed as prw.
void diagonal_prec(int n, const double* r, double* z, int, const double*, const int*, int&, int, double* prw, int,
                   const int*) {
  // There is no test for a zero divisor, so the caller has to pass a diagonal without zeros.
  for (int i = 0; i < n; ++i) z[i] = r[i] / prw[i];
}

// Holds the arguments that itsol2 both reads and changes. On entry maxit is the step limit and
// srtol the tolerance; on return they hold the steps taken and the accuracy reached. ierr starts
// at 99, a value no test expects, so a call that fails to set it is noticed.
struct Call {
  int ierr = 99, maxit = 100, lrwmin = 0, liwmin = 1;
  double srtol = 1e-10, del = 0, solq = 0, cor = 0;
  // Word 1 carries the output unit in its last digits and the print level in the hundreds, so 6
  // means level 0 on unit 6 and 106 means level 1. Word 6 caps the stored directions, here at 4.
  // Words 2 and 9 are read back after the call.
  int iopt[20] = {6, 1, 0, 0, 0, 4};
  std::vector<std::string> listing;
};

// Gives each test its own directory for listing.txt and hides the long argument list of itsol2
// behind run.
class Itsol : public testsupport::InTempDir {
 protected:
  // One call of the iteration with dense A, preconditioner `precon` (prw its data).
  void run(Call& r, int init, const Dense& a, Vec& x, Vec& w, const Vec& b, int lrw,
           pub::PreconFn precon = identity_prec, Vec prw = {}) {
    const int n = a.n;
    // Work space is filled with NaN, so a value read before it was written would spoil the result
    // and fail the comparison. At least one element is kept, so data() points at real storage even
    // when lrw is 0.
    Vec rw(std::max(lrw, 1), kNaN);
    int iw = 0;
    std::vector<int> ipvt(n);
    // The length passed for prw below is 1, so an empty vector is given one element. Diagonal data
    // may be longer than that; diagonal_prec ignores the length and reads n entries.
    if (prw.empty()) prw.assign(1, 0.0);
    r.listing = listing_of([&] {
      // init selects the start: 0 lets the routine build x and w itself, 1 begins from the values
      // the caller put in x.
      pub::itsol2(init, n, r.maxit, r.srtol, 1.0, dense_mult, precon, n * n, a.a.data(), nullptr, x.data(), w.data(),
                  b.data(), r.iopt, lrw, rw.data(), r.lrwmin, 1, &iw, r.liwmin, n, ipvt.data(), 1, prw.data(), r.del,
                  r.solq, r.cor, r.ierr);
    });
  }
};

// The random entries are scaled down to 0.3 of their size, then row i gets 2.0 + 0.1*i on the
// diagonal: 2.1 in row 1 and 3.2 in row 12. A fixed seed gives the same matrix on each run.
Dense nonsymmetric(int n, unsigned seed) {
  Rng rng(seed);
  Dense a = linsys_fixtures::random_dense(n, rng);
  for (double& v : a.a) v *= 0.3;
  for (int i = 1; i <= n; ++i) a(i, i) += 2.0 + 0.1 * i;
  return a;
}

// The right-hand side is made from a known solution xs, so the error itself can be checked and not
// only the residual. At print level 0 a successful run lists exactly one line.
TEST_F(Itsol, ConvergesAndReportsOnce) {
  const int n = 12;
  const Dense a = nonsymmetric(n, 1);
  Rng rng(2);
  const Vec xs = rng.vec(n);
  const Vec b = a.mul(xs);
  Vec x(n, 0.0), w(n, 0.0);
  Call r;
  run(r, 0, a, x, w, b, 500);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_LT(max_abs_diff(x, xs), 1e-8);
  EXPECT_GT(r.maxit, 2);  // steps taken, also in word 9
  EXPECT_EQ(r.maxit, r.iopt[8]);
  EXPECT_EQ(r.iopt[1], 1);  // the relative test held
  // srtol went in as 1e-10, so a smaller value shows that it was overwritten with the accuracy
  // reached.
  EXPECT_LT(r.srtol, 1e-10);
  ASSERT_EQ(r.listing.size(), 1u);
  EXPECT_EQ(r.listing[0], recio::list_record(recio::OutList(" > SOLUTION FOUND, ITER=", r.maxit)));
}

// On a linear system the secant updates terminate in at most 2N steps when no direction is
// dropped: the last direction vanishes and the solution is exact to rounding.
TEST_F(Itsol, FiniteTerminationWithoutRestarts) {
  for (int n : {3, 4, 6}) {
    const Dense a = nonsymmetric(n, 7 + n);
    Rng rng(n);
    const Vec xs = rng.vec(n);
    const Vec b = a.mul(xs);
    Vec x(n, 0.0), w(n, 0.0);
    Call r;
    // Zero lifts the cap of 4 directions, which would otherwise force restarts and break the 2N
    // bound. With 2000 words and n = 6 there is room for 246 directions, far above the 14 steps
    // allowed below.
    r.iopt[5] = 0;
    // A tolerance this close to rounding level keeps the run from stopping early on a merely good
    // estimate.
    r.srtol = 1e-15;
    run(r, 1, a, x, w, b, 2000);
    EXPECT_EQ(r.ierr, 0) << n;
    EXPECT_LE(r.maxit, 2 * n + 2) << n;
    EXPECT_LT(max_abs_diff(x, xs), 1e-13) << n;
  }
}

// Start values that already solve the system end at the first restart or after one step.
TEST_F(Itsol, ExactStartAndZeroDirection) {
  const int n = 5;
  Dense a(n);
  // Each entry is a power of two, so the products and quotients with it are exact in binary: 3.0 *
  // 0.5 = 1.5 and 1.5 / 0.5 = 3.0. That is why x can be compared with EXPECT_EQ instead of a
  // tolerance.
  Vec diag = {2.0, 4.0, 0.5, 8.0, 0.25};
  for (int i = 1; i <= n; ++i) a(i, i) = diag[i - 1];
  const Vec xs = {1.0, -2.0, 3.0, 0.5, -0.75};
  const Vec b = a.mul(xs);
  {  // M = A: x = M^-1 b is the solution, the first direction is zero.
    // The values 7 and 3 are deliberately wrong: with init 0 both vectors have to be replaced, x
    // by M^-1 b and w by zero.
    Vec x(n, 7.0), w(n, 3.0);
    Call r;
    run(r, 0, a, x, w, b, 500, diagonal_prec, diag);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.maxit, 0);
    EXPECT_EQ(x, xs);
    EXPECT_EQ(w, Vec(n, 0.0));
    ASSERT_EQ(r.listing.size(), 1u);
    EXPECT_EQ(r.listing[0], recio::list_record(recio::OutList(" > SOLUTION FOUND, ITER=", 0)));
  }
  {  // A = M: the first step is exact and the next direction zero: success after one step.
    Dense id(n);
    for (int i = 1; i <= n; ++i) id(i, i) = 1.0;
    Vec x(n, 0.0), w(n, 0.0);
    Call r;
    // From x = 0 the residual is xs itself, and a step of length 1 along it lands on the solution
    // without rounding.
    run(r, 1, id, x, w, xs, 500);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.maxit, 1);
    EXPECT_EQ(x, xs);
  }
}

TEST_F(Itsol, IterationLimitAndDivergence) {
  const int n = 10;
  const Dense a = nonsymmetric(n, 3);
  Rng rng(4);
  const Vec xs = rng.vec(n);
  {
    Vec b = a.mul(xs), x(n, 0.0), w(n, 0.0);
    Call r;
    // With no steps allowed, the start x = b is tested and found not to solve the system, so the
    // run ends with -1 and the limit message.
    r.maxit = 0;
    run(r, 0, a, x, w, b, 500);
    EXPECT_EQ(r.ierr, -1);
    EXPECT_EQ(r.maxit, 0);
    EXPECT_EQ(r.listing, std::vector<std::string>{" >> ITER. NUMBER LIMIT REACHED"});
  }
  {  // The bound on the error estimate is absolute: a huge solution ends as diverging.
    // Matrix and solution pattern stay as they were and only the scale grows by 1e9, so it is the
    // size of the error estimate that triggers the exit. Word 2 went in as 1 and comes back 0,
    // because the relative test was not met.
    Vec big = xs;
    for (double& v : big) v *= 1e9;
    Vec b = a.mul(big), x(n, 0.0), w(n, 0.0);
    Call r;
    run(r, 0, a, x, w, b, 500);
    EXPECT_EQ(r.ierr, -2);
    EXPECT_EQ(r.iopt[1], 0);
    EXPECT_EQ(r.listing.back(), " >> TERMINATION, SINCE ITERATION DIVERGES");
  }
}

// A direction orthogonal to its image right after a restart: no restart can help.
TEST_F(Itsol, RestartNotPossible) {
  // For this quarter turn and x = 0 the first direction is d = b = (1, 0) and its image A*d = (0,
  // -1), so their inner product is 0. A restart would produce the same d again, hence -4 with no
  // step counted.
  Dense rot(2);
  rot(1, 2) = 1.0;
  rot(2, 1) = -1.0;
  Vec b = {1.0, 0.0}, x(2, 0.0), w(2, 0.0);
  Call r;
  run(r, 1, rot, x, w, b, 500);
  EXPECT_EQ(r.ierr, -4);
  EXPECT_EQ(r.maxit, 0);
  EXPECT_EQ(r.listing, (std::vector<std::string>{" >>> RESTART REQUIRED DUE TO GAMMAK = 0.0D0",
                                                 " >>> TERMINATION - RESTART NOT POSSIBLE",
                                                 " >> TERMINATION, SINCE NEGATIVE TAU AT RESTART"}));
}

// Space needed for the stored directions: 10 by default, more when the space allows, capped by word 6.
TEST_F(Itsol, WorkSpace) {
  // Storing k directions needs k*n + 4n + 2k + 7 words. With n = 8 that is 139 for the default k =
  // 10, and 79 for k = 4.
  const int n = 8;
  const Dense a = nonsymmetric(n, 5);
  const Vec b = a.mul(Vec(n, 1.0));
  struct Case {
    int lrw, cap, lrwmin, ierr;
  };
  // The 210 words of 20n + 50 hold 17 directions, which need 209; 18 would need 219. One word
  // above the default need, 140, still gives 10, since 11 would take 149. Both short cases end
  // with -10, yet lrwmin still reports the full need.
  for (const Case c :
       {Case{14 * n + 27, 0, 14 * n + 27, -1}, Case{14 * n + 28, 0, 14 * n + 27, -1},
        Case{20 * n + 50, 0, n * 17 + 4 * n + 34 + 7, -1}, Case{20 * n + 50, 4, 4 * n + 4 * n + 8 + 7, -1},
        Case{14 * n + 26, 0, 14 * n + 27, -10}, Case{4 * n + 14, 4, 4 * n + 4 * n + 8 + 7, -10}}) {
    Vec x(n, 0.0), w(n, 0.0);
    Call r;
    // With a limit of 0 the call stops right after the space check, so -1 in the table means that
    // the space was accepted.
    r.maxit = 0;
    r.iopt[5] = c.cap;
    run(r, 0, a, x, w, b, c.lrw);
    EXPECT_EQ(r.lrwmin, c.lrwmin) << c.lrw;
    EXPECT_EQ(r.ierr, c.ierr) << c.lrw;
    if (c.ierr == -10) {
      ASSERT_EQ(r.listing.size(), 2u);
      EXPECT_EQ(r.listing[0], "  +++++ REAL WORK-SPACE EXHAUSTED IN ITSOL +++++");
      EXPECT_EQ(r.listing[1], recio::fmt("(1X,' GIVEN SPACE:',I8,'     NEEDED SPACE:',I8)", c.lrw, c.lrwmin));
    }
  }
  // At print level 1 the number of stored directions is listed.
  Vec x(n, 0.0), w(n, 0.0);
  Call r;
  r.maxit = 0;
  // Level 1 on unit 6. The cap is lifted as well, so the listed 17 is the number that fits into
  // 210 words.
  r.iopt[0] = 106;
  r.iopt[5] = 0;
  run(r, 0, a, x, w, b, 20 * n + 50);
  ASSERT_FALSE(r.listing.empty());
  EXPECT_EQ(r.listing[0], "      MAXDELTA =    17");
}

// A first-step length outside [1e-8, 100] after a restart is replaced by 1 or 100.
TEST_F(Itsol, StepLengthReset) {
  const int n = 4;
  struct Case {
    double c, tk;
  };
  for (const Case c : {Case{2e8, 1.0}, Case{0.002, 100.0}}) {
    Dense a(n);
    for (int i = 1; i <= n; ++i) a(i, i) = c.c;
    Vec b(n, 1.0), x(n, 0.0), w(n, 0.0);
    Call r;
    // One step only, so that w shows the effect of the replaced TK before a second step can change
    // it.
    r.maxit = 1;
    run(r, 1, a, x, w, b, 500);
    EXPECT_EQ(r.ierr, -1);
    ASSERT_FALSE(r.listing.empty());
    EXPECT_EQ(r.listing[0], recio::fmt("(' >>> TK RESET TO ',D10.3)", c.tk)) << c.c;
    EXPECT_EQ(w, Vec(n, c.tk)) << c.c;  // the step taken with TK along d = b
  }
}

// The average weights the three entries 1, 2, 1 and divides by 4. It is formed only once three
// values are in, so avg keeps its -1 for the first two calls. The last argument chooses between
// shifting a new value in (1) and overwriting the newest one (0).
TEST(Itzmid, WindowOfThree) {
  double win[3] = {0, 0, 0}, avg = -1.0;
  pub::itzmid(3, 0, win, 4.0, avg, 0);
  EXPECT_EQ(avg, -1.0);
  pub::itzmid(3, 1, win, 8.0, avg, 1);
  EXPECT_EQ(avg, -1.0);
  pub::itzmid(3, 2, win, 16.0, avg, 1);
  // The window is 4, 8, 16, so the middle 16.0 here is 2 * 8 and the average is 36 / 4 = 9.
  EXPECT_EQ(avg, (4.0 + 16.0 + 16.0) / 4.0);
  pub::itzmid(3, 3, win, 32.0, avg, 1);  // oldest drops out
  EXPECT_EQ(avg, (8.0 + 32.0 + 32.0) / 4.0);
  pub::itzmid(3, 4, win, 0.0, avg, 0);  // newest replaced
  // The window 8, 16, 32 becomes 8, 16, 0 without a shift, which gives (8 + 2 * 16 + 0) / 4 = 10.
  EXPECT_EQ(avg, (8.0 + 32.0 + 0.0) / 4.0);
  const Vec x = {1, 2, 3}, y = {4, 5, 6};
  EXPECT_EQ(pub::sprodi(3, x.data(), y.data()), 32.0);
  EXPECT_EQ(pub::sprodi(0, x.data(), y.data()), 0.0);
  Vec v = {2, 4, 6};
  // Last argument 1 divides elementwise, so 2, 4, 6 over 1, 2, 3 gives 2, 2, 2. With 0 the call
  // multiplies, and 2, 2, 2 times 4, 5, 6 gives 8, 10, 12.
  pub::itscal(3, v.data(), x.data(), 1);
  EXPECT_EQ(v, Vec({2, 2, 2}));
  pub::itscal(3, v.data(), y.data(), 0);
  EXPECT_EQ(v, Vec({8, 10, 12}));
}

// ------------------------------------------------------------ products and row sums

TEST(NinePointProducts, AgainstTheDenseMatrix) {
  Rng rng(8);
  for (int nx : {2, 3, 4}) {
    Grid9 g = random_grid9(2, nx, 3, rng, 1.0);
    const Dense d = g.dense();
    const Vec v = rng.vec(g.n()), y0 = rng.vec(g.n());
    const Vec av = d.mul(v);
    // job selects how the product enters y: 0 stores it, 1 adds it, -1 subtracts it, and another
    // value such as 2 leaves y as it was. Starting from a random y0 makes the four outcomes
    // distinguishable.
    for (int job : {0, 1, -1, 2}) {
      Vec y = y0;
      pub::nonmul(2, nx, g.np(), g.a.data(), v.data(), y.data(), job);
      for (int i = 0; i < g.n(); ++i) {
        const double want = job == 0 ? av[i] : job == 1 ? y0[i] + av[i] : job == -1 ? y0[i] - av[i] : y0[i];
        EXPECT_NEAR(y[i], want, 1e-13) << nx << " " << job;
      }
    }
    if (nx < 3) continue;  // with two points per line diagonals share positions: sums of |stored| differ
    // Starting at 9 shows that the sums are stored over the old contents and not added to them.
    Vec s(g.n(), 9.0);
    pub::nonrsu(2, nx, g.np(), g.a.data(), s.data());
    for (int i = 1; i <= g.n(); ++i) {
      double want = 0.0;
      for (int j = 1; j <= g.n(); ++j) want += std::fabs(d(i, j));
      EXPECT_NEAR(s[i - 1], want, 1e-13);
    }
  }
}

// The cyclic matrix is one array: the block-tridiagonal part first, then six nb x nb coupling
// blocks that close the ring. The product is compared with the same matrix assembled densely.
TEST(CyclicProduct, AgainstTheDenseRing) {
  Rng rng(9);
  const int nb = 2, nblk = 5, n = nb * nblk;
  BlockTri bt = random_blocktri(nb, nblk, rng, 1.0);
  const Vec c = rng.vec(6 * nb * nb);
  Vec a = bt.t;
  a.insert(a.end(), c.begin(), c.end());
  const Dense ring = assemble_ring(bt, c);
  const Vec v = rng.vec(n);
  Vec y(n, 5.0);
  // Descriptor of a cyclic matrix: type 5, order, block size, number of blocks. Words 9 and 10
  // carry the preconditioner kind and the start value that its set-up returns.
  std::vector<int> matdes = {5, n, nb, nblk, n, 0, 0, 0, 1, 0};
  int ifl = 0;
  pub::cmulti(n, v.data(), y.data(), static_cast<int>(a.size()), a.data(), matdes.data(), ifl);
  EXPECT_LT(max_abs_diff(y, ring.mul(v)), 1e-13);
  // Row sums of the block-tridiagonal part leave the coupling blocks out.
  Vec s(n, 3.0);
  pub::trirsu(nb, nblk, a.data(), s.data());
  const Dense tri = assemble(bt);
  for (int i = 1; i <= n; ++i) {
    double want = 0.0;
    for (int j = 1; j <= n; ++j) want += std::fabs(tri(i, j));
    EXPECT_NEAR(s[i - 1], want, 1e-13);
  }
  // Fewer than three blocks: refused, y untouched.
  matdes[3] = 2;
  Vec y2(4, 5.0);
  pub::cmulti(4, v.data(), y2.data(), 0, a.data(), matdes.data(), ifl);
  EXPECT_EQ(ifl, -1);
  EXPECT_EQ(y2, Vec(4, 5.0));
}

// ------------------------------------------------------------ preconditioner set-ups

class Preconditioners : public testsupport::InTempDir {};

// start comes back as the space the preconditioner needs, or 1 when it needs none. With nb = 2 and
// nblk = 4 that is 8 for kind 2, 16 for kind 3 and 48 for kind 4. It is set even when the space is
// one word short; an unknown kind leaves it at -5.
TEST_F(Preconditioners, CyclicSetUpCodes) {
  Rng rng(10);
  const int nb = 2, nblk = 4, n = nb * nblk, nb2 = nb * nb;
  BlockTri bt = random_blocktri(nb, nblk, rng, 3.0);
  Vec a = bt.t;
  const Vec c = rng.vec(6 * nb2);
  a.insert(a.end(), c.begin(), c.end());
  std::vector<int> ipvt(n);
  struct Case {
    int kprec, lrw, start, ifail;
  };
  for (const Case k : {Case{1, 0, 1, 0}, Case{2, n, n, 0}, Case{3, nb2 * nblk, nb2 * nblk, 0},
                       Case{4, 3 * nb2 * nblk, 3 * nb2 * nblk, 0}, Case{2, n - 1, n, -8},
                       Case{3, nb2 * nblk - 1, nb2 * nblk, -8}, Case{4, 3 * nb2 * nblk - 1, 3 * nb2 * nblk, -8},
                       Case{5, 999, -5, -8}, Case{6, 999, -5, -8}, Case{0, 999, -5, -8}}) {
    Vec rw(std::max(k.lrw, 1), 0.0);
    int start = -5, ifail = 99;
    pub::dtprei(k.kprec, nb, nblk, n, 0, a.data(), k.lrw, start, rw.data(), ipvt.data(), ifail);
    EXPECT_EQ(ifail, k.ifail) << k.kprec << " " << k.lrw;
    EXPECT_EQ(start, k.start) << k.kprec << " " << k.lrw;
    // A refused set-up must not have written into the work array.
    if (k.ifail == -8) {
      EXPECT_EQ(rw, Vec(rw.size(), 0.0));
    }
  }
  // A singular third diagonal block: blocks 1 and 2 factorised, then -4.
  Vec sing = a;
  // The diagonal blocks form the second group of the array, after nb2*nblk = 16 entries. The third
  // of them begins 8 entries further on, so 24 to 27 are cleared.
  for (int i = 0; i < nb2; ++i) sing[nb2 * nblk + 2 * nb2 + i] = 0.0;
  Vec rw(nb2 * nblk, 0.0);
  int start = 0, ifail = 0;
  pub::dtprei(3, nb, nblk, n, 0, sing.data(), static_cast<int>(rw.size()), start, rw.data(), ipvt.data(), ifail);
  EXPECT_EQ(ifail, -4);
  Vec first(sing.begin() + nb2 * nblk, sing.begin() + nb2 * nblk + nb2);
  std::vector<int> piv(nb);
  int info = 0;
  pub::dgefa(first.data(), nb, nb, piv.data(), info);
  // The factors have to match a direct dgefa call bit for bit, which shows that block 1 was
  // factorised in place before the failure at block 3.
  EXPECT_EQ(Vec(rw.begin(), rw.begin() + nb2), first);
}

// Each preconditioner inverts the matrix it is built from: applied to M*v it gives v back.
TEST_F(Preconditioners, ApplicationInvertsThePreconditioner) {
  const int nb = 2;
  // The kinds use growing parts of the matrix: identity, absolute row sums on the diagonal,
  // diagonal blocks, the whole block-tridiagonal part. The coupling blocks enter none of them, so
  // m is built from tri and not from the ring.
  for (int kprec = 1; kprec <= 4; ++kprec) {  // cyclic matrix of 5 block rows
    Rng rng(60 + kprec);
    const int nblk = 5, n = nb * nblk;
    BlockTri bt = random_blocktri(nb, nblk, rng, 3.0);
    Vec a = bt.t;
    const Vec c = rng.vec(6 * nb * nb);
    a.insert(a.end(), c.begin(), c.end());
    const Dense tri = assemble(bt);
    Dense m(n);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        const bool same_block = (i - 1) / nb == (j - 1) / nb;
        if (kprec == 1) m(i, j) = i == j ? 1.0 : 0.0;
        if (kprec == 2 && i == j)
          for (int k = 1; k <= n; ++k) m(i, i) += std::fabs(tri(i, k));
        if (kprec == 3 && same_block) m(i, j) = tri(i, j);
        if (kprec == 4) m(i, j) = tri(i, j);
      }
    }
    const Vec v = rng.vec(n), r = m.mul(v);
    Vec rw(3 * nb * nb * nblk), z(n, 0.0);
    std::vector<int> ipvt(n);
    int start = 0, ifail = 9, ierr = 9;
    pub::dtprei(kprec, nb, nblk, n, 0, a.data(), static_cast<int>(rw.size()), start, rw.data(), ipvt.data(), ifail);
    ASSERT_EQ(ifail, 0);
    // The set-up has to run first, because the start value it returns goes into word 10, from
    // which tpreco gets it.
    const std::vector<int> matdes = {5, n, nb, nblk, n, 0, 0, 0, kprec, start};
    int ifl = 0;
    pub::tpreco(n, r.data(), z.data(), 0, a.data(), matdes.data(), ifl, 0, rw.data(), n, ipvt.data());
    EXPECT_LT(max_abs_diff(z, v), 1e-13) << "cyclic " << kprec;
    // Kind 6 does not exist for this matrix, and the application refuses it with -8 just as the
    // set-up does.
    pub::dtprec(6, nb, nblk, n, 0, a.data(), 0, rw.data(), ipvt.data(), r.data(), z.data(), ierr);
    EXPECT_EQ(ierr, -8);
  }
  for (int kprec = 1; kprec <= 5; ++kprec) {  // grid of 3 lines of 4 points; lower groups only for kprec 5
    Rng rng(70 + kprec);
    // Kind 5 is an incomplete factorisation. With the upper groups zero the matrix is block lower
    // triangular, elimination creates no fill that could be dropped, and the factors reproduce the
    // matrix exactly. Only then can the inverse be checked to rounding.
    const unsigned lower =
        (1u << Grid9::SW) | (1u << Grid9::SS) | (1u << Grid9::SE) | (1u << Grid9::WW) | (1u << Grid9::CC);
    Grid9 g = random_grid9(nb, 4, 3, rng, 4.0, kprec == 5 ? lower : 0x1ffu);
    const int n = g.n(), np = g.np();
    const Dense d = g.dense();
    Dense m(n);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        // Unknowns are grouped by grid point: with nb = 2, unknowns 3 and 4 belong to point 2.
        // Kind 4 keeps couplings between points whose numbers differ by at most 1 and so drops
        // those to the neighbouring lines, which lie 3 to 5 numbers away here.
        const int pi = (i - 1) / nb + 1, pj = (j - 1) / nb + 1;
        if (kprec == 1) m(i, j) = i == j ? 1.0 : 0.0;
        if (kprec == 2 && i == j)
          for (int k = 1; k <= n; ++k) m(i, i) += std::fabs(d(i, k));
        if (kprec == 3 && pi == pj) m(i, j) = d(i, j);
        if (kprec == 4 && std::abs(pi - pj) <= 1) m(i, j) = d(i, j);
        if (kprec == 5) m(i, j) = d(i, j);
      }
    }
    const Vec v = rng.vec(n), r = m.mul(v);
    const int la = static_cast<int>(g.a.size());
    // Sized for both extremes: kind 5 needs la words for its copy of the matrix, kind 4 needs
    // three blocks per point.
    Vec rw(la + 3 * nb * nb * np), z(n, 0.0);
    std::vector<int> ipvt(n);
    int start = 0, ifail = 9;
    pub::dnprei(kprec, nb, 4, np, n, la, g.a.data(), static_cast<int>(rw.size()), start, rw.data(), ipvt.data(), ifail);
    ASSERT_EQ(ifail, 0);
    const std::vector<int> matdes = {4, n, nb, 4, 3, 0, la, la, kprec, start};
    int ifl = 0;
    pub::npreco(n, r.data(), z.data(), la, g.a.data(), matdes.data(), ifl, la, rw.data(), n, ipvt.data());
    EXPECT_LT(max_abs_diff(z, v), 1e-13) << "grid " << kprec;
  }
}

TEST_F(Preconditioners, GridSetUpCodes) {
  Rng rng(11);
  Grid9 g = random_grid9(2, 3, 3, rng, 4.0);
  const int n = g.n(), nb2 = 4, la = static_cast<int>(g.a.size());
  std::vector<int> ipvt(n);
  struct Case {
    int kprec, lrw, la, start, ifail;
  };
  // Two shortages for kind 5 behave differently: too little work space still reports la in start,
  // while a matrix array shorter than the grid requires is refused before start is set.
  for (const Case k :
       {Case{1, 0, la, 1, 0}, Case{2, n, la, n, 0}, Case{3, nb2 * 9, la, nb2 * 9, 0},
        Case{4, 3 * nb2 * 9, la, 3 * nb2 * 9, 0}, Case{5, la, la, la, 0}, Case{5, la - 1, la, la, -8},
        Case{4, 3 * nb2 * 9 - 1, la, 3 * nb2 * 9, -8}, Case{5, 2 * la, la - 1, -5, -8}, Case{6, 999, la, -5, -8}}) {
    Vec rw(std::max(k.lrw, 1), 0.0);
    int start = -5, ifail = 99;
    pub::dnprei(k.kprec, 2, 3, 9, n, k.la, g.a.data(), k.lrw, start, rw.data(), ipvt.data(), ifail);
    EXPECT_EQ(ifail, k.ifail) << k.kprec << " " << k.lrw;
    EXPECT_EQ(start, k.start) << k.kprec << " " << k.lrw;
  }
  // A singular diagonal block.
  Grid9 s = g;
  // Point 5 is the centre of the 3 x 3 grid. Its zero block cannot be factorised, and the code is
  // the same -4 as for the cyclic matrix.
  for (int i = 0; i < nb2; ++i) s.blk(Grid9::CC, 5)[i] = 0.0;
  Vec rw(nb2 * 9);
  int start = 0, ifail = 0;
  pub::dnprei(3, 2, 3, 9, n, la, s.a.data(), static_cast<int>(rw.size()), start, rw.data(), ipvt.data(), ifail);
  EXPECT_EQ(ifail, -4);
}

// The incomplete-factor solve is exact when the upper groups are zero.
TEST_F(Preconditioners, IncompleteFactorSolve) {
  Rng rng(12);
  Grid9 g =
      random_grid9(2, 3, 4, rng, 4.0,
                   (1u << Grid9::SW) | (1u << Grid9::SS) | (1u << Grid9::SE) | (1u << Grid9::WW) | (1u << Grid9::CC));
  // The dense copy has to be taken now, because iccfap overwrites g.a with the factors that dginsl
  // then uses.
  const Dense d = g.dense();
  const Vec xs = rng.vec(g.n());
  const Vec r = d.mul(xs);
  int info = 0;
  // The argument order differs between the two routines: iccfap takes the 4 lines before the 3
  // points per line, while dginsl takes only the points per line and the total.
  pub::iccfap(2, 4, 3, g.np(), g.a.data(), info);
  ASSERT_EQ(info, 0);
  Vec z(g.n(), 0.0);
  pub::dginsl(g.n(), 2, 3, g.np(), g.a.data(), r.data(), z.data());
  EXPECT_LT(max_abs_diff(z, xs), 1e-13);
  // Grids outside the method: the line naming the fault, z := r.
  for (const auto& c : {std::make_pair(1, " ERROR 1 "), std::make_pair(12, " ERROR 2 ")}) {
    Vec z2(g.n(), 0.0);
    const auto listing = listing_of([&] { pub::dginsl(g.n(), 2, c.first, 12, g.a.data(), r.data(), z2.data()); });
    EXPECT_EQ(z2, r);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_NE(listing[0].find(c.second), std::string::npos);
  }
}

TEST_F(Preconditioners, StructurePicture) {
  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Entries are compared with the threshold 0.5, so the ones print as X and the zeros as blanks.
  // Unit 7 is never opened by name, which is why its output is read from fort.7 after the close.
  pub::struma(pub::kStructurePicture, 3, 3, 3, id, 0.5, 7);
  pub::struma(pub::kNumericRows, 3, 3, 3, id, 0.5, 7);
  pub::struma(pub::kStructurePicture, 3, 3, 79, id, 0.5, 7);  // too wide: nothing
  recio::close(7);
  const auto lines = lines_of(testsupport::slurp("fort.7"));
  // Five lines of framed picture plus three numeric rows; the call with 79 must add none.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], " .___.");
  EXPECT_EQ(lines[1], " |X  |");
  EXPECT_EQ(lines[2], " | X |");
  EXPECT_EQ(lines[3], " |  X|");
  EXPECT_EQ(lines[4], " .---.");
  EXPECT_EQ(lines[5], recio::fmt("(1X,17(1PE7.0))", 1.0, 0.0, 0.0));
}

// ------------------------------------------------------------ preconditioned paths of linsol

struct PrecCase {
  int type, kprec;
};

class LinsolPreconditioned : public testsupport::InTempDir, public ::testing::WithParamInterface<PrecCase> {};

TEST_P(LinsolPreconditioned, SolvesWithEveryPreconditioner) {
  const PrecCase pc = GetParam();
  Rng rng(40 + pc.kprec);
  Vec a;
  Dense dense(0);
  std::vector<int> matdes;
  int want_start = 0;
  if (pc.type == 4) {
    const int nb = 2, nx = 4, ny = 3;
    Grid9 g = random_grid9(nb, nx, ny, rng, 4.0 * nb);
    dense = g.dense();
    a = g.a;
    const int n = g.n(), len = static_cast<int>(a.size());
    matdes = {4, n, nb, nx, ny, 0, len, len, pc.kprec, 0};
    // Indexed by kprec, so entry 0 is only a filler. The values are the space needs that the
    // set-up tests above establish.
    const int starts[6] = {0, 1, n, nb * nb * g.np(), 3 * nb * nb * g.np(), len};
    want_start = starts[pc.kprec];
  } else {
    const int nb = 2, nblk = 6, n = nb * nblk;
    BlockTri bt = random_blocktri(nb, nblk, rng, 4.0 * nb);
    Vec c = rng.vec(6 * nb * nb);
    for (double& v : c) v *= 0.5;
    dense = assemble_ring(bt, c);
    a = bt.t;
    a.insert(a.end(), c.begin(), c.end());
    const int len = static_cast<int>(a.size());
    matdes = {5, n, nb, nblk, n, 0, len, len, pc.kprec, 0};
    const int starts[5] = {0, 1, n, nb * nb * nblk, 3 * nb * nb * nblk};
    want_start = starts[pc.kprec];
  }
  const int n = dense.n;
  // The matrix length covers the largest preconditioner copy, and 20n + 50 lies above the 14n + 27
  // words that the iteration needs by default.
  const int lrw = static_cast<int>(a.size()) + 20 * n + 50;
  Vec rw(lrw, 0.0), x(n, 0.0), w(n, 0.0);
  std::vector<int> ipvt(n);
  // The arrays rw, ipvt, x, w and the descriptor live outside the loop, so mode 2 finds what mode
  // 1 left in them. Each pass solves for a new right-hand side, so an old solution left in x
  // cannot pass as the new one.
  for (int mode : {0, 1, 2}) {
    const Vec xs = rng.vec(n);
    Vec b = dense.mul(xs);
    int la = static_cast<int>(a.size()), maxit = 7, ifail = 99, iw = 0;
    const auto listing = listing_of([&] {
      pub::linsol(mode, matdes.data(), n, 1e-14, 1e-11, maxit, x.data(), w.data(), lrw, rw.data(), 1, &iw, ipvt.data(),
                  la, a.data(), b.data(), ifail);
    });
    EXPECT_EQ(ifail, 0) << "mode " << mode;
    EXPECT_LT(max_abs_diff(b, xs), 1e-8) << "mode " << mode;
    // The solution is handed back twice, in x and over the right-hand side, and both copies must
    // be identical.
    EXPECT_EQ(b, x);
    EXPECT_EQ(matdes[9], want_start);
    // The iteration hands back the steps it took in maxit.
    EXPECT_GT(maxit, 0);
    EXPECT_LE(maxit, pc.type == 5 ? 500 : mode == 0 ? 50 : 100);
    EXPECT_TRUE(has_line(listing, recio::list_record(recio::OutList(" > SOLUTION FOUND, ITER=", maxit))));
    if (pc.type == 5) {
      EXPECT_EQ(la, static_cast<int>(a.size()));  // the declared length of the cyclic matrix
    }
  }
  // Mode 2 repeats mode 1.
  Vec b1 = dense.mul(rng.vec(n)), b2 = b1;
  int la = static_cast<int>(a.size()), maxit = 0, f1 = 99, f2 = 99, iw = 0;
  listing_of([&] {
    pub::linsol(1, matdes.data(), n, 1e-14, 1e-11, maxit, x.data(), w.data(), lrw, rw.data(), 1, &iw, ipvt.data(), la,
                a.data(), b1.data(), f1);
    pub::linsol(2, matdes.data(), n, 1e-14, 1e-11, maxit, x.data(), w.data(), lrw, rw.data(), 1, &iw, ipvt.data(), la,
                a.data(), b2.data(), f2);
  });
  EXPECT_EQ(f1, f2);
  EXPECT_EQ(b1, b2);
}

// Kind 5 is paired with the grid only, because the cyclic set-up refuses it. The generator yields
// names such as type4_kprec1, which use only characters that GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(Kinds, LinsolPreconditioned,
                         ::testing::Values(PrecCase{4, 1}, PrecCase{4, 2}, PrecCase{4, 3}, PrecCase{4, 4},
                                           PrecCase{4, 5}, PrecCase{5, 1}, PrecCase{5, 2}, PrecCase{5, 3},
                                           PrecCase{5, 4}),
                         [](const auto& info) {
                           return "type" + std::to_string(info.param.type) + "_kprec" +
                                  std::to_string(info.param.kprec);
                         });

// A set-up failure is listed and the iteration runs; an unknown preconditioner kind is refused.
TEST_F(Preconditioners, LinsolSetUpFailures) {
  Rng rng(50);
  const int nb = 2, nblk = 5, n = nb * nblk;
  BlockTri bt = random_blocktri(nb, nblk, rng, 4.0 * nb);
  // Zero coupling blocks keep the full cyclic layout, while the ring has the same entries as the
  // block-tridiagonal matrix.
  const Vec c(6 * nb * nb, 0.0);
  const Dense dense = assemble_ring(bt, c);
  const Vec xs = rng.vec(n);
  for (int kprec : {6, 5, 3}) {
    Vec a = bt.t;
    a.insert(a.end(), c.begin(), c.end());
    // kprec 3 with too little space for the copied blocks: the iteration's own space is then short too.
    const int lrw = kprec == 3 ? nb * nb * nblk - 1 : 1000;
    std::vector<int> matdes = {5, n, nb, nblk, n, 0, static_cast<int>(a.size()), static_cast<int>(a.size()), kprec, 0};
    Vec rw(std::max(lrw, 1), 0.0), x(n, 0.0), w(n, 0.0), b = dense.mul(xs);
    const Vec b0 = b;
    std::vector<int> ipvt(n);
    int la = static_cast<int>(a.size()), maxit = 0, ifail = 0, iw = 0;
    const auto listing = listing_of([&] {
      pub::linsol(0, matdes.data(), n, 1e-14, 1e-11, maxit, x.data(), w.data(), lrw, rw.data(), 1, &iw, ipvt.data(), la,
                  a.data(), b.data(), ifail);
    });
    EXPECT_EQ(listing.at(0), recio::list_record(recio::OutList(" PPP IFAIL", -8))) << kprec;
    // Kinds 6 and 5 end as an unknown preconditioner with 8. Kind 3 is known, so the call goes on
    // to the iteration, whose own lack of space gives 10.
    EXPECT_EQ(ifail, kprec == 3 ? 10 : 8) << kprec;
    // On failure the right-hand side must survive unchanged, since b is replaced only by a
    // solution.
    EXPECT_EQ(b, b0) << kprec;
  }
}

}  // namespace
