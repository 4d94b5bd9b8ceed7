// BDFDAE: variable-order, variable-step backward-differentiation integrator for implicit
// systems G(t, y, y') = 0, with optional forward parameter sensitivities.
//
// Work arrays keep their index layout: RWORK holds the constants 1..40 and then DELTA, E, WT,
// PHI and the iteration matrix; IWORK the counters 1..20 and the pivots from 21. Y, YPRIME and
// every integrator vector of length NEQT = NEQ*(NP+1) are NEQ x (NP+1) arrays by columns
// (states first, then one column per sensitivity). One integration at a time: the values kept
// between calls live in the single BdfdaeState.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pub {

// Residual routine: DELTA(1..NEQ) := G(T, Y, YPRIME); may set IRES = -1 (retry with a smaller
// step) or IRES <= -2 (give up).
using BdfdaeRes = void (*)(double t, double* y, double* yprime, double* delta, int& ires, double* rpar,
                           int* ipar);

// Values kept by the integrator between calls.
struct BdfdaeState {
  int neqt = 0;
  double tn = 0.0, h = 0.0, hmin = 0.0, hmax = 0.0, uround = 0.0, tstop = 0.0;
  int maxord = 5;
  // RWORK indices of DELTA, E, WT, PHI, the iteration matrix; SWORK indices of DTEM and EMAT.
  int ldelta = 41, le = 0, lwt = 0, lphi = 0, lpd = 0, lwm = 0, ldtem = 1, lemat = 2;
  // Index block of the iteration-matrix routines: matrix and saved-value positions in WM,
  // then the IWORK indices of ML, MU, MAXORD, MTYPE, the five counters and the pivots.
  std::array<int, 12> nwm001{};
  // Sensitivity settings: ISENS(2), ISENS(3), ISENS(4), ISENS(1), ISENS(5), ISENS(6).
  std::array<int, 6> bsena{};

  int& nwm(int word) { return nwm001[static_cast<std::size_t>(word - 1)]; }
  int& sena(int word) { return bsena[static_cast<std::size_t>(word - 1)]; }
};

// The single state of the integrator.
BdfdaeState& bdfdae_state();

// The option words INFO(1..kBdfdaeInfoLen) of ubdfdae, 1-based: INFO[BdfdaeInfo::kOneStep - 1].
// Each is 0 or 1 unless said; words not named are not read.
struct BdfdaeInfo {
  static constexpr int kContinue = 1;         // 0 the first call of an integration, 1 a later one (ubdfdae
                                              // sets 1, and -1 after a failed call: the next call stops)
  static constexpr int kTolerances = 2;       // 0 scalar RTOL and ATOL; 1 one per state; 2 also per sensitivity
  static constexpr int kOneStep = 3;          // 1: return after every step, else at TOUT
  static constexpr int kTstop = 4;            // 1: no step beyond TSTOP = RWORK(1)
  static constexpr int kJacobian = 5;         // 1: the iteration matrix from jac, else by differences
  static constexpr int kBanded = 6;           // 1: banded, ML = IWORK(1) and MU = IWORK(2)
  static constexpr int kHmax = 7;             // 1: the largest step RWORK(2)
  static constexpr int kH0 = 8;               // 1: the first step RWORK(3)
  static constexpr int kMaxOrder = 9;         // 1: the largest order IWORK(3), 1 to 5
  static constexpr int kNonNegative = 10;     // 1: the states stay non-negative
  static constexpr int kInitialYprime = 11;   // 1: consistent initial YPRIME (and algebraic Y) by inider
  // The values of INFO(kContinue).
  static constexpr int kFirstCall = 0, kLaterCall = 1, kFailed = -1;
  // The values of the words that are 0 or 1.
  static constexpr int kNo = 0, kYes = 1;
};
inline constexpr int kBdfdaeInfoLen = 15;

// The codes of IDID.
namespace bdfdae_code {
inline constexpr int kStep = 1;                  // a step taken (one-step mode; also inider's and dastep's success)
inline constexpr int kTstop = 2;                 // TSTOP reached
inline constexpr int kTout = 3;                  // TOUT reached (the values interpolated there)
inline constexpr int kTooManySteps = -1;         // 2000 steps on this call before TOUT
inline constexpr int kTooAccurate = -2;          // too much accuracy asked: RTOL and ATOL raised
inline constexpr int kWeight = -3;               // an error weight no longer above 0
inline constexpr int kErrorTest = -6;            // the error test failed repeatedly or with |h| = HMIN
inline constexpr int kCorrector = -7;            // the corrector failed repeatedly or with |h| = HMIN
inline constexpr int kSingular = -8;             // the iteration matrix singular
inline constexpr int kCorrectorErrorTest = -9;   // the corrector failed, and the error test repeatedly
inline constexpr int kResidualRetry = -10;       // the corrector failed with IRES = -1
inline constexpr int kResidualGaveUp = -11;      // IRES = -2
inline constexpr int kInitialYprime = -12;       // no consistent initial YPRIME
inline constexpr int kIllegalInput = -33;        // the input is illegal (one message says why)
}  // namespace bdfdae_code

