// Block-tridiagonal systems A(NB,NB,NBLK,3) (layers: sub-diagonal, diagonal, super-diagonal
// blocks), factorised in place by block elimination without block pivoting.
#pragma once

namespace pub {

// Factorise in place: layer 2 receives the inverted pivot blocks, layer 3 the blocks
// P_k^-1 * U_k; A(.,.,NBLK,3) is scratch. info := 0, else the block row of a singular pivot
// block (NBLK < 2 or NB < 1: info := NBLK + 1, nothing touched).
void dgtfa(int nblk, int nb, double* a, int& info);

// Solve with the factors of dgtfa; b is the right-hand side on entry, the solution on return.
// Writes the scratch block A(.,.,NBLK,3).
void dgtsl(int nblk, int nb, double* a, double* b);

// Invert A(N,N) by Gauss-Jordan elimination without interchanges; the inverse is returned in
// both A and AINV. info := 0, or 1 when A is singular.
void dgqinv(int n, double* a, double* ainv, int& info);

}  // namespace pub
