// Eigenvalues, ordered real Schur form and the slow/fast decoupling basis of a real
// nonsymmetric matrix, built on LAPACK's computational routines.
//
// Matrices are column-major with an explicit leading dimension; a LOGICAL work array is an int
// array (1 true, 0 false). Complex conjugate pairs occupy two consecutive positions, the one
// with the positive imaginary part first.
#pragma once

namespace pub {

// Fortran LOGICAL as LAPACK takes it.
using Logical = int;

// Ordering function of ugeevs: fills irank(1..n) from the current eigenvalues (irank(j) is the
// rank the eigenvalue now at position j should take, 1 first, 0 none) and may set sdim when it
// is 0 on entry. nsel is a copy of n that the function may overwrite.
using EigenSelect = void (*)(int& nsel, int isort, int& sdim, double thr, const double* wr, const double* wi, int n,
                             const double* vs, int ldvs, int* irank, const void* udata1, const void* udata2);

// Eigen/Schur driver: eigenvalues, reordered Schur form, eigenvectors and the decoupling basis.
// The Schur form of a(n,n) is reordered eigenvalue by eigenvalue as `select` ranks them.
//
// | arg                  | meaning                                                            |
// |----------------------|--------------------------------------------------------------------|
// | balanc               | 'N', 'P', 'S' or 'B' balancing ('S', 'B' refused with Schur vectors)|
// | jobvl, jobvr         | 'V': left eigenvectors (rows of vl) / right eigenvectors (columns)  |
// | jobvs                | 'V' Schur vectors in vs; 'I' also the decoupling basis vr and vl = vr^-1; 'N' |
// | sense                | condition numbers: 'N', 'E' eigenvalues, 'V' vectors, 'B' both      |
// | isort, select        | ordering mode handed to select (0: no reordering), ordering function|
// | sdim                 | in/out: dimension of the leading subspace (0: select decides)       |
// | thr                  | threshold handed to select                                          |
// | a                    | the matrix; on return its (reordered) real Schur form               |
// | wr, wi               | eigenvalues in the order of the returned Schur form                 |
// | ilo, ihi, scale      | balancing (DGEBAL); abnrm the one-norm of the balanced matrix       |
// | s, sep               | condition of the leading cluster and separation of its subspace     |
// | rconde, rcondv       | reciprocal condition numbers per eigenvalue and per eigenvector     |
// | work, lwork          | workspace; work(1) returns the optimal size                         |
// | iwork, liwork        | rank vector and integer workspace, liwork >= n (2n-2 with sense 'V', 'B') |
// | bwork                | selection vector (n)                                                |
// | udata1, udata2       | handed unchanged to select                                          |
// | info                 | 0; < 0 argument error (-8 sdim outside 0..n); > 0: the QR failure index, |
// |                      | n + reordering failure, n + 2 inconsistent ranks, n + 3 vr singular  |
// Argument errors write their line through XERBLA and stop the run.
void ugeevs(char balanc, char jobvl, char jobvr, char jobvs, char sense, int isort, EigenSelect select, int& sdim,
            double thr, int n, double* a, int lda, double* wr, double* wi, double* vl, int ldvl, double* vr, int ldvr,
            double* vs, int ldvs, int& ilo, int& ihi, double* scale, double& abnrm, double& s, double& sep,
            double* rconde, double* rcondv, double* work, int lwork, int* iwork, int liwork, Logical* bwork,
            const void* udata1, const void* udata2, int& info);

// Ordering function of ugeevs: ranks of the eigenvalues and the slow dimension from the threshold.
// Ranks by isort (0 none; +-1 zero or non-zero eigenvalues
// only; 2 decreasing, -2 increasing real part; +-3 the same after the zero eigenvalues; +-4 the
// non-zero eigenvalues only) and sets sdim from the threshold. An isort outside -4..4 stops.
void xelect(int& nsel, int isort, int& sdim, double thr, const double* wr, const double* wi, int n, const double* vs,
            int ldvs, int* irank, const void* udata1, const void* udata2);

}  // namespace pub
