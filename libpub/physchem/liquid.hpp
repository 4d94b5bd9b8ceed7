// Properties of the condensed (droplet) species.
//
// liq holds one record of 24 values per species, species after species; field f of species i
// is liq[24*(i-1) + f-1]. Field 1 is the correlation code (its nearest integer), fields 2..24
// the constants of the correlations (critical data in bar, K and cm^3/mol). w are mass fractions,
// xmol molar masses in kg/mol, t in K, p and vapour pressures in Pa. Every routine returns 0.
#pragma once

namespace pub {

// Gas constant of the liquid correlations, J/(mol K).
inline constexpr double rliq = 8.31433;

// Vapour pressures pv(1..nspec) (Antoine for code > 4, otherwise Wagner) and the mole-fraction
// weighted mixture value pvmix.
int wpvp(int nspec, const double* w, const double* xmol, double t, const double* liq, double* pv, double& pvmix);

// Density of species i in kg/m^3 at t, its vapour pressure ps and the pressure p.
double dspepa(int i, int nspec, const double* xmol, double t, double ps, double p, const double* liq);

// Species densities rhoi(1..nspec) and the mixture density rhomix = 1 / sum w(i)/rhoi(i).
int deltho(int nspec, const double* xmol, double t, const double* w, const double* pv, double p, const double* liq,
           double* rhoi, double& rhomix);

// Heat capacities cpl(1..nspec): J/(kg K) for code <= 9, the polynomial itself otherwise.
int cpipa(int nspec, const double* xmol, double t, const double* liq, double* cpl);

// Enthalpies of vaporisation per kg, negative: hv(i) = -dHv(i)/xmol(i).
int hivapa(int nspec, const double* xmol, double t, const double* liq, double* hv);

// Species viscosities etal(1..nspec) at t with the densities rhoi.
int calvispa(int nspec, const double* xmol, const double* rhoi, double t, const double* liq, double* etal);

// Thermal conductivity laml of the mixture.
int theconpa(int nspec, const double* xmol, const double* w, const double* rhoi, double t, double p,
             const double* liq, double& laml);

// Diffusion coefficients dl(1..nspec) of each species in the mixture (at least two species).
int xdipa(int nspec, const double* xmol, const double* w, const double* rhoi, double t, const double* pv, double p,
          const double* liq, double* dl);

}  // namespace pub
