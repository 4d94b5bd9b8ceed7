/*
 * Fits model parameters to data by Gauss-Newton steps that are damped and, when damping is not
 * enough, computed with a lower matrix rank. The entry routine checks and divides the caller's
 * work space; the iteration then builds a difference Jacobian, factors it, solves for a correction
 * and tries shortened steps until one is accepted. The factorization must precede a solve, and a
 * solve that transforms the right-hand side must precede one that reuses it. Corrections are
 * computed in units of the parameter weights, which makes the accuracy test a relative one.
 */
#include "prepdata/dnlsqn.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "linalg/views.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// Minimal-norm data for rank k: S = R11^-1 * R12 in ah(1:k, k+1:n) and the Cholesky factor of
// I + S'S in the lower triangle of ah(k+1:n, k+1:n).
void min_norm_data(const double* a, int m, int n, int k, const double* d, double* ah) {
  // At full column rank the solution is unique, so no minimal-norm data are needed.
  if (k >= n) return;
  Mat1<const double> r(a, m);
  Mat1<double> h(ah, n);
  for (int j = k + 1; j <= n; ++j) {
    // Back substitution for R11*S = R12, from row k upward. The diagonal comes from d because the
    // diagonal of a holds the leading entries of the Householder vectors.
    for (int i = k; i >= 1; --i) {
      double s = r(i, j);
      for (int l = i + 1; l <= k; ++l) s -= r(i, l) * h(l, j);
      h(i, j) = s / d[i - 1];
    }
  }
  // Only rows and columns beyond k are written, so S in rows 1..k stays intact for solve.
  for (int j = k + 1; j <= n; ++j) {
    for (int i = j; i <= n; ++i) {
      double s = i == j ? 1.0 : 0.0;
      for (int l = 1; l <= k; ++l) s += h(l, i) * h(l, j);
      h(i, j) = s;
    }
  }
  // Cholesky in place. Since S'S is added to the identity, each pivot is at least 1 in exact
  // arithmetic, and the root and the divisions are well defined.
  for (int j = k + 1; j <= n; ++j) {
    double s = h(j, j);
    for (int l = k + 1; l < j; ++l) s -= h(j, l) * h(j, l);
    h(j, j) = std::sqrt(s);
    for (int i = j + 1; i <= n; ++i) {
      double t = h(i, j);
      for (int l = k + 1; l < j; ++l) t -= h(i, l) * h(j, l);
      h(i, j) = t / h(j, j);
    }
  }
}

// Squared norm of v in units of the weights w, which must be nonzero.
double sumsq_scaled(int n, const double* v, const double* w) {
  double s = 0.0;
  for (int j = 0; j < n; ++j) s += (v[j] / w[j]) * (v[j] / w[j]);
  return s;
}

}  // namespace

