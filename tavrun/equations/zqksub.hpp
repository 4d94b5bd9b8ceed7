// Primitive variables of one gas grid point.
#pragma once

namespace tavrun {

// Primitive variables of the grid-point vector y, laid out by locs and vardef. SI units; species
// arrays hold nspec values.
//   p, pp          pressure (Pa), twice; without a pressure variable from the density or from
//                  the inner state init1(Init::kP)
//   t              temperature (K), from T or, for an enthalpy variable (vardef 1 or 2), from H
//   u, vx, vy, vz  the variables at locs words kU, kRhoV, kG, kVt; kept as they are when the
//                  layout has no such variable
//   rho, rhoi      density and partial densities (kg/m^3)
//   w, x, xmbar    mass and mole fractions, mean molar mass (kg/mol)
//   ctot, c        total concentration and concentrations (mol/m^3)
//   cp, cpi, h, hi mixture and species heat capacities (J/(kg K)) and enthalpies (J/kg)
//   inftm          must be 1, else the program stops; an unknown variable kind stops it too
//   dxdy, dtdy     derivatives of the mole fractions (nspec rows) and of T with respect to the
//                  point's variables; dxdy may be null when they are not wanted
//   istat          status of the thermodynamic evaluation (calhcp, calt): 0 success
//   npde, ldc      not read
void getpri(int npde, int nspec, int ldc, const double* y, double& p, double& pp, double& t, double& u, double& vx,
            double& vy, double& vz, double& rho, double* rhoi, double* w, double* x, double& xmbar, double& ctot,
            double* c, double& cp, double* cpi, double& h, double* hi, int inftm, double* dxdy, double* dtdy,
            int& istat);

}  // namespace tavrun
