// Linearly implicit extrapolation integrator EXINT for B(t,y)*y' = f(t,y).
//
// B is given in coordinate form: NZC constant entries from LEFT (once per integration) and NZV
// variable entries returned by RIGHT with f at every evaluation. Each call of xexint takes at
// most one accepted step; the caller calls again with mode 2 until t reaches tend. All printing
// goes to the unit held in the state (the listing). One integration at a time: the state
// between calls lives in iopt words 8 to 16 (ExintOpt), in the work arrays and in the single
// ExintState.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "integrators/exint_kernels.hpp"
#include "integrators/exint_matrix.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

// Number of words of the option and status vector iopt.
inline constexpr int kExintOptLen = 20;
// Accepted steps of one integration when iopt word ExintOpt::kMaxSteps does not give the limit.
inline constexpr int kNstmax = 4000;

// The option and status vector iopt of xexint, with the names of its words (1-based):
// iopt(ExintOpt::kMatrixType). The caller sets words 1 to 7 and 18 to 20; words 8 to 16 carry
// the integration from one call to the next; words not named are not read.
struct ExintOpt {
  static constexpr int kTableau = 1;          // 1: 7 columns, no consistency checks of the first steps;
                                              //   else 5 columns, and 0 also counts singular matrices
  static constexpr int kJacobian = 2;         // 1: analytic Jacobian through jac (types 0, 1); else differences
  static constexpr int kMatrixType = 3;       // 0 dense, 1 band, 2 block tridiagonal, 3 and 4 two-dimensional
                                              //   five- and nine-point block grids, 5 cyclic block tridiagonal
  static constexpr int kMl = 4;               // type 1: sub-diagonals
  static constexpr int kNd0 = 4;              // types 2 to 5: block size
  static constexpr int kMu = 5;               // type 1: super-diagonals
  static constexpr int kNd1 = 5;              // types 2 to 5: blocks per line, or blocks
  static constexpr int kNd2 = 6;              // types 3, 4: grid lines
  static constexpr int kPrint = 7;            // print level (0 silent)
  static constexpr int kError = 7;            // the same word on return: a negative value is the error code
  static constexpr int kSteps = 8;            // accepted steps
  static constexpr int kFcn = 9;              // evaluations of f by the step itself
  static constexpr int kDecompositions = 10;  // factorisations of the iteration matrix
  static constexpr int kSubstitutions = 11;   // state systems solved
  static constexpr int kFcnJacobian = 12;     // evaluations of f for Jacobians
  static constexpr int kKmh = 13;             // highest order of the tableau
  static constexpr int kJmh = 14;             // its columns in use (kmh + 1)
  static constexpr int kKoh = 15;             // order aimed at for the next step
  static constexpr int kJoh = 16;             // its column (koh + 1)
  static constexpr int kKeepJacobian = 17;    // 1: the Jacobian may be kept for the next call
  static constexpr int kMaxSteps = 18;        // accepted steps of the integration at most (0: kNstmax)
  static constexpr int kAtolVector = 19;      // not 0: atol holds n values; 0: atol(1) for all
  static constexpr int kNpar = 20;            // sensitivity parameters (0: none)

  std::array<int, kExintOptLen> w{};
  int& operator()(int word) { return w[static_cast<std::size_t>(word - 1)]; }
  int operator()(int word) const { return w[static_cast<std::size_t>(word - 1)]; }
  int* data() { return w.data(); }
};

// The codes that xexint leaves in iopt word ExintOpt::kError: 0 or more after an accepted step,
// a negative value for a failure (xexint lists it), kEvaluationInStep a warning.
namespace exint_code {
inline constexpr int kTooManyReductions = -1;   // the step failed after the largest number of reductions
inline constexpr int kTooManySteps = -2;        // the integration's largest number of steps taken
inline constexpr int kStepTooSmall = -3;        // the step could not be shortened any further
inline constexpr int kSingularPencil = -4;      // the pencil B - h*J singular
inline constexpr int kIndexAboveOne = -6;       // the index of the system above one
inline constexpr int kInconsistent = -7;        // initial data inconsistent (or the index above one)
inline constexpr int kWorkSpace = -8;           // work space too small
inline constexpr int kBVanishes = -9;           // B vanishes
inline constexpr int kOutsideStructure = -10;   // an entry of B outside the matrix structure
inline constexpr int kEvaluationFailed = -11;   // sensitivities with a block type, or a failed evaluation
                                                // at the start or in the Jacobian
inline constexpr int kEvaluationInStep = -12;   // (warning) a failed evaluation inside the step
}  // namespace exint_code