// With kred >= 0 it runs the full factorization and determines the rank; with kred < 0 it takes
// irank, clamped to 0..min(m,n), and merely rebuilds ah for it from the factors already in a and
// d. The factors below the rank cut are kept, which is what makes a later rank reduction cheap.
void decomp(double* a, int m, int n, int& irank, double cond, double* d, int* ip, int kred, double* ah,
            double* v) {
  const int kmax = std::min(m, n);
  irank = std::clamp(irank, 0, kmax);
  if (kred >= 0) {
    Mat1<double> q(a, m);
    // The first n entries of ah are borrowed as scratch; min_norm_data writes its own results
    // there once the factorization is over.
    double* cref = ah;  // reference column norms (squares)
    for (int j = 1; j <= n; ++j) {
      ip[j - 1] = j;
      double s = 0.0;
      for (int i = 1; i <= m; ++i) s += q(i, j) * q(i, j);
      v[j - 1] = s;
      cref[j - 1] = s;
    }
    const double refresh = std::sqrt(1.0e-15);
    // A zero in d marks a column that was never reduced. The loop may stop early on a zero column,
    // and both the rank count and solve depend on that mark.
    std::fill(d, d + n, 0.0);
    for (int k = 1; k <= kmax; ++k) {
      int jmax = k;
      for (int j = k + 1; j <= n; ++j) {
        if (v[j - 1] > v[jmax - 1]) jmax = j;
      }
      if (jmax != k) {
        for (int i = 1; i <= m; ++i) std::swap(q(i, k), q(i, jmax));
        std::swap(v[k - 1], v[jmax - 1]);
        std::swap(cref[k - 1], cref[jmax - 1]);
        std::swap(ip[k - 1], ip[jmax - 1]);
      }
      double s = 0.0;
      for (int i = k; i <= m; ++i) s += q(i, k) * q(i, k);
      s = std::sqrt(s);
      if (s == 0.0) break;
      // Alpha takes the sign opposite to the pivot so that the subtraction below cannot cancel.
      // For a column (3, 4), s = 5, alpha = -5, the pivot becomes 8 and beta = 1/40; applying the
      // reflection to (3, 4) gives (-5, 0).
      const double alpha = q(k, k) >= 0.0 ? -s : s;
      q(k, k) -= alpha;
      const double beta = -1.0 / (alpha * q(k, k));
      d[k - 1] = alpha;
      for (int j = k + 1; j <= n; ++j) {
        double t = 0.0;
        for (int i = k; i <= m; ++i) t += q(i, k) * q(i, j);
        t *= beta;
        for (int i = k; i <= m; ++i) q(i, j) -= t * q(i, k);
        // The squared norm of the remaining column is updated by subtraction instead of being
        // summed again. Once it has dropped below about 3.2e-8 of its reference, cancellation
        // could spoil the pivot choice, so it is recomputed and becomes the new reference.
        v[j - 1] -= q(k, j) * q(k, j);
        if (v[j - 1] < refresh * cref[j - 1]) {
          double u = 0.0;
          for (int i = k + 1; i <= m; ++i) u += q(i, j) * q(i, j);
          v[j - 1] = u;
          cref[j - 1] = u;
        }
      }
    }
    int rank = 0;
    if (kmax > 0 && d[0] != 0.0) {
      // Pivoting puts the largest column first, so |d[0]| sets the scale. The rank is the number
      // of leading diagonals above the bound, never more than the irank passed in.
      const double bound = std::abs(d[0]) / cond;
      while (rank < irank && std::abs(d[rank]) > bound) ++rank;
    }
    irank = rank;
  }
  if (irank > 0) min_norm_data(a, m, n, irank, d, ah);
}

// Applies the reflections to b, back-substitutes for the leading irank unknowns into v, adds the
// minimal-norm part from ah if the rank is below n, and undoes the column exchanges. irank must be
// the one ah was prepared for, and v is overwritten as scratch.
void solve(const double* a, int m, int n, int irank, const double* d, const int* ip, int kred, const double* ah,
           double* v, double* b, double* x) {
  Mat1<const double> q(a, m);
  Mat1<const double> h(ah, n);
  const int kmax = std::min(m, n);
  if (kred >= 0) {
    // All reflections are applied, not just the first irank, so that the kept b also serves later
    // calls with a lower rank.
    for (int k = 1; k <= kmax && d[k - 1] != 0.0; ++k) {
      const double beta = -1.0 / (d[k - 1] * q(k, k));
      double t = 0.0;
      for (int i = k; i <= m; ++i) t += q(i, k) * b[i - 1];
      t *= beta;
      for (int i = k; i <= m; ++i) b[i - 1] -= t * q(i, k);
    }
  }
  const int k = irank;
  std::vector<double> z(static_cast<std::size_t>(n), 0.0);
  for (int i = k; i >= 1; --i) {
    double s = b[i - 1];
    for (int j = i + 1; j <= k; ++j) s -= q(i, j) * v[j - 1];
    v[i - 1] = s / d[i - 1];
  }
  for (int i = 1; i <= k; ++i) z[i - 1] = v[i - 1];
  if (k < n && k > 0) {
    // z2 = (I + S'S)^-1 S' w, z1 = w - S z2.
    for (int j = k + 1; j <= n; ++j) {
      double s = 0.0;
      for (int l = 1; l <= k; ++l) s += h(l, j) * v[l - 1];
      z[j - 1] = s;
    }
    // Forward solve with the Cholesky factor, then backward with its transpose read from the same
    // lower triangle. Example with k = 1, n = 2, S = 1 and w = 2: z2 = 2/(1+1) = 1 and z1 = 2 - 1
    // = 1, which is shorter than the basic solution (2, 0).
    for (int j = k + 1; j <= n; ++j) {
      double s = z[j - 1];
      for (int l = k + 1; l < j; ++l) s -= h(j, l) * z[l - 1];
      z[j - 1] = s / h(j, j);
    }
    for (int j = n; j >= k + 1; --j) {
      double s = z[j - 1];
      for (int l = j + 1; l <= n; ++l) s -= h(l, j) * z[l - 1];
      z[j - 1] = s / h(j, j);
    }
    for (int i = 1; i <= k; ++i) {
      double s = v[i - 1];
      for (int j = k + 1; j <= n; ++j) s -= h(i, j) * z[j - 1];
      z[i - 1] = s;
    }
  }
  // ip[j-1] is the original column that was moved to position j, so this puts the unknowns back in
  // the caller's order.
  for (int j = 1; j <= n; ++j) x[ip[j - 1] - 1] = z[j - 1];
}

