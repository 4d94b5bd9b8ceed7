// The run file "fort.3" as both programs see it: the words of the option vector that tavinp
// writes and tavrun reads back, and the value order of the boundary-state and condition records.
// The layout of the whole file, section by section, is mapped in docs/run-file.md.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "physchem/option_words.hpp"
#include "physchem/runfile_records.hpp"

namespace pub {

// Every word of the option vector: its name as the option table ntopt holds it (eight characters;
// the preprocessor compares the first four in either case) and the values the programs provide
// for it: lo..hi, and `also` besides (0: none besides); with `above_is_hi` a value above hi is
// taken as hi (the solver says so in its listing). A placeholder holds no option (0 only); a word
// of no effect is an option that neither program gives a meaning (0 only: naming it is refused).
// One table for tavinp (refused where the option card gives it), tavrun (refused when it reads
// the run file) and the front end (its menus and the OPTIONS block of a keyword text).
struct OptionValues {
  enum class Kind { kValues, kPlaceholder, kNoEffect };
  int word;
  const char* name;
  int lo = 0;
  int hi = 0;
  int also = 0;
  bool above_is_hi = false;
  Kind kind = Kind::kValues;
};
// The numopt words in order (entry j - 1 is word j).
std::span<const OptionValues> option_values();
// Whether `value` is allowed for option word `word` (1..numopt; any other word takes no value).
bool option_allowed(int word, int value);
// The allowed values of a word as text ("0 to 1", "-1 to 2 or 9", "-5 or more", "0 (a placeholder)").
std::string option_values_text(int word);
// The name of a word without its trailing blanks ("Extrap.").
std::string option_name(int word);
// The word that an option name of "INP" selects, as the preprocessor selects it: the first entry
// whose first four characters agree in either case (four dashes select word 30); 0 when none does.
int option_word(std::string_view name);
// The refusal of `value` for word `word`: "Option <name> = <value> not allowed (the programs take <text>)".
std::string option_refusal(int word, int value);

// The values of one boundary-state record " T ,P ,X " in file order: T (K), H (J/kg), P (Pa),
// the nx = NS + NSSPEC species values (mole fractions of the gas species, then the surface
// values), PHI, G, v, FREQ, FAC, OMEG. 9 + nx values in all.
class StateRecord {
 public:
  static constexpr int size(int nx) { return 9 + nx; }
  StateRecord(std::span<const double> v, int nx) : v_(v), nx_(nx) {}
  double t() const { return v_[0]; }
  double h() const { return v_[1]; }
  double p() const { return v_[2]; }
  // Species value i, 1-based.
  double x(int i) const { return v_[static_cast<std::size_t>(2 + i)]; }
  const double* xs() const { return v_.data() + 3; }
  double phi() const { return tail(0); }
  double g() const { return tail(1); }
  double v() const { return tail(2); }
  double freq() const { return tail(3); }
  double fac() const { return tail(4); }
  double omeg() const { return tail(5); }

