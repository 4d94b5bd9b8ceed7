// Damped Gauss-Newton least squares with a rank strategy, and its QR least-squares kernels.
#pragma once

namespace pub {

// Model function: f(1..m) = model at the parameters x(1..n) and abscissae t(1..m).
using NlsqnFcn = void (*)(int n, const double* x, const double* t, double* f, int m, void* extra);

// Fits x(1..n) so that sum_i (f_i(t, x) - y_i)^2 is least.
//   eps      in: required relative accuracy of x; out: accuracy achieved
//   itmax    largest number of iterations and of rank reductions
//   rw(lrw)  lrw >= m*n + n*n + 10*n + 5*m; iw(liw) liw >= n
//   ierr     in: print level (< 0 silent); out: >= 0 the number of model evaluations (success),
//            -1 divergence, -2 itmax iterations, -3 damping failed, -4 too many rank reductions,
//            -9 rw too short, -10 iw too short
//   nout     print unit; extra is handed to fcn
void dnlsqn(int n, double* x, NlsqnFcn fcn, int m, const double* t, const double* y, double& eps, int itmax,
            double* rw, int lrw, int* iw, int liw, int& ierr, int nout, void* extra);

// The iteration of dnlsqn on partitioned work space: jac (m x n), ah (n x n), ten vectors of n
// (vn, 10*n) and five of m (vm, 5*m), pivots ip(n).
void nlsqn1(int n, double* x, NlsqnFcn fcn, int m, const double* t, const double* y, double& eps, int itmax,
            double* jac, double* ah, double* vn, double* vm, int* ip, int& ierr, int nout, void* extra);

// Householder QR with column pivoting of a(m, n) (leading dimension m). irank in: largest rank
// allowed, out: pseudo-rank (leading |r_kk| above |r_11| / cond). d(n) diagonal of R, ip(n) pivots.
// kred = 0 decomposes anew; kred < 0 keeps the factors and prepares a lower irank only.
// ah(n, n) and v(n) hold the data of the minimal-norm solution.
void decomp(double* a, int m, int n, int& irank, double cond, double* d, int* ip, int kred, double* ah,
            double* v);

// Minimal-norm least-squares solution x(n) of a*x = b with the factors of decomp. With kred >= 0 the
// right-hand side b(m) is transformed in place and kept; with kred < 0 b is taken as transformed.
void solve(const double* a, int m, int n, int irank, const double* d, const int* ip, int kred, const double* ah,
           double* v, double* b, double* x);

}  // namespace pub
