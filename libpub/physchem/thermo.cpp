// Thermodynamic functions of the two-range seven-coefficient polynomials.
#include "physchem/thermo.hpp"

#include <cmath>
#include <span>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

// Evaluates heat capacity, enthalpy and entropy from two-range polynomials and builds gas state
// conversions on them. calhcp supplies the species values; calt iterates on it to find a
// temperature from an enthalpy; xcihpw uses both, with the ideal gas law, to pass between state
// variables and concentrations. trassp and orassp wrap xcihpw for a packed state vector and a
// packed species array, part of which serves as output space. The units of the results follow from
// the coefficients and weights passed in, so these must match.
constexpr double kTguess = 1700.0;
// The loop in calt counts from 0 to this value inclusive, so it allows 61 evaluations.
constexpr int kItmax = 60;
constexpr double kRtol = 1.0e-7;

// Two doubles operated on lane by lane.
using Pair = double __attribute__((vector_size(16)));

// Coefficient of the range below tr(2) (wl = 1) or above it (wl = 0): both sets weighted by
// 0/1, so that the polynomials have no branch.
template <class V>
inline V weighted(V wl, V lo, V up) {
  // Both sets enter the arithmetic, so the unused one must be finite too: 0 times infinity would
  // give NaN.
  const V wh = 1.0 - wl;
  return wl * lo + wh * up;
}

// cp and h of the seven-coefficient polynomial a(1..6) at t.
template <class V>
inline void species_values(const V* a, double t, V& cp, V& h) {
  cp = a[0] + t * (a[1] + t * (a[2] + t * (a[3] + t * a[4])));
  // The integral of cp over t plus the constant a[5]. With a = (2, 4, 0, 0, 0, 10) and t = 3, cp
  // is 14 and h is 10 + 3*(2 + 6) = 34.
  h = a[5] + t * (a[0] + t * (a[1] / 2.0 + t * (a[2] / 3.0 + t * (a[3] / 4.0 + t * a[4] / 5.0))));
}

}  // namespace

void calxmo(int nspec, const double* w, const double* xmol, double& xmbar) {
  double s = 0.0;
  // A harmonic mean: equal masses of molar mass 2 and 6 give 1/(0.25 + 0.0833) = 3, not 4.
  for (int i = 0; i < nspec; ++i) s += w[i] / xmol[i];
  xmbar = 1.0 / s;
}

void calxci(int nspec, const double* w, double rho, const double* xmol, double xmbar, double& ctot, double* c,
            double* x) {
  ctot = rho / xmbar;
  for (int i = 0; i < nspec; ++i) {
    // xmbar has to belong to the same w, as from calxmo; otherwise the mole fractions do not sum
    // to 1.
    x[i] = w[i] * xmbar / xmol[i];
    c[i] = ctot * x[i];
  }
}

void calhcp(int nspec, const double* w, double t, const double* thcoef, const double* thtemp, double* cpi,
            double& cpmix, double* hi, int& noutr) {
  int out = 0;
  for (int k = 0; k < nspec; ++k) {
    const double* tr = thtemp + 3 * k;
    // With limits 300, 1000 and 3000, t = 300 counts as inside and t = 3000 as outside. Such a
    // species is only counted; its values are still computed below.
    if (t < tr[0] || (t >= tr[1] && t >= tr[2])) ++out;
  }
  noutr = out;
  // Two species at a time, one in each lane; the lanes take the operations of one species.
  int k = 0;
  for (; k + 1 < nspec; k += 2) {
    const double* lo = thcoef + 7 * k;
    const double* up = lo + 7 * nspec;
    // The two entries are the switch temperatures of species k and k+1, so each lane picks its own
    // range.
    const Pair wl = Pair{t, t} <= Pair{thtemp[3 * k + 1], thtemp[3 * k + 4]} ? Pair{1.0, 1.0} : Pair{0.0, 0.0};
    Pair a[6];
    for (int j = 0; j < 6; ++j) a[j] = weighted(wl, Pair{lo[j], lo[j + 7]}, Pair{up[j], up[j + 7]});
    Pair c, h;
    species_values(a, t, c, h);
    cpi[k] = c[0];
    cpi[k + 1] = c[1];
    hi[k] = h[0];
    hi[k + 1] = h[1];
  }
  // Handles the last species of an odd count. It must keep the same operations as the lanes, so
  // that a species' values do not depend on its place in the list.
  for (; k < nspec; ++k) {
    const double* lo = thcoef + 7 * k;
    const double* up = lo + 7 * nspec;
    const double wl = t <= thtemp[3 * k + 1] ? 1.0 : 0.0;
    double a[6];
    for (int j = 0; j < 6; ++j) a[j] = weighted(wl, lo[j], up[j]);
    species_values(a, t, cpi[k], hi[k]);
  }
  double sum = 0.0;
  for (int k = 0; k < nspec; ++k) sum += w[k] * cpi[k];
  cpmix = sum;
}

