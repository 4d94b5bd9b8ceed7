// The grid error of a steady run's headline results: the flame settled again on the finer (or
// coarser) grid of its family, the two results extrapolated; the listing's lines and "fort.88".
#pragma once

#include <string>
#include <vector>

namespace tavrun::drive {

struct Sizes;
struct State;
struct Loop;
struct Outputs;

// A headline result of a steady run: its name and unit as "fort.88" gives them.
struct Headline {
  std::string name, unit;
  double value = 0.0;
};

// The gas grid and integration state at the end time, kept before the outputs of the end.
struct EndState {
  int ngrid = 0;
  double t = 0.0;
  std::vector<double> psi, yi, ypi;
  std::vector<Headline> results;
};

// The estimate of one round: the headline results on the final grid, on the coarser one and
// extrapolated, or why there is none.
struct GridEstimate {
  bool made = false;
  std::string why;                        // when not made
  int points = 0, coarse = 0, steps = 0;  // coarse: the points of the other grid
  bool halved = false;                    // the other grid halves every interval (else: every other point)
  double order = 2.0, seconds = 0.0;
  std::vector<Headline> fine, coarser;
  // Estimated error (final less extrapolated), extrapolated value and relative error per result.
  std::vector<double> error, limit, relative;
  // Relative change of each result over a quarter of the run at the rates of its end, and whether
  // it is large against the estimated error.
  std::vector<double> drift;
  std::vector<bool> uncertain;
  // The largest relative error and drift of a result, added.
  double largest_relative() const;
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
// Settles the kept end state again with every interval halved (or on every other point) and
// extrapolates (the state is left on that grid).
GridEstimate estimate_grid_error(Sizes& n, State& s, Loop& loop, Outputs& out, const EndState& end);
// The estimate on the listing and in "fort.88" (asked: the asked relative error, 0 for none;
// met: whether the estimate meets it; rounds: estimates made).
void report_grid_error(const GridEstimate& e, double asked = 0.0, bool met = false, int rounds = 1);
// The most points the rounds of an asked grid error take for ngdes points asked.
int asked_point_cap(int ngdes);
// The rounds of an asked grid error (condition ACCU) at the end time: while the estimate is above
// it, the points asked raised and the flame settled on them by the time loop for half the run's
// span, within asked_point_cap points and kMaxAskedRounds estimates. Nothing without one.
AskedAccuracy meet_asked_accuracy(Sizes& n, State& s, Loop& loop, Outputs& out);
// A steady run whose keyword file names none of the words of its accuracy (Convec, ReGrid,
// GridKeep): one listing line on what its settings give and which words give better.
void advise_accuracy_words();
// A "fort.88" of an earlier run in the working folder is removed at the start.
void forget_grid_error();

}  // namespace tavrun::drive
