// Damped affine-invariant Newton method for square nonlinear systems F(X) = 0.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace pub {

// Function routine: F(1..n) := F(X). ifail is preset (0 in the iteration, 1 inside numerical
// Jacobians); store 0 for success, < 0 to stop, 1 or 2 to reject the point (2: F(1) is the
// reduction factor of the damping factor).
using Nl1Fcn = void (*)(int n, const double* x, double* f, double* rpar, int* ipar, int& ifail);
// Jacobian routine: dfdx (m1 rows, n columns) := dF/dX at X, full or band as the storage mode
// says. ifail is preset to -1; store a value >= 0 for success.
using Nl1Jac = void (*)(int n, int m1, const double* x, double* dfdx, double* rpar, int* ipar, int& ifail);

// Number of option words iopt of nlsol1.
inline constexpr int kNlsol1OptLen = 50;

// The option words iopt of nlsol1, with their names (1-based): iopt(Nlsol1Opt::kStorage). Words
// 1 to 30 are checked against their ranges (the words not named must be 0); a word not named is
// not read.
struct Nlsol1Opt {
  static constexpr int kSuccessive = 1;       // 0 first call; 1 continuation of a one-step sequence
  static constexpr int kOneStep = 2;          // 1: return after every accepted step
  static constexpr int kJacobian = 3;         // 1 routine jac; 2 differences (0 means 2); 3 with feedback
  static constexpr int kStorage = 4;          // 0 full; 1 banded
  static constexpr int kMl = 6;               // band mode: lower bandwidth
  static constexpr int kMu = 7;               // band mode: upper bandwidth
  static constexpr int kScaling = 9;          // 1: xscal is the scaling vector unchanged; 0 adaptive
  static constexpr int kErrorPrint = 11;      // 0 none; 1 errors; 2 also warnings; 3 also the accuracy reached
  static constexpr int kErrorUnit = 12;       // unit of the error messages (0: 6)
  static constexpr int kMonitorPrint = 13;    // iteration print level 0 to 6
  static constexpr int kMonitorUnit = 14;     // its unit (outside 1..99: 6)
  static constexpr int kSolutionPrint = 15;   // 0 none; 1 initial and final values; 2, 3 every iterate
  static constexpr int kSolutionUnit = 16;    // its unit (0: 6)
  static constexpr int kTimeMonitor = 19;     // 1: time monitor on
  static constexpr int kTimeUnit = 20;        // its unit (0: 6)
  static constexpr int kProblemClass = 31;    // 1 linear, 2 mildly, 3 highly (0 means 3), 4 extremely nonlinear
  static constexpr int kRank1 = 32;           // 1: rank-1 updates allowed
  static constexpr int kOrdinary = 33;        // 1: ordinary Newton iteration without damping control
  static constexpr int kSimplified = 34;      // 1: simplified Newton iteration (also sets kOrdinary)
  static constexpr int kNoRowScaling = 35;    // 1: no automatic row scaling of the Jacobian
  static constexpr int kBoundedDamping = 38;  // 0 on for class 4 only; 1 on; 2 off
  static constexpr int kOrderMonitor = 39;    // convergence-order monitor: 1 off, 2 warnings (0 means 2), 3 stops
  static constexpr int kPlotFormat = 46;      // 1: solution listing in the plotting-data layout

  std::array<int, kNlsol1OptLen> w{};
  int& operator()(int word) { return w[static_cast<std::size_t>(word - 1)]; }
  int operator()(int word) const { return w[static_cast<std::size_t>(word - 1)]; }
  int* data() { return w.data(); }
};

// Input words of the real workspace rwk of nlsol1 (1-based; 0 or less takes the default).
struct Nlsol1Rwk {
  static constexpr int kBoundFactor = 20;  // bounding factor of the bounded damping (below 1: 10)
  static constexpr int kFcStart = 21;      // starting damping factor (0.01; 1.0e-4 for class 4)
  static constexpr int kFcMin = 22;        // smallest damping factor (1.0e-4; 1.0e-8 for class 4)
  static constexpr int kSigma = 23;        // rank-1 decision parameter (below 1: 3)
  static constexpr int kSigma2 = 24;       // corrector decision parameter (below 1: 10/FCMIN)
};

