// Run conditions: the "COND" block of the keyword file.
#pragma once

namespace tavinp {

// Reads the conditions block into cond(1..30), writes the nine condition records to the run
// file and a summary to the listing; ierr = 1 on success, 0 on failure.
void inicon(const int* iopt, int nfil10, int msgfil, int nfisto, double* cond, int& ierr);

// The whole part of v + 1e-5 (single-precision epsilon), toward zero and saturated to the int range.
int whole(double v);

}  // namespace tavinp
