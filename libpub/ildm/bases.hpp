// Ordered invariant-subspace bases: ordered Schur vectors, eigenvectors or a decoupling basis
// chosen by two letters, and the slow/fast decomposition of a Jacobian.
#pragma once

#include "ildm/eigen.hpp"
#include "ildm/homjac.hpp"

namespace pub {

// Ordered real Schur form with Schur vectors and, by job, eigenvectors or the decoupling basis.
//   job 0: Schur vectors only; -1: also left (rows of vl) and right eigenvectors; 1: also the
//     decoupling basis vr and vl = vr^-1
//   sdim, thr: leading (slow) dimension, 0 = decided by the threshold
//   dir 'N', 'D' decreasing or 'A' increasing real part; zev 'N', 'T' zero eigenvalues first,
//     'B' zero eigenvalues unranked
//   s, sep: condition of the leading cluster (formed at print level >= 2)
//   work(lwork): 1 (n*n at print level >= 2) reserved words, scale, rconde, rcondv (n each),
//     then the driver's workspace; iwork(liwork >= n), bwork(lbwork >= n)
//   info: in the print level (1 prints the eigenvalues on luout, >= 2 condition estimates),
//     out the status of ugeevs
// An illegal job, dir/zev pair or too small a work array writes its line and stops.
void homevc(int job, int n, double* a, int lda, int& sdim, double thr, char dir, char zev, double* wr, double* wi,
            double* vl, int ldvl, double* vr, int ldvr, double* vs, int ldvs, double& s, double& sep, double* work,
            int lwork, int* iwork, int liwork, Logical* bwork, int lbwork, const void* udata1, const void* udata2,
            int luout, int& info);

// Slow/fast decomposition of a Jacobian: ordered Schur form, slow dimension, bases and projector.
// a(n,n) becomes its ordered Schur form (zero
// eigenvalues first, then decreasing real part), nslow the slow dimension (given, or the count
// of real parts >= the threshold; lowered by one not to cut a complex pair), vr the decoupling
// basis (slow columns first), vl = vr^-1, vs the slow projector vr(.,1..nslow)*vl(1..nslow,.)
// (zero for nslow = 0). info: in the print level, out 0 or the driver's failure code (with its
// line on the listing; vs is then not formed).
void egvrou(int n, int& nslow, double thr, double* a, int lda, double* vr, int ldvr, double* vl, int ldvl, double* vs,
            int ldvs, double* wr, double* wi, int lwork, double* work, int liwork, int* iwork, int lbwork,
            Logical* bwork, int& info);

// Self-test of homevc on a stored 5 x 5 matrix; stops the run.
// Prints the eigenvalues and the projected basis vectors.
[[noreturn]] void testev();

// Basis update: mode 0 r = s^-1 (ierr 2 when singular), mode 1 r = s^T, else ierr 1.
// work(n) and iwork(n) are scratch.
void updbas(int mode, int n, double* r, const double* s, double* work, int* iwork, int& ierr);

// Jacobian at y (from jac when mjac = 0, else by differences of fcn) and its bases.
//   job != 0: at = dfdy (|job| = 4: dfdy*dfdy^T) and the bases: with nslow = nslow0 the previous
//     ones (vr = vs = tr, vl = tl, at = tl*dfdy*tr), else homevc(sign(job)) of at with ordering
//     ('D','T'), ('D','B') for |job| = 5, ('A','N') for |job| = 4 (job < 0: vs = vr)
//   job 0: the Jacobian only, and vsinv of the vs given
//   vsinv = vs^-1; ierr 0, 1 Jacobian failed, 2 eigenvalues failed, 8 vs singular (lines on luout)
void egvbas(int job, int mjac, int& nslow, double thr, int nslow0, int n, ChemRhs fcn, ChemJac jac, double t,
            const double* y, const double* tr, const double* tl, double* vr, double* vl, double* wr, double* wi,
            double* vs, double* vsinv, double* dfdy, double* at, const double* rpar, const int* ipar, int iprint,
            int luout, int& ierr);

}  // namespace pub
