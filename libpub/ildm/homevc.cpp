// Ordered invariant-subspace bases on top of the eigen/Schur driver.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "ildm/bases.hpp"
#include "linalg/blas.hpp"
#include "linalg/linpac.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Ordering mode of a direction and a treatment of zero eigenvalues; -99 for an illegal pair.
int ordering(char dir, char zev) {
  const char d = upper(dir), z = upper(zev);
  const int base = d == 'N' ? 0 : d == 'D' ? 3 : d == 'A' ? -3 : -99;
  if (base == -99) return -99;
  if (z != 'N' && z != 'T' && z != 'B') return -99;
  // 'N','N' 0; 'N','T' 1; 'N','B' -1; 'D': 2, 3, 4; 'A': -2, -3, -4.
  if (d == 'N') return z == 'N' ? 0 : (z == 'T' ? 1 : -1);
  const int sign = d == 'D' ? 1 : -1;
  // The pair 'D','T' used by egvrou gives 3, and 'A','N' used by testev gives -2.
  return sign * (z == 'N' ? 2 : (z == 'T' ? 3 : 4));
}

// c(m,n) := a(m,k)*b(k,n), all with their row counts as leading dimensions unless given.
void product(char ta, char tb, int m, int n, int k, const double* a, int lda, const double* b, int ldb, double* c,
             int ldc) {
  // With beta zero the old contents of c are not read. c must not overlap a or b, which is why
  // callers multiply through a temporary.
  const double one = 1.0, zero = 0.0;
  dgemm_(&ta, &tb, &m, &n, &k, &one, a, &lda, b, &ldb, &zero, c, &ldc, 1, 1);
}

}  // namespace

void homevc(int job, int n, double* a, int lda, int& sdim, double thr, char dir, char zev, double* wr, double* wi,
            double* vl, int ldvl, double* vr, int ldvr, double* vs, int ldvs, double& s, double& sep, double* work,
            int lwork, int* iwork, int liwork, Logical* bwork, int lbwork, const void* udata1, const void* udata2,
            int luout, int& info) {
  // 1. Vectors wanted.
  char jobvl = 'N', jobvr = 'N', jobvs = 'V';
  if (job == -1) {
    jobvl = jobvr = 'V';
  } else if (job == 1) {
    // The driver accepts 'I' only together with an ordering, so job 1 with dir 'N' and zev 'N'
    // ends there as an argument error.
    jobvs = 'I';
  } else if (job != 0) {
    recio::write_list(luout, " HOMEVC called with illegal argument JOB ");
    recio::stop(recio::kExitFault);
  }
  // 2. Print level: 1 prints the eigenvalues, 2 and more ask for the condition estimates.
  const int iprint = info;
  // info carries the print level in and the status out, so it is cleared only after the level has
  // been saved.
  info = 0;
  const int l = iprint >= 2 ? n * n : 1;
  // With 'B' the driver itself wants at least n*(n + 6) words of workspace, and liwork of at least
  // 2n - 2 as well as n.
  const char sense = iprint >= 2 ? 'B' : 'N';
  // 3. Ordering.
  const int isort = ordering(dir, zev);
  if (isort == -99) {
    recio::write_list(luout, " HOMEVC called with illegal arguments DIR or ZEV");
    recio::stop(recio::kExitFault);
  }
  // 4. Workspace.
  const int lworkp = lwork - l - 3 * n;
  // This only ensures that something is left; the driver checks its own minimum. For n = 5, lwork
  // = 1000 and print level 1, 1000 - 1 - 15 = 984 words remain, where job 1 needs 2n = 10.
  if (lworkp < 1) {
    recio::write_list(units::kListing, " REAL WORK ARRAY TOO SMALL IN HOMEVC ");
    recio::stop(recio::kExitFault);
  }
  if (lbwork < n) {
    recio::write_list(units::kListing, " LOGICAL WORK ARRAY TOO SMALL IN HOMEVC ");
    recio::stop(recio::kExitFault);
  }
  // 5. The driver.
  int ilo = 0, ihi = 0;
  double abnrm = 0.0;
  // Balancing is by permutation only, since the driver refuses scaling when Schur vectors are
  // wanted, as they are for every job here. The three n-word pieces behind the first l words take
  // scale, rconde and rcondv.
  ugeevs('P', jobvl, jobvr, jobvs, sense, isort, xelect, sdim, thr, n, a, lda, wr, wi, vl, ldvl, vr, ldvr, vs, ldvs,
         ilo, ihi, work + l, abnrm, s, sep, work + l + n, work + l + 2 * n, work + l + 3 * n, lworkp, iwork, liwork,
         bwork, udata1, udata2, info);
  // 6. The eigenvalues, whatever the driver returned.
  if (iprint == 1) {
    recio::write_list(luout, " Computed eigenvalues");
    for (int i = 0; i < n; ++i) recio::write(luout, "(2X,1PE14.7,' + i * ',1PE14.7)", wr[i], wi[i]);
  }
}

