// The leak check of a death test's child forked from the test process. The child has none of the
// parent's worker threads, so what they hold through their thread-local storage cannot be reached
// there and the check at the child's exit would report it; the test process itself, and every
// other child it starts, are checked as usual.
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
const pid_t test_process = getpid();
}

extern "C" int __lsan_is_turned_off() {
  return testing::internal::InDeathTestChild() && getpid() != test_process ? 1 : 0;
}
