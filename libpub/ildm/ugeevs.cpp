// Eigen/Schur driver with a reordering decided anew before every step, and its ordering function.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "ildm/eigen.hpp"
#include "linalg/blas.hpp"
#include "linalg/vecutil.hpp"
#include "linalg/views.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

constexpr int kOne = 1;
constexpr int kZero = 0;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int ilaenv(int ispec, const char* name, const char* opts, int n1, int n2, int n3, int n4) {
  std::string_view nm(name), op(opts);
  return ilaenv_(&ispec, name, opts, &n1, &n2, &n3, &n4, nm.size(), op.size());
}

void lacpy(char uplo, int m, int n, const double* a, int lda, double* b, int ldb) {
  dlacpy_(&uplo, &m, &n, a, &lda, b, &ldb, 1);
}

// a(m,n) := a * cto / cfrom, without over- or underflow.
void lascl(char type, double cfrom, double cto, int m, int n, double* a, int lda) {
  int info = 0;
  dlascl_(&type, &kZero, &kZero, &cfrom, &cto, &m, &n, a, &lda, &info, 1);
}

double nrm2(int n, const double* x) { return dnrm2_(&n, x, &kOne); }
void scal(int n, double a, double* x) { dscal_(&n, &a, x, &kOne); }

// Eigenvector columns of v scaled to unit norm, a complex pair (columns i, i+1) jointly and
// rotated so that its component of largest modulus is real. work(n) is scratch.
void normalise(int n, const double* wi, double* v, int ldv, double* work) {
  Mat1<double> m(v, ldv);
  for (int i = 1; i <= n; ++i) {
    if (wi[i - 1] == 0.0) {
      scal(n, 1.0 / nrm2(n, m.ptr(1, i)), m.ptr(1, i));
    } else if (wi[i - 1] > 0.0) {
      const double a = nrm2(n, m.ptr(1, i)), b = nrm2(n, m.ptr(1, i + 1));
      const double scl = 1.0 / dlapy2_(&a, &b);
      scal(n, scl, m.ptr(1, i));
      scal(n, scl, m.ptr(1, i + 1));
      for (int k = 1; k <= n; ++k) work[k - 1] = m(k, i) * m(k, i) + m(k, i + 1) * m(k, i + 1);
      const int k = idamax_(&n, work, &kOne);
      double cs = 0.0, sn = 0.0, r = 0.0;
      dlartg_(m.ptr(k, i), m.ptr(k, i + 1), &cs, &sn, &r);
      drot_(&n, m.ptr(1, i), &kOne, m.ptr(1, i + 1), &kOne, &cs, &sn);
      m(k, i + 1) = 0.0;
    }
  }
}

// Leading n x n block of a transposed in place.
void transpose(int n, double* a, int lda) {
  Mat1<double> m(a, lda);
  for (int i = 2; i <= n; ++i)
    for (int j = 1; j < i; ++j) std::swap(m(i, j), m(j, i));
}

// What the caller of a stage does next: go on, or end the call.
enum class Flow { Go, Done };

// One call of ugeevs: its arguments, the options decoded from the job characters and what the
// stages hand on (scaling, Householder scalars, the side of the eigenvectors, failure indices).
class EigenSchur {
 public:
  EigenSchur(char balanc, char jobvl, char jobvr, char jobvs, char sense, int isort, EigenSelect select, int& sdim,
             double thr, int n, double* a, int lda, double* wr, double* wi, double* vl, int ldvl, double* vr,
             int ldvr, double* vs, int ldvs, int& ilo, int& ihi, double* scale, double& abnrm, double& s,
             double& sep, double* rconde, double* rcondv, double* work, int lwork, int* iwork, int liwork,
             Logical* bwork, const void* udata1, const void* udata2, int& info)
      : bal(upper(balanc)), jl(upper(jobvl)), jr(upper(jobvr)), js(upper(jobvs)), sen(upper(sense)), isort(isort),
        select(select), sdim(sdim), thr(thr), n(n), a(a), lda(lda), wr(wr), wi(wi), vl(vl), ldvl(ldvl), vr(vr),
        ldvr(ldvr), vs(vs), ldvs(ldvs), ilo(ilo), ihi(ihi), scale(scale), abnrm(abnrm), s(s), sep(sep),
        rconde(rconde), rcondv(rcondv), work(work), lwork(lwork), iwork(iwork), liwork(liwork), bwork(bwork),
        udata1(udata1), udata2(udata2), info(info) {
    wantvl = jl == 'V';
    wantvr = jr == 'V';
    wantvs = js == 'V' || js == 'I';
    wantvi = js == 'I';
    wantst = isort != 0;
    wntsnn = sen == 'N';
    wntsnv = sen == 'V';
    wntsnb = sen == 'B';
  }

