// Run-wide data blocks that hold the species and mechanism data.
// Each block is a plain struct with exactly one instance, filled by the run-file
// reader (through inpspe and inpmec) and read by the property and rate routines.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace pub {

// Fixed capacities of the solver.
inline constexpr int MNSPE = 200;        // gas species
inline constexpr int NEMAX = 10;         // elements
inline constexpr int MNREA = 6000;       // reactions (gas + surface: two blocks of the preprocessor)
inline constexpr int kNameRoom = 405;    // species, third bodies and the blank name
inline constexpr int kLrspec = 166800;   // species data: 34*MNSPE + 4*MNSPE**2
inline constexpr int kLireac = 57825;    // integer table of the gas mechanism, unless sized from it
inline constexpr int kLrreac = 70000;    // real table of the gas mechanism, unless sized from it
inline constexpr int kMnr = 20;          // width of the rate table
inline constexpr int kLireas = 57825;    // integer table of the surface mechanism
inline constexpr int kLrreas = 70000;    // real table of the surface mechanism
inline constexpr int kMnliq = 200;       // condensed (droplet) species
inline constexpr int kLiqrec = 24;       // values of one liquid record

// Name list: gas species from entry 1 (then third bodies and the blank name, at most
// kNameRoom entries), surface species from entry 206, element symbols from 406,
// droplet species from 416. Names are 8 characters.
struct Bnsymb {
  static constexpr int kSurface = 206;
  static constexpr int kElements = 406;
  static constexpr int kDroplet = 416;
  std::array<std::string, 425> names;
  std::string& operator()(int i) { return names[i - 1]; }
  // The part of the list from entry `first` that the readers fill.
  std::string* at(int first) { return names.data() + (first - 1); }
};

// Molar masses (kg/mol), their reciprocals, element masses and the composition
// matrix XE(i, e) of NSPEC rows (leading dimension NSPEC).
struct Bxmol {
  std::array<double, MNSPE> xmol{};
  std::array<double, MNSPE> rxmol{};
  std::array<double, NEMAX> emol{};
  std::array<double, MNSPE * NEMAX> xe{};
};

// Species data array RSPEC, its capacity word and the start positions of its nine data sets.
struct Brspec {
  std::array<double, kLrspec> rspec{};
  int lrspec = 0;
  int iepsk = 1, isigma = 1, itherm = 1, itemp = 1, ieta = 1, ixlam = 1, ixlmo = 1, idi = 1, idif = 1;
};

// Packed species array: molar masses, molar coefficients (low sets, then high sets),
// temperature triples, and two work sets of NSPEC values (enthalpies, heat capacities).
struct Bsspv {
  std::array<double, 20 * MNSPE> spdat{};
};

// Integer table of the gas mechanism (lireac words, sized by the reader from the mechanism), its
// capacity word and its offset words.
struct Bireac {
  std::vector<int> ireac = std::vector<int>(kLireac, 0);
  int lireac = 0;
  int krev = 1, ktype = 1, kspe = 1, kpro = 1, kptr = 1;
};

// Real table of the gas mechanism (lrreac words, sized by the reader from the mechanism), its
// capacity word and its offset words.
struct Brreac {
  std::vector<double> rreac = std::vector<double>(kLrreac, 0.0);
  int lrreac = 0;
  int ka = 1, kb = 1, ke = 1, kp4 = 1, kp5 = 1, kp6 = 1;
  int kai = 1, kbi = 1, kei = 1, kt3 = 1, kt1 = 1, kt2 = 1, kalf = 1, kfc = 1;
  int keff = 1, ktab = 1;
};

// Integer table of the surface mechanism, its capacity word and its offset words.
struct Bireas {
  std::array<int, kLireas> ireas{};
  int lireas = 0;
  int kscov = 1, ksspe = 1, kspro = 1, ksstk = 1, kscsp = 1, ksrev = 1, ksptr = 1;
};

// Real table of the surface mechanism, its capacity word and its offset words.
struct Brreas {
  std::array<double, kLrreas> rreas{};
  int lrreas = 0;
  int ksa = 1, ksb = 1, kse = 1, ksp4 = 1, ksord = 1, ksecv = 1;
};

// Liquid records of the condensed species, kLiqrec values each, species after species.
struct Liqdata {
  std::array<double, kLiqrec * kMnliq> liq{};
  // The record of species i (1-based).
  double* record(int i) { return liq.data() + static_cast<std::size_t>(kLiqrec) * (i - 1); }
};

// Reaction counts.
struct Bnreac {
  int nreac = 0;   // gas + surface reactions
  int nreacg = 0;  // gas reactions
  int nreacs = 0;  // surface reactions
  int ntb = 0;     // third bodies
  int nrp = 0;     // gas reaction-pointer triples
  int nrps = 0;    // surface reaction-pointer triples
  int mnr = 0;     // width of the rate table
  int ninert = 0;  // inert species
};

extern Bnsymb bnsymb;
extern Bxmol bxmol;
extern Brspec brspec;
extern Bsspv bsspv;
extern Bireac bireac;
extern Brreac brreac;
extern Bnreac bnreac;
extern Bireas bireas;
extern Brreas brreas;
extern Liqdata liqdata;

}  // namespace pub
