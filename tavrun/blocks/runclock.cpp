// Wall-clock split of a solver run.
#include "blocks/runclock.hpp"

namespace tavrun {

RunClock& run_clock() {
  static RunClock clock;
  return tls_run_clock != nullptr ? *tls_run_clock : clock;
}

}  // namespace tavrun
