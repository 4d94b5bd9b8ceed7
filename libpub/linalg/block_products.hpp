// Products of dense NB x NB blocks and of block-structured matrices with block vectors.
// A block is column-major with leading dimension NB. The mode flag: < 0 subtracts the
// product from the output, > 0 adds it, 0 replaces the output by it.
#pragma once

namespace pub {

// y := A*x, y + A*x or y - A*x (the product formed first as a whole vector).
void dgqmmv(int n, const double* a, const double* x, double* y, int flag);

// The same with A', y(i) updated term by term.
void dtqmmv(int n, const double* a, const double* x, double* y, int flag);

// C := A*B, C + A*B or C - A*B, all N x N (the product formed first as a whole).
void dgqmmm(int n, const double* a, const double* b, double* c, int flag);

// B := A (N*N values).
void dgqmeq(int n, const double* a, double* b);

// Transposes in place the leading N x N part of A(LDA, *); LDA < N stops the program.
void qmatpo(int n, double* a, int lda);

// Block diagonal C(NB,NB,NBLK) times block vector V(NB,NBLK), into Y.
void monmul(int nb, int nblk, const double* c, const double* v, double* y, int flag);

// Block tridiagonal T(NB,NB,NBLK,3) times V, into Y; NBLK < 3 sets flag := -1, Y untouched.
void trimul(int nb, int nblk, const double* t, const double* v, double* y, int& flag);

// Transposed block tridiagonal T' times V, into Y; NBLK < 3 sets flag := -1, Y untouched.
void dttmul(int nb, int nblk, const double* t, const double* v, double* y, int& flag);

// Five-point structure: S(NB,NB,L,MM1), D(NB,NB,L,3,M), U(NB,NB,L,MM1) times V(NB,L,M), into Y.
// Sizes it cannot handle (M < 2, L < 3, MM1 != M-1) set flag := -1, Y untouched.
void penmul(int nb, int l, int m, int mm1, const double* s, const double* d, const double* u, const double* v,
            double* y, int& flag);

// Nine-point line structure: A(NB,NB,L,3,MM1), B(NB,NB,L,3,M), C(NB,NB,L,3,MM1) times V, into Y.
// Size failures as for penmul.
void dnmmul(int nb, int l, int m, int mm1, const double* a, const double* b, const double* c, const double* v,
            double* y, int& flag);

// The transpose of the nine-point line structure times V, into Y. Size failures as for penmul.
void dntmul(int nb, int l, int m, int mm1, const double* a, const double* b, const double* c, const double* v,
            double* y, int& flag);

}  // namespace pub
