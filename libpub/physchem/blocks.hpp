// Run-wide data blocks of the solver that hold the species and mechanism data.
// Each block is a plain struct with exactly one instance, filled by the run-file
// reader (through inpspe and inpmec) and read by the property and rate routines.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace pub {

// Fixed capacities of the solver.
inline constexpr int MNSPE = 200;        // gas species
inline constexpr int NEMAX = 10;         // elements
inline constexpr int MNREA = 2000;       // reactions (gas + surface)
inline constexpr int kNameRoom = 405;    // species, third bodies and the blank name
inline constexpr int kLrspec = 166800;   // species data: 34*MNSPE + 4*MNSPE**2
inline constexpr int kLireac = 57825;    // integer table of the gas mechanism
inline constexpr int kLrreac = 70000;    // real table of the gas mechanism
inline constexpr int kMnr = 20;          // width of the rate table
inline constexpr int kLireas = 57825;    // integer table of the surface mechanism
inline constexpr int kLrreas = 70000;    // real table of the surface mechanism
inline constexpr int kMnliq = 200;       // condensed (droplet) species
inline constexpr int kLiqrec = 24;       // values of one liquid record

// Solver option array INFO(1..60), built by tqropt from the option vector (its words are named
// in physchem/runfile.hpp; the order differs). Slots no rule sets stay 0 (10, 12, 13, 16, 18, 24,
// 40, 47 to 49, 51, 53 to 60). Slot names, with the option word each comes from:
struct Binfo {
  static constexpr int kFlow = 1;           // Impulse: flow configuration (values in namespace flow)
  static constexpr int kInnerBound = 2;     // InnerBou: kind of the inner boundary, 0 symmetry
  static constexpr int kPressure = 3;       // PConst., Infinte: pressure and outer-boundary mode
  static constexpr int kUniformT = 4;       // T_uni: 1 uniform, fixed temperature
  static constexpr int kCyclic = 5;         // Cyclic: 1 cyclic boundary conditions
  static constexpr int kSource = 6;         // Source, Photo C.: |shape| of the source; < 0 photochemical
  static constexpr int kEnergy = 7;         // Energy: form of the energy equation; > 1 enthalpy unknown
  static constexpr int kTransport = 8;      // FuSoret: transport model 0 to 4
  static constexpr int kProfile = 9;        // Profiles: start profile, 9 two-stream
  static constexpr int kFix = 11;           // Fix: fixing of the coordinates, < 0 temperature, > 0 species
  static constexpr int kTInner = 14;        // T_inner: temperature condition at the inner boundary
  static constexpr int kWInner = 15;        // w_inner: species condition, 3 surface species unknowns
  static constexpr int kRelax = 17;         // Relax
  static constexpr int kTOuter = 19;        // T_outer
  static constexpr int kWOuter = 20;        // w_outer: species condition, 3 surface species unknowns
  static constexpr int kRegrid = 21;        // ReGrid: regridding after every integrator return
  static constexpr int kStartGrid = 22;     // derived: kind of the start grid
  static constexpr int kReduced = 23;       // Reduced: > 0 reduced chemistry
  static constexpr int kIntegrator = 25;    // Extrap.: 0 DAE, 1 band, 2 block-tridiagonal extrapolation, -1
  static constexpr int kHasReactions = 26;  // derived: 1 when the gas mechanism has reactions
  static constexpr int kOldRes = 27;        // OldRes
  static constexpr int kOutSen = 28;        // OutSen
  static constexpr int kVSens = 29;         // VSens
  static constexpr int kTecNO = 30;         // TecNO
  static constexpr int kTecplot = 31;       // Tecplot
  static constexpr int kKalei = 32;         // Kalei
  static constexpr int kAnalyse = 33;       // Analyse: energy-term analysis (negated during analysis passes)
  static constexpr int kVectori = 34;       // Vectori.
  static constexpr int kStore = 35;         // Store: 1 profiles to the run file, 2 alternately to units 11, 12
  static constexpr int kOutput = 36;        // Output: listing level
  static constexpr int kTso = 37;           // TSO: 1 when the option is not set
  static constexpr int kPlot = 38;          // Plot: Tecplot files while >= 0
  static constexpr int kMechAn = 39;        // Mech.An.: mechanism data block (negated during analysis passes)
  static constexpr int kVInner = 41;        // v_inner .. J_outer: counterflow boundary conditions,
  static constexpr int kVOuter = 42;        //   1 prescribed, 0 zero gradient, 2 oscillating, 9 none
  static constexpr int kGInner = 43;
  static constexpr int kGOuter = 44;
  static constexpr int kJInner = 45;
  static constexpr int kJOuter = 46;
  static constexpr int kSolid = 50;       // Solid: 0 to 2, 1 solid particles
  static constexpr int kRefiGrid = 52;    // REFIGRID: refinement of the start grid
  static constexpr int kConvection = 53;  // Convect: convection terms, 0 upwind, 1 exponentially fitted
  static constexpr int kGridKeep = 54;    // GridKeep: 1 skips regrids that the grid already resolves

  std::array<int, 60> info{};
  int& operator()(int i) { return info[i - 1]; }
  int operator()(int i) const { return info[i - 1]; }
};

// Flow configurations, the values of INFO(Binfo::kFlow).
namespace flow {
inline constexpr int kCompressible = 2;    // Navier-Stokes with the density an unknown
inline constexpr int kShock = 1;           // shock-tube flow with explicit momentum
inline constexpr int kNoMomentum = 0;      // no momentum equation
inline constexpr int kFlatFlame = -1;      // freely propagating flat flame
inline constexpr int kCounterflow = -2;    // counterflow
inline constexpr int kRotatingPlate = -3;  // counterflow against a rotating plate
inline constexpr int kPipe = -4;           // pipe flow
inline constexpr int kDroplet = -5;        // droplet or particle
}  // namespace flow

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

// Integer table of the gas mechanism, its capacity word and its offset words.
struct Bireac {
  std::array<int, kLireac> ireac{};
  int lireac = 0;
  int krev = 1, ktype = 1, kspe = 1, kpro = 1, kptr = 1;
};

// Real table of the gas mechanism, its capacity word and its offset words.
struct Brreac {
  std::array<double, kLrreac> rreac{};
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

extern Binfo binfo;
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
