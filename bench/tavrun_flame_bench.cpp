// The flame examples as they are: wall and processor time on one and on four threads, integrator
// counts, the time split, peak memory, burning velocity and peak temperature; then each run again
// on the old path (one thread, the temperature values of the points computed at every
// evaluation), and, when another solver is named, that program on one core; the ratios of the
// runs (processor time for the one-core runs, which a shared machine disturbs less).
// With --grid, the first example (default the hydrogen/air flame) at several grid sizes on one
// thread instead: upwind convection terms up to 1,000 points and exponentially fitted ones.
// With --sizes, the flames of 10, 53, 100 and 199 species (hydrogen, methane and n-dodecane/air,
// the last on the test mechanism of examples/data/mech199) on NG points (default 100), one
// thread: the time per point and per step, to the end time and in all, and its split.
//
// Each run goes in a child process in a scratch folder (the solver ends its process), pinned to
// the first one or four processors the benchmark may use (start it under `taskset -c 0-3`); the
// preprocessor is the built program. The reference measured in the same run is one million
// 53 x 53 matrix-vector products in plain loops, so the ratios compare across machines and
// libraries.
//
//   bench_tavrun_flame_bench [--compare TAVRUN] [example folder[@NG]...]
//       (default: examples/h2-air-flame and examples/ch4-air-flame; @NG asks for NG grid points)
//   bench_tavrun_flame_bench --grid [example folder]
//   bench_tavrun_flame_bench --sizes [NG]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/blocks_residual.hpp"
#include "blocks/runclock.hpp"
#include "driver.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "support.hpp"

namespace fs = std::filesystem;

namespace {

using bench::slurp;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The last output step of the result table: burning velocity, peak temperature, points.
struct Flame {
  double velocity = NAN, tmax = NAN;
  int points = 0;
  int species = 0;  // "w_" columns of the heading
};

Flame last_step(const fs::path& table) {
  std::istringstream in(slurp(table));
  std::string heading, line;
  std::getline(in, heading);
  std::vector<std::string> names;
  for (std::size_t p = 0; p + 17 <= heading.size() + 3; p += 17) {
    std::string c = heading.substr(p, std::min<std::size_t>(17, heading.size() - p));
    c.erase(0, c.find_first_not_of(' '));
    c.erase(c.find_last_not_of(' ') + 1);
    names.push_back(c);
  }
  int species = 0;
  for (const std::string& n : names) species += n.rfind("w_", 0) == 0 ? 1 : 0;
  auto column = [&](const std::string& n) {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] == n) return static_cast<int>(k);
    return -1;
  };
  const int kr = column("r(m)"), krv = column("rho*v"), kt = column("T(K)"), krho = column("rho (kg/m3)");
  std::vector<std::vector<double>> step;
  double last_r = -INFINITY;
  while (std::getline(in, line)) {
    std::vector<double> v;
    for (std::size_t p = 0; p + 17 <= line.size(); p += 17) v.push_back(std::strtod(line.substr(p, 17).c_str(), nullptr));
    if (kr < 0 || static_cast<int>(v.size()) <= kr) continue;
    if (v[static_cast<std::size_t>(kr)] < last_r) step.clear();
    last_r = v[static_cast<std::size_t>(kr)];
    step.push_back(v);
  }
  Flame f;
  f.species = species;
  if (step.empty() || krv < 0 || kt < 0 || krho < 0) return f;
  f.points = static_cast<int>(step.size());
  f.velocity = step[0][static_cast<std::size_t>(krv)] / step[0][static_cast<std::size_t>(krho)];
  f.tmax = 0.0;
  for (const auto& row : step) f.tmax = std::max(f.tmax, row[static_cast<std::size_t>(kt)]);
  return f;
}

// Processor time of this process (user and system, all threads) so far.
double process_seconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// Processor time of the run at its last output so far (in the child that runs it).
double cpu_at_output = 0.0;

// The processors the benchmark may use, as it was started.
cpu_set_t allowed;

// Pins the calling process to the first n of them; false when there are fewer.
bool pin(int n) {
  cpu_set_t use;
  CPU_ZERO(&use);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < n; ++c) {
    if (CPU_ISSET(c, &allowed)) {
      CPU_SET(c, &use);
      ++taken;
    }
  }
  return taken == n && sched_setaffinity(0, sizeof(use), &use) == 0;
}

