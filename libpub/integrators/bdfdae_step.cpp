// One BDF step with order and step-size selection, and the small shared routines
// (interpolation from the history, weighted norm, error weights, unit round-off).
#include <algorithm>
#include <cmath>

#include "integrators/bdfdae.hpp"
#include "integrators/bdfdae_corrector.hpp"
#include "linalg/views.hpp"

namespace pub {

double d1mach(int i) {
  (void)i;
  return std::ldexp(1.0, -52);
}

double vnorm(int n, const double* v, const double* wt, const double* rpar, const int* ipar) {
  (void)rpar, (void)ipar;
  if (n <= 0) return 0.0;
  double vmax = 0.0;
  for (int i = 0; i < n; ++i) vmax = std::max(vmax, std::abs(v[i] / wt[i]));
  if (vmax <= 0.0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double q = (v[i] / wt[i]) / vmax;
    sum += q * q;
  }
  return vmax * std::sqrt(sum / n);
}

void wtset(int n, int iwt, const double* rtol, const double* atol, const double* y, double* wt,
           const double* rpar, const int* ipar) {
  (void)rpar, (void)ipar;
  for (int i = 0; i < n; ++i) {
    const int j = iwt == 0 ? 0 : i;
    wt[i] = rtol[j] * std::abs(y[i]) + atol[j];
  }
}

void intrp(double x, double xout, double* yout, double* ypout, int n, int kold, const double* phi,
           const double* psi) {
  Mat1<const double> PHI(phi, n);
  Vec1<const double> PSI(psi);
  for (int i = 1; i <= n; ++i) {
    yout[i - 1] = PHI(i, 1);
    ypout[i - 1] = 0.0;
  }
  const double temp1 = xout - x;
  double c = 1.0, d = 0.0, gamma = temp1 / PSI(1);
  for (int j = 2; j <= kold + 1; ++j) {
    d = d * gamma + c / PSI(j - 1);
    c = c * gamma;
    gamma = (temp1 + PSI(j - 1)) / PSI(j);
    for (int i = 1; i <= n; ++i) {
      yout[i - 1] += c * PHI(i, j);
      ypout[i - 1] += d * PHI(i, j);
    }
  }
}

namespace {

using bdfdae_detail::CorrectorTest;
using bdfdae_detail::corrector_test;

constexpr double kXrate = 0.25;  // CJ may change by this fraction before the matrix is re-formed
constexpr int kMaxit = 4;        // corrector iterations per try

// What the step does after a failed try: try again with the reduced step, or end the call.
enum class Retry { Again, End };

// One call of dastep: its arguments as 1-based views, and the counts and error estimates that
// pass between the tries of the step.
class BdfStep {
 public:
  BdfStep(double& x, double* y, double* yprime, int neqt, int neq, BdfdaeRes res, double& h, double* wt, int& jstart,
          int& idid, double* rpar, int* ipar, double* phi, double* delta, double* e, double* wm, int* iwm,
          double* alpha, double* beta, double* gamma, double* psi, double* sigma, double& cj, double& cjold,
          double& hold, double& s, double hmin, double uround, int& iphase, int& jcalc, int& k, int& kold, int& ns,
          int nonneg, double* dtem, double* emat, int* iswork)
      : x(x), y(y), yprime(yprime), neqt(neqt), neq(neq), res(res), h(h), wt(wt), jstart(jstart), idid(idid),
        rpar(rpar), ipar(ipar), phi(phi), delta(delta), e(e), wm(wm), iwm(iwm), psi(psi), cj(cj), cjold(cjold),
        hold(hold), s(s), hmin(hmin), uround(uround), iphase(iphase), jcalc(jcalc), k(k), kold(kold), ns(ns),
        nonneg(nonneg), dtem(dtem), emat(emat), iswork(iswork), st(bdfdae_state()), Y(y), YP(yprime), DEL(delta),
        E(e), ALPHA(alpha), BETA(beta), GAMMA(gamma), PSI(psi), SIGMA(sigma), IWM(iwm), PHI(phi, neqt) {
    nst = st.nwm(7);
    nre = st.nwm(8);
    nje = st.nwm(9);
    netf = st.nwm(10);
    ncfn = st.nwm(11);
    maxord = IWM(st.nwm(5));
  }

  void run();

 private:
  void start_integration();
  void begin_try();
  double predict();
  bool predict_and_correct();
  bool corrector_iterations(double pnorm);
  bool nonnegative_solution();
  bool sensitivities();
  void restore_history();
  Retry corrector_failed();
  double estimate_errors();
  Retry error_test_failed();
  void accept_step();
  void update_history();

  // Residual at (x, y, yprime) into delta, counted; false when it asks to stop (ires < 0).
  bool residual() {
    IWM(nre) += 1;
    ires = 0;
    res(x, y, yprime, delta, ires, rpar, ipar);
    return ires >= 0;
  }

