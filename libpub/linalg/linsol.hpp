// The single entry for linear systems of the integrators, the matrix structure descriptor
// MATDES and the matrix norms.
//
// MATDES (ten integers): 1 structure type (0 dense, 1 band, 2 block tridiagonal,
// 3 five-point block grid, 4 nine-point block grid, 5 cyclic block tridiagonal),
// 2 number of unknowns, 3..5 sizes (type 0: N, N, N; type 1: ML, MU, 2*ML+MU+1;
// types 2 and 5: block size NB, number of blocks NBLK, N), 6 band leading dimension of the
// Jacobian (ML+MU+1, type 1 only), 7 length of the Jacobian array, 8 length of the
// iteration-matrix array, 9 iterative switch, 10 position of a stored preconditioner (types 4
// and 5) or, type 2, the block row where the factorisation from both ends met (0: from the
// first row; written by a factorising call, read by a solving call).
#pragma once

#include "recio/unit_numbers.hpp"

namespace pub {

// Number of words of the descriptor.
inline constexpr int kMatdesLen = 10;

// Factorise and solve (mode not 1 or 2) or solve with the stored factors (mode 1 or 2)
// A*x = b for the structure matdes describes; b receives the solution. A block-tridiagonal
// matrix of NB^3 * NBLK >= 1e6 is factorised from both ends side by side when the program offers
// threads (linalg_spread, two or more): the same factors for its upper half, the others in another
// order of operations; its pivot blocks above order 64 are kept as LU factors with their row
// interchanges in ipvt (N words). ifail: 0 success,
// > 0 failure (zero pivot, singular pivot block, failed iteration, 9 sizes of a grid or
// iterative structure that do not fit n and la, 8 an unknown preconditioner kind, or the
// type for a structure not served);
// the iterations of types 3 to 5 return -sweeps on success. Word 9 non-zero selects the
// preconditioned iteration (types 4, 5) with that preconditioner kind; rw(lrw) holds the
// preconditioner and the iteration's work space, ipvt its pivots.
void linsol(int mode, int* matdes, int n, double satol, double srtol, int& maxit, double* x, double* w, int lrw,
            double* rw, int leniw, int* iwork, int* ipvt, int& la, double* a, double* b, int& ifail);

// Values that linsol hands to the preconditioned iteration and keeps between calls (the
// iteration writes into its option vector and integer-space word).
struct IterativeState {
  double wgt = 1.0;
  int iopt[20] = {units::kListing, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // words of iterate
  int liw = 1;
  int liwmin[7] = {1, 0, 0, 0, 0, 0, 0};
  int iw = 0;
};

// The single state of linsol's iteration.
IterativeState& iterative_state();

// Norm of the Jacobian stored as matdes says (types 0..2; type 1 in the narrow band J(ML+MU+1,N)):
// kind 2 largest |a(i,j)|, kind 3 largest row sum of |a(i,j)|, otherwise Frobenius.
// Other types: anorm := 0, ifail := the type.
void matnor(int kind, const int* matdes, int n, int la, const double* a, double& anorm, int& ifail);

// Norm of the dense A(LDA,NCOL).
void ddnorm(int lda, int ncol, const double* a, double& anorm, int kind);

// Norm of the band matrix J(LDB,N), a(i,j) at J(i-j+MU+1, j).
void dbnorm(int n, int ldb, int ml, int mu, const double* a, double& anorm, int kind);

// Norm of the block-tridiagonal A(NB,NB,NBLK,3) (unused corner slots skipped).
void dtnorm(int nblk, int nb, const double* a, double& anorm, int kind);

// Diagnostic dump: with idump == 1 writes seven unformatted records to unit iunit:
// MATDES; N, LA; SATOL, SRTOL, MAXIT, LA; A(1..LA); X(1..N); W(1..N); B(1..N).
void errlin(int idump, int iunit, const int* matdes, int n, double satol, double srtol, int maxit, const double* x,
            const double* w, const int* ipvt, int la, const double* a, const double* b, int ifail);

}  // namespace pub
