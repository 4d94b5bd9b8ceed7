// Dense and band direct solvers.
#include "linalg/linpac.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "linalg/blas.hpp"
#include "linalg/views.hpp"

namespace pub {

namespace {

// Solves dense and band linear systems by Gaussian elimination with partial pivoting, using two
// conventions whose factors cannot be mixed. lingl and subst keep plain multipliers in their final
// row order, while the dgefa and band families keep negated multipliers that later interchanges do
// not move, so their solves must interleave exchanges with elimination. Factorising overwrites the
// matrix and fills the pivots; solves, inverses and determinants read both afterwards and need the
// same sizes. The band code is written once over a kernel type that supplies the vector
// operations.
constexpr int kOne = 1;

int idamax(int n, const double* x) { return idamax_(&n, x, &kOne); }
void dscal(int n, double a, double* x) { dscal_(&n, &a, x, &kOne); }
void daxpy(int n, double a, const double* x, double* y) { daxpy_(&n, &a, x, &kOne, y, &kOne); }
double ddot(int n, const double* x, const double* y) { return ddot_(&n, x, &kOne, y, &kOne); }
double dasum(int n, const double* x) { return dasum_(&n, x, &kOne); }
void dswap(int n, double* x, double* y) { dswap_(&n, x, &kOne, y, &kOne); }

// Status of a factorisation whose sizes cannot describe the arrays: one past the last pivot.
int bad_size(int n) { return std::max(n, 0) + 1; }

// Scales det = det[0] * 10**det[1] so that 1 <= |det[0]| < 10 after multiplying by d.
// Returns false once det[0] has become zero.
bool det_step(double* det, double d, bool swapped) {
  if (swapped) det[0] = -det[0];
  det[0] *= d;
  // Zero has to leave here, because multiplying it by ten would keep the next loop running for
  // ever.
  if (det[0] == 0.0) return false;
  while (std::fabs(det[0]) < 1.0) {
    det[0] *= 10.0;
    det[1] -= 1.0;
  }
  // Example: det[0] = 5 times d = 30 gives 150, which becomes 1.5 with det[1] raised by 2.
  while (std::fabs(det[0]) >= 10.0) {
    det[0] /= 10.0;
    det[1] += 1.0;
  }
  return true;
}

// Back substitution with the upper triangle of A(N,N): b := U^-1 b.
void back_substitute(int n, const Mat1<const double>& a, const Vec1<double>& b) {
  // Needs n >= 1 and nonzero diagonal entries. Rows are solved from the last upwards, so each b(j)
  // used below already holds its solution value.
  b(n) /= a(n, n);
  for (int i = n - 1; i >= 1; --i) {
    double t = b(i);
    for (int j = i + 1; j <= n; ++j) t -= a(i, j) * b(j);
    b(i) = t / a(i, i);
  }
}

}  // namespace

void lingl(int n, double* a_, int* ipvt_, double* b_, int& ifail) {
  // ifail is written only on failure, so the caller must preset it, as linsol does.
  if (n <= 0) {
    ifail = 1;
    return;
  }
  Mat1<double> a(a_, n);
  Vec1<int> ipvt(ipvt_);
  Vec1<double> b(b_);
  for (int k = 1; k <= n; ++k) {
    double p = 0.0;
    int l = k;
    for (int i = k; i <= n; ++i) {
      // p keeps the sign of the pivot for the later division, and the strict comparison keeps the
      // first of equal candidates.
      if (std::fabs(a(i, k)) - std::fabs(p) > 0.0) {
        p = a(i, k);
        l = i;
      }
    }
    // At this point a and b are already partly reduced, so a failed call leaves neither in its
    // input state.
    if (std::fabs(p) <= 0.0) {
      ifail = 1;
      return;
    }
    if (l != k) {
      std::swap(b(l), b(k));
      // The swap starts at column 1, so earlier multipliers move with their rows. subst relies on
      // this final order.
      for (int j = 1; j <= n; ++j) std::swap(a(l, j), a(k, j));
    }
    ipvt(k) = l;
    // Multipliers and right-hand side first, then the trailing block column by column
    // (each element still receives a(i,j) - a(i,k)*a(k,j) exactly once).
    for (int i = k + 1; i <= n; ++i) {
      if (a(i, k) == 0.0) continue;
      a(i, k) /= p;
      b(i) -= b(k) * a(i, k);
    }
    for (int j = k + 1; j <= n; ++j) {
      const double akj = a(k, j);
      for (int i = k + 1; i <= n; ++i) {
        if (a(i, k) != 0.0) a(i, j) -= a(i, k) * akj;
      }
    }
  }
  // b has been exchanged and reduced along with the matrix, so only the upper triangle is left to
  // solve.
  back_substitute(n, Mat1<const double>(a_, n), b);
}

void subst(int n, const double* a_, const int* ipvt_, double* b_) {
  if (n <= 0) return;
  Mat1<const double> a(a_, n);
  Vec1<const int> ipvt(ipvt_);
  Vec1<double> b(b_);
  for (int k = 1; k <= n; ++k) {
    const int l = ipvt(k);
    double t = b(l);
    // Row k no longer moves after step k, so its stored multipliers match b(1..k-1). The displaced
    // b(k) is parked in position l until its own turn.
    if (l != k) b(l) = b(k);
    for (int j = 1; j < k; ++j) t -= a(k, j) * b(j);
    b(k) = t;
  }
  back_substitute(n, a, b);
}

void dgefa(double* a_, int lda, int n, int* ipvt_, int& info) {
  if (n <= 0 || lda < n) {
    info = bad_size(n);
    return;
  }
  Mat1<double> a(a_, lda);
  Vec1<int> ipvt(ipvt_);
  info = 0;
  for (int k = 1; k <= n - 1; ++k) {
    // idamax counts from 1 within the subcolumn: for k = 3, a result of 2 means row 4.
    const int l = idamax(n - k + 1, a.ptr(k, k)) + k - 1;
    ipvt(k) = l;
    // A zero pivot means the column is already eliminated. The factorisation goes on, so info ends
    // as the last such index, and the factors must not be used for a solve.
    if (a(l, k) == 0.0) {
      info = k;
      continue;
    }
    if (l != k) std::swap(a(l, k), a(k, k));
    // Multipliers are stored negated so that updates are additions: a column (2, 4) is swapped to
    // (4, 2) and leaves -0.5 below the pivot.
    dscal(n - k, -1.0 / a(k, k), a.ptr(k + 1, k));
    for (int j = k + 1; j <= n; ++j) {
      const double t = a(l, j);
      // Only columns right of k are exchanged; the multipliers of earlier columns stay put, which
      // is why dgesl exchanges b step by step.
      if (l != k) {
        a(l, j) = a(k, j);
        a(k, j) = t;
      }
      daxpy(n - k, t, a.ptr(k + 1, k), a.ptr(k + 1, j));
    }
  }
  ipvt(n) = n;
  if (a(n, n) == 0.0) info = n;
}

void dgesl(const double* a_, int lda, int n, const int* ipvt_, double* b_, int job) {
  if (n <= 0 || lda < n) return;
  Mat1<const double> a(a_, lda);
  Vec1<const int> ipvt(ipvt_);
  Vec1<double> b(b_);
  if (job == 0) {
    for (int k = 1; k <= n - 1; ++k) {
      const int l = ipvt(k);
      const double t = b(l);
      if (l != k) {
        b(l) = b(k);
        b(k) = t;
      }
      daxpy(n - k, t, a.ptr(k + 1, k), b.ptr(k + 1));
    }
    for (int k = n; k >= 1; --k) {
      b(k) /= a(k, k);
      // Once b(k) is known, its column is subtracted from all rows above, which walks the matrix
      // along contiguous columns.
      daxpy(k - 1, -b(k), a.ptr(1, k), b.ptr(1));
    }
  } else {
    for (int k = 1; k <= n; ++k) {
      const double t = ddot(k - 1, a.ptr(1, k), b.ptr(1));
      b(k) = (b(k) - t) / a(k, k);
    }
    // The transposed solve undoes the steps in reverse: the multipliers of step k are applied
    // first, then its interchange.
    for (int k = n - 1; k >= 1; --k) {
      b(k) += ddot(n - k, a.ptr(k + 1, k), b.ptr(k + 1));
      const int l = ipvt(k);
      if (l != k) std::swap(b(l), b(k));
    }
  }
}

void dgeco(double* a_, int lda, int n, int* ipvt_, double& rcond, double* z_) {
  if (n <= 0 || lda < n) {
    rcond = 0.0;
    return;
  }
  Mat1<double> a(a_, lda);
  Vec1<const int> ipvt(ipvt_);
  Vec1<double> z(z_);

  double anorm = 0.0;
  // The norm has to be taken before dgefa overwrites A.
  for (int j = 1; j <= n; ++j) anorm = std::max(anorm, dasum(n, a.ptr(1, j)));

  int info = 0;
  dgefa(a_, lda, n, ipvt_, info);

  // Solve U' w = e, choosing each e(k) = +-1 to make w large.
  double ek = 1.0;
  for (int j = 1; j <= n; ++j) z(j) = 0.0;
  for (int k = 1; k <= n; ++k) {
    // Giving ek the sign opposite to z(k) makes the two add up: ek = 1 and z(k) = -0.5 give 1.5.
    if (z(k) != 0.0) ek = std::copysign(ek, -z(k));
    // Scaling here keeps the quotient by the pivot at most 1 in size; ek must shrink together with
    // z.
    if (std::fabs(ek - z(k)) > std::fabs(a(k, k))) {
      const double s = std::fabs(a(k, k)) / std::fabs(ek - z(k));
      dscal(n, s, z.ptr());
      ek *= s;
    }
    double wk = ek - z(k);
    double wkm = -ek - z(k);
    double s = std::fabs(wk);
    double sm = std::fabs(wkm);
    if (a(k, k) != 0.0) {
      wk /= a(k, k);
      wkm /= a(k, k);
    } else {
      wk = 1.0;
      wkm = 1.0;
    }
    if (k < n) {
      for (int j = k + 1; j <= n; ++j) {
        // One pass applies wk and measures the growth for both choices, s for wk and sm for wkm.
        sm += std::fabs(z(j) + wkm * a(k, j));
        z(j) += wk * a(k, j);
        s += std::fabs(z(j));
      }
      if (s < sm) {
        // z already contains the wk contribution, so adding the difference turns it into the wkm
        // one.
        const double t = wkm - wk;
        wk = wkm;
        for (int j = k + 1; j <= n; ++j) z(j) += t * a(k, j);
      }
    }
    z(k) = wk;
  }
  dscal(n, 1.0 / dasum(n, z.ptr()), z.ptr());

  // Solve L' y = w.
  for (int k = n; k >= 1; --k) {
    if (k < n) z(k) += ddot(n - k, a.ptr(k + 1, k), z.ptr(k + 1));
    if (std::fabs(z(k)) > 1.0) dscal(n, 1.0 / std::fabs(z(k)), z.ptr());
    const int l = ipvt(k);
    std::swap(z(l), z(k));
  }
  dscal(n, 1.0 / dasum(n, z.ptr()), z.ptr());
  // From here each scaling of z is also applied to ynorm, so it ends as the ratio of the norms of
  // y and the solution.
  double ynorm = 1.0;

  // Solve L v = y.
  for (int k = 1; k <= n; ++k) {
    const int l = ipvt(k);
    const double t = z(l);
    z(l) = z(k);
    z(k) = t;
    if (k < n) daxpy(n - k, t, a.ptr(k + 1, k), z.ptr(k + 1));
    if (std::fabs(z(k)) > 1.0) {
      const double s = 1.0 / std::fabs(z(k));
      dscal(n, s, z.ptr());
      ynorm *= s;
    }
  }
  {
    const double s = 1.0 / dasum(n, z.ptr());
    dscal(n, s, z.ptr());
    ynorm *= s;
  }

  // Solve U z = v.
  for (int k = n; k >= 1; --k) {
    if (std::fabs(z(k)) > std::fabs(a(k, k))) {
      // With a zero pivot and nonzero z(k), s is 0, so ynorm and finally rcond become 0.
      const double s = std::fabs(a(k, k)) / std::fabs(z(k));
      dscal(n, s, z.ptr());
      ynorm *= s;
    }
    if (a(k, k) != 0.0) {
      z(k) /= a(k, k);
    } else {
      z(k) = 1.0;
    }
    daxpy(k - 1, -z(k), a.ptr(1, k), z.ptr(1));
  }
  {
    const double s = 1.0 / dasum(n, z.ptr());
    dscal(n, s, z.ptr());
    ynorm *= s;
  }
  // For the 1 by 1 matrix 4, z ends as 0.25 before its last scaling, so ynorm = 4, anorm = 4 and
  // rcond = 1.
  rcond = anorm != 0.0 ? ynorm / anorm : 0.0;
}

void dgedi(double* a_, int lda, int n, const int* ipvt_, double* det, double* work_, int job) {
  if (job / 10 != 0) {
    // Set before the size check, so unusable sizes report a determinant of 1.
    det[0] = 1.0;
    det[1] = 0.0;
  }
  if (n <= 0 || lda < n) return;
  Mat1<double> a(a_, lda);
  Vec1<const int> ipvt(ipvt_);
  Vec1<double> work(work_);

  if (job / 10 != 0) {
    for (int i = 1; i <= n; ++i) {
      if (!det_step(det, a(i, i), ipvt(i) != i)) break;
    }
  }
  if (job % 10 == 0) return;

  // Inverse of U.
  for (int k = 1; k <= n; ++k) {
    // The inverse divides by every pivot, so dgefa must have returned info 0.
    a(k, k) = 1.0 / a(k, k);
    dscal(k - 1, -a(k, k), a.ptr(1, k));
    for (int j = k + 1; j <= n; ++j) {
      const double t = a(k, j);
      a(k, j) = 0.0;
      daxpy(k, t, a.ptr(1, k), a.ptr(1, j));
    }
  }
  // Inverse of U times inverse of L, undoing the interchanges.
  for (int k = n - 1; k >= 1; --k) {
    for (int i = k + 1; i <= n; ++i) {
      // The multipliers are saved first because column k of the inverse is built in their place.
      work(i) = a(i, k);
      a(i, k) = 0.0;
    }
    for (int j = k + 1; j <= n; ++j) daxpy(n, work(j), a.ptr(1, j), a.ptr(1, k));
    const int l = ipvt(k);
    // Row interchanges of A become column interchanges of its inverse, undone from last to first.
    if (l != k) dswap(n, a.ptr(1, k), a.ptr(1, l));
  }
}

namespace {

// The vector operations of the band routines as BLAS calls.
struct BlasKernels {
  static int idamax(int n, const double* x) { return idamax_(&n, x, &kOne); }
  static void dscal(int n, double a, double* x) { dscal_(&n, &a, x, &kOne); }
  static void daxpy(int n, double a, const double* x, double* y) { daxpy_(&n, &a, x, &kOne, y, &kOne); }
  static double ddot(int n, const double* x, const double* y) { return ddot_(&n, x, &kOne, y, &kOne); }
};

// The same operations as plain loops, which the compiler vectorises: for columns shorter than
// what a BLAS call pays for. Each product and sum is rounded on its own.
struct LoopKernels {
  static int idamax(int n, const double* x) {
    // The result is a 1-based position, 0 for an empty vector, and ties keep the first entry.
    int best = n > 0 ? 1 : 0;
    double top = n > 0 ? std::fabs(x[0]) : 0.0;
    for (int i = 1; i < n; ++i) {
      if (std::fabs(x[i]) > top) {
        top = std::fabs(x[i]);
        best = i + 1;
      }
    }
    return best;
  }
  static void dscal(int n, double a, double* x) {
    for (int i = 0; i < n; ++i) x[i] *= a;
  }
  static void daxpy(int n, double a, const double* x, double* y) {
    if (a == 0.0) return;
    for (int i = 0; i < n; ++i) y[i] += a * x[i];
  }
  static double ddot(int n, const double* x, const double* y) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i] * y[i];
    return s;
  }
};