void calhsi(int nspec, int k, double t, const double* thcoef, const double* thtemp, double& hk, double& sk) {
  calhsi(nspec, k, t, std::log(t), thcoef, thtemp, hk, sk);
}

void calhsi(int nspec, int k, double t, double logt, const double* thcoef, const double* thtemp, double& hk,
            double& sk) {
  // k counts from 1 here, unlike the loop index in calhcp.
  const double* tr = thtemp + 3 * (k - 1);
  const double* a = t <= tr[1] ? thcoef + 7 * (k - 1) : thcoef + 7 * nspec + 7 * (k - 1);
  hk = a[5] + t * (a[0] + t * (a[1] / 2.0 + t * (a[2] / 3.0 + t * (a[3] / 4.0 + t * a[4] / 5.0))));
  // No pressure or mixing term is included, and logt must be the logarithm of this same t.
  sk = a[6] + a[0] * logt + t * (a[1] + t * (a[2] / 2.0 + t * (a[3] / 3.0 + t * a[4] / 4.0)));
}

void calt(int nspec, double hmix, const double* w, const double* thcoef, const double* thtemp, double* hi,
          double* cpi, double& cpmix, double& t, int nout, int& ierr) {
  ierr = 0;
  // The iteration starts from the fixed guess; the incoming t is not read.
  double tn = kTguess;
  const std::span<const double> ws(w, nspec);
  for (int m = 0; m <= kItmax; ++m) {
    int noutr = 0;
    calhcp(nspec, w, tn, thcoef, thtemp, cpi, cpmix, hi, noutr);
    // calhcp counts species regardless of weight, so even one with w = 0 that is out of range ends
    // the iteration.
    if (noutr > 0) {
      recio::write(nout, "(' ',' Calculation of enthalpies failed in CALT, TOLD=',1PE9.2,/,'  wi=',5(1PE9.2,2x))",
                   tn, ws);
      ierr = 2;
      t = kTguess;
      return;
    }
    double h = 0.0;
    for (int k = 0; k < nspec; ++k) h += w[k] * hi[k];
    // Newton step with cpmix as the slope of h, since w is fixed. An enthalpy 1000 too low at
    // cpmix = 50 raises the temperature by 20.
    const double tnew = tn + (hmix - h) / cpmix;
    if (std::fabs(tnew - tn) < kRtol * tnew) {
      // hi, cpi and cpmix stay those of tn, the temperature one step before the returned t.
      t = tnew;
      return;
    }
    tn = tnew;
  }
  recio::write(nout, "(' ',' Newton iteration did not converge in CALT',/,'  wi=',5(1PE9.2,2x))", ws);
  ierr = 1;
  t = kTguess;
}

