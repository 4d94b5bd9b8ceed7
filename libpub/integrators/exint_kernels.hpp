// Residual and Jacobian kernels of the extrapolation integrator for B(t,y)*y' = f(t,y).
//
// Every Jacobian is stored scaled and negated: AJAC(i,j) = -(dr_i/dy_j)*YSCAL(j)/YSCAL(i),
// r = f - B_var*y' the residual, in the storage of the matrix type of MATDES:
//   0 dense N x N; 1 band J(LDJ,N), a(i,j) at J(LDJ-MB+i-j+MU+1,j), MB = ML+MU+1;
//   2 block tridiagonal A(NB,NB,NBLK,3) (layers: sub-diagonal, diagonal, super-diagonal);
//   3 five-point grid: S(NB,NB,L,ND2M), D(NB,NB,L,3,M), U(NB,NB,L,ND2M) consecutive;
//   4 nine-point grid in line blocks: S(NB,NB,L,3,ND2M), D(NB,NB,L,3,M), U(NB,NB,L,3,ND2M),
//     layer t at point p coupling row point p to column point p+t-2;
//   5 the type-2 layers followed by the coupling blocks C1..C6 (row/column blocks
//     NBLK/1, NBLK-1/1, NBLK/2, 1/NBLK-1, 2/NBLK, 1/NBLK).
// IFCN = 9 returned by RIGHT or JAC marks a failed evaluation; a kernel that saw one returns
// 9 whatever the later evaluations returned.
#pragma once

#include <functional>

