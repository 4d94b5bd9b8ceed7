// Wall-clock split of a solver run.
#include "blocks/runclock.hpp"

namespace tavrun {

RunClock& run_clock() {
  static RunClock clock;
  return clock;
}

}  // namespace tavrun
