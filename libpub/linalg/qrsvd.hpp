// Orthogonal factorisations of rectangular matrices: Householder QR with optional column
// pivoting and its application, the singular value decomposition, and the Moore-Penrose
// pseudo-inverse. Matrices by columns, 1-based in the comments.
#pragma once

namespace pub {

// Householder QR of the n-by-p matrix x (leading dimension ldx): R in the upper triangle,
// the reflection vectors below it and in qraux. job = 0: no pivoting (jpvt, work unused);
// job != 0: column pivoting controlled by jpvt (> 0 initial, 0 free, < 0 final column);
// on return jpvt(k) is the original index of the column now in position k.
void dqrdc(double* x, int ldx, int n, int p, double* qraux, int* jpvt, double* work, int job);
// Applies the factorisation of dqrdc restricted to its first k columns. job = ABCDE:
// A: qy = Q*y; B..E: qty = Q'*y; C: b, the least-squares solution; D: rsd = y - X_k*b;
// E: xb = X_k*b. Arrays not requested are not referenced. x(j,j) is changed and restored.
// info: 0, or j when b is requested and R(j,j) = 0.
void dqrsl(double* x, int ldx, int n, int k, const double* qraux, const double* y, double* qy, double* qty,
           double* b, double* rsd, double* xb, int job, int& info);
// Singular value decomposition x = U*diag(s)*V' of the n-by-p matrix x (overwritten).
// s(min(n+1,p)) descending, e(p) super-diagonal left over, work(n) scratch.
// job = AB: A = 0 no U, 1 all n left vectors, >= 2 the first min(n,p); B != 0: V.
// info: 0, or the order of the part not yet diagonalised after 30 steps without progress.
void dsvdc(double* x, int ldx, int n, int p, double* s, double* e, double* u, int ldu, double* v, int ldv,
           double* work, int job, int& info);
// Pseudo-inverse xpinv (p-by-n, leading dimension ld) of the n-by-p matrix x through dsvdc,
// singular values below 2^-52*s(1) dropped; rank is the number kept. x is overwritten;
// s, e, u (ld by min(n,p)), v (ld by p) and work(n) are work space. info from dsvdc.
void mpinv(int ld, int n, int p, double* x, double* xpinv, double* s, double* e, double* u, double* v,
           double* work, int& rank, int& info);

}  // namespace pub
