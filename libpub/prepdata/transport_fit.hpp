// Transport fits of the gas-phase species: viscosity, thermal conductivity and binary
// diffusion from kinetic theory, fitted as ln q = c1 + c2 ln T + c3 (ln T)^2 + c4 (ln T)^3,
// and the transport and thermochemistry records of the run file.
//
// Per-species arrays are indexed by species 0..ns-1; coefficient arrays are column-major:
// HCPL(7, ns), HCPH(7, ns), TR(3, ns), XLAM/XLMO/ETA(4, ns), D(4, ns, ns) with D(., k, j), j <= k.
#pragma once

#include <string>

namespace pub {

// Transport-data step for the ns gas-phase species: checks the work space, reads "MOLNEW"
// (unit nfimol), fits every property on the grid from tu to tb (K) and writes the records to
// unit nfisto. xmol in kg/mol. rw/iw/lw are work arrays of lrw reals, liw integers and llw
// logicals. Returns only on success (status 1); otherwise prints its banner and stops.
void genspd(int ns, int nfimol, int nfisto, int lunit, const std::string* names, const double* xmol,
            const double* hcpl, const double* hcph, const double* tr, double tu, double tb, int& status, bool& lsw,
            double* rw, int lrw, int* iw, int liw, bool* lw, int llw);

// Temperature grid, viscosity/conductivity and diffusion fits, and the run-file records.
// status 0 on failure (the records are written all the same unless the interval is refused).
void gentra(int ns, int nfisto, int lunit, const std::string* names, const double* xmol, const double* hcpl,
            const double* hcph, const double* tr, double tu, double tb, const int* igeo, const double* sig,
            const double* eps, const double* dip, const double* pol, const double* zrot, double* xlam,
            double* xlmo, double* eta, double* d, int& status, bool& lsw);

// Fits of lambda, its translational part and eta (W/(m K), W/(m K), kg/(m s)) on the grid
// T = 100*i K, i = max(iu, 2) .. ib; xmol in g/mol. Clears lsw; status 1 success, 0 failure.
void genlam(int ns, int iu, int ib, const double* hcpl, const double* hcph, const double* tr, const double* xmol,
            const double* sig, const double* eps, const int* igeo, const double* dip, const double* zrot,
            const std::string* names, int lunit, double* xlam, double* xlmo, double* eta, int& status, bool& lsw);

// Fits of p*D(k, j) (Pa m^2/s) for every pair j <= k on the same grid; xmol in g/mol.
// Only ever sets status to 0.
void gendif(int ns, const double* eps, const double* sig, const double* dip, const double* pol, const double* xmol,
            const std::string* names, int iu, int ib, int lunit, double* d, int& status, bool& lsw);

// y(i) = a(1) + a(2)*x(i) + ... + a(n)*x(i)^(n-1), i = 1..m; ierr -1 when n is not 4, else 0.
void diffit(int n, const double* a, const double* x, double* y, int m, int& ierr);

// Stops the program.
[[noreturn]] void phi();

}  // namespace pub
