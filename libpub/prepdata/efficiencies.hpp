// Third-body efficiencies of the gas-phase mechanism.
#pragma once

#include <span>
#include <string>

namespace pub {

// Reads the block "COLL" (from the mechanism copy nfil11, else from the keyword copy nfil10), lists
// the definitions on nfiout and writes the " EFF." records of third bodies 1..ntb to nfisto.
//   nr, nrmax, ns, ntb   as left by the gas-phase genmec; names(ns + ntb) with the third-body names
//   nedu     educt matrix of genmec (leading dimension nrmax)
//   eff      efficiency of third body m for species k at eff[(m-1) + 27*(k-1)] (27 x ns)
//   istat    1 success, 0 failure; ifalrev 1 when a fall-off reaction received a reverse
void gencef(int nr, int nrmax, int ns, int ntb, std::span<const std::string> names, int nfil11, int nfil10,
            int nfiout, int nfisto, std::span<const int> nedu, std::span<double> eff, int& istat, int ifalrev);

}  // namespace pub
