// Wall-clock split of a solver run.
#include "runclock.hpp"

namespace tavrun {

RunClock& run_clock() {
  static RunClock clock;
  return clock;
}

}  // namespace tavrun
