// Run conditions, surface conditions and thermodynamics, photochemical reactions, the particle
// section and the two-dimensional variant of the run file.
#pragma once

#include <array>
#include <string>

namespace tavinp {

// Reads the conditions block into cond(1..30), writes the nine condition records to the run
// file and a summary to the listing; ierr = 1 on success, 0 on failure.
void inicon(const int* iopt, int nfil10, int msgfil, int nfisto, double* cond, int& ierr);

// Photochemical reactions: reads the "PHOT" block of the mechanism copy and writes the count line
// and one " NUMS: " record per reaction; npmax is raised to 10; ierr = 1 on success, 0 on failure.
void inipho(int ns, const std::string* names, int nfil11, int msgfil, int nfisto, int& npmax, int& nphot, int& ierr);

// Surface-species thermodynamic records " HL,HH(" of the nsurf species (coefficients per unit mass);
// the arrays start at the first surface species. Status and listing switch are not used.
void prthd(int nsurf, const double* hcpl, const double* hcph, const double* tr, const double* xmol,
           const std::string* names, int& ierr, bool lstout, int msgfil, int nfisto);

// Surface conditions: reads the "SURFACE COND" block of the keyword unit and writes one record per
// value (11, or 14 when impulse, option 2, is -2); twall receives the wall temperature;
// ierr = 1 on success, 0 on failure.
void gencow(int nfil10, int msgfil, int nfisto, double& twall, int impulse, int& ierr);

// Particle section: reads the "PART" block of the keyword unit and the liquid data base THERMLIQ
// (unit 55) and appends ">PARTICLE DATA FROM THERMLIQ" ... "<" to the run file; npart particle
// species were found by the list reader, nsmax names fit in the list; ng is not used.
// ierr = 1 on success, 0 on failure.
void genpart(int nfil10, int msgfil, int nfisto, int nsmax, int ng, int npart, int& ierr);

// Names of the two-dimensional option vector, 8 characters each.
const std::array<std::string, 60>& n2topt();

// Two-dimensional run file: reads the "2DOP" and "2DIN" blocks and rewrites the run file with the
// 2D option vector and four control-parameter lines. ierr = 0 after an input error (the run file
// is then left as it was), else 1; without a "2DOP" block only a warning is printed.
void g2opt(int numopt, int nfil10, int msgfil, int nfisto, int& ierr);

// The whole part of v + 1e-5 (single-precision epsilon), toward zero and saturated to the int range.
int whole(double v);

}  // namespace tavinp