// The band factorisation and solve of LINPACK over the vector operations of K (BLAS calls, or
// plain loops).
template <class K>
void band_fa(double* abd_, int lda, int n, int ml, int mu, int* ipvt_, int& info) {
  if (n <= 0 || ml < 0 || mu < 0 || lda < 2 * ml + mu + 1) {
    info = bad_size(n);
    return;
  }
  Mat1<double> abd(abd_, lda);
  Vec1<int> ipvt(ipvt_);
  // Entry (i,j) of the matrix sits in band row i - j + m, so the diagonal is row m. With ml = 1
  // and mu = 2, m = 4 and entry (2,3) is in row 3. The top ml rows take the fill-in from pivoting.
  const int m = ml + mu + 1;
  info = 0;

  // Zero the fill-in space of the first columns.
  const int j1 = std::min(n, m) - 1;
  for (int jz = mu + 2; jz <= j1; ++jz) {
    for (int i = m + 1 - jz; i <= ml; ++i) abd(i, jz) = 0.0;
  }
  int jz = j1;
  int ju = 0;

  for (int k = 1; k <= n - 1; ++k) {
    ++jz;
    if (jz <= n) {
      // Step k can reach at most column k + ml + mu, so clearing one further column per step stays
      // ahead of the updates.
      for (int i = 1; i <= ml; ++i) abd(i, jz) = 0.0;
    }
    const int lm = std::min(ml, n - k);
    int l = K::idamax(lm + 1, abd.ptr(m, k)) + m - 1;
    // Converts the band row to a matrix row: l = 5, k = 3 and m = 4 give row 4.
    ipvt(k) = l + k - m;
    if (abd(l, k) == 0.0) {
      info = k;
      continue;
    }
    if (l != m) std::swap(abd(l, k), abd(m, k));
    K::dscal(lm, -1.0 / abd(m, k), abd.ptr(m + 1, k));
    // ju is the last column touched by any pivot row so far. It never shrinks, since earlier
    // interchanges may have widened the rows still to be reduced.
    ju = std::min(std::max(ju, mu + ipvt(k)), n);
    int mm = m;
    for (int j = k + 1; j <= ju; ++j) {
      // A fixed matrix row lies one band row higher in each following column, so both row indices
      // step up with j.
      --l;
      --mm;
      const double t = abd(l, j);
      if (l != mm) {
        abd(l, j) = abd(mm, j);
        abd(mm, j) = t;
      }
      K::daxpy(lm, t, abd.ptr(m + 1, k), abd.ptr(mm + 1, j));
    }
  }
  ipvt(n) = n;
  if (abd(m, n) == 0.0) info = n;
}