void egvrou(int n, int& nslow, double thr, double* a, int lda, double* vr, int ldvr, double* vl, int ldvl, double* vs,
            int ldvs, double* wr, double* wi, int lwork, double* work, int liwork, int* iwork, int lbwork,
            Logical* bwork, int& info) {
  double s = 0.0, sep = 0.0;
  // With nslow = 0 and thr = -100, real parts 0, -3, -50 and -2000 give nslow = 3. If the largest
  // real part is positive, xelect lowers a negative threshold to at most its negative, so 500
  // would turn -100 into -500.
  homevc(1, n, a, lda, nslow, thr, 'D', 'T', wr, wi, vl, ldvl, vr, ldvr, vs, ldvs, s, sep, work, lwork, iwork, liwork,
         bwork, lbwork, nullptr, nullptr, units::kListing, info);
  if (info != 0) {
    recio::write_list(units::kListing, " Error in eigenvalue routine, INFO =", info);
    return;
  }
  // An empty slow subspace has the zero matrix as projector. It is cleared column by column
  // because ldvs may exceed n, and the rows below n are left alone.
  if (nslow == 0) {
    for (int j = 0; j < n; ++j) std::fill_n(vs + static_cast<std::ptrdiff_t>(j) * ldvs, n, 0.0);
  } else {
    // An inner dimension of nslow picks the leading columns of vr and the leading rows of vl. As
    // vl is the inverse of vr, the product keeps slow columns and maps fast ones to zero; for
    // nslow = n it is the identity up to rounding.
    product('N', 'N', n, n, nslow, vr, ldvr, vl, ldvl, vs, ldvs);
  }
}

void testev() {
  constexpr int n = 5;
  // The test matrix, row by row.
  const std::array<double, n* n> rows = {-5.0, -1.0, 1.0,  0.0, 1.0,  2.0, 0.5, -2.0, 1.0, 1.0, 3.0, 2.0, 1.0,
                                         1.0,  1.0,  -1.0, 0.0, -1.0, 0.0, 0.3, 0.0,  0.0, 0.0, 0.0, 0.0};
  std::array<double, n * n> a{}, vl{}, vr{}, vs{}, c{};
  // The table is stored by rows while the routines expect columns: rows[1], the entry in row 1 and
  // column 2, goes to a[5].
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(i + n * j)] = rows[static_cast<std::size_t>(n * i + j)];
  std::vector<double> work(1000);
  std::vector<int> iwork(1000);
  std::vector<Logical> bwork(100);
  std::array<double, n> wr{}, wi{};
  int sdim = 0, info = 1;
  double s = 0.0, sep = 0.0;
  // Increasing order puts the most negative real parts first, and since sdim enters as 0 it
  // becomes the count of those at or below the threshold. Here the leading subspace is therefore
  // the fast one, opposite to egvrou.
  homevc(1, n, a.data(), n, sdim, -1.0, 'A', 'N', wr.data(), wi.data(), vl.data(), n, vr.data(), n, vs.data(), n, s,
         sep, work.data(), 1000, iwork.data(), 1000, bwork.data(), 100, nullptr, nullptr, units::kListing, info);
  if (info != 0) {
    for (int k = 0; k < 3; ++k) recio::write_list(units::kListing, " Error in eigenvalue routine ");
    recio::stop(recio::kExitFault);
  }
  product('N', 'N', n, n, sdim, vr.data(), n, vl.data(), n, c.data(), n);
  // Applying the projector c to column k of vr should return that column for k < sdim and zeros,
  // up to rounding, for the rest; the printed vectors show this.
  for (int k = 0; k < n; ++k) {
    std::array<double, n> v{};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        v[static_cast<std::size_t>(i)] +=
            c[static_cast<std::size_t>(i + n * j)] * vr[static_cast<std::size_t>(j + n * k)];
    recio::write_list(units::kListing, std::span<const double>(v));
  }
  // The run ends with the same exit code as after a driver failure, so the printed lines tell the
  // two outcomes apart.
  recio::stop(recio::kExitFault);
}

void updbas(int mode, int n, double* r, const double* s, double* work, int* iwork, int& ierr) {
  ierr = 0;
  if (mode == 0) {
    // dgeinv inverts in place, so it works on a copy and s survives. When ierr comes back as 2, r
    // holds no usable inverse.
    std::copy(s, s + static_cast<std::ptrdiff_t>(n) * n, r);
    int info = 0;
    dgeinv(n, r, work, iwork, info);
    if (info > 0) ierr = 2;
  } else if (mode == 1) {
    // r and s must be different arrays, because entries of s are still read after r has been
    // partly written. For an orthogonal s the transpose is also the inverse, without a
    // factorisation.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) r[i + static_cast<std::ptrdiff_t>(n) * j] = s[j + static_cast<std::ptrdiff_t>(n) * i];
  } else {
    ierr = 1;
  }
}

