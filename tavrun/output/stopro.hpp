// Restart block of the solver.
#pragma once

namespace tavrun {

// Replaces the restart file (unit 29, "fort.29") by one profile block holding the full state
// y and its time derivatives yp at time t (npde values per gas point, the inner and outer
// surface species when they are unknowns). The file is written aside and renamed, so it
// always holds one complete block.
void stopro(int npde, int nspec, int nsspec, int ngrid, double t, const double* y, const double* yp);

}  // namespace tavrun
