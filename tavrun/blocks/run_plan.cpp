// The plan of the run: its one instance and its block on the listing.
#include "blocks/run_plan.hpp"

#include <string>
#include <vector>

#include "recio/recio.hpp"

namespace tavrun {

// Holds the run's one plan and the analysis pass in force, and turns a plan into the lines of its
// listing block. Both objects are function-local statics, built on first use and handed out by
// reference, so callers of run_plan read and change the same plan. The pass can be changed from
// outside only through an AnalysisScope, because analysis_pass gives a const reference. The word
// functions each render one part of the plan, and plan_words joins their results.
RunPlan& run_plan() {
  static RunPlan plan;
  return plan;
}

namespace {

// One instance for the whole process, not one per thread: a scope opened on one thread changes
// what analysis_pass gives on the others.
AnalysisPass& current_pass() {
  static AnalysisPass pass;
  return pass;
}

}  // namespace

const AnalysisPass& analysis_pass() { return current_pass(); }

// The current pass is copied into outer_ before the body replaces it, so nested scopes unwind in
// reverse order and the outermost one brings back the pass that was in force before it.
AnalysisScope::AnalysisScope(AnalysisPass pass) : outer_(current_pass()) { current_pass() = pass; }
AnalysisScope::~AnalysisScope() { current_pass() = outer_; }

namespace {

std::string flow_words(const FlowPlan& f) {
  std::string s;
  switch (f.kind) {
    case pub::flow::kCompressible: s = "NAVIER-STOKES FLOW"; break;
    case pub::flow::kShock: s = "SHOCK-TUBE FLOW"; break;
    case pub::flow::kFlatFlame: s = "FREE FLAT FLAME"; break;
    case pub::flow::kCounterflow: s = "COUNTERFLOW"; break;
    case pub::flow::kRotatingPlate: s = "COUNTERFLOW ON A ROTATING PLATE"; break;
    case pub::flow::kPipe: s = "PIPE FLOW"; break;
    case pub::flow::kDroplet: s = "DROPLET"; break;
    default: s = "NO MOMENTUM EQUATION"; break;
  }
  s += f.internal_energy ? ", INTERNAL ENERGY" : "";
  s += f.enthalpy ? ", ENTHALPY" : ", TEMPERATURE";
  if (f.cyclic) s += ", CYCLIC";
  return s;
}

std::string convection_words(Convection c) {
  switch (c) {
    case Convection::kFitted: return "FITTED CONVECTION";
    case Convection::kFittedFaces: return "FITTED CONVECTION BY FACES";
    default: return "UPWIND CONVECTION";
  }
}

std::string grid_words(const GridPolicy& g) {
  // Without regrids the mode, keep and settle values have no effect on the text, even if they are
  // set.
  if (!g.regrids) return "GRID FIXED";
  std::string s = "REGRID ";
  switch (g.mode) {
    case GridMode::kUniform: s += "UNIFORM"; break;
    case GridMode::kRefine: s += "REFINING THE OLD GRID"; break;
    case GridMode::kEquidistribute: s += "EQUIDISTRIBUTING"; break;
    // The cast drops any fraction: kSmoothSlope 60.0 is listed as 60, kFineSlope as 15.
    case GridMode::kSmooth: s += "SMOOTH, SLOPE " + std::to_string(static_cast<int>(g.slope)); break;
  }
  if (g.keep) s += ", RESOLVED GRID KEPT";
  if (g.settle) s += ", UP TO " + std::to_string(g.settle_rounds) + " SETTLE ROUNDS";
  return s;
}

std::string integrator_words(const IntegratorPlan& i) {
  std::string s;
  switch (i.kind) {
    case Integrator::kDae: s = "DAE INTEGRATOR"; break;
    case Integrator::kBand: s = "EXTRAPOLATION, BAND MATRIX"; break;
    case Integrator::kBlockTridiagonal: s = "EXTRAPOLATION, BLOCK-TRIDIAGONAL MATRIX"; break;
    // Returns at once, so that no tolerances are listed without an integrator.
    default: return "NO INTEGRATOR";
  }
  return s + ", ATOL" + recio::fmt("(1PE9.2)", i.atol) + " RTOL" + recio::fmt("(1PE9.2)", i.rtol);
}

std::string output_words(const OutputPlan& o) {
  std::string s = "LISTING LEVEL " + std::to_string(o.listing);
  if (o.dense) s += ", OUTPUTS OF TE < 0 INTERPOLATED";
  if (o.store == pub::store::kRunFile) s += ", PROFILES TO THE RUN FILE";
  if (o.store == pub::store::kAlternate) s += ", PROFILES ALTERNATELY TO fort.11 AND fort.12";
  return s;
}

// The estimate of the grid error where it is not the one a steady run makes without the word.
std::string estimate_words(const RunPlan& plan) {
  if (!plan.flow.steady()) return "";
  switch (plan.estimate) {
    case ErrorEstimate::kNone: return ", NO GRID ERROR ESTIMATE";
    case ErrorEstimate::kFiner: return ", GRID ERROR ESTIMATED ON THE FINER GRID TOO";
    // kCoarser ends here with no text, as the default of a steady run.
    default: return "";
  }
}

}  // namespace

std::vector<std::string> plan_words(const RunPlan& plan) {
  return {" THE RUN USES: " + flow_words(plan.flow) + ", " + convection_words(plan.convection),
          "   " + grid_words(plan.grid) + estimate_words(plan), "   " + integrator_words(plan.integrator), "   " + output_words(plan.output)};
}

}  // namespace tavrun
