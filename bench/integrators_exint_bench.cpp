// The extrapolation integrator on three stiff problems (Robertson to t = 1e5, Van der Pol with
// mu = 1e3, a 1-D Brusselator on 200 points) at RTOL 1e-4 and 1e-6: accepted and rejected
// steps, f evaluations, Jacobians, factorisations, wall time and the error against a
// tight-tolerance reference; the same figures for SUNDIALS CVODE (BDF, difference-quotient
// Jacobian) in the same run when its headers and library are installed (Debian package
// libsundials-dev), and the ratios EXINT/CVODE.
//
// Usage: bench_integrators_exint_bench [repeats]   (build with CMAKE_BUILD_TYPE=Release)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "integrators/exint.hpp"
#include "recio/recio.hpp"

#if __has_include(<cvode/cvode.h>) && __has_include(<dlfcn.h>)
// Set only if both the CVODE header and dlfcn.h are found. The headers give types and signatures
// alone, as the functions are looked up at run time, so a program built with them still starts
// where the library is absent.
#define HAVE_CVODE_HEADERS 1
#include <cvode/cvode.h>
#include <dlfcn.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_band.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_band.h>
#include <sunmatrix/sunmatrix_dense.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- problems

struct Problem {
  const char* name;
  int n;
  int ml, mu;  // band widths (dense when ml < 0)
  double tend;
  // One entry per component, so both must hold n values; scaled_error and the integrators index
  // them up to n.
  std::vector<double> y0, atol;
  void (*f)(double t, const double* y, double* f, int n);
};

void robertson(double, const double* y, double* f, int) {
  f[0] = -0.04 * y[0] + 1.0e4 * y[1] * y[2];
  f[2] = 3.0e7 * y[1] * y[1];
  // Built from the other two, so it must come last. The three derivatives then add up to zero and
  // y[0] + y[1] + y[2] keeps its starting value of 1.
  f[1] = -f[0] - f[2];
}

// Van der Pol with mu = 1e3 in the time scale t/mu: y2' = mu^2 ((1 - y1^2) y2 - y1).
void van_der_pol(double, const double* y, double* f, int) {
  const double mu2 = 1.0e6;
  f[0] = y[1];
  f[1] = mu2 * ((1.0 - y[0] * y[0]) * y[1] - y[0]);
}

// u' = 1 + u^2 v - 4u + u_xx/50, v' = 3u - u^2 v + v_xx/50, u = 1, v = 3 at both ends.
void brusselator(double, const double* y, double* f, int n) {
  // The state interleaves the two fields: y[2i] is u and y[2i+1] is v at interior point i. A
  // neighbour in the same field is thus two places away, which keeps the Jacobian within a band of
  // 2 on either side.
  const int np = n / 2;
  const double h = 1.0 / (np + 1);
  // Diffusion coefficient over the grid spacing squared: for n = 400, h = 1/201 and c = 0.02 * 201
  // * 201 = 808.02.
  const double c = (1.0 / 50.0) / (h * h);
  for (int i = 0; i < np; ++i) {
    const double u = y[2 * i], v = y[2 * i + 1];
    // The end points are not unknowns, so the first and last interior points take the fixed
    // boundary values instead of reading outside y.
    const double ul = i > 0 ? y[2 * i - 2] : 1.0, ur = i + 1 < np ? y[2 * i + 2] : 1.0;
    const double vl = i > 0 ? y[2 * i - 1] : 3.0, vr = i + 1 < np ? y[2 * i + 3] : 3.0;
    f[2 * i] = 1.0 + u * u * v - 4.0 * u + c * (ul - 2.0 * u + ur);
    f[2 * i + 1] = 3.0 * u - u * u * v + c * (vl - 2.0 * v + vr);
  }
}