  void run();

 private:
  Flow check_arguments();
  int first_failing_argument() const;
  void workspace_sizes();
  void scale_matrix();
  void balance_and_reduce();
  void schur_form();
  void unscale_eigenvalues(int first);
  Flow reorder();
  void decoupling_basis();
  void eigenvectors_and_conditions();
  void back_transform();
  void undo_scaling();
  void split_underflowed_pairs();
  void normalise_eigenvectors();
  Flow invert_decoupling_basis();

  const char bal, jl, jr, js, sen;
  int isort;
  EigenSelect select;
  int& sdim;
  double thr;
  int n;
  double* a;
  int lda;
  double *wr, *wi, *vl;
  int ldvl;
  double* vr;
  int ldvr;
  double* vs;
  int ldvs;
  int &ilo, &ihi;
  double* scale;
  double &abnrm, &s, &sep;
  double *rconde, *rcondv, *work;
  int lwork;
  int* iwork;
  int liwork;
  Logical* bwork;
  const void *udata1, *udata2;
  int& info;

  bool wantvl = false, wantvr = false, wantvs = false, wantvi = false, wantst = false;
  bool wntsnn = false, wntsnv = false, wntsnb = false;
  int minwrk = 1, maxwrk = 1;
  // Scaling of the matrix: the factor cscale applied to a matrix of largest entry anrm.
  double smlnum = 0.0, bignum = 0.0, anrm = 0.0, cscale = 1.0;
  bool scalea = false;
  double dum[1] = {0.0};
  int ierr = 0;
  // Householder scalars of the Hessenberg reduction in work(1..n), the rest of work behind them.
  double* tau = nullptr;
  double* wrk = nullptr;
  int lwrk = 0;
  char side = 'N';  // eigenvectors wanted: 'L', 'R', 'B' (both) or 'N'
  int ieval = 0;    // failure index of the QR algorithm
  int icond = 0;    // status of the reordering, checked before the condition numbers are rescaled
};

void EigenSchur::run() {
  if (check_arguments() == Flow::Done) return;
  if (n == 0) {
    sdim = 0;
    return;
  }
  scale_matrix();
  balance_and_reduce();
  schur_form();
  if (ieval > 0) info = ieval;
  // Eigenvalues back to the scale of the given matrix, so that the ordering judges true values.
  unscale_eigenvalues(info > 0 ? info : 0);
  if (info == 0) {
    if (wantst && wantvs) {
      if (reorder() == Flow::Done) return;
      if (wantvi) decoupling_basis();
      // The eigenvectors are formed from the reordered Schur vectors.
      if (wantvl) lacpy('F', n, n, vs, ldvs, vl, ldvl);
      if (wantvr) lacpy('F', n, n, vs, ldvs, vr, ldvr);
    }
    if (info == 0) eigenvectors_and_conditions();
  }
  back_transform();
  if (scalea) undo_scaling();
  if (info == 0) normalise_eigenvectors();
  if (wantvi && info == 0 && invert_decoupling_basis() == Flow::Done) return;
  work[0] = maxwrk;  // optimal workspace
}

// Arguments, the first failing one wins, a missing Schur vector matrix for an ordering last;
// then the workspace. An error writes its line through XERBLA.
Flow EigenSchur::check_arguments() {
  info = first_failing_argument();
  if (wantst && !wantvs) info = -30;
  if (info == 0 && lwork >= 1) workspace_sizes();
  if (info == 0 && lwork < minwrk) {
    recio::write_list(units::kListing, lwork, minwrk, "LWORK,MINWRK");
    info = -29;
  }
  if (info == 0 && (liwork < n || ((wntsnv || wntsnb) && liwork < 2 * n - 2))) info = -31;
  if (info == 0) return Flow::Go;
  const int arg = -info;
  xerbla_("DGEEVX", &arg, 6);
  return Flow::Done;
}