// The last accepted step of an integration, kept for values between its ends (exint_interpolate):
// the state and its derivative at both ends, the derivative at the start only when the step
// continued the step before it (a step that starts an integration begins without one).
struct ExintStep {
  bool taken = false;             // a step has been accepted since the state was cleared
  bool start_derivative = false;  // yp0 holds the derivative at t0
  double t0 = 0.0, t1 = 0.0;
  std::vector<double> y0, yp0, y1, yp1;  // n values each
};

// Saved state of the integrator between calls.
struct ExintState {
  // Print unit, machine constants and limits (set by every call of xexint).
  int unit = units::kListing;
  double epmach = 1.0e-15;
  double small = 1.0e-35;
  int nstmax = kNstmax;
  int jrmax = 20;
  int ismax = 5;
  // Substitution count of the integration (loaded from and stored to iopt word kSubstitutions).
  int itera = 0;
  // Sizes (words 1..9), work-space partition (IW blocks at words 11..21, RW blocks at
  // words 41..61) and MATDES (words 71..80), set by a call with mode <= 1.
  std::array<int, 80> limloc{};
  int& loc(int word) { return limloc[static_cast<std::size_t>(word - 1)]; }
  int* matdes() { return limloc.data() + 70; }

  // Set-up values of xexint.
  int minrw = 0, miniw = 0, leftrw = 0, leftiw = 0;
  int ml = 0, mu = 0, mbh = 0, mbj = 0, nd0 = 0, nd1 = 0, nd2 = 0, nd2m = 0, njm = 0, jmjm = 0;

  // Step: Jacobian reuse, failures, counters.
  int jgood = 0;   // the Jacobian may be kept for the next call
  int ising = 0;   // singular iteration matrices in this call
  int jred = 0;    // step reductions in this call
  int ldir = 0;    // direct solves for the rest of the attempt
  int itfail = 0;  // result of the correction iteration
  int iest = 0;    // strict correction test (sub-step of column 2)
  int ifail = 0;   // status of the most recent linear solve
  int ifcn = 0;    // status of the most recent evaluation
  int nstep = 0, nfcn = 0, ndec = 0, nfcnj = 0;
  int m = 0;       // sub-steps of the current column
  int maxit = 100;
  int itopt = 4;
  double satol = 1.0e-10, srtol = 1.0e-8;
  double g = 0.0, tn = 0.0, th = 0.0, h1 = 0.0, hr = 0.0, hmaxu = 0.0;
  double fcm = 0.0, fcmy = 0.0;
  // Contraction monitor and Jacobian-reuse test.
  bool qdm = false;
  double delt0 = 0.0, delt0a = 0.0, dmy = 0.0, delm = 0.0, diffb = 0.0, tet0 = 0.0, tet1 = 0.0;
  double cmymax = 0.0, cmyred = 0.0, cmyh = 0.0, ckap = 0.0, ckq = 0.0, red = 0.0, anorm1 = 0.0;

  // Order and step-size control.
  int kmh = 0, jmh = 0, koh = 0, joh = 0;  // highest order, columns in use, order aimed at
  int k = 0;                               // order of the column just built
  int ko = 0, jo = 0;                      // best order and column of the attempt
  double fco = 0.0, omjo = 0.0, fc = 0.0, omj = 0.0;
  bool konv = false;
  double err = 0.0, errmax = 0.0;
  int lmax = 0;
  double eph = 0.0, toln = 0.0;
  int konvqs = 0;
  double costf = 1.0, costs = 0.0, costlr = 0.0, costj = 0.0;

  // The last accepted step.
  ExintStep step;
};

// The single state of the integrator.
ExintState& exint_state();