std::vector<Problem> problems() {
  std::vector<Problem> p;
  // The second component stays below about 1e-4 throughout, so it needs a far smaller absolute
  // tolerance than the other two.
  p.push_back({"Robertson", 3, -1, -1, 1.0e5, {1.0, 0.0, 0.0}, {1.0e-8, 1.0e-14, 1.0e-6}, robertson});
  p.push_back({"Van der Pol, mu = 1e3, time t/mu", 2, -1, -1, 2.0, {2.0, -0.66}, {1.0e-6, 1.0e-6}, van_der_pol});
  Problem b{"Brusselator 200", 400, 2, 2, 10.0, {}, std::vector<double>(400, 1.0e-6), brusselator};
  b.y0.resize(400);
  for (int i = 0; i < 200; ++i) {
    // Point i lies at x = (i + 1)/201, so the sine vanishes at x = 0 and x = 1 and the start
    // agrees with the boundary value u = 1.
    b.y0[2 * i] = 1.0 + std::sin(2.0 * std::numbers::pi * (i + 1) / 201.0);
    b.y0[2 * i + 1] = 3.0;
  }
  p.push_back(b);
  return p;
}

// ---------------------------------------------------------------- figures

struct Figures {
  // Stays false unless the run reached tend; the other figures are then left at zero and y is
  // empty.
  bool ok = false;
  long steps = 0, rejected = 0, fevals = 0, jacobians = 0, factorisations = 0;
  double seconds = 0.0, error = 0.0;
  std::vector<double> y;
};

// Largest error scaled by max(|reference|, atol).
double scaled_error(const Problem& p, const std::vector<double>& y, const std::vector<double>& ref) {
  double e = 0.0;
  // The atol floor avoids a division by zero and keeps tiny components from dominating: with a
  // reference of 0 and atol 1e-6, an error of 1e-8 counts as 0.01.
  for (int i = 0; i < p.n; ++i) e = std::max(e, std::fabs(y[i] - ref[i]) / std::max(std::fabs(ref[i]), p.atol[i]));
  return e;
}

// ---------------------------------------------------------------- EXINT

const Problem* g_problem = nullptr;
// The callback reports through these file-scope variables. exint_run resets them at its start, so
// two runs must not overlap.
long g_evals = 0, g_jacobians = 0;
bool g_in_jacobian = false;

// Identity left-hand matrix in coordinate form with 1-based indices, so the system solved is plain
// y' = f.
void exint_left(int nzc, double* b, int* ir, int* ic) {
  for (int k = 0; k < nzc; ++k) {
    b[k] = 1.0;
    ir[k] = ic[k] = k + 1;
  }
}

void exint_right(int n, int, double t, const double* y, double* f, double*, int*, int*, double*, int*, int& ifcn,
                 int*) {
  ++g_evals;
  const bool differencing = ifcn == 1;
  // One Jacobian takes a series of difference evaluations, so only the change from ordinary to
  // differencing calls is counted: ifcn = 0, 1, 1, 1, 0, 1 gives two Jacobians. The flag must be
  // updated after this test.
  if (differencing && !g_in_jacobian) ++g_jacobians;
  g_in_jacobian = differencing;
  g_problem->f(t, y, f, n);
}

