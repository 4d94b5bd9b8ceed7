// Slow-manifold analysis of one point: orthonormal bases by QR, the tangential and normal parts
// of the total rate, and one linearised step towards the manifold.
#include "analysis/ianaly.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks/blocks_analysis.hpp"
#include "analysis/ianaly_work.hpp"
#include "ildm/bases.hpp"
#include "linalg/blas.hpp"
#include "linalg/linpac.hpp"
#include "linalg/qrsvd.hpp"
#include "linalg/views.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "analysis/smfres.hpp"

namespace tavrun {

namespace {

using manifold::gemm;
using manifold::gemv;
using manifold::stop_after;
using manifold::zeros;
using Matrix = std::vector<double>;
using pub::Mat1;

// Floor of the increment's scale and the relative increment of the derivative of the fast
// source components.
constexpr double kAtol = 4.0e-5;
constexpr double kEtad = 1.0e-4;


// Rows r0+1..r0+rows of a (leading dimension lda, n columns) as a matrix of their own.
Matrix rows_of(const double* a, int lda, int r0, int rows, int n) {
  Matrix out = zeros(rows, n);
  Mat1<const double> src(a, lda);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= rows; ++i) out[static_cast<std::size_t>((i - 1) + rows * (j - 1))] = src(r0 + i, j);
  return out;
}

// In-place inverse of the order-n matrix a; the status of dgeinv.
int invert(int n, double* a) {
  std::vector<double> work(static_cast<std::size_t>(std::max(n, 1)));
  std::vector<int> ipvt(static_cast<std::size_t>(std::max(n, 1)));
  int info = 0;
  pub::dgeinv(n, a, work.data(), ipvt.data(), info);
  return info;
}

double norm(int n, const double* x) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return std::sqrt(s);
}


// The singular-system exit of mander: its lines, then the status.
void singular(const char* first, int st, int& ierr) {
  if (first != nullptr) recio::write_list(units::kListing, first);
  recio::write_list(units::kListing, " ERROR IN DGEINV CALLED BY MANDER ");
  recio::write_list(units::kListing, " IERR = ", st);
  ierr = -9;
}

}  // namespace

void orbas(int n, int k, int lds, const double* s, int ldq, double* q, int lwork, double* work, int liwork,
           int* /*iwork*/, int mode, int& ierr) {
  ierr = 0;
  if (lwork < n + n * k) {
    ierr = 7;
    return;
  }
  if (liwork < 1) {
    ierr = 8;
    return;
  }
  Mat1<const double> sm(s, lds);
  Mat1<double> a(work, std::max(n, 1)), qm(q, ldq);
  // The given vector j: column j of s for mode >= 1, row j for mode <= 0.
  auto given = [&](int i, int j) { return mode >= 1 ? sm(i, j) : sm(j, i); };
  for (int j = 1; j <= k; ++j)
    for (int i = 1; i <= n; ++i) a(i, j) = given(i, j);
  double* qraux = work + static_cast<std::ptrdiff_t>(n) * k;
  pub::dqrdc(work, std::max(n, 1), n, k, qraux, nullptr, nullptr, 0);
  int info = 0;
  for (int c = 1; c <= n; ++c) {
    for (int i = 1; i <= n; ++i) qm(i, c) = 0.0;
    qm(c, c) = 1.0;
    pub::dqrsl(work, std::max(n, 1), n, k, qraux, qm.ptr(1, c), qm.ptr(1, c), nullptr, nullptr, nullptr, nullptr, 10000,
               info);
  }
  if (info != 0) {
    ierr = 1;
    return;
  }
  if (mode < 0) dtrad(n, ldq, q);
  if (std::abs(mode) == 2) {
    for (int j = 1; j <= k; ++j)
      for (int i = 1; i <= n; ++i) {
        if (mode < 0) {
          qm(j, i) = given(i, j);
        } else {
          qm(i, j) = given(i, j);
        }
      }
  }
}

void dtrad(int n, int lda, double* a) {
  Mat1<double> m(a, lda);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) std::swap(m(i, j), m(j, i));
}