struct Case {
  std::string label;
  int threads = 1;
  bool old_path = false;  // one thread, temperature values computed afresh at every evaluation
  std::string program;    // another solver, run as a program (its split is not known)
  int points = 0;         // grid points asked (NG), 0: as the example has it
  int convec = -1;        // convection terms: 0 upwind, 1 exponentially fitted, -1 as the example
};

struct Result {
  double wall = 0.0;  // 0 when the run did not end normally
  double cpu = 0.0;   // processor time of the run (user and system, all threads)
  double cpu_to_end = 0.0;  // the same up to the last output (the end time; before the grid error)
  double memory = 0.0;  // peak resident memory (MB)
  Flame flame;
  tavrun::RunClock clock;  // the split and counts of the run (this build's solver only)
};

Result run_case(const fs::path& example, const Case& c, double ref) {
  const fs::path dir = fs::temp_directory_path() /
                       ("flamebench." + std::to_string(getpid()) + "." + example.filename().string() + "." + c.label);
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(example / f, dir / f);
  std::string inp = slurp(example / "INP");
  if (c.points > 0) {
    // The value field of a condition ends in column 15.
    const std::string ng = std::to_string(c.points) + ".";
    inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG" + std::string(13 - ng.size(), ' ') + ng);
  }
  if (c.convec >= 0) {
    inp = std::regex_replace(inp, std::regex("Convec  1 "), "");
    if (c.convec == 1)
      inp = std::regex_replace(inp, std::regex("\nEND\n"), "\nConvec  1 \nEND\n", std::regex_constants::format_first_only);
  }
  std::ofstream(dir / "INP") << inp;
  const std::string prep = "cd '" + dir.string() + "' && '" RF_BIN_DIR "/tavinp/tavinp' > tavinp.out";
  if (std::system(prep.c_str()) != 0) {
    std::printf("%-9s preprocessor failed\n", c.label.c_str());
    return {};
  }

  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    fs::current_path(dir);
    if (!pin(c.threads)) std::fprintf(stderr, "fewer than %d processors to run on\n", c.threads);
    if (!c.program.empty()) {
      if (std::freopen("listing.txt", "w", stdout) == nullptr) _exit(1);
      setenv("TAVRUN_THREADS", "1", 1);
      execl(c.program.c_str(), c.program.c_str(), static_cast<char*>(nullptr));
      _exit(1);
    }
    recio::open(units::kListing, "listing.txt");
    tavrun::set_after_output([](long) { cpu_at_output = process_seconds(); });
    std::atexit([] {
      const tavrun::RunClock& k = tavrun::run_clock();
      std::FILE* out = std::fopen("clock.txt", "w");
      std::fprintf(out, "%.6f %.6f %.6f %.6f %.6f %.6f %.6f %ld %ld %ld %ld %ld %ld %ld %.6f\n", k.properties,
                   k.residual, k.jacobian, k.integrator, k.output, k.restart, k.regrid, k.evaluations,
                   k.jacobian_evaluations, k.returns, k.decompositions, k.jacobians, k.steps, k.solves, cpu_at_output);
      std::fclose(out);
    });
    tavrun::keep_temperature_table = !c.old_path;
    tavrun::time_point_properties = true;
    setenv("TAVRUN_THREADS", std::to_string(c.threads).c_str(), 1);
    tavrun::run();
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  Result r;
  r.wall = seconds_since(t0);
  r.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
          1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
  const bool normal = slurp(dir / "listing.txt").find("CONGRATULATIONS: NORMAL END") != std::string::npos;
  r.flame = last_step(dir / "fort.87");
  r.memory = static_cast<double>(use.ru_maxrss) / 1024.0;
  std::printf(
      "%-9s %-10s %s wall %7.3f s (%6.2f ref)  cpu %7.3f s (%6.2f ref)  memory %6.1f MB  S_L %.5f m/s  "
      "T_max %.1f K  %d pts\n",
      example.filename().c_str(), c.label.c_str(), normal ? "normal  " : "ABNORMAL", r.wall, r.wall / ref, r.cpu,
      r.cpu / ref, static_cast<double>(use.ru_maxrss) / 1024.0, r.flame.velocity, r.flame.tmax, r.flame.points);
  if (c.program.empty()) {
    tavrun::RunClock k;
    std::ifstream(dir / "clock.txt") >> k.properties >> k.residual >> k.jacobian >> k.integrator >> k.output >>
        k.restart >> k.regrid >> k.evaluations >> k.jacobian_evaluations >> k.returns >> k.decompositions >>
        k.jacobians >> k.steps >> k.solves >> r.cpu_to_end;
    const double linalg = k.integrator - k.residual - k.jacobian;
    std::printf(
        "          counts: returns %ld  steps %ld  f %ld  Jacobians %ld of %ld f  LU %ld  solves %ld\n"
        "          split: properties %4.1f%%  residual %4.1f%%  Jacobian %4.1f%%  linear algebra %4.1f%%  "
        "output %4.1f%%  restart %4.1f%%  regrid %4.1f%%\n",
        k.returns, k.steps, k.evaluations, k.jacobians, k.jacobian_evaluations, k.decompositions, k.solves,
        100 * k.properties / r.wall, 100 * k.residual / r.wall, 100 * k.jacobian / r.wall, 100 * linalg / r.wall,
        100 * k.output / r.wall, 100 * k.restart / r.wall, 100 * k.regrid / r.wall);
    r.clock = k;
  }
  std::fflush(stdout);
  std::error_code ec;
  if (normal) fs::remove_all(dir, ec);
  if (!normal) r.wall = 0.0;
  return r;
}

