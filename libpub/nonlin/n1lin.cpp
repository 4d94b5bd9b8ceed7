/*
 * Forms difference-quotient Jacobians, scales rows, factorises and solves the linear systems, and
 * measures and prints the corrections of a Newton iteration. State lives in the caller's arrays;
 * the one shared object read is exint_spread, which lets n1jacb run column groups in parallel.
 * n1fact must run before n1solv, with the same a, pivots and storage option. The band Jacobians
 * put the diagonal in row mu+1, whereas n1scrb and the band factorisation expect it in row
 * ml+mu+1, so the columns have to move down by ml rows in between.
 */
#include "nonlin/n1lin.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <vector>

#include "integrators/exint_kernels.hpp"
#include "linalg/linpac.hpp"
#include "linalg/views.hpp"
#include "nonlin/monitor.hpp"
#include "nonlin/nlsol1.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// |a| with the sign of b (positive for b = 0).
double signed_as(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// ifail is preset to 1, so a callback that never clears it counts as failed; nfcn counts failed
// evaluations too.
void call_fcn(Nl1Fcn fcn, int n, double* x, double* fu, double* rpar, int* ipar, int& nfcn, int& ifail) {
  ifail = 1;
  fcn(n, x, fu, rpar, ipar, ifail);
  nfcn += 1;
}

}  // namespace

// f must already hold F at the unperturbed x. After a failure at column k, the columns before it
// are already overwritten.
void n1jac(Nl1Fcn fcn, int n, int lda, double* x, const double* f, double* a, const double* scal, double del,
           double floor, int& nfcn, double* fu, double* rpar, int* ipar, int& ifail) {
  Vec1<double> xv(x), sv(const_cast<double*>(scal)), fv(const_cast<double*>(f)), fuv(fu);
  Mat1<double> av(a, lda);
  ifail = 0;
  for (int k = 1; k <= n; ++k) {
    const double w = xv(k);
    // With a positive del the step moves away from zero: x(k) = -2, floor = 0, scal = 1 and del =
    // 0.001 give u = -0.002. The product must not be zero, because u is a divisor below.
    const double u = signed_as(std::max({std::fabs(w), floor, sv(k)}) * del, w);
    xv(k) = w + u;
    call_fcn(fcn, n, x, fu, rpar, ipar, nfcn, ifail);
    // Restoring the saved value before the failure test leaves x exactly as it came on both paths.
    xv(k) = w;
    if (ifail != 0) return;
    for (int i = 1; i <= n; ++i) av(i, k) = (fuv(i) - fv(i)) / u;
  }
}

// Each eta(k) is steered so that the relative change of F approaches etadif. The new value serves
// the next call, or a single repeat of the column in this one.
void n1jcf(Nl1Fcn fcn, int n, int lda, double* x, const double* f, double* a, const double* scal, double* eta,
           double etamin, double etamax, double etadif, double conv, int& nfcn, double* fu, double* rpar, int* ipar,
           int& ifail) {
  Vec1<double> xv(x), sv(const_cast<double*>(scal)), fv(const_cast<double*>(f)), fuv(fu), etav(eta);
  Mat1<double> av(a, lda);
  ifail = 0;
  for (int k = 1; k <= n; ++k) {
    bool repeated = false;
    for (;;) {
      const double w = xv(k);
      const double u = signed_as(etav(k) * sv(k), w);
      xv(k) = w + u;
      call_fcn(fcn, n, x, fu, rpar, ipar, nfcn, ifail);
      xv(k) = w;
      if (ifail != 0) return;
      double sum = 0.0;
      for (int i = 1; i <= n; ++i) {
        av(i, k) = (fuv(i) - fv(i)) / u;
        const double h = std::max(std::fabs(fv(i)), std::fabs(fuv(i)));
        if (h != 0.0) {
          const double d = (fuv(i) - fv(i)) / h;
          sum += d * d;
        }
      }
      const double sumd = std::sqrt(sum / n);
      if (sumd == 0.0 || repeated) break;
      // Too large a change shrinks the increment: etadif = 1e-6 and sumd = 1e-4 give a factor of
      // 0.1, so eta = 1e-3 becomes 1e-4 before the clamp.
      etav(k) = std::min(etamax, std::max(etamin, std::sqrt(etadif / sumd) * etav(k)));
      if (conv < 0.1) break;
      repeated = true;
      // Reached only with conv at least 0.1. A sumd below etamin means F hardly moved, so the
      // column is redone with the new eta; the second pass then ends without another update.
      if (!(sumd < etamin)) break;
    }
  }
}

