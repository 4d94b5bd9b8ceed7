// Run conditions, surface conditions and thermodynamics, photochemical reactions, the particle
// section and the two-dimensional variant of the run file.
#pragma once

#include <array>
#include <string>

namespace tavinp {

// The 30 run conditions in their fixed order: position k of cond(1..30), named after the
// keyword of "INP" that gives it (cond[k - 1] in code).
namespace condition {
inline constexpr int kGE = 1;     // geometry: 0 slab, 1 cylinder, 2 sphere
inline constexpr int kNG = 2;     // grid points
inline constexpr int kRI = 3;     // inner radius (m)
inline constexpr int kRO = 4;     // outer radius (m)
inline constexpr int kTSTA = 5;   // start time (s)
inline constexpr int kTE = 6;     // end time (s)
inline constexpr int kNT = 7;     // output times
inline constexpr int kNmax = 8;   // NMAX
inline constexpr int kSE = 9;     // ignition source energy
inline constexpr int kSW = 10;    // ignition source width (m)
inline constexpr int kST = 11;    // ignition source duration (s)
inline constexpr int kSOGR = 12;  // GRA
inline constexpr int kSTEP = 13;  // initial step size (s)
inline constexpr int kATOL = 14;  // absolute tolerance
inline constexpr int kRTOL = 15;  // relative tolerance
inline constexpr int kRS = 16;    // RSTEP (0: STEP)
inline constexpr int kAMPL = 17;  // amplitude of the initial profile (K)
inline constexpr int kSIGM = 18;  // width of the initial profile (m)
inline constexpr int kRMAX = 19;  // position of the initial profile (m)
inline constexpr int kALPH = 20;  // ALPHA
inline constexpr int kTSTO = 21;  // TSOP, stop criterion
inline constexpr int kMSTO = 22;  // MSTOP, stop criterion
inline constexpr int kART = 23;   // ART
inline constexpr int kRB = 24;    // RB
inline constexpr int kWFr = 25;   // weighting factors WFR, WFP, WFU, WFT
inline constexpr int kWFp = 26;
inline constexpr int kWFu = 27;
inline constexpr int kWFT = 28;
inline constexpr int kVPLU = 29;  // fourth value of the radius record
inline constexpr int kNGK = 30;   // second number of the grid-size record
inline constexpr int kACCU = 31;  // asked relative grid error of a steady run (third value of the radius record)
inline constexpr int count = 31;
}  // namespace condition

// Reads the conditions block into cond(1..31), writes the nine condition records to the run
// file and a summary to the listing; ierr = 1 on success, 0 on failure.
//   iopt     the option vector; words Profiles and Reduced select lines of the summary
//   cond     the 31 conditions (output), positions named in namespace condition; defaults for
//            those not given, RS replaced by STEP when it is 0
void inicon(const int* iopt, int nfil10, int msgfil, int nfisto, double* cond, int& ierr);

// Photochemical reactions: reads the "PHOT" block of the mechanism copy and writes the count line
// and one " NUMS: " record per reaction; npmax is raised to 10; ierr = 1 on success, 0 on failure.
void inipho(int ns, const std::string* names, int nfil11, int msgfil, int nfisto, int& npmax, int& nphot, int& ierr);

// Surface-species thermodynamic records " HL,HH(" of the nsurf species (coefficients per unit mass);
// the arrays start at the first surface species. Status and listing switch are not used.
void prthd(int nsurf, const double* hcpl, const double* hcph, const double* tr, const double* xmol,
           const std::string* names, int& ierr, bool lstout, int msgfil, int nfisto);

// Surface conditions: reads the "SURFACE COND" block of the keyword unit and writes one record per
// value (11, or 14 when impulse, option 2, is -2); twall and cwir receive the wall temperature and
// the wall's heat-capacity factor CWIR; ierr = 1 on success, 0 on failure.
void gencow(int nfil10, int msgfil, int nfisto, double& twall, double& cwir, int impulse, int& ierr);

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
