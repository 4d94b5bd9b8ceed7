// What the grid error of a steady run keeps and hands on: the headline results, the state at the
// end time, an earlier round's results, the estimate and the rounds of an asked error.
#pragma once

#include <string>
#include <vector>

#include "blocks/run_plan.hpp"

namespace tavrun::drive {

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

}  // namespace tavrun::drive
