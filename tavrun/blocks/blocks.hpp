// Run-wide data blocks of the solver (besides the species and mechanism blocks of
// libpub/physchem/blocks.hpp), its option array INFO first. Each block is a plain struct with
// exactly one instance.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "physchem/blocks.hpp"
#include "physchem/boundary.hpp"
#include "physchem/runfile.hpp"
#include "blocks/tqrend.hpp"

namespace tavrun {

// The option array INFO(1..60), built by tqropt from the option vector (its words are named in
// libpub/physchem/runfile.hpp; the order differs). Slots no rule sets stay 0 (10, 12, 13, 16, 18,
// 24, 40, 47 to 49, 51, 55, 56, 58 to 60). Slot names, with the option word each comes from:
struct Binfo {
  static constexpr int kFlow = 1;           // Impulse: flow configuration (values in pub::flow)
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
  static constexpr int kAnalyse = 33;       // Analyse: energy-term analysis
  static constexpr int kVectori = 34;       // Vectori.
  static constexpr int kStore = 35;         // Store: 1 profiles to the run file, 2 alternately to units 11, 12
  static constexpr int kOutput = 36;        // Output: listing level
  static constexpr int kTso = 37;           // TSO: 1 when the option is not set
  static constexpr int kPlot = 38;          // Plot: Tecplot files while >= 0
  static constexpr int kMechAn = 39;        // Mech.An.: mechanism data block
  static constexpr int kVInner = 41;        // v_inner .. J_outer: counterflow boundary conditions,
  static constexpr int kVOuter = 42;        //   1 prescribed, 0 zero gradient, 2 oscillating, 9 none
  static constexpr int kGInner = 43;
  static constexpr int kGOuter = 44;
  static constexpr int kJInner = 45;
  static constexpr int kJOuter = 46;
  static constexpr int kSolid = 50;       // Solid: 0 to 2, 1 solid particles
  static constexpr int kRefiGrid = 52;    // REFIGRID: refinement of the start grid
  static constexpr int kConvection = 53;  // Convect: convection terms, 0 upwind, 1 exponentially fitted, 2 fitted with
                                          // the counterflow's momentum row balanced face by face
  static constexpr int kGridKeep = 54;    // GridKeep: 1 skips regrids that the grid already resolves
  static constexpr int kErrorEstimate = 55;  // ErrEst: the estimate of a steady run's grid error (pub::error_estimate)
  static constexpr int kOutputTimes = 57;  // DenseOut: outputs of a negative end time (pub::output_times)

