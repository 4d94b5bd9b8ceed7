// The plan of the run: what the option words and conditions decide, made once at start-up (by
// plan_run in start/run_plan.cpp) and asked by name by the layers that act on it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "physchem/runfile.hpp"

namespace tavrun {

// How a regrid builds the new grid.
enum class GridMode {
  kUniform,          // evenly spaced points
  kRefine,           // the old grid refined and thinned (ReGrid 1)
  kEquidistribute,   // the asked number of equidistributed points (ReGrid 2)
  kSmooth,           // as kEquidistribute on a smooth grid, kept near its own equidistribution (ReGrid 3, 4)
};

// The slope of the spacing of the smooth grid (bound_spacing), and that of the finer smooth grid
// (ReGrid 4): its spacing grows four times as slowly away from the flame, so that its outer edges,
// where the cell Peclet number is large, get points too.
inline constexpr double kSmoothSlope = 60.0;
inline constexpr double kFineSlope = 15.0;
// GridKeep 2 with a ReGrid: past the end time the grid of the settled flame is rebuilt in at most
// kMaxSettleRounds rounds, each running on by kSettleSpan of the run's span (at most |TEND|, a run
// starts at 0 or later) with its own end time; TEND stays as asked.
inline constexpr int kMaxSettleRounds = 8;
inline constexpr double kSettleSpan = 0.25;

// The grid policy (ReGrid, GridKeep), handed to the grid layer.
struct GridPolicy {
  bool regrids = false;                 // a regrid after every return
  GridMode mode = GridMode::kRefine;    // how a regrid builds the grid
  double slope = kSmoothSlope;          // growth bound of the smooth grid's spacing
  bool keep = false;                    // regrids that the grid already resolves are skipped
  bool settle = false;                  // at the end time the grid of the settled flame is rebuilt
  int settle_rounds = kMaxSettleRounds;  // rounds of the settling at most
  double settle_span = kSettleSpan;     // each round's share of the run's span
  bool fine_outer_end = false;          // while the source burns, the outer end as fine as the inner (slab source)
};

// What a call of modgri does: a regrid, or the grid rebuilt from the monitor alone (the rounds of
// the settled flame, the grid error's grids), kept all the same by a probe.
enum class GridRebuild { kNone, kFresh, kProbe };

// The outer pressure (PConst., Infinte).
enum class Pressure {
  kClosed,    // a closed domain (PConst. 0)
  kConstant,  // constant outer pressure (PConst. 1)
  kInfinite,  // an infinite volume outside (Infinte 1): the pressure of the next point
  kRamp,      // the outer pressure rising by GRA per second (PConst. 2)
  kSine,      // a sinusoidal outer pressure of period |GRA| (PConst. 3)
};

// The flow and its equations (Impulse, Cyclic, InnerBou, Energy, T_uni, Fix, PConst., Infinte),
// asked by name.
struct FlowPlan {
  int kind = pub::flow::kNoMomentum;  // the configuration (pub::flow)
  bool cyclic = false;                // cyclic boundary conditions
  bool symmetric_inner = false;       // a symmetry plane at the inner boundary (InnerBou 0)
  bool enthalpy = false;              // the enthalpy the unknown in place of T
  bool internal_energy = false;       // the internal-energy equation
  bool uniform_temperature = false;   // a uniform, fixed temperature
  bool fixed_coordinates = false;     // a variable fixes the coordinates (Fix not 0)
  Pressure pressure = Pressure::kConstant;  // the outer pressure

