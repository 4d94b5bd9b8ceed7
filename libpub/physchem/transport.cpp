// Transport properties from the fitted species data.
#include "physchem/transport.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "linalg/blas.hpp"
#include "linalg/target_copies.hpp"
#include "linalg/vecutil.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// exp of the cubic fit in L = ln T.
inline double fit(const double* a, double lt) { return std::exp(a[0] + lt * (a[1] + lt * (a[2] + lt * a[3]))); }

// ln T of the viscosity and diffusion fits (T floored at 10 K) and of the conductivity fits (100 K).
inline double log_t(double t) { return std::log(std::max(t, 10.0)); }
inline double log_t_lam(double t) { return std::log(std::max(t, 100.0)); }

// Mixing rule of viscosity and conductivity: 0.5 * (sum x q + 1 / sum x/q), q(i) the species values.
double mix(int nspec, const double* x, const double* q) {
  double s1 = 0.0, s2 = 0.0;
  for (int i = 0; i < nspec; ++i) {
    s1 += x[i] * q[i];
    s2 += x[i] / q[i];
  }
  return 0.5 * (s1 + 1.0 / s2);
}

// The species values of a fit set at ln T = lt.
void fit_all(int nspec, const double* coef, double lt, std::vector<double>& q) {
  q.resize(static_cast<std::size_t>(nspec));
  for (int i = 0; i < nspec; ++i) q[i] = fit(coef + 4 * i, lt);
}

double mix(int nspec, const double* x, const double* coef, double lt) {
  static std::vector<double> q;
  fit_all(nspec, coef, lt, q);
  return mix(nspec, x, q.data());
}

// Eight and four doubles operated on lane by lane, and their lane masks.
typedef double V8 __attribute__((vector_size(64), aligned(8), may_alias));
typedef long long M8 __attribute__((vector_size(64), aligned(8), may_alias));
typedef double V4 __attribute__((vector_size(32), aligned(8), may_alias));
typedef long long M4 __attribute__((vector_size(32), aligned(8), may_alias));

// dmix(k) from the sum over l != k of x(l) / D(l,k); column k of dbin holds D(., k).
inline double mixture_value(long n, long k, const double* y, const double* dbin, double sum) {
  if (y[k] < kNearlyPure) return (1.0 - y[k]) / sum;
  // Nearly pure k: the unweighted sum.
  const double* col = dbin + n * k;
  double s = 0.0;
  for (long l = 0; l < n; ++l)
    if (l != k) s += 1.0 / col[l];
  return 1.0 / s;
}

// Adds x(l) / D(l, k) to the sums s(k) of the W species k .. k + W - 1 (rows k.. of column l,
// which need not lie on the vector's alignment), but not to s(l).
template <class V, class M, int W>
__attribute__((always_inline)) inline void add_column(long k, long l, double xl, const double* col, double* s) {
  V q, acc, d;
  for (int j = 0; j < W; ++j) q[j] = xl;
  std::memcpy(&d, col + k, sizeof d);
  std::memcpy(&acc, s + k, sizeof acc);
  q = q / d;
  if (l >= k && l < k + W) {
    M lane;
    for (int j = 0; j < W; ++j) lane[j] = k + j;
    acc = lane != static_cast<long long>(l) ? acc + q : acc;
  } else {
    acc += q;
  }
  std::memcpy(s + k, &acc, sizeof acc);
}

// dmix from the binary coefficients dbin (symmetric, both halves stored).
// dmix(k) = (1 - y(k)) / sum over l != k of x(l) / D(l,k), each sum in the order of l: column l
// after column l, each added to the sums of the species eight at a time, then four, then one,
// so that the columns are read as they are stored.
RF_AVX512_COPY void mixture_diffusion(int nspec, const double* y, const double* x, const double* dbin,
                                      double* dmix) {
  const long n = nspec;
  thread_local std::vector<double> sums;
  sums.assign(static_cast<std::size_t>(n), 0.0);
  double* s = sums.data();
  for (long l = 0; l < n; ++l) {
    const double* col = dbin + n * l;
    const double xl = x[l];
    long k = 0;
    for (; k + 8 <= n; k += 8) add_column<V8, M8, 8>(k, l, xl, col, s);
    for (; k + 4 <= n; k += 4) add_column<V4, M4, 4>(k, l, xl, col, s);
    for (; k < n; ++k)
      if (k != l) s[k] += xl / col[k];
  }
  for (long k = 0; k < n; ++k) dmix[k] = mixture_value(n, k, y, dbin, s[k]);
}

// Thermal-diffusion factor of the reduced temperature (piecewise linear; selects, not branches).
inline double fstar(double ts) {
  const double f2 = 0.015 + 0.3 * (ts - 1.0);
  const double f3 = 0.225 + 0.188 * (ts - 1.7);
  const double f4 = 0.375 + 0.097 * (ts - 2.5);
  const double f5 = 0.52 + 0.0264 * (ts - 4.0);
  double f = ts <= 6.5 ? f5 : 0.6;
  f = ts <= 4.0 ? f4 : f;
  f = ts <= 2.5 ? f3 : f;
  f = ts <= 1.7 ? f2 : f;
  return ts <= 1.0 ? 0.0 : f;
}

