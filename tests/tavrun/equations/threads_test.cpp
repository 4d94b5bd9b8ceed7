// The default thread count of the point properties: the idle cores of the process, one under a
// mask of one core or inside a run of jobs side by side, one for a run whose work per evaluation
// does not pay for a hand-off, and TAVRUN_THREADS above all. Runs of difference quotients keep
// off the workers that run them.
#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "blocks/runclock.hpp"
#include "equations/point_workers.hpp"
#include "equations/quotients.hpp"

namespace {

using tavrun::default_point_threads;
using tavrun::idle_threads;
using tavrun::point_threads;
using tavrun::run_on_workers;
using tavrun::run_quotients;
using tavrun::run_threads;
using tavrun::set_point_threads;
using tavrun::threads_for_work;

// Sets (or unsets) an environment variable for one scope.
class EnvScope {
 public:
  EnvScope(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvScope() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The process's affinity mask narrowed to its first core for one scope.
class OneCore {
 public:
  OneCore() {
    ok_ = sched_getaffinity(0, sizeof(saved_), &saved_) == 0;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; ok_ && c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &one);
        ok_ = sched_setaffinity(0, sizeof(one), &one) == 0;
        break;
      }
    }
  }
  ~OneCore() {
    if (ok_) sched_setaffinity(0, sizeof(saved_), &saved_);
  }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;
  bool ok() const { return ok_; }

 private:
  cpu_set_t saved_{};
  bool ok_ = false;
};

TEST(DefaultThreads, OneUnderAMaskOfOneCore) {
  const EnvScope threads("TAVRUN_THREADS", std::nullopt), seq("PARALLEL_SEQ", std::nullopt),
      pid("PARALLEL_PID", std::nullopt);
  const OneCore mask;
  ASSERT_TRUE(mask.ok());
  EXPECT_EQ(default_point_threads(), 1);
}

TEST(DefaultThreads, TheVariableWinsWhenSet) {
  const OneCore mask;
  ASSERT_TRUE(mask.ok());
  const EnvScope seq("PARALLEL_SEQ", "2");
  for (const char* n : {"1", "3", "7"}) {
    const EnvScope threads("TAVRUN_THREADS", n);
    EXPECT_EQ(default_point_threads(), std::atoi(n)) << n;
  }
  // A value out of range is not taken.
  const EnvScope threads("TAVRUN_THREADS", "0");
  EXPECT_EQ(default_point_threads(), 1);
}

TEST(DefaultThreads, OneInsideARunOfParallelJobs) {
  const EnvScope threads("TAVRUN_THREADS", std::nullopt), seq("PARALLEL_SEQ", std::nullopt);
  const EnvScope pid("PARALLEL_PID", "4242");
  EXPECT_EQ(default_point_threads(), 1);
}

// A small problem keeps to one thread; a large one takes the idle cores: the ignition example (3
// points, 10 species) and the hydrogen/air flame (106 points, 10 species) against the methane/air
// flame (85 points, 53 species). TAVRUN_THREADS sets the count for either.
TEST(DefaultThreads, FollowTheWorkOfTheRun) {
  for (int idle : {1, 2, 4}) {
    EXPECT_EQ(threads_for_work(3, 10, idle), 1);
    EXPECT_EQ(threads_for_work(106, 10, idle), 1);
    EXPECT_EQ(threads_for_work(85, 53, idle), idle);
  }
  const EnvScope seq("PARALLEL_SEQ", std::nullopt), pid("PARALLEL_PID", std::nullopt);
  {
    const EnvScope threads("TAVRUN_THREADS", std::nullopt);
    const OneCore mask;
    ASSERT_TRUE(mask.ok());
    EXPECT_EQ(run_threads(85, 53), 1);
  }
  const EnvScope forced("TAVRUN_THREADS", "3");
  EXPECT_EQ(run_threads(3, 10), 3);
  EXPECT_EQ(run_threads(85, 53), 3);
}

TEST(DefaultThreads, IdleCoresOfTheMask) {
  struct Case {
    int allowed, online, running;
    bool parallel;
    int want;
  };
  const Case cases[] = {
      {8, 8, 1, false, 4},   // an idle machine: at most four
      {2, 8, 1, false, 2},   // the mask bounds it
      {1, 8, 1, false, 1},   // one core
      {8, 8, 9, false, 1},   // eight busy loops beside this run
      {8, 8, 6, false, 3},   // five busy threads leave three cores
      {6, 8, 6, false, 2},   // five busy threads spread over eight cores, six of them allowed
      {8, 8, 0, false, 4},   // nothing known of the others
      {8, 8, 1, true, 1},    // a job of GNU parallel
      {16, 4, 1, false, 4},  // a mask wider than the cores online
  };
  for (const Case& c : cases)
    EXPECT_EQ(idle_threads(c.allowed, c.online, c.running, c.parallel), c.want)
        << c.allowed << " allowed, " << c.online << " online, " << c.running << " running";
}

// The runs of a Jacobian's difference quotients occupy the workers: inside a run the points are
// not handed out, and work handed out inside any job runs in place, on the job's own thread. A
// job handed to the busy workers would wait for them for good: the time limit of the test ends it.
TEST(QuotientRuns, KeepOffTheWorkersThatRunThem) {
  const tavrun::RunClock clock = tavrun::run_clock();
  set_point_threads(4);
  std::array<int, 4> inside{};
  run_quotients(4, [&](int part) {
    inside[static_cast<std::size_t>(part)] = point_threads();
    return part == 3;
  });
  for (int n : inside) EXPECT_EQ(n, 1);
  EXPECT_EQ(point_threads(), 4);
  std::array<std::atomic<int>, 12> ran{};
  std::array<std::atomic<bool>, 12> in_place{};
  run_on_workers(4, [&](int part) {
    const std::thread::id own = std::this_thread::get_id();
    run_on_workers(3, [&](int inner) {
      const auto k = static_cast<std::size_t>(3 * part + inner);
      ++ran[k];
      in_place[k] = std::this_thread::get_id() == own;
    });
  });
  for (std::size_t k = 0; k < ran.size(); ++k) {
    EXPECT_EQ(ran[k], 1) << k;
    EXPECT_TRUE(in_place[k]) << k;
  }
  set_point_threads(0);
  tavrun::run_clock() = clock;
}

// Workers that have waited longer than their poll time sleep until they are woken. Once every
// worker is asleep, jobs on 2, 3 and 4 threads are handed out: each part runs once, those beyond
// the first on a worker. A worker that is not woken never takes its part and the caller waits
// for it for good (the methane/air flame on three threads stopped after its first output so):
// the test's time limit then ends it.
TEST(PointWorkers, WokenFromSleepTheyTakeTheirJobs) {
  for (const int n : {2, 3, 4}) {
    SCOPED_TRACE("threads " + std::to_string(n));
    tavrun::start_workers(n);
    // Asleep: every worker started so far waits to be woken.
    while (tavrun::sleeping_workers() < tavrun::started_workers()) std::this_thread::yield();
    std::array<std::atomic<int>, 4> ran{};
    std::array<std::thread::id, 4> on{};
    const std::thread::id caller = std::this_thread::get_id();
    run_on_workers(n, [&](int part) {
      ++ran[static_cast<std::size_t>(part)];
      on[static_cast<std::size_t>(part)] = std::this_thread::get_id();
    });
    for (int part = 0; part < n; ++part) {
      EXPECT_EQ(ran[static_cast<std::size_t>(part)], 1) << part;
      EXPECT_EQ(on[static_cast<std::size_t>(part)] == caller, part == 0) << part;
    }
  }
}

}  // namespace
