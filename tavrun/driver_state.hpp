// The driver's state and the routines its parts share: the start-up (start_up.cpp), the time
// loop (time_loop.cpp) and the rest of the run (driver.cpp).
#pragma once

#include <array>
#include <chrono>
#include <span>
#include <vector>

#include "blocks/blocks_driver.hpp"
#include "blocks/run_plan.hpp"
#include "grid_estimate.hpp"
#include "integration.hpp"

namespace tavrun::drive {

// The driver's state by stage. What start-up produces: the counts and sizes of the system (a
// regrid, a grid of the grid error's estimate and the droplet's switch-off set them anew).
struct Sizes {
  int nspec = 0, nspecp = 0, nsspec = 0, ngdes = 0, ngridp_in = 0, ngrid = 0, ngridp = 0;
  int npde = 0, nf = 0, ndifgas = 0, bflag = 0, npdep = 0, nfp = 0, ndifdrop = 0, ndifp = 0;
  int npdei = 0, nsr = 2, nsi = 0, nso = 0, ndifg = 0;
  int neqp = 0, neqg = 0, neq = 0, ngridin = 0, ml = 0, mu = 0, nzc = 0, nzv = 0;
  int chv = 1;  // conversion mode between the full and the integration state
  int ngmax = MNGRI;  // grid capacity of the run
  long long neqmax = 0;  // equations the state arrays hold
};

// The state of the run: the full state (y, yp), the integration state (yi, ypi) with the
// absolute tolerances, the droplet residual's work and the time reached.
struct State {
  std::vector<double> y, yp, yi, ypi, atol, flux;
  std::vector<int> iwres;
  double t = 0.0;
};

// What the time loop owns: the output interval and the next output time, the integration and the
// watch of its returns.
struct Loop {
  double dt = 0.0, tout = 0.0, loopf = 1.0;
  // End time of the round under way (settle rounds, rounds of an asked grid error; 0 before the
  // rounds); TEND stays as asked.
  double settle_end = 0.0;
  bool negative_tend = false, restart_used = false;
  // Returns in a row whose steps did not move the time on, and whether the integration has started
  // afresh since the last run of steps of normal length.
  int short_steps = 0, normal_steps = 0;
  bool started_afresh = false;
  // Outputs of the negative end time interpolated within the steps instead of stops of the
  // integrator (DenseOut 1), and the integration state of the return kept meanwhile.
  bool interpolated = false;
  std::vector<double> kept_y, kept_yp;
  Integration integration;
  // The time loop's own counters, kept here so that a run goes on from any of its passes: step-size
  // reductions in a row, regrids in a row after steps that did not advance the time, the settle
  // rounds made (GridKeep 2) and the span they take their share of.
  int reductions = 0, stalled = 0, settle_rounds = 0;
  double settle_span = 0.0;
  // The rounds of an asked grid error made before the time loop under way (0: the run's own time
  // loop), and whether the time loop goes on from a stored state with its counters as they stand.
  int asked_rounds = 0;
  bool resumed = false;
  // The most points the rounds take (from the points first asked), and the steady results of the
  // round before, for the observed order of the next estimate.
  int asked_cap = 0;
  EarlierGrid earlier;
  // The time at the start of the pass under way, and whether a run gone on from its stored state
  // makes the rest of a pass that switched the droplet off first (the state kept before its output).
  double pass_start = 0.0;
  bool switch_off_rest = false;
};

// What the outputs read and write: the returns since the last output, the alternation of the
// profile files, the largest rate and its component; the wall time of the last write-out of the
// files rewritten whole, whether the restart block holds the latest return, whether the full
// state still is that return's (no regrid or switch-off since), and whether a state exists to write.
struct Outputs {
  int nout = 0;
  int toggle = 0;
  double maxres = 0.0;
  int imaxres = 0;
  std::chrono::steady_clock::time_point rewritten{};
  bool restart_current = false;
  bool full_is_return = false;
  bool state_ready = false;
  // Outputs made since the run's start (a run gone on from its stored state counts those before),
  // and the profile blocks of the run file through the latest one (Store 1).
  long calls = 0;
  int blocks = 0;
  // A run that goes on from its stored state makes its outputs up to this one again without
  // writing them (0: none).
  long replay_until = 0;
  // The largest |sum of the mass fractions - 1| of a gas point at the outputs, its time and point.
  double sum_defect = 0.0, sum_defect_time = 0.0;
  int sum_defect_point = 0;
};

// The state of a run's system as the integrators take it: the integration state and its sizes.
IntegrationSystem system_of(const Sizes& n, State& s);
// Position pos (from 1) of a state array.
inline double* at(std::vector<double>& v, int pos) { return v.data() + (pos - 1); }

// The option array INFO as a span.
std::span<const int> info_span();
// The largest defect of the sum of the mass fractions over the gas points of the full state into
// the outputs' record of it.
void note_sum_defect(const Sizes& n, const State& s, Outputs& out);
// Output of the full state (tqrout) and the write-out of the files the front end follows.
void call_output(const Sizes& n, State& s, Outputs& out, int first, int last);
// Output number `call` falls within the outputs that a run gone on from its stored state makes
// again without writing them.
bool made_again(const Outputs& out, long call);
// The restart block of the latest return, unless it is on disk.
void write_restart(const Sizes& n, State& s, Outputs& out);
// The files rewritten whole and those that grow unwatched to disk.
void write_out_files(const Sizes& n, State& s, Outputs& out);
// The last output of a run that ends abnormally (the hook tqrend calls): the only routine besides
// the run itself that reaches the run's one driver state.
void last_output();
// The residual of the gas phase at the full state; f goes into the full time derivatives.
void evaluate_full(const Sizes& n, State& s);
// Copy between the full state and the integration state (tqrchv), mode as tqrchv takes it.
void convert(const Sizes& n, State& s, int mode);
// The equation count against the room of the state arrays; beyond it the run ends.
void check_capacity(const Sizes& n);
// Accepted steps of one integration of the extrapolation integrator.
int step_limit(const Loop& loop);
// Ends the run when its options ask for equations this solver does not provide.
void refuse_unavailable();
// Ends a counterflow whose flame position holds J without the profile of a flame.
void refuse_held_flame_without_profile();
// Makes the integrators' work space hold the current grid.
void size_work(const Sizes& n);
// The sizes, the work space and the integrators' controls for the grid just put in place (a
// regrid, a grid of the estimate of the grid error).
void controls_for_new_grid(Sizes& n, State& s, Loop& loop);
// The grid capacity of the run, the grid blocks and the state arrays for it (memory claimed first).
void size_state(Sizes& n, State& s);
// The largest |y'/y| of the integration state and its component.
void max_rate(const Sizes& n, const State& s, Outputs& out);
// The droplet block and the sensitivities of the integration state into the full state.
void integration_to_full(const Sizes& n, State& s);
// The fixing point of the coordinates (fixibo).
void fix_point(const Sizes& n, State& s);
// Consistent values at time s.t, the residual called with the integrator parameters ipar.
void consistent_values(const Sizes& n, State& s, int* ipar = bparm.ipar.data());
// Consistent values at the start (a counterflow with fitted convection from upwind values first).
void consistent_start_values(const Sizes& n, State& s);
// The algebraic part made consistent again at time t (or s.t), the integrators' words kept.
void consistent_again(const Sizes& n, State& s, Loop& loop, double t);
void consistent_again(const Sizes& n, State& s, Loop& loop);
// Time just past the end of the artificial source, or a negative value without one.
double source_end();
// Analysis of the stored profiles, the estimate of a steady run's grid error and the normal end
// (an asked grid error not met: its own status after the outputs).
[[noreturn]] void finish(const RunPlan& plan, Sizes& n, State& s, Loop& loop, Outputs& out,
                         const AskedAccuracy& asked = {});
// The end of a run with `status` after its outputs and its grid error: the run file says that the
// run has ended (Store 1); a status other than 0 ends the program here.
[[noreturn]] void end_of_run(const Outputs& out, recio::ExitStatus status);
// Switch-off of the droplet interior: the run goes on without droplet on the same gas grid.
void paroff(Sizes& n, State& s, Loop& loop, Outputs& out);

// Start-up (start_up.cpp): input, layout, sizes, the start profile or the restart block.
// It produces the sizes and the start state, sets the loop's rounding factor and readies the outputs.
void start_up(Sizes& n, State& s, Loop& loop, Outputs& out);
// The first pass at the start time: output interval, integrator set-up, consistent values.
// It sets the conversion mode, the loop's first controls and the output counters.
void first_pass(const RunPlan& plan, Sizes& n, State& s, Loop& loop, Outputs& out);
// End time that the time loop's stop test sets (the stop temperature or mass fraction reached).
inline constexpr double kStopTime = 1.0e-20;
// The time loop (time_loop.cpp) up to the end time, as the plan asks.
// It sets the sizes anew (regrids, the droplet's switch-off), advances the state, owns the loop's
// controls and counts the outputs.
void time_loop(const RunPlan& plan, Sizes& n, State& s, Loop& loop, Outputs& out);
// Whether the outputs fall at the asked times by interpolation within the steps.
bool outputs_interpolated(const RunPlan& plan, const Loop& loop);

}  // namespace tavrun::drive
