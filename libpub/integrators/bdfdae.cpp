// Entry of the DAE integrator: input checks, work-array layout, first step, the step loop
// and the returns at TOUT, after one step or at TSTOP.
#include "integrators/bdfdae.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "linalg/views.hpp"

namespace pub {

BdfdaeState& bdfdae_state() {
  static BdfdaeState state;
  return state;
}

namespace {

using I = BdfdaeInfo;
namespace code = bdfdae_code;

// Fixed RWORK positions.
constexpr int ltstop = 1, lhmax = 2, lh = 3, ltn = 4, lcj = 5, lcjold = 6, lhold = 7, ls = 8, lround = 9;
constexpr int lalpha = 11, lbeta = 17, lgamma = 23, lpsi = 29, lsigma = 35;
// Fixed IWORK positions.
constexpr int lml = 1, lmu = 2, lmxord = 3, lmtype = 4, ljcalc = 5, lphase = 6, lk = 7, lkold = 8, lns = 9,
              lnstl = 10, lnst = 11, lnre = 12, lnje = 13, letf = 14, lctf = 15, lipvt = 21;

void msg(std::string_view text, int ni = 0, int i1 = 0, int i2 = 0, int nr = 0, double r1 = 0.0, double r2 = 0.0) {
  xerrwv(text, static_cast<int>(text.size()), 0, 0, ni, i1, i2, nr, r1, r2);
}

// The messages of a failed call: the first line with T (and H when the step is named), then the
// explanation.
struct FailureText {
  int idid;
  bool with_h;
  std::array<std::string_view, 3> lines;
};

constexpr FailureText kFailureTexts[] = {
    {code::kTooManySteps, false,
     {"BDFDAE--  AT CURRENT T (=R1) 2000 STEPS", "BDFDAE--  TAKEN ON THIS CALL BEFORE REACHING TOUT"}},
    {code::kTooAccurate, false,
     {"BDFDAE--  AT T (=R1) TOO MUCH ACCURACY REQUESTED", "BDFDAE--  FOR PRECISION OF MACHINE. RTOL AND ATOL",
      "BDFDAE--  WERE INCREASED TO APPROPRIATE VALUES"}},
    {code::kWeight, false, {"BDFDAE--  AT T (=R1) SOME ELEMENT OF WT", "BDFDAE--  HAS BECOME .LE. 0.0"}},
    {code::kErrorTest, true,
     {"BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", "BDFDAE--  ERROR TEST FAILED REPEATEDLY OR WITH ABS(H)=HMIN"}},
    {code::kCorrector, true,
     {"BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", "BDFDAE--  CORRECTOR FAILED TO CONVERGE REPEATEDLY",
      "BDFDAE--  OR WITH ABS(H)=HMIN"}},
    {code::kSingular, true,
     {"BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", "BDFDAE--  ITERATION MATRIX IS SINGULAR"}},
    {code::kCorrectorErrorTest, true,
     {"BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", "BDFDAE--  CORRECTOR COULD NOT CONVERGE.  ALSO, THE",
      "BDFDAE--  ERROR TEST FAILED REPEATEDLY."}},
    {code::kResidualRetry, true,
     {"BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", "BDFDAE--  CORRECTOR COULD NOT CONVERGE BECAUSE",
      "BDFDAE--  IRES WAS EQUAL TO MINUS ONE"}},
    {code::kResidualGaveUp, true,
     {"BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2)", "BDFDAE--  IRES WAS EQUAL TO MINUS TWO"}},
    {code::kInitialYprime, true,
     {"BDFDAE--  AT T (=R1) AND STEPSIZE H (=R2) THE", "BDFDAE--  INITIAL YPRIME COULD NOT BE COMPUTED"}},
};

// The messages of a failed call, by IDID.
void failure_messages(int idid, double tn, double h) {
  for (const FailureText& f : kFailureTexts) {
    if (f.idid != idid) continue;
    if (f.with_h)
      msg(f.lines[0], 0, 0, 0, 2, tn, h);
    else
      msg(f.lines[0], 0, 0, 0, 1, tn);
    for (std::size_t l = 1; l < f.lines.size() && !f.lines[l].empty(); ++l) msg(f.lines[l]);
  }
}

// Weights of states and sensitivities from Y; false if one of them is not positive.
bool set_weights(int neq, int neqt, const int* info, const double* rtol, const double* atol, const double* srtol,
                 const double* satol, const double* y, double* wt) {
  const int tolerances = info[BdfdaeInfo::kTolerances - 1];
  wtset(neq, tolerances, rtol, atol, y, wt);
  if (neqt > neq) wtset(neqt - neq, tolerances > 1 ? 1 : 0, srtol, satol, y + neq, wt + neq);
  for (int i = 0; i < neqt; ++i)
    if (wt[i] <= 0.0) return false;
  return true;
}

// Checks one set of tolerances; 0 ok, 1 a negative RTOL, 2 a negative ATOL, 3 all zero.
int check_tolerances(int n, const double* rtol, const double* atol) {
  bool positive = false;
  for (int i = 0; i < n; ++i) {
    if (rtol[i] < 0.0) return 1;
    if (atol[i] < 0.0) return 2;
    if (rtol[i] > 0.0 || atol[i] > 0.0) positive = true;
  }
  return positive || n == 0 ? 0 : 3;
}

// What the caller of a stage does next: go on, or end the call (IDID says how).
enum class Flow { Go, Done };

// One call of ubdfdae: its arguments, the pointers into the work arrays and the stages of the
// call (checks, layout, start or continuation, the step loop and the returns).
class BdfdaeCall {
 public:
  BdfdaeCall(BdfdaeRes res, int neq, double& t, double* y, double* yprime, double tout, int* info, const int* isens,
             double* rtol, double* atol, const double* srtol, const double* satol, int& idid, double* swork, int lsw,
             int* iswork, int lisw, double* rwork, int lrw, int* iwork, int liw, double* rpar, int* ipar)
      : res(res), neq(neq), t(t), y(y), yprime(yprime), tout(tout), info(info), rtol(rtol), atol(atol),
        srtol(srtol), satol(satol), idid(idid), swork(swork), lsw(lsw), iswork(iswork), lisw(lisw), rwork(rwork),
        lrw(lrw), iwork(iwork), liw(liw), rpar(rpar), ipar(ipar), st(bdfdae_state()), INFO(info), IW(iwork),
        ISENS(isens), RW(rwork) {}

