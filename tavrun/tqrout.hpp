// Output of one solver state: the listing (banner, printed results, "MAX RES.:" line), the
// result tables ("fort.87", units 200 and 500), the profile block and the Tecplot files.
//
// Array arguments point at the start of a part of the solution vector (droplet part, inner
// surface part, gas part with NPDE values per point, outer surface part) or of its time
// derivatives; the counts give their lengths.
#pragma once

#include <span>

namespace tavrun {

// What the output routines keep between calls.
struct OutputState {
  int icount = 0;   // calls of the chart driver from the listing
  int outputs = 0;  // outputs since the last first call (steps of the Tecplot records)
};
extern OutputState output_state;

// One output: banner (first != 0), listing and table rows, the MAX RES.: line, a profile block
// as the store option asks, and the Tecplot files while the plot option is >= 0. Sets nout to
// 0 and negates toggle. bint is not read.
void output(int npde, int nspec, int ngrid, double t, const double* yg, const double* ypg, int& nout, int& toggle,
            const double* ysi, const double* ypsi, const double* yso, const double* ypso, int npdep, int nspecp,
            int ngridp, int ldp, const double* y, const double* yp, double maxres, int imaxres, const double* bint,
            int first, int last);

// Writes the banner of the listing.
void tqrou1(int npde, int nspec, int ngrid);

// Prints the results in the listing and writes the rows of the result tables; the first call
// starts "fort.87" anew with its heading. A table wider than its record ends the run.
void tqroul(int npde, int nspec, int ngrid, double t, int nout, const double* yg, const double* ypg,
            const double* ysi, const double* yso, int npdep, int nspecp, int ngridp, int ldp, const double* y,
            int first);

// Writes one profile block on unit iunit where it stands.
void tqrous(int npde, int nspec, int ngrid, double t, int iunit, const double* yg, const double* ypg,
            const double* ysi, const double* ypsi, const double* yso, const double* ypso, int npdep, int ngridp,
            int ldp, const double* y, const double* yp);

// Writes the Tecplot files; sens holds the sensitivity entries (NEQ per parameter). Sets
// nfiplo to 89 and clears the verbose test flag.
void tqroup(int npde, int nspec, int ngrid, double t, int& nfiplo, const double* yg, const double* ysi,
            const double* yso, int ngridp, std::span<const double> sens, int ldp, const double* y, int first,
            int last);

}  // namespace tavrun