// Status of the first argument that is out of its range (0 when none is).
int EigenSchur::first_failing_argument() const {
  if (bal != 'N' && bal != 'S' && bal != 'P' && bal != 'B') return -1;
  if (wantvs && (bal == 'S' || bal == 'B')) return -1;
  if (jl != 'V' && jl != 'N') return -2;
  if (jr != 'V' && jr != 'N') return -3;
  if (js != 'V' && js != 'I' && js != 'N') return -4;
  if (wantvi && (!wantst || wantvl)) return -4;
  if (sdim < 0 || sdim > n) return -8;
  if (n < 0) return -10;
  if (lda < std::max(1, n)) return -11;
  if (ldvl < 1 || ((wantvl || wantvi) && ldvl < n)) return -15;
  if (ldvr < 1 || ((wantvr || wantvi) && ldvr < n)) return -17;
  return 0;
}

// Least and optimal workspace; the optimal size into work(1).
void EigenSchur::workspace_sizes() {
  maxwrk = n + n * ilaenv(1, "DGEHRD", " ", n, 1, n, 0);
  const bool vectors = wantvl || wantvr;
  const char* second = (!vectors && !wntsnn) ? "SN" : "EN";
  const int k = std::min({std::max(ilaenv(8, "DHSEQR", "SN", n, 1, n, -1), 2), n,
                          std::max(ilaenv(4, "DHSEQR", second, n, 1, n, -1), 2)});
  const int hswork = std::max({k * (k + 2), 2 * n, 1});
  if (!vectors) {
    minwrk = std::max(1, 2 * n);
    if (!wntsnn) minwrk = std::max(minwrk, n * (n + 6));
    maxwrk = std::max(maxwrk, hswork);
    if (!wntsnn) maxwrk = std::max(maxwrk, n * (n + 6));
  } else {
    minwrk = std::max(1, 3 * n);
    if (wntsnv || wntsnb) minwrk = std::max(minwrk, n * (n + 6));
    maxwrk = std::max({maxwrk, n + (n - 1) * ilaenv(1, "DORGHR", " ", n, 1, n, -1), hswork});
    if (wntsnv || wntsnb) maxwrk = std::max(maxwrk, n * (n + 6));
    maxwrk = std::max(maxwrk, 3 * n);
  }
  work[0] = maxwrk;
}

// Scaling of a matrix too small or too large to be handled as it stands.
void EigenSchur::scale_matrix() {
  const double eps = dlamch_("P", 1);
  smlnum = dlamch_("S", 1);
  bignum = 1.0 / smlnum;
  dlabad_(&smlnum, &bignum);
  smlnum = std::sqrt(smlnum) / eps;
  bignum = 1.0 / smlnum;
  anrm = dlange_("M", &n, &n, a, &lda, dum, 1);
  if (anrm > 0.0 && anrm < smlnum) {
    scalea = true;
    cscale = smlnum;
  } else if (anrm > bignum) {
    scalea = true;
    cscale = bignum;
  }
  if (scalea) lascl('G', anrm, cscale, n, n, a, lda);
}

// Balancing, the one-norm of the balanced matrix, and the Hessenberg form with the Householder
// scalars in work(1..n).
void EigenSchur::balance_and_reduce() {
  {
    const char jb = bal;
    dgebal_(&jb, &n, a, &lda, &ilo, &ihi, scale, &ierr, 1);
  }
  abnrm = dlange_("1", &n, &n, a, &lda, dum, 1);
  if (scalea) {
    dum[0] = abnrm;
    lascl('G', cscale, anrm, 1, 1, dum, 1);
    abnrm = dum[0];
  }
  tau = work;
  wrk = work + n;
  lwrk = lwork - n;
  dgehrd_(&n, &ilo, &ihi, a, &lda, tau, wrk, &lwrk, &ierr);
}

// QR algorithm, with the Schur vectors formed where they are wanted (in vl or vr when
// eigenvectors are wanted, copied to vs).
void EigenSchur::schur_form() {
  auto schur_vectors = [&](double* q, int ldq) {
    lacpy('L', n, n, a, lda, q, ldq);
    dorghr_(&n, &ilo, &ihi, q, &ldq, tau, wrk, &lwrk, &ierr);
    dhseqr_("S", "V", &n, &ilo, &ihi, a, &lda, wr, wi, q, &ldq, work, &lwork, &ieval, 1, 1);
  };
  if (wantvl) {
    side = 'L';
    schur_vectors(vl, ldvl);
    if (wantvr) {
      side = 'B';
      lacpy('F', n, n, vl, ldvl, vr, ldvr);
    }
    if (wantvs) lacpy('F', n, n, vl, ldvl, vs, ldvs);
  } else if (wantvr) {
    side = 'R';
    schur_vectors(vr, ldvr);
    if (wantvs) lacpy('F', n, n, vr, ldvr, vs, ldvs);
  } else if (wantvs) {
    schur_vectors(vs, ldvs);
  } else {
    const char job = wntsnn ? 'E' : 'S';
    dhseqr_(&job, "N", &n, &ilo, &ihi, a, &lda, wr, wi, vr, &ldvr, work, &lwork, &ieval, 1, 1);
  }
}