// Integrates G(t, y, y') = 0 from T towards TOUT; the options in INFO (BdfdaeInfo), the result in
// IDID (bdfdae_code).
void ubdfdae(BdfdaeRes res, int neq, double& t, double* y, double* yprime, double tout, int* info,
             const int* isens, double* rtol, double* atol, const double* srtol, const double* satol, int& idid,
             double* swork, int lsw, int* iswork, int lisw, double* rwork, int lrw, int* iwork, int liw,
             double* rpar, int* ipar);

// One BDF step of order K from X with step H; IDID kStep on success, else the failure (bdfdae_code).
// ubdfdae calls it once per step with its RWORK and IWORK parts. NEQT = NEQ*(NP+1) values are
// integrated (the states, then the sensitivities); the iteration matrix is NEQ x NEQ.
//   name      dir   meaning
//   x         io    time TN: advanced by H on success; on failure the time before the step
//   y, yprime io    solution and derivative (NEQT); on return the values at x (interpolated
//                   there after a failure)
//   neqt, neq in    values integrated, state equations
//   res       in    residual routine G(t, y, y') (BdfdaeRes)
//   h         io    step size; on return the step size for the next step
//   wt        in    error weights (NEQT), from wtset
//   jstart    io    0 on the first step of an integration (the step starts the history), then 1
//   idid      out   (bdfdae_code) kStep: a step taken; kErrorTest: the error test failed with |h|
//                   fallen below hmin; the corrector failed ten times or with |h| below hmin:
//                   kCorrector, kCorrectorErrorTest after three error-test failures,
//                   kResidualRetry with IRES = -1; kSingular: the iteration matrix singular three
//                   times or with |h| below hmin; kResidualGaveUp: IRES <= -2
//   rpar, ipar in   handed unchanged to res
//   phi       io    PHI(NEQT, MAXORD + 1): the modified divided differences of the history
//   delta     work  DELTA(NEQT): residual, then Newton correction (columns 2..NP+1: the
//                   sensitivity right-hand sides)
//   e         work  E(NEQT): the corrections of the step, the error vector
//   wm, iwm   io    the iteration-matrix area of RWORK and the integer work array IWORK (counters
//                   of steps, residuals, Jacobians, failures; pivots)
//   alpha, beta, gamma, psi, sigma  io  coefficient arrays of 6 values each
//   cj        io    current coefficient -ALPHAS/H (1/time)
//   cjold     io    the CJ with which the present iteration matrix was formed
//   hold      io    step size of the last successful step
//   s         io    convergence-rate factor of the corrector
//   hmin      in    smallest allowed |h|
//   uround    in    unit round-off
//   iphase    io    0 in the start phase (order and step rise), 1 afterwards
//   jcalc     io    -1 a new iteration matrix is needed, 0 formed in this step, 1 older
//   k, kold   io    order for the next step, order of the last step (1 to MAXORD)
//   ns        io    steps taken with the present step size and order
//   nonneg    in    INFO(10): not 0, the states must stay non-negative (tested after convergence)
//   dtem, emat, iswork  work  the sensitivity work of SWORK and ISWORK
void dastep(double& x, double* y, double* yprime, int neqt, int neq, BdfdaeRes res, double& h, double* wt,
            int& jstart, int& idid, double* rpar, int* ipar, double* phi, double* delta, double* e, double* wm,
            int* iwm, double* alpha, double* beta, double* gamma, double* psi, double* sigma, double& cj,
            double& cjold, double& hold, double& s, double hmin, double uround, int& iphase, int& jcalc, int& k,
            int& kold, int& ns, int nonneg, double* dtem, double* emat, int* iswork);