namespace {

// Perturbs the columns of group g (stride mh), evaluates F, restores X.
void eval_group(Nl1Fcn fcn, int n, int g, int mh, Vec1<double> xv, Vec1<double> uv, Vec1<double> wv,
                double* x, double* fu, double* rpar, int* ipar, int& nfcn, int& ifail) {
  for (int k = g; k <= n; k += mh) xv(k) = wv(k) + uv(k);
  call_fcn(fcn, n, x, fu, rpar, ipar, nfcn, ifail);
  for (int k = g; k <= n; k += mh) xv(k) = wv(k);
}

}  // namespace

void n1jacb(Nl1Fcn fcn, int n, int lda, int ml, double* x, const double* f, double* a, const double* scal,
            double del, double floor, int& nfcn, double* fu, double* u, double* w, double* rpar, int* ipar,
            int& ifail) {
  // lda fixes mu: lda = 7 with ml = 2 gives mu = 2 and mh = 5. Column k reaches rows k-mu to k+ml
  // and column k+mh starts at row k+ml+1, so columns mh apart share no row and one evaluation
  // serves them all.
  const int mu = lda - 2 * ml - 1;
  const int mh = ml + mu + 1;
  if (mh <= 0) return;
  Mat1<double> av(a, lda);
  ifail = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= mh; ++i) av(i, j) = 0.0;
  const int groups = std::min(mh, n);
  // Group g: its increments into u (w keeps x), F at the perturbed x into fu, its columns into a.
  auto group = [&](int g, double* xg, double* fug, double* ug, double* wg, int& count) {
    Vec1<double> xv(xg), sv(const_cast<double*>(scal)), fv(const_cast<double*>(f)), fuv(fug), uv(ug), wv(wg);
    for (int k = g; k <= n; k += mh) {
      wv(k) = xv(k);
      uv(k) = signed_as(std::max({std::fabs(xv(k)), floor, sv(k)}) * del, xv(k));
    }
    int status = 0;
    eval_group(fcn, n, g, mh, xv, uv, wv, xg, fug, rpar, ipar, count, status);
    if (status != 0) return status;
    for (int k = g; k <= n; k += mh) {
      // Element (i,k) goes to row mu+1+i-k: with mu = 2, element (4,3) lands in row 4. The bounds
      // cut the band at the matrix edges.
      for (int i = std::max(1, k - mu); i <= std::min(n, k + ml); ++i) av(mu + 1 + i - k, k) = (fuv(i) - fv(i)) / uv(k);
    }
    return 0;
  };
  const ExintSpread& spread = exint_spread;
  const int parts = spread.parts != nullptr && spread.run != nullptr && groups > 1
                        ? std::clamp(spread.parts(ipar), 1, groups)
                        : 1;
  if (parts == 1) {
    for (int g = 1; g <= groups; ++g) {
      // The serial loop stops at the first failing group; the parallel path still evaluates the
      // others, so nfcn can differ after a failure.
      ifail = group(g, x, fu, u, w, nfcn);
      if (ifail != 0) return;
    }
    return;
  }
  // Side by side: the groups handed out one at a time in increasing order.
  struct Part {
    std::vector<double> x, fu, u, w;
    int count = 0;
    int failed = 0, status = 0;  // the first group of this part that failed, and its status
  };
  std::vector<Part> own(static_cast<std::size_t>(parts));
  for (Part& q : own) {
    q.x.assign(x, x + n);
    q.u.assign(u, u + n);
    q.w.assign(w, w + n);
    q.fu.assign(fu, fu + n);
  }
  std::vector<int> owner(static_cast<std::size_t>(groups) + 1, 0);  // the part that evaluated each group
  std::atomic<int> next{1}, last_part{0};
  // run must return only after all parts have ended, because own and owner are read right after it
  // without locking.
  spread.run(parts, [&](int p) {
    Part& q = own[static_cast<std::size_t>(p)];
    bool last = false;
    for (int g = next.fetch_add(1); g <= groups; g = next.fetch_add(1)) {
      owner[static_cast<std::size_t>(g)] = p;
      const int status = group(g, q.x.data(), q.fu.data(), q.u.data(), q.w.data(), q.count);
      // Group numbers reach a part in rising order, so its first failure is also its lowest.
      if (status != 0 && q.failed == 0) {
        q.failed = g;
        q.status = status;
      }
      last = g == groups;
    }
    if (last) last_part.store(p);
    return last;
  });
  // fu as the last group left it, u and w as each group set them.
  const Part& kept = own[static_cast<std::size_t>(last_part.load())];
  std::copy(kept.fu.begin(), kept.fu.end(), fu);
  for (int g = 1; g <= groups; ++g) {
    const Part& q = own[static_cast<std::size_t>(owner[static_cast<std::size_t>(g)])];
    for (int k = g; k <= n; k += mh) {
      u[k - 1] = q.u[static_cast<std::size_t>(k - 1)];
      w[k - 1] = q.w[static_cast<std::size_t>(k - 1)];
    }
  }
  // If one part fails at group 5 and another at group 3, the status of group 3 is reported, which
  // the serial loop would meet first.
  int first = 0;
  for (const Part& q : own) {
    nfcn += q.count;
    if (q.failed != 0 && (first == 0 || q.failed < first)) {
      first = q.failed;
      ifail = q.status;
    }
  }
}

