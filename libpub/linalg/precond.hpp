// Products and preconditioners through which the preconditioned iteration sees the nine-point
// block grid and the cyclic block-tridiagonal matrix. KPREC: 1 none, 2 absolute row sums,
// 3 block diagonal, 4 block tridiagonal, 5 incomplete block factorisation (grid only).
// The preconditioner lies in RW(1..START), pivots in IPVT.
#pragma once

namespace pub {

// Set-up for the cyclic matrix A (block-tridiagonal part, then six coupling blocks).
// ifail: 0, -8 work space too small or unknown kprec (nothing stored, start unchanged),
// -4 a block factorisation failed. lt is not referenced.
void dtprei(int kprec, int nb, int nblk, int n, int lt, const double* a, int lrw, int& start, double* rw, int* ipvt,
            int& ifail);

// Set-up for the nine-point grid A(LA) with NX points per line and NP points; codes as dtprei
// (kprec 5 also needs la to cover the whole structure).
void dnprei(int kprec, int nb, int nx, int np, int n, int la, const double* a, int lrw, int& start, double* rw,
            int* ipvt, int& ifail);

// z := M^-1 r for the cyclic matrix (litm, a, lp not referenced); ierr := 0 or -8 (unknown kprec, z untouched).
void dtprec(int kprec, int nb, int nblk, int n, int litm, const double* a, int lp, double* prw, const int* ipvt,
            const double* r, double* z, int& ierr);

// z := M^-1 r for the nine-point grid; codes as dtprec.
void dnprec(int kprec, int nb, int nx, int np, int n, int litm, const double* a, int lp, double* prw, const int* ipvt,
            const double* r, double* z, int& ierr);

// Preconditioner application of the iteration for the cyclic matrix (sizes from matdes);
// a failure is written as the line " PREC IFAIL" with its code.
void tpreco(int n, const double* r, double* z, int la, const double* a, const int* matdes, int& ifl, int lp,
            double* prw, int np, const int* ipvt);

// The same for the nine-point grid.
void npreco(int n, const double* r, double* z, int la, const double* a, const int* matdes, int& ifl, int lp,
            double* prw, int np, const int* ipvt);

// y := A*v for the cyclic matrix; NBLK < 3 sets ifl := -1 and leaves y untouched.
void cmulti(int n, const double* v, double* y, int la, const double* a, const int* matdes, int& ifl);

// y := A*v for the nine-point grid.
void nmulti(int n, const double* v, double* y, int la, const double* a, const int* matdes, int& ifl);

// Nine-point product: job 0 y := A*x, 1 y += A*x, -1 y -= A*x, other job nothing.
void nonmul(int nb, int nx, int np, const double* a, const double* x, double* y, int job);

// s := absolute row sums of the nine-point matrix.
void nonrsu(int nb, int nx, int np, const double* a, double* s);

// s := absolute row sums of the block-tridiagonal A(NB,NB,NBLK,3).
void trirsu(int nb, int nblk, const double* a, double* s);

// s(i) += sum over j of |A(i,j)|, A(NR,NC).
void denrsu(int nr, int nc, const double* a, double* s);

// z := M^-1 r with the incomplete factors F of iccfap (forward and backward substitution);
// grids outside the method write " ERROR 1 " (NX < 2) or " ERROR 2 " (a single line) and give z := r.
void dginsl(int n, int nb, int nx, int np, double* f, const double* r, double* z);

// The kinds of struma.
inline constexpr int kStructurePicture = 1;  // up to 78 columns
inline constexpr int kNumericRows = 2;       // up to 17 columns

// Structure picture (kind kStructurePicture) or numeric rows (kNumericRows) of A(LDA,N), M rows,
// to unit iunit; entries compared against |tol| times the largest entry (or |tol| when tol < 0).
void struma(int kind, int lda, int m, int n, const double* a, double tol, int iunit);

}  // namespace pub
