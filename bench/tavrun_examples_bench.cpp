// The examples as a user runs them: the solver program on one processor, start-up included.
// The ignition example as shipped (5,001 outputs at the asked times, interpolated within the
// integrator's steps) against its free-step form (the same run with a positive end time: the
// outputs at the integrator's own returns, 58 of them) and against the integrator stopped at
// each output time (the option left out); the flame examples in units of the reference measured
// in the same run (bench/support.hpp), and with --compare another build's programs on the same
// inputs (for the ignition, the stopped form: a build without the option takes no other). For
// the flames it also prints the grid error's estimate after the end time, as the listing states
// it (its processor seconds; a build that states only its wall seconds, those scaled by the run's
// processor over wall time), its share of the whole run and the run to the end time (the whole
// run less the estimate), each build's medians and the ratios of this build's to the compared
// one's.
//
// Runs alternate, A B A B ..., after one warm-up run each; the figures are medians over the
// rounds (default 5) and the ratios medians of the pairwise ratios, so that a machine whose
// speed drifts during the benchmark still gives a fair ratio. Start it on a quiet machine; it
// pins every run to the first processor it may use.
//
//   bench_tavrun_examples_bench [--rounds N] [--compare BUILD] [--only ignition|flames]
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
#include <tuple>
#include <vector>

#include "support.hpp"

namespace fs = std::filesystem;