 private:
  double tail(int k) const { return v_[static_cast<std::size_t>(3 + nx_ + k)]; }
  std::span<const double> v_;
  int nx_;
};

// The seven four-value condition records that follow the grid-size and geometry records, in file
// order; their labels and formats are in runfile_records.hpp. The keywords of "INP" that tavinp
// writes into them are named after each record.
struct ConditionRecords {
  std::array<double, 4> radii{};        // "INNER AND OUTER RADIUS ": RI, RO, 0, VPLU
  std::array<double, 4> times{};        // "T0,TEND,NTSTEPS, NMAX  ": TSTA, TE, NT, Nmax
  std::array<double, 4> source{};       // "SOURCE ENE,WIDTH,T,GRA ": SE, SW, ST, SOGR
  std::array<double, 4> integration{};  // "STEP,ATOL,RTOL,RSTEP   ": STEP, ATOL, RTOL, RS
  std::array<double, 4> profile{};      // "AM,SIG,RM,ALPHA        ": AMPL, SIGM, RMAX, ALPH
  std::array<double, 4> stop{};         // "TSOP,MSTOP,ART,RB      ": TSTO, MSTO, ART, RB
  std::array<double, 4> weights{};      // "WFR,WFP,WFU,WFT        ": WFr, WFp, WFu, WFT
};

// A value of a run-file record that the solver cannot run with: its name, the value and what is
// wrong with it ("Output count NT", 0.02, "below 2"). Empty `what`: no fault.
struct ValueFault {
  std::string what;
  double value = 0.0;
  std::string wrong;
  explicit operator bool() const { return !what.empty(); }
};

// The asked relative grid error of a steady run's headline results (condition ACCU, the third value
// of the radius record; 0: none asked) is below this.
inline constexpr double kLargestAskedError = 0.1;
// Outputs that the time control of a run may ask for at most.
inline constexpr double kMaxOutputs = 10000.0;
// Longest end time |TEND| (s): far beyond the time any flame, ignition or droplet lifetime takes
// (seconds at most); a longer one only runs until the integration fails.
inline constexpr double kMaxEndTime = 1.0e4;

// Output limit when the option kOutMax is not named, in GB (1E+9 bytes).
inline constexpr int kOutputLimitGB = 4;
// Gas points the solver's arrays hold at least, and droplet points at most.
inline constexpr int kGridRoom = 301;
inline constexpr int kDropletRoom = 50;

// Gas points a run on NG asked points can reach: twice NG (the regridding refines beyond the
// asked count), at least kGridRoom.
int grid_room(int ng);

// Variables of a gas point ahead of the species (r, p, T and those of the flow configuration
// `flow`); 0 for a value that is no flow configuration.
int flow_variables(int flow);

// The estimated size of a run's outputs: every output step writes a row of "fort.87", a row of
// the element table of the listing (and of its global and species tables with Output 2 or more),
// a profile block on the run file (Store 1) and a Tecplot zone (Tecplot 2, 4 or 5) for each point,
// over the largest grid the run can reach.
struct OutputEstimate {
  double outputs = 0.0;     // output steps: those the time control asks for, the start and the end again
  int points = 0;           // rows per output: grid_room(NG), and kDropletRoom for a droplet
  double row = 0.0;         // bytes per point and output
  double per_output = 0.0;  // bytes per output besides its rows (headings, names of a profile block)
  double bytes = 0.0;       // outputs * (per_output + points * row)
  double limit = 0.0;       // bytes allowed: option kOutMax in GB, or kOutputLimitGB
  bool exceeds() const { return bytes > limit; }
};
// The estimate for the option vector `raw`, ns gas species, nele elements, NG asked grid points
// and the times record "T0,TEND,NTSTEPS, NMAX  " (sane: condition_fault passed).
OutputEstimate output_estimate(const OptionWords& raw, int ns, int nele, int ng, const std::array<double, 4>& times);
// The refusal of an estimate beyond its limit: the estimate, what it counts, the limit and the
// option that raises it.
std::string output_refusal(const OutputEstimate& e);

// A fault of the condition records: the record (condition_record::k..., -1 none), the value's
// place in it (0..3).
struct ConditionFault {
  int record = -1;
  int place = 0;
  ValueFault fault;
};

// The first value of the condition records that the solver refuses (iord: the geometry): a value
// that is not a finite number; an inner radius below 0 in a cylinder or sphere; an outer radius not
// above the inner one; a start time beyond |TEND|; |TEND| equal to the start time (nothing to
// compute) or beyond kMaxEndTime; an output count NTSTEPS below 2 or above
// kMaxOutputs, or an output interval -NTSTEPS (NTSTEPS < 0) that gives more than kMaxOutputs
// outputs up to |TEND|; NMAX below 1; a step STEP or RSTEP below 0 or beyond |TEND|; a tolerance
// ATOL or RTOL not above 0; a weight below 0. Both programs apply it: tavinp before it writes
// the records, tavrun when it reads them.
ConditionFault condition_fault(const ConditionRecords& c, int iord);

// The keywords of the keyword file's "Conditions" block as the preprocessor reads them, in the
// order of its condition array: the keyword (its first four characters select it, in either
// case), the value taken when it is not given, and where its value goes: a place of the condition
// records (record condition_record::k..., place 0..3), or record -1 for the grid-size and geometry
// records (GE, NG, NGK).
struct ConditionKey {
  const char* key;
  double default_value;
  int record;
  int place;
};
inline constexpr int kConditionCount = 31;
std::span<const ConditionKey> condition_keys();
// The index in condition_keys() of a keyword (its first four characters, either case); -1 for none.
int condition_index(std::string_view key);

// The geometry the value of GE gives (0 slab, 1 cylinder, 2 sphere; anything else is refused).
int condition_geometry(double ge);
// The condition records of the values of a conditions block (in the order of condition_keys()),
// RS taken from STEP when it is 0.
ConditionRecords condition_records(std::span<const double> values);

// The least grid a run takes: its two boundary points and one between them (on two points every
// row is a boundary's algebraic row and no integrator takes the problem).
inline constexpr int kLeastGrid = 3;
// A grid-point count NG below kLeastGrid or above 99999: its fault.
ValueFault grid_fault(int ng);

// The first value of a conditions block that the programs refuse: GE not 0, 1 or 2; NG below 3 or
// above 99999; NGK outside 0..99999; RO below RI; then condition_fault of its records. `values` in
// the order of condition_keys() with the defaults of those not given, `given` which were given.
// The fault names the keyword whose line gave the value (STEP for RS taken from it).
struct ConditionsFault {
  int index = -1;  // in condition_keys(); -1: no fault
  ValueFault fault;
  explicit operator bool() const { return index >= 0; }
};
ConditionsFault conditions_fault(std::span<const double> values, std::span<const bool> given);
// An asked grid error (ACCU above 0) for a flow configuration (Impulse, pub::flow) without a
// steady result with headline results (all but the free flame and the counterflow): its fault.
ConditionsFault asked_accuracy_fault(std::span<const double> values, int flow);

// Temperatures (K) that the thermodynamic fits of a run can still evaluate, in the profiles that
// a run stores: from kFitBelow times the highest lower bound to kFitAbove times the lowest upper
// bound of the fits of its species (a profile may pass beyond the fits for a while).
inline constexpr double kFitBelow = 0.5;
inline constexpr double kFitAbove = 2.0;
struct TemperatureRange {
  double lo = 0.0;
  double hi = 0.0;
};
// The range of n species whose fits have the temperatures tr (low, common, high per species).
TemperatureRange fit_range(const double* tr, int n);

// Temperatures (K) that a boundary state or the wall may have: within the fits of every species,
// from kStateBelow times the highest lower bound (the data base's lower limit less 20 K, as the
// thermochemical records hold it) up to the lowest upper bound. Below its range a polynomial
// extrapolates smoothly (the heat capacities of the shipped species with fits from 300 K change by
// at most 0.7 % down to 298 K, 12 % down to 0.95 times the bound, 266 K); above it they drift (5 %
// at 1.1 times the bound, 13 % at 1.2, heat capacities below 0 at twice it), and a state there ends
// the run in the integrator.
inline constexpr double kStateBelow = 0.95;
TemperatureRange state_range(const double* tr, int n);

// Highest pressure (Pa) of a state: far above any flame or shock of the ideal-gas model (1000 bar).
inline constexpr double kMaxPressure = 1.0e8;

// A temperature t outside the range (or not a finite number): its fault, named `what`.
ValueFault temperature_fault(const std::string& what, double t, const TemperatureRange& fits);
// A pressure p not above 0, above kMaxPressure or not a finite number: its fault, named `what`.
ValueFault pressure_fault(const std::string& what, double p);

// Round-off within which a stored mass fraction may lie outside 0 .. 1 and the mass fractions of a
// point may sum to other than 1: the integrators let small values go a little below 0 and the sum
// drift (below 1E-3 in the examples' runs).
inline constexpr double kMassFractionRoundoff = 1.0e-2;
// A mass fraction w outside 0 .. 1 beyond the round-off (or not a finite number): its fault.
ValueFault mass_fraction_fault(const std::string& what, double w);
// A sum of the mass fractions of a point farther from 1 than the round-off: its fault.
ValueFault mass_fraction_sum_fault(const std::string& what, double sum);
// A density not above 0 (or not a finite number): its fault.
ValueFault density_fault(const std::string& what, double rho);

// The first value of a boundary-state record " T ,P ,X " that the solver refuses (ns gas and
// nsspec surface species; inner: the left state): a value that is not a finite number, a negative
// species value, and in a state in use a temperature outside the range of the fits, a pressure
// above kMaxPressure or gas mole fractions with no positive sum. The pressure is above 0 in a
// state in use; the outer state is not used when its pressure is below 1e-20, but it must not be
// negative.
ValueFault state_fault(const StateRecord& r, int ns, int nsspec, bool inner, const TemperatureRange& fits);

}  // namespace pub
