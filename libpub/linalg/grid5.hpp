// Two-dimensional block grids of M lines of L points (NB unknowns per point), solved by
// block-line relaxation: every sweep solves each line exactly with its factorised line
// matrix and takes the couplings to the neighbouring lines from the latest values.
// Vectors are V(NB,L,M). Sizes outside the structure (NB < 1, too few points per line,
// N != NB*L*M, MM1 != max(M-1,1)) and M < 1 give ifail := 9 with nothing touched.
#pragma once

namespace pub {

// Five-point block grid: S(NB,NB,L,MM1) couples point k of line m+1 to point k of line m,
// D(NB,NB,L,3,M) the block-tridiagonal line matrices (factorised in place unless |flag| == 3),
// U(NB,NB,L,MM1) point k of line m to point k of line m+1. b: right-hand side in, solution out;
// x: work; w: iterate (start value when |flag| == 2, else 0). flag > 0 Gauss-Seidel, <= 0 Jacobi.
// Stops when the RMS change falls below rtol (atol is not used). L >= 2.
// ifail: -sweeps on success, 1 singular line pivot block, 2 no convergence within maxit sweeps;
// for M == 1 one direct line solve with ifail unchanged.
void dpitsl(int n, int nb, int l, int m, int mm1, const double* s, double* d, const double* u, double* b, double* x,
            double* w, double rtol, double atol, int maxit, int flag, int& ifail);

// The same relaxation with block-tridiagonal couplings A(NB,NB,L,3,MM1) (line m+1 to line m)
// and C(NB,NB,L,3,MM1) (line m to line m+1), line matrices B(NB,NB,L,3,M); L >= 3.
// Factorises for -2 <= flag <= 2, starts from w for |flag| == 2 or 4. Writes a progress line
// per sweep to unit 6; stops on the relative (against sweep 1) or absolute change; on divergence
// or no convergence ifail := 2 and the coupling rows at the largest change are dumped to unit 80.
void dnitsl(int n, int nb, int l, int m, int mm1, const double* a, double* b, const double* c, double* rhs, double* x,
            double* w, double rtol, double atol, int maxit, int flag, int& ifail);

}  // namespace pub
