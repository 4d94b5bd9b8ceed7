// Output of one output time of the solver.
#pragma once

namespace tavrun {

// Writes the results of one output time: banner (first call), listing and result tables,
// the "MAX RES.:" line, a profile block as the store option asks, the Tecplot files.
void output(int npde, int nspec, int ngrid, double t, const double* yg, const double* ypg, int& nout, int& toggle,
            const double* ysi, const double* ypsi, const double* yso, const double* ypso, int npdep, int nspecp,
            int ngridp, int ldp, const double* y, const double* yp, double maxres, int imaxres, const double* bintw,
            int first, int last);

}  // namespace tavrun