// What an integration carries from one call of xexint to the next, when that call computes its
// Jacobian anew (a start, or a continuation with word kKeepJacobian 0): every value of the state
// (the last step only by its times and flags: a continuing call reads of it only the derivative at
// its end, the integration state's yp) and the work blocks such a call reads before it writes them
// (the pivot counters and tables of the method, the difference increments, the constant entries
// of B), from the work arrays iw (liw words) and rw (lrw words) of the last call; the blocks are
// not visited where the layout of the state does not lie within them. `v` is called with each as v(span<int>),
// v(span<double>) or v(bool&), in one order, so that the same visit takes the values and puts
// them back.
template <class V>
void exint_carried(ExintState& st, int* iw, int liw, double* rw, int lrw, V&& v) {
  auto i = [&](auto&... x) { (v(std::span<int>(&x, 1)), ...); };
  auto d = [&](auto&... x) { (v(std::span<double>(&x, 1)), ...); };
  i(st.unit, st.nstmax, st.jrmax, st.ismax, st.itera);
  d(st.epmach, st.small);
  v(std::span<int>(st.limloc));
  i(st.minrw, st.miniw, st.leftrw, st.leftiw, st.ml, st.mu, st.mbh, st.mbj, st.nd0, st.nd1, st.nd2, st.nd2m, st.njm,
    st.jmjm);
  i(st.jgood, st.ising, st.jred, st.ldir, st.itfail, st.iest, st.ifail, st.ifcn, st.nstep, st.nfcn, st.ndec,
    st.nfcnj, st.m, st.maxit, st.itopt);
  d(st.satol, st.srtol, st.g, st.tn, st.th, st.h1, st.hr, st.hmaxu, st.fcm, st.fcmy);
  v(st.qdm);
  d(st.delt0, st.delt0a, st.dmy, st.delm, st.diffb, st.tet0, st.tet1, st.cmymax, st.cmyred, st.cmyh, st.ckap, st.ckq,
    st.red, st.anorm1);
  i(st.kmh, st.jmh, st.koh, st.joh, st.k, st.ko, st.jo);
  d(st.fco, st.omjo, st.fc, st.omj);
  v(st.konv);
  d(st.err, st.errmax);
  i(st.lmax);
  d(st.eph, st.toln);
  i(st.konvqs);
  d(st.costf, st.costs, st.costlr, st.costj);
  v(st.step.taken);
  v(st.step.start_derivative);
  d(st.step.t0, st.step.t1);
  // The work blocks, once a call has laid them out: km columns, n equations, nzc constant entries.
  const int km = st.loc(1), n = st.loc(7) > 0 && st.loc(5) >= 0 ? st.loc(7) / (st.loc(5) + 1) : 0;
  if (km <= 0 || iw == nullptr || rw == nullptr || st.loc(21) - 1 > liw || st.loc(61) - 1 > lrw) return;
  const auto within = [](int at, int len, int size) { return at >= 1 && len >= 0 && at - 1 + len <= size; };
  const auto ib = [&](int word, int len) {
    if (within(st.loc(word), len, liw)) v(std::span<int>(iw + (st.loc(word) - 1), static_cast<std::size_t>(len)));
  };
  const auto rb = [&](int word, int len) {
    if (within(st.loc(word), len, lrw)) v(std::span<double>(rw + (st.loc(word) - 1), static_cast<std::size_t>(len)));
  };
  ib(12, km);          // nj
  ib(13, km);          // incr
  ib(14, km - 1);      // nred
  ib(15, st.loc(4));   // irc
  ib(16, st.loc(4));   // icc
  rb(43, st.loc(4));   // bc
  rb(48, km * km);     // coef
  rb(49, km * km);     // alpha
  rb(50, km);          // work
  rb(56, n);           // eta
}

// Work-space blocks of one integration, as laid out by xexint (IW blocks 11..20, RW blocks
// 41..60, then the free spaces).
struct ExintBlocks {
  int *ipvt, *nj, *incr, *nred, *irc, *icc, *irv, *icv, *konvp, *iwn;
  double *aitm, *ajac, *bc, *bv, *bvo, *dt, *dtp, *coef, *alpha, *a, *yk, *ypx, *dz, *fz, *yscal, *eta, *wa, *wb,
      *wc, *wd;
  int leftiw;
  int* iwf;
  int leftrw;
  double* rwf;
};

// Integrator entry: takes at most one accepted step. y holds n*(npar+1) values (the state,
// then the sensitivity vectors); atol(1) or atol(1..n) as iopt word kAtolVector says. mode <= 1
// starts an integration (0 also clears yp), 2 continues it (keeping the Jacobian when allowed),
// >= 3 continues with a new Jacobian. iopt: the kExintOptLen words of ExintOpt.
// Error codes in iopt word kError (exint_code).
void xexint(int n, int nzc, int nzv, ExintLeft left, ExintRight right, ExintJac jac, double& t, double* y,
            double* yp, double tend, double rtol, const double* atol, double rtols, double atols, double& hmax,
            double& h, int* iopt, int lrw, double* rw, int liw, int* iw, int mode, double* rpar, int* ipar);

