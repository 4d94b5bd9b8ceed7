// Reading one reaction card of a mechanism block.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pub {

// Reads the next reaction of a mechanism block from unit nfil11 (marker cards "STIC", "MAXI",
// continuation lines "$", "#", "@", end cards "END " and "000 ").
//   ns       species of the block; names(1..ns) species, names(ns+1..ns+ntb) the third bodies
//   a, b, e  pre-exponential factor (cm, mol, s), temperature exponent, activation energy (J/mol)
//   aux      the three values of a "$" or "@" line; fall the two "#" lines (high-pressure A, n, E; five Troe values)
//   iarrh    rate type 0, 1 ("$"), 2 ("#"), 4 ("@"); istic sticking species; icov coverage species
//   kslot    educts in slots 1..nside, products in nside+1..2*nside (nside 3 gas, 6 surface), 0 empty
//   istat    1 success, 0 failure (message and framed card on nfiout)
//   irev     1 for a reversible card ("="); isens 1 for a "*" mark; iend 1 at the end card of the block
void inimin(int ns, int ntb, std::span<const std::string> names, int nfil11, int nfiout, double& a,
            double& b, double& e, std::span<double, 3> aux, int& iarrh, int& istic, int& icov,
            std::span<int, 12> kslot, std::span<double, 8> fall, int& istat, int& irev, int& isens,
            int& iend, int isurf);

// A species of a mechanism block's cards that the card reader does not know, with its card's line.
struct UnknownSpecies {
  std::string name;
  std::string card;
};
// The first species of the cards of a mechanism block ("MECH", or "SURF" for a surface block) in
// the lines of a mechanism file that inimin finds neither among `names` (the block's species) nor
// among the third bodies; an empty name when there is none, or when a card cannot be read (which
// inimin refuses in words of its own).
UnknownSpecies unknown_species(std::span<const std::string> lines, std::span<const std::string> names, bool surface);
// The line inimin writes for such a species ("UNKNOWN SPECIES -X-IN THE FOLLOWING REACTION").
std::string unknown_species_line(std::string_view name);

}  // namespace pub
