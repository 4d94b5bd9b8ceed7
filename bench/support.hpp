// What the solver benchmarks share: the reference they measure in the same run (processor time
// of one million 53 x 53 matrix-vector products in plain loops, the same work whatever BLAS the
// programs are linked with, so that their ratios compare across machines and libraries) and the
// reading of a whole file.
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// The content of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Processor time of the process so far (user and system).
inline double cpu_seconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// One million 53 x 53 matrix-vector products, as plain loops: their processor time.
inline double reference_seconds() {
  const int n = 53;
  std::vector<double> a(static_cast<std::size_t>(n * n)), x(static_cast<std::size_t>(n), 1.0), y(x.size());
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = 1.0 / static_cast<double>(i + 1);
  const double t0 = cpu_seconds();
  for (int k = 0; k < 1000000; ++k) {
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = 0.0;
    for (int j = 0; j < n; ++j) {
      const double xj = x[static_cast<std::size_t>(j)];
      const double* col = a.data() + static_cast<std::size_t>(j * n);
      for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] += xj * col[i];
    }
    x[static_cast<std::size_t>(k % n)] = y[0] * 1e-3;
  }
  return cpu_seconds() - t0;
}

// The median of the values (NaN of none).
inline double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Processor seconds (user and system) of a child's resource use.
inline double child_seconds(const rusage& use) {
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// The first processor of this process's affinity mask (0 when it cannot be read).
inline int first_allowed_cpu() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return 0;
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
  return cpu < CPU_SETSIZE ? cpu : 0;
}

// Pins the calling process to one processor.
inline void pin_to(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof(one), &one);
}

// In a forked child: the solver `program` run in `dir` on processor `cpu` and one thread, its
// listing in "listing.txt"; never returns.
[[noreturn]] inline void exec_solver_in(const std::string& program, const std::filesystem::path& dir, int cpu) {
  pin_to(cpu);
  std::filesystem::current_path(dir);
  if (std::freopen("listing.txt", "w", stdout) == nullptr) _exit(126);
  setenv("TAVRUN_THREADS", "1", 1);
  execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace bench