// One integration over [0, tend]: mode 0, then mode 2 until t reaches tend; a run longer than
// the integrator's step limit goes on as a new integration from where it stopped.
Figures exint_run(const Problem& p, double rtol, const std::vector<double>& atol, int print_level) {
  g_problem = &p;
  g_evals = g_jacobians = 0;
  g_in_jacobian = false;
  // y is a copy, so every repeat starts from the same p.y0. The real work space grows with n
  // squared: 840000 values for n = 400.
  std::vector<double> y = p.y0, yp(p.n, 0.0), rw(4 * static_cast<std::size_t>(p.n) * p.n + 200000);
  std::vector<int> iw(20 * p.n + 1000);
  double rpar[1] = {0.0};
  int ipar[1] = {0};
  int iopt[pub::kExintOptLen] = {};
  // Entry 2 selects banded (1) or dense (0) storage and the next two carry the widths; max turns
  // the -1 of a dense problem into 0.
  iopt[2] = p.ml < 0 ? 0 : 1;
  iopt[3] = std::max(p.ml, 0);
  iopt[4] = std::max(p.mu, 0);
  iopt[18] = 1;
  iopt[6] = print_level;
  double t = 0.0, h = 0.0, hmax = 1.0e10;
  Figures fig;
  long steps = 0, decomps = 0;
  int mode = 0;
  double h_last = 0.0;
  // A call may return before tend, hence the loop. If the bound on calls runs out first, the
  // result is reported as not ok.
  for (int calls = 0; calls < 10000000; ++calls) {
    pub::xexint(p.n, p.n, 0, exint_left, exint_right, nullptr, t, y.data(), yp.data(), p.tend, rtol, atol.data(),
                1.0, 1.0, hmax, h, iopt, static_cast<int>(rw.size()), rw.data(), static_cast<int>(iw.size()),
                iw.data(), mode, rpar, ipar);
    // iopt[6] takes the print level in and brings a status out, so both branches that carry on
    // after a negative status put the level back. Status -12 does not end the run: hmax is reset
    // and the integration goes on in mode 2.
    if (iopt[6] == -12) {
      iopt[6] = print_level;
      hmax = 1.0e10;
    } else if (iopt[6] == -2) {
      // The totals so far are put aside because the new integration counts afresh in iopt[7] and
      // iopt[9]; its own figures are added after the loop.
      steps += iopt[7] + 1;  // the step over the limit is taken but not counted
      decomps += iopt[9];
      iopt[6] = print_level;
      // The restart begins with the step size of the last good return. The continue below skips
      // the switch to mode 2, so the next call really starts in mode 1 with the current t and y.
      h = h_last;
      mode = 1;
      continue;
    } else if (iopt[6] < 0) {
      // Any other negative status is a failure, and fig goes back with ok still false.
      return fig;
    }
    mode = 2;
    h_last = h;
    // An exact comparison: the run is finished only when the integrator hands back tend itself,
    // not a value close to it.
    if (t == p.tend) break;
  }
  fig.ok = t == p.tend;
  fig.steps = steps + iopt[7];
  fig.factorisations = decomps + iopt[9];
  // Taken from the callback's counter, which runs on across restarts and includes the evaluations
  // spent on differencing.
  fig.fevals = g_evals;
  fig.jacobians = g_jacobians;
  fig.y = y;
  return fig;
}

// The integrator's listing (unit 6) goes to a scratch file, so that its messages (such as the
// step-limit message of the long reference runs) stay out of the table.
std::string scratch_listing() {
  return (std::filesystem::temp_directory_path() / "exint_bench_listing.txt").string();
}

// Rejected attempts, counted from the reduction lines of the monitor at print level 2.
long exint_rejections(const Problem& p, double rtol) {
  const std::string path = (std::filesystem::temp_directory_path() / "exint_bench_monitor.txt").string();
  // Unit 6 is lent to the monitor file for one extra run and then given back to the scratch
  // listing. It must be closed before the file is read, so that the whole listing has been
  // written.
  recio::close(6);
  recio::open(6, path, recio::OpenStatus::Replace);
  exint_run(p, rtol, p.atol, 2);
  recio::close(6);
  recio::open(6, scratch_listing(), recio::OpenStatus::Replace);
  std::ifstream in(path);
  std::string line;
  long k = 0;
  while (std::getline(in, line)) k += line.find(".REDUCTION, STEPSIZE REDUCTION FACTOR") != std::string::npos;
  std::filesystem::remove(path);
  return k;
}

Figures exint_figures(const Problem& p, double rtol, const std::vector<double>& ref, int repeats) {
  Figures fig;
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = Clock::now();
    // The time includes allocating the work arrays, just as the CVODE time includes creating and
    // freeing its objects.
    fig = exint_run(p, rtol, p.atol, 0);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  fig.seconds = best;
  // The rejection count needs a run that prints, so it is made after the timing. A failed run has
  // an empty y, which scaled_error could not index.
  if (fig.ok) {
    fig.rejected = exint_rejections(p, rtol);
    fig.error = scaled_error(p, fig.y, ref);
  }
  return fig;
}

