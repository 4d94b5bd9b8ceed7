// The grid error of a steady run's headline results: the flame's steady state found again by
// Newton's method on its own grid and on the coarser (or also the finer) grid of its family, the
// results extrapolated; the listing's lines and "fort.88".
#pragma once

#include <string>
#include <vector>

#include "blocks/run_plan.hpp"
#include "grid_estimate.hpp"

namespace tavrun::drive {

struct Sizes;
struct State;
struct Loop;
struct Outputs;

// Whether the run's flow reaches a steady state with headline results (free flame, counterflow).
bool steady_flow();
// The headline results of the full state.
std::vector<Headline> headline_results(const Sizes& n, const State& s);
// The end state of the run: grid, integration state and headline results.
EndState keep_end_state(const Sizes& n, const State& s);
// The estimate of the kept end state's grid error by the plan's method (earlier: the results of
// an earlier round on another count, for the observed order); the state is left on another grid.
GridEstimate estimate_grid_error(Sizes& n, State& s, Loop& loop, Outputs& out, const EndState& end,
                                 const EarlierGrid& earlier = {});
// The estimate on the listing and in "fort.88" (asked: the asked relative error, 0 for none;
// met: whether the estimate meets it; rounds: estimates made; sum_defect: the largest defect of the
// mass fractions' sum of the run).
void report_grid_error(const GridEstimate& e, double asked = 0.0, bool met = false, int rounds = 1,
                       double sum_defect = 0.0);
// Whether an estimate meets the asked relative error: made, every result with its error, each within it.
bool meets(const GridEstimate& e, double asked);
// The points asked for the next round of an asked grid error from this round's estimate: the
// largest relative error of its steady results over the asked one to the power 1/p (p the smallest
// order used), with a margin, within 1.3 to 2 times ngrid and at most cap.
int next_count(const GridEstimate& e, double asked, int cap, int ngrid);
// The rounds of an asked grid error (condition ACCU) at the end time: while the estimate is above
// it, the points asked raised and the flame settled on them by the time loop for half the run's
// span, within the point cap and the rounds of the plan's accuracy part. Nothing where it does not
// apply.
AskedAccuracy meet_asked_accuracy(Sizes& n, State& s, Loop& loop, Outputs& out);
// A steady run whose keyword file names none of the words of its accuracy (Convec, ReGrid,
// GridKeep): one listing line on what its settings give and which words give better.
void advise_accuracy_words();
// A "fort.88" of an earlier run in the working folder is removed at the start.
void forget_grid_error();

}  // namespace tavrun::drive
