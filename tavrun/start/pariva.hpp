// Start of the droplet interior.
#pragma once

namespace tavrun {

// Grid and initial state of the droplet interior for a new calculation: ngridp_in points from
// the centre to the surface (the radius boco word 1), crowded towards both ends, the area and
// mass-coordinate arrays of meshp, and the droplet block y (npdep x ngridp) of the initial
// liquid state of bocop with its derivatives yp = 0. ngridp returns the point count. Too many
// species or points, fewer than two points, a zero radius or a geometry exponent other than
// 0, 1, 2 stop the program after their message and three "ERROR IN -PARIVA-" lines.
void pariva(int ngridp_in, int nspecp, int npdep, int& ngridp, double* y, double* yp);

// The switch-off of the droplet interior (paroff) is a step of the driver, which owns every
// count it changes; these are its parts that act on the state alone.

// The gas block of the droplet configuration (yg, ypg: npde values per point in the layout of
// locs) rewritten for the configuration without droplet from position 1 of y and yp: r, p,
// T|H and the nspec species per point, one point after the other.
void paroff_state(int ngrid, int nspec, int npde, const double* yg, const double* ypg, double* y, double* yp);

// Title (by the Tecplot option) and VARIABLES record of the profiles that follow the switch-off,
// appended to unit 89: the time, the global variables of the current layout, the gas species
// and the element fractions.
void paroff_tecplot_heading(int nspec);

}  // namespace tavrun