  std::array<int, 60> info{};
  int& operator()(int i) { return info[i - 1]; }
  int operator()(int i) const { return info[i - 1]; }
};

// Modes of the pressure and the outer boundary, INFO(Binfo::kPressure), from PConst. and Infinte.
namespace pressure_mode {
inline constexpr int kClosed = 1;     // a closed domain (PConst. 0)
inline constexpr int kConstant = 0;   // constant outer pressure (PConst. 1)
inline constexpr int kInfinite = -1;  // an infinite volume outside (Infinte 1): the pressure of the next point
inline constexpr int kRamp = -2;      // the outer pressure rising by GRA per second (PConst. 2)
inline constexpr int kSine = -3;      // a sinusoidal outer pressure of period |GRA| (PConst. 3)
}  // namespace pressure_mode

// The pressure mode that the options PConst. and Infinte select.
// pconst is PConst.'s value (pub::pconst::k...); Infinte pub::kOn (an infinite volume outside)
// wins over it.
int pressure_mode_of(int pconst, int infinte);
// The option of "INP" that selects pressure mode `mode`: Infinte 1, or PConst. and its value.
OptionGiven pressure_option_of(int mode);

// Kinds of the start grid, INFO(Binfo::kStartGrid), from ReGrid, Profiles, Source and Equi.
namespace start_grid {
inline constexpr int kSlabSource = -1;  // Source 1 in a slab: refined at both ends while the source burns
inline constexpr int kEqui = 0;         // Equi 1 (or nothing else asked)
inline constexpr int kFixed = 1;        // no regridding
inline constexpr int kRegridded = 2;    // regridding
inline constexpr int kProfile = 3;      // the AMPL/SIGM/RMAX profile
}  // namespace start_grid

// INFO(Binfo::kSource): the shape of the artificial source (pub::source_shape), negated for the
// photochemical source.
inline bool artificial_source(int word) { return word > 0; }
inline bool photochemical_source(int word) { return word < 0; }

// The row of the table of boundary kinds (physchem/boundary.hpp) of kind `value` of the option word
// `word`; a kind without a row ends the run as a fault.
const pub::BoundaryKind& boundary_row(int word, int value);
// The row of the kind that the INFO slot `slot` of a boundary word holds (Binfo::kTInner, kTOuter,
// kWInner, kWOuter, kVInner .. kJOuter).
const pub::BoundaryKind& boundary_kind(std::span<const int> info, int slot);
inline const pub::BoundaryKind& boundary_kind(const Binfo& info, int slot) { return boundary_kind(info.info, slot); }

// Fixed capacities of the solver. The gas grid and everything sized by it (the equations, the
// integrators' work space) take their room from the run instead: MNGRI and MNEQU are what a run
// gets at least.
inline constexpr int MNSPE = pub::MNSPE;  // gas species
inline constexpr int MNGRI = 301;         // gas grid points
inline constexpr int MNGRIP = 50;         // droplet grid points
inline constexpr int MNSPEP = 10;         // droplet species
inline constexpr int MNEQU = 62608;       // equations
inline constexpr int MNPDE = 208;         // variables of a gas grid point
inline constexpr int MNSSPE = 30;         // surface species (17 values each in bsspec)
inline constexpr int MNCRE = 10;          // complex reactions
inline constexpr int MNPHO = 10;          // photochemical reactions
inline constexpr int kLsspec = 510;       // surface thermodynamic data

// A block of N words of type T, addressed from 1.
template <class T, int N>
struct Words {
  std::array<T, N> w{};
  T& operator()(int i) { return w[static_cast<std::size_t>(i - 1)]; }
  T operator()(int i) const { return w[static_cast<std::size_t>(i - 1)]; }
  // The words from `first` on.
  T* at(int first) { return w.data() + (first - 1); }
  static constexpr int size() { return N; }
};

// A table of R rows and C columns, addressed (row, column) from 1.
template <class T, int R, int C>
struct Table {
  std::array<T, R * C> w{};
  T& operator()(int i, int j) { return w[static_cast<std::size_t>((i - 1) + R * (j - 1))]; }
  T operator()(int i, int j) const { return w[static_cast<std::size_t>((i - 1) + R * (j - 1))]; }
};

// Coordinate fixing: the coordinate of the fixing point, its grid point, the fixed variable.
struct Bfix {
  double rfix = 0.0;
  int jfix = 1;
  int ifix = 0;
};

// Surface thermodynamic data: coefficients and temperature triples, capacity, starts.
struct Bsspec {
  std::array<double, kLsspec> rsspec{};
  int lsspec = 0;
  int ihl = 1;
  int ihsw = 1;
};

// Ranges of the mass fractions (larger in words 1.., smaller in 201..) and the species flags
// (integer words 801.., i.e. flag(i) is integer word 800 + i).
struct Bfsout {
  std::array<double, 2 * MNSPE> range{};
  std::array<int, 2 * MNSPE> flags{};
  double& operator()(int i) { return range[static_cast<std::size_t>(i - 1)]; }
  int& flag(int i) { return flags[static_cast<std::size_t>(i - 1)]; }
  // Words of the larger and the smaller boundary mass fraction of species i.
  static constexpr int larger(int i) { return i; }
  static constexpr int smaller(int i) { return MNSPE + i; }
};

// Droplet surface data: 37 reals, then one integer per gas species (its liquid species).
struct Parin {
  static constexpr int kQs = 1;      // conductive heat flux of the liquid at the surface ("Q_DROP")
  static constexpr int kQgas = 2;    // minus the gas-side conduction flux ("Q_GAS")
  static constexpr int kRhos = 3;    // density at the droplet surface point
  static constexpr int kHs = 4;      // liquid mixture enthalpy at the droplet surface point
  static constexpr int kPvap = 5;    // total vapour pressure (Pa)
  static constexpr int kMflux = 6;   // mass flux through the surface (evaporation flux of a droplet)
  static constexpr int kStefan = 7;  // minus the Stefan flux
  // Mass fraction of liquid species j in the vapour leaving the surface, its mole fraction in
  // the surface liquid, and its pure vapour pressure (Pa).
  static constexpr int yv(int j) { return 7 + j; }
  static constexpr int xliq(int j) { return 17 + j; }
  static constexpr int psat(int j) { return 27 + j; }
  // The "E_" value of droplet species j (the output's reading of the words from 7 on).
  static constexpr int e(int j) { return 6 + j; }
  std::array<double, 37> r{};
  std::array<int, MNSPE> liq{};
  double& operator()(int i) { return r[static_cast<std::size_t>(i - 1)]; }
  // Integer word 74 + i (the reals take 74 integer words).
  int& species(int i) { return liq[static_cast<std::size_t>(i - 1)]; }
};

// Run control: start and end time, output control, stop criteria (the record
// "T0,TEND,NTSTEPS, NMAX  " and the first two values of "TSOP,MSTOP,ART,RB      ").
struct Btime : Words<double, 6> {
  static constexpr int kT0 = 1;       // start time (s)
  static constexpr int kTend = 2;     // end time (s), "TE" of INP
  static constexpr int kNtsteps = 3;  // output control, "NT"
  static constexpr int kNmax = 4;     // most integrator returns between outputs
  static constexpr int kTsop = 5;     // stop temperature (K)
  static constexpr int kMstop = 6;    // stop value of the first species
};

// Integration control (the record "STEP,ATOL,RTOL,RSTEP   ").
struct Bint : Words<double, 4> {
  static constexpr int kStep = 1;   // initial step size (s)
  static constexpr int kRstep = 2;  // initial step size after a regrid (s)
  static constexpr int kAtol = 3;
  static constexpr int kRtol = 4;
};

// Echo and verbose flag in word 9.
struct Btest : Words<int, 10> {
  static constexpr int kEcho = 9;  // 1 when the option "Output" is 4
};

// Sensitivity control words.
struct Bsens : Words<int, 11> {
  static constexpr int kChosen = 2;     // reactions chosen for sensitivity analysis (0 or 1)
  static constexpr int kNmult = 3;      // number of rate multipliers
  static constexpr int kMultStart = 6;  // start of the multiplier list
  static constexpr int kMultFirst = 8;  // first of the multiplied reaction numbers
  // Words the driver sets at start and no routine reads: 4 and 5 to 0, 7 and 9 to 1.
  static constexpr int kFixed4 = 4, kFixed5 = 5, kFixed7 = 7, kFixed9 = 9;
  static constexpr int kReaction = 10;  // the chosen reaction
  static constexpr int kNsens = 11;     // sensitivity entries of the integration vector
};

// Grid weight factors and RB (the record "WFR,WFP,WFU,WFT        " and "RB").
struct Bgrid : Words<double, 6> {
  static constexpr int kWfr = 1, kWfp = 2, kWfu = 3, kWft = 4;
  static constexpr int kRb = 5;
  static constexpr int kAsked = 6;  // asked relative grid error of a steady run's headline results (0: none)
};

// Artificial energy source (the record "SOURCE ENE,WIDTH,T,GRA " and tqrsou's values).
struct Laser : Words<double, 6> {
  static constexpr int kEne = 1;    // energy: J/m^2 planar, J/m cylindrical, J spherical
  static constexpr int kWidth = 2;  // width (m)
  static constexpr int kTime = 3;   // duration (s)
  static constexpr int kQmax = 4;   // largest power density (J/(s m^3))
  static constexpr int kR0 = 5;     // r_i
  static constexpr int kR1 = 6;     // r_o
};

// Start temperature profile (the record "AM,SIG,RM,ALPHA        ").
struct Btprof : Words<double, 3> {
  static constexpr int kAm = 1;   // amplitude (K)
  static constexpr int kSig = 2;  // width (m)
  static constexpr int kRm = 3;   // position (m)
};

// Heat-transfer coefficient of the wall and the amplitude of the oscillating outer pressure.
struct Balpha : Words<double, 2> {
  static constexpr int kAlpha = 1;
  static constexpr int kPampl = 2;
};

// Gas layout: positions in the gas grid-point vector (0 when the variable does not exist), the
// first species, NPDEG, the block starts of the solution vector and the geometry exponent.
// Units of the variable at each position are given beside its word. The mass flux rho*v is the
// through-flow of a free flame per unit area for a planar grid (kg/(m^2 s)), per unit length for a
// cylindrical one (kg/(m s), the flow 2 pi r rho v) and whole for a spherical one (kg/s, 4 pi r^2
// rho v); in the droplet configuration it is rho*v*r^IORD, the flow per unit solid angle of the
// sphere (kg/(s sr)).
struct Locs : Words<int, 16> {
  static constexpr int kR = 1;           // coordinate r (m) (always 1)
  static constexpr int kP = 2;           // pressure (Pa)
  static constexpr int kD = 3;           // density d (kg/m^3) (compressible shock)
  static constexpr int kU = 4;           // u (shock) or v (pipe, counterflow, rotating plate) (m/s)
  static constexpr int kT = 5;           // T (K), or H (J/kg) when the energy form has the enthalpy as unknown
  static constexpr int kRhoV = 6;        // rho*v (flat flame, droplet; units above) or J (counterflow, Pa/m^2)
  static constexpr int kG = 7;           // G, the radial velocity gradient (1/s) (counterflow, rotating plate)
  static constexpr int kVt = 8;          // tangential velocity (m/s) (rotating plate)
  static constexpr int kSpecies = 9;     // first species, NPDEG + 1 (mass fractions)
  static constexpr int kNpdeg = 10;      // global variables of a gas point
  static constexpr int kInnerSurf = 11;  // start of the inner surface-species block
  static constexpr int kGas = 12;        // start of the gas block
  static constexpr int kOuterSurf = 13;  // start of the outer surface-species block
  static constexpr int kIord = 14;       // geometry exponent: 0 planar, 1 cylindrical, 2 spherical
};

// Droplet-interior layout: positions of its variables, the first species, NPDEGP, the kind
// flags INFVARP from word 11 and the geometry exponent in word 219. The variables at kR .. kT:
// radius r (m), pressure p (Pa), liquid density rho (kg/m^3), velocity v (m/s), the droplet mass
// m_drop = integral of rho*r^IORD dr over the droplet (kg per unit solid angle for a sphere, so
// the droplet's mass is 4 pi m_drop), its rate of change rhovd = d m_drop/dt (kg/(s sr)), the
// Peclet number (dimensionless) and T (K), or H (J/kg) when the energy form has the enthalpy as
// unknown; the liquid species from kSpecies on as mass fractions.
struct Locsp : Words<int, 512> {
  static constexpr int kR = 1, kP = 2, kRho = 3, kV = 4, kMdrop = 5, kRhovd = 6, kPeclet = 7, kT = 8;
  static constexpr int kSpecies = 9;
  static constexpr int kNpdegp = 10;
  static constexpr int kInfvarp = 11;
  static constexpr int kIord = 219;
};

// Arrays of one value per gas grid point, `count` arrays of room for the run's grid capacity
// (MNGRI points unless the driver sizes them for more), each addressed (array, point) from 1.
template <int count>
struct GridArrays {
  GridArrays() { size(MNGRI); }
  // Room for n points per array, all values 0.
  void size(int n) {
    ngmax = n;
    w.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(n), 0.0);
  }
  // The grid capacity: points per array.
  int points() const { return ngmax; }
  double& operator()(int array, int k) { return w[index(array, k)]; }
  double operator()(int array, int k) const { return w[index(array, k)]; }
  // The array from its first point on.
  double* at(int array) { return w.data() + index(array, 1); }
  std::vector<double> w;
  int ngmax = 0;