  void run();

 private:
  void take_sensitivity_settings();
  Flow check_first_call();
  Flow check_matrix_and_lengths();
  Flow check_all_tolerances();
  void lay_out_work_arrays();
  Flow start_integration();
  double initial_step();
  Flow continue_integration();
  void step_loop();

  // Illegal input: one message, then INFO(kContinue) = kFailed and IDID = kIllegalInput.
  Flow illegal(std::string_view text, int ni = 0, int i1 = 0, int i2 = 0, int nr = 0, double r1 = 0.0,
               double r2 = 0.0) {
    msg(text, ni, i1, i2, nr, r1, r2);
    INFO(I::kContinue) = I::kFailed;
    idid = code::kIllegalInput;
    return Flow::Done;
  }
  // Values and derivatives at tau from the history.
  void interpolate(double tau) { intrp(st.tn, tau, y, yprime, st.neqt, IW(lkold), phi, rwork + (lpsi - 1)); }
  // Normal return: the time reached and the next step size are left in RWORK.
  Flow done() {
    RW(ltn) = st.tn;
    RW(lh) = st.h;
    return Flow::Done;
  }
  // Failed call: its messages, INFO(kContinue) = kFailed and the time reached.
  void fail() {
    failure_messages(idid, st.tn, st.h);
    INFO(I::kContinue) = I::kFailed;
    t = st.tn;
    RW(ltn) = st.tn;
    RW(lh) = st.h;
  }
  // The step ends at TSTOP within round-off.
  bool at_tstop() const {
    return std::abs(st.tn - st.tstop) <= 100.0 * st.uround * (std::abs(st.tn) + std::abs(st.h));
  }

  BdfdaeRes res;
  int neq;
  double& t;
  double *y, *yprime;
  double tout;
  int* info;
  double *rtol, *atol;
  const double *srtol, *satol;
  int& idid;
  double* swork;
  int lsw;
  int* iswork;
  int lisw;
  double* rwork;
  int lrw;
  int* iwork;
  int liw;
  double* rpar;
  int* ipar;

