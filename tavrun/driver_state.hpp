// The driver's state and the routines its parts share: the start-up (start_up.cpp), the time
// loop (time_loop.cpp) and the rest of the run (driver.cpp).
#pragma once

#include <array>
#include <chrono>
#include <span>
#include <vector>

#include "blocks/blocks_driver.hpp"
#include "integration.hpp"

namespace tavrun::drive {

// The driver's state: counts, the full and the integration state, time control and the
// integrators' controls.
struct Driver {
  int nspec = 0, nspecp = 0, nsspec = 0, ngdes = 0, ngridp_in = 0, ngrid = 0, ngridp = 0;
  int npde = 0, nf = 0, ndifgas = 0, bflag = 0, npdep = 0, nfp = 0, ndifdrop = 0, ndifp = 0;
  int npdei = 0, nsr = 2, nsi = 0, nso = 0, ndifg = 0;
  int neqp = 0, neqg = 0, neq = 0, ngridin = 0, ml = 0, mu = 0, nzc = 0, nzv = 0, nout = 0;
  std::vector<double> y, yp, yi, ypi, atol, flux;
  std::vector<int> iwres;
  double t = 0.0, dt = 0.0, tout = 0.0, loopf = 1.0;
  bool negative_tend = false, restart_used = false, state_ready = false;
  // Returns in a row whose steps did not move the time on, and whether the integration has started
  // afresh since the last run of steps of normal length.
  int short_steps = 0, normal_steps = 0;
  bool started_afresh = false;
  // Outputs of the negative end time interpolated within the steps instead of stops of the
  // integrator (DenseOut 1), and the integration state of the return kept meanwhile.
  bool interpolated = false;
  std::vector<double> kept_y, kept_yp;
  Integration integration;
  int toggle = 0;
  double maxres = 0.0;
  int imaxres = 0;
  int chv = 1;  // conversion mode between the full and the integration state
  int ngmax = MNGRI;  // grid capacity of the run
  long long neqmax = 0;  // equations the state arrays hold

  double* at(std::vector<double>& v, int pos) { return v.data() + (pos - 1); }
  // The system the integration advances: the integration state and its sizes.
  IntegrationSystem system() { return {neq, nzc, nzv, ml, mu, ngrid, npdei, nsi, yi.data(), ypi.data(), atol.data()}; }

  // Wall time of the last write-out of the files rewritten whole; whether the restart block
  // holds the latest return, and whether the full state still is that return's (no regrid or
  // switch-off since).
  std::chrono::steady_clock::time_point rewritten{};
  bool restart_current = false;
  bool full_is_return = false;
};

extern Driver d;

std::span<const int> info_span();
// Output of the full state (tqrout) and the write-out of the files the front end follows.
void call_output(int first, int last);
void write_restart();
void write_out_files();
void last_output();
void evaluate_full();
void convert(int mode);
void check_capacity();
int step_limit();
void refuse_unavailable();
void refuse_held_flame_without_profile();
void size_work();
void size_state();
void max_rate();
void integration_to_full();
void fix_point();
void consistent_values(int* ipar = bparm.ipar.data());
void consistent_start_values();
void consistent_again(double t);
void consistent_again();
void consistent_after_source();
double source_end();
[[noreturn]] void finish();
void paroff();

// The parts of the run: start_up.cpp (start_up, first_pass) and time_loop.cpp.
void start_up();
void first_pass();
void time_loop();
bool outputs_interpolated();

}  // namespace tavrun::drive