 private:
  std::size_t index(int array, int k) const {
    return static_cast<std::size_t>(array) * static_cast<std::size_t>(ngmax) + static_cast<std::size_t>(k - 1);
  }
};

// Gas grid: seven arrays, one value per grid point k. The mass coordinate psi has d psi = m dr,
// so d/dr = m d/dpsi: kg/m^2 on a planar grid, kg/m on a cylindrical one, kg on a spherical one
// (rho*u*s for pipe flow); for counterflow m = 1 and psi is r (m).
struct Mesh : GridArrays<7> {
  static constexpr int kR = 0;    // r (m)
  static constexpr int kM = 1;    // m = rho*s (kg/m^3 times m^IORD; rho*u*s for pipe flow, 1 for counterflow)
  static constexpr int kVel = 2;  // transport velocity (m/s)
  static constexpr int kPsi = 3;  // mass coordinate psi (see above)
  static constexpr int kRho = 4;  // density (kg/m^3)
  static constexpr int kS = 5;    // s = r^IORD (m^IORD)
  static constexpr int kE = 6;    // energy factor of the T|H row: 1/(rho*cp) (K m^3/J) for T, 1/rho (m^3/kg) for H
  double& r(int k) { return (*this)(kR, k); }
  double& m(int k) { return (*this)(kM, k); }
  double& vel(int k) { return (*this)(kVel, k); }
  double& psi(int k) { return (*this)(kPsi, k); }
  double& rho(int k) { return (*this)(kRho, k); }
  double& s(int k) { return (*this)(kS, k); }
  double& e(int k) { return (*this)(kE, k); }
};