namespace {

using bench::slurp;

// One form of an example: its input and the build whose programs run it.
struct Form {
  std::string label;
  fs::path example;
  std::string build;  // folder with tavinp/tavinp and tavrun/tavrun
  std::string inp;
  fs::path dir;       // prepared scratch folder (the run file kept aside as fort.3.in)
};

// One run: wall and processor time, whether it ended normally, and the seconds of the grid error's
// estimate that its listing states (-1: none stated).
struct Run {
  double wall = 0.0, cpu = 0.0;
  bool normal = false;
  double estimate = -1.0;
};

// The seconds of the grid error's estimate on a listing: "PROCESSOR TIME x S" of the estimate's
// heading, or a build's "( n STEPS, x S)" before it stated the processor time (its wall seconds:
// `wall` set).
double estimate_seconds(const std::string& listing, bool& wall) {
  std::smatch m;
  wall = false;
  if (std::regex_search(listing, m, std::regex(R"(JACOBIANS, *\d+ STEPS; PROCESSOR TIME *([0-9.]+) S)")))
    return std::stod(m[1]);
  wall = true;
  if (std::regex_search(listing, m, std::regex(R"(EXTRAPOLATED AT ORDER *[0-9.]+ \( *\d+ STEPS, *([0-9.]+) S\))")))
    return std::stod(m[1]);
  return -1.0;
}

int first_cpu = 0;

// Prepares a form: its folder with the input files and the run file of the preprocessor.
bool prepare(Form& f) {
  std::string name = f.label;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  f.dir = fs::temp_directory_path() / ("examplesbench." + std::to_string(getpid()) + "." + name);
  fs::remove_all(f.dir);
  fs::create_directories(f.dir);
  for (const char* n : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(f.example / n, f.dir / n);
  std::ofstream(f.dir / "INP") << f.inp;
  const std::string prep = "cd '" + f.dir.string() + "' && '" + f.build + "/tavinp/tavinp' > tavinp.out";
  if (std::system(prep.c_str()) != 0) {
    std::printf("%-28s preprocessor failed\n", f.label.c_str());
    return false;
  }
  fs::copy_file(f.dir / "fort.3", f.dir / "fort.3.in", fs::copy_options::overwrite_existing);
  return true;
}

// Runs the solver program of a form once, pinned to one processor, on one thread.
Run run(const Form& f) {
  fs::copy_file(f.dir / "fort.3.in", f.dir / "fort.3", fs::copy_options::overwrite_existing);
  for (const char* n : {"fort.87", "fort.29", "fort.200"}) fs::remove(f.dir / n);
  const std::string program = f.build + "/tavrun/tavrun";
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    bench::exec_solver_in(program, f.dir, first_cpu);
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  Run r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.cpu = bench::child_seconds(use);
  r.normal = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  bool wall = false;
  r.estimate = estimate_seconds(slurp(f.dir / "listing.txt"), wall);
  // Wall seconds of the estimate taken as the same share of the processor time: on a loaded machine
  // the wall seconds run ahead of the processor's, and the run to the end time would come out short.
  if (wall && r.estimate > 0.0 && r.wall > 0.0) r.estimate *= std::min(1.0, r.cpu / r.wall);
  return r;
}

// A and B in turn, `rounds` times after a warm-up run each: medians and the pairwise ratios.
void pair(const Form& a, const Form& b, int rounds, double ref, const char* what) {
  run(a);
  run(b);
  std::vector<double> wa, wb, ca, cb, rw, rc;
  bool normal = true;
  for (int k = 0; k < rounds; ++k) {
    const Run x = run(a), y = run(b);
    normal = normal && x.normal && y.normal;
    wa.push_back(x.wall);
    wb.push_back(y.wall);
    ca.push_back(x.cpu);
    cb.push_back(y.cpu);
    rw.push_back(x.wall / y.wall);
    rc.push_back(x.cpu / y.cpu);
  }
  const auto [lo, hi] = std::minmax_element(rw.begin(), rw.end());
  std::printf("%-28s wall %7.3f s (%5.2f ref)  cpu %7.3f s%s\n", a.label.c_str(), bench::median(wa), bench::median(wa) / ref,
              bench::median(ca), normal ? "" : "  (a run did not end normally)");
  std::printf("%-28s wall %7.3f s (%5.2f ref)  cpu %7.3f s\n", b.label.c_str(), bench::median(wb), bench::median(wb) / ref,
              bench::median(cb));
  std::printf("  %s: wall %.2f (%.2f to %.2f), cpu %.2f\n", what, bench::median(rw), *lo, *hi, bench::median(rc));
  std::fflush(stdout);
}

// A flame of this build against the compared build's: the whole runs, the estimates and the runs to
// the end time, medians of each and of the pairwise ratios.
void estimate_pair(const Form& a, const Form& b, int rounds) {
  run(a);
  run(b);
  std::vector<double> wa, wb, ea, eb, ta, tb, rw, rt;
  for (int k = 0; k < rounds; ++k) {
    const Run x = run(a), y = run(b);
    if (x.estimate < 0.0 || y.estimate < 0.0) {
      std::printf("%-28s no estimate stated on a listing\n", a.label.c_str());
      return;
    }
    wa.push_back(x.cpu);
    wb.push_back(y.cpu);
    ea.push_back(x.estimate);
    eb.push_back(y.estimate);
    ta.push_back(x.cpu - x.estimate);
    tb.push_back(y.cpu - y.estimate);
    rw.push_back(x.cpu / y.cpu);
    rt.push_back(ta.back() / tb.back());
  }
  for (const auto& [f, w, e, t] : {std::tuple{&a, &wa, &ea, &ta}, std::tuple{&b, &wb, &eb, &tb}})
    std::printf("%-28s whole %7.3f s  estimate %7.3f s (%4.1f %%)  to the end time %7.3f s\n", f->label.c_str(),
                bench::median(*w), bench::median(*e), 100.0 * bench::median(*e) / bench::median(*w), bench::median(*t));
  std::printf("  this build / compared build: whole %.2f, to the end time %.2f\n", bench::median(rw), bench::median(rt));
  std::fflush(stdout);
}

// The flame alone, `rounds` times after a warm-up run.
void alone(const Form& a, int rounds, double ref) {
  run(a);
  std::vector<double> w, c;
  bool normal = true;
  for (int k = 0; k < rounds; ++k) {
    const Run x = run(a);
    normal = normal && x.normal;
    w.push_back(x.wall);
    c.push_back(x.cpu);
  }
  std::printf("%-28s wall %7.3f s (%5.2f ref)  cpu %7.3f s (%5.2f ref)%s\n", a.label.c_str(), bench::median(w),
              bench::median(w) / ref, bench::median(c), bench::median(c) / ref, normal ? "" : "  (a run did not end normally)");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string compare, only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
      compare = fs::absolute(argv[++i]).string();
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--compare BUILD] [--only ignition|flames]\n", argv[0]);
      return 2;
    }
  }
  first_cpu = bench::first_allowed_cpu();
  bench::pin_to(first_cpu);
  const double ref = bench::reference_seconds();
  std::printf("reference: 1e6 products of a 53x53 matrix and a vector = %.3f s of processor time (cpu %d)\n", ref,
              first_cpu);
  std::fflush(stdout);
  const std::string build = RF_BIN_DIR;
  const fs::path examples = fs::path(RF_SOURCE_DIR) / "examples";

  if (only != "flames") {
    const fs::path ex = examples / "h2-air-ignition";
    const std::string shipped = slurp(ex / "INP");
    Form as_shipped{"ignition as shipped", ex, build, shipped, {}};
    Form free_step{"ignition free steps (TE > 0)", ex, build,
                   std::regex_replace(shipped, std::regex("\nTE +-"), "\nTE       "), {}};
    const std::string stopped = std::regex_replace(shipped, std::regex("DenseO  1 "), "");
    Form stops{"ignition stops (no DenseO)", ex, build, stopped, {}};
    if (prepare(as_shipped) && prepare(free_step) && prepare(stops)) {
      pair(as_shipped, free_step, rounds, ref, "as shipped / free steps");
      pair(stops, as_shipped, rounds, ref, "stops / as shipped");
      if (!compare.empty()) {
        Form shipped_other{"ignition as shipped, compared", ex, compare, shipped, {}};
        if (prepare(shipped_other)) pair(as_shipped, shipped_other, rounds, ref, "as shipped / compared build's");
        Form other{"ignition stops, compared", ex, compare, stopped, {}};
        if (prepare(other)) pair(as_shipped, other, rounds, ref, "as shipped / compared build's example");
      }
    }
  }
  if (only != "ignition") {
    for (const char* name : {"h2-air-flame", "ch4-air-flame"}) {
      const fs::path ex = examples / name;
      Form flame{name, ex, build, slurp(ex / "INP"), {}};
      if (!prepare(flame)) continue;
      if (compare.empty()) {
        alone(flame, rounds, ref);
        continue;
      }
      Form other{std::string(name) + ", compared", ex, compare, flame.inp, {}};
      if (prepare(other)) {
        pair(flame, other, rounds, ref, "this build / compared build");
        estimate_pair(flame, other, rounds);
      }
    }
  }
  return 0;
}