// Eigenvalues from position first on (and the ones below ilo) back to the scale of the matrix.
void EigenSchur::unscale_eigenvalues(int first) {
  if (!scalea) return;
  if (first < n) {
    lascl('G', cscale, anrm, n - first, 1, wr + first, std::max(n - first, 1));
    lascl('G', cscale, anrm, n - first, 1, wi + first, std::max(n - first, 1));
  }
  if (first > 0 && ilo > 1) {
    lascl('G', cscale, anrm, ilo - 1, 1, wr, ilo - 1);
    lascl('G', cscale, anrm, ilo - 1, 1, wi, ilo - 1);
  }
}

// Reordering: each pass asks select for the ranks, keeps the leading positions that already hold
// their rank and brings the next-ranked eigenvalue (or pair) forward. Done on inconsistent ranks.
Flow EigenSchur::reorder() {
  for (int ipass = 0;; ++ipass) {
    int nsel = n;
    select(nsel, isort, sdim, thr, wr, wi, n, vs, ldvs, iwork, udata1, udata2);
    std::fill(bwork, bwork + n, 0);
    int nfix = 0;
    for (int j = 1; j <= n; ++j) {
      if (iwork[j - 1] != j && j > ipass) break;
      bwork[j - 1] = 1;
      nfix = j;
    }
    if (nfix < ipass) {
      info = n + 2;
      recio::write_list(units::kListing, " This error in UGEESV should not happen.");
      recio::write_list(units::kListing, " Possible reasons: Error in XELECT.");
      return Flow::Done;
    }
    const int next = nfix + 1;
    for (int p = next; p <= n; ++p) {
      if (iwork[p - 1] <= next) {
        bwork[p - 1] = 1;
        break;
      }
    }
    if (nfix == n) return Flow::Go;
    const char job = next == sdim ? sen : 'N';
    int m = 0;
    dtrsen_(&job, "V", bwork, &n, a, &lda, vs, &ldvs, wr, wi, &m, &s, &sep, work, &lwork, iwork, &liwork, &ierr, 1,
            1);
    icond = ierr;
    if (ierr == -15) {
      info = -29;
    } else if (ierr == -17) {
      info = -31;
    } else if (ierr > 0) {
      recio::write_list(units::kListing, "infoinfoinfo=", info);
      info = ierr + n;
    }
    unscale_eigenvalues(0);
  }
}

// Decoupling basis: columns sdim+1..n of vr span the trailing invariant subspace (a split that
// would cut a complex pair moves down by one).
void EigenSchur::decoupling_basis() {
  int k = sdim;
  lacpy('F', n, n, vs, ldvs, vr, ldvr);
  if (k <= 0 || k >= n) return;
  Mat1<double> t(a, lda);
  if (t(k + 1, k) != 0.0) sdim = k = k - 1;
  const int n2 = n - k;
  if (k <= 0) return;
  // T11*Z - Z*T22 = scal*T12 in vl (leading dimension k).
  lacpy('F', k, n2, t.ptr(1, k + 1), lda, vl, k);
  const int isgn = -1;
  double scal = 1.0;
  dtrsyl_("N", "N", &isgn, &k, &n2, a, &lda, t.ptr(k + 1, k + 1), &lda, vl, &k, &scal, &ierr, 1, 1);
  const double alpha = -1.0 / scal, one = 1.0;
  Mat1<double> r(vr, ldvr);
  dgemm_("N", "N", &k, &n2, &k, &alpha, vr, &ldvr, vl, &k, &one, r.ptr(1, k + 1), &ldvr, 1, 1);
  dgemm_("N", "N", &n2, &n2, &k, &alpha, r.ptr(k + 1, 1), &ldvr, vl, &k, &one, r.ptr(k + 1, k + 1), &ldvr, 1, 1);
}

