#include "linalg/blas_buffer.hpp"

#include <dlfcn.h>
#include <sched.h>

#include <atomic>
#include <vector>

#include "linalg/blas.hpp"

namespace pub {

namespace {

// OpenBLAS names itself by this routine; the reference BLAS has none.
bool openblas() { return dlsym(RTLD_DEFAULT, "openblas_get_config") != nullptr; }

thread_local bool taken = false;

// Whether OpenBLAS was built for threads of its own (0: for one thread, 1 and 2: with its thread
// server or OpenMP, which lock their buffer table).
bool openblas_threaded() {
  using Parallel = int (*)();
  const auto parallel = reinterpret_cast<Parallel>(dlsym(RTLD_DEFAULT, "openblas_get_parallel"));
  return parallel != nullptr && parallel() != 0;
}

// The turn of the level-3 calls: true while a thread is in one.
std::atomic<bool> turn_taken{false};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

long long blas_buffer_bytes() { return !taken && openblas() ? kOpenblasBuffer : 0; }

void take_blas_buffer() {
  if (taken || !openblas()) return;
  constexpr int n = 160;
  const std::vector<double> a(static_cast<std::size_t>(n) * n, 1.0);
  std::vector<double> c(a.size());
  const double one = 1.0, zero = 0.0;
  dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, a.data(), &n, &zero, c.data(), &n, 1, 1);
  taken = true;
}

bool blas_reentrant() {
  static const bool reentrant = !openblas() || openblas_threaded();
  return reentrant;
}

BlasTurn::BlasTurn() {
  if (blas_reentrant()) return;
  // A call lasts microseconds: poll, and give the processor away while the other thread has it
  // for longer (it may have lost its own).
  constexpr int kPollsBeforeYield = 256;
  while (turn_taken.exchange(true, std::memory_order_acquire)) {
    for (int k = 0; turn_taken.load(std::memory_order_relaxed); ++k) {
      if (k < kPollsBeforeYield) {
        relax();
      } else {
        sched_yield();
      }
    }
  }
  held_ = true;
}

BlasTurn::~BlasTurn() {
  if (held_) turn_taken.store(false, std::memory_order_release);
}

}  // namespace pub
