// Reader of the molecular transport data base "MOLNEW".
#pragma once

#include <string>

namespace pub {

// Reads the molecular parameters of the ns species names(0..ns-1) from unit nfimol: geometry
// index igeo (0 atom, 1 linear, 2 non-linear), molar mass xmolb (g/mol), collision diameter sig
// (Angstrom), well depth eps (eps/k in K), dipole moment dip (Debye), polarisability pol
// (Angstrom^3), rotational relaxation number zrot at 298 K, and the found flags.
// status 1 success, 0 when a record cannot be read, a species is missing or its parameters
// cannot serve the fits.
void genspe(int ns, int nfimol, int lunit, const std::string* names, int* igeo, double* xmolb, double* sig,
            double* eps, double* dip, double* pol, double* zrot, bool* found, int& status, bool lsw);

}  // namespace pub
