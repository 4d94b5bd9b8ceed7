// Location and first-order interpolation in the manifold table.
#pragma once

#include "blocks/blocks_manifold.hpp"

namespace tavrun {

// Locates the point (n lattice coordinates) at its nearest vertex: irnd the rounded point,
// ibase the base vertex, nei (2 x n) the vertices one step below and above on each axis (0
// for none), p0 the base property row and grad (nprop x n) its gradient per lattice step.
// istat 0 located, 1 not located (outside the lattice or no vertex there; outputs then zero).
void punfin(int n, const double* point, int* irnd, int& ibase, int* nei, int& istat, const Newta1& head, double* p0,
            double* grad);

// Interpolates the property row at theta (n coordinates) and splits it: psi (nfs) the full
// state, rate (n) the reduced source terms, scal (k) scalars, proj (n x nfs) the projection,
// s1 (m x n) and sv (n) the flux sensitivities, dpsi (nfs x n) d psi / d theta.
// istat 1 when the point is not located (no output is written); ithe the coordinate kind.
void nntpol(int n, int nfs, int m, int k, double* psi, double* rate, double* scal, double* proj, double* s1,
            double* sv, double* dpsi, const double* theta, int& istat, int& ithe);

// Splits the interpolated row prow and its gradient grad into the seven outputs of nntpol.
void asspro(int ithe, const Newta1& head, const double* prow, const double* grad, int n, int nfs, int m, int k,
            double* psi, double* rate, double* scal, double* proj, double* s1, double* sv, double* dpsi);

// Vertices of the 2^n corners of the lattice cell whose first corner is the rounded point;
// istat 1 when a corner is missing or outside the lattice.
void pungen(int n, const double* point, int* corners, int& istat);

// For a point in the physical coordinates of a FIX table: the n + 1 corners of its cell of
// the uniform axes nearest to it (by the coordinates that the RPV rows of the
// parametrisation give their states), nearest first. istat 1 when the point lies outside the
// axis bounds or a corner is not in the table.
void punsuc(int n, const double* point, int* verts, int& istat);

// Interpolates the property row prow and its gradient grad (nprop x n, per unit coordinate) at
// the point on the simplex of the n + 1 vertices verts, their coordinates at the property
// positions iprpos. istat 99 when the edges of the simplex are linearly dependent.
void intmat(int n, const int* verts, const double* point, double* prow, double* grad, int& istat);

}  // namespace tavrun
