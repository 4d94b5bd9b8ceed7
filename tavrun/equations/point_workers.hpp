// Worker threads that evaluate the point properties of one residual call beside the calling
// thread.
#pragma once

#include <functional>
#include <string>

namespace tavrun {

// Threads for the point properties: TAVRUN_THREADS when set (1..64), otherwise idle_threads; 1 on
// a thread that evaluates difference quotients beside others.
int point_threads();
// The default of point_threads as the process stands now (point_threads keeps its first value).
int default_point_threads();
// Idle cores of the process (1 to 4), or 1 inside a run of jobs side by side (GNU parallel).
// Of the `allowed` cores (of `online`), those not taken by the `running` runnable threads of the
// machine other than the caller, taken as spread evenly over the machine.
int idle_threads(int allowed, int online, int running, bool in_parallel_run);
// Sets the thread count of point_threads for the rest of the process (0: back to its default).
void set_point_threads(int n);

// Work of a run, grid points times the square of the gas species, below which one thread is
// fastest: each evaluation of the residual then hands out less work than a hand-off costs.
inline constexpr double kThreadedRunWork = 1.0e5;
// Threads of `idle` ones that a run on `points` grid points with `species` gas species takes.
// 1 when points * species^2 is below kThreadedRunWork, else all of them.
int threads_for_work(int points, int species, int idle);
// Fits the waiting of the threads to the machine as it stands.
// Long polls while the run's threads and the machine's other runnable ones can each have a core of
// their own, short ones before sleeping while they cannot.
void fit_waiting();

// Threads of a run on `points` grid points with `species` gas species.
// TAVRUN_THREADS when set, otherwise threads_for_work of default_point_threads().
int run_threads(int points, int species);
// The value of TAVRUN_THREADS when it is set but no thread count the program takes (a whole
// number from 1 to kMaxThreads; an empty value neither), its characters outside the printable
// ones as '?' and cut to 40 of them; empty when it is not set or is such a count.
std::string untaken_threads_value();
inline constexpr int kMaxThreads = 64;

// Work of one residual call (the points it evaluates times the species pairs and reactions of a
// point) below which its points are evaluated on the calling thread: handing out work costs some
// microseconds.
inline double threaded_work = 5.0e4;

// Starts the workers of run_on_workers(n, ...) and their temperature tables (bwtemp) now.
void start_workers(int n);

// Workers started so far.
int started_workers();
// Workers asleep now, waiting to be woken for the next job.
int sleeping_workers();

// Runs job(i) for i = 0..n-1, job(0) on the calling thread and the others on worker threads,
// and returns when every one has ended. Each worker evaluates with its own temperature table.
void run_on_workers(int n, const std::function<void(int)>& job);

// Runs job(0..n-1) as run_on_workers, or on the calling thread where handing them out costs more.
// Each job is of about `work` floating-point operations: a hand-off to polling workers costs
// about a microsecond, one that wakes them from sleep (fit_waiting on a busy machine) up to a
// millisecond.
void run_for_work(int n, double work, const std::function<void(int)>& job);

}  // namespace tavrun