// The flames of 10, 53, 100 and 199 species on ng points, one thread each: per point and per step,
// and the shares of the wall time (the times per point and per step are of processor time, which a
// shared machine disturbs less): the evaluations of f (ordinary ones, wherever they are made, and
// those of the difference-quotient Jacobians; the point properties are inside both), the outputs,
// and the rest (the linear algebra, the integrator's own work, the start, the regrids). The time
// to the end time (its last output) leaves out the grid error of the steady result.
void sizes(int ng, double ref) {
  const fs::path examples = fs::path(RF_SOURCE_DIR) / "examples";
  const std::vector<std::pair<const char*, fs::path>> flames = {{"h2-air-flame", examples / "h2-air-flame"},
                                                                {"ch4-air-flame", examples / "ch4-air-flame"},
                                                                {"nc12-air-flame", examples / "nc12-air-flame"},
                                                                {"mech199", examples / "data" / "mech199"}};
  std::vector<Result> runs;
  for (const auto& f : flames) runs.push_back(run_case(f.second, {"sizes", 1, false, "", ng}, ref));
  std::printf(
      "\n| flame | species | points | steps | cpu (s) | cpu to the end time (s) | wall (s) | ms per point | "
      "ms per point to the end time | ms per step | us per point and step | f per step | Jacobians | f | "
      "f of Jacobians | properties in both | output | rest | memory (MB) | S_L (m/s) | T_max (K) |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Result& r = runs[i];
    const tavrun::RunClock& k = r.clock;
    if (r.wall <= 0.0) {
      std::printf("| %s | run failed |\n", flames[i].first);
      continue;
    }
    const double pts = r.flame.points, steps = static_cast<double>(std::max(k.steps, 1L));
    const double rest = r.wall - k.residual - k.jacobian - k.output - k.restart;
    auto share = [&r](double s) { return 100.0 * s / r.wall; };
    std::printf(
        "| %s | %d | %d | %ld | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %ld | %.0f %% | %.0f %% | "
        "%.0f %% | %.1f %% | %.0f %% | %.0f | %.5f | %.1f |\n",
        flames[i].first, r.flame.species, r.flame.points, k.steps, r.cpu, r.cpu_to_end, r.wall, 1e3 * r.cpu / pts,
        1e3 * r.cpu_to_end / pts, 1e3 * r.cpu / steps, 1e6 * r.cpu / (pts * steps),
        static_cast<double>(k.evaluations + k.jacobian_evaluations) / steps, k.jacobians, share(k.residual),
        share(k.jacobian), share(k.properties), share(k.output + k.restart), share(rest), r.memory, r.flame.velocity,
        r.flame.tmax);
  }
  const Result& methane = runs[1];
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i == 1 || runs[i].wall <= 0.0 || methane.wall <= 0.0) continue;
    auto per_point = [](const Result& r, double cpu) { return cpu / r.flame.points; };
    std::printf("per point, %s / %s: processor time to the end time %.2f, in all %.2f, wall %.2f\n", flames[i].first,
                flames[1].first, per_point(runs[i], runs[i].cpu_to_end) / per_point(methane, methane.cpu_to_end),
                per_point(runs[i], runs[i].cpu) / per_point(methane, methane.cpu),
                per_point(runs[i], runs[i].wall) / per_point(methane, methane.wall));
  }
}