// The step routine of xexint: starts or continues the integration and attempts steps until
// one is accepted or the call fails. xexint passes the sizes and the partition it stored with
// the last call of mode <= 1 (ExintState::limloc), so every call sees the same layout.
//   name        dir   meaning
//   n           in    equations (state components)
//   ljac, litm  in    lengths of the Jacobian and of the iteration-matrix arrays for the matrix type
//   nzc, nzcx   in    constant entries of B (from left), and max(1, nzc)
//   nzv, nzvx   in    variable entries of B (from right), and max(1, nzv)
//   km, km1     in    tableau columns (7 or 5, iopt kTableau) and km - 1
//   left, right, jac  in  the routines of xexint (ExintLeft, ExintRight, ExintJac)
//   t           io    time; advanced by the accepted step
//   y           io    y(next): the state, then the npar sensitivity vectors of n values
//   yp          io    yp(n): derivative of the state; cleared by mode 0, on return the extrapolated
//                     derivative at the new t
//   tend        in    end of the integration interval
//   npar, nparx in    sensitivity parameters (iopt kNpar) and max(1, npar)
//   next        in    n*(npar + 1), the length of y with its sensitivities
//   rtol        in    relative tolerance of the state
//   atol        in    absolute tolerance: atol(1) for all, or atol(1..n) (iopt kAtolVector)
//   rtols, atols in   tolerance of the sensitivity error test and floor of its scaling
//   hmax        io    largest step size (its absolute value); on return the bound of the next call
//   h           io    step size: proposed on entry, the one for the next call on return; 0 after a
//                     failure
//   iopt        io    the kExintOptLen words of ExintOpt: kError < 0 on return is the error code
//                     (xexint lists them); words 8 to 17 the statistics and the state of the
//                     integration
//   mode        in    <= 1 starts an integration (0 also clears yp; with h = 0 the first step
//                     size is estimated), 2 continues keeping the Jacobian when allowed, >= 3
//                     continues with a new Jacobian
//   matdes      io    the matrix descriptor of linsol (limloc words 71 to 80; word 9 set to 0 for
//                     every attempt)
//   w           io    the work-space blocks (ExintBlocks: pivots, tableaus, Jacobian, B entries,
//                     scaling, work vectors, the free spaces for linsol)
//   rpar, ipar  in    handed unchanged to right and jac
void exint1(int n, int ljac, int litm, int nzc, int nzcx, int nzv, int nzvx, int km, int km1, ExintLeft left,
            ExintRight right, ExintJac jac, double& t, double* y, double* yp, double tend, int npar, int nparx,
            int next, double rtol, const double* atol, double rtols, double atols, double& hmax, double& h,
            int* iopt, int mode, int* matdes, const ExintBlocks& w, double* rpar, int* ipar);

// Values y(1..n) and derivatives yp(1..n) of the state at t within the last accepted step of
// the integration (t0 <= t <= t1), from the values and derivatives at its ends: the cubic Hermite
// interpolant, or, for a step that started an integration, the quadratic through both values with
// the end derivative. The sensitivity vectors are not interpolated. False, with y and yp as they
// were, when no step is kept, n is not its size or t lies outside it.
bool exint_interpolate(double t, int n, double* y, double* yp);

// Simplified Newton correction of a sub-step solution dz when the variable entries of B moved
// from bv to bvo, with the factors of the iteration matrix built from bv. del holds a copy of
// dz on entry. itfail: 0 converged, 1 converged slowly (iest = 1), 2 first correction too
// large, 3 contraction too weak, 4 predicted error too large, 5 too many corrections, 6 solve
// failed. theta: contraction estimate, delta: size of the first correction, iter: last
// correction computed.
void iter2(int n, int nzv, int nzvx, int litm, int koh, double* aitm, const double* bv, const double* bvo,
           double* dz, const double* yscal, double* del, double* wb, double* wd, int leftrw, double* rwf,
           int leftiw, int* iwf, const int* iopt, int* ipvt, const int* irv, const int* icv, double rtol,
           const double* atol, double srtol, double satol, int& itfail, double& theta, double& delta, int iest,
           double fnh, int* matdes, int& iter, int itopt);

// Sensitivity right-hand sides (dense and band types) into f(n+1..n*(npar+1)), by forward
// differences of RIGHT; f(1..n) holds f(t, y(1..n)) on entry. Vectors k with konvp(k) >= 1 are
// skipped. The parameters are rpar(1..npar); a parameter p is perturbed by p*1.0e-7, or by
// 1.0e-7 when that product is zero. y and rpar are restored exactly.
void rhsvg(int n, int nzv, int ldv, int next, int npar, int ldp, double t, double* y, double* f, double* wa,
           double* wb, double* bv, int* irv, int* icv, const double* yscal, const double* eta, const int* konvp,
           ExintRight right, const int* matdes, double* rpar, int* ipar, int& ifcn, int* iwn);

// The dense case of rhsvg with an explicit inner loop.
void orhsvg(int n, int nzv, int ldv, int next, int npar, int ldp, double t, double* y, double* f, double* wa,
            double* wb, double* bv, int* irv, int* icv, const double* yscal, const double* eta, const int* konvp,
            ExintRight right, const int* matdes, double* rpar, int* ipar, int& ifcn, int* iwn);

}  // namespace pub
