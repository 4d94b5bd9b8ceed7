// Declarations of the Fortran BLAS and LAPACK routines the library calls (reference
// BLAS/LAPACK from Debian). Arguments by reference as in Fortran; character arguments
// carry their hidden length at the end.
#pragma once

#include <cstddef>

extern "C" {

// BLAS level 1
void daxpy_(const int* n, const double* a, const double* x, const int* incx, double* y, const int* incy);
// With a negative increment the walk starts at the far end, so x and y still point at the lowest
// element in memory. dgqmeq copies a whole block as one vector of n*n values, 4096 for order 64.
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
void dscal_(const int* n, const double* a, double* x, const int* incx);
void dswap_(const int* n, double* x, const int* incx, double* y, const int* incy);
// The index returned is 1-based, and 0 for n < 1: subtract one before using it on a C++ array.
int idamax_(const int* n, const double* x, const int* incx);
double dasum_(const int* n, const double* x, const int* incx);
double dnrm2_(const int* n, const double* x, const int* incx);
// Overwrites both inputs: a becomes the rotated length r and b a value from which c and s can be
// rebuilt.
void drotg_(double* a, double* b, double* c, double* s);
void drot_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* c, const double* s);

// BLAS level 2
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, std::size_t ltrans);
void dger_(const int* m, const int* n, const double* alpha, const double* x, const int* incx, const double* y,
           const int* incy, double* a, const int* lda);

// BLAS level 3
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t la, std::size_t lb);
// Overwrites b with the solution and does not test for a zero on the diagonal, so a singular
// triangle must be ruled out beforehand.
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, std::size_t ls,
            std::size_t lu, std::size_t lt, std::size_t ld);

// LAPACK
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Needs the factors and interchanges left by dgetrf_ and replaces the factors by the inverse. With
// lwork = -1 it only returns the best work size in work[0].
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
// Overwrites b with the solution and does not look for zero pivots, so the info of dgetrf_ has to
// be checked first, as Pivots::factor does. Pivots::solve passes nrhs = nb for a block and 1 for a
// block vector.
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, std::size_t ltrans);
// On IEEE doubles "E" gives 2^-53 and "P" gives 2^-52, so the letter decides a factor of two in a
// tolerance.
double dlamch_(const char* cmach, std::size_t l);
// The band needs kl extra rows on top for fill-in, so ldab >= 2*kl + ku + 1. With kl = 2 and ku =
// 1 that is 6 rows, the diagonal in row 4 (1-based).
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab, int* ipiv,
             int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs, const double* ab,
             const int* ldab, const int* ipiv, double* b, const int* ldb, int* info, std::size_t ltrans);

// LAPACK: the nonsymmetric eigenvalue problem and invariant subspaces. A LOGICAL array is an
// int array (1 true, 0 false).
void dgebal_(const char* job, const int* n, double* a, const int* lda, int* ilo, int* ihi, double* scale, int* info,
             std::size_t ljob);
// Takes job, ilo, ihi and scale unchanged from dgebal_, else the vectors are mapped back wrongly.
void dgebak_(const char* job, const char* side, const int* n, const int* ilo, const int* ihi, const double* scale,
             const int* m, double* v, const int* ldv, int* info, std::size_t ljob, std::size_t lside);
double dlange_(const char* norm, const int* m, const int* n, const double* a, const int* lda, double* work,
               std::size_t lnorm);
void dlascl_(const char* type, const int* kl, const int* ku, const double* cfrom, const double* cto, const int* m,
             const int* n, double* a, const int* lda, int* info, std::size_t ltype);
void dlabad_(double* small, double* large);
void dgehrd_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
// Overwrites the reflectors of dgehrd_ with Q, so the Hessenberg matrix must be copied out of a
// first; ilo and ihi are those given to dgehrd_.
void dorghr_(const int* n, const int* ilo, const int* ihi, double* a, const int* lda, const double* tau, double* work,
             const int* lwork, int* info);
// With compz "V", z must hold Q on entry; "I" starts it from the unit matrix. A positive info
// means that not all eigenvalues converged.
void dhseqr_(const char* job, const char* compz, const int* n, const int* ilo, const int* ihi, double* h,
             const int* ldh, double* wr, double* wi, double* z, const int* ldz, double* work, const int* lwork,
             int* info, std::size_t ljob, std::size_t lcompz);
void dtrsen_(const char* job, const char* compq, const int* select, const int* n, double* t, const int* ldt, double* q,
             const int* ldq, double* wr, double* wi, int* m, double* s, double* sep, double* work, const int* lwork,
             int* iwork, const int* liwork, int* info, std::size_t ljob, std::size_t lcompq);
// Solves for scale*C, with scale <= 1 chosen to avoid overflow: the caller has to account for
// scale when it uses the result in c.
void dtrsyl_(const char* trana, const char* tranb, const int* isgn, const int* m, const int* n, const double* a,
             const int* lda, const double* b, const int* ldb, double* c, const int* ldc, double* scale, int* info,
             std::size_t ltrana, std::size_t ltranb);
// select is not const because the routine may change it to mark a complex pair by its first entry.
// With howmny "B", vl and vr must hold the Schur vectors on entry.
void dtrevc_(const char* side, const char* howmny, int* select, const int* n, const double* t, const int* ldt,
             double* vl, const int* ldvl, double* vr, const int* ldvr, const int* mm, int* m, double* work, int* info,
             std::size_t lside, std::size_t lhowmny);
void dtrsna_(const char* job, const char* howmny, const int* select, const int* n, const double* t, const int* ldt,
             const double* vl, const int* ldvl, const double* vr, const int* ldvr, double* s, double* sep,
             const int* mm, int* m, double* work, const int* ldwork, int* iwork, int* info, std::size_t ljob,
             std::size_t lhowmny);
void dlacpy_(const char* uplo, const int* m, const int* n, const double* a, const int* lda, double* b, const int* ldb,
             std::size_t luplo);
double dlapy2_(const double* x, const double* y);
void dlartg_(const double* f, const double* g, double* c, double* s, double* r);
int ilaenv_(const int* ispec, const char* name, const char* opts, const int* n1, const int* n2, const int* n3,
            const int* n4, std::size_t lname, std::size_t lopts);

// Error handler called by BLAS and LAPACK; the library supplies its own.
void xerbla_(const char* srname, const int* info, std::size_t len);
}
