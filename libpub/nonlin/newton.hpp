// Damped Newton method for F(y) = 0 over the residual, Jacobian and iteration-matrix kernels
// of the extrapolation integrator and the linear-system entry (every matrix structure type).
#pragma once

#include "integrators/exint_kernels.hpp"

namespace pub {

// Solves F(y) = 0 (F through the RIGHT routine fcn, no B entries). iopt(1) print level in,
// negative error code out; iopt(2) Jacobian mode; iopt(3..6) matrix structure.
// rw(lrw) >= 2L + 10N, iw(liw) >= 2N (L the storage length of one matrix).
void newton(int n, ExintRight fcn, double t, double* y, double rtol, double atol, int* iopt, int lrw, double* rw,
            int liw, int* iw, double* rpar, int* ipar, int nout);

// The damped Newton iteration of newton over the partitioned work space.
void newit1(int n, int ljac, int litm, ExintRight fcn, ExintJac jac, double t, double* y, double rtol, double atol,
            int* iopt, int* matdes, int* ipvt, int* iwn, double* ajac, double* aitm, double* yw, double* rt,
            double* f, double* s, double* eta, double* fv, double* w, double* yt, double* yp, double* rpar,
            int* ipar, int nout, int lrwx, double* rwx, int liwx, int* iwx);

// scal(i) := |y(i)| if |y(i)| >= thresh, else thresh (also for a component that does not compare).
// x is not used.
void smset(int n, double x, double thresh, const double* y, double* scal);

}  // namespace pub
