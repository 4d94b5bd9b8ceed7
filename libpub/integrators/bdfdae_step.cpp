// One BDF step with order and step-size selection, and the small shared routines
// (interpolation from the history, weighted norm, error weights, unit round-off).
#include <algorithm>
#include <cmath>

#include "integrators/bdfdae.hpp"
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

constexpr double kXrate = 0.25;  // CJ may change by this fraction before the matrix is re-formed
constexpr int kMaxit = 4;        // corrector iterations per try

}  // namespace

void dastep(double& x, double* y, double* yprime, int neqt, int neq, BdfdaeRes res, double& h, double* wt,
            int& jstart, int& idid, double* rpar, int* ipar, double* phi, double* delta, double* e, double* wm,
            int* iwm, double* alpha, double* beta, double* gamma, double* psi, double* sigma, double& cj,
            double& cjold, double& hold, double& s, double hmin, double uround, int& iphase, int& jcalc, int& k,
            int& kold, int& ns, int nonneg, double* dtem, double* emat, int* iswork) {
  BdfdaeState& st = bdfdae_state();
  Vec1<double> Y(y), YP(yprime), DEL(delta), E(e), ALPHA(alpha), BETA(beta), GAMMA(gamma), PSI(psi),
      SIGMA(sigma);
  Vec1<int> IWM(iwm);
  Mat1<double> PHI(phi, neqt);
  const int nst = st.nwm(7), nre = st.nwm(8), nje = st.nwm(9), netf = st.nwm(10), ncfn = st.nwm(11);
  const int maxord = IWM(st.nwm(5));

  idid = 1;
  if (jstart == 0) {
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
  int ncf = 0, nef = 0, nsf = 0, ier = 0;
  double erkm1 = 0.0, terkm1 = 0.0, est = 0.0, terk = 0.0;

  for (;;) {  // one try with the present H and K
    const int kp1 = k + 1;
    const double xold = x;
    if (h != hold || k != kold) ns = 0;
    ns = std::min(ns + 1, kold + 2);
    const int nsp1 = ns + 1;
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
    const double ck = std::max(ALPHA(kp1), std::abs(ALPHA(kp1) + alphas - alpha0));
    {
      const double temp1 = (1.0 - kXrate) / (1.0 + kXrate);
      if (cj / cjold < temp1 || cj / cjold > 1.0 / temp1) jcalc = -1;
    }
    for (int j = nsp1; j <= kp1; ++j)
      for (int i = 1; i <= neqt; ++i) PHI(i, j) *= BETA(j);
    x += h;

    // Predictor and corrector; convgd false marks a corrector failure.
    bool convgd = true;
    int ires = 0;
    for (;;) {
      for (int i = 1; i <= neqt; ++i) {
        Y(i) = PHI(i, 1);
        YP(i) = 0.0;
      }
      for (int j = 2; j <= kp1; ++j)
        for (int i = 1; i <= neqt; ++i) {
          Y(i) += PHI(i, j);
          YP(i) += GAMMA(j) * PHI(i, j);
        }
      const double pnorm = vnorm(neq, y, wt);

      IWM(nre) += 1;
      ires = 0;
      res(x, y, yprime, delta, ires, rpar, ipar);
      if (ires < 0) {
        convgd = false;
        break;
      }
      if (jcalc == -1) {
        IWM(nje) += 1;
        jcalc = 0;
        njac(neq, x, y, yprime, delta, cj, h, ier, wt, e, wm, iwm, res, ires, uround, rpar, ipar);
        cjold = cj;
        if (ires < 0 || ier != 0) {
          convgd = false;
          break;
        }
        nsf = 0;
      }
      for (int i = 1; i <= neqt; ++i) E(i) = 0.0;
      s = 100.0;
      int m = 0;
      double oldnrm = 0.0;
      bool converged = false;
      for (;;) {
        const double temp = 2.0 / (1.0 + cj / cjold);
        for (int i = 1; i <= neq; ++i) DEL(i) *= temp;
        solve(neq, delta, wm, iwm);
        for (int i = 1; i <= neq; ++i) {
          Y(i) -= DEL(i);
          E(i) -= DEL(i);
          YP(i) -= cj * DEL(i);
        }
        const double delnrm = vnorm(neq, delta, wt);
        if (delnrm <= 100.0 * uround * pnorm) {
          converged = true;
          break;
        }
        if (m > 0) {
          const double rate = std::pow(delnrm / oldnrm, 1.0 / m);
          if (rate > 0.9) break;
          s = rate / (1.0 - rate);
        } else {
          oldnrm = delnrm;
        }
        if (s * delnrm <= 0.33) {
          converged = true;
          break;
        }
        m += 1;
        if (m >= kMaxit) break;
        IWM(nre) += 1;
        ires = 0;
        res(x, y, yprime, delta, ires, rpar, ipar);
        if (ires < 0) break;
      }
      if (converged) break;
      if (ires < 0 || jcalc == 0) {
        convgd = false;
        break;
      }
      jcalc = -1;  // not converged with an old matrix: again with a fresh one
    }

    if (convgd && nonneg != 0) {
      for (int i = 1; i <= neq; ++i) DEL(i) = std::min(Y(i), 0.0);
      if (vnorm(neq, delta, wt) > 0.33) {
        convgd = false;
      } else {
        for (int i = 1; i <= neq; ++i) E(i) -= DEL(i);
      }
    }

    if (convgd && neq != neqt) {
      const int mtype = IWM(st.nwm(6));
      const bool fresh_res = st.sena(3) != 1;
      if (fresh_res) {
        IWM(nre) += 1;
        ires = 0;
        res(x, y, yprime, delta, ires, rpar, ipar);
        if (ires < 0) convgd = false;
      }
      if (convgd && jcalc != 0) {
        if (mtype != 1 && mtype != 4 && !fresh_res) {
          IWM(nre) += 1;
          ires = 0;
          res(x, y, yprime, delta, ires, rpar, ipar);
          if (ires < 0) convgd = false;
        }
        if (convgd) {
          IWM(nje) += 1;
          njac(neq, x, y, yprime, delta, cj, h, ier, wt, dtem, wm, iwm, res, ires, uround, rpar, ipar);
          if (ires < 0 || ier != 0) convgd = false;
        }
      }
      if (convgd) {
        sensit(x, y, yprime, neq, neqt, e, delta, dtem, wm, emat, iswork, rpar, ipar, cj, iwm, uround, ires, res);
        if (ires < 0) convgd = false;
      }
    }

    // Restores the history of the step before a retry or a failure exit.
    auto restore = [&] {
      iphase = 1;
      x = xold;
      for (int j = nsp1; j <= kp1; ++j) {
        const double temp = 1.0 / BETA(j);
        for (int i = 1; i <= neqt; ++i) PHI(i, j) *= temp;
      }
      for (int i = 2; i <= kp1; ++i) PSI(i - 1) = PSI(i) - h;
    };

    if (!convgd) {
      jcalc = 1;
      restore();
      IWM(ncfn) += 1;
      if (ier != 0) {
        nsf += 1;
        h *= 0.25;
        if (nsf < 3 && std::abs(h) >= hmin) continue;
        idid = -8;
      } else if (ires <= -2) {
        idid = -11;
      } else {
        ncf += 1;
        h *= 0.25;
        if (ncf < 10 && std::abs(h) >= hmin) continue;
        idid = -7;
        if (ires < 0) idid = -10;
        if (nef >= 3) idid = -9;
      }
      intrp(x, x, y, yprime, neqt, k, phi, psi);
      return;
    }

    // Error test over states and sensitivities, with the estimates at orders K-1 and K-2.
    jcalc = 1;
    const double enorm = vnorm(neqt, e, wt);
    const double erk = SIGMA(k + 1) * enorm;
    terk = (k + 1) * erk;
    est = erk;
    int knew = k;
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
    const double err = ck * enorm;
    if (err > 1.0) {
      restore();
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
      if (std::abs(h) >= hmin) continue;
      idid = -6;
      intrp(x, x, y, yprime, neqt, k, phi, psi);
      return;
    }

    // Step accepted: order and step size for the next step.
    idid = 1;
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

    // History update with the order of the step just taken.
    if (kold != maxord)
      for (int i = 1; i <= neqt; ++i) PHI(i, kold + 2) = E(i);
    for (int i = 1; i <= neqt; ++i) PHI(i, kp1) += E(i);
    for (int j = kp1; j >= 2; --j)
      for (int i = 1; i <= neqt; ++i) PHI(i, j - 1) += PHI(i, j);
    return;
  }
}

}  // namespace pub
