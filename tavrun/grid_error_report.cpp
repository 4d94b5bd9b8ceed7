// The grid error of a steady run on the listing and in "fort.88"; the advice to a keyword file
// without accuracy words.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "blocks/run_plan.hpp"
#include "driver_state.hpp"
#include "grid_error.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun::drive {

namespace {

// The default branch covers kCoarser and also any enumerator added later, so a new method needs
// its own case here or "fort.88" will call it "coarser".
const char* method_name(ErrorEstimate m) {
  switch (m) {
    case ErrorEstimate::kNone: return "none";
    case ErrorEstimate::kFiner: return "finer";
    default: return "coarser";
  }
}

// The estimate's heading, its cost and the table of its results on the listing.
void list_estimate(const GridEstimate& e) {
  constexpr int kList = units::kListing;
  // 1H0 puts a zero in the first column, the Fortran carriage control for a blank line before the
  // heading.
  if (e.method == ErrorEstimate::kFiner)
    recio::write(kList,
                 "(1H0,1X,'GRID ERROR OF THE STEADY RESULT: THE STEADY STATE ON THE FINAL GRID (',I5,' POINTS), ON',"
                 "' THE COARSER (',I5,') AND THE FINER GRID (',I5,')')",
                 e.points, e.coarse, e.finer);
  else
    recio::write(kList,
                 "(1H0,1X,'GRID ERROR OF THE STEADY RESULT: THE STEADY STATE ON THE FINAL GRID (',I5,' POINTS) AND ON',"
                 "' EVERY OTHER POINT (',I5,')')",
                 e.points, e.coarse);
  // Three outcomes: a check that was made gives its point count, one that failed gives its reason,
  // and with quarter 0 and an empty reason nothing is printed.
  if (e.quarter > 0)
    recio::write(kList, "(2X,'EVERY FOURTH POINT (',I5,') CHECKS THAT THE TWO GRIDS TELL THE ERROR OF EACH RESULT OF ',"
                        "'THE SCHEME''S ORDER')",
                 e.quarter);
  else if (!e.quarter_why.empty())
    recio::write_list(kList, "  NO CHECK ON EVERY FOURTH POINT: " + e.quarter_why);
  // The guard avoids dividing by zero when no time was measured. With 45 s for the run and 5 s for
  // the estimate the share is 5/50 = 0.1, listed as 10.0 %.
  const double share = e.run_seconds + e.seconds > 0.0 ? e.seconds / (e.run_seconds + e.seconds) : 0.0;
  recio::write(kList,
               "(2X,'EXTRAPOLATED AT THE ORDER OF EACH RESULT (',I4,' NEWTON ITERATIONS,',I4,' JACOBIANS,',I6,"
               "' STEPS; PROCESSOR TIME',F9.2,' S, ',F5.1,' % OF THE RUN)')",
               e.iterations, e.jacobians, e.steps, e.seconds, 100.0 * share);
  const bool third = e.quarter > 0;
  recio::write(kList,
               "(2X,'RESULT',8X,'VALUE',10X,'ERROR',6X,'EXTRAPOLATED',5X,'RELATIVE',3X,'OTHER GRID',6X,'ORDER',A)",
               third ? "    FOURTH POINTS" : "");
  // The per-result vectors are parallel to fine and are indexed without a check, so each one read
  // here must have an entry for every element of fine.
  for (std::size_t i = 0; i < e.fine.size(); ++i) {
    const double other = e.method == ErrorEstimate::kFiner ? e.finest[i].value : e.coarser[i].value;
    // A result without a reliable estimate keeps its value but shows the reason in place of
    // numbers; the continue also keeps its error, limit, relative and order entries from being
    // read.
    if (!e.unreliable[i].empty()) {
      recio::write(kList, "(2X,A6,1X,A4,1PE15.8,2X,'NO RELIABLE ESTIMATE: ',A)", e.fine[i].name, e.fine[i].unit,
                   e.fine[i].value, e.unreliable[i]);
      continue;
    }
    // A 1P scale factor stays in force for later fields of a Fortran format, so the order needs
    // 0P: under 1P an F field would print 2.00 as 20.00.
    if (third)
      recio::write(kList, "(2X,A6,1X,A4,1PE15.8,1PE11.2,1PE16.8,1PE11.2,1PE16.8,0PF7.2,1PE17.8)", e.fine[i].name,
                   e.fine[i].unit, e.fine[i].value, e.error[i], e.limit[i], e.relative[i], other, e.order[i],
                   e.quartered[i].value);
    else
      recio::write(kList, "(2X,A6,1X,A4,1PE15.8,1PE11.2,1PE16.8,1PE11.2,1PE16.8,0PF7.2)", e.fine[i].name,
                   e.fine[i].unit, e.fine[i].value, e.error[i], e.limit[i], e.relative[i], other, e.order[i]);
  }
  // A second pass keeps these notes below the whole table. The drift is a fraction: 0.003 is
  // listed as 3.00E-01 %. Results already marked unreliable are passed over.
  for (std::size_t i = 0; i < e.fine.size(); ++i)
    if (e.uncertain[i] && e.unreliable[i].empty())
      recio::write(kList,
                   "(2X,A,' LIES',1PE9.2,' % FROM ITS STEADY STATE ON ITS GRID: THE RUN ENDED BEFORE IT HAD SETTLED')",
                   e.fine[i].name, 100.0 * e.drift[i]);
}

// The same in "fort.88", one item a line, for sweeps and the front end.
void file_estimate(const GridEstimate& e, double asked, bool met, int rounds, double sum_defect) {
  constexpr int kFile = units::kGridError;
  // If the file can't be opened the function just returns; the listing has been written by then
  // and is unaffected.
  if (recio::open(kFile, "fort.88", recio::OpenStatus::Rewrite) != recio::kOk) return;
  recio::write(kFile, "('GRID ERROR OF THE STEADY RESULT')");
  recio::write(kFile, "('run       ',A)", run_plan().flow.free_flame() ? "free-flame" : "counterflow");
  recio::write(kFile, "('method    ',A)", method_name(e.method));
  recio::write(kFile, "('points    ',I6)", e.points);
  recio::write(kFile, "('coarse    ',I6)", e.coarse);
  recio::write(kFile, "('finer     ',I6)", e.finer);
  recio::write(kFile, "('quarter   ',I6)", e.quarter);
  recio::write(kFile, "('order     ',F4.2)", e.scheme_order);
  // "yes" needs an estimate that was made and has an error for every result; one unreliable result
  // turns it to "no", though the other results still get their numbers below.
  recio::write(kFile, "('estimate  ',A)", e.made && e.reliable() ? "yes" : "no");
  if (!e.made) recio::write(kFile, "('reason    ',A)", e.why);
  // Only the first unreliable result gives a reason line, so the file has at most one "reason"
  // item.
  if (e.made && !e.reliable()) {
    for (std::size_t i = 0; i < e.unreliable.size(); ++i)
      if (!e.unreliable[i].empty()) {
        recio::write(kFile, "('reason    NO RELIABLE ESTIMATE OF ',A,': ',A)", e.fine[i].name, e.unreliable[i]);
        break;
      }
  }
  // Both items are written in either case, with "none" and "-" as placeholders, so a reader finds
  // the same keys whether or not an error was asked.
  if (asked > 0.0) {
    recio::write(kFile, "('asked     ',1PE10.3)", asked);
    recio::write(kFile, "('met       ',A)", met ? "yes" : "no");
  } else {
    recio::write(kFile, "('asked     none')");
    recio::write(kFile, "('met       -')");
  }
  recio::write(kFile, "('rounds    ',I6)", rounds);
  recio::write(kFile, "('seconds   ',F10.3)", e.seconds);
  // Here the share is a fraction, not the percentage of the listing: 0.100 for what the listing
  // shows as 10.0 %.
  recio::write(kFile, "('share     ',F6.3)",
               e.run_seconds + e.seconds > 0.0 ? e.seconds / (e.run_seconds + e.seconds) : 0.0);
  recio::write(kFile, "('sumdefect ',1PE10.3)", sum_defect);
  if (e.made)
    for (std::size_t i = 0; i < e.fine.size(); ++i) {
      // Four dashes take the places of error, limit, relative error and order, so the drift stays
      // the last item and the row has as many items as a complete one.
      if (!e.unreliable[i].empty()) {
        recio::write(kFile, "('quantity  ',A,1X,A,1X,1PE15.8,' - - - - ',1PE10.3)", e.fine[i].name, e.fine[i].unit,
                     e.fine[i].value, e.drift[i]);
        continue;
      }
      // The order is set to 0P for its F field and the drift back to 1P. F4.2 holds orders up to
      // 9.99.
      recio::write(kFile, "('quantity  ',A,1X,A,1X,1PE15.8,1X,1PE10.3,1X,1PE15.8,1X,1PE10.3,1X,0PF4.2,1X,1PE10.3)",
                   e.fine[i].name, e.fine[i].unit, e.fine[i].value, e.error[i], e.limit[i], e.relative[i], e.order[i],
                   e.drift[i]);
    }
  // The results of the single writes are not looked at; a failure is taken from the close and
  // passed to write_failure.
  if (!recio::close(kFile)) write_failure(kFile, "fort.88");
}

}  // namespace

