// Transport properties from the fitted species data.
#include "physchem/transport.hpp"

#include <algorithm>
#include <cmath>

#include "linalg/blas.hpp"
#include "linalg/vecutil.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// exp of the cubic fit in L = ln T.
inline double fit(const double* a, double lt) { return std::exp(a[0] + lt * (a[1] + lt * (a[2] + lt * a[3]))); }

// Mixing rule of viscosity and conductivity: 0.5 * (sum x q + 1 / sum x/q).
double mix(int nspec, const double* x, const double* coef, double lt) {
  double s1 = 0.0, s2 = 0.0;
  for (int i = 0; i < nspec; ++i) {
    const double q = fit(coef + 4 * i, lt);
    s1 += x[i] * q;
    s2 += x[i] / q;
  }
  return 0.5 * (s1 + 1.0 / s2);
}

// Thermal-diffusion factor of the reduced temperature.
double fstar(double ts) {
  if (ts <= 1.0) return 0.0;
  if (ts <= 1.7) return 0.015 + 0.3 * (ts - 1.0);
  if (ts <= 2.5) return 0.225 + 0.188 * (ts - 1.7);
  if (ts <= 4.0) return 0.375 + 0.097 * (ts - 2.5);
  if (ts <= 6.5) return 0.52 + 0.0264 * (ts - 4.0);
  return 0.6;
}

// S_i of the light-species thermal diffusion.
double sterm(int nspec, int i, double t, const double* epsk, const double* xmol, const double* x) {
  double s = 0.0;
  for (int j = 0; j < nspec; ++j) {
    const double ts = t / std::sqrt(epsk[i] * epsk[j]);
    s += fstar(ts) * (xmol[i] - xmol[j]) * x[i] * x[j] / (xmol[i] + xmol[j]);
  }
  return 0.5 * s;
}

}  // namespace

void calvis(int nspec, const double* x, double t, const double* etafit, double& eta, int& ierr) {
  eta = mix(nspec, x, etafit, std::log(std::max(t, 10.0)));
  ierr = 0;
}

void callam(int nspec, const double* x, double t, const double* lamfit, double& lambda, int& ierr) {
  lambda = mix(nspec, x, lamfit, std::log(std::max(t, 100.0)));
  ierr = 0;
}

void caldif(int nspec, const double* y, const double* x, double t, double p, const double* diffit, double* dmix,
            double* dbin, int& ierr) {
  const long n = nspec;
  const double lt = std::log(std::max(t, 10.0));
  for (long i = 0; i < n; ++i) {
    for (long j = 0; j <= i; ++j) {
      const double d = fit(diffit + 4 * i + 4 * n * j, lt) / p;
      dbin[i + n * j] = d;
      dbin[j + n * i] = d;
    }
  }
  for (long k = 0; k < n; ++k) {
    double s = 0.0;
    if (y[k] < 0.9999) {
      for (long l = 0; l < n; ++l)
        if (l != k) s += x[l] / dbin[l + n * k];
      dmix[k] = (1.0 - y[k]) / s;
    } else {
      for (long l = 0; l < n; ++l)
        if (l != k) s += 1.0 / dbin[l + n * k];
      dmix[k] = 1.0 / s;
    }
  }
  ierr = 0;
}

void calthd(int nspec, double t, const double* epsk, const double* xmol, const double* y, const double* x,
            double mlim, double* kt, int& ierr) {
  for (int i = 0; i < nspec; ++i) {
    kt[i] = 0.0;
    if (xmol[i] > mlim) continue;
    const double s = sterm(nspec, i, t, epsk, xmol, x);
    if (std::fabs(1.0 - x[i]) >= 1.0e-10) kt[i] = s * (1.0 - y[i]) / (1.0 - x[i]);
  }
  ierr = 0;
}

void caldth(int nspec, double t, double q, const double* v, const double* epsk, const double* xmol,
            const double* y, const double* x, double mlim, double* dt, int& ierr) {
  for (int i = 0; i < nspec; ++i) {
    dt[i] = 0.0;
    if (xmol[i] > mlim) continue;
    dt[i] = q * sterm(nspec, i, t, epsk, xmol, x) * v[i] * xmol[i];
    if (std::fabs(1.0 - x[i]) >= 1.0e-10) dt[i] *= (1.0 - y[i]) / (1.0 - x[i]);
  }
  ierr = 0;
}

