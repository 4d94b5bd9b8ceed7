// Back-iteration onto the slow manifold.
#include "ildm/backit.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "ildm/bases.hpp"
#include "linalg/blas.hpp"
#include "linalg/linpac.hpp"
#include "linalg/views.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// Convergence bound of the correction and floor of its scaling; iteration limit.
constexpr double kAtol = 1.0e-5;
constexpr int kMaxit = 20;
constexpr int kOne = 1;

// y(m) := a(m,n)*x, leading dimension lda.
void product(int m, int n, const double* a, int lda, const double* x, double* y) {
  // A zero beta makes dgemv ignore the old contents of y, so y may be uninitialised; it must not
  // overlap a or x.
  const double one = 1.0, zero = 0.0;
  dgemv_("N", &m, &n, &one, a, &lda, x, &kOne, &zero, y, &kOne, 1);
}

}  // namespace

// Each pass corrects y only within the span of the fast columns of vr, so the slow components of y
// in that pass's basis stay as they were.
void backit(int mode, int n, int& nslow, double thr, ChemRhs fcn, const double* y0, double* y, double* f, double* dfdy,
            int ldj, double* vr, int ldvr, double* vl, int ldvl, double* vs, int ldvs, double* wr, double* wi,
            int lwork, double* work, int liwork, int* iwork, int lbwork, Logical* bwork, const double* rpar,
            const int* ipar, int& ierr, int luout) {
  // The n*n + 2n words hold coord, fast and the largest possible t22. ldj must equal n because
  // homjac stores its columns n apart.
  if (lwork < n * n + 2 * n || ldj != n || mode < 0) {
    ierr = -1;
    return;
  }
  const int iprint = ierr;
  // egvrou overwrites nslow, so the request is kept and restored in every pass; otherwise a
  // dimension found from thr would stay fixed after the first pass.
  const int nslow0 = nslow;
  const double t = 0.0;  // the source functions of the system do not depend on time
  const auto yv = std::span<const double>(y, static_cast<std::size_t>(n));
  std::copy(y0, y0 + n, y);
  if (iprint > 0 && mode > 1) {
    recio::write(luout, "(' Values before iteration ',/,6(1X,1PE10.3))", yv);
    recio::write(luout,
                 "(' Iteration monitor ',/,'    No. | Dim. |    ||f(y)||    |    ||y_n-y||   ','|    ||y_n-y||_s',/,"
                 "'------------------------------------------------------------')");
  }
  // These three areas overlay the workspace given to egvrou, so their contents hold only from its
  // return to the end of the same pass.
  double* coord = work;        // coordinates of the correction, slow part zero
  double* fast = work + n;     // fast components of the source, then the correction
  double* t22 = work + 2 * n;  // inverse of the fast block of the Schur form
  for (int iter = 1;; ++iter) {
    nslow = nslow0;
    if (iter > kMaxit) {
      ierr = -7;
      return;
    }
    if (iprint > 1) {
      recio::write_list(units::kListing, " current values of the solution ");
      recio::write_list(luout, yv);
    }
    if (mode > 0) {
      int jerr = 0;
      homjac(0, fcn, n, t, y, f, dfdy, nullptr, nullptr, rpar, ipar, luout, jerr);
      if (jerr != 0) {
        ierr = -2;
        return;
      }
    }
    int ifail = 0;
    fcn(n, t, y, f, rpar, ipar, ifail);
    if (ifail != 0) {
      ierr = -3;
      return;
    }
    if (mode == 0) break;

    // The print level drops by one on the way down: 2 here lists the eigenvalues in homevc, 3 asks
    // for the condition estimates and their larger workspace.
    int info = iprint - 1;
    egvrou(n, nslow, thr, dfdy, ldj, vr, ldvr, vl, ldvl, vs, ldvs, wr, wi, lwork, work, liwork, iwork, lbwork, bwork,
           info);
    if (info != 0) {
      ierr = -5;
      return;
    }
    if (nslow == n || mode == 1) break;

    // Newton step with the fast block of the Schur form as the Jacobian of the fast components.
    const int nf = n - nslow;
    // dfdy now holds the ordered Schur form. With n = 5 and nslow = 2 the 3 x 3 block starting at
    // tm(3,3) is packed into t22 with leading dimension 3.
    Mat1<const double> tm(dfdy, ldj);
    for (int j = 1; j <= nf; ++j)
      for (int i = 1; i <= nf; ++i) t22[(i - 1) + (j - 1) * nf] = tm(nslow + i, nslow + j);
    int inv = 0;
    dgeinv(nf, t22, fast, iwork, inv);
    if (inv > 0) {
      recio::write_list(units::kListing, "ierr in matrix inversion:", inv, " MDIM =", nslow);
      for (int i = 0; i < n; ++i) recio::write(units::kListing, "(2(2X,1PE9.2))", wr[i], wi[i]);
      recio::write_list(units::kListing, "possible cause: trying to decouple zero eigenvalue");
      ierr = -6;
      return;
    }
    product(nf, n, vl + nslow, ldvl, f, fast);
    const double fnorm = dnrm2_(&nf, fast, &kOne);
    std::fill(coord, coord + n, 0.0);
    product(nf, nf, t22, nf, fast, coord + nslow);
    // delta reuses fast, whose contents are spent once fnorm and coord are formed; that is why
    // fast has n words and not nf.
    double* delta = fast;
    product(n, n, vr, ldvr, coord, delta);
    for (int i = 0; i < n; ++i) y[i] -= delta[i];
    const double dnorm = dnrm2_(&n, delta, &kOne);
    double ds = 0.0;
    for (int i = 0; i < n; ++i) {
      // The floor keeps traces from dominating: a change of 1e-8 in a component of 1e-9 counts as
      // 1e-3, not 10. The scaled norm is only printed.
      const double q = delta[i] / std::max(std::fabs(y[i]), kAtol);
      ds += q * q;
    }
    ds = std::sqrt(ds);
    if (iprint > 0) {
      recio::write(luout, "(I7,' |',I5,' |',2X,1PE12.5,2X,'|',2X,1PE12.5,2X,'|',2X,1PE12.5)", iter, nslow, fnorm, dnorm,
                   ds);
    }
    // The test uses the unscaled norm and follows the update, so f, the Schur form and the bases
    // belong to the state before this last small correction.
    if (dnorm < kAtol) break;
  }
  if (iprint > 0 && mode > 1) recio::write(luout, "(' Values after iteration ',/,6(1X,1PE10.3))", yv);
}

}  // namespace pub
