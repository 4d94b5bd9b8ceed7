// Preconditioned restarted secant iteration.
#include "linalg/iterate.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "recio/recio.hpp"

namespace pub {

namespace {

constexpr double kGreat = 1.0e35;
constexpr double kRhos = 4.0;
constexpr double kTauMax = 100.0;
constexpr double kTauEqu = 0.01;
constexpr double kTauMin = 1.0e-8;
constexpr double kDiverged = 1.0e6;
constexpr double kAltFactor = 0.25;
constexpr int kWindow = 3;
constexpr int kMaxDelta = 10;

std::size_t sz(long long v) { return v > 0 ? static_cast<std::size_t>(v) : 0; }

// The iteration proper on the partitioned real work space (md stored directions).
struct Secant {
  // The matrix and preconditioner arguments are just handed on to mult and precon; the arrays
  // belong to the caller and must outlive run.
  int n, md, unit, level;
  MultFn mult;
  PreconFn precon;
  int la;
  const double* a;
  const int* matdes;
  int np;
  const int* ipvt;
  int lp;
  double* prw;
  int ifl = 0;

  void times_a(const double* v, double* y) { mult(n, v, y, la, a, matdes, ifl); }
  void solve_m(const double* r, double* z) { precon(n, r, z, la, a, matdes, ifl, lp, prw, np, ipvt); }
  double rms(const double* v) const { return std::sqrt(sprodi(n, v, v) / n); }