// Solves F(X) = 0 by the damped Newton method; iopt has the kNlsol1OptLen words of Nlsol1Opt,
// iwk liwk, rwk lrwk words (Nlsol1Rwk names its inputs).
void nlsol1(int n, Nl1Fcn fcn, Nl1Jac jac, double* x, double* xscal, double& rtol, int* iopt, int& ierr, int liwk,
            int* iwk, int lrwk, double* rwk, double* rpar, int* ipar);

// State of the damped Newton method kept between calls (one solve at a time).
struct Nlsol1State {
  // Upper bounds of option words 6 and 7 from the last check.
  int iopt_upper6 = 9999999;
  int iopt_upper7 = 9999999;
  // Convergence-order monitor.
  int iconv = 0;
  double alphae = 0.0, alphak = 0.0, alphaa = 0.0;
  double calpha = 0.0, clin0 = 0.0, clin1 = 0.0;
  double sumxa0 = 0.0, sumxa1 = 0.0, sumxa2 = 0.0;
  bool qmstop = false;
  // Iteration quantities that a successive call may read before it sets them again.
  double fck2 = 0.0;    // damping factor kept for a rejected rank-1 step
  double sumxa = 0.0;   // sum of squares of the last scaled ordinary correction
  double dlevxa = 0.0;  // its root-mean-square level
  double dxnrm = 0.0;   // scaled norm of the last ordinary correction
  double conva = 0.0;   // maximum norm of the last scaled ordinary correction
  double dlevfn = 0.0;  // level of F at the last trial point
};

// The single state of nlsol1.
Nlsol1State& nlsol1_state();

// Visits every value of the state, as v(span<int>), v(span<double>) or v(bool&), in one order
// (so that one visit takes the values and another puts them back).
template <class V>
void nlsol1_carried(Nlsol1State& st, V&& v) {
  for (int* x : {&st.iopt_upper6, &st.iopt_upper7, &st.iconv}) v(std::span<int>(x, 1));
  for (double* x : {&st.alphae, &st.alphak, &st.alphaa, &st.calpha, &st.clin0, &st.clin1, &st.sumxa0, &st.sumxa1,
                    &st.sumxa2, &st.fck2, &st.sumxa, &st.dlevxa, &st.dxnrm, &st.conva, &st.dlevfn})
    v(std::span<double>(x, 1));
  v(st.qmstop);
}

// Input check of nlsol1: dimension, tolerance, scaling values and option words.
void n1pchk(int n, const double* x, double* xscal, double& rtol, int* iopt, int& ierr, int liwk, int* iwk, int lrwk,
            double* rwk);

