// Consistent initial values of the algebraic part of the state, and the fixing point of the
// coordinate system.
#pragma once

namespace tavrun {

// Solves the algebraic rows of B*y' = f at time t for the algebraic unknowns of the integration
// state y(1..neq) with the damped Newton method (banded, widths ml, mu); nalg returns their
// number and ierr the Newton solver's code (only printed; the values are taken whatever it says).
// Without listing only the code is printed (no iteration monitor, no values). iwork(liw) and
// rwork(lrw) are scratch. Work space too small for the pattern of B ends the run.
void coniva(int neq, double* y, int nzc, int& nalg, int ml, int mu, double* rpar, int* ipar, int liw, int* iwork,
            int lrw, double* rwork, int& ierr, double t = 0.0, bool listing = true);

// Algebraic rows ialge and unknowns ialgv (ascending) from the constant entries of B that
// tqrlef lists into bval, irow, icol; a pattern without a square algebraic subsystem stops.
void setalg(int n, int mnequ, int& nalg, int* ialge, int* ialgv, int nzc, double* bval, int* irow, int* icol);

// Residual of the algebraic subsystem at the unknowns x (the function routine of the Newton
// solver); ifail = 1 rejects a point at which the equations cannot be evaluated.
void algres(int nalg, const double* x, double* f, double* rpar, int* ipar, int& ifail);

// Fixing point: the first gas point j whose value of variable ifix is closest to
// y(ifix, 1) + fval*(y(ifix, ngrid) - y(ifix, 1)) among the points whose value lies inside the
// range of the two ends by more than a thousandth of it (among all when none does); its
// coordinate rfix and the value (bbgg).
// The first, fourth and last arguments are not read.
void fixibo(int unused, int npdei, int ngrid, double t, int ifix, int& jfix, double& rfix, double fval,
            const double* yg, const double* ypg);

}  // namespace tavrun