template <class K>
void band_sl(const double* abd_, int lda, int n, int ml, int mu, const int* ipvt_, double* b_, int job) {
  if (n <= 0 || ml < 0 || mu < 0 || lda < 2 * ml + mu + 1) return;
  Mat1<const double> abd(abd_, lda);
  Vec1<const int> ipvt(ipvt_);
  Vec1<double> b(b_);
  const int m = mu + ml + 1;
  if (job == 0) {
    if (ml != 0) {
      for (int k = 1; k <= n - 1; ++k) {
        const int lm = std::min(ml, n - k);
        const int l = ipvt(k);
        const double t = b(l);
        if (l != k) {
          b(l) = b(k);
          b(k) = t;
        }
        K::daxpy(lm, t, abd.ptr(m + 1, k), b.ptr(k + 1));
      }
    }
    for (int k = n; k >= 1; --k) {
      b(k) /= abd(m, k);
      // U may have up to ml + mu entries above the diagonal after pivoting, fewer in the first
      // columns.
      const int lm = std::min(k, m) - 1;
      K::daxpy(lm, -b(k), abd.ptr(m - lm, k), b.ptr(k - lm));
    }
  } else {
    for (int k = 1; k <= n; ++k) {
      const int lm = std::min(k, m) - 1;
      const double t = K::ddot(lm, abd.ptr(m - lm, k), b.ptr(k - lm));
      b(k) = (b(k) - t) / abd(m, k);
    }
    if (ml != 0) {
      for (int k = n - 1; k >= 1; --k) {
        const int lm = std::min(ml, n - k);
        // Here b(k+1) onwards is already final for this step, so the multipliers act before the
        // exchange.
        b(k) += K::ddot(lm, abd.ptr(m + 1, k), b.ptr(k + 1));
        const int l = ipvt(k);
        if (l != k) std::swap(b(l), b(k));
      }
    }
  }
}

}  // namespace

