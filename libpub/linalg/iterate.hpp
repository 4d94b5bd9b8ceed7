// Preconditioned restarted secant iteration (Good Broyden on M^-1 A x = M^-1 b) for large
// nonsymmetric systems, reaching the matrix only through a product and a preconditioner.
#pragma once

namespace pub {

// y := A*v.
using MultFn = void (*)(int n, const double* v, double* y, int la, const double* a, const int* matdes, int& ifl);
// z := M^-1 r.
using PreconFn = void (*)(int n, const double* r, double* z, int la, const double* a, const int* matdes, int& ifl,
                          int lp, double* prw, int np, const int* ipvt);

// Solve A x = b. init 0: w := 0, x := M^-1 b; 1: w := 0, x as passed; other: x and w as passed.
// maxit: step limit in, steps out; srtol: relative accuracy in, error estimate / |x| out.
// iopt(20): 1 unit + 100*print level (<= 0: print level, messages to unit 0), 2 in: 3 adds the
// alternative stop test, out: test that held, 3 listing layout, 6 cap on the stored directions,
// 7 unit of a per-step line, 9 out: steps, 10 out: steps since the last restart.
// rw(lrw): real work space, lrwmin out: its need. wgt and iw are not referenced.
// ierr: 0 converged, -1 step limit, -2 divergence, -3 oscillating step length at restarts,
// -4 restart not possible, -10 work space too small.
void itsol2(int init, int n, int& maxit, double& srtol, double wgt, MultFn mult, PreconFn precon, int la,
            const double* a, const int* matdes, double* x, double* w, const double* b, int* iopt, int lrw, double* rw,
            int& lrwmin, int liw, int* iw, int& liwmin, int np, const int* ipvt, int lp, double* prw, double& del,
            double& solq, double& cor, int& ierr);

// Window of the last l values: stores val (shifting out the oldest when shift != 0, else
// replacing the newest once full) and, from iter >= l-1 on, avg := trapezoidal mean.
void itzmid(int l, int iter, double* win, double val, double& avg, int shift);

// Sum of x(i)*y(i), 0 for n <= 0.
double sprodi(int n, const double* x, const double* y);

// job 0: x(i) *= s(i); other job: x(i) /= s(i).
void itscal(int n, double* x, const double* s, int job);

}  // namespace pub