// ---------------------------------------------------------------- CVODE

#ifdef HAVE_CVODE_HEADERS
// The CVODE entry points, looked up in the installed shared library at run time.
struct Cvode {
  // Stays open until the program ends, since the function pointers below point into this library.
  void* lib = nullptr;
  // decltype takes each signature from the installed header without referring to the function
  // itself, so nothing has to be linked.
  decltype(&SUNContext_Create) context_create = nullptr;
  decltype(&SUNContext_Free) context_free = nullptr;
  decltype(&N_VNew_Serial) new_vector = nullptr;
  decltype(&N_VGetArrayPointer) array = nullptr;
  decltype(&N_VDestroy) destroy_vector = nullptr;
  decltype(&SUNDenseMatrix) dense_matrix = nullptr;
  decltype(&SUNBandMatrix) band_matrix = nullptr;
  decltype(&SUNLinSol_Dense) dense_solver = nullptr;
  decltype(&SUNLinSol_Band) band_solver = nullptr;
  decltype(&SUNMatDestroy) destroy_matrix = nullptr;
  decltype(&SUNLinSolFree) free_solver = nullptr;
  decltype(&CVodeCreate) create = nullptr;
  decltype(&CVodeInit) init = nullptr;
  decltype(&CVodeSVtolerances) tolerances = nullptr;
  decltype(&CVodeSetLinearSolver) set_solver = nullptr;
  decltype(&CVodeSetUserData) set_user_data = nullptr;
  decltype(&CVodeSetMaxNumSteps) set_max_steps = nullptr;
  decltype(&CVode) solve = nullptr;
  decltype(&CVodeGetNumSteps) steps = nullptr;
  decltype(&CVodeGetNumRhsEvals) rhs_evals = nullptr;
  decltype(&CVodeGetNumLinRhsEvals) lin_rhs_evals = nullptr;
  decltype(&CVodeGetNumErrTestFails) error_fails = nullptr;
  decltype(&CVodeGetNumNonlinSolvConvFails) convergence_fails = nullptr;
  decltype(&CVodeGetNumJacEvals) jac_evals = nullptr;
  decltype(&CVodeGetNumLinSolvSetups) setups = nullptr;
  decltype(&CVodeFree) free_memory = nullptr;

  template <class F>
  bool find(F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    return fn != nullptr;
  }
  // All or nothing: the first missing symbol makes it return false and main leaves the comparison
  // out. RTLD_NOW makes unresolved references show up here and not in the middle of a run.
  bool load() {
    for (const char* soname : {"libsundials_cvode.so.6", "libsundials_cvode.so"}) {
      lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
      if (lib) break;
    }
    if (!lib) return false;
    // dlsym also searches the libraries that the opened one depends on, so the vector, matrix and
    // solver functions can be found through the same handle.
    return find(context_create, "SUNContext_Create") && find(context_free, "SUNContext_Free") &&
           find(new_vector, "N_VNew_Serial") && find(array, "N_VGetArrayPointer") &&
           find(destroy_vector, "N_VDestroy") && find(dense_matrix, "SUNDenseMatrix") &&
           find(band_matrix, "SUNBandMatrix") && find(dense_solver, "SUNLinSol_Dense") &&
           find(band_solver, "SUNLinSol_Band") && find(destroy_matrix, "SUNMatDestroy") &&
           find(free_solver, "SUNLinSolFree") && find(create, "CVodeCreate") && find(init, "CVodeInit") &&
           find(tolerances, "CVodeSVtolerances") && find(set_solver, "CVodeSetLinearSolver") &&
           find(set_user_data, "CVodeSetUserData") && find(set_max_steps, "CVodeSetMaxNumSteps") &&
           find(solve, "CVode") && find(steps, "CVodeGetNumSteps") && find(rhs_evals, "CVodeGetNumRhsEvals") &&
           find(lin_rhs_evals, "CVodeGetNumLinRhsEvals") && find(error_fails, "CVodeGetNumErrTestFails") &&
           find(convergence_fails, "CVodeGetNumNonlinSolvConvFails") && find(jac_evals, "CVodeGetNumJacEvals") &&
           find(setups, "CVodeGetNumLinSolvSetups") && find(free_memory, "CVodeFree");
  }
};
Cvode g_cvode;