void anare1(int mode, int n, int ns, double thr, pub::ChemRhs fcn, const double* psi, double* y, double* f0,
            double* dfdy, int lddfdy, double* vr, int ldvr, double* vl, int ldvl, double* vs, int ldvs, double* wr,
            double* wi, int lrwk, double* rwk, int liwk, int* iwk, int lbwk, pub::Logical* bwk, const double* rpar,
            const int* ipar, int& info, int luout, double& aerri, double* dpsidt, double& aerr2, double& aerr3,
            double& calpha, double& alpha, double& alpha2) {
  const double t = 0.0;
  auto fail = [&](int code) {
    info = code;
    recio::write_list(units::kListing, "info in anare1 = ", info);
  };
  std::copy(psi, psi + n, y);
  if (mode > 0) {
    int ierr = 0;
    pub::homjac(0, fcn, n, t, y, f0, dfdy, vl, vr, rpar, ipar, luout, ierr);
    if (ierr != 0) return fail(-2);
  }
  int ifail = 0;
  fcn(n, t, y, f0, rpar, ipar, ifail);
  if (ifail != 0) return fail(-3);
  int nslow = ns;
  int status = info - 1;
  pub::egvrou(n, nslow, thr, dfdy, lddfdy, vr, ldvr, vl, ldvl, vs, ldvs, wr, wi, lrwk, rwk, liwk, iwk, lbwk, bwk,
              status);
  if (status != 0) return fail(-5);
  if (ns == n) return;

  Matrix pn = zeros(n, n), pt = zeros(n, n);
  std::vector<double> dy(static_cast<std::size_t>(n), 0.0);
  int ierr = 0;
  mander(n, ns, ldvl, vl, ldvr, vr, f0, y, pn.data(), rpar, ipar, thr, lrwk, liwk, lbwk, pt.data(), lddfdy, dfdy,
         dy.data(), ierr);
  if (ierr != 0) return fail(-6);

  // Total rate: chemistry plus diffusion.
  std::vector<double> v(static_cast<std::size_t>(n)), w(v.size());
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = difka.dif()[i] + f0[i];
  gemv(n, n, pn.data(), n, v.data(), dpsidt);
  for (int i = 0; i < n; ++i) y[i] += dy[static_cast<std::size_t>(i)];
  aerri = norm(n, dpsidt);
  gemv(n, n, pt.data(), n, v.data(), w.data());
  aerr2 = norm(n, w.data());
  aerr3 = norm(n, v.data());
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v[static_cast<std::size_t>(i)] * w[static_cast<std::size_t>(i)];
  const double c = s / (aerr3 * aerr2);
  calpha = c;
  // A quotient rounded beyond +-1 is taken as +-1.
  alpha = std::acos(std::isnan(c) ? c : std::clamp(c, -1.0, 1.0));
  // pi as the single-precision 3.1415927 widened to double (a little above pi): kept instead of
  // pub::kPi so that the angle in degrees keeps its values (90 degrees reads a little below 90).
  constexpr double kPiSingle = static_cast<double>(3.1415927f);
  alpha2 = alpha * 180.0 / kPiSingle;
}

