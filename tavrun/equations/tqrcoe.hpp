// Properties and production rates at one gas grid point.
#pragma once

#include "blocks/blocks_residual.hpp"

namespace tavrun {

// Evaluates one grid point from its variables: its primitive variables, transport properties
// and (produ != 0) mass production rates. SI units throughout; species arrays hold nspec values.
//   npde, nspec    variables of a gas point, gas species
//   produ          != 0: evaluate the chemistry (wdot); phorea, soterm: photochemical reactions
//   y              the npde variables of the point, laid out by locs and vardef
//   p, t, u, rho   pressure (Pa), temperature (K), velocity (m/s, 0 without one), density (kg/m^3)
//   vx, vy, vz     the variables at locs words 6 to 8 (rho*v or J, G, vt) when the layout has them
//   w, x           mass and mole fractions; imax the species of the largest mass fraction
//   xmol, ctot, c  mean molar mass (kg/mol), total concentration and concentrations (mol/m^3);
//                  c needs room for nspec + NM + 1 values (the third bodies follow)
//   rhod, dtn      rho times the scaled diffusion coefficients (kg/(m s)) and -dt
//   lambda, mu     conductivity (W/(m K)) and viscosity (kg/(m s)), transport model
//                  INFO(Binfo::kTransport)
//   h, hi, cp, cpi mixture and species enthalpies (J/kg), heat capacities (J/(kg K))
//   wdot           mass production rates (kg/(m^3 s)); the molar rate tables go to unit 10 when
//                  INFO(Binfo::kMechAn) < 0
//   lenw           the caller's work space; below nspec**2 the program stops
//   nred .. svec   reduced chemistry: when the point holds the nred table coordinates instead
//                  of the species (INFO(Binfo::kReduced) > 0, npde != NPDEG + nspec), rate gets
//                  their source terms per volume, proj (nproj values) the projection; wv is
//                  scratch, sens and svec (may be null) the table's flux sensitivities; wdot is
//                  then left as it was. unused31 and ipar are not read
//   dm, dt, v1, qw, dee, dep   the outputs of difma (diffusion matrix, thermal diffusion, fluxes);
//                  dm and qw may both be null (qw alone too) when the caller reads neither
//   dxdy, dtdy     derivatives of x (nspec rows) and t with respect to the point's variables
//   rpar           values of the rate multipliers (bsens)
//   ifail          9 when the temperature is not positive or reduced coordinates lie outside
//                  the table (only the primitive variables are set then); otherwise left as it was
void tqrcoe(int npde, int nspec, int produ, int phorea, double soterm, const double* y, double& p, double& t,
            double& u, double& rho, double& vx, double& vy, double& vz, double* w, int& imax, double* x,
            double& xmol, double& ctot, double* c, double* rhod, double* dtn, double& lambda, double& mu, double& h,
            double* hi, double& cp, double* cpi, double* wdot, int lenw, int nred, int unused31, double* rate,
            int& nproj, double* proj, double* wv, double* sens, double* svec, double* dm, double* dt, double* v1,
            double* qw, double& dee, double& dep, double* dxdy, double* dtdy, const double* rpar, const int* ipar,
            int& ifail);

}  // namespace tavrun