// Droplet grid: four arrays of MNGRIP values, one per droplet point.
struct Meshp : Words<double, 4 * MNGRIP> {
  static constexpr int kR = 0;       // radius (m)
  static constexpr int kRho = 50;    // liquid density (kg/m^3)
  static constexpr int kArea = 100;  // area factor r^IORD (m^IORD)
  static constexpr int kPsi = 150;   // normalised mass coordinate (0 centre, 1 surface; dimensionless)
};

// Boundary data (reals, 1-based words). Inner state = left record of the run file, outer state =
// right record; v_i is the through-flow mass flux or J.
struct Boco : Words<double, 441> {
  static constexpr int kRi = 1;                   // inner radius (m); for droplets the current droplet radius
  static constexpr int kRo = 2;                   // outer radius (m)
  static constexpr int kTi = 3, kTo = 4;          // temperatures (K)
  static constexpr int kPi = 5, kPo = 6;          // pressures (Pa)
  static constexpr int kVi = 7;                   // v of the inner state
  static constexpr int kPhiO = 8;                 // PHI of the outer state
  static constexpr int kHi = 9, kHo = 10;         // enthalpies (J/kg)
  static constexpr int kOmegI = 11, kOmegO = 12;  // OMEG
  static constexpr int kVo = 14;                  // v of the outer state (word 13 is not set)
  static constexpr int kGi = 15, kGo = 16;        // G
  static constexpr int kFreqI = 17, kFreqO = 18;  // FREQ
  static constexpr int kFacI = 19, kFacO = 20;    // FAC
  static constexpr int kGra = 441;                // GRA, fourth value of the source record
  // Mass fractions of species i and element mass fractions of element e (1-based).
  static constexpr int wi(int i) { return 20 + i; }
  static constexpr int wo(int i) { return 220 + i; }
  static constexpr int zi(int e) { return 420 + e; }
  static constexpr int zo(int e) { return 430 + e; }
};

