// Back-iteration of a chemical state onto the slow manifold along the fast invariant subspace.
#pragma once

#include "ildm/eigen.hpp"
#include "ildm/homjac.hpp"

namespace pub {

// Back-iteration of a state onto the slow manifold, with the eigen-analysis of the last iterate.
// Newton iteration y := y - vr_f * T22^-1 * vl_f * f(y) until the correction is below 1e-5, with
// Jacobian, ordering and basis formed anew at every iterate.
//
// | arg                 | meaning                                                             |
// |---------------------|---------------------------------------------------------------------|
// | mode                | 0 evaluate the source only; 1 one analysis at y0; >= 2 iterate       |
// | nslow, thr          | slow dimension (0: decided by thr, else fixed; reset at every iterate), |
// |                     | eigenvalue threshold (1/s); on return nslow of the last analysis     |
// | fcn, y0, y, f       | source function, start state, final state, source at the last state  |
// | dfdy, ldj           | Jacobian; on return the ordered Schur form of the last one (ldj = n) |
// | vr, vl, vs          | slow/fast basis, its inverse and the slow projector of the last analysis |
// | wr, wi              | eigenvalues, slow first                                              |
// | work(lwork)         | workspace, lwork >= n*n + 2n and what egvrou needs (5n + 1)          |
// | iwork, bwork        | integer (liwork >= n) and logical (lbwork >= n) workspace            |
// | ierr                | in: print level (1 monitor table on luout, 2 also the iterates); out:|
// |                     | unchanged on success; -1 workspace (or ldj != n, or mode < 0), -2    |
// |                     | Jacobian failed, -3 source failed, -5 eigen-analysis failed, -6 fast |
// |                     | block singular (with its lines on the listing), -7 no convergence in 20 |
void backit(int mode, int n, int& nslow, double thr, ChemRhs fcn, const double* y0, double* y, double* f, double* dfdy,
            int ldj, double* vr, int ldvr, double* vl, int ldvl, double* vs, int ldvs, double* wr, double* wi,
            int lwork, double* work, int liwork, int* iwork, int lbwork, Logical* bwork, const double* rpar,
            const int* ipar, int& ierr, int luout);

}  // namespace pub
