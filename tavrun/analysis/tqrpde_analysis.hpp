// Local analyses of stored profiles, called by the gas-phase residual during the analysis pass:
// eigenvalues of the chemistry per grid point, time scales and projections per grid point,
// relaxation of the inner surface species, and their Tecplot records.
#pragma once

#include <string>

namespace tavrun {

// Appends one record of a local analysis to its Tecplot file.
// Title, variable list and a zone of one point on unit base - 2 (fort.97 for base 99, fort.93 for
// base 95): the time t, then names/values 1 and 3..ncol (column 2 is left out), names as 16
// characters.
void tqrtpo(int base, int ncol, const std::string* names, const double* values, double t);

// Eigenvalue analysis of the chemistry at one grid point of a stored profile.
// Analysis option 5 and above: prints the eigenvalues, appends the point's record to fort.97
// (8 N + NEL + 5 columns, N = NSPEC + 2) and a line of phi of the first species and the scalar
// dissipation to fort.211.
//
// | args          | the point's quantities from the residual                                  |
// |---------------|---------------------------------------------------------------------------|
// | nspec         | gas species                                                               |
// | r, psi        | coordinate (m), mass coordinate of the grid                               |
// | p, t, rho, h  | pressure (Pa), temperature (K), density (kg/m3), mixture enthalpy (J/kg)  |
// | w, xmmm       | mass fractions, mean molar mass (kg/mol)                                  |
// | rhod          | rho times the mixture diffusion coefficients                              |
// | lambda, cp    | conductivity, heat capacity                                               |
// | rate, dk, ck  | mass production rates, diffusion and convection terms of the species rows |
// | gl, gr        | mass-fraction gradients at the left and right face                        |
// | time          | time of the profile (s)                                                   |
// | lrw, rw       | real work array (lrw >= N*N + 5N)                                         |
// | rpar, ipar    | the integrator parameters, handed to the source function                  |
// A failed eigen-analysis is reported on the listing and ends the analysis of the point.
void tqrang(int nspec, double r, double psi, double p, double t, double rho, double h, const double* w, double xmmm,
            const double* rhod, double lambda, double cp, const double* rate, const double* dk, const double* ck,
            const double* gl, const double* gr, double time, int lrw, double* rw, const double* rpar, const int* ipar);

// Time-scale and projection analysis at one grid point of a stored profile.
// Analysis options 1 to 4, mode = -option:
// -1 eigenvalues and the slow projector, -2 back-iteration onto a slow manifold of dimension 7,
// -3 relaxation search of decreasing dimension, -4 the slow-manifold point analysis. Leaves the
// diffusion and convection parts of dpsi/dt in difka and appends the point's record to fort.97
// (9 N + NEL + 3, 10 N + NEL + 4 or 11 N + NEL + 11 columns). Arguments as for tqrang.
// Where no step sets them, the projector is the identity and the relaxed count 0.
void tqreva(int mode, int nspec, double r, double psi, double p, double t, double rho, double h, const double* w,
            const double* rate, const double* dk, const double* ck, double time, int lrw, double* rw,
            const double* rpar, const int* ipar);

// Relaxation analysis of the inner surface species of a stored profile.
// mode = -option: time scales of the
// surface chemistry at the frozen gas state of point 1 (t1, c1) and the number of coverages
// that relax fast; appends the record to fort.93. theta, thetadot: coverages and their time
// derivatives; time, lrw, rw, rpar, ipar as for tqrang.
void tqrevs(int mode, double time, double t1, const double* c1, const double* theta, const double* thetadot, int lrw,
            double* rw, const double* rpar, const int* ipar);

}  // namespace tavrun
