// Initial grid and profiles of a new calculation.
#pragma once

namespace tavrun {

// Builds the start grid and the start profile of a new calculation.
//   ngrin          grid points asked for (2 .. the grid capacity mesh.points())
//   nspec, nele    gas species and elements; npde variables of a gas point
//   ngrid          set to ngrin
//   y              the state y(npde, ngrid) blended from the inner and outer boundary states (boco)
// Fills the block mesh (r, m, psi, rho, s), the fixing point in bfix (its variable, bfix.ifix,
// must be set for the flat flame) and the element fractions Boco::zi, Boco::zo. yp, rwork, rpar
// and ipar are not used. Input beyond the capacities stops the program with a framed message.
void tqriva(int ngrin, int nspec, int nele, int npde, int& ngrid, double* y, double* yp, double* rwork, double* rpar,
            int* ipar);

// Two-stream start: NGRIN/2 points of the fuel stream (bfuel) up to its end radius, the rest of
// the air stream (bair) from its start radius; the boundary states take the streams, yp the
// negated residual at the start state (0 for the coordinate). The other arguments as tqriva.
void spliva(int ngrin, int nspec, int nele, int npde, int& ngrid, double* y, double* yp, double* rwork, double* rpar,
            int* ipar);

// Checks of both start profiles, each ending the run after the framed "ERROR IN -TQRINI-" lines:
// the counts (NSPEC and NGRIN within the capacities, NGRIN >= 2) and the radii (RO != RI).
void check_start_counts(int ngrin, int nspec);
void check_start_radii();
// Ends the run after the framed "ERROR IN -TQRINI-" lines.
[[noreturn]] void start_failed();

}  // namespace tavrun
