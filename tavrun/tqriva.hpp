// Initial grid and profiles of a new calculation.
#pragma once

namespace tavrun {

// Builds the start grid of ngrin points between r_i and r_o (block mesh: r, m, psi, rho, s) and
// the state y(npde, ngrid) blended from the inner and outer boundary states; sets ngrid, the
// fixing point in bfix (its variable, bfix.ifix, must be set for the flat flame) and the element
// fractions of both boundary states in boco. yp, rwork, rpar and ipar are not used. Input beyond
// the capacities stops the program with a framed message.
void tqriva(int ngrin, int nspec, int nele, int npde, int& ngrid, double* y, double* yp, double* rwork, double* rpar,
            int* ipar);

// Two-stream start: NGRIN/2 points of the fuel stream (bfuel) up to its end radius, the rest of
// the air stream (bair) from its start radius; the boundary states take the streams, yp the
// negated residual at the start state (0 for the coordinate). The other arguments as tqriva.
void spliva(int ngrin, int nspec, int nele, int npde, int& ngrid, double* y, double* yp, double* rwork, double* rpar,
            int* ipar);

}  // namespace tavrun