// Molar mass up to which a species takes part in the thermal diffusion of transport model
// `model` (models 2 to 4 have none).
double thermal_limit(int model) {
  if (model == transport_model::kLightSoret) return 0.015;
  if (model == transport_model::kAllSoret) return 1.0e10;
  return -1.0;
}

// The factors of S_i that depend on t alone: g(j) = F(T/sqrt(eps_i eps_j)) * (M_i - M_j).
void light_factors(int nspec, int i, double t, const double* epsk, const double* xmol, double* g) {
  for (int j = 0; j < nspec; ++j) g[j] = fstar(t / std::sqrt(epsk[i] * epsk[j])) * (xmol[i] - xmol[j]);
}

// S_i of the light-species thermal diffusion from its factors g: 0.5 * sum over j, in order, of
// g(j) * x(i) * x(j) / (M_i + M_j).
double light_sum(int nspec, int i, const double* g, const double* xmol, const double* x) {
  const double xi = x[i], mi = xmol[i];
  double s = 0.0;
  for (int j = 0; j < nspec; ++j) s += g[j] * xi * x[j] / (mi + xmol[j]);
  return 0.5 * s;
}

double sterm(int nspec, int i, double t, const double* epsk, const double* xmol, const double* x) {
  static std::vector<double> g;
  g.resize(static_cast<std::size_t>(nspec));
  light_factors(nspec, i, t, epsk, xmol, g.data());
  return light_sum(nspec, i, g.data(), xmol, x);
}

}  // namespace

void calvis(int nspec, const double* x, double t, const double* etafit, double& eta, int& ierr) {
  eta = mix(nspec, x, etafit, log_t(t));
  ierr = 0;
}

void callam(int nspec, const double* x, double t, const double* lamfit, double& lambda, int& ierr) {
  lambda = mix(nspec, x, lamfit, log_t_lam(t));
  ierr = 0;
}