namespace pub {

// Fills the constant entries of B: b(k) at row ir(k), column ic(k), k = 1..nzc.
using ExintLeft = void (*)(int nzc, double* b, int* ir, int* ic);
// f(t,y) into f(1..n) and the nzv variable entries of B(t,y) into bv, ir, ic. ifcn on entry:
// 0 ordinary evaluation, 1 difference quotient under way (iwn then masks the perturbed
// components or grid points); 9 on return: f cannot be evaluated here.
using ExintRight = void (*)(int n, int nzv, double t, const double* y, double* f, double* bv, int* ir, int* ic,
                            double* rpar, int* ipar, int& ifcn, int* iwn);
// df/dy at (t,y) into dfdy with leading dimension ldj (dense or band storage); 9 in ifcn: failure.
using ExintJac = void (*)(int n, int ldj, double t, const double* y, double* dfdy, double* rpar, int* ipar,
                          int& ifcn, int* iwn);

// Difference quotients side by side. parts(ipar): how many threads the residual allows at this
// moment (1: never two evaluations at once). run(parts, job): job(0..parts-1), possibly each on a
// thread of its own, returning when all have ended; job(part) is true for the part that made the
// last evaluation of the Jacobian. Set by a program whose residual may run on several threads;
// unset, every evaluation runs on the calling thread.
struct ExintSpread {
  int (*parts)(const int* ipar) = nullptr;
  void (*run)(int parts, const std::function<bool(int)>& job) = nullptr;
};
inline ExintSpread exint_spread;

// Residual f - B_var*yp: f(t,y) into f, the residual into res, the B entries into bv/irv/icv.
// Entries whose row or column lies outside 1..n do not enter the residual.
void reslim(int n, int nzv, int ldv, double t, const double* y, double* f, double* res, double* bv, int* irv,
            int* icv, const double* yp, ExintRight right, double* rpar, int* ipar, int& ifcn, int* iwn);

// Scaled Jacobian of the residual at (t,y) into ajac: analytic (iana = 1, types 0 and 1) or by
// difference quotients against r0 = the residual at (t,y). nfcnj counts the evaluations.
// eta holds the adaptive relative increments of the dense and band kernels.
void jacob(int iana, const int* matdes, ExintRight right, ExintJac jac, int n, double t, double* y,
           const double* yp, const double* r0, const double* yscal, double etadif, double* eta, double epdiff,
           double epmin, double fmin, double* w1, double* w2, double* w3, double* w4, int nzv, int ldv, double* bv,
           int* irv, int* icv, int& nfcnj, int ljac, double* ajac, double* rpar, int* ipar, int& ifcn, int* iwn);

// Analytic dense Jacobian through JAC, then scaled and negated.
void dajac(int n, double t, const double* y, const double* yscal, double* ajac, ExintJac jac, double* rpar,
           int* ipar, int& ifcn, int* iwn);
// Analytic band Jacobian through JAC with leading dimension ldj = ml+mu+1, then scaled and negated.
void bajac(int n, int ml, int mu, int ldj, double t, const double* y, const double* yscal, double* ajac,
           ExintJac jac, double* rpar, int* ipar, int& ifcn, int* iwn);

// Dense difference quotients with adaptive increments; y is restored bit for bit.
void dnjac(int n, double t, double* y, const double* yp, const double* r0, double* w1, const double* yscal,
           double* eta, double epdiff, double epmin, double fmin, double* ajac, int nzv, int ldv, double* bv,
           int* irv, int* icv, int& nfcnj, double* w3, ExintRight right, double* rpar, int* ipar, int& ifcn,
           int* iwn);

// Band difference quotients over groups of mb = ml+mu+1 columns; y is restored bit for bit.
void bnjac(int n, int ldj, int mb, int ml, int mu, double t, double* y, const double* yp, const double* r0,
           const double* yscal, double* eta, double epdiff, double epmin, double fmin, double* ajac, int nzv,
           int ldv, double* bv, int* irv, int* icv, int& nfcnj, double* w4, double* w1, double* w2, double* w3,
           ExintRight right, double* rpar, int* ipar, int& ifcn, int* iwn);

// Block-tridiagonal difference quotients, one component in every third block at once (3*NB
// evaluations), fixed increments etadif*yscal.
void tnjac(int n, int nb, int nblk, double t, const double* y, const double* yp, const double* r0,
           const double* yscal, double etadif, double* ajac, int nzv, int ldv, double* bv, int* irv, int* icv,
           int& nfcnj, double* w4, double* w1, double* w2, double* w3, ExintRight right, double* rpar, int* ipar,
           int& ifcn, int* iwn);

// As tnjac, forming the whole quotient vector first; keeps no mask.
void otnjac(int n, int nb, int nblk, double t, const double* y, const double* yp, const double* r0,
            const double* yscal, double etadif, double* ajac, int nzv, int ldv, double* bv, int* irv, int* icv,
            int& nfcnj, double* w4, double* w1, double* w2, double* w3, ExintRight right, double* rpar, int* ipar,
            int& ifcn, int* iwn);

// Five-point grid difference quotients (9*NB evaluations) into the parts s, d, u.
void pnjac(int n, int nb, int l, int m, int nd2m, double t, const double* y, const double* yp, const double* r0,
           const double* yscal, double etadif, double* s, double* d, double* u, int nzv, int ldv, double* bv,
           int* irv, int* icv, int& nfcnj, double* w4, double* w1, double* w2, ExintRight right, double* rpar,
           int* ipar, int& ifcn, int* iwn);

// Nine-point grid difference quotients (9*NB evaluations) into the line-block parts s, d, u;
// iwn masks the perturbed grid points.
void nnjac(int n, int nb, int l, int m, int nd2m, double t, const double* y, const double* yp, const double* r0,
           const double* yscal, double etadif, double* s, double* d, double* u, int nzv, int ldv, double* bv,
           int* irv, int* icv, int& nfcnj, double* w4, double* w1, double* w2, ExintRight right, double* rpar,
           int* ipar, int& ifcn, int* iwn);

// Cyclic block-tridiagonal difference quotients (7*NB evaluations): layers into ajac,
// the six coupling blocks into c.
void ctnjac(int n, int nb, int nblk, double t, const double* y, const double* yp, const double* r0,
            const double* yscal, double etadif, double* ajac, double* c, int nzv, int ldv, double* bv, int* irv,
            int* icv, int& nfcnj, double* w4, double* w1, double* w2, double* w3, ExintRight right, double* rpar,
            int* ipar, int& ifcn, int* iwn);

}  // namespace pub
