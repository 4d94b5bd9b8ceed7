// Slow-manifold analysis of one point of a profile: orthonormal bases by QR, the split of the
// total rate into its tangential and normal parts and one linearised step towards the manifold;
// and a second way onto the manifold by a damped Newton iteration.
#pragma once

#include "ildm/eigen.hpp"
#include "ildm/homjac.hpp"

namespace tavrun {

// Completes k given vectors to an orthonormal basis of the whole space.
// q (n x n): the first k basis vectors span the given ones, the rest their complement.
//   mode >= 1: the vectors are the columns of s, <= 0 its rows; mode < 0 returns the basis as
//   rows of q; |mode| = 2 puts the given vectors themselves in the first k places
//   work(lwork >= n + n*k), iwork(liwork >= 1, not used)
//   ierr: 0; 1 the factorisation could not be applied; 7 lwork short; 8 liwork < 1
void orbas(int n, int k, int lds, const double* s, int ldq, double* q, int lwork, double* work, int liwork, int* iwork,
           int mode, int& ierr);

// Transposes the leading n x n block of a (leading dimension lda) in place.
void dtrad(int n, int lda, double* a);

// Slow-manifold analysis of one point: normal and tangential parts of the total rate and one step.
// The point psi of a profile against the slow manifold of fcn with ns slow dimensions.
//
// | args                  | meaning                                                          |
// |-----------------------|------------------------------------------------------------------|
// | mode                  | > 0: the Jacobian dfdy is formed here; <= 0: as the caller filled it |
// | n, ns, thr            | dimension, slow dimension (kept throughout), threshold of egvrou |
// | fcn, psi              | source function, state                                           |
// | y, f0                 | psi + dy (psi when nothing is computed), f(psi)                  |
// | dfdy .. wr, wi        | Jacobian (on return its ordered Schur form), bases, slow projector |
// |                       | and eigenvalues of egvrou                                        |
// | lrwk .. bwk           | work arrays and lengths handed to egvrou and mander              |
// | rpar, ipar            | handed to fcn                                                    |
// | info                  | in: print level + 1 of egvrou; out unchanged, or -2 Jacobian, -3 source, |
// |                       | -5 eigen-analysis, -6 singular step (with "info in anare1 = " on the listing) |
// | luout                 | unit of the Jacobian's message                                   |
// | aerri, dpsidt         | the normal part PN*v of v = dif + f0 and its norm                |
// | aerr2, aerr3          | norms of the tangential part PT*v and of v                       |
// | calpha, alpha, alpha2 | cosine and angle (radians, degrees) between v and PT*v           |
// Outputs from y on are written only when everything succeeds; ns = n returns after the eigen step.
void anare1(int mode, int n, int ns, double thr, pub::ChemRhs fcn, const double* psi, double* y, double* f0,
            double* dfdy, int lddfdy, double* vr, int ldvr, double* vl, int ldvl, double* vs, int ldvs, double* wr,
            double* wi, int lrwk, double* rwk, int liwk, int* iwk, int lbwk, pub::Logical* bwk, const double* rpar,
            const int* ipar, int& info, int luout, double& aerri, double* dpsidt, double& aerr2, double& aerr3,
            double& calpha, double& alpha, double& alpha2);

// One linearised step towards the slow manifold and the normal and tangential projectors at y.
// y is perturbed in place and restored bit for bit; pn (normal) and pt (tangential) project on the
// null space of the derivative of the fast source components, formed from the bases vl, vr at y,
// the source f0 there and the Schur form t (ldt x n). ierr: unchanged on success, -9 a singular
// matrix (with its lines). Failures of the source, of the Jacobian, of egvrou or of orbas stop the
// run after their lines.
void mander(int n, int ns, int ldvl, const double* vl, int ldvr, const double* vr, const double* f0, double* y,
            double* pn, const double* rpar, const int* ipar, double thr, int lrwk, int liwk, int lbwk, double* pt,
            int ldt, const double* t, double* dy, int& ierr);

// Moves x onto the slow manifold by solving the manifold equations with the damped Newton method.
// ns slow dimensions; x is the start and ends as the last iterate, xout the solution on success.
// ierr 0 or the status of nlsol1 (with its lines). With ns = n nothing is to be solved: xout = x.
// lrwk, liwk, lbwk are the work lengths of the eigen steps.
void banewa(int n, int ns, double* x, double* xout, int lrwk, int liwk, int lbwk, double* rpar, int* ipar, int& ierr);

// Residual of the manifold equations at x for nlsol1 (settings in bane, start in kasta).
void fana(int n, const double* x, double* f, double* rpar, int* ipar, int& ifail);

// Jacobian routine handed to nlsol1, which forms its own: returns at once.
void jacana(int n, int m1, const double* x, double* dfdx, double* rpar, int* ipar, int& ifail);

// Eigen step of the second iteration: derivative of the fast source components and its null space.
// At x: the derivative g (nf x n), the basis b (n x n) whose last ns rows span its null space,
// and f0 = f(x). info: in print level + 1 of egvrou; out -2, -3 or -5 on failure of the Jacobian,
// the source or egvrou. With ns = n, g and b are not formed.
void backi3(int n, int ns, double thr, pub::ChemRhs fcn, const double* x, double* g, double* b, double* f0, int lrwk,
            double* rwk, int liwk, int* iwk, int lda, int ldvl, int ldvr, int ldvs, int lbwk, pub::Logical* bwk,
            const double* rpar, const int* ipar, int& info, int luout);

// Derivative of the unnormalised fast source components and the basis of its null space.
// The derivative loop of mander without normalising the fast left basis; g and b as for backi3;
// vr, lda and a take no part. Every failure stops the run after its lines.
void mande2(int n, int ns, int ldvl, const double* vl, int ldvr, const double* vr, const double* f0, double* y,
            const double* rpar, const int* ipar, double thr, int lrwk, int liwk, int lbwk, int lda, const double* a,
            double* g, double* b, int& ierr);

}  // namespace tavrun
