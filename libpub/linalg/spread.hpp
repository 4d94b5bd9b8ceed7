// Work side by side that a program offers the linear algebra.
#pragma once

#include <functional>

namespace pub {

// threads(): the threads the program lets the linear algebra use at this moment (1: none beside
// the caller). run(parts, work, job): job(0..parts-1), each of about `work` floating-point
// operations, possibly each on a thread of its own (the program runs them one after the other
// where handing them out costs more than they take), returning when all have ended. Set by a
// program that has threads to offer; unset, everything runs on the calling thread.
struct LinalgSpread {
  int (*threads)() = nullptr;
  void (*run)(int parts, double work, const std::function<void(int)>& job) = nullptr;
};
inline LinalgSpread linalg_spread;

// Threads linalg_spread offers now (1 when unset).
int spread_threads();

// Runs job(0..parts-1) through linalg_spread, or one after the other on the calling thread.
// Each part is of about `work` floating-point operations.
void spread(int parts, double work, const std::function<void(int)>& job);

}  // namespace pub