  void run(int init, int& maxit, double& srtol, double* x, double* w, const double* b, int* iopt, double* rw,
           double& del, double& solq, double& cor, int& ierr);
};

// Each pass applies matrix and preconditioner to the direction d, corrects the product with the
// stored directions, steps along d by tk and forms the next d. A restart throws the stored
// directions away and begins again from the current xk.
void Secant::run(int init, int& maxit, double& srtol, double* x, double* w, const double* b, int* iopt, double* rw,
                 double& del, double& solq, double& cor, int& ierr) {
  const std::size_t nn = sz(n);
  // rw is cut into md directions of n values, four vectors of n, two arrays of md and seven
  // scalars: n*md + 4*n + 2*md + 7 words, the amount itsol2 checks for.
  double* delta = rw;  // DELTA(N, MD)
  double* d = delta + nn * sz(md);
  double* z = d + nn;
  double* q = z + nn;
  double* xk = q + nn;
  double* taus = xk + nn;
  double* gams = taus + md;
  double* win = gams + md;
  double& gamma = win[kWindow];
  double& taui = win[kWindow + 1];
  double& taui2 = win[kWindow + 2];
  double& sol = win[kWindow + 3];
  auto dir = [&](int i) { return delta + nn * sz(i - 1); };

  const bool alt_test = iopt[1] == 3;
  // Saved because srtol leaves with the accuracy reached, est / solq, just as maxit leaves with
  // the iteration count; a caller must set both again before the next call.
  const double tol = srtol;
  ierr = 10000;
  solq = cor = kGreat;
  double est = kGreat, avg = kGreat, tau = kGreat, gamma0 = 0.0;
  taui = taui2 = kGreat;
  bool prev_ok = false, cur_ok = false;
  int crit = 0;

  if (init == 0 || init == 1) std::fill(w, w + nn, 0.0);
  if (init == 0) solve_m(b, x);
  std::copy(x, x + nn, xk);
  // From here x is the base and w the accumulated correction, with xk = x + w. For init other than
  // 0 or 1 the caller's w is taken as it stands.
  for (std::size_t i = 0; i < nn; ++i) x[i] -= w[i];
  int iter = 0, k = 0;
  iopt[8] = 0;
  del = rms(w);
  if (level > 0) {
    solq = rms(x);
    if (iopt[2] == 0) {
      recio::write(unit, "(2X,' IT',7X,'COR',7X,'SOL',1X,'ESTABSERR',6X,'SOLQ',7X,'TAU')");
    } else if (iopt[2] == 1) {
      recio::write(unit, "(2X,' IT',7X,'COR',7X,'DEL',7X,'SOL',1X,'ESTABSERR',6X,'DELQ',6X,'SOLQ',7X,'TAU')");
    }
  }

  bool restart = true;
  for (;;) {
    if (restart) {
      restart = false;
      k = 0;
      // The residual is recomputed from xk itself, so errors gathered in the updated d do not
      // survive a restart.
      times_a(xk, q);
      for (std::size_t i = 0; i < nn; ++i) q[i] = b[i] - q[i];
      solve_m(q, d);
      gamma = sprodi(n, d, d);
      if (gamma == 0.0) {
        ierr = 0;
        break;
      }
      // With shift 0 the window does not advance, so a restart does not count as an iteration in
      // the average.
      itzmid(kWindow, iter, win, gamma, avg, 0);
    }
    // Two passed tests in a row are required. This stands before the limit check, so that success
    // in the last permitted step is not reported as -1.
    if (prev_ok && cur_ok) {
      ierr = 0;
      break;
    }
    if (iter >= maxit) {
      ierr = -1;
      break;
    }
    times_a(d, z);
    solve_m(z, q);
    // The stored rank-one updates, each on q as updated so far.
    for (int i = 1; i <= k; ++i) {
      // Each update pairs a stored direction with the one that followed it; for the newest that is
      // the current d. The divisor gams is not zero, because a zero gamma ends the iteration
      // before it could be stored.
      const double* next = i < k ? dir(i + 1) : d;
      const double c = sprodi(n, dir(i), q) / gams[i - 1];
      const double keep = 1.0 - taus[i - 1];
      const double* di = dir(i);
      for (std::size_t j = 0; j < nn; ++j) q[j] += c * (next[j] - keep * di[j]);
    }
    const double gammak = sprodi(n, d, q);
    if (gammak != 0.0) tau = gamma / gammak;
    double tk = tau;
    if (gammak == 0.0 || tau < kTauMin || tau > kTauMax) {
      if (k == 1 && gammak != 0.0) {
        // taui2 is the rejected tau from two such failures back. A match within one percent means
        // that the restarts are going round in circles.
        if (std::fabs(taui2 - tau) < kTauEqu * std::fabs(tau)) {
          ierr = -3;
          break;
        }
        taui2 = taui;
        taui = tau;
      }
      if (level > 0 && gammak != 0.0) {
        recio::write(unit, "(' >>> RESTART REQUIRED DUE TO TAUK = ',D10.3,'( ITER=',I5,',K=',I3,' )')", tau, iter, k);
      }
      if (level >= 0 && gammak == 0.0) recio::write(unit, "(' >>> RESTART REQUIRED DUE TO GAMMAK = 0.0D0')");
      if (k >= 1) {
        restart = true;
        continue;
      }
      if (gammak == 0.0) {
        if (level >= 0) recio::write(unit, "(' >>> TERMINATION - RESTART NOT POSSIBLE')");
        ierr = -4;
        break;
      }
      if (level > 0) {
        recio::write(unit, "(' >>> RESTART CONDITION IGNORED - TAU = ',D10.3,'( ITER=',I5,',K=',I3,' )')", tau, iter,
                     k);
      }
      // At k = 0 a restart would only produce the same direction again, so the step is taken with
      // a substitute length: 1 for a tau below the range, the upper limit for one above it.
      tk = tau < kTauMin ? 1.0 : kTauMax;
      recio::write(unit, "(' >>> TK RESET TO ',D10.3)", tk);
    }

    for (std::size_t i = 0; i < nn; ++i) {
      w[i] += tk * d[i];
      xk[i] = x[i] + w[i];
    }
    sol = solq;
    solq = rms(xk);
    del = rms(w);
    cor = std::fabs(tk) * std::sqrt(gamma / n);
    // The step at k = md finds no room and needs none, since the restart for k > md follows at
    // once.
    if (k + 1 <= md) {
      std::copy(d, d + nn, dir(k + 1));
      gams[k] = gamma;
      taus[k] = tk;
    }
    if (tk == tau) {
      for (std::size_t i = 0; i < nn; ++i) d[i] -= tau * q[i];
    } else {
      // When the step length was not tau, part of the old direction remains: tk = 100 and tau =
      // 150 give f = 51.
      const double f = 1.0 - tk + tau;
      for (std::size_t i = 0; i < nn; ++i) d[i] = f * d[i] - tau * q[i];
    }
    gamma0 = gamma;
    gamma = sprodi(n, d, d);
    itzmid(kWindow, iter, win, gamma, avg, 1);
    const double err = std::sqrt(avg / n);
    est = kRhos * err;

    if (iopt[6] > 0) recio::write(iopt[6], "(I4,I3,6(1PD12.3))", iter, k, cor, rms(d), err, err, err, solq);
    if (level > 0 && k % level == 0) {
      if (iopt[2] == 0) {
        recio::write(unit, "(1X,I4,7(1X,D9.2))", iter, cor, sol, est, solq, tau);
      } else if (iopt[2] == 1) {
        recio::write(unit, "(1X,I4,7(1X,D9.2))", iter, cor, del, sol, est, del, solq, tau);
      }
    }
    prev_ok = cur_ok || gamma == 0.0;
    // Before iter = 2 the window is not full and avg still holds its huge starting value, so no
    // test is possible.
    if (iter >= 2) {
      if (est > kGreat * solq) ierr = -2;
      if (est > kDiverged || ierr == -2) {
        ierr = -2;
        crit = 0;
        break;
      }
      const bool rel = est <= tol * solq;
      const bool alt = alt_test && est <= kAltFactor * del;
      cur_ok = rel || alt;
      crit = rel ? 1 : alt ? 2 : 0;
    } else {
      cur_ok = false;
      crit = 0;
    }
    if (gamma == 0.0) cur_ok = true;
    ++k;
    ++iter;
    iopt[8] = iter;
    iopt[9] = k;
    if (k > md) {
      if (level > 0) recio::write_list(unit, " >>> RESTART DUE TO K > KMAX");
      restart = true;
    }
  }

  if (level >= 0) {
    switch (ierr) {
      case 0:
        recio::write_list(unit, " > SOLUTION FOUND, ITER=", iter);
        break;
      case -1:
        recio::write(unit, "(' >> ITER. NUMBER LIMIT REACHED')");
        break;
      case -2:
        recio::write(unit, "(' >> TERMINATION, SINCE ITERATION DIVERGES')");
        break;
      case -3:
        recio::write(unit, "(' >> TERM., SINCE BAD TAU OSCILLATES, ',' TAUI = ',D9.2,' , ',D9.2)", taui, tau);
        break;
      case -4:
        recio::write(unit, "(' >> TERMINATION, SINCE NEGATIVE TAU AT RESTART')");
        break;
      default:
        break;
    }
  }
  std::copy(xk, xk + nn, x);
  srtol = est / solq;
  cor = std::fabs(tau) * std::sqrt(gamma0 / n);
  maxit = iter;
  // On entry iopt[1] chose the test, on return it names the one that passed: 1 relative, 2
  // alternative, 0 none. A caller wanting the alternative test must store 3 again.
  iopt[1] = crit;
  iopt[8] = iter;
  iopt[9] = k;
  sol = solq;
}

}  // namespace

void itsol2(int init, int n, int& maxit, double& srtol, double wgt, MultFn mult, PreconFn precon, int la,
            const double* a, const int* matdes, double* x, double* w, const double* b, int* iopt, int lrw, double* rw,
            int& lrwmin, int liw, int* iw, int& liwmin, int np, const int* ipvt, int lp, double* prw, double& del,
            double& solq, double& cor, int& ierr) {
  (void)wgt;
  (void)iw;
  ierr = 0;
  int unit = 0, level = iopt[0];
  // One number carries both settings: 206 means unit 6 and level 2, which prints the steps with
  // even k.
  if (iopt[0] > 0) {
    unit = iopt[0] % 100;
    level = iopt[0] / 100;
  }
  if (n < 1) {
    ierr = -10;
    return;
  }
  long long md = kMaxDelta;
  // 14*n + 27 words hold ten directions. With more, md is the largest count that fits: n = 100 and
  // lrw = 2000 give 1593 / 102 = 15.
  if (14LL * n + 27 < lrw) md = (static_cast<long long>(lrw) - 4LL * n - 7) / (n + 2LL);
  if (iopt[5] > 0) md = std::min<long long>(md, iopt[5]);
  const long long need = n * md + 4LL * n + 2 * md + 7;
  lrwmin = static_cast<int>(std::min<long long>(need, INT_MAX));
  if (need <= lrw) {
    liwmin = 1;
    if (liw > 0) {
      if (level > 0) recio::write(unit, "(6X,'MAXDELTA = ',I5)", static_cast<int>(md));
      Secant it{n, static_cast<int>(md), unit, level, mult, precon, la, a, matdes, np, ipvt, lp, prw};
      it.run(init, maxit, srtol, x, w, b, iopt, rw, del, solq, cor, ierr);
      return;
    }
  }
  ierr = -10;
  if (liwmin > liw) {
    recio::write(unit,
                 "(1X,' +++++ INTEGER WORK-SPACE EXHAUSTED IN ITSOL +++++',/,1X,' GIVEN SPACE:',I8,'     NEEDED "
                 "SPACE:',I8)",
                 liw, liwmin);
  }
  if (lrwmin > lrw) {
    recio::write(unit,
                 "(1X,' +++++ REAL WORK-SPACE EXHAUSTED IN ITSOL +++++',/,1X,' GIVEN SPACE:',I8,'     NEEDED "
                 "SPACE:',I8)",
                 lrw, lrwmin);
  }
}

// Keeps the last l values and averages them with half weight on the two outer ones: 4, 2, 8 give
// (4 + 2*2 + 8) / 4 = 4. avg stays untouched until l values are present.
void itzmid(int l, int iter, double* win, double val, double& avg, int shift) {
  if (l < 1 || iter < 0) return;
  if (iter < l) {
    win[iter] = val;
  } else {
    if (shift != 0) std::copy(win + 1, win + l, win);
    win[l - 1] = val;
  }
  if (iter >= l - 1 && l >= 2) {
    double s = win[0] + win[l - 1];
    for (int i = 1; i < l - 1; ++i) s += 2.0 * win[i];
    avg = s / (2.0 * l - 2.0);
  }
}

double sprodi(int n, const double* x, const double* y) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}

// job 0 multiplies by s; other values divide, which needs an s without zeros.
void itscal(int n, double* x, const double* s, int job) {
  for (int i = 0; i < n; ++i) {
    if (job == 0) {
      x[i] *= s[i];
    } else {
      x[i] /= s[i];
    }
  }
}

}  // namespace pub