void xcihpw(int job, int nspec, double& t, double& ctot, double* c, double& rho, double& h, double& p, double* z,
            const double* xmol, const double* thcoef, const double* thtemp, double* hi, double& cp, double* cpi,
            int& ierr) {
  ierr = 0;
  if (job == 0) return;
  if (job > 8) {
    ierr = 9;
    return;
  }
  if (job > 0) {
    // Jobs 1 to 4 give h and 5 to 8 give T; odd jobs add p, even ones rho; 3, 4, 7 and 8 hold mass
    // fractions, the others moles per kg. In both cases s becomes moles per kg.
    const bool massfr = job == 3 || job == 4 || job == 7 || job == 8;
    const bool hgiven = job <= 4;
    const bool pgiven = job % 2 == 1;
    // Mole fractions into c; xm is the mean molar mass.
    double s = 0.0;
    if (massfr) {
      for (int i = 0; i < nspec; ++i) s += z[i] / xmol[i];
    } else {
      for (int i = 0; i < nspec; ++i) s += z[i];
    }
    const double xm = 1.0 / s;
    for (int i = 0; i < nspec; ++i) c[i] = massfr ? z[i] * xm / xmol[i] : z[i] * xm;
    bool failed = false;
    if (hgiven) {
      // c holds mole fractions at this stage, so h per kg times kg/mol gives the molar enthalpy
      // calt compares with.
      const double hm = h * xm;
      int ie = 0;
      calt(nspec, hm, c, thcoef, thtemp, hi, cpi, cp, t, units::kListing, ie);
      if (ie != 0) {
        calt(nspec, hm, c, thcoef, thtemp, hi, cpi, cp, t, units::kListing, ie);
        if (ie != 0) {
          // Replaces the guess left by calt. The code below still divides by t, so the mark is
          // nonzero.
          t = 0.1;
          failed = true;
        }
      }
    } else {
      int noutr = 0;
      calhcp(nspec, c, t, thcoef, thtemp, cpi, cp, hi, noutr);
      // A given temperature outside the limits only sets the status; the rest of the state is
      // still computed.
      if (noutr > 0) failed = true;
      double hm = 0.0;
      for (int i = 0; i < nspec; ++i) hm += c[i] * hi[i];
      h = hm / xm;
    }
    if (pgiven) {
      ctot = p / (rgas * t);
      rho = ctot * xm;
    } else {
      ctot = rho / xm;
      p = ctot * rgas * t;
    }
    // Only now do the mole fractions become concentrations; the enthalpy work above needs them
    // unscaled.
    for (int i = 0; i < nspec; ++i) c[i] *= ctot;
    if (failed) ierr = 1;
    return;
  }
  // Inverse: T and concentrations given.
  ctot = 0.0;
  for (int i = 0; i < nspec; ++i) ctot += c[i];
  p = ctot * rgas * t;
  int noutr = 0;
  double cpmix = 0.0;
  calhcp(nspec, c, t, thcoef, thtemp, cpi, cpmix, hi, noutr);
  // On this exit ctot and p are already set, while rho, h, cp and z keep their earlier values.
  if (noutr > 0) {
    ierr = 1;
    return;
  }
  rho = 0.0;
  for (int i = 0; i < nspec; ++i) rho += c[i] * xmol[i];
  const int aj = -job;
  if (aj == 1 || aj == 2 || aj == 5 || aj == 6) {
    for (int i = 0; i < nspec; ++i) z[i] = c[i] / rho;
  } else if (aj == 3 || aj == 4 || aj == 7 || aj == 8) {
    for (int i = 0; i < nspec; ++i) z[i] = xmol[i] * c[i] / rho;
  } else {
    ierr = 9;
    return;
  }
  double hs = 0.0;
  // Concentrations are the weights here, so the sums are per volume, and dividing by rho makes
  // them per kg.
  for (int i = 0; i < nspec; ++i) hs += c[i] * hi[i];
  h = hs / rho;
  cp = cpmix / rho;
}

