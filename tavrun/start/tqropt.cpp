// The solver option array INFO from the preprocessor's option vector.
#include <algorithm>
#include <string>

#include "blocks/blocks.hpp"
#include "physchem/boundary.hpp"
#include "physchem/combinations.hpp"
#include "physchem/transport.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/run_plan.hpp"
#include "start/tqrinp.hpp"
#include "start/tqrinp_checks.hpp"

namespace tavrun {

namespace {

// Turns the preprocessor's option words into the shared INFO array and, from that, the run plan. A
// bad order, a word outside the option table or a refused counterflow combination is reported on
// the listing and ends the input. Otherwise the entries are set in sequence, and the order
// matters: later assignments override earlier ones for the start grid, and the counterflow rules
// read an inner boundary that may already have been forced to symmetry.
[[noreturn]] void input_error() { runcheck::refuse_input(); }

// Counterflow boundary rules on INFO(41..46): a combination the rows cannot take ends the input
// with its refusal (the preprocessor refuses the same), the others give the kinds the rows run with.
void counterflow(Binfo& info, const pub::OptionWords& raw, double tleft, double tright, double vleft) {
  // Symmetry is read from INFO and not from the raw words, because a vanishing inner radius may
  // have forced it; the raw word would miss that case.
  const pub::CounterflowRefusal r =
      pub::counterflow_refusal(raw, info(Binfo::kInnerBound) != pub::inner_bound::kSymmetry, tleft, tright, vleft);
  if (r) {
    recio::write(units::kListing, pub::kCounterflowRefusalFormat, r.given, r.why, r.instead);
    recio::write(units::kListing, "('    WRONG BOUNDARY CONDITIONS ')");
    input_error();
  }
  // The six kinds are stored only for a counterflow; for other flows these entries keep the zero
  // from the clearing in tqropt.
  const pub::CounterflowKinds k = pub::counterflow_kinds(raw);
  info(Binfo::kVInner) = k.v_inner;
  info(Binfo::kVOuter) = k.v_outer;
  info(Binfo::kGInner) = k.g_inner;
  info(Binfo::kGOuter) = k.g_outer;
  info(Binfo::kJInner) = k.j_inner;
  info(Binfo::kJOuter) = k.j_outer;
  if (k.inner_j_dropped) recio::write_list(units::kListing, "no boundary condition for J_in required");
}

}  // namespace

// Works on the shared binfo and rebuilds it from nothing on each call that passes the checks. The
// values tleft, tright and vleft matter only to the counterflow rules, nbrut only to the choice of
// the running kinds.
void tqropt(const std::array<int, 60>& raw_vector, int iord, double ri, int nbrut, int nr, double tleft,
            double tright, double vleft) {
  namespace option = pub::option;
  const pub::OptionWords raw(raw_vector);
  Binfo& info = binfo;

  if (iord < 0 || iord > 2) {
    recio::write(units::kListing, "('    INCORRECT INPUT   IORD =')");
    input_error();
  }
  // Every word within the values that the programs provide for it (the shared table).
  for (const pub::OptionValues& v : pub::option_values()) {
    // The first word refused ends the input, so one bad word is reported per run.
    if (pub::option_allowed(v.word, raw(v.word))) continue;
    recio::write(units::kListing, "(4X,A)", pub::option_refusal(v.word, raw(v.word)));
    input_error();
  }
  // Clearing comes after the checks and before the first assignment: entries set only under a
  // condition, such as kUniformT, rely on this zero.
  info.info.fill(0);

  using pub::kOff;
  using pub::kOn;
  info(Binfo::kFlow) = raw(option::kImpulse);
  // A value above the last equation system is lowered to it with a message, and the run continues.
  if (info(Binfo::kFlow) > pub::flow::kCompressible) {
    info(Binfo::kFlow) = pub::flow::kCompressible;
    recio::write(units::kListing, "(' WRONG INPUT FOR EQUATION SYSTEM, NAVIER-STOKES ASSUMED')");
  }
  info(Binfo::kCyclic) = raw(option::kCyclic) != kOff ? kOn : kOff;
  info(Binfo::kInnerBound) = raw(option::kInnerBou);
  // Only curved geometries are affected: iord = 1 with ri = 0 gets symmetry whatever the option
  // word says, while iord = 0 with ri = 0 keeps its word. This has to precede the counterflow
  // call.
  if (iord > 0 && ri < 1e-20) {
    info(Binfo::kInnerBound) = pub::inner_bound::kSymmetry;
    recio::write(units::kListing, "(' ',' Symmetry boundary condition forced for R_i =0')");
  }
  info(Binfo::kPressure) = pressure_mode_of(raw(option::kPConst), raw(option::kInfinte));
  // The uniform temperature gives both temperatures; global surface reactions without complex
  // reactions take the flux balance without them.
  if (raw(option::kTUni) != kOff) info(Binfo::kUniformT) = kOn;
  info(Binfo::kTInner) = pub::running_kind(raw, option::kTInner, nbrut);
  info(Binfo::kTOuter) = pub::running_kind(raw, option::kTOuter, nbrut);
  info(Binfo::kFix) = raw(option::kFix);
  info(Binfo::kWInner) = pub::running_kind(raw, option::kWInner, nbrut);
  info(Binfo::kWOuter) = pub::running_kind(raw, option::kWOuter, nbrut);
  // The shape of the source, exp(-x^8) when none is named (the sign marks the photochemical source).
  info(Binfo::kSource) = std::max(raw(option::kSource), pub::source_shape::kGauss8);
  // The sign is a flag on top of the shape, so a reader of this entry needs its absolute value to
  // get the shape.
  if (raw(option::kPhotoC) == kOn) info(Binfo::kSource) = -info(Binfo::kSource);
  info(Binfo::kEnergy) = raw(option::kEnergy);
  info(Binfo::kTransport) = raw(option::kFuSoret);
  namespace model = pub::transport_model;
  if (info(Binfo::kTransport) == model::kEqualDiffusivities)
    recio::write_list(units::kListing, " Equal diffusivities ");
  if (info(Binfo::kTransport) == model::kUnityLewis) recio::write_list(units::kListing, " Lewis no. = 1 assumed ");
  info(Binfo::kProfile) = raw(option::kProfiles);
  info(Binfo::kIntegrator) = raw(option::kExtrap);
  info(Binfo::kRegrid) = raw(option::kReGrid);
  info(Binfo::kReduced) = raw(option::kReduced);
  // The last matching rule wins from here to the kEqui test. With regridding on and a given
  // profile, the entry goes from kEqui to kRegridded to kProfile; if kEqui is also on, it ends at
  // kEqui again.
  info(Binfo::kStartGrid) = start_grid::kEqui;
  if (info(Binfo::kRegrid) == pub::regrid::kNone) info(Binfo::kStartGrid) = start_grid::kFixed;
  if (info(Binfo::kRegrid) > pub::regrid::kNone) info(Binfo::kStartGrid) = start_grid::kRegridded;
  if (raw(option::kProfiles) == pub::profiles::kGiven) info(Binfo::kStartGrid) = start_grid::kProfile;
  // The raw word is tested because INFO holds kGauss8 even when no shape was named; testing INFO
  // would give the slab grid to runs that never asked for this source.
  if (raw(option::kSource) == pub::source_shape::kGauss8 && iord == 0)
    info(Binfo::kStartGrid) = start_grid::kSlabSource;
  if (raw(option::kEqui) == kOn) info(Binfo::kStartGrid) = start_grid::kEqui;
  // Only the exact value kOn switches this on, unlike kCyclic above, where any value other than
  // kOff does.
  info(Binfo::kVectori) = raw(option::kVectori) == kOn ? kOn : kOff;
  info(Binfo::kStore) = raw(option::kStore);
  info(Binfo::kRelax) = raw(option::kRelax);
  info(Binfo::kHasReactions) = nr == 0 ? kOff : kOn;
  info(Binfo::kOldRes) = raw(option::kOldRes);
  info(Binfo::kOutSen) = raw(option::kOutSen);
  info(Binfo::kVSens) = raw(option::kVSens);
  info(Binfo::kTecNO) = raw(option::kTecNO);
  info(Binfo::kTecplot) = raw(option::kTecplot);
  info(Binfo::kKalei) = raw(option::kKalei);
  info(Binfo::kOutput) = raw(option::kOutput);
  info(Binfo::kPlot) = raw(option::kPlot);
  info(Binfo::kAnalyse) = raw(option::kAnalyse);
  // The sense is inverted: the entry is on when the option word is off.
  info(Binfo::kTso) = raw(option::kTSO) == kOff ? kOn : kOff;
  info(Binfo::kMechAn) = raw(option::kMechAn);
  if (info(Binfo::kFlow) == pub::flow::kCounterflow) counterflow(info, raw, tleft, tright, vleft);
  info(Binfo::kSolid) = raw(option::kSolid);
  info(Binfo::kRefiGrid) = raw(option::kREFIGRID);
  info(Binfo::kConvection) = raw(option::kConvect);
  info(Binfo::kGridKeep) = raw(option::kGridKeep);
  info(Binfo::kErrorEstimate) = raw(option::kErrEst);
  info(Binfo::kOutputTimes) = raw(option::kDenseOut);
  // The echo shows INFO after the defaults and overrides, twenty values to a row, so it can differ
  // from the option words given.
  if (raw(option::kOutput) == pub::output::kEcho)
    recio::write(units::kListing, "(12X,20I3,/,12X,20I3,/,12X,20I3)", std::span<const int>(info.info));
  // The plan is made last, from the finished INFO and from boco, bint and bgrid as they stand at
  // this moment; a later change to INFO needs the plan made again.
  run_plan() = plan_run(info, boco, bint, bgrid);
}

}  // namespace tavrun