// A boundary state as given: P, T, PHI, G, v, FREQ, FAC, then the gas mole fractions.
struct Init : Words<double, 7 + MNSPE> {
  static constexpr int kP = 1, kT = 2, kPhi = 3, kG = 4, kV = 5, kFreq = 6, kFac = 7;
  static constexpr int x(int i) { return 7 + i; }
};

// Wall temperature, site density and the initial surface-species values.
struct Initw : Words<double, 2 + MNSSPE> {
  static constexpr int kTw = 1, kSite = 2;
  static constexpr int value(int i) { return 2 + i; }
};

// Surface species that are unknowns at the inner and the outer boundary.
struct Bnreacs : Words<int, 2> {
  static constexpr int kNsi = 1, kNso = 2;
};

// Catalytic geometry of counterflow runs: CATD, CATB, CATL and CATL/(CATD*CATB).
struct Catgeo : Words<double, 4> {
  static constexpr int kCatd = 1, kCatb = 2, kCatl = 3, kRatio = 4;
};

// Fixed stream of the two-stream start profile: radius, pressure, temperature, density and
// velocity in words 1 and 3 to 6, mass fractions from word 8; words 2 and 7 belong to its reader.
struct Stream : Words<double, 7 + MNSPE> {
  static constexpr int kR = 1, kP = 3, kT = 4, kRho = 5, kV = 6;
  static constexpr int mass(int i) { return 7 + i; }  // mass fraction of species i
};

