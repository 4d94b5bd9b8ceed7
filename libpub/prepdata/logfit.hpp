// Least-squares fits of ln q as a polynomial in ln T.
#pragma once

namespace pub {

// Fits ln y = c(1) + c(2)*ln x + ... + c(nc)*(ln x)^(nc-1) to the np points (x, y), all positive.
// Returns c, the fitted values yf, the largest relative error errmax and its (1-based) point
// imax; a is an np-by-nc work matrix, w1 and w2 work vectors of np; status 1 success, 0 failure.
// A point that is not positive and finite is refused: status 0, c and yf zero, imax that point.
void logfit(int np, int nc, const double* x, const double* y, double* yf, double* c, double& errmax, int& imax,
            int lunit, double* a, double* w1, double* w2, int& status);
// Least-squares solution c of a*c ~ y (a np-by-nc, column-major) through the normal equations
// and a Cholesky factorisation with absolute pivot limit eps; status 1 success, 0 failure.
void iniagl(const double* a, const double* y, int np, int nc, double eps, double* c, int& status, int lunit);

}  // namespace pub