// The listing comes first, then "fort.88", which is written even when no estimate was made and
// then carries the reason. With asked at 0 the listing has no line on an asked error.
void report_grid_error(const GridEstimate& e, double asked, bool met, int rounds, double sum_defect) {
  constexpr int kList = units::kListing;
  if (!e.made) {
    recio::write_list(kList, " NO GRID ERROR ESTIMATE: " + e.why);
  } else {
    list_estimate(e);
    // This note follows the table and does not replace it: the results that have an error are
    // still listed with it.
    if (!e.reliable())
      recio::write_list(kList, " NO RELIABLE GRID ERROR ESTIMATE OF EVERY RESULT: A RESULT OUTSIDE THE ASYMPTOTIC "
                               "RANGE GETS NO NUMBER");
  }
  if (asked > 0.0)
    recio::write(kList, "(2X,'ASKED RELATIVE GRID ERROR',1PE10.2,': ',A,' AFTER',I3,' ROUNDS ON',I6,' POINTS')", asked,
                 met ? "MET" : "NOT MET", rounds, e.points);
  file_estimate(e, asked, met, rounds, sum_defect);
}

void advise_accuracy_words() {
  const RunPlan& plan = run_plan();
  // The settings in the plan decide, not the words in the keyword file: a convection other than
  // upwind, regridding or a kept grid is each enough to suppress the advice, as is a flow that is
  // not steady.
  if (!plan.flow.steady() || plan.convection != Convection::kUpwind || plan.grid.regrids || plan.grid.keep) return;
  const bool flame = plan.flow.free_flame();
  recio::write_list(
      units::kListing,
      std::string(" NO ACCURACY WORDS NAMED (Convec, ReGrid, GridKeep): UPWIND CONVECTION ON THE START GRID, ") +
          "PERCENT TO TENS OF PERCENT FROM THE GRID LIMIT AT 100 POINTS (FAR MORE WHERE IT DOES NOT RESOLVE THE "
          "FLAME); " +
          (flame ? "Convec 1 AND ReGrid 3 GIVE ABOUT 0.1 %" : "Convec 2, ReGrid 4 AND GridKeep 2 GIVE ABOUT 0.05 %"));
}

// A run that never reaches report_grid_error would otherwise leave the earlier file to be taken
// for its own. The result of the removal is ignored because the file is often not there.
void forget_grid_error() { std::remove("fort.88"); }

}  // namespace tavrun::drive