int cvode_rhs(sunrealtype t, N_Vector y, N_Vector ydot, void* user) {
  // The pointer registered with set_user_data in cvode_run; the problem must outlive the solve.
  const Problem* p = static_cast<const Problem*>(user);
  p->f(t, g_cvode.array(y), g_cvode.array(ydot), p->n);
  return 0;
}

Figures cvode_run(const Problem& p, double rtol, const std::vector<double>& atol) {
  Cvode& cv = g_cvode;
  Figures fig;
  SUNContext ctx = nullptr;
  if (cv.context_create(nullptr, &ctx) != 0) return fig;
  N_Vector y = cv.new_vector(p.n, ctx);
  N_Vector tol = cv.new_vector(p.n, ctx);
  std::copy(p.y0.begin(), p.y0.end(), cv.array(y));
  std::copy(atol.begin(), atol.end(), cv.array(tol));
  void* mem = cv.create(CV_BDF, ctx);
  const bool dense = p.ml < 0;
  // The band constructor takes the upper width before the lower one, the reverse of the order in
  // Problem.
  SUNMatrix a = dense ? cv.dense_matrix(p.n, p.n, ctx) : cv.band_matrix(p.n, p.mu, p.ml, ctx);
  SUNLinearSolver ls = dense ? cv.dense_solver(y, a, ctx) : cv.band_solver(y, a, ctx);
  sunrealtype t = 0.0;
  // The chain stops at the first call that fails. init must come first, as the later calls act on
  // an initialised integrator. The step limit is raised because CVODE's default of 500 is too low
  // for long runs.
  bool ok = cv.init(mem, cvode_rhs, 0.0, y) == 0 && cv.tolerances(mem, rtol, tol) == 0 &&
            cv.set_solver(mem, ls, a) == 0 && cv.set_user_data(mem, const_cast<Problem*>(&p)) == 0 &&
            cv.set_max_steps(mem, 10000000) == 0;
  // CV_NORMAL steps past tend and interpolates y back to it. Negative returns are errors; positive
  // ones are warnings or other successful ends.
  ok = ok && cv.solve(mem, p.tend, y, &t, CV_NORMAL) >= 0;
  if (ok) {
    long steps = 0, nfe = 0, nfels = 0, etf = 0, ncf = 0, nje = 0, nsetups = 0;
    cv.steps(mem, &steps);
    cv.rhs_evals(mem, &nfe);
    cv.lin_rhs_evals(mem, &nfels);
    cv.error_fails(mem, &etf);
    cv.convergence_fails(mem, &ncf);
    cv.jac_evals(mem, &nje);
    cv.setups(mem, &nsetups);
    fig.ok = true;
    fig.steps = steps;
    // Both kinds of failure make CVODE repeat a step: 12 error test failures and 3 convergence
    // failures give 15.
    fig.rejected = etf + ncf;
    // CVODE counts the evaluations for its difference-quotient Jacobian separately; they are added
    // to match the EXINT counter, which sees both.
    fig.fevals = nfe + nfels;
    fig.jacobians = nje;
    // With a direct solver each setup factorises the Newton matrix, so setups are the counterpart
    // of EXINT's decompositions.
    fig.factorisations = nsetups;
    // Copied out now, because the vector is destroyed below.
    fig.y.assign(cv.array(y), cv.array(y) + p.n);
  }
  // Also reached after a failed call. The integrator goes first, as it refers to the other
  // objects, and the context last, as they were all created in it.
  cv.free_memory(&mem);
  cv.free_solver(ls);
  cv.destroy_matrix(a);
  cv.destroy_vector(y);
  cv.destroy_vector(tol);
  cv.context_free(&ctx);
  return fig;
}