void egvbas(int job, int mjac, int& nslow, double thr, int nslow0, int n, ChemRhs fcn, ChemJac jac, double t,
            const double* y, const double* tr, const double* tl, double* vr, double* vl, double* wr, double* wi,
            double* vs, double* vsinv, double* dfdy, double* at, const double* rpar, const int* ipar, int iprint,
            int luout, int& ierr) {
  ierr = 0;
  const auto nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  char dir = 'D', zev = 'T';
  if (std::abs(job) == 5) zev = 'B';
  if (std::abs(job) == 4) {
    dir = 'A';
    zev = 'N';
  }
  // Jacobian at a copy of y.
  std::vector<double> ycopy(y, y + n), f(static_cast<std::size_t>(std::max(n, 1)));
  int jerr = 0;
  // jac is called only for mjac = 0; otherwise homjac spends n + 1 evaluations of fcn. It perturbs
  // its state in place, hence the copy of y, and f is discarded afterwards.
  if (mjac == 0) {
    jac(n, t, ycopy.data(), f.data(), dfdy, rpar, ipar, jerr);
  } else {
    homjac(0, fcn, n, t, ycopy.data(), f.data(), dfdy, nullptr, nullptr, rpar, ipar, luout, jerr);
  }
  if (jerr != 0) {
    recio::write(luout, "(' ',' Computation of Jacobian failed, IERR =',I3)", jerr);
    ierr = 1;
    return;
  }
  if (job != 0) {
    if (std::abs(job) == 4) {
      // The product is symmetric with no negative eigenvalues, and its eigenvectors are the left
      // singular vectors of the Jacobian. Increasing order thus puts the smallest singular values
      // first.
      product('N', 'T', n, n, n, dfdy, n, dfdy, n, at, n);
    } else {
      // homevc overwrites its matrix with the Schur form, so it gets a copy and dfdy keeps the
      // Jacobian for the caller.
      std::copy(dfdy, dfdy + nn, at);
    }
    // An nslow equal to nslow0 means the previous bases are kept: no eigenvalues are computed, and
    // wr and wi are not written.
    if (nslow == nslow0) {
      std::copy(tr, tr + nn, vr);
      std::copy(tl, tl + nn, vl);
      std::copy(tr, tr + nn, vs);
      std::vector<double> tmp(nn);
      product('N', 'N', n, n, n, tl, n, dfdy, n, tmp.data(), n);
      product('N', 'N', n, n, n, tmp.data(), n, tr, n, at, n);
    } else {
      std::vector<double> work(2 * nn);
      std::vector<int> iwork(2 * static_cast<std::size_t>(n));
      std::vector<Logical> bwork(static_cast<std::size_t>(n));
      double s = 0.0, sep = 0.0;
      int info = iprint;
      homevc(job > 0 ? 1 : -1, n, at, n, nslow, thr, dir, zev, wr, wi, vl, n, vr, n, vs, n, s, sep, work.data(),
             static_cast<int>(work.size()), iwork.data(), 2 * n, bwork.data(), n, rpar, ipar, luout, info);
      // Leaving here skips the inversion below, so vsinv is not updated for ierr 2, nor for ierr 1
      // above.
      if (info != 0) {
        recio::write(luout, "(' ',' Computation of eigenvalues failed, IERR =',I3)", info);
        ierr = 2;
        return;
      }
      // For negative jobs the right eigenvectors replace the Schur vectors, so the inversion below
      // acts on them. The rows of vl are left eigenvectors normalised on their own and need not
      // form the inverse of vr.
      if (job < 0) std::copy(vr, vr + nn, vs);
    }
  }
  // The inversion works in place, so vs is copied first. For job 0 this is the caller's vs, since
  // the whole basis step was skipped.
  std::copy(vs, vs + nn, vsinv);
  std::vector<double> work(static_cast<std::size_t>(std::max(n, 1)));
  std::vector<int> ipvt(static_cast<std::size_t>(std::max(n, 1)));
  int info = 0;
  dgeinv(n, vsinv, work.data(), ipvt.data(), info);
  // Only vsinv is unusable after this failure; the Jacobian and the bases formed before it stay in
  // place.
  if (info != 0) {
    recio::write(luout, "(' ',' Update of transformation matrix failed, IERUPD =',I3)", info);
    ierr = 8;
  }
}

}  // namespace pub
