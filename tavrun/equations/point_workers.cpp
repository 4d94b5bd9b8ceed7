// Worker threads of the point properties.
#include "equations/point_workers.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <mutex>
#include <vector>

#include "blocks/blocks_residual.hpp"

namespace tavrun {

namespace {

constexpr int kDefaultThreads = 4;
// Wall time a waiting thread polls before it sleeps, on a machine that leaves the run's threads
// their cores: longer than the serial work between two jobs of an integration (a factorisation,
// the integrator's vector work, an output), so that the workers of an integration are never woken
// from sleep, which on a virtual machine takes up to a millisecond.
constexpr std::chrono::microseconds kPollTime{20000};
// The same on a busy machine, where a polling thread takes the processor that the run's own work
// (or another program's) needs: about the time between two jobs of one residual evaluation.
constexpr std::chrono::microseconds kBusyPollTime{200};
// Polls between two looks at the clock.
constexpr int kPollsPerLook = 64;
// Wall time a waiting thread polls without giving up its processor.
constexpr std::chrono::microseconds kSpinTime{50};

int chosen_threads = 0;

// Whether waiting threads poll long: the machine left the run room when last looked at (fit_waiting).
std::atomic<bool> machine_idle{true};

// Runnable threads of the whole machine at this moment (this one among them), 0 when unknown.
int running_threads() {
  std::ifstream in("/proc/stat");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "procs_running" && in >> value) return static_cast<int>(std::clamp(value, 0L, 1L << 20));
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

}  // namespace

int idle_threads(int allowed, int online, int running, bool in_parallel_run) {
  if (in_parallel_run) return 1;
  allowed = std::max(allowed, 1);
  online = std::max(online, allowed);
  // The other runnable threads, taken as spread evenly over the machine's cores.
  const long others = std::max(running - 1, 0);
  const long busy = (others * allowed + online - 1) / online;
  return static_cast<int>(std::clamp<long>(allowed - busy, 1, kDefaultThreads));
}

namespace {

// The thread count of a value of TAVRUN_THREADS (1..64), 0 when it is none.
int threads_of(const char* env) {
  char* end = nullptr;
  const long n = std::strtol(env, &end, 10);
  return end != env && *end == '\0' && n >= 1 && n <= kMaxThreads ? static_cast<int>(n) : 0;
}

// The thread count TAVRUN_THREADS sets (1..64), 0 when it sets none.
int variable_threads() {
  const char* env = std::getenv("TAVRUN_THREADS");
  return env != nullptr ? threads_of(env) : 0;
}

}  // namespace

std::string untaken_threads_value() {
  const char* env = std::getenv("TAVRUN_THREADS");
  if (env == nullptr || threads_of(env) > 0) return {};
  constexpr std::size_t kShown = 40;
  std::string v(env, std::min(std::strlen(env), kShown));
  for (char& c : v)
    if (c < ' ' || c > '~') c = '?';
  return "\"" + v + "\"";
}

int default_point_threads() {
  if (const int n = variable_threads(); n > 0) return n;
  cpu_set_t set;
  int allowed = 1;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) allowed = CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // GNU parallel names each of its jobs: the cores are shared with the other jobs.
  const bool in_parallel_run = std::getenv("PARALLEL_SEQ") != nullptr || std::getenv("PARALLEL_PID") != nullptr;
  return idle_threads(allowed, static_cast<int>(std::max(online, 1L)), running_threads(), in_parallel_run);
}

int threads_for_work(int points, int species, int idle) {
  return static_cast<double>(points) * species * species < kThreadedRunWork ? 1 : std::max(idle, 1);
}

int run_threads(int points, int species) {
  if (const int n = variable_threads(); n > 0) return n;
  return threads_for_work(points, species, default_point_threads());
}

namespace {

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Polls until done() or the poll time has passed; whether done() came. A worker waiting for work
// (`yielding`) gives its processor after kSpinTime to any other thread that waits for one between
// two looks, so that its poll takes little from other work; the thread that waits for the
// workers' parts keeps its processor, the next work being its own.
template <class Done>
bool poll(const Done& done, bool yielding) {
  const auto start = std::chrono::steady_clock::now();
  const auto limit = machine_idle.load(std::memory_order_relaxed) ? kPollTime : kBusyPollTime;
  for (;;) {
    for (int k = 0; k < kPollsPerLook; ++k) {
      if (done()) return true;
      relax();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= limit) return done();
    if (yielding && waited >= kSpinTime) sched_yield();
  }
}

// True while the thread runs a part of a job: a job that hands out work itself runs it in place.
thread_local bool in_job = false;

struct InJob {
  InJob() { in_job = true; }
  ~InJob() { in_job = false; }
};

// Workers 1..n-1 of a job; they, and the caller waiting for them, poll for a while and then sleep.
class Pool {
 public:
  // Starts workers up to the given count; returns the count running.
  int grow(int workers) {
    if (workers_.capacity() < kMaxThreads) workers_.reserve(kMaxThreads);  // places never move
    while (static_cast<int>(workers_.size()) < workers) {
      workers_.push_back({this, static_cast<int>(workers_.size()) + 1, {}});
      Worker& w = workers_.back();
      pthread_attr_t attr;
      pthread_attr_init(&attr);
      pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
      const int rc = pthread_create(&w.thread, &attr, &Pool::entry, &w);
      pthread_attr_destroy(&attr);
      if (rc != 0) {
        workers_.pop_back();
        break;
      }
    }
    if (bwtemp.table.size() < workers_.size()) bwtemp.table.resize(workers_.size());
    return static_cast<int>(workers_.size());
  }