Figures cvode_figures(const Problem& p, double rtol, const std::vector<double>& ref, int repeats) {
  Figures fig;
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = Clock::now();
    fig = cvode_run(p, rtol, p.atol);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  fig.seconds = best;
  if (fig.ok) fig.error = scaled_error(p, fig.y, ref);
  return fig;
}
#endif

// ---------------------------------------------------------------- table

void row(const char* who, const Figures& f) {
  if (!f.ok) {
    std::printf("  %-6s  failed\n", who);
    return;
  }
  std::printf("  %-6s %7ld %6ld %9ld %6ld %7ld %10.4f %10.2e\n", who, f.steps, f.rejected, f.fevals, f.jacobians,
              f.factorisations, f.seconds, f.error);
}

#ifdef HAVE_CVODE_HEADERS
// Returns 0 when the divisor is zero, so a count of zero does not print as infinity; 300 steps
// against 1200 give 0.25.
double ratio(double a, double b) { return b > 0.0 ? a / b : 0.0; }
#endif

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, and max raises that to one run, so the best time is
  // always a measured one.
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  bool have_cvode = false;
#ifdef HAVE_CVODE_HEADERS
  have_cvode = g_cvode.load();
#endif
  if (!have_cvode) std::printf("CVODE (libsundials-dev) not available: the comparison is skipped.\n");
  std::printf("Best wall time of %d runs; error = max |y - ref| / max(|ref|, atol) at the end point.\n", repeats);
  std::fflush(stdout);
  recio::open(6, scratch_listing(), recio::OpenStatus::Replace);

  for (const Problem& p : problems()) {
    // Reference: the integrator itself at a tight tolerance (and CVODE's, when present).
    std::vector<double> tight_atol(p.atol);
    for (double& a : tight_atol) a *= 1.0e-3;
    // This one solution is the yardstick for both integrators. Its absolute tolerances are a
    // thousandth of the problem's, for example 1e-9 for 1e-6.
    const Figures ref = exint_run(p, 1.0e-11, tight_atol, 0);
    std::printf("\n%s (n = %d, t = 0 .. %g, %s)\n", p.name, p.n, p.tend, p.ml < 0 ? "dense" : "band, ML = MU = 2");
    if (!ref.ok) {
      std::printf("  reference run failed\n");
      continue;
    }
#ifdef HAVE_CVODE_HEADERS
    if (have_cvode) {
      const Figures cref = cvode_run(p, 1.0e-11, tight_atol);
      // How far two independent methods disagree shows down to what level the errors in the table
      // mean anything.
      if (cref.ok) std::printf("  references EXINT/CVODE differ by %.2e\n", scaled_error(p, cref.y, ref.y));
    }
#endif
    for (double rtol : {1.0e-4, 1.0e-6}) {
      std::printf("  RTOL %.0e   steps reject    f-evals   jacs  decomp   time (s)      error\n", rtol);
      const Figures ex = exint_figures(p, rtol, ref.y, repeats);
      row("EXINT", ex);
#ifdef HAVE_CVODE_HEADERS
      if (have_cvode) {
        const Figures cv = cvode_figures(p, rtol, ref.y, repeats);
        row("CVODE", cv);
        // Ratios need two finished runs. The rejection column stays blank in this row.
        if (ex.ok && cv.ok) {
          std::printf("  ratio  %7.2f %6s %9.2f %6.2f %7.2f %10.2f %10.2g\n", ratio(ex.steps, cv.steps), "",
                      ratio(ex.fevals, cv.fevals), ratio(ex.jacobians, cv.jacobians),
                      ratio(ex.factorisations, cv.factorisations), ratio(ex.seconds, cv.seconds),
                      ratio(ex.error, cv.error));
        }
      }
#endif
    }
  }
  recio::close(6);
  std::filesystem::remove(scratch_listing());
  return 0;
}
