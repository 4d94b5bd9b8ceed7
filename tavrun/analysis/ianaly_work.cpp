// Work shared by the two ways onto the slow manifold.
#include "analysis/ianaly_work.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ildm/bases.hpp"
#include "ildm/homjac.hpp"
#include "linalg/blas.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "analysis/smfres.hpp"

namespace tavrun::manifold {

// Numerical steps shared by the two ways onto the slow manifold. raise_and_split raises one
// component of the state, evaluates the source there and splits its Jacobian into eigen bases, all
// stored in a RaisedBases that can be reused from one component to the next. The matrix wrappers
// form products with such bases and rates. A step that fails in raise_and_split ends the run
// through stop_after, so a normal return means that its three steps reported success.
std::vector<double> zeros(int m, int n) {
  return std::vector<double>(static_cast<std::size_t>(std::max(m * n, 1)), 0.0);
}

void gemv(int m, int n, const double* a, int lda, const double* x, double* y) {
  // With no rows y stays untouched; otherwise beta = 0 overwrites its old contents.
  if (m == 0) return;
  const int one = 1;
  const double alpha = 1.0, beta = 0.0;
  dgemv_("N", &m, &n, &alpha, a, &lda, x, &one, &beta, y, &one, 1);
}

void gemm(char ta, char tb, int m, int n, int k, const double* a, int lda, const double* b, int ldb, double* c,
          int ldc) {
  if (m == 0 || n == 0) return;
  const double one = 1.0, zero = 0.0;
  dgemm_(&ta, &tb, &m, &n, &k, &one, a, &lda, b, &ldb, &zero, c, &ldc, 1, 1);
}

void stop_after(const char* what, const char* code, int value) {
  recio::write_list(units::kListing, what);
  recio::write_list(units::kListing, code, value);
  recio::stop(recio::kExitFailed);
}

// Work arrays hold at least one element, while the given lengths are kept unchanged for egvrou.
RaisedBases::RaisedBases(int n_, int lrwk_, int liwk_, int lbwk_)
    : n(n_),
      lrwk(lrwk_),
      liwk(liwk_),
      lbwk(lbwk_),
      rwk(static_cast<std::size_t>(std::max(lrwk_, 1))),
      iwk(static_cast<std::size_t>(std::max(liwk_, 1))),
      bwk(static_cast<std::size_t>(std::max(lbwk_, 1))),
      jac(zeros(n_, n_)),
      s1(zeros(n_, n_)),
      s2(zeros(n_, n_)),
      vr(zeros(n_, n_)),
      vl(zeros(n_, n_)),
      vs(zeros(n_, n_)),
      wr(static_cast<std::size_t>(std::max(n_, 1))),
      wi(wr.size()),
      fs(wr.size()),
      fp(wr.size()) {}

void raise_and_split(int ns, double thr, double* y, int i, double h, const char* caller, const double* rpar,
                     const int* ipar, RaisedBases& w) {
  const int n = w.n;
  const std::string by = std::string(" CALLED BY ") + caller + " ";
  // The caller must save y[i] beforehand, since subtracting h again need not restore every bit.
  y[i] += h;
  int st = 0;
  pub::homjac(0, smfres, n, 0.0, y, w.fs.data(), w.jac.data(), w.s1.data(), w.s2.data(), rpar, ipar, units::kListing,
              st);
  if (st != 0) stop_after((" ERROR IN HOMJAC" + by).c_str(), " IERR = ", st);
  smfres(n, 0.0, y, w.fp.data(), rpar, ipar, st);
  if (st != 0) stop_after((" ERROR IN SMFRES" + by).c_str(), " IERR = ", st);
  // egvrou takes the slow dimension by reference, so it gets a copy of ns. jac is overwritten,
  // which is why homjac forms it anew on each call.
  int nslow = ns;
  st = 0;
  pub::egvrou(n, nslow, thr, w.jac.data(), n, w.vr.data(), n, w.vl.data(), n, w.vs.data(), n, w.wr.data(),
              w.wi.data(), w.lrwk, w.rwk.data(), w.liwk, w.iwk.data(), w.lbwk, w.bwk.data(), st);
  if (st != 0) stop_after((" ERROR IN EGVROU" + by).c_str(), "INFO = ", st);
}

}  // namespace tavrun::manifold
