// The hydrogen/air flame example to steady propagation at several grid sizes, with upwind
// convection terms up to 1,000 points and with exponentially fitted ones: wall time,
// integrator counts, the time split, peak memory, burning velocity and peak temperature; then
// the 151-point run again with the temperature values of the points computed at every
// evaluation instead of kept per temperature (the old path), and the ratio of the two.
//
// Each run goes in a child process in a scratch folder (the solver ends its process); the
// preprocessor is the built program. The reference measured in the same run is one million
// 53 x 53 matrix-vector products (dgemv), so the ratios compare across machines.
//
//   bench_tavrun_flame_bench [example folder]    (default: examples/h2-air-flame)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/blocks_residual.hpp"
#include "driver.hpp"
#include "linalg/blas.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/runclock.hpp"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One million 53 x 53 dgemv.
double reference_seconds() {
  const int n = 53, one = 1;
  const double a1 = 1.0, b0 = 0.0;
  std::vector<double> a(static_cast<std::size_t>(n * n)), x(static_cast<std::size_t>(n), 1.0), y(x.size());
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = 1.0 / static_cast<double>(i + 1);
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < 1000000; ++k) {
    dgemv_("N", &n, &n, &a1, a.data(), &n, x.data(), &one, &b0, y.data(), &one, 1);
    x[static_cast<std::size_t>(k % n)] = y[0] * 1e-3;
  }
  return seconds_since(t0);
}

// The last output step of the result table: burning velocity, peak temperature, points.
struct Flame {
  double velocity = NAN, tmax = NAN;
  int points = 0;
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
  if (step.empty() || krv < 0 || kt < 0 || krho < 0) return f;
  f.points = static_cast<int>(step.size());
  f.velocity = step[0][static_cast<std::size_t>(krv)] / step[0][static_cast<std::size_t>(krho)];
  f.tmax = 0.0;
  for (const auto& row : step) f.tmax = std::max(f.tmax, row[static_cast<std::size_t>(kt)]);
  return f;
}

struct Case {
  const char* label;
  int points;
  int regrid;
  bool old_path = false;  // temperature values computed afresh at every evaluation
  bool fitted = false;    // exponentially fitted convection terms (Convec 1), else upwind
};

// Wall time of the case, 0 when it did not end normally.
double run_case(const fs::path& example, const Case& c, double ref) {
  const fs::path dir = fs::temp_directory_path() / ("flamebench." + std::to_string(getpid()) + "." + c.label);
  fs::create_directories(dir);
  for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(example / f, dir / f, fs::copy_options::overwrite_existing);
  std::string inp = slurp(example / "INP");
  // The value field of a condition ends in column 15.
  const std::string ng = std::to_string(c.points) + ".";
  inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG" + std::string(13 - ng.size(), ' ') + ng);
  inp = std::regex_replace(inp, std::regex("ReGrid  1"), "ReGrid  " + std::to_string(c.regrid));
  inp = std::regex_replace(inp, std::regex("Convec  1 "), "");
  if (c.fitted) inp = std::regex_replace(inp, std::regex("\nEND\n"), "\nConvec  1 \nEND\n", std::regex_constants::format_first_only);
  std::ofstream(dir / "INP") << inp;
  const std::string prep = "cd '" + dir.string() + "' && '" RF_BIN_DIR "/tavinp/tavinp' > tavinp.out";
  if (std::system(prep.c_str()) != 0) {
    std::printf("%-5s preprocessor failed\n", c.label);
    return 0.0;
  }

  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    fs::current_path(dir);
    recio::open(units::kListing, "listing.txt");
    std::atexit([] {
      const tavrun::RunClock& k = tavrun::run_clock();
      std::FILE* out = std::fopen("clock.txt", "w");
      std::fprintf(out, "%.6f %.6f %.6f %.6f %.6f %.6f %.6f %ld %ld %ld %ld\n", k.properties, k.residual, k.jacobian,
                   k.integrator, k.output, k.restart, k.regrid, k.evaluations, k.jacobian_evaluations, k.returns,
                   k.decompositions);
      std::fclose(out);
    });
    tavrun::keep_temperature_table = !c.old_path;
    tavrun::run();
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  const double wall = seconds_since(t0);

  tavrun::RunClock k;
  std::ifstream(dir / "clock.txt") >> k.properties >> k.residual >> k.jacobian >> k.integrator >> k.output >>
      k.restart >> k.regrid >> k.evaluations >> k.jacobian_evaluations >> k.returns >> k.decompositions;
  const bool normal = slurp(dir / "listing.txt").find("CONGRATULATIONS: NORMAL END") != std::string::npos;
  const Flame f = last_step(dir / "fort.87");
  const double linalg = k.integrator - k.residual - k.jacobian;
  std::printf(
      "%-5s %4d pts %s  wall %6.3f s (%5.2f ref)  returns %5ld  f %6ld  f(Jac) %7ld  LU %5ld  "
      "split: properties %5.1f%%  residual %5.1f%%  Jacobian %5.1f%%  linear algebra %5.1f%%  output %4.1f%%  "
      "restart %4.1f%%  regrid %4.1f%%  memory %6.1f MB  S_L %.4f m/s  T_max %.1f K\n",
      c.label, f.points, normal ? "normal  " : "ABNORMAL", wall, wall / ref, k.returns, k.evaluations,
      k.jacobian_evaluations, k.decompositions, 100 * k.properties / wall, 100 * k.residual / wall,
      100 * k.jacobian / wall, 100 * linalg / wall, 100 * k.output / wall, 100 * k.restart / wall,
      100 * k.regrid / wall, static_cast<double>(use.ru_maxrss) / 1024.0, f.velocity, f.tmax);
  std::error_code ec;
  if (normal) fs::remove_all(dir, ec);
  return normal ? wall : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path example = argc > 1 ? fs::path(argv[1]) : fs::path(RF_SOURCE_DIR) / "examples" / "h2-air-flame";
  const double ref = reference_seconds();
  std::printf("reference: 1e6 x dgemv 53x53 = %.3f s; target: the 151-point flame within 1 s\n", ref);
  std::fflush(stdout);
  // Upwind terms up to 1,000 points (beyond the former fixed capacity of 301 points); the
  // fitted terms at the counts that give the grid limit within 0.1 %.
  const Case cases[] = {{"101", 101, 1},  {"151", 151, 1},  {"301", 301, 1}, {"1000", 1000, 1},
                        {"101f", 101, 1, false, true}, {"151f", 151, 1, false, true}};
  double t151 = 0.0;
  for (const Case& c : cases) {
    const double t = run_case(example, c, ref);
    if (c.points == 151) t151 = t;
    std::fflush(stdout);
  }
  // The same 151-point run with the temperature values computed at every evaluation.
  const double old = run_case(example, {"151o", 151, 1, true}, ref);
  if (t151 > 0.0 && old > 0.0) std::printf("151 points: old path / new path = %.2f\n", old / t151);
}
