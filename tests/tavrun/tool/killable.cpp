// The solver for the tests of killed runs: tavrun, which kills itself (SIGKILL) once the files of
// its n-th output are written out, n from TAVRUN_KILL_AFTER_OUTPUT (a whole number above 0; the
// program tavrun has no such hook). Anything else in the variable ends it before the run.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.hpp"
#include "process.hpp"
#include "recio/recio.hpp"

namespace {

long kill_after = 0;

void kill_at(long outputs) {
  if (outputs == kill_after) std::raise(SIGKILL);
}

}  // namespace

int main() {
  const char* v = std::getenv("TAVRUN_KILL_AFTER_OUTPUT");
  const std::string text = v != nullptr ? v : "";
  const bool whole = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() < 10;
  kill_after = whole ? std::atol(text.c_str()) : 0;
  if (kill_after <= 0) {
    std::fprintf(stderr, "tavrun_killable: TAVRUN_KILL_AFTER_OUTPUT='%s' is no whole number above 0\n", text.c_str());
    return recio::kExitRefused;
  }
  std::fprintf(stderr, "tavrun_killable: killed after output %ld\n", kill_after);
  tavrun::set_after_output(kill_at);
  tavrun::solver();
}
