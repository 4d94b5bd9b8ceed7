// The grid error of a steady run's headline results: the flame's steady state found again by
// Newton's method on its own grid and on the coarser (or also the finer) grid of its family, the
// results extrapolated; the listing's lines and "fort.88".
#pragma once

#include <string>
#include <vector>

#include "blocks/run_plan.hpp"

namespace tavrun::drive {

struct Sizes;
struct State;
struct Loop;
struct Outputs;

// A headline result of a steady run: its name and unit as "fort.88" gives them, and whether it
// lies at a free flame's outlet (a peak there), whose row is of first order.
struct Headline {
  std::string name, unit;
  double value = 0.0;
  bool at_outlet = false;
};

// The gas grid and integration state at the end time, kept before the outputs of the end.
struct EndState {
  int ngrid = 0;
  double t = 0.0;
  std::vector<double> psi, yi, ypi;
  std::vector<Headline> results;
};

// The results of an earlier round of an asked grid error: its points and its steady results.
struct EarlierGrid {
  int points = 0;
  std::vector<Headline> results;
};

// The estimate: the headline results on the final grid (at the end time and settled), on the
// coarser grid (every other point), for the default of a second-order scheme also on every fourth
// point (the check of the two finer grids, where Newton's method settles it and it resolves the
// flame), and, for the careful method, on the finer one (every interval halved); per result the
// order used, the error of the run's value, the extrapolated value, the relative error and the
// distance of the run's end from its own steady state; or why there is none.
struct GridEstimate {
  bool made = false;
  std::string why;  // when not made
  ErrorEstimate method = ErrorEstimate::kCoarser;
  int points = 0, coarse = 0, finer = 0;  // the grids' points (0: none)
  int quarter = 0;          // the default's check, every fourth point (0: none)
  std::string quarter_why;  // why there is no check ("" where there is or none was sought)
  int iterations = 0, jacobians = 0, steps = 0;  // Newton iterations, Jacobians, time steps where Newton's method failed
  double scheme_order = 2.0;  // the order of the convection terms on the run's grid
  double seconds = 0.0;       // the estimate's processor time
  double run_seconds = 0.0;   // the run's processor time before it
  std::vector<Headline> fine, steady, coarser, finest, quartered;
  std::vector<double> order, error, limit, relative, drift;
  // Per result: why no error can be given ("" when it is), and whether the run's end is far from
  // its steady state against the error.
  std::vector<std::string> unreliable;
  std::vector<bool> uncertain;
  // The largest relative error of a result (every result's error includes its drift).
  double largest_relative() const;
  // Whether every result has its error.
  bool reliable() const;
};

// The rounds of an asked grid error: the last estimate, the rounds made and whether it was met.
struct AskedAccuracy {
  GridEstimate estimate;
  int rounds = 0;
  bool met = false;
};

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