// Uses the layout and column groups of n1jacb but runs serially, with steps eta(k)*scal(k) that
// must not be zero.
void n1jcfb(Nl1Fcn fcn, int n, int lda, int ml, double* x, const double* f, double* a, const double* scal,
            double* eta, double etamin, double etamax, double etadif, double conv, int& nfcn, double* fu, double* u,
            double* w, double* rpar, int* ipar, int& ifail) {
  const int mu = lda - 2 * ml - 1;
  const int mh = ml + mu + 1;
  if (mh <= 0) return;
  Vec1<double> xv(x), sv(const_cast<double*>(scal)), fv(const_cast<double*>(f)), fuv(fu), uv(u), wv(w), etav(eta);
  Mat1<double> av(a, lda);
  ifail = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= mh; ++i) av(i, j) = 0.0;
  for (int g = 1; g <= std::min(mh, n); ++g) {
    bool adapted = false;
    bool qexit = true;
    do {
      for (int k = g; k <= n; k += mh) {
        wv(k) = xv(k);
        uv(k) = signed_as(etav(k) * sv(k), xv(k));
      }
      eval_group(fcn, n, g, mh, xv, uv, wv, x, fu, rpar, ipar, nfcn, ifail);
      if (ifail != 0) return;
      for (int k = g; k <= n; k += mh) {
        double sum = 0.0;
        for (int i = std::max(1, k - mu); i <= std::min(n, k + ml); ++i) {
          av(mu + 1 + i - k, k) = (fuv(i) - fv(i)) / uv(k);
          const double h = std::max(std::fabs(fv(i)), std::fabs(fuv(i)));
          if (h != 0.0) {
            const double d = (fuv(i) - fv(i)) / h;
            sum += d * d;
          }
        }
        const double sumd = std::sqrt(sum / n);
        qexit = true;
        if (sumd != 0.0 && !adapted) {
          etav(k) = std::min(etamax, std::max(etamin, std::sqrt(etadif / sumd) * etav(k)));
          adapted = true;
          qexit = !(conv >= 0.1 && sumd < etamin);
        }
      }
    } while (!qexit);
  }
}

