// Second way onto the slow manifold: the manifold equations solved by the damped Newton method.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "blocks/blocks_analysis.hpp"
#include "analysis/ianaly.hpp"
#include "analysis/ianaly_work.hpp"
#include "ildm/bases.hpp"
#include "linalg/blas.hpp"
#include "nonlin/newton.hpp"
#include "nonlin/nlsol1.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "analysis/smfres.hpp"

namespace tavrun {

namespace {

// Increment of the derivative of the fast source components; tolerance and scale floor of the
// Newton method; threshold of the eigen steps.
constexpr double kAtol = 1.0e-6;
constexpr double kEtad = 1.0e-4;
constexpr double kRtol = 1.0e-4;
constexpr double kScaleFloor = 0.1;
constexpr double kThr = -200000.0;

using manifold::gemv;
using manifold::stop_after;
using manifold::zeros;

}  // namespace

void banewa(int n, int ns, double* x, double* xout, int lrwk, int liwk, int lbwk, double* rpar, int* ipar, int& ierr) {
  ierr = 0;
  // Without fast dimensions every state lies on the manifold.
  if (ns >= n) {
    std::copy(x, x + n, xout);
    return;
  }
  std::vector<int> iwk(static_cast<std::size_t>(std::max(liwk, 1)));
  // The damping words are set even in a work space too short for the solver, which then refuses it.
  std::vector<double> rwk(static_cast<std::size_t>(std::max(lrwk, pub::Nlsol1Rwk::kFcMin))),
      xscal(static_cast<std::size_t>(n + 1));
  bane = {ns, lrwk, liwk, lbwk};
  kasta.x0.assign(x, x + n);
  pub::smset(n, 0.0, kScaleFloor, x, xscal.data());
  // Full Jacobians by differences; errors, warnings, the iteration monitor and the solution on
  // the listing; the damping starts at 1 and may go down to 1.0e-3.
  using pub::Nlsol1Opt;
  using pub::Nlsol1Rwk;
  Nlsol1Opt iopt;
  iopt(Nlsol1Opt::kJacobian) = 2;
  iopt(Nlsol1Opt::kErrorPrint) = 2;
  iopt(Nlsol1Opt::kMonitorPrint) = 1;
  iopt(Nlsol1Opt::kSolutionPrint) = 1;
  rwk[Nlsol1Rwk::kFcStart - 1] = 1.0;
  rwk[Nlsol1Rwk::kFcMin - 1] = static_cast<double>(1.0e-3f);
  double rtol = kRtol;
  const auto xv = std::span<const double>(x, static_cast<std::size_t>(n));
  recio::write_list(units::kListing, "vor nlsol = ", xv);
  pub::nlsol1(n, fana, jacana, x, xscal.data(), rtol, iopt.data(), ierr, liwk, iwk.data(), lrwk, rwk.data(), rpar,
              ipar);
  recio::write_list(units::kListing, "nach nlsol = ", xv);
  if (ierr == 0) {
    std::copy(x, x + n, xout);
  } else {
    recio::write_list(units::kListing, " ERROR IN NLSOL1 CALLED BY BANEWA ");
    recio::write_list(units::kListing, " IERR = ", ierr);
  }
}

void fana(int n, const double* x, double* f, double* rpar, int* ipar, int& ifail) {
  const int ns = bane.ns, nf = n - ns;
  std::vector<double> g = zeros(nf, n), b = zeros(n, n), f0(static_cast<std::size_t>(n));
  std::vector<double> rwk(static_cast<std::size_t>(std::max(bane.lrwk, 1)));
  std::vector<int> iwk(static_cast<std::size_t>(std::max(bane.liwk, 1)));
  std::vector<pub::Logical> bwk(static_cast<std::size_t>(std::max(bane.lbwk, 1)));
  int info = 0;
  backi3(n, ns, kThr, smfres, x, g.data(), b.data(), f0.data(), bane.lrwk, rwk.data(), bane.liwk, iwk.data(), n, n, n,
         n, bane.lbwk, bwk.data(), rpar, ipar, info, units::kListing);
  if (info != 0) {
    ifail = 99;
    stop_after(" IERR FROM BACKI3 CALLED BY FANA NE ZERO ", " INFO = ", info);
  }
  ifail = 0;
  // Tangential displacement from the start, and the fast rate along the total rate.
  std::vector<double> dx(static_cast<std::size_t>(n)), v(dx.size());
  for (int i = 0; i < n; ++i) {
    dx[static_cast<std::size_t>(i)] = x[i] - kasta.x0[static_cast<std::size_t>(i)];
    v[static_cast<std::size_t>(i)] = f0[static_cast<std::size_t>(i)] + difka.dif()[i];
  }
  gemv(ns, n, b.data() + nf, n, dx.data(), f);
  gemv(nf, n, g.data(), std::max(nf, 1), v.data(), f + ns);
}

void jacana(int /*n*/, int /*m1*/, const double* /*x*/, double* /*dfdx*/, double* /*rpar*/, int* /*ipar*/,
            int& /*ifail*/) {}

void backi3(int n, int ns, double thr, pub::ChemRhs fcn, const double* x, double* g, double* b, double* f0, int lrwk,
            double* rwk, int liwk, int* iwk, int lda, int ldvl, int ldvr, int ldvs, int lbwk, pub::Logical* bwk,
            const double* rpar, const int* ipar, int& info, int luout) {
  std::vector<double> a = zeros(lda, n), vr = zeros(ldvr, n), vl = zeros(std::max(ldvl, 1), n), vs = zeros(ldvs, n),
                      wr(static_cast<std::size_t>(n)), wi(wr.size()), y(x, x + n);
  if (ldvl > 0) {
    int ierr = 0;
    pub::homjac(0, fcn, n, 0.0, y.data(), f0, a.data(), vl.data(), vr.data(), rpar, ipar, luout, ierr);
    if (ierr != 0) {
      info = -2;
      return;
    }
  }
  int ifail = 0;
  fcn(n, 0.0, y.data(), f0, rpar, ipar, ifail);
  if (ifail != 0) {
    info = -3;
    return;
  }
  int nslow = ns;
  int status = info - 1;
  pub::egvrou(n, nslow, thr, a.data(), lda, vr.data(), ldvr, vl.data(), ldvl, vs.data(), ldvs, wr.data(), wi.data(),
              lrwk, rwk, liwk, iwk, lbwk, bwk, status);
  if (status != 0) {
    info = -5;
    return;
  }
  if (ns != n) {
    int ierr = 0;
    mande2(n, ns, ldvl, vl.data(), ldvr, vr.data(), f0, y.data(), rpar, ipar, thr, lrwk, liwk, lbwk, lda, a.data(), g,
           b, ierr);
  }
}

void mande2(int n, int ns, int ldvl, const double* vl, int /*ldvr*/, const double* /*vr*/, const double* f0, double* y,
            const double* rpar, const int* ipar, double thr, int lrwk, int liwk, int lbwk, int /*lda*/,
            const double* /*a*/, double* g, double* b, int& /*ierr*/) {
  const int nf = n - ns;
  std::vector<double> rwk(static_cast<std::size_t>(std::max(lrwk, 1)));
  std::vector<int> iwk(static_cast<std::size_t>(std::max(liwk, 1)));
  // Fast components of the source at y with the unnormalised fast left basis.
  std::vector<double> z(static_cast<std::size_t>(std::max(nf, 1))), pz(z.size());
  gemv(nf, n, vl + ns, ldvl, f0, z.data());
  manifold::RaisedBases raised(n, lrwk, liwk, lbwk);
  for (int i = 0; i < n; ++i) {
    const double yi = y[i];
    const double h = kEtad * std::max(std::fabs(yi), kAtol);
    manifold::raise_and_split(ns, thr, y, i, h, "MANDE2", rpar, ipar, raised);
    gemv(nf, n, raised.vl.data() + ns, n, raised.fp.data(), pz.data());
    for (int k = 0; k < nf; ++k)
      g[k + static_cast<std::ptrdiff_t>(nf) * i] =
          (pz[static_cast<std::size_t>(k)] - z[static_cast<std::size_t>(k)]) / h;
    y[i] = yi;
  }
  int st = 0;
  orbas(n, nf, std::max(nf, 1), g, n, b, lrwk, rwk.data(), liwk, iwk.data(), -2, st);
  if (st != 0) stop_after(" ERROR IN ORBAS CALLED BY MANDE2 ", " IERRO = ", st);
}

}  // namespace tavrun
