// Properties of the condensed (droplet) species.
#include "physchem/liquid.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "physchem/thermo.hpp"

namespace pub {

namespace {

// The liquid record of species i (1-based), read by field number.
class Rec {
 public:
  // Keeps a pointer into the caller's table, not a copy, so liq must outlive the Rec. Species 2
  // starts at liq[24], and its field 8 is liq[31].
  Rec(const double* liq, int i) : r_(liq + 24 * static_cast<std::ptrdiff_t>(i - 1)) {}
  double operator()(int f) const { return r_[f - 1]; }
  // Codes are stored as doubles, so rounding rather than truncating keeps a 3.9999 at 4.
  int code() const { return static_cast<int>(std::lround(r_[0])); }
  double volch() const { return r_[1]; }
  double wafsrk() const { return r_[2]; }
  double waf() const { return r_[3]; }
  double pcrit() const { return r_[4]; }
  double tcrit() const { return r_[5]; }
  double tboil() const { return r_[6]; }

 private:
  const double* r_;
};

// Mole fractions x(i) = w(i) * xmbar / xmol(i).
std::vector<double> mole_fractions(int nspec, const double* w, const double* xmol) {
  double xmbar = 0.0;
  calxmo(nspec, w, xmol, xmbar);
  std::vector<double> x(nspec);
  for (int i = 0; i < nspec; ++i) x[i] = w[i] * xmbar / xmol[i];
  return x;
}

}  // namespace

int wpvp(int nspec, const double* w, const double* xmol, double t, const double* liq, double* pv, double& pvmix) {
  for (int i = 1; i <= nspec; ++i) {
    const Rec r(liq, i);
    // This branch needs no critical temperature and so has no limit on t; the constants themselves
    // must yield Pa, since no conversion follows.
    if (r.code() > 4) {
      pv[i - 1] = std::exp(r(8) - r(9) / (t + r(10)));
      continue;
    }
    double tr = t / r.tcrit();
    double tau = 1.0 - tr, tau3 = tau * tau * tau, tau6 = tau3 * tau3;
    // From the critical temperature upward tau is zero or negative, and its power 1.5 would be NaN
    // below zero. The whole set is replaced by its values at tr = 0.95 (0.05 cubed is 1.25e-4,
    // squared again 1.5625e-8), so the pressure no longer depends on t. All four must change
    // together.
    if (t >= r.tcrit()) {
      tau = 0.05;
      tau3 = 1.25e-4;
      tau6 = 1.5625e-8;
      tr = 0.95;
    }
    const double lnp = (r(8) * tau + r(9) * std::pow(tau, 1.5) + r(10) * tau3 + r(11) * tau6) / tr;
    // The critical pressure is in bar; the factor 1.0e5 makes the result Pa.
    pv[i - 1] = r.pcrit() * 1.0e5 * std::exp(lnp);
  }
  const std::vector<double> x = mole_fractions(nspec, w, xmol);
  pvmix = 0.0;
  for (int i = 0; i < nspec; ++i) pvmix += x[i] * pv[i];
  return 0;
}

// Works in two steps: the saturated molar volume vs at t, then its compression from the vapour
// pressure ps to p. The fractional powers of tau need t no higher than the critical temperature
// for codes up to 9.
double dspepa(int i, int /*nspec*/, const double* xmol, double t, double ps, double p, const double* liq) {
  const Rec r(liq, i);
  // For these codes the density is a straight line in t: field 3 is the slope and field 2 the
  // value at t = 0. Pressure plays no part, and the accessor names describe the fields of the
  // other codes.
  if (r.code() > 9) return r.wafsrk() * t + r.volch();
  const double w = r.wafsrk();
  const double tr = t / r.tcrit();
  const double tau = 1.0 - tr;
  const double t13 = std::pow(tau, 1.0 / 3.0), t23 = std::pow(tau, 2.0 / 3.0), t43 = std::pow(tau, 4.0 / 3.0);
  const double v0 = 1.0 - 1.52816 * t13 + 1.43907 * t23 - 0.81446 * tau + 0.190454 * t43;
  // The offset in 1.00001 keeps the divisor from being zero at exactly tr = 1.
  const double vd = (-0.296123 + 0.386914 * tr - 0.0427258 * tr * tr - 0.0480645 * tr * tr * tr) / (tr - 1.00001);
  const double vs = r.volch() * v0 * (1.0 - w * vd);
  const double e = std::exp(4.79594 + 0.250047 * w + 1.14188 * w * w);
  const double beta = r.pcrit() * 1.0e5 * (-1.0 - 9.070217 * t13 + 62.45326 * t23 - 135.1102 * tau + e * t43);
  const double c = 0.0861488 + 0.0344483 * w;
  // At p = ps the logarithm is 0 and v equals vs; a higher p makes it positive, which shrinks v
  // and raises the density.
  const double v = vs * (1.0 - c * std::log((beta + p) / (beta + ps)));
  return 1000.0 * xmol[i - 1] / v;
}

int deltho(int nspec, const double* xmol, double t, const double* w, const double* pv, double p, const double* liq,
           double* rhoi, double& rhomix) {
  // Sums the volume of 1 kg of mixture, the species volumes being additive. Equal masses at 800
  // and 1000 kg/m^3 give 0.000625 + 0.0005 = 0.001125 m^3, hence 888.9 kg/m^3. The pv passed in
  // must belong to the same t.
  double s = 0.0;
  for (int i = 1; i <= nspec; ++i) {
    rhoi[i - 1] = dspepa(i, nspec, xmol, t, pv[i - 1], p, liq);
    s += w[i - 1] / rhoi[i - 1];
  }
  rhomix = 1.0 / s;
  return 0;
}

int cpipa(int nspec, const double* xmol, double t, const double* liq, double* cpl) {
  for (int i = 1; i <= nspec; ++i) {
    const Rec r(liq, i);
    const double cp0 = r(12) + r(13) * t + r(14) * t * t + r(15) * t * t * t;
    if (r.code() > 9) {
      cpl[i - 1] = cp0;
      continue;
    }
    // The polynomial is a molar value here, and the added term turns it into that of the liquid
    // before the division by the molar mass. The term grows without bound as t nears the critical
    // temperature, so t must stay below it.
    const double tr = t / r.tcrit();
    const double cp = cp0 + rliq * (1.45 + 0.45 / (1.0 - tr) +
                                    0.25 * r.waf() *
                                        (17.11 + 25.2 * std::pow(1.0 - tr, 1.0 / 3.0) / tr + 1.742 / (1.0 - tr)));
    cpl[i - 1] = cp / xmol[i - 1];
  }
  return 0;
}

int hivapa(int nspec, const double* xmol, double t, const double* liq, double* hv) {
  for (int i = 1; i <= nspec; ++i) {
    const Rec r(liq, i);
    const double tc = r.tcrit();
    // Above the critical temperature tr is held at 0.99, which keeps the base of the powers below
    // positive: t = 700 with tc = 650 gives 1.077 and so 0.99.
    const double tr = t / tc > 1.0 ? 0.99 : t / tc;
    double dhv = 0.0;
    if (r.code() < 10) {
      const double tb = r.tboil();
      const double tbr = tb / tc;
      // dhb is the molar heat at the boiling point. The power below scales it to t: at t = tb the
      // ratio is 1 and dhv equals dhb, and it falls as t approaches tc.
      const double dhb = 9.08756269 * tc * tbr * (std::log(r.pcrit()) - 1.013) / (0.93 - tbr);
      const double n = std::pow(0.00264 * dhb / (rliq * tb) + 0.8794, 10);
      dhv = dhb * std::pow((1.0 - tr) / (1.0 - tbr), n);
    } else {
      dhv = r(23) * std::pow(1.0 - tr, r(24));
    }
    hv[i - 1] = -dhv / xmol[i - 1];
  }
  return 0;
}

int calvispa(int nspec, const double* xmol, const double* rhoi, double t, const double* liq, double* etal) {
  for (int i = 1; i <= nspec; ++i) {
    const Rec r(liq, i);
    if (r.code() == 4) {
      // Depends on t alone: at 298 K the exponent is about -0.093 and the value about 0.911.
      etal[i - 1] = std::exp(-24.71 + 4209.0 / t + 0.04527 * t - 3.376e-5 * t * t);
      continue;
    }
    const double tc = r.tcrit(), om = r.waf(), m = 1000.0 * xmol[i - 1];
    const double tr = t / tc;
    // The hot range uses only critical data and the acentric factor; the densities rhoi matter
    // only below tr = 0.75.
    if (tr >= 0.75) {
      const double xi = std::pow(tc / (m * m * m * std::pow(r.pcrit(), 4)), 1.0 / 6.0);
      etal[i - 1] =
          ((2.648 - 3.725 * tr + 1.309 * tr * tr) + om * (7.425 - 13.39 * tr + 5.933 * tr * tr)) * 1.0e-3 / (0.176 * xi);
      continue;
    }
    const double vc = r(20);
    const double ts = 1.2593 * tr;
    const double omega =
        1.16145 * std::pow(ts, -0.14874) + 0.52487 * std::exp(-0.7732 * ts) + 2.16178 * std::exp(-2.43787 * ts);
    const double mur = 131.3 * r(21) / std::sqrt(vc * tc);
    const double fc = 1.0 - 0.2756 * om + 0.059035 * std::pow(mur, 4) + r(22);
    // Dimensionless density: rhoi/xmol is mol/m^3, 1.0e-6 makes it mol/cm^3, and vc is in
    // cm^3/mol. It must lie strictly between 0 and 1, because g1 divides by a power of 1 - y and
    // g2 by y.
    const double y = (rhoi[i - 1] * 1.0e-6 / xmol[i - 1]) * vc / 6.0;
    const double g1 = (1.0 - 0.5 * y) / std::pow(1.0 - y, 3);
    const double e1 = 17.45 + 34.063 * om, e2 = -0.0009611 + 0.007235 * om, e3 = 51.043 + 169.46 * om;
    const double e4 = -0.6059 + 71.174 * om, e5 = 21.382 - 2.11 * om, e6 = 4.668 - 39.941 * om;
    const double e7 = 3.762 + 56.623 * om, e8 = 1.004 + 3.14 * om, e9 = -0.07774 - 3.584 * om;
    const double e10 = 0.3175 + 1.16 * om;
    const double g2 =
        (e1 * (1.0 - std::exp(-e4 * y)) / y + e2 * g1 * std::exp(e5 * y) + e3 * g1) / (e1 * e4 + e2 + e3);
    const double etass = e7 * y * y * g2 * std::exp(e8 + e9 / ts + e10 / (ts * ts));
    const double etas = std::sqrt(ts) / omega * fc * (1.0 / g2 + e6 * y) + etass;
    etal[i - 1] = 36.344 * etas * std::sqrt(m * tc) / std::pow(vc, 2.0 / 3.0) * 1.0e-4;
  }
  return 0;
}

int theconpa(int nspec, const double* xmol, const double* w, const double* rhoi, double t, double p,
             const double* liq, double& laml) {
  std::vector<double> lam(nspec), phi(nspec);
  for (int i = 1; i <= nspec; ++i) {
    const Rec r(liq, i);
    if (r.code() == 4) {
      lam[i - 1] = r(16) + r(17) * t + r(18) * t * t;
      continue;
    }
    const double m = 1000.0 * xmol[i - 1];
    // Only codes 1, 3 and 5 have a pressure term; for others wp stays 0 and the conductivity is
    // independent of p.
    double wp = 0.0;
    if (r.code() == 1 || r.code() == 5) wp = 0.0673 / std::pow(m, 0.84);
    if (r.code() == 3) wp = 102.5 / std::pow(m, 2.4);
    const double tr = t / r.tcrit();
    lam[i - 1] = (wp * p / (r.pcrit() * 1.0e5) +
                  r(16) * std::pow(r.tboil(), r(17)) / (std::pow(m, r(18)) * std::pow(r.tcrit(), r(19)))) *
                 std::pow(1.0 - tr, 0.38) / std::pow(tr, 1.0 / 6.0);
  }
  const std::vector<double> x = mole_fractions(nspec, w, xmol);
  double sv = 0.0;
  for (int i = 0; i < nspec; ++i) {
    // Molar volume times mole fraction; divided by the sum sv, these become volume fractions
    // adding up to 1.
    phi[i] = x[i] * xmol[i] / rhoi[i];
    sv += phi[i];
  }
  for (double& f : phi) f /= sv;
  laml = 0.0;
  for (int j = 0; j < nspec; ++j)
    for (int k = 0; k < nspec; ++k) laml += phi[j] * phi[k] * 2.0 / (1.0 / lam[j] + 1.0 / lam[k]);
  return 0;
}

int xdipa(int nspec, const double* xmol, const double* w, const double* rhoi, double t, const double* pv, double p,
          const double* liq, double* dl) {
  const std::size_t n = static_cast<std::size_t>(nspec);
  std::vector<double> eta(n), vb(n), vs(n), sig(n);
  // The viscosities come first because d0 divides by that of the solvent.
  calvispa(nspec, xmol, rhoi, t, liq, eta.data());
  for (int i = 1; i <= nspec; ++i) {
    const Rec r(liq, i);
    const double tb = r.tboil(), tc = r.tcrit(), pc = r.pcrit();
    vb[i - 1] = xmol[i - 1] / dspepa(i, nspec, xmol, tb, pv[i - 1], p, liq) * 1.0e6;
    // vs is the volume of a species as solute, vb as solvent; code 4 has a fixed solute volume but
    // keeps its computed vb.
    vs[i - 1] = r.code() == 4 ? 37.4 : vb[i - 1];
    const double tbr = tb / tc;
    const double alpha = 0.9076 * (1.0 + tbr * std::log(pc / 1.013) / (1.0 - tbr));
    // The single-precision constant is widened deliberately by the cast; writing 0.132 as a double
    // would shift the results slightly.
    sig[i - 1] = (static_cast<double>(0.132f) * alpha - 0.278) * std::pow(pc, 2.0 / 3.0) * std::pow(tc, 1.0 / 3.0) *
                 std::pow(1.0 - tbr, 11.0 / 9.0);
  }
  // Infinite-dilution value of the pair (i, j), 1-based.
  auto d0 = [&](int i, int j) {
    if (i == j) return 0.0;
    // Here i is the solute and j the solvent, so the arguments are not interchangeable. The last
    // factor turns cm^2/s into m^2/s.
    return 8.93e-8 * std::pow(vb[j - 1], 0.267) / std::pow(vs[i - 1], 0.433) * t / eta[j - 1] *
           std::pow(sig[j - 1] / sig[i - 1], 0.15) * 1.0e-4;
  };
  const std::vector<double> x = mole_fractions(nspec, w, xmol);
  // Concentration-dependent value of the pair (i, j).
  auto dc = [&](int i, int j) {
    const double xi = x[i - 1], xj = x[j - 1];
    // Interpolates geometrically between the two dilute limits: as xj nears 1 the result tends to
    // d0(i, j), as xi nears 1 to d0(j, i). Fractions outside 0 to 1 take one limit directly, which
    // avoids extrapolating with the exponents.
    if (xi >= 0.0 && xi < 1.0 && xj >= 0.0 && xj < 1.0) return std::pow(d0(i, j), xj) * std::pow(d0(j, i), xi);
    if (xi >= 1.0 || xj < 0.0) return d0(j, i);
    return d0(i, j);
  };
  for (int i = 1; i <= nspec; ++i) {
    double s = 0.0;
    for (int j = 1; j <= nspec; ++j)
      if (j != i) s += x[j - 1] / dc(j, i);
    // With two species 1 - x(1) is x(2), so the formula reduces to the pair value, the same for
    // both.
    dl[i - 1] = (1.0 - x[i - 1]) / s;
  }
  return 0;
}

}  // namespace pub
