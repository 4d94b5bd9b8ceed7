// Monotone piecewise cubic Hermite interpolation: derivatives that keep the interpolant
// monotone where the data are, end conditions, treatment of changes of direction,
// evaluation with extrapolation counts and integration.
//
// X(1..N) strictly increasing; F and D are used as F(1,i), D(1,i) with leading dimension
// INCFD (stride INCFD >= 1). Status through ierr only; nothing is printed.
#pragma once

namespace pub {

// Sets D: monotone derivatives, optional switch treatment (sw != 0) and end conditions ic, vc.
// wk holds H in wk(1..n-1) and the slopes in wk(n..2n-2); nwk >= 2(n-1).
// ierr: 0 ok; 1, 2, 3 start/end/both end derivatives changed for monotonicity;
// -1 n < 2, -2 incfd < 1, -3 x not increasing, -4/-5/-6 |ic(1)|/|ic(2)|/both > 5,
// -7 nwk too small, -8 switch treatment failed, -9 end conditions failed.
void dpchic(const int ic[2], const double vc[2], double sw, int n, const double* x, const double* f, double* d,
            int incfd, double* wk, int nwk, int& ierr);
// Evaluates the interpolant at xe(1..ne) into fe. ierr >= 0: number of extrapolated points;
// -1 n < 2, -2 incfd < 1, -3 x not increasing (checked when skip is false), -4 ne < 1,
// -5 interval search failed. skip is set true on return.
void dpchfe(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, int ne,
            const double* xe, double* fe, int& ierr);
// Evaluates the cubic on [x1, x2] at xe(1..ne); next(1), next(2) count the points left and
// right of the interval. ierr: 0, -1 ne < 1, -2 x1 = x2.
void dchfev(double x1, double x2, double f1, double f2, double d1, double d2, int ne, const double* xe, double* fe,
            int next[2], int& ierr);
// Interior monotone derivatives and three-point end derivatives (n >= 3).
void dpchci(int n, const double* h, const double* slope, double* d, int incfd);
// Adjusts D near changes of monotonicity (n >= 3); ierr from dpchsw.
void dpchcs(double sw, int n, const double* h, const double* slope, double* d, int incfd, int& ierr);
// Limits the extremum of one cubic to dfmax; iextrm 1 or 2 names the end it belongs to.
// ierr: 0; -1 d1 = d2 = 0 or both non-zero with the same sign; -2 negative radicand.
void dpchsw(double dfmax, int iextrm, double& d1, double& d2, double h, double slope, int& ierr);
// Weighted average (h2*s1 + h1*s2)/(h1 + h2).
double dpchsd(double s1, double s2, double h1, double h2);
// End conditions ic(1), ic(2) with values vc. ierr: 0..3 changes for monotonicity, -1 failure.
void dpchce(const int ic[2], const double vc[2], int n, const double* x, const double* h, const double* slope,
            double* d, int incfd, int& ierr);
// Derivative at x(k) of the polynomial through k points; s holds the first divided
// differences and is overwritten. ierr: 0, -1 k < 3 (value 0).
double dpchdf(int k, const double* x, double* s, int& ierr);
// Sign test: 0 when a or b is 0, else sign(a)*sign(b).
double dpchst(double a, double b);
// Monotone derivatives with data checks, no end conditions. ierr >= 0 counts the changes of
// direction between successive non-zero slopes; -1, -2, -3 as dpchfe.
void dpchim(int n, const double* x, const double* f, double* d, int incfd, int& ierr);
// Integral of the interpolant from a to b. ierr: 0; 1, 2, 3 a, b, both outside [x(1), x(n)];
// -1, -2, -3 data checks; -4 from dchfiv, -5 from dpchid.
double dpchia(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, double a, double b,
              int& ierr);
// Integral from x(ia) to x(ib). ierr: 0; -1, -2, -3 data checks; -4 ia or ib outside 1..n.
double dpchid(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, int ia, int ib,
              int& ierr);
// Integral of one cubic from a to b. ierr: 0, -1 x1 = x2.
double dchfiv(double x1, double x2, double f1, double f2, double d1, double d2, double a, double b, int& ierr);

}  // namespace pub