void mander(int n, int ns, int ldvl, const double* vl, int ldvr, const double* vr, const double* f0, double* y,
            double* pn, const double* rpar, const int* ipar, double thr, int lrwk, int liwk, int lbwk, double* pt,
            int ldt, const double* t, double* dy, int& ierr) {
  const int nf = n - ns;
  std::vector<double> rwk(static_cast<std::size_t>(std::max(lrwk, 1)));
  std::vector<int> iwk(static_cast<std::size_t>(std::max(liwk, 1)));
  // 1-3. Normalised fast left basis p = (vl_f*vr_f)^-1 * vl_f and the fast components z = p*f0.
  Mat1<const double> vrm(vr, ldvr);
  const double* vrf = vrm.ptr(1, ns + 1);
  const Matrix vlf = rows_of(vl, ldvl, ns, nf, n);
  Matrix m0 = zeros(nf, nf);
  gemm('N', 'N', nf, nf, n, vlf.data(), nf, vrf, ldvr, m0.data(), nf);
  if (const int st = invert(nf, m0.data()); st != 0) {
    recio::write_list(units::kListing, "ierr ne 0 after dgeinv in MANDER");
    ierr = -9;
    return;
  }
  Matrix p = zeros(nf, n);
  gemm('N', 'N', nf, n, nf, m0.data(), nf, vlf.data(), nf, p.data(), nf);
  std::vector<double> z(static_cast<std::size_t>(std::max(nf, 1))), pz(z.size());
  gemv(nf, n, p.data(), nf, f0, z.data());

  // 4. Forward-difference derivative g of the fast components, the fast right basis held fixed.
  Matrix g = zeros(nf, n);
  manifold::RaisedBases raised(n, lrwk, liwk, lbwk);
  const std::vector<double>& fp = raised.fp;
  for (int i = 0; i < n; ++i) {
    const double yi = y[i];
    const double h = kEtad * std::max(std::fabs(yi), kAtol);
    manifold::raise_and_split(ns, thr, y, i, h, "MANDER", rpar, ipar, raised);
    const Matrix vlf2 = rows_of(raised.vl.data(), n, ns, nf, n);
    Matrix m2 = zeros(nf, nf);
    gemm('N', 'N', nf, nf, n, vlf2.data(), nf, vrf, ldvr, m2.data(), nf);
    if (const int inv = invert(nf, m2.data()); inv != 0) {
      recio::write_list(units::kListing, "ierr ne 0 after dgeinv 2");
      y[i] = yi;
      ierr = -9;
      return;
    }
    Matrix p2 = zeros(nf, n);
    gemm('N', 'N', nf, n, nf, m2.data(), nf, vlf2.data(), nf, p2.data(), nf);
    gemv(nf, n, p2.data(), nf, fp.data(), pz.data());
    for (int k = 0; k < nf; ++k)
      g[static_cast<std::size_t>(k + nf * i)] = (pz[static_cast<std::size_t>(k)] - z[static_cast<std::size_t>(k)]) / h;
    y[i] = yi;
  }

  // 5-6. Tangent basis vt: the null space of g.
  Matrix qt = zeros(n, n);
  int st = 0;
  orbas(n, nf, std::max(nf, 1), g.data(), n, qt.data(), lrwk, rwk.data(), liwk, iwk.data(), -2, st);
  if (st != 0) stop_after(" ERROR IN ORBAS CALLED BY MANDER ", " IERRO = ", st);
  Matrix vt = zeros(n, ns);
  for (int j = 1; j <= ns; ++j)
    for (int i = 1; i <= n; ++i)
      vt[static_cast<std::size_t>((i - 1) + n * (j - 1))] = qt[static_cast<std::size_t>((nf + j - 1) + n * (i - 1))];

  // 7-8. Orthogonal projectors onto the tangent space and its complement.
  Matrix c = zeros(ns, ns);
  gemm('T', 'N', ns, ns, n, vt.data(), n, vt.data(), n, c.data(), ns);
  if (const int inv = invert(ns, c.data()); inv != 0) {
    recio::write_list(units::kListing, "IERR = ", inv);
    recio::write_list(units::kListing, "ERROR IN CALCULATION OF PSEUDO-INVERSE IN MANDER");
    ierr = -9;
    return;
  }
  Matrix cvt = zeros(ns, n);
  gemm('N', 'T', ns, n, ns, c.data(), ns, vt.data(), n, cvt.data(), ns);
  gemm('N', 'N', n, n, ns, vt.data(), n, cvt.data(), ns, pt, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i + n * j);
      pn[k] = i == j ? 1.0 - pt[k] : -pt[k];
    }

  // 9. The tangent basis must factorise.
  Matrix scratch = zeros(n, n);
  orbas(n, ns, n, vt.data(), n, scratch.data(), lrwk, rwk.data(), liwk, iwk.data(), 2, st);
  if (st != 0) stop_after(" ERROR IN ORBAS CALLED BY MANDER ", " IERRO = ", st);

  // 10. Normal-step matrix [vt^T; g].
  Matrix m = zeros(n, n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < ns; ++i) m[static_cast<std::size_t>(i + n * j)] = vt[static_cast<std::size_t>(j + n * i)];
    for (int i = 0; i < nf; ++i) m[static_cast<std::size_t>(ns + i + n * j)] = g[static_cast<std::size_t>(i + nf * j)];
  }
  if (const int inv = invert(n, m.data()); inv != 0) return singular(" IERH.NE.=, HAS TO BE CHECKED ", inv, ierr);

  // 11. Inverse fast block of the Schur form.
  Matrix t22 = rows_of(Mat1<const double>(t, ldt).ptr(1, ns + 1), ldt, ns, nf, nf);
  if (const int inv = invert(nf, t22.data()); inv != 0) return singular(" INFI.NE.0, HAS TO BE CHECKED ", inv, ierr);

  // 12-14. dy = m^-1 * (0, -T22^-1 * g * v).
  std::vector<double> v(static_cast<std::size_t>(n)), gv(static_cast<std::size_t>(std::max(nf, 1))), r(gv.size()),
      u(static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = difka.dif()[i] + f0[i];
  gemv(nf, n, g.data(), nf, v.data(), gv.data());
  gemv(nf, nf, t22.data(), nf, gv.data(), r.data());
  for (int k = 0; k < nf; ++k) u[static_cast<std::size_t>(ns + k)] = -r[static_cast<std::size_t>(k)];
  gemv(n, n, m.data(), n, u.data(), dy);
}

}  // namespace tavrun