  // The energy equation in T (Energy 0).
  bool temperature_form() const { return !enthalpy && !internal_energy; }
  bool momentum() const { return kind > pub::flow::kNoMomentum; }
  bool compressible() const { return kind == pub::flow::kCompressible; }
  bool shock() const { return kind == pub::flow::kShock; }
  bool free_flame() const { return kind == pub::flow::kFlatFlame; }
  bool counterflow() const { return kind == pub::flow::kCounterflow; }
  bool rotating_plate() const { return kind == pub::flow::kRotatingPlate; }
  bool pipe() const { return kind == pub::flow::kPipe; }
  bool droplet() const { return kind == pub::flow::kDroplet; }
  // A stretched flow: the counterflow or the counterflow against a rotating plate.
  bool stretched() const { return counterflow() || rotating_plate(); }
  // A flow whose steady state the run seeks: the free flame and the counterflow.
  bool steady() const { return free_flame() || counterflow(); }
};

// The form of the convection terms (Convect).
enum class Convection {
  kUpwind,       // first-order upwind
  kFitted,       // exponentially fitted, second order
  kFittedFaces,  // as kFitted, the counterflow's radial momentum balanced face by face
};

// The outputs (Output, TSO, Store, DenseOut, Plot, Tecplot, TecNO, Kalei, OutSen, VSens).
struct OutputPlan {
  int listing = 0;                 // listing level (pub::output)
  bool wide = true;                // the listing's tables in the wide layout (TSO not set)
  int store = pub::store::kNone;   // where the profile blocks go (pub::store)
  bool dense = false;              // outputs of a negative end time interpolated within the steps (DenseOut 1)
  int plot = pub::plot::kNoTecplot;  // Tecplot files while above kNoTecplot (pub::plot)
  int tecplot = 0;                 // the form of the Tecplot profiles (pub::tecplot); above 0 the surface file
  int profile_every = 0;           // a Tecplot profile zone every so many outputs (TecNO)
  int surface_every = 0;           // a record of the surface file every so many outputs (Kalei)
  int sensitivity_every = 0;       // sensitivity records every five times so many outputs (OutSen)
  int sensitivity_files = 0;       // the number of sensitivity files (VSens)
  bool integrator_statistics() const { return listing >= pub::output::kIntegrator; }
  bool chart() const { return listing >= pub::output::kChart; }
  bool tables() const { return listing >= pub::output::kTables; }
  bool tecplot_files() const { return plot > pub::plot::kNoTecplot; }
  bool flagged_chart() const { return plot >= pub::plot::kChart; }
  bool surface_file() const { return tecplot > pub::kOff; }
};

// The time integrator (Extrap.) and its tolerances (the conditions ATOL, RTOL, STEP, RSTEP).
enum class Integrator { kNone, kDae, kBand, kBlockTridiagonal };
struct IntegratorPlan {
  Integrator kind = Integrator::kNone;
  double atol = 0.0, rtol = 0.0;   // absolute and relative tolerance
  double first_step = 0.0;         // first step (0: the integrator's own)
  double restart_step = 0.0;       // first step after a regrid
  bool dae() const { return kind == Integrator::kDae; }
};

// The residual's choices (Source, Reduced, the boundary conditions, Relax, Solid, FuSoret).
struct ResidualPlan {
  int source = 0;               // the Source word: above 0 an artificial source, below 0 a photochemical one
  bool reduced = false;         // reduced chemistry (Reduced above 0)
  bool manifold = false;        // reduced chemistry on the manifold table (Reduced 2)
  bool one_evaluation = false;  // a test that ends after one evaluation of the residual
  int t_inner = 0, w_inner = 0;  // the boundary conditions of T and the species at the inner end
  int t_outer = 0, w_outer = 0;  // and at the outer end (pub::temperature_bc, pub::species_bc)
  bool inner_surface = false;   // the inner boundary carries surface unknowns (WInner)
  bool inner_t_differential = false;  // the inner wall temperature obeys a differential equation (TInner)
  bool relax = false;           // the boundary values relax towards the asked ones
  bool solid = false;           // solid particles
  int transport = 0;            // the transport model (FuSoret)
  // The bath species (from 0; -1 none): the one of the largest mass fraction in the two boundary
  // states, whose fitted weights carry the sum of the mass fractions, so that the fitted
  // convection keeps the sum as the upwind terms do.
  int bath = -1;
  bool artificial_source() const { return source > 0; }
  bool photochemical_source() const { return source < 0; }
};

// The estimate of a steady run's grid error (ErrEst): none, on the coarser grid of the final grid's
// family, or also on the finer one (the careful estimate).
enum class ErrorEstimate { kNone, kCoarser, kFiner };

// The asked grid error of a steady run's headline results (ACCU) and what its rounds may take: past
// the end time at most max_rounds estimates, each round between two of them running on by
// round_span of the run's span, on at most point_factor times NG points.
struct AccuracyPlan {
  double asked = 0.0;      // relative error asked (0: none)
  bool applies = false;    // asked of a run with a steady result
  int max_rounds = 5;
  double round_span = 0.5;
  int point_factor = 4;
  // The points the rounds may reach.
  int point_cap(int ngdes) const { return point_factor * ngdes; }
  // The latest time the rounds may reach, in spans of the run from time 0 (1: none asked).
  double reach() const { return asked > 0.0 ? 1.0 + (max_rounds - 1) * round_span : 1.0; }
};

// The cell kind of one end of a counterflow.
//
// A nozzle's cell: the end is a nozzle (not InnerBou 0 at the inner end, not v_outer 1 with v = 0 at
// the outer one: a wall keeps its temperature) with no species condition and a temperature
// condition, and the chemistry is detailed. The balance of the half cell's fluxes (diffusion
// through its face, the gas entering through the nozzle with its stream's composition or leaving it
// with the next point's) per unit of its mass gives the rates of its mass fractions (one entry of B
// per species, set by tqrlef and counted by setpar); the steady state is the balance itself. Held
// algebraic, the composition of an inflow whose velocity is an unknown closes a loop of algebraic
// rows with the continuity rows of the last two points (through the density change that diffusion
// across the last interval gives the point next to it) whose gain does not shrink with the
// spacing: where the flow at the nozzle turns from outflow to inflow no consistent values exist.
// With T_inner or T_outer 1 the temperature of the gas that enters is given, and the cell's
// enthalpy balance (one more entry of B) replaces the fixed value, at which gas leaving through the
// nozzle would be cooled across the last interval, a layer that no grid resolves.
struct EndCell {
  bool species = false;  // the mass fractions differential (a nozzle's cell, or the symmetry cell)
  bool energy = false;   // the temperature (enthalpy) as well
};

// The cell kinds of the two ends of a counterflow (none in any other flow), made by
// counterflow_cells.
//
// The symmetry cell (InnerBou 0, Convect 2, detailed chemistry, zero gradients of T and the species
// asked at the inner end): no temperature or species condition at the plane; the half cell between
// the plane and the face next to it balances its species, heat and radial momentum (reaction and
// accumulation of the cell against the diffusive fluxes through its face; nothing crosses the
// plane), second order where a zero gradient of the plane's own values is first order. Its mass
// fractions and temperature are differential as a nozzle's cell's.
//
// The outer velocity given (v_outer 1) and no fixing variable: J, the pressure eigenvalue, is not
// given, and an algebraic row for it (the continuity of the last face, or the outer velocity) would
// raise the index of the system above one. J of the last point follows the outer velocity in time
// instead (one entry of B, set by tqrlef and counted by setpar); the steady state is the same.
struct CounterflowCells {
  std::array<EndCell, 2> end;        // the inner end (0) and the outer end (1)
  bool symmetry = false;             // the inner end is the symmetry cell
  bool symmetry_momentum = false;    // its radial momentum differential too (no fixing variable)
  bool eigenvalue_follows = false;   // J of the last point follows the outer velocity in time
  // Whether the end `side` (0 inner, 1 outer) is the symmetry cell.
  bool symmetric(int side) const { return side == 0 && symmetry; }
};

// The analyses the run asks for (Mech.An., Analyse).
struct AnalysisPlan {
  int mechanism = 0;  // the mechanism data (pub::mechan)
  int energy = 0;     // the energy-term analysis: its mode (0 none)
  bool every_output() const { return mechanism == pub::mechan::kEveryOutput; }
  // A pass over the stored profiles after the run.
  bool stored_pass() const { return mechanism > pub::mechan::kEveryOutput || energy != pub::kOff; }
};

struct RunPlan {
  FlowPlan flow;
  CounterflowCells cells;
  AnalysisPlan analysis;
  ResidualPlan residual;
  GridPolicy grid;
  Convection convection = Convection::kUpwind;
  ErrorEstimate estimate = ErrorEstimate::kCoarser;
  AccuracyPlan accuracy;
  OutputPlan output;
  IntegratorPlan integrator;
};

// The plan of this run (one instance).
RunPlan& run_plan();

// An analysis pass over a state: what the residual writes besides its rows. State of the loop that
// makes the pass, held by an AnalysisScope around its evaluations; outside one, no pass.
struct AnalysisPass {
  bool mechanism = false;  // the mechanism data go to the mechanism-data unit
  bool stored = false;     // a pass over a stored profile: the local energy analyses too
  // The print word of the rate routines: negative while the mechanism data are written.
  int print_word() const { return mechanism ? -1 : 0; }
};
// The analysis pass that runs now (none outside an AnalysisScope).
const AnalysisPass& analysis_pass();

// The analysis pass `pass` while the scope lives.
class AnalysisScope {
 public:
  explicit AnalysisScope(AnalysisPass pass);
  ~AnalysisScope();
  AnalysisScope(const AnalysisScope&) = delete;
  AnalysisScope& operator=(const AnalysisScope&) = delete;

 private:
  AnalysisPass outer_;
};

// The plan in a few words for the listing: the lines of its block, the first "THE RUN USES: ...".
std::vector<std::string> plan_words(const RunPlan& plan);

}  // namespace tavrun
