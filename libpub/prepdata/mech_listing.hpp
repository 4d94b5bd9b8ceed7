// Listing of one reaction of a mechanism block.
#pragma once

#include <span>
#include <string>

namespace pub {

// Prints reaction nr on unit nfiout: its equation from the unsorted slot vector kslot (educts in
// 1..nside, products in nside+1..2*nside; nside 3 gas, 6 surface) and its parameters as given on
// the card (A in cm, mol, s; e in J/mol, shown in kJ/mol), with the lines of its rate type iarrh.
void mximan(std::span<const std::string> names, std::span<const int, 12> kslot, int nfiout, int nr,
            double a, double b, double e, std::span<const double, 3> aux, int iarrh,
            std::span<const double, 8> fall, int isurf);

}  // namespace pub