void n1fact(int n, int lda, int ml, int mu, double* a, const int* iopt, int& ifail, int liwk, int* iwk, int& liwku,
            int lrwk, double* rwk, int& lrwku) {
  (void)lrwk;
  (void)rwk;
  Vec1<const int> io(iopt);
  // The need is set before the check, so the caller can read it from liwku even when ifail is 10.
  liwku = n;
  lrwku = 0;
  if (liwk < n) {
    ifail = 10;
    if (io(Nlsol1Opt::kErrorPrint) >= 1) {
      recio::write(io(Nlsol1Opt::kErrorUnit),
                   "(/,' Insuffient workspace for linear solver,',' at least needed more needed : ',/,' ',A,"
                   "' workspace : ',I4)",
                   "Integer", n - liwk);
    }
    return;
  }
  int info = 0;
  if (io(Nlsol1Opt::kStorage) == 0) {
    // LINPACK overwrites a with its LU factors; a nonzero info names a zero pivot and becomes
    // ifail = 1 below.
    dgefa(a, lda, n, iwk, info);
  } else {
    // The first ml rows of the band storage take the fill-in from pivoting, so lda must be at
    // least 2*ml+mu+1.
    dgbfa(a, lda, n, ml, mu, iwk, info);
    recio::write_list(units::kListing, "gggggggggggggggg", info);
  }
  ifail = info != 0 ? 1 : 0;
}

void n1solv(int n, int lda, int ml, int mu, double* a, double* b, const int* iopt, int& ifail, int liwk, int* iwk,
            int& liwku, int lrwk, double* rwk, int& lrwku) {
  (void)liwk;
  (void)liwku;
  (void)lrwk;
  (void)rwk;
  (void)lrwku;
  // The final argument 0 selects the system with the matrix itself, not its transpose. Singularity
  // is not detected here, so the ifail of n1fact has to be checked first.
  if (iopt[Nlsol1Opt::kStorage - 1] == 0) {
    dgesl(a, lda, n, iwk, b, 0);
  } else {
    dgbsl(a, lda, n, ml, mu, iwk, b, 0);
  }
  ifail = 0;
}

void n1scal(int n, const double* x, const double* xold, const double* xscal, double* scal, int iscal, bool qinisc,
            const int* iopt, int lrwk, double* rwk) {
  (void)qinisc;
  (void)lrwk;
  (void)rwk;
  const double small = x1mach(6);
  Vec1<const double> xv(x), xov(xold), xsv(xscal);
  Vec1<double> sv(scal);
  Vec1<const int> io(iopt);
  for (int i = 1; i <= n; ++i) {
    if (iscal == 1) {
      sv(i) = xsv(i);
    } else {
      // xscal is a lower bound on the mean size of x and xold: 0.1 with x = 3 and xold = -1 gives
      // 2. Raising the result to small keeps divisions by scal, as in wnorm, away from zero.
      const double s = std::max(xsv(i), 0.5 * (std::fabs(xv(i)) + std::fabs(xov(i))));
      sv(i) = s <= small ? small : s;
    }
  }
  if (io(Nlsol1Opt::kMonitorPrint) >= 6) {
    const int lu = io(Nlsol1Opt::kMonitorUnit);
    const char* plus = " ++++++++++++++++++++++++++++++++++++++++++";
    recio::write_list(lu, " ");
    recio::write(lu, "(A)", plus);
    recio::write(lu, "(A)", "      X-components   Scaling-components    ");
    for (int i = 1; i <= n; ++i) recio::write(lu, "('  ',D18.10,'  ',D18.10)", xv(i), sv(i));
    recio::write(lu, "(A)", plus);
    recio::write_list(lu, " ");
  }
}