// Droplet boundary copy: the initial droplet radius, temperature, pressure, enthalpy, liquid
// density and velocity (each twice), then the liquid mass fractions twice.
struct Bocop : Words<double, 22 + MNSPEP> {
  static constexpr int kRadius = 2;
  static constexpr int kT = 3, kP = 5, kH = 7, kRho = 9, kV = 11;
  static constexpr int mass(int j) { return 12 + j; }   // liquid mass fraction of species j
  static constexpr int mass2(int j) { return 22 + j; }  // and its second copy
};

extern Binfo binfo;
extern Btime btime;
extern Bint bint;
extern Bfix bfix;
extern Btest btest;
extern Words<int, 1> bmsgf;       // message unit of the profile search
extern Bsens bsens;
extern Bgrid bgrid;
// Artificial viscosity (the record "TSOP,MSTOP,ART,RB      ").
struct Bart : Words<double, 1> {
  static constexpr int kArt = 1;  // coefficient c_q of the artificial viscosity
};
extern Bart bart;
extern Laser laser;
extern Btprof btprof;
extern Locs locs;
extern Locsp locsp;
extern Mesh mesh;
extern Meshp meshp;
extern int bnele;                  // number of elements
extern Words<double, 200> bxmolw;  // surface molar masses
extern Words<double, MNSPEP> bxmolp;  // droplet molar masses
extern Bsspec bsspec;
extern Bfsout bfsout;
extern Boco boco;
extern Init init1;  // inner (left) state
extern Init init2;  // outer (right) state
extern Initw initw;
extern Bnreacs bnreacs;
extern Words<double, 9> parrad;   // EPSW, EPSA, EPSB, TRAD, POW, RHOZ, RHOA, RHOB, CWIR
extern Catgeo catgeo;
extern Balpha balpha;
extern Stream bfuel;  // fuel stream of the two-stream start
extern Stream bair;   // air stream
extern Bocop bocop;
extern Parin parin;
extern int bnphot;                           // photochemical reactions
extern Table<int, MNPHO, 4> bnumph;          // reactant, up to three products
extern Words<double, MNPHO> bapho;           // rate coefficients
extern int bnbrut;                           // complex reactions
extern Table<double, MNCRE, 6> bstobr;       // stoichiometric coefficients
extern Table<int, MNCRE, 6> bnums;           // species numbers
extern Table<double, MNCRE, 6> bord;         // reaction orders
extern Words<double, MNCRE> babru;           // A
extern Words<double, MNCRE> btbru;           // temperature exponent
extern Words<double, MNCRE> bebru;           // E

}  // namespace tavrun
