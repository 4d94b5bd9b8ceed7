// Local chemical source function of the analyses: dpsi/dt by reaction alone at one point.
#pragma once

namespace tavrun {

// Local chemical source dpsi/dt of the gas or of the surface species at one point.
// Homogeneous chemistry in the convention of the manifold routines (pub::ChemRhs). binfev word 1 chooses the problem:
//   0 (gas): psi = (h J/kg, p Pa, phi_i = w_i/M_i mol/kg), n = NSPEC + 2; f(1) = f(2) = 0 and
//     f(2+i) = omega_i/rho. ifail 1 (f untouched) when the state cannot be converted, else the
//     status of the rate routine.
//   else (surface): psi = the coverages of the max(IPAR(5), IPAR(6)) surface species with the gas
//     state frozen in bevas; f = d(theta)/dt (1/s). A negative INFO(39) appends the surface rate
//     tables to unit 10.
// t is not used; rpar holds the rate multipliers of sensitivity runs; ipar(3) = NSPEC.
void smfres(int n, double t, const double* psi, double* f, const double* rpar, const int* ipar, int& ifail);

}  // namespace tavrun
