// Liquid properties at the points of the droplet interior.
#include "equations/tqrcop.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "blocks/blocks.hpp"
#include "physchem/blocks.hpp"
#include "physchem/liquid.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

// Words of a liquid record that the droplet routines read themselves.
constexpr int kCode = 1;  // correlation code: below 100 correlations, else polynomials
constexpr int kRho0 = 2;  // polynomial mode: density rho0 + rho1*T
constexpr int kRho1 = 3;
constexpr int kTcrit = 6;      // critical temperature (K)
constexpr int kPolyLow = 8;    // polynomial mode: six coefficients below the switch temperature
constexpr int kPolyHigh = 15;  // and above it
constexpr int kTswitch = 21;
constexpr int kLambda = 22;  // polynomial mode: conductivity
constexpr int kH0 = 11;      // code 11: enthalpy h0 + c1*T + c2*T^2/2 + c3*T^3/3 + c4*T^4/4
constexpr int kC1 = 12;
// Code of the species' own enthalpy polynomial, and the first code of the polynomial mode.
constexpr int kOwnEnthalpy = 11;
constexpr int kPolynomialMode = 100;
// Limits of the correlation temperature.
constexpr double kTmin = 200.0;
constexpr double kCritFraction = 0.95;

double field(int i, int word) { return pub::liqdata.record(i)[word - 1]; }
int code(int i) { return static_cast<int>(std::lround(field(i, kCode))); }

// cp and h of the one-species polynomial set lo (below tswitch) and hi (above), six
// coefficients each, through the seven-coefficient form of calhcp.
void polynomial(const double* lo, const double* hi, double tlow, double tswitch, double thigh, double t, double& cp,
                double& h) {
  std::array<double, 14> coef{};
  std::copy(lo, lo + 6, coef.begin());
  std::copy(hi, hi + 6, coef.begin() + 7);
  const std::array<double, 3> range = {tlow, tswitch, thigh};
  const double one = 1.0;
  int nout = 0;
  double cpmix = 0.0;
  pub::calhcp(1, &one, t, coef.data(), range.data(), &cp, cpmix, &h, nout);
}

}  // namespace

void tqrcor(int nspecp, int nspec, const double* xmolp, double pamb, double t, const double* w, double& rhol, double* d,
            double& lambda, double* cp, double* h, int& ifcn) {
  const auto n = static_cast<std::size_t>(nspecp);
  const double* liq = pub::liqdata.liq.data();

  if (code(1) >= kPolynomialMode) {
    // Every species takes the polynomials of the first one.
    rhol = field(1, kRho0) + field(1, kRho1) * t;
    const double* rec = pub::liqdata.record(1);
    for (std::size_t i = 0; i < n; ++i) {
      polynomial(rec + kPolyLow - 1, rec + kPolyHigh - 1, 300.0, field(1, kTswitch), 5000.0, t, cp[i], h[i]);
      d[i] = 0.0;
    }
    lambda = field(1, kLambda);
    return;
  }

  // Correlation temperature: below every critical temperature and not below 200 K.
  double tc = t;
  for (int i = 1; i <= nspecp; ++i) {
    if (tc >= field(i, kTcrit)) {
      tc = kCritFraction * field(i, kTcrit);
    } else if (tc < kTmin) {
      tc = kTmin;
    }
  }

  std::vector<double> psat(n), rhoi(n), hv(n);
  double pv = 0.0;
  pub::wpvp(nspecp, w, xmolp, tc, liq, psat.data(), pv);
  if (pamb < pv) {
    recio::write(units::kListing,
                 "('WARNING - vapor pressure > ambient pressure in TQRCOR',/,1PE10.3,' > ',1PE10.3,' T = ',1PE10.3,"
                 "' TCOR = ',1PE10.3)",
                 pv, pamb, t, tc);
    ifcn = 9;
    for (double& p : psat) p *= kBelowAmbient * pamb / pv;
    pv = kBelowAmbient * pamb;
  }
  pub::deltho(nspecp, xmolp, tc, w, psat.data(), pamb, liq, rhoi.data(), rhol);
  pub::cpipa(nspecp, xmolp, tc, liq, cp);
  pub::theconpa(nspecp, xmolp, w, rhoi.data(), tc, pamb, liq, lambda);
  if (nspecp == 1) {
    d[0] = 0.0;
  } else {
    pub::xdipa(nspecp, xmolp, w, rhoi.data(), tc, psat.data(), pamb, liq, d);
  }
  pub::hivapa(nspecp, xmolp, tc, liq, hv.data());

  // Gas enthalpies at the temperature itself.
  const auto& rs = pub::brspec;
  std::vector<double> hg(static_cast<std::size_t>(nspec)), cpg(hg.size()), wzero(hg.size(), 0.0);
  double cpmix = 0.0;
  int nout = 0;
  pub::calhcp(nspec, wzero.data(), t, rs.rspec.data() + (rs.itherm - 1), rs.rspec.data() + (rs.itemp - 1), cpg.data(),
              cpmix, hg.data(), nout);

  for (int i = 1; i <= nspecp; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (code(i) == kOwnEnthalpy) {
      // One coefficient set, taken on both sides of its 1000 K switch.
      const double* rec = pub::liqdata.record(i);
      const std::array<double, 6> c = {rec[kC1 - 1], rec[kC1], rec[kC1 + 1], rec[kC1 + 2], 0.0, rec[kH0 - 1]};
      double cpk = 0.0;
      polynomial(c.data(), c.data(), 300.0, 1000.0, 1000.0, t, cpk, h[k]);
      continue;
    }
    h[k] = hv[k];
    for (int g = 1; g <= nspec; ++g)
      if (parin.species(g) == i) h[k] += hg[static_cast<std::size_t>(g - 1)];
  }
}

void tqrcop(int /*npdep*/, int nspecp, int nspec, const double* v, double pamb, double& t, double& rho, double& mdrop,
            double* w, double& lambda, double* d, double& h, double* hi, double& cp, double* cpi, double& rhol,
            int& ifcn) {
  t = v[locsp(Locsp::kT) - 1];
  rho = v[locsp(Locsp::kRho) - 1];
  mdrop = v[locsp(Locsp::kMdrop) - 1];
  for (int i = 0; i < nspecp; ++i) w[i] = v[locsp(Locsp::kSpecies) - 1 + i];
  tqrcor(nspecp, nspec, bxmolp.at(1), pamb, t, w, rhol, d, lambda, cpi, hi, ifcn);
  h = 0.0;
  cp = 0.0;
  for (int i = 0; i < nspecp; ++i) {
    h += w[i] * hi[i];
    cp += w[i] * cpi[i];
  }
}

}  // namespace tavrun
