// The option vector of the run file "fort.3" by name: its words, the values the programs give a
// meaning, and the vector as stored. Names only: the option table (names and ranges) is in
// physchem/runfile.hpp, the boundary words' kinds in physchem/boundary.hpp.
#pragma once

#include <cstddef>
#include <span>

namespace pub {

// Entries of the option vector.
inline constexpr int numopt = 60;

// Words of the option vector (1-based), in the order of the option table ntopt: word j holds the
// value of the option named by entry j (0 when the option is not named in "INP"). Words 30, 38,
// 47 to 49, 55 and 58 to 60 are placeholders. The solver maps the vector into its own option array
// INFO (block binfo, slot names in tavrun/blocks/blocks.hpp); tavinp tests the words named in its
// comments below.
namespace option {
inline constexpr int kPConst = 1;
inline constexpr int kImpulse = 2;  // tavinp: -5 appends the particle section, -2 adds CATD, CATB, CATL and
                                    // refuses the counterflow boundary combinations it cannot integrate
inline constexpr int kEnergy = 3;
inline constexpr int kTUni = 4;
inline constexpr int kInnerBou = 5;  // tavinp (counterflow): 0 a symmetry plane, else a nozzle
inline constexpr int kMechAn = 6;
inline constexpr int kPhotoC = 7;
inline constexpr int kProfiles = 8;  // tavinp: 1 lists AMPL, SIGM, RMAX with the conditions
inline constexpr int kSource = 9;
inline constexpr int kReduced = 10;  // tavinp: 1 lists ALPH with the conditions
inline constexpr int kInfinte = 11;
inline constexpr int kFuSoret = 12;
inline constexpr int kReGrid = 13;
inline constexpr int kEqui = 14;
inline constexpr int kStore = 15;
inline constexpr int kOutput = 16;  // 4: extended listings (tavinp) and the echo of the run file (tavrun)
inline constexpr int kTSO = 17;
inline constexpr int kPlot = 18;
inline constexpr int kVectori = 19;
inline constexpr int kExtrap = 20;
inline constexpr int kPInner = 21;
inline constexpr int kPOuter = 22;
inline constexpr int kTInner = 23;
inline constexpr int kTOuter = 24;
inline constexpr int kWInner = 25;
inline constexpr int kWOuter = 26;
inline constexpr int kFix = 27;  // tavinp (counterflow): tested with the words 41 to 46
inline constexpr int kKalei = 28;
inline constexpr int kCyclic = 29;
inline constexpr int kOutSen = 31;
inline constexpr int kVSens = 32;
inline constexpr int kTecNO = 33;
inline constexpr int kRevSim = 34;  // tavinp: non-zero leaves the reverse rates to the solver
inline constexpr int kRelax = 35;
inline constexpr int kBLAA = 36;
inline constexpr int kTecplot = 37;
inline constexpr int kAnalyse = 39;
inline constexpr int kOldRes = 40;
inline constexpr int kVInner = 41;  // 41 to 46: tested by tavinp in counterflow
inline constexpr int kVOuter = 42;
inline constexpr int kGInner = 43;
inline constexpr int kGOuter = 44;
inline constexpr int kJInner = 45;
inline constexpr int kJOuter = 46;
inline constexpr int kSolid = 50;  // tavinp: 1 reads the surface conditions also without surface species
inline constexpr int kFLA2D = 51;  // tavinp: 1 rewrites the run file for two dimensions
inline constexpr int kREFIGRID = 52;
inline constexpr int kConvect = 53;  // form of the convection terms (pub::convection)
inline constexpr int kGridKeep = 54;  // regrids within the grid's resolution skipped (a placeholder before it)
inline constexpr int kErrEst = 55;    // the estimate of a steady run's grid error (pub::error_estimate; a placeholder before it)
inline constexpr int kOutMax = 56;    // limit of the estimated output in GB; 0 (not named): kOutputLimitGB
inline constexpr int kDenseOut = 57;  // how outputs at the asked times are made (a placeholder before it)
}  // namespace option

// Flow configurations: the values of option word kImpulse, which the solver keeps in the slot
// Binfo::kFlow of its option array INFO (a value above kCompressible taken as kCompressible).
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

// Values of the option words that the programs switch on, by word (the boundary words' kinds in
// physchem/boundary.hpp, the transport models of kFuSoret in physchem/transport.hpp). A word that
// switches an option on or off takes kOff (also the value of every word "INP" does not name) or kOn.
inline constexpr int kOff = 0;
inline constexpr int kOn = 1;

// Pressure modes of kPConst (the solver's INFO slot Binfo::kPressure holds its own modes).
namespace pconst {
inline constexpr int kClosed = 0;    // a closed domain
inline constexpr int kConstant = 1;  // constant outer pressure
inline constexpr int kRamp = 2;      // the outer pressure rising by SOGR per second
inline constexpr int kSine = 3;      // a sinusoidal outer pressure of period SOGR
}  // namespace pconst

// Forms of the energy equation (kEnergy, Binfo::kEnergy).
namespace energy {
inline constexpr int kTemperature = 0;
inline constexpr int kInternalEnergy = 1;            // with Impulse 1 or 2
inline constexpr int kEnthalpy = 2;                  // the enthalpy as unknown instead of T
inline constexpr int kInternalEnergyInEnthalpy = 3;  // the internal-energy equation with the enthalpy as
                                                     // unknown: not provided (the option table takes 0 to 2)
// Whether the form is the internal-energy equation.
inline constexpr bool internal(int form) { return form == kInternalEnergy || form == kInternalEnergyInEnthalpy; }
// Whether the enthalpy is the unknown in place of T (every form from kEnthalpy on).
inline constexpr bool enthalpy_unknown(int form) { return form >= kEnthalpy; }
}  // namespace energy

// Time integrators (kExtrap, Binfo::kIntegrator).
namespace integrator {
inline constexpr int kDae = 0;               // the DAE integrator bdfdae
inline constexpr int kBand = 1;              // extrapolation with the band matrix
inline constexpr int kBlockTridiagonal = 2;  // extrapolation with the block-tridiagonal matrix
}  // namespace integrator

// Chemistry (kReduced, Binfo::kReduced).
namespace reduced {
inline constexpr int kDetailed = 0;
inline constexpr int kOneEvaluation = 1;  // a test that ends after one evaluation of the residual
inline constexpr int kManifold = 2;       // reduced chemistry on the manifold table
}  // namespace reduced

// Mechanism analysis (kMechAn, Binfo::kMechAn); 3 and 4 analyse the stored profiles after the
// integration.
namespace mechan {
inline constexpr int kNone = 0;
inline constexpr int kEveryOutput = 1;
inline constexpr int kStoredOnly = 2;  // the stored profiles only, no integration
}  // namespace mechan

// Shapes of the artificial source (kSource; the solver's Binfo::kSource, negated for the
// photochemical source): the power density over the distance x = (r - R_i)/RS from the inner
// boundary.
namespace source_shape {
inline constexpr int kNone = 0;
inline constexpr int kGauss8 = 1;        // exp(-x^8)
inline constexpr int kGauss4 = 2;        // exp(-x^4)
inline constexpr int kGauss2 = 3;        // exp(-x^2)
inline constexpr int kLinear = 4;        // 1 - x
inline constexpr int kExponential = 5;   // exp(-x)
inline constexpr int kUniform = 6;       // the whole domain
inline constexpr int kTwoIgnitions = 9;  // exp(-x^8) at both boundaries of a slab
}  // namespace source_shape

// How the outputs of a negative end time, which fall at the asked times, are made: the values of
// option word kDenseOut (Binfo::kOutputTimes). A positive end time makes each output at the first
// integrator return at or past its time, whatever the value.
namespace output_times {
inline constexpr int kStops = 0;         // the integrator stops at each output time (also every run file from
                                         //   before the option)
inline constexpr int kInterpolated = 1;  // the integrator steps freely; each output is interpolated within the
                                         //   step that passes its time
}  // namespace output_times

// Start profile (kProfiles, Binfo::kProfile).
namespace profiles {
inline constexpr int kNone = 0;
inline constexpr int kGiven = 1;      // the AMPL/SIGM/RMAX profile
inline constexpr int kTwoStream = 9;  // the two-stream profile
}  // namespace profiles

// Regridding (kReGrid, Binfo::kRegrid).
namespace regrid {
inline constexpr int kNone = 0;
inline constexpr int kRefine = 1;           // the old grid refined and thinned
inline constexpr int kEquidistribute = 2;   // the asked number of equidistributed points
inline constexpr int kSmooth = 3;           // as 2, on a smooth grid kept near its own equidistribution
inline constexpr int kSmoothFine = 4;       // as 3, the growth of the spacing bounded four times as tightly
}  // namespace regrid

// Grid keeping (kGridKeep, Binfo::kGridKeep).
namespace grid_keep {
inline constexpr int kNone = 0;
inline constexpr int kResolved = 1;  // regrids that the grid already resolves are skipped
inline constexpr int kSettled = 2;   // as 1; at the end time the grid is rebuilt from the flame's own monitor and
                                     //   the flame settled on it again, until the rebuilt grid stands still
}  // namespace grid_keep

// The estimate of a steady run's grid error (kErrEst, Binfo::kErrorEstimate).
namespace error_estimate {
inline constexpr int kNone = -1;    // none
inline constexpr int kCoarser = 0;  // on the coarser grid of the final grid's family (also every run file from before it)
inline constexpr int kFiner = 1;    // also on the finer grid, with the order observed on the three grids
}  // namespace error_estimate

// Profile blocks (kStore, Binfo::kStore).
namespace store {
inline constexpr int kNone = 0;
inline constexpr int kRunFile = 1;    // on the run file
inline constexpr int kAlternate = 2;  // alternately on units 11 and 12
}  // namespace store

// Listing levels (kOutput, Binfo::kOutput): each level adds to the ones below.
namespace output {
inline constexpr int kChart = 1;       // the chart of the profiles
inline constexpr int kTables = 2;      // the global, species and surface tables
inline constexpr int kIntegrator = 3;  // the integrators' statistics and the extrapolation integrator's print
inline constexpr int kEcho = 4;        // the echo of the run file (tavinp: the extended listings)
}  // namespace output

// Tecplot files (kPlot, Binfo::kPlot).
namespace plot {
inline constexpr int kNoTecplot = -1;
inline constexpr int kChart = 2;  // the listing's chart of the flagged species
}  // namespace plot

// Tecplot profiles (kTecplot, Binfo::kTecplot); any value above kOff writes the surface file.
namespace tecplot {
inline constexpr int kMass = 2;          // mass fractions
inline constexpr int kMole = 4;          // mole fractions
inline constexpr int kSpecificMole = 5;  // specific mole numbers
}  // namespace tecplot

// Coordinate fixing (kFix, Binfo::kFix); a value k above 0 fixes by species k.
namespace fix {
inline constexpr int kNone = 0;
inline constexpr int kTemperature = -1;
}  // namespace fix

// The inner boundary (kInnerBou, Binfo::kInnerBound).
namespace inner_bound {
inline constexpr int kSymmetry = 0;
inline constexpr int kOwn = 1;  // a boundary of its own: a wall, a surface or a nozzle
}  // namespace inner_bound

// Forms of the convection terms: the values of option word kConvect (Binfo::kConvection).
namespace convection {
inline constexpr int kUpwind = 0;  // first-order upwind (also every run file from before the option)
inline constexpr int kFitted = 1;  // exponentially fitted, second order on the same three points
// As kFitted, and the counterflow's radial momentum row balances each face: its terms without a
// derivative (-J/rho - G^2) at the faces with the weights of its convection, second order also
// where the cell Peclet number is large; a symmetry plane balances its half cell.
inline constexpr int kFittedFaces = 2;
// The forms with exponentially fitted terms.
inline constexpr bool fitted(int form) { return form == kFitted || form == kFittedFaces; }
}  // namespace convection

// Sensitivity files the solver writes at most (option VSens): one per tracked variable on the units
// from units::kTecplotSens up to the next unit of the solver in use.
inline constexpr int kMaxSensitivityFiles = 37;

// The option vector as stored (60 integers), read by word number: raw(option::kOutput).
class OptionWords {
 public:
  explicit OptionWords(std::span<const int, numopt> v) : v_(v) {}
  explicit OptionWords(const int* v) : v_(v, numopt) {}
  int operator()(int word) const { return v_[static_cast<std::size_t>(word - 1)]; }

 private:
  std::span<const int, numopt> v_;
};

}  // namespace pub
