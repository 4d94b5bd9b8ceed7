// What the gas-phase residual does with one point of its window: its evaluation, its properties
// kept from the cache, its transport velocity and mesh values, and the helpers of the boundary rows.
#pragma once

#include "blocks/blocks_residual.hpp"
#include "equations/tqrpde_window.hpp"

namespace tavrun::residual_points {

// Length of the work space the residual announces to the point evaluation.
inline constexpr int kLenw = 40000;

// The checks of the options that no evaluation can satisfy.
void check_options(const ResidualSwitches& s);
// Point properties of the grid point whose state is yk into d; ifcn becomes 9 on failure.
void evaluate_point(PointData& d, const double* yk, int npde, int nspec, const ResidualSwitches& s, double soterm,
                    const double* rpar, const int* ipar, int& ifcn);
// evaluate_point, timed when the run clock times the point properties.
void evaluate(PointData& d, const double* yk, int npde, int nspec, const ResidualSwitches& s, double soterm,
              const double* rpar, const int* ipar, int& ifcn);
// Whether the points of a call may be evaluated on several threads.
bool points_apart(const ResidualSwitches& s);
// The vectors of a point that evaluate_point fills in detailed chemistry.
void size_ahead(PointData& d, int nspec, int npde, int nc);
// What evaluate_point fills in detailed chemistry, from a point evaluated ahead into d.
void take_ahead(const PointData& a, PointData& d);
// The properties of `from` with the velocities and the source term of the state yk.
void keep_properties(PointData& d, const PointData& from, const double* yk, double soterm);
// from's fitted weights when d's transport velocity and mass factor are from's.
void keep_fitted_weights(PointData& d, const PointData& from);
// Whether variable i (1-based) of a point is its position or one of its velocities.
bool position_or_velocity(int i);
// Position r, geometry factor, mass factor and velocities of a point that entered the window.
void transport_velocity(PointData& d, double r, const ResidualSwitches& s);
// The grid coordinate psi of point k.
double psi(int k);
// Stores r, m, the transport velocity, rho and s of grid point k into the mesh arrays.
void store_mesh(int k, const PointData& d);
// The coordinate row at a boundary point b with neighbour n.
double boundary_coordinate(const PointData& b, const PointData& n, double h, int alpha, double mfactor);
// Boundary rows of a reduced state at point b with neighbour n (side 0 inner, 1 outer).
void reduced_boundary(int side, int itemp, int ispec, int npde, const double* fbou, const double* yb,
                      const double* yn, double* fb);
// Test print of interior point l (verbose flag).
void test_print(const PointData& d, int nspec);

}  // namespace tavrun::residual_points