void caldif(int nspec, const double* y, const double* x, double t, double p, const double* diffit, double* dmix,
            double* dbin, int& ierr) {
  const long n = nspec;
  const double lt = log_t(t);
  for (long i = 0; i < n; ++i) {
    for (long j = 0; j <= i; ++j) {
      const double d = fit(diffit + 4 * i + 4 * n * j, lt) / p;
      dbin[i + n * j] = d;
      dbin[j + n * i] = d;
    }
  }
  mixture_diffusion(nspec, y, x, dbin, dmix);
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

void trafit(int model, int nspec, double t, double p, const double* rspec, int iepsk, int ieta, int ixlam, int idif,
            const double* xmol, TransportFits& f) {
  const long n = nspec;
  f.model = model;
  f.nspec = nspec;
  // Thermal diffusion of the light species: the factors of S_i that depend on t alone.
  f.light.clear();
  const double mlim = thermal_limit(model);
  const double* epsk = rspec + (iepsk - 1);
  for (int i = 0; i < nspec; ++i)
    if (!(xmol[i] > mlim)) f.light.push_back(i);
  f.tdf.resize(f.light.size() * static_cast<std::size_t>(n));
  for (std::size_t m = 0; m < f.light.size(); ++m)
    light_factors(nspec, f.light[m], t, epsk, xmol, f.tdf.data() + m * static_cast<std::size_t>(n));
  fit_all(nspec, rspec + (ixlam - 1), log_t_lam(t), f.lam);
  const double lt = log_t(t);
  fit_all(nspec, rspec + (ieta - 1), lt, f.eta);
  if (model == transport_model::kUnityLewis) return;  // no binary diffusion
  f.dif.resize(static_cast<std::size_t>(n * n));
  const double* diffit = rspec + (idif - 1);
  double* d = f.dif.data();
  for (long i = 0; i < n; ++i) {
    for (long j = 0; j <= i; ++j) {
      const double dij = fit(diffit + 4 * i + 4 * n * j, lt) / p;
      d[i + n * j] = dij;
      d[j + n * i] = dij;
    }
  }
}

void difma(int model, int nspec, double p, double t, double rho, const double* y, const double* x, double xmbar,
           double cp, const double* v, double& lambda, double& eta, double* dmat, double* thd, double* thd2,
           double* fv, double& qt, double& q0, int lrw, double* rw, int& ierr, const double* xmol,
           const double* rspec, int iepsk, int ieta, int ixlam, int idif) {
  static TransportFits fits;
  trafit(model, nspec, t, p, rspec, iepsk, ieta, ixlam, idif, xmol, fits);
  difmaf(model, nspec, t, rho, y, x, xmbar, cp, v, lambda, eta, dmat, thd, thd2, fv, qt, q0, lrw, rw, ierr, xmol,
         fits);
}

void difmaf(int model, int nspec, double t, double rho, const double* y, const double* x, double xmbar,
            double cp, const double* v, double& lambda, double& eta, double* dmat, double* thd, double* thd2,
            double* fv, double& qt, double& q0, int lrw, double* rw, int& ierr, const double* xmol,
            const TransportFits& f) {
  const int n = nspec;
  if (lrw < 3 * n) {
    recio::write(units::kListing, "(' supplied work array (LRW=',I4,') smaller than needed',' array (',I4,')')", lrw,
                 3 * n);
    recio::write_list(units::kListing, "Error in DIFMA");
    recio::stop(recio::kExitFault);
  }
  ierr = 0;
  if (model < transport_model::kLightSoret || model > transport_model::kUnityLewis) {
    recio::write_list(units::kListing, "INFO=", model, " not yet available in DIFMAT");
    recio::write_list(units::kListing, "Error in DIFMA");
    recio::stop(recio::kExitFault);
  }
  if (f.model != model || f.nspec != nspec) {
    recio::write_list(units::kListing, "Species values of transport model", f.model, "and", f.nspec,
                      "species used for model", model, "and", nspec, "species");
    recio::write_list(units::kListing, "Error in DIFMA");
    recio::stop(recio::kExitFault);
  }
  const bool thermal = model == transport_model::kLightSoret || model == transport_model::kAllSoret;
  double* d = rw;
  double* vcopy = rw + n;
  double* kt = rw + 2 * n;
  lambda = mix(n, x, f.lam.data());
  eta = mix(n, x, f.eta.data());
  const long ln = n;
  if (model != transport_model::kUnityLewis) mixture_diffusion(n, y, x, f.dif.data(), d);
  if (model == transport_model::kEqualDiffusivities) {
    double dc = 0.0;
    for (int i = 0; i < n; ++i) dc += x[i] * d[i];
    for (int i = 0; i < n; ++i) d[i] = dc;
  } else if (model == transport_model::kUnityLewis) {
    for (int i = 0; i < n; ++i) d[i] = lambda / (rho * cp);
  }
  for (int i = 0; i < n; ++i) d[i] *= xmol[i] / xmbar;

  // DMAT = -rho * (diag(D) - Y D'), entry by entry (a zero D(j) leaves its column to the diagonal).
  const int one = 1;
  const double zero = 0.0;
  const double mrho = -rho;
  const int ld = std::max(n, 1);
  auto entry = [&](long i, long j) {
    double a = i == j ? d[j] : 0.0;
    if (d[j] != 0.0) a += y[i] * -d[j];
    return a * mrho;
  };
  if (dmat != nullptr) {
    for (long j = 0; j < ln; ++j) {
      double* col = dmat + ln * j;
      for (long i = 0; i < ln; ++i) col[i] = entry(i, j);
    }
  }

  if (thermal) {
    // Thermal-diffusion ratios as calthd gives them, from the factors of f.
    for (int i = 0; i < n; ++i) kt[i] = 0.0;
    for (std::size_t m = 0; m < f.light.size(); ++m) {
      const int i = f.light[m];
      const double s = light_sum(n, i, f.tdf.data() + m * static_cast<std::size_t>(n), xmol, x);
      if (std::fabs(1.0 - x[i]) >= 1.0e-10) kt[i] = s * (1.0 - y[i]) / (1.0 - x[i]);
    }
    const double rt = 1.0 / t;
    if (dmat != nullptr) {
      dgemv_("N", &n, &n, &rt, dmat, &ld, kt, &one, &zero, thd, &one, 1);
    } else {
      // THD = DMAT * KT / T over the columns of the light species only, the other ratios being
      // zero; each sum in the order of the full product.
      // entry(i, j) with its tests on j taken out of the loop over i.
      double* __restrict th = thd;
      const double* __restrict yr = y;
      for (long i = 0; i < ln; ++i) th[i] = 0.0;
      for (const int j : f.light) {
        const double tj = rt * kt[j];
        const double dj = d[j];
        if (dj != 0.0) {
          const double mdj = -dj;
          for (long i = 0; i < j; ++i) th[i] += tj * ((0.0 + yr[i] * mdj) * mrho);
          th[j] += tj * ((dj + yr[j] * mdj) * mrho);
          for (long i = j + 1; i < ln; ++i) th[i] += tj * ((0.0 + yr[i] * mdj) * mrho);
        } else {
          for (long i = 0; i < ln; ++i) th[i] += tj * ((i == j ? dj : 0.0) * mrho);
        }
      }
    }
  } else {
    for (int i = 0; i < n; ++i) thd[i] = 0.0;
  }
  for (int i = 0; i < n; ++i) thd2[i] = 0.0;

  const double plus1 = 1.0;
  std::copy_n(v, n, vcopy);
  if (fv != nullptr) dgemv_("T", &n, &n, &plus1, dmat, &ld, v, &one, &zero, fv, &one, 1);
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
