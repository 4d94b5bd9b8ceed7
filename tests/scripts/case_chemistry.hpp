// The chemistry the case-maker tests hold its keyword files against, computed here apart from the
// maker: NASA polynomials read from a thermo data base, element balances, and the adiabatic
// equilibrium of a mixture (Gibbs energy at its minimum over the major species of C, H, O and N).
#pragma once

#include <map>
#include <string>

namespace casechem {

using Atoms = std::map<std::string, double>;  // element -> atoms
struct Species {
  Atoms atoms;
  double tmid = 1000.0;
  double hi[7] = {}, lo[7] = {};  // the coefficients above and below tmid
};
using Thermo = std::map<std::string, Species>;  // by the name in capitals
using Amounts = std::map<std::string, double>;  // species (capitals) -> moles

std::string upper(std::string s);
// The records of a thermo data base (name line marked 1 in column 80, then three lines).
Thermo read_thermo(const std::string& file);
// The atoms of a mixture.
Atoms atoms_of(const Thermo& thermo, const Amounts& amounts);
// Enthalpy over R (K) of a species at t.
double h_over_r(const Species& s, double t);

// A free flame's keyword file: the species of the left boundary (the unburnt mixture) and the
// right one (the burnt side) with their amounts, and the right boundary's temperature.
struct Case {
  Amounts unburnt, burnt;
  double burnt_t = 0.0;
};
Case read_case(const std::string& inp);

// The equilibrium of atoms b at t (K) and p (bar) among N2, O2, H2O, CO2, CO, H2, OH, H, O, NO
// (those of the data base made of b's elements): moles per species.
Amounts equilibrium(const Thermo& thermo, const Atoms& b, double t, double p);
// The temperature at which the equilibrium of the mixture has its enthalpy at tu.
double adiabatic_equilibrium(const Thermo& thermo, const Amounts& mixture, double tu, double p);

}  // namespace casechem
