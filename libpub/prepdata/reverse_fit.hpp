// Arrhenius parameters of a generated reverse reaction.
#pragma once

#include <span>

namespace pub {

// Gives the reverse of a forward reaction (af in cm, mol, s; ef in J/mol; rate type iarrhf; sorted
// slots kslot, educts in 1..nside, products in nside+1..2*nside) its own parameters ar, br, er, auxr,
// iarrhr. A type-1 forward reaction is copied with rate type -1; otherwise k_r = k_f / K_c at the two
// fit temperatures taken from the educts' thermodynamic ranges, with the forward's exponent.
// istat = 1, or 0 when no finite fit exists (equal fit temperatures, A = 0); message on nfiout.
void inimrp(int ns, int nfiout, double af, double bf, double ef, std::span<const double, 3> auxf, int iarrhf,
            std::span<const int, 12> kslot, const double* hcpl, const double* hcph, const double* tr, int isurf,
            double& ar, double& br, double& er, std::span<double, 3> auxr, int& iarrhr, int& istat);

}  // namespace pub