  // Workers started, and those asleep.
  int started() const { return static_cast<int>(workers_.size()); }
  int sleeping() const { return sleeping_.load(std::memory_order_acquire); }
  // Workers that are not asleep.
  int awake() const { return std::max(started() - sleeping_.load(std::memory_order_relaxed), 0); }

  void run(int n, const std::function<void(int)>& job) {
    // Parts without a worker (one could not be started) go to the calling thread.
    const int workers = std::min(grow(n - 1), n - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      active_ = workers;
      remaining_.store(workers, std::memory_order_relaxed);
      generation_.fetch_add(1, std::memory_order_release);
    }
    // Workers that poll see the new generation at once; only those asleep need the call.
    if (sleeping_.load(std::memory_order_acquire) > 0) wake_.notify_all();
    {
      InJob inside;
      job(0);
      for (int part = workers + 1; part < n; ++part) job(part);
    }
    // The workers' parts take about as long as the caller's: a poll, then sleep.
    if (!poll([&] { return remaining_.load(std::memory_order_acquire) == 0; }, false)) {
      std::unique_lock<std::mutex> lock(done_mutex_);
      done_.wait(lock, [&] { return remaining_.load(std::memory_order_acquire) == 0; });
    }
  }

 private:
  // A worker's place; the pool keeps them, so that nothing of a worker is lost to a process
  // forked from this one (where the threads do not exist).
  struct Worker {
    Pool* pool = nullptr;
    int index = 0;
    pthread_t thread{};
  };

  static void* entry(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    w->pool->loop(w->index);
    return nullptr;
  }

  void loop(int index) {
    unsigned seen = 0;
    InJob inside;
    for (;;) {
      if (!poll([&] { return generation_.load(std::memory_order_acquire) != seen; }, true)) {
        std::unique_lock<std::mutex> lock(mutex_);
        sleeping_.fetch_add(1, std::memory_order_acq_rel);
        wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
        sleeping_.fetch_sub(1, std::memory_order_acq_rel);
      }
      const std::function<void(int)>* job = nullptr;
      int active = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = generation_.load(std::memory_order_acquire);
        job = job_;
        active = active_;
      }
      if (index > active) continue;
      tls_point_table = &bwtemp.table[static_cast<std::size_t>(index - 1)];
      (*job)(index);
      if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Under the lock: the caller either sees the count at zero or is asleep already.
        std::lock_guard<std::mutex> lock(done_mutex_);
        done_.notify_one();
      }
    }
  }

  std::vector<Worker> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::mutex done_mutex_;
  std::condition_variable done_;  // the last worker of a job is done
  std::atomic<unsigned> generation_{0};
  std::atomic<int> remaining_{0};
  std::atomic<int> sleeping_{0};  // workers waiting on wake_
  const std::function<void(int)>* job_ = nullptr;
  int active_ = 0;
};

}  // namespace

int point_threads() {
  if (quotients_apart) return 1;
  static const int standard = default_point_threads();
  return chosen_threads > 0 ? chosen_threads : standard;
}

void set_point_threads(int n) { chosen_threads = std::clamp(n, 0, kMaxThreads); }

namespace {

// Never destroyed: its threads wait for work until the process ends. A process forked from one
// with workers has none of them and starts its own.
Pool& pool() {
  static Pool* pool = nullptr;
  static pid_t owner = 0;
  if (pool == nullptr || owner != getpid()) {
    pool = new Pool;
    owner = getpid();
  }
  return *pool;
}

}  // namespace

void fit_waiting() {
  const int threads = point_threads();
  if (threads <= 1) return;
  cpu_set_t set;
  int allowed = 1;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) allowed = CPU_COUNT(&set);
  const long online = std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L);
  // The calling thread and the workers not asleep are among the runnable ones. Polls pay while
  // every runnable thread can have a core of its own (the system spreads the others over the
  // cores the run leaves them).
  const long others = std::max(running_threads() - 1 - pool().awake(), 0);
  machine_idle.store(threads <= allowed && threads + others <= online, std::memory_order_relaxed);
}

int started_workers() { return pool().started(); }

int sleeping_workers() { return pool().sleeping(); }

void start_workers(int n) {
  if (n > 1) pool().grow(n - 1);
}

void run_for_work(int n, double work, const std::function<void(int)>& job) {
  // Floating-point operations that take about as long as a hand-off.
  constexpr double kPollingHandOff = 1.0e4, kWakingHandOff = 3.0e6;
  if (work < (machine_idle.load(std::memory_order_relaxed) ? kPollingHandOff : kWakingHandOff)) {
    for (int part = 0; part < n; ++part) job(part);
    return;
  }
  run_on_workers(n, job);
}

void run_on_workers(int n, const std::function<void(int)>& job) {
  if (n <= 1 || in_job) {
    for (int part = 0; part < std::max(n, 1); ++part) job(part);
    return;
  }
  pool().run(n, job);
}

}  // namespace tavrun
