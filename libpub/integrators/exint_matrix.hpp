// Iteration matrices and scaling of the extrapolation integrator.
//
// With D = diag(YSCAL) and the stored Jacobian AJAC = -D^-1*J*D (see exint_kernels.hpp), the
// iteration matrix is AITM = D^-1*(B - g*J)*D = g*AJAC + D^-1*B*D, in the storage of the
// matrix type of MATDES (linalg/linsol.hpp). B is the sum of two coordinate lists (variable
// and constant entries); entries for the same position add up.
#pragma once

namespace pub {

// Builds AITM from g*AJAC and the two B lists. ierr := 0, or the position of the first B entry
// that lies outside the structure of the type (l for the variable list, nzv + l for the
// constant list); that entry and all later ones are then left out. Type 4 clears the slots of
// the line-block Jacobian that couple a point beyond the ends of its line.
void itmat(const int* matdes, int n, double g, int ljac, double* ajac, const double* yscal, int nzv, int ldv,
           const double* bv, const int* irv, const int* icv, int nzc, int ldc, const double* bc, const int* irc,
           const int* icc, int litm, double* aitm, int& ierr);

// Nine-point iteration matrix kept in the line-block arrangement of the Jacobian (three
// layers per part); B entries outside the nine-point stencil end the placement (ierr as itmat).
void nitmat(const int* matdes, int n, double g, int ljac, const double* ajac, const double* yscal, int nzv,
            int ldv, const double* bv, const int* irv, const int* icv, int nzc, int ldc, const double* bc,
            const int* irc, const int* icc, int litm, double* aitm, int& ierr);

// Rescales a stored Jacobian in place: element (i,j) times r(j)/r(i).
void scajac(int id, const int* matdes, int n, const double* r, int ljac, double* ajac);

// yscal(i) := max(|y(i)|, atol(1)) when isw = 0, max(|y(i)|, atol(i)) otherwise.
void scaset(int n, int isw, const double* atol, const double* y, double* yscal);

}  // namespace pub
