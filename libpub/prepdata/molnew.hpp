// Reader of the molecular transport data base "MOLNEW".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pub {

// The species names of the data base's lines as genspe takes them, up to the first record it
// cannot read.
std::vector<std::string> molnew_names(std::span<const std::string> lines);

// The name of the data base in the line of a species it lacks (species_not_found).
inline constexpr std::string_view kMolnewDatabase = "species database";

// Reads the molecular parameters of the ns species names(0..ns-1) from unit nfimol: geometry
// index igeo (0 atom, 1 linear, 2 non-linear), molar mass xmolb (g/mol), collision diameter sig
// (Angstrom), well depth eps (eps/k in K), dipole moment dip (Debye), polarisability pol
// (Angstrom^3), rotational relaxation number zrot at 298 K, and the found flags.
// status 1 success, 0 when a record cannot be read, a species is missing or its parameters
// cannot serve the fits.
void genspe(int ns, int nfimol, int lunit, const std::string* names, int* igeo, double* xmolb, double* sig,
            double* eps, double* dip, double* pol, double* zrot, bool* found, int& status, bool lsw);

}  // namespace pub
