// Sizes of the equation system and the controls of the two time integrators.
#pragma once

#include <span>

#include "blocks/run_plan.hpp"

namespace tavrun {

// Equation counts, band widths, B entry counts and IPAR for the current grid.
//
// | arg                       | meaning                                                     |
// |---------------------------|-------------------------------------------------------------|
// | mode                      | 0 at start and after the droplet switch-off, 1 after a regrid (keeps ML, MU) |
// | npdei, npdep              | variables per gas point (integrated) and per droplet point  |
// | ngrid, ngridp, nspec      | gas and droplet points, gas species                         |
// | neqg, neqp, neq (out)     | lengths of the gas block, of the droplet block, of the whole vector |
// | nsi, nso, nspecp          | surface unknowns of the two sides, droplet species          |
// | ngridin (out)             | gas points whose rows carry entries of B                    |
// | ndifg, bflag, ndifp       | constant and state-dependent B entries per interior gas point, B entries per droplet
// point | | ml, mu (out)              | band widths                                                 | | info, ipar |
// option array; callback integers (words set as the table in the header of blocks_driver) | | nzc, nzv (out) | constant
// and state-dependent entries of B                   |
// | cells                     | the cell kinds of the counterflow's ends (their entries of B) |
void setpar(int mode, int npdei, int npdep, int ngrid, int ngridp, int nspec, int& neqg, int nsi, int nso, int& neqp,
            int nspecp, int& neq, int& ngridin, int ndifg, int bflag, int ndifp, int& ml, int& mu,
            std::span<const int> info, const CounterflowCells& cells, int* ipar, int& nzc, int& nzv);

// Band widths ml, mu of the equation system (as setpar sets them with mode 0).
void band_widths(int npdei, int npdep, int nsi, int nso, int& ml, int& mu);

// Option words iopt (pub::ExintOpt), tolerance vector atol and step sizes of the extrapolation
// integrator. mode 0 at start, 1 after a regrid (keeps iopt, h and hmax), 2 re-arms the print
// level (word ExintOpt::kPrint) only; any other mode stops with " wrong option for setlim".
// nsens is the number of sensitivity parameters.
void setlim(int mode, std::span<const int> info, int ml, int mu, int ngrid, int npdei, int neq, int* iopt, int nsens,
            int nsi, double* atol, int unused1, int unused2, int unused3, double& h, double& hmax);

// Control words dinfo(1..15), tolerances and the 50 integer and real start words of the DAE
// solver. mode 0 at start, 1 after a regrid (also STEP := RSTEP), 2 sets dinfo(1) = 1 only; any
// other mode stops with " wrong option for setdas".
void setdas(int mode, std::span<const int> info, int ml, int mu, int* dinfo, int& npars, double& atol, double& rtol,
            double& rtols, double& atols, int* iw50, double* rw50);

// The Jacobian routine handed to the extrapolation integrator: not used (difference quotients).
void jac(int n, int ldj, double t, const double* y, double* dfdy, double* rpar, int* ipar, int& ifcn, int* iwn);
// The Jacobian routine handed to the Newton solver: not used (difference quotients).
void jac(int n, int m1, const double* x, double* dfdx, double* rpar, int* ipar, int& ifail);

}  // namespace tavrun
