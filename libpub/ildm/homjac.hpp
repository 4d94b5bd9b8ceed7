// Difference Jacobian of a chemical source function, plain or in transformed coordinates.
#pragma once

namespace pub {

// Right-hand side of the chemistry routines: f(1..n) := dy/dt at y (t is handed through);
// ifail 0 on success, >= 1 when the state cannot be evaluated.
using ChemRhs = void (*)(int n, double t, const double* y, double* f, const double* rpar, const int* ipar, int& ifail);
// Jacobian routine: f := f(y) and dfdy (n x n, leading dimension n) := df/dy; ierr 0 on success.
using ChemJac = void (*)(int n, double t, const double* y, double* f, double* dfdy, const double* rpar, const int* ipar,
                         int& ierr);

// Forward-difference Jacobian dfdy (n x n) of fcn at y, one column per evaluation.
//   mode 0: f0 = f(y), dfdy = df/dy; mode 1: the source tl*f(tr*y) and its Jacobian
//   y is perturbed in place and put back bit for bit; tl, tr (n x n) are read in mode 1 only
//   ierr: 0; 1 a mode other than 0 or 1 (nothing evaluated); 2 a failed evaluation of fcn
//   (its line on unit luout; the columns before it are formed)
void homjac(int mode, ChemRhs fcn, int n, double t, double* y, double* f0, double* dfdy, const double* tl,
            const double* tr, const double* rpar, const int* ipar, int luout, int& ierr);

}  // namespace pub