void dgbfa(double* abd, int lda, int n, int ml, int mu, int* ipvt, int& info) {
  band_fa<BlasKernels>(abd, lda, n, ml, mu, ipvt, info);
}

void dgbsl(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b, int job) {
  band_sl<BlasKernels>(abd, lda, n, ml, mu, ipvt, b, job);
}

void dgbfa_loops(double* abd, int lda, int n, int ml, int mu, int* ipvt, int& info) {
  band_fa<LoopKernels>(abd, lda, n, ml, mu, ipvt, info);
}

void dgbsl_loops(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b, int job) {
  band_sl<LoopKernels>(abd, lda, n, ml, mu, ipvt, b, job);
}

void dgbdi(const double* abd_, int lda, int n, int ml, int mu, const int* ipvt_, double* det) {
  det[0] = 1.0;
  det[1] = 0.0;
  if (n <= 0 || ml < 0 || mu < 0 || lda < 2 * ml + mu + 1) return;
  Mat1<const double> abd(abd_, lda);
  Vec1<const int> ipvt(ipvt_);
  const int m = ml + mu + 1;
  for (int i = 1; i <= n; ++i) {
    if (!det_step(det, abd(m, i), ipvt(i) != i)) break;
  }
}

void dgeinv(int n, double* a, double* work, int* ipvt, int& info) {
  dgefa(a, n, n, ipvt, info);
  // Unusable sizes also give a positive info, so they return here as well.
  if (info > 0) return;
  // Only fills the argument list: job 1 asks for the inverse alone and leaves det unwritten.
  double det[2];
  dgedi(a, n, n, ipvt, det, work, 1);
}

}  // namespace pub