// Divides each row by its largest magnitude: (2, -4) gets the factor 0.25 and becomes (0.5, -1).
// The right-hand side needs the same factors, or the solution changes.
void n1scrf(int m, int n, double* a, double* rows) {
  Mat1<double> av(a, m);
  Vec1<double> rv(rows);
  for (int k = 1; k <= m; ++k) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s = std::max(s, std::fabs(av(k, j)));
    if (s > 0.0) {
      const double r = 1.0 / s;
      rv(k) = r;
      for (int j = 1; j <= n; ++j) av(k, j) *= r;
    } else {
      // A zero row keeps the factor 1 and stays zero for the factorisation to detect.
      rv(k) = 1.0;
    }
  }
}

void n1scrb(int n, int lda, int ml, int mu, double* a, double* rows) {
  Mat1<double> av(a, lda);
  Vec1<double> rv(rows);
  const int m = ml + mu + 1;
  for (int k = 1; k <= n; ++k) {
    const int j0 = std::max(1, k - ml), j1 = std::min(n, k + mu);
    double s = 0.0;
    // Row k runs diagonally through the storage, with element (k,j) in row m+k-j: ml = mu = 1
    // gives m = 3 and puts element (2,3) in row 2.
    for (int j = j0; j <= j1; ++j) s = std::max(s, std::fabs(av(m + k - j, j)));
    if (s > 0.0) {
      const double r = 1.0 / s;
      rv(k) = r;
      for (int j = j0; j <= j1; ++j) av(m + k - j, j) *= r;
    } else {
      rv(k) = 1.0;
    }
  }
}

void n1lvls(int n, const double* w, const double* scal, const double* f, double* d, double& conv, double& sumx,
            double& dlevf, int mprmon, bool qdscal) {
  Vec1<const double> wv(w), sv(scal), fv(f);
  Vec1<double> dv(d);
  if (qdscal) {
    for (int i = 1; i <= n; ++i) dv(i) = wv(i) * sv(i);
  }
  // conv is the largest magnitude in w; sumx is the plain sum of squares, not divided by n.
  conv = 0.0;
  sumx = 0.0;
  for (int i = 1; i <= n; ++i) {
    conv = std::max(conv, std::fabs(wv(i)));
    sumx += wv(i) * wv(i);
  }
  if (mprmon >= 2) {
    double s = 0.0;
    for (int i = 1; i <= n; ++i) s += fv(i) * fv(i);
    dlevf = std::sqrt(s / n);
  }
}

double wnorm(int n, const double* v, const double* scal) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = v[i] / scal[i];
    s += t * t;
  }
  return std::sqrt(s / n);
}

namespace {
constexpr const char* kStars = "(2X,66('*'))";
}

void n1prv1(double dlevf, double dlevx, double fc, int niter, int nupd, int mprmon, int lumon, bool qmixio) {
  if (qmixio) {
    recio::write(lumon, kStars);
    if (mprmon >= 3) recio::write(lumon, "(8X,'It',7X,'Normf ',10X,'Normx ',20X,'New')");
    if (mprmon == 2) recio::write(lumon, "(8X,'It',7X,'Normf ',10X,'Normx ',8X,'Damp.Fct.',3X,'New')");
  }
  // The start line has no damping factor; 17 blanks replace the 6+7+4 columns of the other format,
  // so the last number stays aligned.
  if (mprmon >= 3 || niter == 0) {
    recio::write(lumon, "(6X,I4,5X,1PD10.3,2X,4X,1PD10.3,17X,I2)", niter, dlevf, dlevx, nupd);
  } else {
    recio::write(lumon, "(6X,I4,5X,D10.3,6X,D10.3,6X,F7.5,4X,I2)", niter, dlevf, dlevx, fc, nupd);
  }
  if (qmixio) recio::write(lumon, kStars);
}