void difma(int model, int nspec, double p, double t, double rho, const double* y, const double* x, double xmbar,
           double cp, const double* v, double& lambda, double& eta, double* dmat, double* thd, double* thd2,
           double* fv, double& qt, double& q0, int lrw, double* rw, int& ierr, const double* xmol,
           const double* rspec, int iepsk, int ieta, int ixlam, int idif) {
  const int n = nspec;
  if (lrw < 3 * n) {
    recio::write(units::kListing, "(' supplied work array (LRW=',I4,') smaller than needed',' array (',I4,')')", lrw,
                 3 * n);
    recio::write_list(units::kListing, "Error in DIFMA");
    recio::stop();
  }
  ierr = 0;
  bool thermal = false;
  double mlim = 0.0;
  switch (model) {
    case 0:
      thermal = true;
      mlim = 0.015;
      break;
    case 1:
      thermal = true;
      mlim = 1.0e10;
      break;
    case 2:
    case 3:
    case 4:
      break;
    default:
      recio::write_list(units::kListing, "INFO=", model, " not yet available in DIFMAT");
      recio::write_list(units::kListing, "Error in DIFMA");
      recio::stop();
  }
  auto r = [rspec](int k) { return rspec + (k - 1); };  // &RSPEC(k)
  double* d = rw;
  double* vcopy = rw + n;
  double* kt = rw + 2 * n;
  int ie = 0;
  callam(n, x, t, r(ixlam), lambda, ie);
  eta = 0.0;
  calvis(n, x, t, r(ieta), eta, ie);
  if (model != 4) caldif(n, y, x, t, p, r(idif), d, dmat, ie);
  if (model == 3) {
    double dc = 0.0;
    for (int i = 0; i < n; ++i) dc += x[i] * d[i];
    for (int i = 0; i < n; ++i) d[i] = dc;
  } else if (model == 4) {
    for (int i = 0; i < n; ++i) d[i] = lambda / (rho * cp);
  }
  for (int i = 0; i < n; ++i) d[i] *= xmol[i] / xmbar;

  // DMAT = -rho * (diag(D) - Y D').
  const int one = 1;
  const int nn = n * n;
  const double minus1 = -1.0, zero = 0.0;
  const double mrho = -rho;
  const int ld = std::max(n, 1);
  diamat(n, d, dmat, ld);
  dger_(&n, &n, &minus1, y, &one, d, &one, dmat, &ld);
  dscal_(&nn, &mrho, dmat, &one);

  if (thermal) {
    calthd(n, t, r(iepsk), xmol, y, x, mlim, kt, ie);
    const double rt = 1.0 / t;
    dgemv_("N", &n, &n, &rt, dmat, &ld, kt, &one, &zero, thd, &one, 1);
  } else {
    for (int i = 0; i < n; ++i) thd[i] = 0.0;
  }
  for (int i = 0; i < n; ++i) thd2[i] = 0.0;

  const double plus1 = 1.0;
  dcopy_(&n, v, &one, vcopy, &one);
  dgemv_("T", &n, &n, &plus1, dmat, &ld, v, &one, &zero, fv, &one, 1);
  qt = ddot_(&n, v, &one, thd, &one) - lambda;
  q0 = 0.0;
}

void tradif(int nr, int nspec, const double* dmat, const double* thd, const double* fv, double qt,
            const double* pmat, const double* tvec, double* bmat, double* cvec, int& ierr) {
  const int one = 1;
  const int ld = std::max(nspec, 1);
  const double plus1 = 1.0, zero = 0.0;
  dgemm_("N", "N", &nspec, &nr, &nspec, &plus1, dmat, &ld, pmat, &ld, &zero, bmat, &ld, 1, 1);
  dger_(&nspec, &nr, &plus1, thd, &one, tvec, &one, bmat, &ld);
  dgemv_("T", &nspec, &nr, &plus1, pmat, &ld, fv, &one, &zero, cvec, &one, 1);
  daxpy_(&nr, &qt, tvec, &one, cvec, &one);
  ierr = 0;
}

}  // namespace pub