// The statistics of an integration as its work arrays hold them.
struct BdfdaeStatistics {
  double next_step = 0.0;        // the step size to be attempted on the next step
  double last_step = 0.0;        // the step size of the last successful step
  int steps = 0;                 // steps taken
  int residuals = 0;             // residual evaluations
  int error_test_failures = 0;   // error test failures in all
  int convergence_failures = 0;  // corrector convergence failures in all
};
// The statistics of the integration whose work arrays are rwork and iwork.
BdfdaeStatistics bdfdae_statistics(const double* rwork, const int* iwork);

// Values y(1..NEQT) and derivatives yprime(1..NEQT) at t within the last step of the integration
// whose work arrays are rwork and iwork (from TN - HOLD to TN, within round-off), from its
// history (intrp): the values between the steps of a call that returns after every step. False,
// with y and yprime as they were, when the integration has taken no step or t lies outside the
// last one.
bool bdfdae_interpolate(double t, double* y, double* yprime, const double* rwork, const int* iwork);

// Values YOUT and derivatives YPOUT at XOUT from the history PHI(N, *) at X.
void intrp(double x, double xout, double* yout, double* ypout, int n, int kold, const double* phi,
           const double* psi);

// Weighted root-mean-square norm of V(1..N) with weights WT (RPAR, IPAR unused).
double vnorm(int n, const double* v, const double* wt, const double* rpar = nullptr, const int* ipar = nullptr);

// Error weights WT(i) = RTOL*|Y(i)| + ATOL, with scalar (IWT = 0) or vector tolerances.
void wtset(int n, int iwt, const double* rtol, const double* atol, const double* y, double* wt,
           const double* rpar = nullptr, const int* ipar = nullptr);

// Unit round-off 2**-52 (for any I).
double d1mach(int i);

// Forms PD = dG/dy + CJ*dG/dy' (differences or jac, dense or banded) and factorises it.
void njac(int neq, double x, double* y, double* yprime, const double* delta, double cj, double h, int& ier,
          const double* wt, double* e, double* wm, int* iwm, BdfdaeRes res, int& ires, double uround, double* rpar,
          int* ipar);

// DELTA := PD**-1 * DELTA with the factors left by njac.
void solve(int neq, double* delta, const double* wm, const int* iwm);

// Consistent initial YPRIME (and algebraic Y) by a damped backward Euler step; IDID 1 or -12.
void inider(double x, double* y, double* yprime, int neq, BdfdaeRes res, double& h, const double* wt, int& idid,
            double* rpar, int* ipar, double* phi, double* delta, double* e, double* wm, int* iwm, double hmin,
            double uround, int nonneg);

// Prints a message (at most 60 characters) and up to two integers or reals on the listing;
// LEVEL = 2 stops the program afterwards.
void xerrwv(std::string_view msg, int nmes, int nerr, int level, int ni, int i1, int i2, int nr, double r1,
            double r2);

// Writes the N low-order decimal digits of IVALUE into IFMT(1..N).
void s88fmt(int n, int ivalue, char* ifmt);

// Staggered direct corrector of the sensitivities after a converged state step.
void sensit(double x, double* y, double* yprime, int neq, int neqt, double* e, double* delta, double* dtem,
            double* wm, double* emat, int* iswork, double* rpar, int* ipar, double cj, int* iwm, double uround,
            int& ires, BdfdaeRes res);

// Right-hand sides dG/dp_j + dG/dy' * (s_j' - CJ*s_j) of the sensitivity correctors.
void drhss(double x, double* y, double* yprime, int neq, int neqt, double* e, double* delta, double* dtem,
           double* wm, double* emat, int* iswork, double* rpar, int* ipar, double cj, int* iwm, double uround,
           int& ires, BdfdaeRes res);

// COL := dG/dp_J by a forward difference in RPAR(J), from the residual G0 at the unperturbed point.
void dfdpj(double x, double* y, double* yprime, int neq, double* dtem, int j, const double* g0, double* col,
           double* rpar, int* ipar, double uround, int& ires, BdfdaeRes res);

// Fixed-name routines of the flame solver, called by the integrator by name. They are empty
// here; the solver supplies its own definitions, which take the place of these at link time.

// Analytic iteration matrix dG/dy + CJ*dG/dy' into the zeroed PD (matrix types 1 and 4).
void jac(double x, double* y, double* yprime, double* pd, double cj, double* rpar, int* ipar);

// Pattern and values of dG/dy' for the sensitivities (ISENS(2) = 2).
void udfdyp(int neq, int neqt, double x, double* y, double* yprime, double* emat, int* iswork, int& nnz,
            double* rpar, int* ipar);

}  // namespace pub
