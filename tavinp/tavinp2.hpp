// Run conditions: the "COND" block of the keyword file.
#pragma once

#include <string>

namespace tavinp {

// Reads the conditions block into cond(1..30), writes the nine condition records to the run
// file and a summary to the listing; ierr = 1 on success, 0 on failure.
void inicon(const int* iopt, int nfil10, int msgfil, int nfisto, double* cond, int& ierr);

// Photochemical reactions: reads the "PHOT" block of the mechanism copy and writes the count line
// and one " NUMS: " record per reaction; npmax is raised to 10; ierr = 1 on success, 0 on failure.
void inipho(int ns, const std::string* names, int nfil11, int msgfil, int nfisto, int& npmax, int& nphot, int& ierr);

// The whole part of v + 1e-5 (single-precision epsilon), toward zero and saturated to the int range.
int whole(double v);

}  // namespace tavinp
