// Work side by side that a program offers the linear algebra.
#pragma once

#include <functional>

namespace pub {

// threads(): the threads the program lets the linear algebra use at this moment (1: none beside
// the caller). run(parts, job): job(0..parts-1), possibly each on a thread of its own, returning
// when all have ended. Set by a program that has threads to offer; unset, everything runs on the
// calling thread.
struct LinalgSpread {
  int (*threads)() = nullptr;
  void (*run)(int parts, const std::function<void(int)>& job) = nullptr;
};
inline LinalgSpread linalg_spread;

// Threads linalg_spread offers now (1 when unset).
int spread_threads();

// Runs job(0..parts-1) through linalg_spread, or one after the other on the calling thread.
void spread(int parts, const std::function<void(int)>& job);

}  // namespace pub
