// Dense and band direct solvers: the library's own Gaussian elimination (lingl/subst)
// and the factorisations for general and banded matrices. Matrices column-major,
// indices 1-based in the stored pivots; no routine allocates or writes messages.
#pragma once

namespace pub {

// Factorise A(N,N) with partial pivoting and solve A*x = B in one pass; ifail := 1 on a zero pivot.
void lingl(int n, double* a, int* ipvt, double* b, int& ifail);

// Solve A*x = B with the factors and pivots left by lingl.
void subst(int n, const double* a, const int* ipvt, double* b);

// LU factorisation with partial pivoting of A(LDA,N); info = index of the last zero pivot, else 0.
void dgefa(double* a, int lda, int n, int* ipvt, int& info);

// Solve with the factors of dgefa: job == 0 solves A*x = B, otherwise A'*x = B.
void dgesl(const double* a, int lda, int n, const int* ipvt, double* b, int job);

// dgefa plus an estimate of the reciprocal 1-norm condition number; z(N) is work space.
void dgeco(double* a, int lda, int n, int* ipvt, double& rcond, double* z);

// Determinant (tens digit of job) and/or inverse (units digit) from the factors of dgefa.
// det = det[0] * 10**det[1]; work(N) is work space.
void dgedi(double* a, int lda, int n, const int* ipvt, double* det, double* work, int job);

// Band LU factorisation of ABD(LDA,N), LDA >= 2*ML+MU+1; info as for dgefa.
void dgbfa(double* abd, int lda, int n, int ml, int mu, int* ipvt, int& info);

// Band solve with the factors of dgbfa: job == 0 solves A*x = B, otherwise A'*x = B.
void dgbsl(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b, int job);

// dgbfa and dgbsl with their vector operations as plain loops, which the compiler vectorises,
// instead of BLAS calls: for the small bands of the integrators, whose columns are shorter than
// a call pays for. The same pivots and operations; the last digits may differ from those of a
// BLAS library that fuses its multiply-adds.
void dgbfa_loops(double* abd, int lda, int n, int ml, int mu, int* ipvt, int& info);
void dgbsl_loops(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b, int job);

// Determinant from the factors of dgbfa: det = det[0] * 10**det[1].
void dgbdi(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* det);

// Inverse of A(N,N) in place (dgefa then dgedi); on info > 0 A holds the factors.
void dgeinv(int n, double* a, double* work, int* ipvt, int& info);

}  // namespace pub
