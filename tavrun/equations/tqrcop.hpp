// Liquid properties at the points of the droplet interior.
#pragma once

namespace tavrun {

// A vapour pressure above the ambient (gas) pressure scales the vapour pressures so that theirs
// is this fraction of it.
inline constexpr double kBelowAmbient = 0.9999;

// Properties of one droplet point from its variables (the npdep values of the point, laid out by
// locsp) at the ambient pressure pamb (Pa), the gas pressure at the first gas point.
//   npdep, nspecp, nspec   variables of a droplet point, liquid species, gas species
//   v                      the point's variables
//   t, rho, mdrop, w       copied from v: T (K), rho (kg/m^3), m_drop, liquid mass fractions
//   lambda, d              conductivity (W/(m K)) and diffusion coefficients (m^2/s) of the liquid
//   h, hi                  mixture and species enthalpies (J/kg)
//   cp, cpi                mixture and species heat capacities (J/(kg K))
//   rhol                   liquid mixture density (kg/m^3)
//   ifcn                   9 when the vapour pressure exceeds pamb, otherwise left as it was
void tqrcop(int npdep, int nspecp, int nspec, const double* v, double pamb, double& t, double& rho, double& mdrop,
            double* w, double& lambda, double* d, double& h, double* hi, double& cp, double* cpi, double& rhol,
            int& ifcn);

// Liquid properties at temperature t (K) and mass fractions w(nspecp): correlations of the liquid
// records (liqdata) when the code of the first species is below 100, its polynomials otherwise.
// xmolp are the liquid molar masses (kg/mol), pamb the ambient pressure (Pa). In correlation
// mode the correlations see t limited to [200 K, 0.95 Tcrit); a vapour pressure above pamb prints
// a warning, scales the vapour pressures below pamb and sets ifcn = 9 (else it is left alone).
// Outputs rhol (kg/m^3), d(nspecp) (m^2/s; 0 for one species), lambda (W/(m K)), cp(nspecp)
// (J/(kg K)), h(nspecp) (J/kg: the gas enthalpies of the species' vapours minus the heat of
// vaporisation, or the species' own polynomial for code 11).
void tqrcor(int nspecp, int nspec, const double* xmolp, double pamb, double t, const double* w, double& rhol, double* d,
            double& lambda, double* cp, double* h, int& ifcn);

}  // namespace tavrun