  BdfdaeState& st;
  Vec1<int> INFO, IW;
  Vec1<const int> ISENS;
  Vec1<double> RW;
  double *delta = nullptr, *e = nullptr, *wt = nullptr, *phi = nullptr, *wm = nullptr;
  double *dtem = nullptr, *emat = nullptr;
};

const char* const kInfoMsg = "BDFDAE--  SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE";

void BdfdaeCall::run() {
  take_sensitivity_settings();
  if (INFO(I::kContinue) == I::kFailed) {
    msg("BDFDAE--  THE LAST STEP TERMINATED WITH A NEGATIVE");
    msg("BDFDAE--  VALUE (=I1) OF IDID AND NO APPROPRIATE", 1, idid);
    msg("BDFDAE--  ACTION WAS TAKEN. RUN TERMINATED");
    return;
  }
  if (INFO(I::kContinue) != I::kFirstCall && INFO(I::kContinue) != I::kLaterCall) {
    illegal(kInfoMsg);
    return;
  }
  const bool first = INFO(I::kContinue) == I::kFirstCall;
  if (first && check_first_call() == Flow::Done) return;
  if (check_all_tolerances() == Flow::Done) return;
  lay_out_work_arrays();
  if (first) {
    if (start_integration() == Flow::Done) return;
  } else if (continue_integration() == Flow::Done) {
    return;
  }
  step_loop();
}

void BdfdaeCall::take_sensitivity_settings() {
  st.sena(4) = ISENS(1);
  if (ISENS(1) != 0) {
    st.sena(1) = ISENS(2);
    st.sena(2) = ISENS(3);
    st.sena(3) = ISENS(4);
    st.sena(5) = ISENS(5);
    st.sena(6) = ISENS(6);
  }
}

// First call: the sensitivity work space, the option words, the number of equations, the
// matrix type and the lengths of the work arrays, TOUT and HMAX; the counters start at 0.
Flow BdfdaeCall::check_first_call() {
  const int np = ISENS(1) != 0 ? ISENS(5) : 0;
  st.neqt = neq * (np + 1);
  st.ldtem = 1;
  st.lemat = ISENS(1) != 0 ? neq + 1 : 2;
  if (ISENS(1) != 0) {
    int lensw = neq + 1, lenisw = 2;
    if (ISENS(2) == 2) {
      lensw = neq + ISENS(6);
      lenisw = 2 * ISENS(6);
    } else if (ISENS(2) >= 3) {
      lensw = neq * (neq + 1);
    }
    if (lsw < lensw) return illegal("BDFDAE--  SWORK LENGTH NEEDED, LENSW (=I1), EXCEEDS LSW (=I2)", 2, lensw, lsw);
    if (lisw < lenisw) return illegal("BDFDAE-- ISWORK LENGTH NEEDED, LENISW(=I1), EXCEEDS LISW(=I2)", 2, lenisw, lisw);
  }
  for (int i = I::kTolerances; i <= I::kInitialYprime; ++i)
    if (INFO(i) != I::kNo && INFO(i) != I::kYes) return illegal(kInfoMsg);
  if (st.neqt <= 0) return illegal("BDFDAE--  NEQ (=I1) .LE. 0", 1, st.neqt);

  st.nwm001 = {1, 0, lml, lmu, lmxord, lmtype, lnst, lnre, lnje, letf, lctf, lipvt};
  st.maxord = 5;
  if (INFO(I::kMaxOrder) != 0) {
    st.maxord = IW(lmxord);
    if (st.maxord < 1 || st.maxord > 5) return illegal("BDFDAE--  MAXORD (=I1) NOT IN RANGE", 1, st.maxord);
  }
  IW(lmxord) = st.maxord;
  if (check_matrix_and_lengths() == Flow::Done) return Flow::Done;

  if (tout == t) return illegal("BDFDAE--  TOUT (=R1) IS EQUAL TO T (=R2)", 0, 0, 0, 2, tout, t);
  if (INFO(I::kHmax) != 0) {
    st.hmax = RW(lhmax);
    if (st.hmax <= 0.0) return illegal("BDFDAE--  HMAX (=R1) .LT. 0.0", 0, 0, 0, 1, st.hmax);
  }
  IW(lnst) = 0;
  IW(lnre) = 0;
  IW(lnje) = 0;
  IW(lnstl) = 0;
  idid = code::kStep;
  return Flow::Go;
}

// Matrix type from INFO(kJacobian) and INFO(kBanded) (dense or band, differences or jac), the band widths, and
// the lengths of RWORK and IWORK it needs.
Flow BdfdaeCall::check_matrix_and_lengths() {
  int lenpd = 0, mtype = 0, msave = 0;
  if (INFO(I::kBanded) == 0) {
    lenpd = neq * neq;
    mtype = INFO(I::kJacobian) == 0 ? 2 : 1;
  } else {
    const int ml = IW(lml), mu = IW(lmu);
    if (ml < 0 || ml >= neq) return illegal("BDFDAE--  ML (=I1) ILLEGAL. EITHER .LT. 0 OR .GT. NEQ", 1, ml);
    if (mu < 0 || mu >= neq) return illegal("BDFDAE--  MU (=I1) ILLEGAL. EITHER .LT. 0 OR .GT. NEQ", 1, mu);
    lenpd = (2 * ml + mu + 1) * neq;
    if (INFO(I::kJacobian) == 0) {
      mtype = 5;
      msave = neq / (ml + mu + 1) + 1;
    } else {
      mtype = 4;
    }
  }
  IW(lmtype) = mtype;
  const int lenrw = 40 + (st.maxord + 4) * st.neqt + lenpd + 2 * msave;
  const int leniw = st.neqt + 20;
  if (lrw < lenrw) return illegal("BDFDAE--  RWORK LENGTH NEEDED, LENRW (=I1), EXCEEDS LRW (=I2)", 2, lenrw, lrw);
  if (liw < leniw) return illegal("BDFDAE--  IWORK LENGTH NEEDED, LENIW (=I1), EXCEEDS LIW (=I2)", 2, leniw, liw);
  return Flow::Go;
}

// Tolerances of the states and of the sensitivities, checked on every call.
Flow BdfdaeCall::check_all_tolerances() {
  const int neq_tol = INFO(I::kTolerances) >= 1 ? neq : 1;
  const int np = neq > 0 ? st.neqt / neq - 1 : 0;
  const int nsens_tol = INFO(I::kTolerances) >= 2 ? neq * np : 1;
  for (int code : {check_tolerances(neq_tol, rtol, atol), check_tolerances(nsens_tol, srtol, satol)}) {
    if (code == 1) return illegal("BDFDAE--  SOME ELEMENT OF RTOL IS .LT. 0");
    if (code == 2) return illegal("BDFDAE--  SOME ELEMENT OF ATOL IS .LT. 0");
    if (code == 3) return illegal("BDFDAE--  ALL ELEMENTS OF RTOL AND ATOL ARE ZERO");
  }
  return Flow::Go;
}

// Positions of DELTA, E, WT, PHI and the iteration matrix in RWORK, of DTEM and EMAT in SWORK.
void BdfdaeCall::lay_out_work_arrays() {
  const int neqt = st.neqt;
  st.ldelta = 41;
  st.le = st.ldelta + neqt;
  st.lwt = st.le + neqt;
  st.lphi = st.lwt + neqt;
  st.lpd = st.lphi + neqt * (st.maxord + 1);
  st.lwm = st.lpd;
  const int lenpd = IW(lmtype) >= 4 ? (2 * IW(lml) + IW(lmu) + 1) * neq : neq * neq;
  st.nwm(1) = 1;
  st.nwm(2) = lenpd + 1;

  delta = rwork + (st.ldelta - 1);
  e = rwork + (st.le - 1);
  wt = rwork + (st.lwt - 1);
  phi = rwork + (st.lphi - 1);
  wm = rwork + (st.lwm - 1);
  // SWORK is touched only with sensitivities on; without them it may be absent.
  dtem = swork != nullptr ? swork + (st.ldtem - 1) : nullptr;
  emat = swork != nullptr ? swork + (st.lemat - 1) : nullptr;
}

// First call: weights, round-off, the first step (with the consistent initial derivative when
// asked) and the history.
Flow BdfdaeCall::start_integration() {
  st.tn = t;
  if (!set_weights(neq, st.neqt, info, rtol, atol, srtol, satol, y, wt))
    return illegal("BDFDAE--  SOME ELEMENT OF WT IS .LE. 0.0");
  st.uround = d1mach(4);
  RW(lround) = st.uround;
  st.hmin = 4.0 * st.uround * std::max(std::abs(t), 0.01);
  const double tdist = std::abs(tout - t);
  if (tdist <= st.hmin)
    return illegal("BDFDAE--  TOUT (=R1) TOO CLOSE TO T (=R2) TO START INTEGRATION", 0, 0, 0, 2, tout, t);
  double ho = 0.0;
  if (INFO(I::kH0) == 0) {
    ho = 0.001 * tdist;
    const double ypnorm = vnorm(st.neqt, yprime, wt);
    if (ypnorm > 0.5 / ho) ho = 0.5 / ypnorm;
    ho = std::copysign(ho, tout - t);
  } else {
    ho = RW(lh);
    if ((tout - t) * ho < 0.0) return illegal("BDFDAE--  TOUT (=R1) BEHIND T (=R2)", 0, 0, 0, 2, tout, t);
    if (ho == 0.0) return illegal("BDFDAE--  INFO(8)=1 AND H0=0.0");
  }
  if (INFO(I::kHmax) != 0) {
    const double rh = std::abs(ho) / st.hmax;
    if (rh > 1.0) ho /= rh;
  }
  if (INFO(I::kTstop) != 0) {
    st.tstop = RW(ltstop);
    if ((st.tstop - t) * ho < 0.0)
      return illegal("BDFDAE--  INFO(4)=1 AND TSTOP (=R1) BEHIND T (=R2)", 0, 0, 0, 2, st.tstop, t);
    if (ho * (t + ho - st.tstop) > 0.0) ho = st.tstop - t;
    if ((st.tstop - tout) * ho < 0.0)
      return illegal("BDFDAE--  INFO(4) = 1 AND TSTOP (=R1) BEHIND TOUT (=R2)", 0, 0, 0, 2, st.tstop, tout);
  }
  if (INFO(I::kInitialYprime) != 0)
    inider(t, y, yprime, neq, res, ho, wt, idid, rpar, ipar, phi, delta, e, wm, iwork, st.hmin, st.uround,
           INFO(I::kNonNegative));
  st.h = ho;
  RW(lh) = st.h;
  Mat1<double> PHI(phi, st.neqt);
  for (int i = 1; i <= st.neqt; ++i) {
    PHI(i, 1) = y[i - 1];
    PHI(i, 2) = st.h * yprime[i - 1];
  }
  return Flow::Go;
}

// A later call: the step and TOUT, TSTOP checked; output points already passed by the steps of
// the last call (and TSTOP reached) are returned without a step.
Flow BdfdaeCall::continue_integration() {
  IW(lnstl) = IW(lnst);
  st.tn = RW(ltn);
  st.h = RW(lh);
  if (INFO(I::kHmax) != 0) {
    const double rh = std::abs(st.h) / st.hmax;
    if (rh > 1.0) st.h /= rh;
  }
  if (tout == t) return illegal("BDFDAE--  TOUT (=R1) IS EQUAL TO T (=R2)", 0, 0, 0, 2, tout, t);
  if ((t - tout) * st.h > 0.0) return illegal("BDFDAE--  TOUT (=R1) BEHIND T (=R2)", 0, 0, 0, 2, tout, t);
  if (INFO(I::kTstop) != 0) {
    st.tstop = RW(ltstop);
    if ((st.tn - st.tstop) * st.h > 0.0)
      return illegal("BDFDAE--  INFO(4)=1 AND TSTOP (=R1) BEHIND T (=R2)", 0, 0, 0, 2, st.tstop, t);
    if ((st.tstop - tout) * st.h < 0.0)
      return illegal("BDFDAE--  INFO(4) = 1 AND TSTOP (=R1) BEHIND TOUT (=R2)", 0, 0, 0, 2, st.tstop, tout);
  }
  if (INFO(I::kOneStep) != 0 && (st.tn - t) * st.h > 0.0) {
    if (st.h * (st.tn - tout) <= 0.0) {
      interpolate(st.tn);
      t = st.tn;
      idid = code::kStep;
    } else {
      interpolate(tout);
      t = tout;
      idid = code::kTout;
    }
    return done();
  }
  if (INFO(I::kOneStep) == 0 && (st.tn - tout) * st.h >= 0.0) {
    interpolate(tout);
    t = tout;
    idid = code::kTout;
    return done();
  }
  if (INFO(I::kTstop) != 0) {
    if (at_tstop()) {
      interpolate(st.tstop);
      t = st.tstop;
      idid = code::kTstop;
      return done();
    }
    const double tnext = st.tn + (1.0 + 4.0 * st.uround) * st.h;
    if ((tnext - st.tstop) * st.h > 0.0) {
      st.h = (1.0 - 4.0 * st.uround) * (st.tstop - st.tn);
      RW(lh) = st.h;
    }
  }
  idid = code::kStep;
  return Flow::Go;
}

// Steps until TOUT is passed, one step is taken (INFO(kOneStep)) or TSTOP is reached; every step is
// checked against the step limit, non-positive weights and too much accuracy asked.
void BdfdaeCall::step_loop() {
  const int neqt = st.neqt;
  for (;;) {
    if (idid == code::kInitialYprime) return fail();
    if (IW(lnst) - IW(lnstl) >= 2000) {
      idid = code::kTooManySteps;
      return fail();
    }
    if (!set_weights(neq, neqt, info, rtol, atol, srtol, satol, phi, wt)) {
      idid = code::kWeight;
      return fail();
    }
    st.uround = RW(lround);
    const double r = 100.0 * st.uround * vnorm(neqt, phi, wt);
    if (r > 1.0) {
      const int n = INFO(I::kTolerances) == 1 ? neq : 1;
      for (int i = 0; i < n; ++i) {
        rtol[i] *= r;
        atol[i] *= r;
      }
      idid = code::kTooAccurate;
      return fail();
    }
    st.hmin = 4.0 * st.uround * std::max(std::abs(st.tn), 0.01);

    dastep(st.tn, y, yprime, neqt, neq, res, st.h, wt, INFO(I::kContinue), idid, rpar, ipar, phi, delta, e, wm, iwork,
           rwork + (lalpha - 1), rwork + (lbeta - 1), rwork + (lgamma - 1), rwork + (lpsi - 1),
           rwork + (lsigma - 1), RW(lcj), RW(lcjold), RW(lhold), RW(ls), st.hmin, st.uround, IW(lphase),
           IW(ljcalc), IW(lk), IW(lkold), IW(lns), INFO(I::kNonNegative), dtem, emat, iswork);
    if (idid < 0) return fail();

    const bool reached = (st.tn - tout) * st.h >= 0.0;
    const bool stopped = INFO(I::kTstop) != 0 && at_tstop();
    if (reached) {
      interpolate(tout);
      t = tout;
      idid = code::kTout;
      done();
      return;
    }
    if (INFO(I::kOneStep) != 0) {
      if (stopped) {
        t = st.tstop;
        idid = code::kTstop;
      } else {
        t = st.tn;
        idid = code::kStep;
      }
      done();
      return;
    }
    if (stopped) {
      t = st.tstop;
      idid = code::kTstop;
      done();
      return;
    }
    if (INFO(I::kTstop) != 0) {
      const double tnext = st.tn + (1.0 + 4.0 * st.uround) * st.h;
      if ((tnext - st.tstop) * st.h > 0.0) st.h = (1.0 - 4.0 * st.uround) * (st.tstop - st.tn);
    }
  }
}

}  // namespace

void ubdfdae(BdfdaeRes res, int neq, double& t, double* y, double* yprime, double tout, int* info,
             const int* isens, double* rtol, double* atol, const double* srtol, const double* satol, int& idid,
             double* swork, int lsw, int* iswork, int lisw, double* rwork, int lrw, int* iwork, int liw,
             double* rpar, int* ipar) {
  BdfdaeCall call(res, neq, t, y, yprime, tout, info, isens, rtol, atol, srtol, satol, idid, swork, lsw, iswork, lisw,
                  rwork, lrw, iwork, liw, rpar, ipar);
  call.run();
}

BdfdaeStatistics bdfdae_statistics(const double* rwork, const int* iwork) {
  return {rwork[lh - 1], rwork[lhold - 1], iwork[lnst - 1], iwork[lnre - 1], iwork[letf - 1], iwork[lctf - 1]};
}

bool bdfdae_interpolate(double t, double* y, double* yprime, const double* rwork, const int* iwork) {
  const BdfdaeState& st = bdfdae_state();
  const double hold = rwork[lhold - 1];
  if (iwork[lnst - 1] < 1 || st.neqt <= 0 || hold == 0.0) return false;
  // The step's ends within round-off, as the integrator takes TSTOP.
  const double slack = 100.0 * st.uround * (std::abs(st.tn) + std::abs(hold));
  const double lo = std::min(st.tn, st.tn - hold) - slack, hi = std::max(st.tn, st.tn - hold) + slack;
  if (!(t >= lo && t <= hi)) return false;
  intrp(st.tn, t, y, yprime, st.neqt, iwork[lkold - 1], rwork + (st.lphi - 1), rwork + (lpsi - 1));
  return true;
}

}  // namespace pub
