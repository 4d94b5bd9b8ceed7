// The plan of the run from the option array and the integration conditions, and its block on the
// listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "physchem/runfile.hpp"
#include "reset.hpp"
#include "start/run_plan.hpp"

namespace {

using namespace tavrun;

// One option word as the cases write it: the slot is an index constant of Binfo, the value what
// the run file would hold there. It stays a plain aggregate so that a brace list such as
// {{Binfo::kFlow, c.flow}} can be passed straight to the helpers below.
struct Word {
  int slot, value;
};

// Writes the words into a default Binfo in list order, so a slot named twice ends with its last
// value and a slot not named keeps its default. The counterflow cases rely on this order to
// override a word of their base list by appending another.
Binfo info_of(const std::vector<Word>& words) {
  Binfo info;
  for (const Word& w : words) info(w.slot) = w.value;
  return info;
}

// Builds a plan from option words alone, with default boundary conditions; the asked error is the
// one grid value that is set. A test whose result depends on the outer velocity has to call
// plan_run or counterflow_cells itself.
RunPlan plan_of(const std::vector<Word>& words, double asked = 0.0) {
  Bgrid grid;
  grid(Bgrid::kAsked) = asked;
  const Binfo info = info_of(words);
  Bint conditions;
  // The four conditions differ from one another, so a plan that swaps two of them fails the
  // integrator test. The tolerances also appear in the text expected by the listing test; changing
  // them here means changing both.
  conditions(Bint::kStep) = 1e-7;
  conditions(Bint::kRstep) = 1e-8;
  conditions(Bint::kAtol) = 1e-9;
  conditions(Bint::kRtol) = 1e-4;
  return plan_run(info, Boco{}, conditions, grid);
}

// ACCU: the asked error applies where the run has a steady result; the rounds' room and reach.
TEST(RunPlan, AccuracyAppliesToSteadyRunsOnly) {
  struct Case {
    const char* what;
    int flow;
    double asked;
    bool applies;
  };
  // Two things must hold for the error to apply: a value above zero and a flow with a steady
  // result. The third row fails on the value, the last three on the flow although they ask 1.0e-3.
  const Case cases[] = {
      {"free flame", pub::flow::kFlatFlame, 1.0e-3, true},
      {"counterflow", pub::flow::kCounterflow, 1.0e-4, true},
      {"free flame, none asked", pub::flow::kFlatFlame, 0.0, false},
      {"ignition", pub::flow::kNoMomentum, 1.0e-3, false},
      {"droplet", pub::flow::kDroplet, 1.0e-3, false},
      {"rotating plate", pub::flow::kRotatingPlate, 1.0e-3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AccuracyPlan a = plan_of({{Binfo::kFlow, c.flow}}, c.asked).accuracy;
    // The asked value is kept as given even where it does not apply, so a reader of the plan must
    // look at applies and not at asked alone.
    EXPECT_EQ(a.asked, c.asked);
    EXPECT_EQ(a.applies, c.applies);
    // Four times NG at most; past the end time four rounds of half the run's span.
    EXPECT_EQ(a.point_cap(100), 400);
    // The reach is the whole span plus the extra rounds, 1 + 4 * 0.5 = 3, and stays 1 when no
    // error is asked. It follows the asked value and not applies: the ignition row still expects
    // 3.
    EXPECT_EQ(a.reach(), c.asked > 0.0 ? 3.0 : 1.0);
  }
}

// ReGrid and GridKeep: the grid policy's mode, slope, keep and settle rounds.
TEST(RunPlan, GridPolicyOfReGridAndGridKeep) {
  struct Case {
    const char* what;
    int regrid, keep;
    bool regrids;
    GridMode mode;
    double slope;
    bool keeps, settle;
  };
  // ReGrid 3 and 4 share the smooth mode and differ in the slope alone. Without regridding the
  // mode and slope still hold kRefine and kSmoothSlope, so they say nothing about whether the grid
  // moves; regrids does.
  const Case cases[] = {
      {"no regrid", 0, 0, false, GridMode::kRefine, kSmoothSlope, false, false},
      {"ReGrid 1", 1, 0, true, GridMode::kRefine, kSmoothSlope, false, false},
      {"ReGrid 2", 2, 0, true, GridMode::kEquidistribute, kSmoothSlope, false, false},
      {"ReGrid 3", 3, 0, true, GridMode::kSmooth, kSmoothSlope, false, false},
      {"ReGrid 4", 4, 0, true, GridMode::kSmooth, kFineSlope, false, false},
      {"ReGrid 3, GridKeep 1", 3, 1, true, GridMode::kSmooth, kSmoothSlope, true, false},
      {"ReGrid 4, GridKeep 2", 4, 2, true, GridMode::kSmooth, kFineSlope, true, true},
      {"ReGrid 1, GridKeep 2", 1, 2, true, GridMode::kRefine, kSmoothSlope, true, true},
      {"GridKeep 2 without ReGrid: no rounds", 0, 2, false, GridMode::kRefine, kSmoothSlope, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GridPolicy g = plan_of({{Binfo::kRegrid, c.regrid}, {Binfo::kGridKeep, c.keep}}).grid;
    EXPECT_EQ(g.regrids, c.regrids);
    EXPECT_EQ(g.mode, c.mode);
    EXPECT_EQ(g.slope, c.slope);
    // Keeping the grid depends on GridKeep alone: the last row expects it with ReGrid 0.
    EXPECT_EQ(g.keep, c.keeps);
    // Settling needs both GridKeep 2 and a ReGrid other than 0. GridKeep 1 keeps the grid without
    // settle rounds, and GridKeep 2 with ReGrid 0 has none either.
    EXPECT_EQ(g.settle, c.settle);
    // The limit and the span of the settle rounds are filled in for every row, also where settle
    // is false, so they cannot serve as a test for settling.
    EXPECT_EQ(g.settle_rounds, kMaxSettleRounds);
    EXPECT_EQ(g.settle_span, kSettleSpan);
  }
}

// Impulse, Cyclic, InnerBou, Energy, T_uni and Fix: the flow asked by name.
TEST(RunPlan, FlowAskedByName) {
  namespace flow = pub::flow;
  struct Case {
    const char* what;
    std::vector<Word> words;
    // The rows fill these flags by position, in the order in which the loop checks them. A new
    // flag has to go into the same place in the struct and in each row, or the later values shift
    // without a compile error.
    bool momentum, free_flame, stretched, steady, droplet, pipe, enthalpy, internal, cyclic, symmetric, fixed;
  };
  // The counterflow row leaves InnerBou out and expects the symmetric inner end; the other rows
  // set it to 1 to clear that flag. Energy 2 selects the enthalpy form and Energy 1 the internal
  // energy. The rotating plate is stretched but not steady, which is why the asked error does not
  // apply to it.
  const Case cases[] = {
      {"free flame, Fix -1, InnerBou 1",
       {{Binfo::kFlow, flow::kFlatFlame}, {Binfo::kFix, -1}, {Binfo::kInnerBound, 1}},
       false, true, false, true, false, false, false, false, false, false, true},
      {"counterflow, symmetry plane, Energy 2",
       {{Binfo::kFlow, flow::kCounterflow}, {Binfo::kEnergy, 2}},
       false, false, true, true, false, false, true, false, false, true, false},
      {"rotating plate", {{Binfo::kFlow, flow::kRotatingPlate}, {Binfo::kInnerBound, 1}},
       false, false, true, false, false, false, false, false, false, false, false},
      {"droplet", {{Binfo::kFlow, flow::kDroplet}, {Binfo::kInnerBound, 1}},
       false, false, false, false, true, false, false, false, false, false, false},
      {"pipe, cyclic", {{Binfo::kFlow, flow::kPipe}, {Binfo::kCyclic, 1}, {Binfo::kInnerBound, 1}},
       false, false, false, false, false, true, false, false, true, false, false},
      {"Navier-Stokes, internal energy",
       {{Binfo::kFlow, flow::kCompressible}, {Binfo::kEnergy, 1}, {Binfo::kInnerBound, 1}},
       true, false, false, false, false, false, false, true, false, false, false},
      {"shock tube", {{Binfo::kFlow, flow::kShock}, {Binfo::kInnerBound, 1}},
       true, false, false, false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FlowPlan f = plan_of(c.words).flow;
    EXPECT_EQ(f.momentum(), c.momentum);
    EXPECT_EQ(f.free_flame(), c.free_flame);
    EXPECT_EQ(f.stretched(), c.stretched);
    EXPECT_EQ(f.steady(), c.steady);
    EXPECT_EQ(f.droplet(), c.droplet);
    EXPECT_EQ(f.pipe(), c.pipe);
    EXPECT_EQ(f.enthalpy, c.enthalpy);
    EXPECT_EQ(f.internal_energy, c.internal);
    EXPECT_EQ(f.cyclic, c.cyclic);
    EXPECT_EQ(f.symmetric_inner, c.symmetric);
    // Fix -1 counts as fixed coordinates in the first row, and the counterflow cells below use Fix
    // 1, so the sign does not matter for these two values.
    EXPECT_EQ(f.fixed_coordinates, c.fixed);
  }
}

// The cells of a counterflow's ends: which ends carry differential mass fractions and temperature,
// and whether J follows the outer velocity.
TEST(RunPlan, CounterflowCellsOfTheEnds) {
  namespace tbc = pub::temperature_bc;
  namespace wbc = pub::species_bc;
  namespace cbc = pub::counterflow_bc;
  // Two nozzles with the temperatures of their streams and no species condition (the example's
  // flame), the strain set by J of the outer stream.
  const std::vector<Word> nozzles = {{Binfo::kFlow, pub::flow::kCounterflow},
                                     {Binfo::kInnerBound, pub::inner_bound::kOwn},
                                     {Binfo::kVInner, cbc::kGiven},
                                     {Binfo::kJOuter, cbc::kGiven},
                                     {Binfo::kTInner, tbc::kGiven},
                                     {Binfo::kTOuter, tbc::kGiven},
                                     {Binfo::kConvection, pub::convection::kFittedFaces}};
  // Returns a copy of the nozzle words with more appended. Since info_of lets the last word win,
  // with({{Binfo::kTOuter, tbc::kRamp}}) replaces the given temperature and leaves the other six
  // words as they are.
  auto with = [&nozzles](std::vector<Word> more) {
    std::vector<Word> w = nozzles;
    w.insert(w.end(), more.begin(), more.end());
    return w;
  };
  const std::vector<Word> symmetry = {{Binfo::kFlow, pub::flow::kCounterflow},
                                      {Binfo::kInnerBound, pub::inner_bound::kSymmetry},
                                      {Binfo::kTOuter, tbc::kGiven},
                                      {Binfo::kConvection, pub::convection::kFittedFaces}};
  struct Case {
    const char* what;
    std::vector<Word> words;
    // The outer velocity is no option word, so each row carries it next to its words. It counts
    // where kVOuter is given: the first row has 0.0 without that word and keeps the outer cell,
    // while the same 0.0 with the word makes a wall and drops it.
    double outer_velocity;
    EndCell inner, outer;
    bool symmetry, momentum, follows;
  };
  // An end written as {} expects neither equation there. A given species condition clears the
  // whole end, a temperature ramp its energy part alone, and reduced chemistry both ends. The last
  // flag is set by a given outer velocity, even one of 0, and is cleared again by Fix 1.
  const Case cases[] = {
      {"two nozzles with their temperatures", nozzles, 0.0, {true, true}, {true, true}, false, false, false},
      {"outer velocity given", with({{Binfo::kVOuter, cbc::kGiven}}), -0.5, {true, true}, {true, true}, false,
       false, true},
      {"outer velocity 0: a wall", with({{Binfo::kVOuter, cbc::kGiven}}), 0.0, {true, true}, {}, false, false, true},
      {"outer velocity given, coordinates fixed", with({{Binfo::kVOuter, cbc::kGiven}, {Binfo::kFix, 1}}), -0.5,
       {true, true}, {true, true}, false, false, false},
      {"outer species given", with({{Binfo::kWOuter, wbc::kGiven}}), 0.0, {true, true}, {}, false, false, false},
      {"outer temperature ramp", with({{Binfo::kTOuter, tbc::kRamp}}), 0.0, {true, true}, {true, false}, false,
       false, false},
      {"inner temperature of zero gradient", with({{Binfo::kTInner, tbc::kZeroGradient}}), 0.0, {}, {true, true},
       false, false, false},
      {"reduced chemistry", with({{Binfo::kReduced, pub::reduced::kManifold}}), 0.0, {}, {}, false, false, false},
      {"symmetry plane", symmetry, 0.0, {true, true}, {true, true}, true, true, false},
      {"symmetry plane, coordinates fixed", [&] {
         // The helper with() extends the nozzles and not this list, so the copy is made in place.
         // Fixing the coordinates keeps the symmetry cell and takes away its momentum equation.
         auto w = symmetry;
         w.push_back({Binfo::kFix, 1});
         return w;
       }(),
       0.0, {true, true}, {true, true}, true, false, false},
      {"symmetry plane, fitted convection", [&] {
         // The appended word overrides kFittedFaces. With plain fitted convection the inner end
         // loses its cell and the symmetry with it, while the outer end keeps both equations.
         auto w = symmetry;
         w.push_back({Binfo::kConvection, pub::convection::kFitted});
         return w;
       }(),
       0.0, {}, {true, true}, false, false, false},
      {"free flame", {{Binfo::kFlow, pub::flow::kFlatFlame}, {Binfo::kTInner, tbc::kGiven}}, 0.0, {}, {}, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CounterflowCells cells = counterflow_cells(info_of(c.words), c.outer_velocity);
    // End 0 is the inner end and end 1 the outer one.
    EXPECT_EQ(cells.end[0].species, c.inner.species);
    EXPECT_EQ(cells.end[0].energy, c.inner.energy);
    EXPECT_EQ(cells.end[1].species, c.outer.species);
    EXPECT_EQ(cells.end[1].energy, c.outer.energy);
    EXPECT_EQ(cells.symmetry, c.symmetry);
    EXPECT_EQ(cells.symmetric(0), c.symmetry);
    // A symmetry plane can lie at the inner end alone, so the outer end must deny it in every row,
    // including those with symmetry set.
    EXPECT_FALSE(cells.symmetric(1));
    EXPECT_EQ(cells.symmetry_momentum, c.momentum);
    EXPECT_EQ(cells.eigenvalue_follows, c.follows);
  }
  // The plan holds the cells of its own words and outer velocity.
  Boco ends;
  // Both plans below use the same words and differ in this velocity alone. The outer cell going
  // from absent at 0.0 to present at -0.5 therefore shows that plan_run takes the velocity from
  // the boundary block.
  ends(Boco::kVo) = 0.0;
  const RunPlan wall = plan_run(info_of(with({{Binfo::kVOuter, cbc::kGiven}})), ends, Bint{}, Bgrid{});
  EXPECT_FALSE(wall.cells.end[1].species);
  ends(Boco::kVo) = -0.5;
  const RunPlan nozzle = plan_run(info_of(with({{Binfo::kVOuter, cbc::kGiven}})), ends, Bint{}, Bgrid{});
  EXPECT_TRUE(nozzle.cells.end[1].species);
}

// Mech.An. and Analyse: the pass over the stored profiles and the one at every output.
TEST(RunPlan, AnalysesAsked) {
  struct Case {
    int mechanism, energy;
    bool every_output, stored_pass;
  };
  // Mechanism 1 asks the analysis at every output, whatever the energy word says. The stored pass
  // comes from a nonzero energy word, as in {0, 2}, or from mechanism 3 on its own; {1, 1} asks
  // for both.
  const Case cases[] = {{0, 0, false, false}, {1, 0, true, false}, {1, 1, true, true},
                        {3, 0, false, true},  {4, 5, false, true}, {0, 2, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mechanism) + " " + std::to_string(c.energy));
    const AnalysisPlan a = plan_of({{Binfo::kMechAn, c.mechanism}, {Binfo::kAnalyse, c.energy}}).analysis;
    EXPECT_EQ(a.every_output(), c.every_output);
    EXPECT_EQ(a.stored_pass(), c.stored_pass);
  }
  // Outside a pass the residual writes no analysis; a scope sets one and gives the outer back.
  EXPECT_FALSE(analysis_pass().mechanism);
  {
    // The scope must be a named object: it restores the former pass when it is destroyed, and an
    // unnamed temporary would do so at the end of its own statement.
    const AnalysisScope outer({.mechanism = true, .stored = true});
    EXPECT_EQ(analysis_pass().print_word(), -1);
    {
      // The inner scope replaces both flags and does not merge them with the outer ones, so stored
      // reads false here although the outer scope set it.
      const AnalysisScope inner({.mechanism = false, .stored = false});
      EXPECT_FALSE(analysis_pass().stored);
      EXPECT_EQ(analysis_pass().print_word(), 0);
    }
    EXPECT_TRUE(analysis_pass().stored);
  }
  // The pass is state shared by the whole process. Were it not given back, later tests and
  // residual calls would still see the outer scope's flags.
  EXPECT_FALSE(analysis_pass().mechanism);
  EXPECT_FALSE(analysis_pass().stored);
}

// Convect, Extrap. with the conditions, Output, Store and DenseOut.
TEST(RunPlan, ConvectionIntegratorAndOutputs) {
  struct Case {
    int convect;
    Convection form;
    int extrap;
    Integrator kind;
  };
  // Each row pairs a convection word with an integrator word to cover both in one plan; the two do
  // not depend on each other. Extrap. 0 means the DAE solver, while -1 means no integrator at all.
  const Case cases[] = {{0, Convection::kUpwind, 0, Integrator::kDae},
                        {1, Convection::kFitted, 1, Integrator::kBand},
                        {2, Convection::kFittedFaces, 2, Integrator::kBlockTridiagonal},
                        {0, Convection::kUpwind, -1, Integrator::kNone}};
  for (const Case& c : cases) {
    const RunPlan p = plan_of({{Binfo::kConvection, c.convect}, {Binfo::kIntegrator, c.extrap}});
    EXPECT_EQ(p.convection, c.form) << c.convect;
    EXPECT_EQ(p.integrator.kind, c.kind) << c.extrap;
    EXPECT_EQ(p.integrator.dae(), c.extrap == 0);
    // The conditions pass through unchanged, hence the exact comparisons, and they are filled in
    // for every kind, kNone included.
    EXPECT_EQ(p.integrator.atol, 1e-9);
    EXPECT_EQ(p.integrator.rtol, 1e-4);
    EXPECT_EQ(p.integrator.first_step, 1e-7);
    EXPECT_EQ(p.integrator.restart_step, 1e-8);
  }
  const RunPlan p = plan_of({{Binfo::kOutput, 3}, {Binfo::kStore, 2}, {Binfo::kOutputTimes, 1}});
  EXPECT_EQ(p.output.listing, 3);
  EXPECT_TRUE(p.output.integrator_statistics());
  EXPECT_EQ(p.output.store, pub::store::kAlternate);
  EXPECT_TRUE(p.output.dense);
  // Level 2 lies just below the level 3 that brings the integrator statistics.
  const RunPlan q = plan_of({{Binfo::kOutput, 2}});
  EXPECT_FALSE(q.output.integrator_statistics());
  EXPECT_FALSE(q.output.dense);
}

// The listing's level and layout and the Tecplot words as the outputs ask them.
TEST(RunPlan, ListingAndTecplotOutputs) {
  struct Case {
    const char* what;
    std::vector<Word> words;
    bool chart, tables, wide, files, flagged, surface;
    int tecplot, every_profile, every_surface, every_sensitivity, files_sensitivity;
  };
  // Plot has to be -1 for no Tecplot files, as Plot 0 already asks for them and Plot 2 flags the
  // chart as well. The TSO word works in reverse: 1 means not set and gives the wide layout. In
  // the third row Tecplot 4, TecNO 2 and Kalei 3 differ so that mixed-up words would show.
  const Case cases[] = {
      {"nothing asked (TSO set, Plot -1)", {{Binfo::kPlot, -1}},
       false, false, false, false, false, false, 0, 0, 0, 0, 0},
      {"Output 1, TSO not set", {{Binfo::kOutput, 1}, {Binfo::kTso, 1}, {Binfo::kPlot, -1}},
       true, false, true, false, false, false, 0, 0, 0, 0, 0},
      {"Output 2, Plot 0, Tecplot 4, TecNO 2, Kalei 3",
       {{Binfo::kOutput, 2}, {Binfo::kPlot, 0}, {Binfo::kTecplot, 4}, {Binfo::kTecNO, 2}, {Binfo::kKalei, 3}},
       true, true, false, true, false, true, 4, 2, 3, 0, 0},
      {"Plot 2, OutSen 1, VSens 2", {{Binfo::kPlot, 2}, {Binfo::kOutSen, 1}, {Binfo::kVSens, 2}},
       false, false, false, true, true, false, 0, 0, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OutputPlan o = plan_of(c.words).output;
    EXPECT_EQ(o.chart(), c.chart);
    EXPECT_EQ(o.tables(), c.tables);
    EXPECT_EQ(o.wide, c.wide);
    EXPECT_EQ(o.tecplot_files(), c.files);
    EXPECT_EQ(o.flagged_chart(), c.flagged);
    EXPECT_EQ(o.surface_file(), c.surface);
    EXPECT_EQ(o.tecplot, c.tecplot);
    EXPECT_EQ(o.profile_every, c.every_profile);
    EXPECT_EQ(o.surface_every, c.every_surface);
    EXPECT_EQ(o.sensitivity_every, c.every_sensitivity);
    EXPECT_EQ(o.sensitivity_files, c.files_sensitivity);
  }
}

// The start grid of a slab source keeps the outer end as fine as the inner; no other start grid.
TEST(RunPlan, SlabSourceKeepsTheOuterEndFine) {
  EXPECT_TRUE(plan_of({{Binfo::kStartGrid, start_grid::kSlabSource}}).grid.fine_outer_end);
  // The kind is printed on failure, since the four calls share one line.
  for (int kind : {start_grid::kEqui, start_grid::kFixed, start_grid::kRegridded, start_grid::kProfile})
    EXPECT_FALSE(plan_of({{Binfo::kStartGrid, kind}}).grid.fine_outer_end) << kind;
}

// The residual's part: the source's kind by its sign, the reduced chemistry, the inner surface
// and its wall temperature in time, relaxed boundaries, solid particles, the transport model.
TEST(RunPlan, ResidualChoices) {
  const ResidualPlan none = plan_of({}).residual;
  EXPECT_FALSE(none.artificial_source() || none.photochemical_source() || none.reduced || none.one_evaluation ||
               none.inner_surface || none.inner_t_differential || none.relax || none.solid);
  EXPECT_TRUE(plan_of({{Binfo::kSource, 2}}).residual.artificial_source());
  EXPECT_TRUE(plan_of({{Binfo::kSource, -1}}).residual.photochemical_source());
  // The two sources exclude each other by the sign of one word, so a negative value must not count
  // as artificial too.
  EXPECT_FALSE(plan_of({{Binfo::kSource, -1}}).residual.artificial_source());
  const ResidualPlan once = plan_of({{Binfo::kReduced, pub::reduced::kOneEvaluation}}).residual;
  // Both values of the reduced chemistry set reduced; one_evaluation tells them apart, so code
  // that tests reduced alone treats them alike.
  EXPECT_TRUE(once.reduced && once.one_evaluation);
  const ResidualPlan manifold = plan_of({{Binfo::kReduced, pub::reduced::kManifold}}).residual;
  EXPECT_TRUE(manifold.reduced && !manifold.one_evaluation);
  // One plan takes all these words at once, as each sets its own field. The inner and outer
  // conditions differ in value, so an exchange of the two ends would be noticed.
  const ResidualPlan wall = plan_of({{Binfo::kWInner, pub::species_bc::kSurfaceSpecies},
                                     {Binfo::kTInner, pub::temperature_bc::kWallInTime},
                                     {Binfo::kWOuter, pub::species_bc::kGiven},
                                     {Binfo::kTOuter, pub::temperature_bc::kGiven},
                                     {Binfo::kRelax, pub::kOn},
                                     {Binfo::kSolid, pub::kOn},
                                     {Binfo::kTransport, 2}})
                                .residual;
  EXPECT_TRUE(wall.inner_surface && wall.inner_t_differential && wall.relax && wall.solid);
  EXPECT_EQ(wall.w_inner, pub::species_bc::kSurfaceSpecies);
  EXPECT_EQ(wall.t_outer, pub::temperature_bc::kGiven);
  EXPECT_EQ(wall.w_outer, pub::species_bc::kGiven);
  EXPECT_EQ(wall.transport, 2);
  // A wall temperature from a balance is not differential in time, unlike kWallInTime above; in
  // the same way the global surface condition does not count as an inner surface with species of
  // its own.
  EXPECT_FALSE(plan_of({{Binfo::kTInner, pub::temperature_bc::kWallBalance}}).residual.inner_t_differential);
  EXPECT_FALSE(plan_of({{Binfo::kWInner, pub::species_bc::kGlobalSurface}}).residual.inner_surface);
}

// The block on the listing: four short lines, the first naming the flow and the convection.
TEST(RunPlan, BlockOnTheListing) {
  const RunPlan p = plan_of({{Binfo::kFlow, pub::flow::kCounterflow},
                             {Binfo::kConvection, 2},
                             {Binfo::kRegrid, 4},
                             {Binfo::kGridKeep, 2},
                             {Binfo::kIntegrator, 2},
                             {Binfo::kStore, 1}});
  const std::vector<std::string> lines = plan_words(p);
  // This has to be an ASSERT: with fewer lines the indexing below would run past the end of the
  // vector.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " THE RUN USES: COUNTERFLOW, TEMPERATURE, FITTED CONVECTION BY FACES");
  // ReGrid 4 gives the smooth mode with the fine slope, and GridKeep 2 adds both the kept grid and
  // the settle rounds.
  EXPECT_EQ(lines[1], "   REGRID SMOOTH, SLOPE 15, RESOLVED GRID KEPT, UP TO 8 SETTLE ROUNDS");
  EXPECT_EQ(lines[2], "   EXTRAPOLATION, BLOCK-TRIDIAGONAL MATRIX, ATOL 1.00E-09 RTOL 1.00E-04");
  // Output is not among the words, hence level 0; Store 1 gives the profiles to the run file.
  EXPECT_EQ(lines[3], "   LISTING LEVEL 0, PROFILES TO THE RUN FILE");
  for (const std::string& l : lines) EXPECT_LE(l.size(), 80u) << l;
  // With no words at all the grid line shrinks to this one phrase, but it keeps its place as the
  // second line.
  EXPECT_EQ(plan_words(plan_of({}))[1], "   GRID FIXED");
}

// The plan is one of the blocks that a second run in one process starts from afresh.
TEST(RunPlan, ResetWithTheBlocks) {
  // Both values differ from those of a fresh plan, so the checks after the reset fail if the plan
  // is left out of reset_blocks.
  run_plan().grid.regrids = true;
  run_plan().flow.kind = pub::flow::kDroplet;
  reset_blocks();
  EXPECT_FALSE(run_plan().grid.regrids);
  EXPECT_EQ(run_plan().flow.kind, pub::flow::kNoMomentum);
}

}  // namespace
