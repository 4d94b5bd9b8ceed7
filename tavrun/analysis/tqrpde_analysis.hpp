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

// Eigenvectors approximated by combinations of one to four reaction vectors.
// Each of the last nq eigenvectors (columns n-nq+1..n of v, leading dimension ldv) is fitted in
// the least-squares sense by 1, 2, 3 and 4 reaction vectors, the columns j of the stoichiometric
// matrix k (n rows, leading dimension ldk, nr columns) whose irev(j) is not 2. Of each size the combination with the smallest residual norm over the
// eigenvector's norm wins (the first on ties); combinations of linearly dependent vectors are
// skipped, and a size is tried only up to n. The fits by one and two reactions go to fort.95,
// those by three and four (with the coefficients of the best four divided by the largest) to the
// listing. An eigenvector whose eigenvalue has an imaginary part wi(q) != 0 is reported on
// fort.95 as not analysable.
void nategs(int n, int nq, const double* v, int ldv, const double* wi, int nr, const int* k, int ldk,
            const int* irev);

// Copies selected columns of an integer matrix into a real matrix.
// The columns isel(1..ncol) of k (n rows, leading dimension ldk) go to the columns 1..ncol of a
// (leading dimension lda).
void pckmat(int n, int ncol, const int* isel, const int* k, int ldk, double* a, int lda);

// Stoichiometric matrix of reactions given by their reactant and product slots.
// k(ns, nr) (leading dimension ldk) of reactions with the three reactant species ied(3, j) and
// the three product species ipr(3, j): -1 per reactant, +1 per product; a slot outside 1..ns
// (empty, or a third body) does not count.
void spakoe(int ns, int nr, const int* ied, const int* ipr, int* k, int ldk);

// Reaction flag list of the surface analysis, printed on the listing.
// irev(1..n) = 1, except the fixed entries 9, 10, 11, 12, 13, 16, 18, 20 and 23 (as far as they
// lie within n), which are 2 (left out of the fits).
void surire(int n, int* irev);

}  // namespace tavrun