  double& x;
  double *y, *yprime;
  int neqt, neq;
  BdfdaeRes res;
  double& h;
  double* wt;
  int &jstart, &idid;
  double* rpar;
  int* ipar;
  double *phi, *delta, *e, *wm;
  int* iwm;
  double* psi;
  double &cj, &cjold, &hold, &s;
  double hmin, uround;
  int &iphase, &jcalc, &k, &kold, &ns;
  int nonneg;
  double *dtem, *emat;
  int* iswork;

  BdfdaeState& st;
  Vec1<double> Y, YP, DEL, E, ALPHA, BETA, GAMMA, PSI, SIGMA;
  Vec1<int> IWM;
  Mat1<double> PHI;
  int nst = 0, nre = 0, nje = 0, netf = 0, ncfn = 0, maxord = 0;  // positions in IWM

  // Failures of this step: corrector, error test, singular matrix; the matrix's status.
  int ncf = 0, nef = 0, nsf = 0, ier = 0;
  // Error estimates at orders K, K-1.
  double erkm1 = 0.0, terkm1 = 0.0, est = 0.0, terk = 0.0;
  // The try in progress.
  int kp1 = 0, nsp1 = 0, knew = 0, ires = 0;
  double xold = 0.0, ck = 0.0;
};

void BdfStep::run() {
  idid = bdfdae_code::kStep;
  if (jstart == 0) start_integration();
  for (;;) {  // one try with the present H and K
    begin_try();
    bool convgd = predict_and_correct();
    if (convgd && nonneg != 0) convgd = nonnegative_solution();
    if (convgd && neq != neqt) convgd = sensitivities();
    if (!convgd) {
      if (corrector_failed() == Retry::Again) continue;
      return;
    }
    if (estimate_errors() > 1.0) {
      if (error_test_failed() == Retry::Again) continue;
      return;
    }
    accept_step();
    return;
  }
}

// First step of an integration: order 1, the step H as the first history spacing.
void BdfStep::start_integration() {
  IWM(netf) = 0;
  IWM(ncfn) = 0;
  k = 1;
  kold = 0;
  hold = 0.0;
  jstart = 1;
  PSI(1) = h;
  cj = 1.0 / h;
  cjold = cj;
  s = 100.0;
  jcalc = -1;
  iphase = 0;
  ns = 0;
}

// Coefficients of the method for the present H and K (after K+1 steps of constant H and K they
// stay), CJ and the error constant CK, a new matrix when CJ moved too far, the history scaled to
// the new spacing, and X advanced.
void BdfStep::begin_try() {
  kp1 = k + 1;
  xold = x;
  if (h != hold || k != kold) ns = 0;
  ns = std::min(ns + 1, kold + 2);
  nsp1 = ns + 1;
  if (kp1 >= ns) {
    BETA(1) = 1.0;
    ALPHA(1) = 1.0;
    double temp1 = h;
    GAMMA(1) = 0.0;
    SIGMA(1) = 1.0;
    for (int i = 2; i <= kp1; ++i) {
      const double temp2 = PSI(i - 1);
      PSI(i - 1) = temp1;
      BETA(i) = BETA(i - 1) * PSI(i - 1) / temp2;
      temp1 = temp2 + h;
      ALPHA(i) = h / temp1;
      SIGMA(i) = (i - 1) * SIGMA(i - 1) * ALPHA(i);
      GAMMA(i) = GAMMA(i - 1) + ALPHA(i - 1) / h;
    }
    PSI(kp1) = temp1;
  }
  double alphas = 0.0, alpha0 = 0.0;
  for (int i = 1; i <= k; ++i) {
    alphas -= 1.0 / i;
    alpha0 -= ALPHA(i);
  }
  cj = -alphas / h;
  ck = std::max(ALPHA(kp1), std::abs(ALPHA(kp1) + alphas - alpha0));
  {
    const double temp1 = (1.0 - kXrate) / (1.0 + kXrate);
    if (cj / cjold < temp1 || cj / cjold > 1.0 / temp1) jcalc = -1;
  }
  for (int j = nsp1; j <= kp1; ++j)
    for (int i = 1; i <= neqt; ++i) PHI(i, j) *= BETA(j);
  x += h;
}

// Predicted Y and YP from the history; returns the norm of the predicted states.
double BdfStep::predict() {
  for (int i = 1; i <= neqt; ++i) {
    Y(i) = PHI(i, 1);
    YP(i) = 0.0;
  }
  for (int j = 2; j <= kp1; ++j)
    for (int i = 1; i <= neqt; ++i) {
      Y(i) += PHI(i, j);
      YP(i) += GAMMA(j) * PHI(i, j);
    }
  return vnorm(neq, y, wt);
}

// Predictor and corrector of the states, with a fresh matrix when the old one does not
// converge; false on a corrector failure (ires or ier say which).
bool BdfStep::predict_and_correct() {
  ires = 0;
  for (;;) {
    const double pnorm = predict();
    if (!residual()) return false;
    if (jcalc == -1) {
      IWM(nje) += 1;
      jcalc = 0;
      njac(neq, x, y, yprime, delta, cj, h, ier, wt, e, wm, iwm, res, ires, uround, rpar, ipar);
      cjold = cj;
      if (ires < 0 || ier != 0) return false;
      nsf = 0;
    }
    if (corrector_iterations(pnorm)) return true;
    if (ires < 0 || jcalc == 0) return false;
    jcalc = -1;  // not converged with an old matrix: again with a fresh one
  }
}

// Newton iterations of the corrector from the residual in delta, the accumulated correction in
// E; true when converged.
bool BdfStep::corrector_iterations(double pnorm) {
  for (int i = 1; i <= neqt; ++i) E(i) = 0.0;
  s = 100.0;
  int m = 0;
  double oldnrm = 0.0;
  for (;;) {
    const double temp = 2.0 / (1.0 + cj / cjold);
    for (int i = 1; i <= neq; ++i) DEL(i) *= temp;
    solve(neq, delta, wm, iwm);
    for (int i = 1; i <= neq; ++i) {
      Y(i) -= DEL(i);
      E(i) -= DEL(i);
      YP(i) -= cj * DEL(i);
    }
    const CorrectorTest test = corrector_test(vnorm(neq, delta, wt), pnorm, uround, m, oldnrm, s);
    if (test == CorrectorTest::Converged) return true;
    if (test == CorrectorTest::Diverging) return false;
    m += 1;
    if (m >= kMaxit) return false;
    if (!residual()) return false;
  }
}

// With non-negative solutions asked for: negative components are cut to zero when they are
// small; false (a corrector failure) when they are not.
bool BdfStep::nonnegative_solution() {
  for (int i = 1; i <= neq; ++i) DEL(i) = std::min(Y(i), 0.0);
  if (vnorm(neq, delta, wt) > 0.33) return false;
  for (int i = 1; i <= neq; ++i) E(i) -= DEL(i);
  return true;
}

// Sensitivities after the converged state step: the residual and the matrix at the new point
// where their form needs them, then the staggered corrector; false on a failure.
bool BdfStep::sensitivities() {
  const int mtype = IWM(st.nwm(6));
  const bool fresh_res = st.sena(3) != 1;
  if (fresh_res && !residual()) return false;
  if (jcalc != 0) {
    if (mtype != 1 && mtype != 4 && !fresh_res && !residual()) return false;
    IWM(nje) += 1;
    njac(neq, x, y, yprime, delta, cj, h, ier, wt, dtem, wm, iwm, res, ires, uround, rpar, ipar);
    if (ires < 0 || ier != 0) return false;
  }
  sensit(x, y, yprime, neq, neqt, e, delta, dtem, wm, emat, iswork, rpar, ipar, cj, iwm, uround, ires, res);
  return ires >= 0;
}

// Restores the history of the step before a retry or a failure exit.
void BdfStep::restore_history() {
  iphase = 1;
  x = xold;
  for (int j = nsp1; j <= kp1; ++j) {
    const double temp = 1.0 / BETA(j);
    for (int i = 1; i <= neqt; ++i) PHI(i, j) *= temp;
  }
  for (int i = 2; i <= kp1; ++i) PSI(i - 1) = PSI(i) - h;
}

// Corrector failure: a quarter step after a singular matrix (at most 3) or a failed iteration (at
// most 10), else the failure code and the values at X.
Retry BdfStep::corrector_failed() {
  jcalc = 1;
  restore_history();
  IWM(ncfn) += 1;
  if (ier != 0) {
    nsf += 1;
    h *= 0.25;
    if (nsf < 3 && std::abs(h) >= hmin) return Retry::Again;
    idid = bdfdae_code::kSingular;
  } else if (ires <= -2) {
    idid = bdfdae_code::kResidualGaveUp;
  } else {
    ncf += 1;
    h *= 0.25;
    if (ncf < 10 && std::abs(h) >= hmin) return Retry::Again;
    idid = bdfdae_code::kCorrector;
    if (ires < 0) idid = bdfdae_code::kResidualRetry;
    if (nef >= 3) idid = bdfdae_code::kCorrectorErrorTest;
  }
  intrp(x, x, y, yprime, neqt, k, phi, psi);
  return Retry::End;
}

// Local error over states and sensitivities, with the estimates at orders K-1 and K-2 that may
// lower the order (knew); returns the error to test against 1.
double BdfStep::estimate_errors() {
  jcalc = 1;
  const double enorm = vnorm(neqt, e, wt);
  const double erk = SIGMA(k + 1) * enorm;
  terk = (k + 1) * erk;
  est = erk;
  knew = k;
  if (k > 1) {
    for (int i = 1; i <= neqt; ++i) DEL(i) = PHI(i, kp1) + E(i);
    erkm1 = SIGMA(k) * vnorm(neqt, delta, wt);
    terkm1 = k * erkm1;
    if (k > 2) {
      for (int i = 1; i <= neqt; ++i) DEL(i) += PHI(i, k);
      const double erkm2 = SIGMA(k - 1) * vnorm(neqt, delta, wt);
      const double terkm2 = (k - 1) * erkm2;
      if (std::max(terkm1, terkm2) <= terk) {
        knew = k - 1;
        est = erkm1;
      }
    } else if (terkm1 <= 0.5 * terk) {
      knew = k - 1;
      est = erkm1;
    }
  }
  return ck * enorm;
}

// Failed error test: a smaller step from the estimate on the first failure, a quarter step on
// the second, order 1 and a quarter step after that, down to HMIN.
Retry BdfStep::error_test_failed() {
  restore_history();
  nef += 1;
  IWM(netf) += 1;
  if (nef == 1) {
    k = knew;
    const double r = 0.9 * std::pow(2.0 * est + 0.0001, -1.0 / (k + 1));
    h *= std::max(0.25, std::min(0.9, r));
  } else if (nef == 2) {
    k = knew;
    h *= 0.25;
  } else {
    k = 1;
    h *= 0.25;
  }
  if (std::abs(h) >= hmin) return Retry::Again;
  idid = bdfdae_code::kErrorTest;
  intrp(x, x, y, yprime, neqt, k, phi, psi);
  return Retry::End;
}

// Step accepted: order and step size for the next step, then the history.
void BdfStep::accept_step() {
  idid = bdfdae_code::kStep;
  IWM(nst) += 1;
  const int kdiff = k - kold;
  kold = k;
  hold = h;
  if (knew == k - 1 || k == maxord) iphase = 1;
  bool rule = true;
  if (knew == k - 1) {
    k -= 1;
    est = erkm1;
  } else if (k == maxord) {
    // keep the order
  } else if (iphase == 0) {
    k += 1;
    h *= 2.0;
    rule = false;
  } else if (kp1 < ns && kdiff != 1) {
    for (int i = 1; i <= neqt; ++i) DEL(i) = E(i) - PHI(i, k + 2);
    const double erkp1 = vnorm(neqt, delta, wt) / (k + 2);
    const double terkp1 = (k + 2) * erkp1;
    if (k == 1) {
      if (terkp1 < 0.5 * terk) {
        k = 2;
        est = erkp1;
      }
    } else if (terkm1 <= std::min(terk, terkp1)) {
      k -= 1;
      est = erkm1;
    } else if (terkp1 < terk && k != maxord) {
      k += 1;
      est = erkp1;
    }
  }
  if (rule) {
    const double r = std::pow(2.0 * est + 0.0001, -1.0 / (k + 1));
    if (r >= 2.0) {
      h *= 2.0;
    } else if (r <= 1.0) {
      h *= std::max(0.5, std::min(0.9, r));
    }
  }
  update_history();
}

// History update with the order of the step just taken.
void BdfStep::update_history() {
  if (kold != maxord)
    for (int i = 1; i <= neqt; ++i) PHI(i, kold + 2) = E(i);
  for (int i = 1; i <= neqt; ++i) PHI(i, kp1) += E(i);
  for (int j = kp1; j >= 2; --j)
    for (int i = 1; i <= neqt; ++i) PHI(i, j - 1) += PHI(i, j);
}

}  // namespace

void dastep(double& x, double* y, double* yprime, int neqt, int neq, BdfdaeRes res, double& h, double* wt,
            int& jstart, int& idid, double* rpar, int* ipar, double* phi, double* delta, double* e, double* wm,
            int* iwm, double* alpha, double* beta, double* gamma, double* psi, double* sigma, double& cj,
            double& cjold, double& hold, double& s, double hmin, double uround, int& iphase, int& jcalc, int& k,
            int& kold, int& ns, int nonneg, double* dtem, double* emat, int* iswork) {
  BdfStep step(x, y, yprime, neqt, neq, res, h, wt, jstart, idid, rpar, ipar, phi, delta, e, wm, iwm, alpha, beta,
               gamma, psi, sigma, cj, cjold, hold, s, hmin, uround, iphase, jcalc, k, kold, ns, nonneg, dtem, emat,
               iswork);
  step.run();
}

}  // namespace pub