// Eigenvectors from the Schur form, and the condition numbers (those of the eigenvalues need
// both eigenvector sets).
void EigenSchur::eigenvectors_and_conditions() {
  if (wantvl || wantvr) {
    int m = 0;
    dtrevc_(&side, "B", bwork, &n, a, &lda, vl, &ldvl, vr, &ldvr, &n, &m, work, &ierr, 1, 1);
  }
  const bool vectors_there = wantvl && wantvr;
  if (!wntsnn && !wantvi && (wntsnv || vectors_there)) {
    int m = 0;
    dtrsna_(&sen, "A", bwork, &n, a, &lda, vl, &ldvl, vr, &ldvr, rconde, rcondv, &n, &m, work, &n, iwork, &icond, 1,
            1);
  }
}

// Schur vectors and eigenvectors back to the unbalanced matrix.
void EigenSchur::back_transform() {
  if (wantvs) dgebak_(&bal, "R", &n, &ilo, &ihi, scale, &n, vs, &ldvs, &ierr, 1, 1);
  if (wantvl) dgebak_(&bal, "L", &n, &ilo, &ihi, scale, &n, vl, &ldvl, &ierr, 1, 1);
  if (wantvr || wantvi) dgebak_(&bal, "R", &n, &ilo, &ihi, scale, &n, vr, &ldvr, &ierr, 1, 1);
}

// Undo the scaling of the matrix: Schur form, eigenvalues, separation and vector condition numbers.
void EigenSchur::undo_scaling() {
  if (wantvs || wantvl || wantvr) {
    lascl('H', cscale, anrm, n, n, a, lda);
    const int inc = lda + 1;
    dcopy_(&n, a, &inc, wr, &kOne);
  }
  if ((wntsnv || wntsnb) && info == 0) {
    dum[0] = sep;
    lascl('G', cscale, anrm, 1, 1, dum, 1);
    sep = dum[0];
  }
  if (cscale == smlnum) split_underflowed_pairs();
  if ((wntsnv || wntsnb) && info == 0 && icond == 0) lascl('G', cscale, anrm, n, 1, rcondv, n);
}

// 2 x 2 blocks whose off-diagonal entry underflowed in the unscaling hold two real eigenvalues.
void EigenSchur::split_underflowed_pairs() {
  Mat1<double> t(a, lda);
  int i1 = 0, i2 = 0;
  if (ieval > 0) {
    i1 = ieval + 1;
    i2 = ihi - 1;
  } else if (wantst) {
    i1 = 1;
    i2 = n - 1;
  } else {
    i1 = ilo;
    i2 = ihi - 1;
  }
  int inxt = i1 - 1;
  for (int i = i1; i <= i2; ++i) {
    if (i < inxt) continue;
    if (wi[i - 1] == 0.0) {
      inxt = i + 1;
      continue;
    }
    if (t(i + 1, i) == 0.0) {
      wi[i - 1] = wi[i] = 0.0;
    } else if (t(i, i + 1) == 0.0) {
      wi[i - 1] = wi[i] = 0.0;
      if (i > 1) {
        const int len = i - 1;
        dswap_(&len, t.ptr(1, i), &kOne, t.ptr(1, i + 1), &kOne);
      }
      if (n > i + 1) {
        const int len = n - i - 1;
        dswap_(&len, t.ptr(i, i + 2), &lda, t.ptr(i + 1, i + 2), &lda);
      }
      if (wantvs) {
        Mat1<double> q(vs, ldvs);
        dswap_(&n, q.ptr(1, i), &kOne, q.ptr(1, i + 1), &kOne);
      }
      t(i, i + 1) = t(i + 1, i);
      t(i + 1, i) = 0.0;
    }
    inxt = i + 2;
  }
}

// Unit eigenvectors; the left ones become the rows of vl.
void EigenSchur::normalise_eigenvectors() {
  if (wantvl) {
    normalise(n, wi, vl, ldvl, work);
    transpose(n, vl, ldvl);
  }
  if (wantvr) normalise(n, wi, vr, ldvr, work);
}

// Inverse of the decoupling basis into vl. A singular basis ends the call with its status.
Flow EigenSchur::invert_decoupling_basis() {
  lacpy('F', n, n, vr, ldvr, vl, ldvl);
  dgetrf_(&n, &n, vl, &ldvl, iwork, &ierr);
  if (ierr != 0) {
    recio::write_list(units::kListing, " SINGULAR MATRIX");
    info = n + 3;
    return Flow::Done;
  }
  dgetri_(&n, vl, &ldvl, iwork, work, &lwork, &ierr);
  if (ierr != 0) {
    recio::write_list(units::kListing, " XXXXXXXR MATRIX");
    info = n + 3;
    return Flow::Done;
  }
  return Flow::Go;
}

}  // namespace

