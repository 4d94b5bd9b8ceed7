// The plan of the run from the option array and the integration conditions: each word's meaning
// for the run, written once.
#include "start/run_plan.hpp"

#include "physchem/runfile.hpp"

namespace tavrun {

namespace {

// Turns the integer words of the option array into the typed sections of the run's plan. The
// helpers in the unnamed namespace read the words they need and return one section by value;
// plan_run calls them and adds the accuracy section from the grid's own words. counterflow_cells
// also needs a number, the outer velocity, which plan_run takes from the boundary values. Nothing
// here keeps state, so equal input gives an equal plan. One order matters inside plan_run: the
// accuracy section asks p.flow whether the run is steady, so the flow section must be filled
// before it.
GridPolicy grid_policy(const Binfo& info) {
  GridPolicy g;
  const int regrid = info(Binfo::kRegrid);
  g.regrids = regrid != pub::regrid::kNone;
  switch (regrid) {
    case pub::regrid::kEquidistribute: g.mode = GridMode::kEquidistribute; break;
    case pub::regrid::kSmooth:
    case pub::regrid::kSmoothFine: g.mode = GridMode::kSmooth; break;
    // The default also catches kNone, so mode reads kRefine in a run that does not regrid at all;
    // g.regrids has to be tested before mode means anything.
    default: g.mode = GridMode::kRefine; break;
  }
  // Every word except kSmoothFine leaves kSmoothSlope here, also the words whose mode does not
  // smooth.
  g.slope = regrid == pub::regrid::kSmoothFine ? kFineSlope : kSmoothSlope;
  g.keep = info(Binfo::kGridKeep) != pub::grid_keep::kNone;
  // Both conditions are needed: with kSettled but regridding off, keep is true and settle is
  // false.
  g.settle = info(Binfo::kGridKeep) == pub::grid_keep::kSettled && g.regrids;
  g.fine_outer_end = info(Binfo::kStartGrid) == start_grid::kSlabSource;
  return g;
}

FlowPlan flow_plan(const Binfo& info) {
  FlowPlan f;
  f.kind = info(Binfo::kFlow);
  f.cyclic = info(Binfo::kCyclic) != pub::kOff;
  f.symmetric_inner = info(Binfo::kInnerBound) == pub::inner_bound::kSymmetry;
  f.enthalpy = pub::energy::enthalpy_unknown(info(Binfo::kEnergy));
  f.internal_energy = pub::energy::internal(info(Binfo::kEnergy));
  f.uniform_temperature = info(Binfo::kUniformT) != pub::kOff;
  f.fixed_coordinates = info(Binfo::kFix) != pub::fix::kNone;
  switch (info(Binfo::kPressure)) {
    case pressure_mode::kClosed: f.pressure = Pressure::kClosed; break;
    case pressure_mode::kInfinite: f.pressure = Pressure::kInfinite; break;
    case pressure_mode::kRamp: f.pressure = Pressure::kRamp; break;
    case pressure_mode::kSine: f.pressure = Pressure::kSine; break;
    // A pressure word outside the four cases counts as constant pressure and raises no error here.
    default: f.pressure = Pressure::kConstant;
  }
  return f;
}

Convection convection(const Binfo& info) {
  switch (info(Binfo::kConvection)) {
    case pub::convection::kFitted: return Convection::kFitted;
    case pub::convection::kFittedFaces: return Convection::kFittedFaces;
    default: return Convection::kUpwind;
  }
}

ErrorEstimate error_estimate(const Binfo& info) {
  switch (info(Binfo::kErrorEstimate)) {
    case pub::error_estimate::kNone: return ErrorEstimate::kNone;
    case pub::error_estimate::kFiner: return ErrorEstimate::kFiner;
    default: return ErrorEstimate::kCoarser;
  }
}

OutputPlan output_plan(const Binfo& info) {
  OutputPlan o;
  o.listing = info(Binfo::kOutput);
  o.wide = info(Binfo::kTso) != pub::kOff;
  o.store = info(Binfo::kStore);
  o.dense = info(Binfo::kOutputTimes) == pub::output_times::kInterpolated;
  o.plot = info(Binfo::kPlot);
  o.tecplot = info(Binfo::kTecplot);
  o.profile_every = info(Binfo::kTecNO);
  o.surface_every = info(Binfo::kKalei);
  o.sensitivity_every = info(Binfo::kOutSen);
  o.sensitivity_files = info(Binfo::kVSens);
  return o;
}

IntegratorPlan integrator_plan(const Binfo& info, const Bint& conditions) {
  IntegratorPlan i;
  switch (info(Binfo::kIntegrator)) {
    case pub::integrator::kDae: i.kind = Integrator::kDae; break;
    case pub::integrator::kBand: i.kind = Integrator::kBand; break;
    case pub::integrator::kBlockTridiagonal: i.kind = Integrator::kBlockTridiagonal; break;
    default: i.kind = Integrator::kNone; break;
  }
  i.atol = conditions(Bint::kAtol);
  i.rtol = conditions(Bint::kRtol);
  i.first_step = conditions(Bint::kStep);
  i.restart_step = conditions(Bint::kRstep);
  return i;
}

ResidualPlan residual_plan(const Binfo& info) {
  ResidualPlan r;
  r.source = info(Binfo::kSource);
  // The tests on the reduced word use its numeric order: above kDetailed means reduced, from
  // kManifold upward means manifold. A new constant must be given a value that fits both
  // comparisons, here and in counterflow_cells.
  r.reduced = info(Binfo::kReduced) > pub::reduced::kDetailed;
  r.manifold = info(Binfo::kReduced) >= pub::reduced::kManifold;
  r.one_evaluation = info(Binfo::kReduced) == pub::reduced::kOneEvaluation;
  r.t_inner = info(Binfo::kTInner);
  r.w_inner = info(Binfo::kWInner);
  r.t_outer = info(Binfo::kTOuter);
  r.w_outer = info(Binfo::kWOuter);
  r.inner_surface = boundary_kind(info, Binfo::kWInner).unknowns;
  r.inner_t_differential = boundary_kind(info, Binfo::kTInner).differential;
  // These two switches ask for exactly kOn, while kCyclic, kUniformT and kTso ask for anything but
  // kOff, so a third value would read as off here and as on there.
  r.relax = info(Binfo::kRelax) == pub::kOn;
  r.solid = info(Binfo::kSolid) == pub::kOn;
  r.transport = info(Binfo::kTransport);
  return r;
}

AnalysisPlan analysis_plan(const Binfo& info) {
  AnalysisPlan a;
  a.mechanism = info(Binfo::kMechAn);
  a.energy = info(Binfo::kAnalyse);
  return a;
}

}  // namespace

CounterflowCells counterflow_cells(const Binfo& info, double outer_velocity) {
  CounterflowCells c;
  // Other flows get the default-constructed cells before any further word is read.
  if (info(Binfo::kFlow) != pub::flow::kCounterflow) return c;
  const bool detailed = info(Binfo::kReduced) <= pub::reduced::kDetailed;
  const bool free_ends = info(Binfo::kFix) == pub::fix::kNone;
  const bool symmetry_plane = info(Binfo::kInnerBound) == pub::inner_bound::kSymmetry;
  c.eigenvalue_follows = info(Binfo::kVOuter) == pub::counterflow_bc::kGiven && free_ends;
  // Five conditions must hold together. If one fails on a symmetry plane, the loop below treats
  // the inner side as a wall, and its species and energy flags both come out false.
  c.symmetry = symmetry_plane && info(Binfo::kConvection) == pub::convection::kFittedFaces && detailed &&
               info(Binfo::kWInner) == pub::species_bc::kZeroGradient &&
               info(Binfo::kTInner) == pub::temperature_bc::kZeroGradient;
  c.symmetry_momentum = c.symmetry && free_ends;
  for (int side = 0; side < 2; ++side) {
    EndCell& e = c.end[static_cast<std::size_t>(side)];
    // The question goes to the object being filled, which is why the symmetry flags are set before
    // the loop.
    if (c.symmetric(side)) {
      e = {true, true};
      continue;
    }
    const int item = info(side == 0 ? Binfo::kTInner : Binfo::kTOuter);
    const int ispe = info(side == 0 ? Binfo::kWInner : Binfo::kWOuter);
    // A side is a nozzle unless it is a symmetry plane or a closed end at the inner side, or an
    // outer velocity of 0 is given: a wall keeps its temperature.
    const bool wall =
        side == 0 ? symmetry_plane : info(Binfo::kVOuter) == pub::counterflow_bc::kGiven && outer_velocity == 0.0;
    // Example for the outer side with detailed chemistry, species at zero gradient and temperature
    // given: a given velocity of 0.5 makes no wall, so species and energy are both true. A given
    // velocity of 0.0 makes a wall, and both are false.
    e.species = detailed && !wall && ispe == pub::species_bc::kZeroGradient &&
                item != pub::temperature_bc::kZeroGradient;
    // Energy builds on species, so no end has an energy cell without a species cell.
    e.energy = e.species && item == pub::temperature_bc::kGiven;
  }
  return c;
}

RunPlan plan_run(const Binfo& info, const Boco& ends, const Bint& conditions, const Bgrid& grid) {
  RunPlan p;
  p.flow = flow_plan(info);
  p.cells = counterflow_cells(info, ends(Boco::kVo));
  p.analysis = analysis_plan(info);
  p.accuracy.asked = grid(Bgrid::kAsked);
  // An asked error of 0 or less switches the accuracy goal off, and so does a flow that is not
  // steady, however small the asked error is.
  p.accuracy.applies = p.accuracy.asked > 0.0 && p.flow.steady();
  p.residual = residual_plan(info);
  p.grid = grid_policy(info);
  p.convection = convection(info);
  p.estimate = error_estimate(info);
  p.output = output_plan(info);
  p.integrator = integrator_plan(info, conditions);
  return p;
}

}  // namespace tavrun
