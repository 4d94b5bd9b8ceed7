// Reader of the compiled gas-phase mechanism, its preparation and its printed table.
//
// IREAC: reactant triples from kspe = 1, product triples from kpro = 3*NREAC+1, the types and a
// summary word from ktype = 6*NREAC+1, the stoichiometry triples from kptr = 7*NREAC+2, the
// pairing flags from krev = kptr+3*NRP. RREAC: A, b, E, P4, P5, P6 (one set of NREAC values each
// from ka = 1), third-body efficiencies (k, j) at keff+(k-1)+NTB*(j-1), keff = 6*NREAC+1, then the
// rate table from ktab = keff+NTB*NSPEC (column c of reaction i at ktab+(c-1)*NREAC+i-1), whose
// first eight columns hold the fall-off sets kai, kbi, kei, kt3, kt1, kt2, kalf, kfc.
#pragma once

#include <span>
#include <string>

namespace pub {

// Reads the mechanism records from unit nin into ireac(1..lireac) and rreac(1..lrreac), the
// third-body names into names(nspec+1..nspec+ntb) and a blank name after them, then calls setmec.
// level >= 2 echoes the records on necho, level >= 1 prints the mechanism table.
// ierr: 0 success, 1 rreac too small, 2 ireac too small, 3 name list too small, 4 a record holds
// a count or species/reaction number outside its range (message and framed lines on necho).
void inpmec(int nspec, std::span<std::string> names, int nin, int necho, int level, int& ierr, int& nreac,
            int& ntb, int& nrp, int mnr, int& ninert, int lireac, int* ireac, int& krev, int& ktype, int& kspe,
            int& kpro, int& kptr, int lrreac, double* rreac, int& ka, int& kb, int& ke, int& kp4, int& kp5,
            int& kp6, int& keff, int& ktab, int& kai, int& kbi, int& kei, int& kt3, int& kt1, int& kt2, int& kalf,
            int& kfc);

// The lengths of IREAC and RREAC that a mechanism needs, and its reaction count.
struct MechanismRoom {
  long long ireac = 0, rreac = 0;
  int reactions = 0;
};

// The room that inpmec needs for the mechanism records ahead on unit nin, with nspec species and a
// rate table of mnr columns (read ahead, the unit then put back where it stood). False, with
// nothing set, when the counts ahead cannot be read or are below 0 (inpmec then reads and reports
// them).
bool mechanism_room(int nin, int nspec, int mnr, MechanismRoom& room);

// Fills the rate table from column 20 on, replaces empty species slots (0) by the blank
// pseudo-species NSPEC+NTB+1 (nsb = NSPEC+NTB) and prints the table when level >= 1.
void setmec(int nspec, int ntb, int& nsb, int nreac, int mnr, const double* a, const double* e, const double* b,
            const double* p4, const double* p5, const double* p6, const int* type, double* tab,
            const std::string* names, int* react, int* prod, int necho, int level, int& ierr);

// Prints reaction i on nout; idx holds the three reactant and three product numbers, names the
// name list (1-based numbers). mode 0 prints the fields as they stand, otherwise blank fields
// are squeezed out.
void primec(const std::string* names, const int* idx, int nout, int i, double a, double b, double e, double p4,
            double p5, double p6, int type, int mode);

}  // namespace pub