double ratio(const Result& a, const Result& b) { return a.wall > 0.0 && b.wall > 0.0 ? a.wall / b.wall : NAN; }
double cpu_ratio(const Result& a, const Result& b) { return a.wall > 0.0 && b.wall > 0.0 ? a.cpu / b.cpu : NAN; }

}  // namespace

int main(int argc, char** argv) {
  std::string compare;
  bool grid = false;
  int size_points = 0;  // --sizes: the grid points asked of each flame
  std::vector<fs::path> examples;
  std::vector<int> asked;  // NG of each example, 0 as it has it
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--grid") == 0) {
      grid = true;
    } else if (std::strcmp(argv[i], "--sizes") == 0) {
      size_points = i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0])) ? std::atoi(argv[++i]) : 100;
    } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
      compare = fs::absolute(argv[++i]).string();
    } else {
      std::string arg = argv[i];
      int ng = 0;
      if (const auto at = arg.rfind('@'); at != std::string::npos) {
        ng = std::atoi(arg.c_str() + at + 1);
        arg.resize(at);
      }
      examples.push_back(fs::absolute(arg));
      asked.push_back(ng);
    }
  }
  if (grid && examples.empty()) examples.push_back(fs::path(RF_SOURCE_DIR) / "examples" / "h2-air-flame");
  if (examples.empty()) {
    for (const char* e : {"h2-air-flame", "ch4-air-flame"}) examples.push_back(fs::path(RF_SOURCE_DIR) / "examples" / e);
  }
  asked.resize(examples.size(), 0);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return 1;
  pin(1);
  const double ref = bench::reference_seconds();
  std::printf("reference: 1e6 products of a 53x53 matrix and a vector = %.3f s of processor time\n", ref);
  std::fflush(stdout);
  if (size_points > 0) {
    sizes(size_points, ref);
    return 0;
  }
  if (grid) {
    // Upwind terms up to 1,000 points (beyond the former fixed capacity of 301 points); the
    // fitted terms at the counts that give the grid limit within 0.1 %.
    const fs::path& example = examples.front();
    const Result r151 = run_case(example, {"151", 1, false, "", 151, 0}, ref);
    for (int n : {101, 301, 1000}) run_case(example, {std::to_string(n), 1, false, "", n, 0}, ref);
    for (int n : {101, 151}) run_case(example, {std::to_string(n) + "f", 1, false, "", n, 1}, ref);
    // The same 151-point upwind run with the temperature values computed at every evaluation.
    const Result old = run_case(example, {"151o", 1, true, "", 151, 0}, ref);
    std::printf("151 points: cpu old path / new path = %.2f\n", cpu_ratio(old, r151));
    return 0;
  }
  for (std::size_t e = 0; e < examples.size(); ++e) {
    const fs::path& example = examples[e];
    const int ng = asked[e];
    if (ng > 0) std::printf("%s with NG = %d\n", example.filename().c_str(), ng);
    const Result one = run_case(example, {"1 thread", 1, false, "", ng}, ref);
    const Result four = run_case(example, {"4 threads", 4, false, "", ng}, ref);
    const Result old = run_case(example, {"old path", 1, true, "", ng}, ref);
    Result other;
    if (!compare.empty()) other = run_case(example, {"compared", 1, false, compare, ng}, ref);
    std::printf("%s: wall 4 threads / 1 thread = %.2f   cpu old path / 1 thread = %.2f", example.filename().c_str(),
                ratio(four, one), cpu_ratio(old, one));
    if (!compare.empty()) std::printf("   cpu compared / 1 thread = %.2f", cpu_ratio(other, one));
    std::printf("\n");
    std::fflush(stdout);
  }
}