namespace {

// The conversion shared by trassp and orassp; returns the mass-specific heat capacity.
double convert(int job, double* psi, int nspec, double& t, double& ctot, double* c, double& rho, double& h,
               double& p, double* spdat, int& ierr) {
  // Forward jobs unpack their two given variables; xcihpw computes the other ones. An inverse job
  // takes nothing from psi, whose composition part xcihpw fills.
  switch (job) {
    case 1:
    case 3:
      h = psi[0];
      p = psi[1];
      break;
    case 2:
    case 4:
      h = psi[0];
      rho = psi[1];
      break;
    case 5:
    case 7:
      t = psi[0];
      p = psi[1];
      break;
    case 6:
    case 8:
      t = psi[0];
      rho = psi[1];
      break;
    default:
      break;
  }
  const int n = nspec;
  double cp = 0.0;
  // spdat holds n molar masses, 14n coefficients, 3n temperatures, then n enthalpies and n heat
  // capacities written by the call.
  xcihpw(job, nspec, t, ctot, c, rho, h, p, psi + 2, spdat, spdat + n, spdat + 15 * n, spdat + 18 * n,
         cp, spdat + 19 * n, ierr);
  // A forward job returns cp per mole; rho/ctot is the mean molar mass. 30 J/(mol K) at 0.03
  // kg/mol gives 1000 J/(kg K).
  if (ctot != 0.0 && rho != 0.0) cp /= rho / ctot;
  return cp;
}

// The first two state words of an inverse job -1..-maxinv: (h, p), (h, rho), (T, p), (T, rho).
// False for a job that is neither such an inverse nor a forward job 1..8.
bool store_state(int job, double* psi, double t, double rho, double h, double p, int maxinv) {
  // psi is input for a forward job and stays as it is. Job 0 falls through to false, which the
  // callers turn into ierr = 9.
  if (job >= 1 && job <= 8) return true;
  if (job > -1 || job < -maxinv) return false;
  const int k = -job;
  psi[0] = k <= 4 ? h : t;
  psi[1] = (k % 2 == 1) ? p : rho;
  return true;
}

}  // namespace

void trassp(int job, int nv, double* psi, int nspec, double& t, double& ctot, double* c, double& rho, double& h,
            double& p, double* spdat, int& ierr, int ider, double* djac, int ldj, double* dv1, double* dv2) {
  const double cpm = convert(job, psi, nspec, t, ctot, c, rho, h, p, spdat, ierr);
  if (!store_state(job, psi, t, rho, h, p, 6)) ierr = 9;
  if (ider == 0) return;

  // Derivatives with respect to psi (forward jobs only; the outputs stay zero otherwise).
  for (int j = 0; j < nv; ++j) {
    // Columns follow psi and rows the species, so nv must be at least nspec + 2 and ldj at least
    // nspec.
    for (int i = 0; i < ldj; ++i) djac[i + static_cast<long>(j) * ldj] = 0.0;
    dv1[j] = 0.0;
    dv2[j] = 0.0;
  }
  if (job < 1 || job > 8 || ctot == 0.0) return;
  const int n = nspec;
  const double* xmol = spdat;
  const double* hi = spdat + 18 * n;
  const bool massfr = job == 3 || job == 4 || job == 7 || job == 8;
  const bool hgiven = job <= 4;
  const bool pgiven = job % 2 == 1;
  const double xm = rho / ctot;
  // g(i): d(sum of moles per kg)/d psi(2+i); hm(i): enthalpy per unit of psi(2+i).
  auto g = [&](int i) { return massfr ? 1.0 / xmol[i] : 1.0; };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double xi = c[i] / ctot;
      // Quotient rule on x(i) = moles of i over total moles, with xm as one over that total. Each
      // column sums to zero over the species, since the fractions keep the sum 1.
      djac[i + static_cast<long>(j + 2) * ldj] = ((i == j ? 1.0 : 0.0) - xi) * xm * g(j);
    }
  }
  if (hgiven) {
    dv1[0] = 1.0 / cpm;
    // At fixed h, added species i must be heated from the mixture's own energy, hence the minus
    // sign. dv1[1] stays zero, as T does not depend on p or rho here.
    for (int i = 0; i < n; ++i) dv1[2 + i] = -hi[i] * g(i) / cpm;
  } else {
    dv1[0] = 1.0;
  }
  if (pgiven) {
    dv2[1] = 1.0;
  } else {
    // p = rho * rgas * T * sum of moles per kg.
    dv2[0] = p / t * dv1[0];
    dv2[1] = p / rho;
    // The first term is the direct effect of more moles, the second the effect through T. dv1 must
    // therefore be complete; it is zero here when T is given.
    for (int i = 0; i < n; ++i) dv2[2 + i] = rho * rgas * t * g(i) + p / t * dv1[2 + i];
  }
}

void orassp(int job, double* psi, int nspec, double& t, double& ctot, double* c, double& rho, double& h, double& p,
            double* spdat, int& ierr) {
  convert(job, psi, nspec, t, ctot, c, rho, h, p, spdat, ierr);
  if (!store_state(job, psi, t, rho, h, p, 4)) ierr = 9;
}

}  // namespace pub
