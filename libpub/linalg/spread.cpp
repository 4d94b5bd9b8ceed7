// Work side by side that a program offers the linear algebra.
#include "linalg/spread.hpp"

#include <algorithm>

namespace pub {

int spread_threads() {
  if (linalg_spread.threads == nullptr || linalg_spread.run == nullptr) return 1;
  return std::max(linalg_spread.threads(), 1);
}

void spread(int parts, double work, const std::function<void(int)>& job) {
  if (parts > 1 && spread_threads() > 1) {
    linalg_spread.run(parts, work, job);
    return;
  }
  for (int part = 0; part < parts; ++part) job(part);
}

}  // namespace pub
