// Complex (global) reactions of the mechanism file.
#pragma once

#include <span>
#include <string>

namespace pub {

// Reads the block "COMP" of the mechanism copy nfil11, lists it on nfiout and writes its records to nfisto.
//   ns       gas-phase plus surface species, names(1..ns); nr the reactions of the last mechanism block
//   npart    particle species (not used); isolid option "Solid": with 1 or more a reaction needs no educt
//   abr, tbr, ebr (mncre)   A (cm, mol, s in; m, mol, s out), temperature exponent, E (kJ/mol in; J/mol out)
//   ord, stobr, nums        reaction i, group k (educts 1-3, products 4-6) at [(i-1) + mncre*(k-1)]
//   nbrut    complex reactions read; istat 1 success, 0 failure
void gencre(int ns, int nr, int npart, std::span<const std::string> names, int nfil11, int nfiout, int nfisto,
            int isolid, std::span<double> abr, std::span<double> tbr, std::span<double> ebr, std::span<double> ord,
            std::span<double> stobr, std::span<int> nums, int mncre, int& nbrut, int& istat);

}  // namespace pub
