/*
 * Factorises dense column-major matrices by Householder reflections and by singular values,
 * working column by column through BLAS calls. dqrdc leaves R in the upper triangle of x, the
 * reflection vectors below it and their leading elements in qraux; dqrsl needs exactly that pair
 * to apply Q and solve least-squares problems. dsvdc is independent of both: it reduces to
 * bidiagonal form and then iterates. mpinv calls it and assembles the pseudo-inverse from the
 * singular values and vectors.
 */
#include "linalg/qrsvd.hpp"

#include <algorithm>
#include <cmath>

#include "linalg/blas.hpp"
#include "linalg/views.hpp"

namespace pub {

namespace {

// The BLAS routines take their arguments by address, so the stride needs an object.
constexpr int kOne = 1;

inline double nrm2(int n, const double* x) { return dnrm2_(&n, x, &kOne); }
inline double dot(int n, const double* x, const double* y) { return ddot_(&n, x, &kOne, y, &kOne); }
inline void axpy(int n, double a, const double* x, double* y) { daxpy_(&n, &a, x, &kOne, y, &kOne); }
inline void scal(int n, double a, double* x) { dscal_(&n, &a, x, &kOne); }
inline void swap(int n, double* x, double* y) { dswap_(&n, x, &kOne, y, &kOne); }
inline void copy(int n, const double* x, double* y) { dcopy_(&n, x, &kOne, y, &kOne); }
inline void rot(int n, double* x, double* y, double c, double s) { drot_(&n, x, &kOne, y, &kOne, &c, &s); }
inline void rotg(double& a, double& b, double& c, double& s) { drotg_(&a, &b, &c, &s); }

inline double sign_of(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// w(j:n) := H_j * w(j:n), the reflection of step j of the QR factorisation.
void apply_reflection(Mat1<double> x, int n, int j, double qrauxj, double* w) {
  const double diag = x(j, j);
  // The diagonal place holds an element of R, so the leading element of the reflection vector is
  // put there for the computation and R restored at the end. x must be writable, although it ends
  // unchanged.
  x(j, j) = qrauxj;
  // The vectors v are scaled so that v.v = 2*v(1); the reflection is therefore I - v*v'/v(1), and
  // dividing by the leading element suffices.
  const double t = -dot(n - j + 1, x.ptr(j, j), w + (j - 1)) / x(j, j);
  axpy(n - j + 1, t, x.ptr(j, j), w + (j - 1));
  x(j, j) = diag;
}

}  // namespace

// On entry with job non-zero, a positive jpvt(j) puts column j in front, a negative one at the
// back, and zero leaves it free for pivoting. On return jpvt(k) is the original number of the
// column now in place k.
void dqrdc(double* xp, int ldx, int n, int p, double* qraux, int* jpvt, double* work, int job) {
  Mat1<double> x(xp, ldx);
  Vec1<double> qr(qraux);
  // jpvt and work take part only in pivoting.
  Vec1<double> wk = work ? Vec1<double>(work) : Vec1<double>();
  Vec1<int> jp = jpvt ? Vec1<int>(jpvt) : Vec1<int>();

  // Columns pl..pu are the free ones; these start values mean none, so job = 0 never touches jpvt
  // or work. With p = 4 and jpvt = 1, 0, -1, 0 the loops give pl = 2, pu = 3 and jpvt = 1, 2, 4,
  // 3.
  int pl = 1, pu = 0;
  if (job != 0) {
    // Initial columns to the front, in their order of occurrence.
    for (int j = 1; j <= p; ++j) {
      const bool initial = jp(j) > 0;
      const bool final = jp(j) < 0;
      // The minus sign marks a final column until the second loop has moved it.
      jp(j) = final ? -j : j;
      if (initial) {
        if (j != pl) swap(n, x.ptr(1, pl), x.ptr(1, j));
        jp(j) = jp(pl);
        jp(pl) = j;
        ++pl;
      }
    }
    // Final columns to the back, scanning from the last column down.
    pu = p;
    // Going down, the column swapped in from pu has already been examined and is a free one, so no
    // final column is missed.
    for (int j = p; j >= 1; --j) {
      if (jp(j) < 0) {
        jp(j) = -jp(j);
        if (j != pu) {
          swap(n, x.ptr(1, pu), x.ptr(1, j));
          std::swap(jp(pu), jp(j));
        }
        --pu;
      }
    }
  }
  for (int j = pl; j <= pu; ++j) {
    qr(j) = nrm2(n, x.ptr(1, j));
    wk(j) = qr(j);
  }

  const int lup = std::min(n, p);
  for (int l = 1; l <= lup; ++l) {
    if (l >= pl && l < pu) {
      // Bring the free column of largest remaining norm into position l.
      double maxnrm = 0.0;
      int maxj = l;
      for (int j = l; j <= pu; ++j) {
        if (qr(j) > maxnrm) {
          maxnrm = qr(j);
          maxj = j;
        }
      }
      if (maxj != l) {
        swap(n, x.ptr(1, l), x.ptr(1, maxj));
        // The norm of the displaced column moves with it. The norm for place l can be dropped,
        // because qr(l) is reset next.
        qr(maxj) = qr(l);
        wk(maxj) = wk(l);
        std::swap(jp(maxj), jp(l));
      }
    }
    qr(l) = 0.0;
    // The last row has nothing below it to eliminate; the zero in qraux tells dqrsl to skip this
    // step.
    if (l == n) continue;

    double nrmxl = nrm2(n - l + 1, x.ptr(l, l));
    if (nrmxl == 0.0) continue;
    // Taking the sign of the diagonal element makes the scaled element non-negative, so adding 1
    // cannot cancel. The column (3, 4) has norm 5, becomes (1.6, 0.8), and leaves 1.6 in qraux and
    // -5 as the element of R.
    if (x(l, l) != 0.0) nrmxl = sign_of(nrmxl, x(l, l));
    scal(n - l + 1, 1.0 / nrmxl, x.ptr(l, l));
    x(l, l) += 1.0;

    for (int j = l + 1; j <= p; ++j) {
      const double t = -dot(n - l + 1, x.ptr(l, l), x.ptr(l, j)) / x(l, l);
      axpy(n - l + 1, t, x.ptr(l, l), x.ptr(l, j));
      if (j >= pl && j <= pu && qr(j) != 0.0) {
        // Down-date the column norm; recompute it when too much has cancelled.
        const double q = std::fabs(x(l, j)) / qr(j);
        // A column of norm 5 whose element in row l is 3 has q = 0.6 and tt = 0.64, so the norm of
        // the rest is 5 * 0.8 = 4.
        const double tt = std::max(0.0, 1.0 - q * q);
        const double r = qr(j) / wk(j);
        // r compares the norm with its last directly computed value. Once the product vanishes
        // against 1 in rounding, the updated norm has lost its accuracy.
        if (1.0 + 0.05 * tt * r * r != 1.0) {
          qr(j) *= std::sqrt(tt);
        } else {
          qr(j) = nrm2(n - l, x.ptr(l + 1, j));
          wk(j) = qr(j);
        }
      }
    }
    qr(l) = x(l, l);
    x(l, l) = -nrmxl;
  }
}

// Decimal digits of job select the results, from the left qy, qty, b, rsd and xb: 110 asks for b
// and rsd. Arrays not selected are not touched, except that any of the last three also needs qty.
void dqrsl(double* xp, int ldx, int n, int k, const double* qraux, const double* y, double* qy, double* qty,
           double* b, double* rsd, double* xb, int job, int& info) {
  Mat1<double> x(xp, ldx);
  Vec1<const double> qr(qraux);
  info = 0;
  const bool cqy = job / 10000 != 0;
  const bool cqty = job % 10000 != 0;
  const bool cb = (job % 1000) / 100 != 0;
  const bool cr = (job % 100) / 10 != 0;
  const bool cxb = job % 10 != 0;
  // For k = n the last column has no reflection.
  const int ju = std::min(k, n - 1);

  if (ju == 0) {
    if (cqy) qy[0] = y[0];
    if (cqty) qty[0] = y[0];
    if (cxb) xb[0] = y[0];
    if (cb) {
      if (x(1, 1) == 0.0)
        info = 1;
      else
        b[0] = y[0] / x(1, 1);
    }
    if (cr) rsd[0] = 0.0;
    return;
  }

  if (cqy) {
    copy(n, y, qy);
    // Q is the product H(1)...H(ju), so Q*y applies the last reflection first, and the transposed
    // product below runs the other way.
    for (int j = ju; j >= 1; --j)
      if (qr(j) != 0.0) apply_reflection(x, n, j, qr(j), qy);
  }
  if (cqty) {
    copy(n, y, qty);
    for (int j = 1; j <= ju; ++j)
      if (qr(j) != 0.0) apply_reflection(x, n, j, qr(j), qty);
  }

  // The first k elements of Q'y feed the solution and the fit, the rest the residual. Padded with
  // zeros and multiplied by Q further down, they become xb and rsd.
  if (cb) copy(k, qty, b);
  if (cxb) copy(k, qty, xb);
  if (cr && k < n) copy(n - k, qty + k, rsd + k);
  if (cxb)
    for (int i = k; i < n; ++i) xb[i] = 0.0;
  if (cr)
    for (int i = 0; i < k; ++i) rsd[i] = 0.0;

  if (cb) {
    // Back substitution with R; stops at the first zero diagonal element met.
    for (int j = k; j >= 1; --j) {
      if (x(j, j) == 0.0) {
        info = j;
        break;
      }
      b[j - 1] /= x(j, j);
      // Takes the solved unknown out of all rows above at once, which walks down one column of R.
      if (j != 1) axpy(j - 1, -b[j - 1], x.ptr(1, j), b);
    }
  }

  if (cr || cxb) {
    for (int j = ju; j >= 1; --j) {
      if (qr(j) == 0.0) continue;
      if (cr) apply_reflection(x, n, j, qr(j), rsd);
      if (cxb) apply_reflection(x, n, j, qr(j), xb);
    }
  }
}

// x is destroyed. The tens digit of job selects u (0 none, 1 all n columns, 2 or more min(n,p)
// columns), and a non-zero units digit selects v.
void dsvdc(double* xp, int ldx, int n, int p, double* sp, double* ep, double* up, int ldu, double* vp, int ldv,
           double* workp, int job, int& info) {
  Mat1<double> x(xp, ldx), u(up, ldu), v(vp, ldv);
  Vec1<double> s(sp), e(ep), work(workp);
  constexpr int maxit = 30;

  const int jobu = (job % 100) / 10;
  const bool wantu = jobu != 0;
  const bool wantv = job % 10 != 0;
  const int ncu = jobu > 1 ? std::min(n, p) : n;
  info = 0;
  if (n < 1 || p < 1) return;

  // Reduce x to bidiagonal form: reflections from the left (column l) and from the right (row l).
  const int nct = std::min(n - 1, p);
  const int nrt = std::max(0, std::min(p - 2, n));
  const int lu = std::max(nct, nrt);
  for (int l = 1; l <= lu; ++l) {
    if (l <= nct) {
      s(l) = nrm2(n - l + 1, x.ptr(l, l));
      if (s(l) != 0.0) {
        if (x(l, l) != 0.0) s(l) = sign_of(s(l), x(l, l));
        scal(n - l + 1, 1.0 / s(l), x.ptr(l, l));
        x(l, l) += 1.0;
      }
      s(l) = -s(l);
    }
    for (int j = l + 1; j <= p; ++j) {
      if (l <= nct && s(l) != 0.0) {
        const double t = -dot(n - l + 1, x.ptr(l, l), x.ptr(l, j)) / x(l, l);
        axpy(n - l + 1, t, x.ptr(l, l), x.ptr(l, j));
      }
      // Row l of the transformed matrix, for the reflection from the right.
      e(j) = x(l, j);
    }
    // The vector is kept in u, because the orthogonal matrix is built from these vectors after the
    // reduction.
    if (wantu && l <= nct)
      for (int i = l; i <= n; ++i) u(i, l) = x(i, l);
    if (l <= nrt) {
      e(l) = nrm2(p - l, e.ptr(l + 1));
      if (e(l) != 0.0) {
        if (e(l + 1) != 0.0) e(l) = sign_of(e(l), e(l + 1));
        scal(p - l, 1.0 / e(l), e.ptr(l + 1));
        e(l + 1) += 1.0;
      }
      e(l) = -e(l);
      if (l + 1 <= n && e(l) != 0.0) {
        for (int i = l + 1; i <= n; ++i) work(i) = 0.0;
        for (int j = l + 1; j <= p; ++j) axpy(n - l, e(j), x.ptr(l + 1, j), work.ptr(l + 1));
        for (int j = l + 1; j <= p; ++j) axpy(n - l, -e(j) / e(l + 1), work.ptr(l + 1), x.ptr(l + 1, j));
      }
      if (wantv)
        for (int i = l + 1; i <= p; ++i) v(i, l) = e(i);
    }
  }

  // The bidiagonal matrix of order m.
  int m = std::min(p, n + 1);
  const int nctp1 = nct + 1, nrtp1 = nrt + 1;
  if (nct < p) s(nctp1) = x(nctp1, nctp1);
  if (n < m) s(m) = 0.0;
  if (nrtp1 < m) e(nrtp1) = x(nrtp1, m);
  e(m) = 0.0;

  if (wantu) {
    for (int j = nctp1; j <= ncu; ++j) {
      for (int i = 1; i <= n; ++i) u(i, j) = 0.0;
      u(j, j) = 1.0;
    }
    // Running backward, step l meets columns that are still zero above row l+1, so it works on
    // rows l to n alone.
    for (int l = nct; l >= 1; --l) {
      if (s(l) != 0.0) {
        for (int j = l + 1; j <= ncu; ++j) {
          const double t = -dot(n - l + 1, u.ptr(l, l), u.ptr(l, j)) / u(l, l);
          axpy(n - l + 1, t, u.ptr(l, l), u.ptr(l, j));
        }
        // The reflection turns unit vector l into that vector minus v, hence the sign change and
        // the added 1.
        scal(n - l + 1, -1.0, u.ptr(l, l));
        u(l, l) += 1.0;
        for (int i = 1; i <= l - 1; ++i) u(i, l) = 0.0;
      } else {
        for (int i = 1; i <= n; ++i) u(i, l) = 0.0;
        u(l, l) = 1.0;
      }
    }
  }

  if (wantv) {
    for (int l = p; l >= 1; --l) {
      if (l <= nrt && e(l) != 0.0) {
        for (int j = l + 1; j <= p; ++j) {
          const double t = -dot(p - l, v.ptr(l + 1, l), v.ptr(l + 1, j)) / v(l + 1, l);
          axpy(p - l, t, v.ptr(l + 1, l), v.ptr(l + 1, j));
        }
      }
      for (int i = 1; i <= p; ++i) v(i, l) = 0.0;
      v(l, l) = 1.0;
    }
  }

  // Diagonalise the bidiagonal matrix by implicitly shifted QR steps, deflating from the bottom.
  const int mm = m;
  // Counts the shifted QR steps since the last value converged, so the limit applies to each value
  // separately.
  int iter = 0;
  while (m > 0) {
    if (iter >= maxit) {
      // The values after position m have converged; s(1..m) have not.
      info = m;
      return;
    }

    // Largest l < m with a negligible e(l); l = 0 when there is none.
    int l = m - 1;
    for (; l >= 1; --l) {
      const double test = std::fabs(s(l)) + std::fabs(s(l + 1));
      // An element is negligible when adding it leaves the sum of its neighbours unchanged in
      // rounding, which makes the test relative to their size.
      if (test + std::fabs(e(l)) == test) {
        e(l) = 0.0;
        break;
      }
    }

    int kase;
    // After this choice l is advanced to the first index of the block to work on. Case 4 means
    // that the last value stands alone, 1 and 2 that a diagonal element is negligible at the end
    // or inside the block, and 3 that a QR step is due.
    if (l == m - 1) {
      kase = 4;
    } else {
      int ls = m;
      for (; ls > l; --ls) {
        double test = 0.0;
        if (ls != m) test += std::fabs(e(ls));
        if (ls != l + 1) test += std::fabs(e(ls - 1));
        if (test + std::fabs(s(ls)) == test) {
          s(ls) = 0.0;
          break;
        }
      }
      if (ls == l) {
        kase = 3;
      } else if (ls == m) {
        kase = 1;
      } else {
        kase = 2;
        l = ls;
      }
    }
    ++l;

    switch (kase) {
      case 1: {
        // s(m) negligible: chase e(m-1) out upward.
        double f = e(m - 1);
        e(m - 1) = 0.0;
        for (int k = m - 1; k >= l; --k) {
          double t1 = s(k), cs, sn;
          rotg(t1, f, cs, sn);
          s(k) = t1;
          if (k != l) {
            f = -sn * e(k - 1);
            e(k - 1) = cs * e(k - 1);
          }
          if (wantv) rot(p, v.ptr(1, k), v.ptr(1, m), cs, sn);
        }
        break;
      }
      case 2: {
        // s(l-1) negligible: chase e(l-1) out to the right, splitting the block.
        double f = e(l - 1);
        e(l - 1) = 0.0;
        for (int k = l; k <= m; ++k) {
          double t1 = s(k), cs, sn;
          rotg(t1, f, cs, sn);
          s(k) = t1;
          f = -sn * e(k);
          e(k) = cs * e(k);
          if (wantu) rot(n, u.ptr(1, k), u.ptr(1, l - 1), cs, sn);
        }
        break;
      }
      case 3: {
        // One QR step with the shift from the trailing 2x2 block.
        const double scale = std::max({std::fabs(s(m)), std::fabs(s(m - 1)), std::fabs(e(m - 1)), std::fabs(s(l)),
                                       std::fabs(e(l))});
        const double sm = s(m) / scale, smm1 = s(m - 1) / scale, emm1 = e(m - 1) / scale;
        const double sl = s(l) / scale, el = e(l) / scale;
        const double b = ((smm1 + sm) * (smm1 - sm) + emm1 * emm1) / 2.0;
        const double c = (sm * emm1) * (sm * emm1);
        double shift = 0.0;
        if (b != 0.0 || c != 0.0) {
          shift = std::sqrt(b * b + c);
          // Giving the root the sign of b avoids cancellation in b + shift. For sm = smm1 = emm1 =
          // 1, b = 0.5 and c = 1 give shift = 0.618, so sm*sm - shift = 0.382 is the eigenvalue of
          // (1 1; 1 2) nearer to sm*sm.
          if (b < 0.0) shift = -shift;
          shift = c / (b + shift);
        }
        double f = (sl + sm) * (sl - sm) + shift;
        double g = sl * el;
        for (int k = l; k <= m - 1; ++k) {
          double cs, sn;
          rotg(f, g, cs, sn);
          // In the first pass f comes from the shift and belongs to no element of the matrix.
          if (k != l) e(k - 1) = f;
          f = cs * s(k) + sn * e(k);
          e(k) = cs * e(k) - sn * s(k);
          g = sn * s(k + 1);
          s(k + 1) = cs * s(k + 1);
          if (wantv) rot(p, v.ptr(1, k), v.ptr(1, k + 1), cs, sn);
          rotg(f, g, cs, sn);
          s(k) = f;
          f = cs * e(k) + sn * s(k + 1);
          s(k + 1) = -sn * e(k) + cs * s(k + 1);
          g = sn * e(k + 1);
          e(k + 1) = cs * e(k + 1);
          // When the block reaches order n+1, u has no matching column, so that rotation is left
          // out.
          if (wantu && k < n) rot(n, u.ptr(1, k), u.ptr(1, k + 1), cs, sn);
        }
        e(m - 1) = f;
        ++iter;
        break;
      }
      default: {
        // s(l) has converged: make it non-negative and move it into descending order.
        if (s(l) < 0.0) {
          s(l) = -s(l);
          if (wantv) scal(p, -1.0, v.ptr(1, l));
        }
        // The values behind are already in descending order, so moving this one back past larger
        // neighbours restores the order. The columns of u and v move along to stay paired with
        // their value.
        while (l != mm && s(l) < s(l + 1)) {
          std::swap(s(l), s(l + 1));
          if (wantv && l < p) swap(p, v.ptr(1, l), v.ptr(1, l + 1));
          if (wantu && l < n) swap(n, u.ptr(1, l), u.ptr(1, l + 1));
          ++l;
        }
        iter = 0;
        --m;
        break;
      }
    }
  }
}

// Sums v(j)*u(j)'/s(j) over the singular values above the tolerance; their number is the rank. x
// is destroyed, and since all matrices share ld, it must be at least max(n, p).
void mpinv(int ld, int n, int p, double* x, double* xpinvp, double* sp, double* e, double* up, double* vp,
           double* work, int& rank, int& info) {
  dsvdc(x, ld, n, p, sp, e, up, ld, vp, ld, work, 21, info);
  // When the iteration fails, rank and the result array keep their old contents.
  if (info != 0) return;

  Mat1<double> xpinv(xpinvp, ld), u(up, ld), v(vp, ld);
  Vec1<const double> s(sp);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= p; ++k) xpinv(k, i) = 0.0;
  const int mn = std::min(n, p);
  rank = 0;
  if (mn < 1) return;
  // About 2.2e-16 times the largest value: with s = 4, 2, 1e-16 the limit is 8.9e-16 and the rank
  // 2. For a zero matrix the limit is 0, and the rank stays 0 with a zero result.
  const double tol = 2.0 * std::ldexp(1.0, -53) * s(1);
  if (s(1) <= tol) return;

  for (int j = 1;; ++j) {
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= p; ++k) xpinv(k, i) += v(k, j) * u(i, j) / s(j);
    // The values are in descending order, so the first one at or below the limit ends the sum
    // before it can be divided by.
    if (j == mn || s(j + 1) <= tol) {
      rank = j;
      return;
    }
  }
}

}  // namespace pub
