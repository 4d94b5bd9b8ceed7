// Equations of the droplet interior and its coupling to the gas at the droplet surface.
#pragma once

namespace tavrun {

// Rows of the droplet block of f: conduction and diffusion in the liquid on the normalised mass
// coordinate of meshp, the algebraic relations of radius, density, pressure and the uniform
// quantities, and the balances at the surface.
//
// | arg        | meaning                                                                     |
// |------------|-----------------------------------------------------------------------------|
// | mode       | 0: everything that needs no evaporation flux, and the surface state for the  |
// |            | gas side (parin, boco words 1 and 21..); 1: the surface rows that take the   |
// |            | evaporation flux (parin words 6 and 7) which the gas side has just computed |
// | npdep      | variables per droplet point                                                 |
// | neqp, t    | npdep * ngridp; the time. Not read                                          |
// | flux       | nspecp * ngridp liquid species fluxes of the intervals: written in mode 0,   |
// |            | the last interval read in mode 1                                            |
// | y, f       | droplet block of the state and of f (npdep x ngridp)                         |
// | ygas       | gas block of the state (its first point: pressure and temperature)          |
// | rpar, ipar | integrator parameters, not read                                             |
// | nspecp, ngridp, nspec | liquid species, droplet points (>= 2), gas species               |
// | ifcn       | 9 on return when a vapour pressure exceeds the gas pressure                 |
// | iwork, unused | not read                                                                 |
//
// Any energy option other than 0 stops the program with " CALCULATION OF DROPLET ONLY WITH
// ENTHALPIES ".
void tqrpdp(int mode, int npdep, int neqp, double t, double* flux, const double* y, double* f, const double* ygas,
            const double* rpar, const int* ipar, int nspecp, int ngridp, int nspec, int& ifcn, const int* iwork,
            int unused);

// Evaporation mass flux (kg/(m^2 s)) through the surface of a liquid droplet, from the surface
// state that tqrpdp left in parin and the boundary point b of the gas: sb the direction of the
// boundary (-1 inner), pb its pressure, xb and wb its mole and mass fractions, jd the corrected
// diffusion fluxes towards the surface, grate the surface production rates and stef the Stefan
// flux. norm returns the net flux of the evaporating species, the normaliser of the rows.
double evaporation_flux(int nspec, double sb, double pb, const double* xb, const double* wb, const double* jd,
                        const double* grate, double stef, double& norm);

}  // namespace tavrun
