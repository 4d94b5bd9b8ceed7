// The grid error of a steady run's headline results: the flame settled again on every other point
// of its final grid, the two results extrapolated; the listing's lines and the file "fort.88".
#pragma once

#include <string>
#include <vector>

namespace tavrun::drive {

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
  std::string why;  // when not made
  int points = 0, coarse = 0, steps = 0;
  double order = 2.0, seconds = 0.0;
  std::vector<Headline> fine, coarser;
  // Order taken, estimated error (fine less extrapolated), extrapolated value and relative error
  // per result.
  std::vector<double> orders, error, limit, relative;
  // Relative change of each result over a quarter of the run at the rates of its end, and whether
  // it is large against the estimated error.
  std::vector<double> drift;
  std::vector<bool> uncertain;
  double largest_relative() const;
};

// Whether the run's flow reaches a steady state with headline results (free flame, counterflow).
bool steady_flow();
// The headline results of the full state.
std::vector<Headline> headline_results();
// The end state of the run: grid, integration state and headline results.
EndState keep_end_state();
// Settles the kept end state again on every other point and extrapolates (the state is left on
// the coarser grid).
GridEstimate estimate_grid_error(const EndState& end);
// The estimate on the listing and in "fort.88".
void report_grid_error(const GridEstimate& e);
// A steady run whose keyword file names none of the words of its accuracy (Convec, ReGrid,
// GridKeep): one listing line on what its settings give and which words give better.
void advise_accuracy_words();
// A "fort.88" of an earlier run in the working folder is removed at the start.
void forget_grid_error();

}  // namespace tavrun::drive
