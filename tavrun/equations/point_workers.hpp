// Worker threads that evaluate the point properties of one residual call beside the calling
// thread.
#pragma once

#include <functional>

namespace tavrun {

// Threads for the point properties: TAVRUN_THREADS when it is set to 1..64, otherwise the cores
// the process may run on, at most 4.
int point_threads();
// Sets the thread count of point_threads for the rest of the process (0: back to its default).
void set_point_threads(int n);

// Work of one residual call (the points it evaluates times the species pairs and reactions of a
// point) below which its points are evaluated on the calling thread: handing out work costs some
// microseconds.
inline double threaded_work = 5.0e4;

// Runs job(i) for i = 0..n-1, job(0) on the calling thread and the others on worker threads,
// and returns when every one has ended. Each worker evaluates with its own temperature table.
void run_on_workers(int n, const std::function<void(int)>& job);

}  // namespace tavrun
