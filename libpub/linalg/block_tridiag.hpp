// Block-tridiagonal systems A(NB,NB,NBLK,3) (layers: sub-diagonal, diagonal, super-diagonal
// blocks), factorised in place by block elimination without block pivoting.
#pragma once

namespace pub {

// Factorise in place: layer 2 receives the inverted pivot blocks, layer 3 the blocks
// P_k^-1 * U_k; A(.,.,NBLK,3) is scratch. info := 0, else the block row of a singular pivot
// block (NBLK < 2 or NB < 1: info := NBLK + 1, nothing touched).
// Given IPVT(NB,NBLK), pivot blocks above order 64 are kept instead as their LU factors with row
// interchanges (LAPACK dgetrf; the interchanges of block row k in IPVT(.,k)), and layer 3 is
// formed from them; blocks up to order 64 are inverted as without it.
void dgtfa(int nblk, int nb, double* a, int& info, int* ipvt = nullptr);

// Solve with the factors of dgtfa (and the same IPVT or none).
// b is the right-hand side on entry, the solution on return. Writes the scratch block A(.,.,NBLK,3).
void dgtsl(int nblk, int nb, double* a, double* b, const int* ipvt = nullptr);

// Factorises in place by block elimination from both ends, the two ends side by side.
// The ends run on the threads of linalg_spread. Block rows 1..split go downwards as dgtfa takes
// them (layer 2 the inverted pivot blocks, layer 3 P_k^-1 * U_k); block rows NBLK..split+2
// upwards (layer 2 the inverted pivot blocks Q_k, layer 1 Q_k^-1 * L_k; Q_NBLK = D_NBLK,
// Q_k = D_k - U_k * Q_k+1^-1 * L_k+1); block row split+1, where they meet, keeps its L and U and
// takes in layer 2 the inverse of D - L * P_split^-1 * U_split - U * Q_split+2^-1 * L_split+2.
// A(.,.,NBLK,3) and A(.,.,1,1) are the two ends' scratch. Needs 1 <= split <= NBLK-2.
// info := 0, else the block row of a singular pivot block (the upper end's first when both ends
// meet one). IPVT as for dgtfa: the pivot blocks of every block row above order 64 as LU factors.
void dgtfa_both_ends(int nblk, int nb, int split, double* a, int& info, int* ipvt = nullptr);

// Solves with the factors of dgtfa_both_ends at the same split (and the same IPVT or none).
// b is the right-hand side on entry, the solution on return. Writes the scratch blocks.
void dgtsl_both_ends(int nblk, int nb, int split, double* a, double* b, const int* ipvt = nullptr);

// Invert A(N,N) by Gauss-Jordan elimination without interchanges (above order 64: by halves).
// By halves: the inverses of the upper left part and of its Schur complement by the elimination,
// the products by the library; by the elimination alone when one of the two is singular. The
// inverse is returned in both A and AINV. info := 0, or 1 when A is singular.
void dgqinv(int n, double* a, double* ainv, int& info);

}  // namespace pub
