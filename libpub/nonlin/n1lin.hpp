// Jacobians, scaling, linear solves and listing lines of the damped Newton method.
#pragma once

#include "nonlin/nlsol1.hpp"

namespace pub {

// Full Jacobian by one-sided differences with relative increment del and reference floor.
void n1jac(Nl1Fcn fcn, int n, int lda, double* x, const double* f, double* a, const double* scal, double del,
           double floor, int& nfcn, double* fu, double* rpar, int* ipar, int& ifail);
// Full Jacobian with feedback-adapted relative increments eta.
void n1jcf(Nl1Fcn fcn, int n, int lda, double* x, const double* f, double* a, const double* scal, double* eta,
           double etamin, double etamax, double etadif, double conv, int& nfcn, double* fu, double* rpar, int* ipar,
           int& ifail);
// Band Jacobian (rows 1..ml+mu+1, mu = lda-2*ml-1) by differences over groups of columns.
// The groups are evaluated side by side where the program offers it (exint_spread: each part with
// copies of x, fu, u and w; fcn must then be safe to call from several threads at once): the same
// columns; afterwards fu, u and w hold what the last group leaves, and a failure is reported for
// the first group in order that failed.
void n1jacb(Nl1Fcn fcn, int n, int lda, int ml, double* x, const double* f, double* a, const double* scal,
            double del, double floor, int& nfcn, double* fu, double* u, double* w, double* rpar, int* ipar,
            int& ifail);
// Band Jacobian over groups of columns with feedback-adapted increments eta.
void n1jcfb(Nl1Fcn fcn, int n, int lda, int ml, double* x, const double* f, double* a, const double* scal,
            double* eta, double etamin, double etamax, double etadif, double conv, int& nfcn, double* fu, double* u,
            double* w, double* rpar, int* ipar, int& ifail);
// Factorises a in place (full or band by iopt(4)); pivots in iwk(1..n).
void n1fact(int n, int lda, int ml, int mu, double* a, const int* iopt, int& ifail, int liwk, int* iwk, int& liwku,
            int lrwk, double* rwk, int& lrwku);
// Solves with the factors of n1fact; b is overwritten by the solution.
void n1solv(int n, int lda, int ml, int mu, double* a, double* b, const int* iopt, int& ifail, int liwk, int* iwk,
            int& liwku, int lrwk, double* rwk, int& lrwku);
// Scaling vector from x, xold and the caller's values xscal (iscal = 1: xscal unchanged).
void n1scal(int n, const double* x, const double* xold, const double* xscal, double* scal, int iscal, bool qinisc,
            const int* iopt, int lrwk, double* rwk);
// Row scaling of a full m-by-n matrix; rows gets the factors.
void n1scrf(int m, int n, double* a, double* rows);
// Row scaling of a band matrix in the factorisation layout.
void n1scrb(int n, int lda, int ml, int mu, double* a, double* rows);
// Levels of the scaled correction w (and of f); with qdscal d := w*scal.
void n1lvls(int n, const double* w, const double* scal, const double* f, double* d, double& conv, double& sumx,
            double& dlevf, int mprmon, bool qdscal);
// Scaled root-mean-square norm sqrt(sum((v/scal)^2)/n).
double wnorm(int n, const double* v, const double* scal);
// Iteration line of the listing.
void n1prv1(double dlevf, double dlevx, double fc, int niter, int nupd, int mprmon, int lumon, bool qmixio);
// Trial line of the listing, marked with mark.
void n1prv2(double dlevf, double dlevx, double fc, int niter, int mprmon, int lumon, bool qmixio, const char* mark);
// Solution values: mode 1 initial, 2 intermediate, 3 solution, 4 final.
void n1sout(int n, const double* x, int mode, const int* iopt, const double* rwk, int lrwk, const int* iwk, int liwk,
            int mprint, int luout);

}  // namespace pub