// The Newton iteration of nlsol1 (workspace partitioned by the caller).
// A first call (iopt word kSuccessive 0) evaluates F at x and iterates until convergence, a
// failure or, in one-step mode, the next accepted step; a successive call (kSuccessive 1)
// resumes from the arguments marked "kept" and from Nlsol1State. nlsol1 passes the workspace
// words named in brackets; vectors have n values, and a scaled quantity is divided
// componentwise by the scaling vector scal.
//   name      dir   meaning
//   n         in    number of unknowns and equations
//   fcn, jac  in    function and Jacobian routines (Nl1Fcn, Nl1Jac; jac only for kJacobian 1)
//   x         io    the iterate: the initial guess on entry, the last iterate on return
//   xscal     io    the caller's scaling values (lower bounds of scal); on return the scaling
//                   vector of the last iterate, once a step has formed one
//   rtol      in    required relative precision of the scaled solution
//   nitmax    in    most Newton iterations [iwk 31]
//   nonlin    in    problem class: 1 linear, 2 mildly, 3 highly, 4 extremely nonlinear
//   iopt      io    the kNlsol1OptLen option words (Nlsol1Opt); kSuccessive is set to 1 on a
//                   one-step return
//   ierr      out   -1 one step taken (one-step mode: call again), 0 converged, 1 singular
//                   Jacobian, 2 nitmax iterations without convergence, 3 damping factor below
//                   fcmin, 4 convergence slowed down, 5 converged without superlinear or
//                   quadratic convergence shown, 80 factorisation failed, 81 solve failed,
//                   82 fcn failed, 83 jac failed (the failing routine's code in iwk 23)
//   lrwk, rwk io    nlsol1's real workspace of lrwk words (words 26 to 29: the controls of the
//                   difference Jacobians; word 20: the bounding factor)
//   nrwkfr    io    real words in use before the linear solver's [iwk 19]
//   liwk, iwk io    nlsol1's integer workspace of liwk words
//   niwkfr    io    integer words in use before the linear solver's [iwk 18]; raised by the n
//                   pivot words that the first factorisation keeps
//   m1, m2    in    rows of a and of the Jacobian: n and n in full mode, 2ml+mu+1 and ml+mu+1
//                   in band mode
//   nbroy     in    columns of upd, the most rank-1 updates in a row (at least 1)
//   a         kept  a(m1, n): the scaled, row-scaled Jacobian, then its factors
//   upd       kept  upd(n, nbroy): the stored corrections of the rank-1 updates
//   dx, dxs   kept  ordinary Newton correction of the step and simplified correction at the
//                   trial point, unscaled
//   xold      kept  iterate at the start of the step
//   scalj     kept  scaling vector in force when the Jacobian was formed
//   f, fold   kept  F at the trial point and at xold
//   eta       kept  relative increments of the difference Jacobian with feedback (kJacobian 3)
//   scal      io    scaling vector of the step
//   rows      kept  row scaling factors of a
//   dxsp      io    simplified correction of the previous step
//   w1, w2, w3 work three work vectors (w1: scaled right-hand sides and solutions)
//   fc        io    damping factor: the start value on entry, the last one on return [rwk 21]
//   fcmin     in    smallest damping factor [rwk 22]
//   sigma     in    rank-1 decision parameter [rwk 23]
//   sigma2    in    corrector decision parameter [rwk 24]
//   fca       kept  damping factor of the previous step [rwk 52]
//   fckeep    kept  damping factor of the last accepted step [rwk 51]
//   fcpri     kept  last predicted (a priori) damping factor [rwk 53]
//   dmycor    kept  last unclipped a posteriori estimate [rwk 54]
//   conv      out   maximum norm of the last scaled correction [rwk 17]
//   sumx      out   sum of squares of the last scaled ordinary correction [rwk 18]
//   dlevf     out   root-mean-square of F at the last iterate, formed at monitor level 2 and
//                   above (else 0) [rwk 19]
//   mstor     in    storage mode: 0 full, 1 band (ml = m1 - m2, mu = m2 - ml - 1)
//   mprerr, mprmon, mprsol  in  print levels of the error messages, the iteration monitor and
//                   the solution (iopt kErrorPrint, kMonitorPrint, kSolutionPrint)
//   luerr, lumon, lusol     in  their units
//   niter     io    Newton iterations [iwk 1]
//   ncorr     io    corrector steps, the reductions of the damping factor [iwk 3]
//   nfcn      io    fcn calls of the iteration itself [iwk 4]
//   njac      io    Jacobian evaluations [iwk 5]
//   nfcnj     io    fcn calls for difference Jacobians [iwk 8]
//   nrejr1    io    rejected rank-1 steps [iwk 9]
//   nupd      kept  rank-1 updates since the last Jacobian [iwk 33]
//   qbdamp    in    bounded damping on (the bound in rwk word 20)
//   rpar, ipar in   handed unchanged to fcn and jac
// The counters are cleared by a first call and keep counting over successive calls.
void n1int(int n, Nl1Fcn fcn, Nl1Jac jac, double* x, double* xscal, double rtol, int nitmax, int nonlin, int* iopt,
           int& ierr, int lrwk, double* rwk, int& nrwkfr, int liwk, int* iwk, int& niwkfr, int m1, int m2, int nbroy,
           double* a, double* upd, double* dx, double* dxs, double* xold, double* scalj, double* f, double* fold,
           double* eta, double* scal, double* rows, double* dxsp, double* w1, double* w2, double* w3, double& fc,
           double& fcmin, double& sigma, double& sigma2, double& fca, double& fckeep, double& fcpri, double& dmycor,
           double& conv, double& sumx, double& dlevf, int mstor, int mprerr, int mprmon, int mprsol, int luerr,
           int lumon, int lusol, int& niter, int& ncorr, int& nfcn, int& njac, int& nfcnj, int& nrejr1, int& nupd,
           bool qbdamp, double* rpar, int* ipar);

}  // namespace pub