void n1prv2(double dlevf, double dlevx, double fc, int niter, int mprmon, int lumon, bool qmixio, const char* mark) {
  (void)mprmon;
  if (qmixio) {
    recio::write(lumon, kStars);
    recio::write(lumon, "(8X,'It',7X,'Normf ',10X,'Normx ',8X,'Damp.Fct.')");
  }
  // 0P cancels the scale factor that 1P leaves in force; without it fc = 0.5 would print as 5.
  recio::write(lumon, "(6X,I4,3X,1PD14.7,2X,A1,1X,1PD14.7,2X,0PF7.5)", niter, dlevf, mark, dlevx, fc);
  if (qmixio) recio::write(lumon, kStars);
}

void n1sout(int n, const double* x, int mode, const int* iopt, const double* rwk, int lrwk, const int* iwk, int liwk,
            int mprint, int luout) {
  (void)lrwk;
  (void)liwk;
  Vec1<const int> io(iopt), iw(iwk);
  Vec1<const double> rw(rwk);
  std::span<const double> xs(x, static_cast<std::size_t>(std::max(n, 0)));
  // The caller must have stored the residual norm in rwk(19), a sum of squares in rwk(18) and the
  // iteration number in iwk(1).
  const double normf = rw(19);
  const double normx = std::sqrt(rw(18) / n);
  if (io(Nlsol1Opt::kPlotFormat) == 0) {
    if (mode == 1) {
      recio::write(luout,
                   "('  Start data:',/,'  N =',I5,//,'  Format: iteration-number, (x(i),i=1,...N), ',"
                   "'Normf , Normx ',/)",
                   n);
      recio::write(luout, "('  ',A,' data:',/)", "Initial");
    } else if (mode == 3) {
      recio::write(luout, "('  ',A,' data:',/)", "Solution");
    } else if (mode == 4) {
      recio::write(luout, "('  ',A,' data:',/)", "Final");
    }
    recio::write(luout, "(' ',I5)", iw(1));
    recio::write(luout, "((12X,3(D18.10,1X)))", xs);
    recio::write(luout, "((12X,3(D18.10,1X)))", normf, normx);
    // The heading for mode 2 is written here once, so later mode 2 calls add only their data.
    if (mode == 1 && mprint >= 2) recio::write(luout, "('  ',A,' data:',/)", "Intermediate");
    if (mode == 3 || mode == 4) recio::write(luout, "('  ',A,' data:',/)", "End");
  } else if (io(Nlsol1Opt::kPlotFormat) == 1) {
    if (mode == 1) {
      // There are n+2 plot columns: n = 3 gives com001 to com005, the last two for Normf and
      // Normx.
      std::vector<int> nums(static_cast<std::size_t>(n + 2));
      for (int i = 0; i < n + 2; ++i) nums[static_cast<std::size_t>(i)] = i + 1;
      recio::write(luout, "('&name com',I3.3,:,255(7(', com',I3.3,:),/))", nums);
      recio::write(luout, "('&def  com',I3.3,:,255(7(', com',I3.3,:),/))", nums);
      recio::write(luout, "(6X,': X=1, Y=',I3)", n + 2);
    }
    recio::write(luout, "('&data ',I5)", iw(1));
    recio::write(luout, "((6X,4(D18.10)))", xs);
    recio::write(luout, "((6X,4(D18.10)))", normf, normx);
    if (mode == 3 || mode == 4) {
      recio::write(luout, "('&wktype 3111',/,'&atext x ''iter''')");
      for (int i = 1; i <= n; ++i) recio::write(luout, "('&vars = com',I3.3,/,'&atext y ''x',I3,'''',/,'&run')", i, i);
      recio::write(luout, "('&vars = com',I3.3,/,'&atext y ''',A,'''',/,'&run')", n + 1, "Normf ");
      recio::write(luout, "('&vars = com',I3.3,/,'&atext y ''',A,'''',/,'&run')", n + 2, "Normx ");
    }
  }
}

}  // namespace pub