// Checks the two work lengths before touching anything, then cuts rw into consecutive pieces. For
// n = 3 and m = 10 it needs 30 + 9 + 30 + 50 = 119 doubles. The sum is formed in long to leave
// more room than int where long is wider.
void dnlsqn(int n, double* x, NlsqnFcn fcn, int m, const double* t, const double* y, double& eps, int itmax,
            double* rw, int lrw, int* iw, int liw, int& ierr, int nout, void* extra) {
  const long need = static_cast<long>(m) * n + static_cast<long>(n) * n + 10L * n + 5L * m;
  if (lrw < need) {
    ierr = -9;
    return;
  }
  if (liw < n) {
    ierr = -10;
    return;
  }
  double* jac = rw;
  double* ah = jac + static_cast<std::size_t>(m) * n;
  double* vn = ah + static_cast<std::size_t>(n) * n;
  double* vm = vn + 10 * static_cast<std::size_t>(n);
  nlsqn1(n, x, fcn, m, t, y, eps, itmax, jac, ah, vn, vm, iw, ierr, nout, extra);
}

// Each pass of the main loop starts with f and rt belonging to the current x, and an accepted
// trial restores that state at the end. A new exit from the loop has to set code, which selects
// both the final message and the value returned in ierr.
void nlsqn1(int n, double* x, NlsqnFcn fcn, int m, const double* t, const double* y, double& eps, int itmax,
            double* jac, double* ah, double* vn, double* vm, int* ip, int& ierr, int nout, void* extra) {
  const double epmach = static_cast<double>(1.0e-16f);
  const double cond = 1.0 / epmach;
  constexpr double fcmin = 0.01;
  constexpr double fcs1 = 0.7;
  constexpr double epcut = 1.0e-5;
  constexpr double small1 = 1.0e-30;
  // ierr carries the print level on entry and is overwritten with the result, so it is saved here.
  const int print = ierr;

  double* w = vn;
  double* del = vn + n;
  double* d = vn + 2 * n;
  double* dx = vn + 3 * n;
  double* dxbar = vn + 4 * n;
  double* dxprev = vn + 5 * n;
  double* dxbarprev = vn + 6 * n;
  double* xt = vn + 7 * n;
  double* z = vn + 8 * n;
  double* v = vn + 9 * n;
  double* f = vm;
  double* ft = vm + m;
  double* rb = vm + 2 * m;
  double* rt = vm + 3 * m;
  double* fh = vm + 4 * m;
  Mat1<double> a(jac, m);

  auto xs = std::span<const double>(x, static_cast<std::size_t>(n));
  // Requests finer than about 3.2e-8 are raised to that value, which is also the target change of
  // the difference quotients.
  eps = std::max(eps, std::sqrt(10.0 * epmach));
  for (int j = 0; j < n; ++j) {
    // Weights must not vanish because corrections are divided by them, so a parameter close to
    // zero gets weight 1.
    w[j] = std::abs(x[j]) >= 10.0 * epmach * n ? std::abs(x[j]) : 1.0;
    del[j] = std::sqrt(1000.0 * epmach);
  }
  if (print >= 0) {
    recio::write(nout, "(1H0,5X,'NUMBER OF COMPONENTS OF MODEL FUNCTION',I4,//,6X,'INITIAL GUESS OF PARAMETERS',/)",
                 m);
    recio::write(nout, "(1H ,D24.11)", xs);
    recio::write(nout,
                 "(1H ,5X,'IT',4X,'LEVELX',4X,'RELFC',2X,'RANK',4X,'LEVELF',4X,'SUBCOND(J)',2X,'SENSITIVITY')");
  }

  int nfcn = 0;
  auto eval = [&](const double* p, double* out) {
    fcn(n, p, t, out, m, extra);
    ++nfcn;
  };
  auto level = [&](const double* fv, double* res) {
    double s = 0.0;
    for (int i = 0; i < m; ++i) {
      res[i] = fv[i] - y[i];
      s += res[i] * res[i];
    }
    return s;
  };
  eval(x, f);
  double levf = level(f, rt);
  std::copy(rt, rt + m, rb);

  int irankmax = n, irank = 0, irank_prev = 0;
  int it = 0, nred = 0, ndiv = 0;
  double lam_prev = 0.0, sumx = 0.0, sumx_prev = std::numeric_limits<double>::infinity();
  double subcond = 0.0, kappa = -1.0;
  bool first = true;
  int code = 0;

  // Forward differences, one column per parameter, with x restored after each evaluation. The step
  // points away from zero, and its relative size is adapted towards a relative change of the model
  // near 3.2e-8: a change 100 times too large shrinks the next step by 10.
  auto jacobian = [&] {
    const double target = std::sqrt(10.0 * epmach);
    for (int j = 1; j <= n; ++j) {
      const double xj = x[j - 1];
      for (int pass = 0; pass < 2; ++pass) {
        const double h = (xj >= 0.0 ? 1.0 : -1.0) * del[j - 1] * w[j - 1];
        x[j - 1] = xj + h;
        eval(x, fh);
        x[j - 1] = xj;
        double change = 0.0;
        for (int i = 1; i <= m; ++i) {
          a(i, j) = (fh[i - 1] - f[i - 1]) / h;
          const double s = std::max(std::abs(f[i - 1]), std::abs(fh[i - 1]));
          if (s > 0.0) change += ((fh[i - 1] - f[i - 1]) / s) * ((fh[i - 1] - f[i - 1]) / s);
        }
        change = std::sqrt(change / m);
        const double adapted = change > 0.0 ? del[j - 1] * std::sqrt(target / change) : 0.01;
        del[j - 1] = std::clamp(adapted, 1000.0 * epmach, 0.01);
        // A change too small to be meaningful repeats the column once with the adapted step. If
        // the model did not react at all, that step is 0.01 of the weight.
        if (change >= 1000.0 * epmach) break;
      }
      // Scaling the columns by w makes the unknowns z = dx/w, so their size is relative to the
      // parameters.
      for (int i = 1; i <= m; ++i) a(i, j) *= w[j - 1];
    }
  };
  // Correction for the current pseudo-rank from the kept right-hand side.
  auto correction = [&](int kred) {
    solve(jac, m, n, irank, d, ip, kred, ah, v, rb, z);
    sumx = 0.0;
    for (int j = 0; j < n; ++j) {
      dx[j] = z[j] * w[j];
      sumx += z[j] * z[j];
    }
  };
  // Lowers the pseudo-rank by one; false when it reaches 0.
  auto reduce = [&](double lampred) {
    if (print >= 0) recio::write(nout, "(1H ,5X,'NA',2X,D10.4,2X,F5.3,3X,I2,16X,D8.2)", sumx, lampred, irank, subcond);
    irank -= 1;
    if (irank <= 0) return false;
    // The factors of this iteration are still in jac and d, and rb was already transformed by the
    // call with kred = 0; hence -1 in both calls and no new model evaluation.
    decomp(jac, m, n, irank, cond, d, ip, -1, ah, v);
    subcond = std::abs(d[0]) / std::abs(d[irank - 1]);
    correction(-1);
    return true;
  };

  for (;;) {
    if (it >= itmax) {
      code = -2;
      break;
    }
    jacobian();
    irank = irankmax;
    decomp(jac, m, n, irank, cond, d, ip, 0, ah, v);
    if (irank == 0) {
      code = -3;
      break;
    }
    subcond = std::abs(d[0]) / std::abs(d[irank - 1]);
    // rt is the residual of the current x: it is filled by the latest trial, and the loop gets
    // back here only after that trial was accepted.
    for (int i = 0; i < m; ++i) rb[i] = -rt[i];
    correction(0);
    if (print >= 0) {
      recio::write(nout, "(1H0,4X,I3,2X,D10.4,10X,I2,3X,D10.4,3X,D8.2,5X,D8.2)", it, sumx, irank, levf, subcond,
                   std::abs(d[0]));
    }
    if (!first) {
      double conv = 0.0;
      for (int j = 0; j < n; ++j) conv = std::max(conv, std::abs(z[j]));
      // Converged when no component moves by more than eps relative to its weight, or, after an
      // undamped step, when the root mean square is below eps. With n = 4 and eps = 1e-3 the
      // latter means sumx < 4e-6. The last correction is still added in full.
      if (conv <= eps || (sumx < n * eps * eps && lam_prev == 1.0)) {
        for (int j = 0; j < n; ++j) x[j] += dx[j];
        eps = std::sqrt(sumx / n);
        code = 1;
        break;
      }
      // Counts consecutive iterations whose correction did not shrink; the fourth in a row ends
      // the run.
      ndiv = sumx >= sumx_prev ? ndiv + 1 : 0;
      if (ndiv >= 4) {
        code = -1;
        break;
      }
    }

    // Damping factor and trial steps.
    double lam = fcmin;
    bool predict = !first;
    bool accepted = false;
    double sumxbar = 0.0, levft = 0.0;
    while (!accepted) {
      if (predict) {
        double diff = 0.0;
        for (int j = 0; j < n; ++j) {
          const double q = (dx[j] - dxbarprev[j]) / w[j];
          diff += q * q;
        }
        // Predicts the damping from how far the new correction differs from the simplified one of
        // the previous step; close agreement means nearly linear behaviour and a large factor. The
        // epcut term keeps the divisor away from zero. Above 0.7 the full step is tried.
        const double lampred = lam_prev * std::sqrt(sumsq_scaled(n, dxprev, w) / std::max(diff, epcut * sumx));
        if (lampred > fcs1) {
          lam = 1.0;
        } else if (lampred >= fcmin) {
          lam = lampred;
        } else if (irank > irank_prev) {
          lam = fcmin;
        } else {
          if (!reduce(lampred)) {
            code = -3;
            break;
          }
          // predict is still true, so the factor is estimated again for the correction of lower
          // rank.
          continue;
        }
      }
      predict = false;
      for (;;) {
        for (int j = 0; j < n; ++j) xt[j] = x[j] + lam * dx[j];
        eval(xt, ft);
        levft = level(ft, rt);
        // solve transforms its right-hand side in place. A copy is passed because rb must stay
        // available for a rank reduction.
        std::vector<double> rhs(rt, rt + m);
        for (double& r : rhs) r = -r;
        solve(jac, m, n, irank, d, ip, 0, ah, v, rhs.data(), dxbar);
        sumxbar = 0.0;
        for (int j = 0; j < n; ++j) {
          sumxbar += dxbar[j] * dxbar[j];
          dxbar[j] *= w[j];
        }
        if (print >= 0) recio::write(nout, "(1H ,9X,D10.4,2X,F5.3,8X,D10.4)", sumxbar, lam, levft);
        // A trial passes if the residual sum does not grow or if the simplified correction, with
        // the old Jacobian at the new point, is no longer than the original one.
        if (levft <= levf || sumxbar <= sumx) {
          accepted = true;
          break;
        }
        const double mu = sumx > 0.0 ? (std::sqrt(sumxbar / sumx) + lam - 1.0) / lam : 1.0;
        // If the simplified correction is twice as long at lam = 1, mu = 2 and the next factor is
        // 1/(sqrt(17) - 1), about 0.32. Requiring a strictly smaller factor of at least fcmin ends
        // this inner loop.
        const double lamnew = lam / (std::sqrt(8.0 * mu + 1.0) - 1.0);
        if (lamnew >= fcmin && lamnew < lam) {
          lam = lamnew;
          continue;
        }
        break;
      }
      if (accepted) break;
      if (!reduce(lam)) {
        code = -3;
        break;
      }
      lam = fcmin;
      predict = !first;
    }
    if (code != 0) break;

    // Accepted step.
    kappa = lam == 1.0 && sumx > 0.0 ? std::sqrt(sumxbar / sumx) : kappa;
    if (irank < n && irank <= irank_prev) {
      if (++nred > itmax) {
        code = -4;
        break;
      }
    }
    for (int j = 0; j < n; ++j) {
      const double mean = 0.5 * (std::abs(xt[j]) + std::abs(x[j]));
      // The weights follow the mean size of old and new x, so this must run before x is
      // overwritten. If the step exceeds that mean, the old weight is kept.
      if (mean < small1) {
        w[j] = 1.0;
      } else if (std::abs(lam * dx[j]) <= mean) {
        w[j] = mean;
      }
    }
    std::copy(dx, dx + n, dxprev);
    std::copy(dxbar, dxbar + n, dxbarprev);
    std::copy(xt, xt + n, x);
    std::copy(ft, ft + m, f);
    levf = levft;
    sumx_prev = sumx;
    lam_prev = lam;
    irank_prev = irank;
    // The rank may recover by one per iteration at most.
    irankmax = std::min(irank + 1, n);
    first = false;
    ++it;
    if (print >= 1) recio::write(nout, "(1H ,D24.11)", xs);
    if (print >= 2) {
      recio::write(nout, "(1H0,5X,'RESIDUAL VECTOR',/)");
      recio::write(nout, "(1H ,D24.11)", std::span<const double>(rt, static_cast<std::size_t>(m)));
    }
  }

  ierr = code == 1 ? nfcn : code;
  if (print < 0) return;
  switch (code) {
    case 1:
      recio::write(nout,
                   "(1H1,//,6X,'SOLUTION OBTAINED AFTER',I3,3X,'ITERATIONS BY',I4,3X,'FUNCTION EVALUATIONS',////,6X,"
                   "'SOLUTION ',/)",
                   it, nfcn);
      break;
    case -1:
      recio::write(nout,
                   "(1H1,//,6X,'TERMINATION, SINCE ITERATION DIVERGES',/,6X,'INITIAL GUESS TOO BAD OR MODEL TOO FAR "
                   "FROM ','BEING COMPATIBLE',////)");
      break;
    case -2:
      recio::write(nout, "(1H1,//,6X,'USER-PRESCRIBED TERMINATION AFTER ',I3,' ITERATIONS')", it);
      break;
    case -3:
      recio::write(nout, "(1H1,//,6X,'TERMINATION SINCE RELAXATION STRATEGY DID NOT','SUCCEED')");
      break;
    default:
      recio::write(nout, "(1H1,//,6X,'TERMINATION SINCE MORE THAN  ',I4,' RANK-REDUCTIONS PERFORMED',//)", itmax);
      break;
  }
  recio::write(nout, "(1H0,5X,'FINAL PARAMETER ITERATES',/)");
  recio::write(nout, "(1H ,D24.11)", xs);
  recio::write(nout, "(1H0,//,6X,'FINALLY ACHIEVED ACCURACY :       EPS = ',2X,D10.3)", eps);
  if (kappa >= 0.0) {
    recio::write(nout, "(1H0,5X,'INCOMPATIBILITY FACTOR    :  ',F10.6)", kappa);
  } else {
    recio::write(nout, "(1H0,5X,'INCOMPATIBILITY FACTOR    :  NOT AVAILABLE')");
  }
}

}  // namespace pub