void ugeevs(char balanc, char jobvl, char jobvr, char jobvs, char sense, int isort, EigenSelect select, int& sdim,
            double thr, int n, double* a, int lda, double* wr, double* wi, double* vl, int ldvl, double* vr, int ldvr,
            double* vs, int ldvs, int& ilo, int& ihi, double* scale, double& abnrm, double& s, double& sep,
            double* rconde, double* rcondv, double* work, int lwork, int* iwork, int liwork, Logical* bwork,
            const void* udata1, const void* udata2, int& info) {
  EigenSchur call(balanc, jobvl, jobvr, jobvs, sense, isort, select, sdim, thr, n, a, lda, wr, wi, vl, ldvl, vr, ldvr,
                  vs, ldvs, ilo, ihi, scale, abnrm, s, sep, rconde, rcondv, work, lwork, iwork, liwork, bwork, udata1,
                  udata2, info);
  call.run();
}

void xelect(int& nsel, int isort, int& sdim, double thr, const double* wr, const double* wi, int n,
            const double* /*vs*/, int /*ldvs*/, int* irank, const void* /*udata1*/, const void* /*udata2*/) {
  // Eigenvalues of smaller modulus count as zero; the searches start beyond every real part.
  constexpr double atol = 1.0e-4;
  constexpr double xlarge = 1.0e30;
  if (isort < -4 || isort > 4) {
    recio::write_list(units::kListing, " wrong value of isort in SELEGV");
    recio::stop(recio::kExitFault);
  }
  double thrp = thr;
  if (n > 0) {
    const double wrmax = wr[idmax(n, wr, 1) - 1];
    if (thr < 0.0 && wrmax > 0.0) thrp = std::min(thr, -wrmax);
  }
  auto zero = [&](int j) { return std::sqrt(wr[j] * wr[j] + wi[j] * wi[j]) < atol; };
  std::fill(irank, irank + n, 0);
  int next = 1;
  // Ranks in position order for the eigenvalues that pass `take`.
  auto in_order = [&](auto take) {
    for (int j = 0; j < n; ++j)
      if (take(j)) irank[j] = next++;
  };
  // Ranks by real part among the unranked eigenvalues that pass `take`; ties go to the last
  // position when last_wins, else to the first.
  auto by_real_part = [&](auto take, bool decreasing, bool last_wins) {
    for (;;) {
      int pick = -1;
      double best = decreasing ? -xlarge : xlarge;
      for (int j = 0; j < n; ++j) {
        if (irank[j] != 0 || !take(j)) continue;
        const double v = wr[j];
        const bool better = decreasing ? (last_wins ? v >= best : v > best) : (last_wins ? v <= best : v < best);
        if (better) {
          best = v;
          pick = j;
        }
      }
      if (pick < 0) {
        // Real parts beyond the search bounds: the remaining ones in position order.
        for (int j = 0; j < n; ++j) {
          if (irank[j] == 0 && take(j)) {
            pick = j;
            break;
          }
        }
      }
      if (pick < 0) return;
      irank[pick] = next++;
    }
  };
  auto count = [&](auto pred) {
    int c = 0;
    for (int j = 0; j < n; ++j)
      if (pred(j)) ++c;
    return c;
  };
  auto all = [](int) { return true; };
  auto nonzero = [&](int j) { return !zero(j); };
  auto above = [&](int j) { return wr[j] >= thrp; };
  auto below = [&](int j) { return wr[j] <= thrp; };
  const bool fix = sdim == 0;

  switch (isort) {
    case 0:
      nsel = 0;
      break;
    case 1:
      in_order(zero);
      if (fix) sdim = count(zero);
      break;
    case -1:
      in_order(nonzero);
      if (fix) sdim = count(nonzero);
      break;
    case 2:
      by_real_part(all, true, true);
      if (fix) sdim = count(above);
      break;
    case -2:
      by_real_part(all, false, false);
      if (fix) sdim = count(below);
      break;
    case 3:
      in_order(zero);
      by_real_part(all, true, true);
      if (fix) sdim = count(above);
      break;
    case -3:
      in_order(zero);
      by_real_part(all, false, true);
      if (fix) sdim = count(below);
      break;
    case 4:
      by_real_part(nonzero, true, true);
      if (fix) sdim = count(above);
      break;
    default:  // -4
      by_real_part(nonzero, false, true);
      break;
  }
}

}  // namespace pub
