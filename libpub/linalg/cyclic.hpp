// Cyclic block-tridiagonal systems: the block-tridiagonal part is factorised directly, the six
// coupling blocks that close the ring are treated by fixed-point sweeps.
#pragma once

namespace pub {

// Solve the ring system of NBLK block rows of order NB (N = NB*NBLK unknowns).
// a: block-tridiagonal part A(NB,NB,NBLK,3), factorised in place when -2 <= flag <= 2;
// c: the coupling blocks C1..C6 (rows/columns NBLK/1, NBLK-1/1, NBLK/2, 1/NBLK-1, 2/NBLK, 1/NBLK);
// b: right-hand side in, solution out; x: iterate (start value when |flag| is 2 or 4, else 0);
// w: work vector. ifail: -sweeps on success, 1 failed factorisation (or sizes N != NB*NBLK,
// NB < 1, NBLK < 2), 2 divergence or no convergence within maxit sweeps.
void dcitsl(int n, int nb, int nblk, double* a, const double* c, double* b, double* x, double* w, double srtol,
            double satol, int maxit, int flag, int& ifail);

}  // namespace pub
