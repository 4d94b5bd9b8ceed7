// The start of a run: input, layout, sizes, the start profile or the restart block, and the first
// pass that makes the start values consistent.
#include "driver.hpp"
#include "driver_state.hpp"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_grid.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_manifold.hpp"
#include "blocks/blocks_residual.hpp"
#include "linalg/machine.hpp"
#include "linalg/vecutil.hpp"
#include "start/pariva.hpp"
#include "physchem/blocks.hpp"
#include "physchem/runfile.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "start/setloc.hpp"
#include "start/setpar.hpp"
#include "equations/point_workers.hpp"
#include "tqrchv.hpp"
#include "blocks/tqrend.hpp"
#include "grid_error.hpp"
#include "start/tqrinp.hpp"
#include "start/tqriva.hpp"
#include "output/tqrout.hpp"
#include "equations/tqrpdp.hpp"
#include "run_state.hpp"

namespace tavrun::drive {

namespace {

// The start-up's parts of the driver's state: the sizes and the state it produces, the loop's
// controls and the outputs' counters it sets.
struct Stage {
  Sizes& n;
  State& s;
  Loop& loop;
  Outputs& out;
  int blocks_in_file = 0;  // the complete profile blocks of the run file at a restart

  // Capacities, the banner, the run file read and checked, the threads of the run.
  void read_input() {
    // 1. Capacities and clearing.
    set_capacities();
    pub::nouflo();
    loop.loopf = 1.0 - pub::dround();

    // 2. Banner.
    recio::write(units::kListing,
                 "(1H1,/,1X,79('*'),/,1X,4('*'),5X,'   PROGRAM TAVRUN  (VERSION OF 30/04/1997)                   ',5X,"
                 "4('*'),/,1X,79('*'))");

    // 3. Input: a run file that is not a file (a pipe would hold the run) is refused at once.
    std::error_code ec;
    const std::string run_file = recio::unit_file(units::kRunFile);
    const std::filesystem::file_status kind = std::filesystem::status(run_file, ec);
    if (!ec && std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
      recio::write(units::kListing, "(' ',A,' IS NOT A REGULAR FILE: THE RUN READS ITS RECORDS')", run_file);
      abnormal_end(recio::kExitRefused);
    }
    int iflag = 0;
    tqrinp(n.nspec, n.nspecp, n.nsspec, n.ngdes, n.ngridp_in, iflag);
    if (iflag != 1) abnormal_end(recio::kExitRefused);
    refuse_unavailable();
    // Threads as the work of the run asks for them, waiting as the machine allows.
    set_point_threads(run_threads(n.ngdes, n.nspec));
    if (const std::string v = untaken_threads_value(); !v.empty())
      recio::write(units::kListing, "(' TAVRUN_THREADS = ',A,' NOT TAKEN (A WHOLE NUMBER FROM 1 TO',I3,'):',I3,' THREAD(S) USED')",
                   v, kMaxThreads, point_threads());
    fit_waiting();
  }

  // Reduced chemistry: the manifold table; the layout of the variables per point.
  void lay_out() {
    // 4. Reduced chemistry: the manifold table; 5. layout.
    n.nsr = 2;
    bnsr(1) = 2;
    if (run_plan().residual.reduced) {
      int ldc = 0;
      redtab(n.nspec, bnele, bparm.ipar.data(), bcmat.w.data(), ldc, n.nsr);
    }
    setloc(info_span(), n.nspec, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU), locs(Locs::kT),
           locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies), locs(Locs::kNpdeg),
           std::span<int>(vardef.w), n.npde, n.nf, n.ndifgas, n.bflag, std::span<std::string>(bpsym.names),
           units::kListing);
    if (run_plan().flow.droplet()) {
      setlop(info_span(), n.nspecp, locsp(Locsp::kR), locsp(Locsp::kP), locsp(Locsp::kRho), locsp(Locsp::kV),
             locsp(Locsp::kMdrop), locsp(Locsp::kRhovd), locsp(Locsp::kPeclet), locsp(Locsp::kT), locsp(Locsp::kSpecies),
             locsp(Locsp::kNpdegp), std::span<int>(locsp.w.data() + 10, MNPDE), n.npdep, n.nfp, n.ndifdrop,
             std::span<std::string>(bpsym.names.data() + 8, 8));
    }
    n.ndifp = n.npdep > 0 ? n.nspecp + 1 : 0;
  }

  // The option listing and the sensitivity control words.
  void list_options() {
    const auto& info = binfo;
    // 6. Option listing.
    const std::string rule(47, '=');
    recio::write_list(units::kListing, rule);
    for (int k = 1; k <= 60; ++k) recio::write_list(units::kListing, "INFORM( ", k, " ) = ", info(k));
    recio::write_list(units::kListing, rule);
    for (const std::string& line : plan_words(run_plan())) recio::write(units::kListing, "(A)", line);

    // 7. Sensitivity control words.
    bsens(Bsens::kFixed9) = 1;
    bsens(Bsens::kNmult) = 0;
    bsens(Bsens::kFixed4) = 0;
    bsens(Bsens::kFixed5) = 0;
    bsens(Bsens::kMultStart) = 1;
    bsens(Bsens::kFixed7) = 1;
    bsens(Bsens::kMultFirst) = 0;
  }

  // The variable that fixes the coordinates.
  void fixing_variable(int npdeg) {
    const auto& info = binfo;
    // 8. Coordinate fixing.
    if (info(Binfo::kFix) == pub::fix::kTemperature) {
      bfix.ifix = locs(Locs::kT);
      recio::write_list(units::kListing, " Temperature used for fixing the coordinates");
      if (run_plan().flow.enthalpy) {
        recio::write_list(units::kListing, " H not allowed for fixing the coordinates");
        refuse_combination("THE TEMPERATURE (Fix -1) FIXES THE COORDINATES ONLY IN THE TEMPERATURE FORM (Energy 0 OR 1)",
                           {{pub::option::kFix, info(Binfo::kFix)}, {pub::option::kEnergy, info(Binfo::kEnergy)}});
      }
    } else {
      const int k = std::max(info(Binfo::kFix), 1);
      bfix.ifix = npdeg + k;
      if (run_plan().flow.fixed_coordinates || run_plan().flow.free_flame()) {
        recio::write_list(units::kListing, " Species ", pub::bnsymb(k), " used for fixing the coordinates");
      }
    }
  }

  // The counts per point of the state the integrator advances.
  void integrated_counts(int npdeg) {
    // 9. Integrated per-point counts.
    n.npdei = n.npde;
    n.ndifg = npdeg - n.nf + n.nspec;
    if (run_plan().residual.manifold) {
      n.npdei = npdeg + n.nsr;
      n.ndifg = npdeg - n.nf + n.nsr;
      bfix.ifix = npdeg + 1;
    }
    n.nsi = bnreacs(Bnreacs::kNsi);
    n.nso = bnreacs(Bnreacs::kNso);
  }

  // Whether the run ends at once: it analyses the stored profiles only, or starts at the end time or
  // past it (unless the rounds of GridKeep 2 go on from there).
  bool ends_at_once() {
    if (run_plan().analysis.mechanism == pub::mechan::kStoredOnly) return true;
    return s.t >= std::fabs(btime(Btime::kTend)) && !run_plan().grid.settle && !run_plan().accuracy.applies;
  }

  // The profile block the run goes on from, when there is a whole one: the block of the run's own
  // state (`stored`) when there is one, else the last one. A run that has ended says so and ends
  // with its status, its files as they stand.
  bool restart_block_read(StoredState& stored) {
    s.t = 0.0;
    int found = 0;
    posit(1, units::kRunFile, found);
    int status = found;  // tqrin2 clears it when the block ends early
    if (found != 0) {
      const std::vector<StoredBlock> blocks = blocks_in_time_order();
      stored = stored_state(blocks, input_fingerprint());
      // Blocks after the state's (stored before the run stopped, its state not yet) go: the run
      // goes on as if it had stopped right after the state's block.
      // A block the list does not hold (a profile put in by hand, cut within its head) is found
      // as the last one.
      const std::size_t named = stored.found ? static_cast<std::size_t>(stored.block) : blocks.size();
      const StoredBlock* from = named > 0 ? &blocks[named - 1] : nullptr;
      blocks_in_file = static_cast<int>(named);
      if (stored.ended && from != nullptr) has_ended(stored, from->time);
      own_blocks(stored.found);
      if (from != nullptr) position_at(units::kRunFile, from->start);
      else posit(1, units::kRunFile, found);
      n.ngrid = n.ngdes;
      tqrin2(n.npde, n.nspec, 0, n.ngrid, s.t, n.npdep, n.ngridp, s.y, s.yp, status);
      if (status >= 1) {
        restart_time(s.t, from != nullptr ? from->start : kLastBlock);
        // The blocks before it stay, with their steps of "fort.87": block n of the run file stays
        // output step n of the result table; the block itself too when the run goes on from its
        // state. Otherwise the block is read again and its output replaces it.
        earlier_steps(n.npde, n.nspec, n.ngdes, n.npdep, s.y.size(), blocks,
                      stored.found ? named : std::max<std::size_t>(named, 1) - 1);
        if (stored.found) {
          position_at(units::kRunFile, from->end + 1);
          return true;
        }
        posit(1, units::kRunFile, found);
        n.ngrid = n.ngdes;
        tqrin2(n.npde, n.nspec, 0, n.ngrid, s.t, n.npdep, n.ngridp, s.y, s.yp, status);
      }
    }
    return found != 0 && status >= 1;
  }

  // A run file whose last block (at time t) is followed by the line of its run's end: the run has
  // ended.
  [[noreturn]] void has_ended(const StoredState& stored, double t) {
    recio::write(units::kListing,
                 "(' THE RUN IN THIS FOLDER HAS ENDED AT TIME',1PE16.8,' S (OUTPUT',I8,', EXIT STATUS',I3,'):',"
                 "' ITS FILES STAND AS THEY ARE')",
                 t, stored.call, stored.status);
    // The status the stored run ended with, as it stands in the run file.
    if (stored.status != recio::kExitNormal) recio::stop(static_cast<recio::ExitStatus>(stored.status));
    recio::write(units::kListing, "(1X,79('*'))");
    recio::write(units::kListing, "(1X,23('*'),' CONGRATULATIONS: NORMAL END ',23('*'))");
    recio::write(units::kListing, "(1X,79('*'))");
    recio::stop(recio::kExitNormal);
  }

  // The run goes on from its own state stored with the last block: from the start (the first pass
  // made again) or from a pass of its time loop, put back after the sizes are set.
  void go_on_from_state(const StoredState& stored) {
    out.replay_until = stored.call;
    recio::write(units::kListing,
                 "(' THE RUN GOES ON FROM ITS STATE STORED WITH OUTPUT',I8,' AT TIME',1PE16.8,' S: THE OUTPUTS UP',"
                 "' TO IT ARE MADE AGAIN, NOT WRITTEN')",
                 stored.call, s.t);
    if (stored.moment == Moment::kStart) {
      new_start(false);
      return;
    }
    out.state_ready = true;
    set_last_output(last_output);
  }

  // The run goes on from the block read.
  void go_on_from_block() {
    const auto& info = binfo;
    int found = 0;
    // The output of the state read replaces the block just read; so does the first output of
    // the first pass, which starts the result table again after the earlier steps. A run that
    // ends at once appends its last output after it.
    const bool at_once = ends_at_once();
    posit(1, units::kRunFile, found);
    // The output of the block read takes the place of the block; the run stores no state of its own
    // until its time loop starts.
    out.blocks = blocks_in_file - 1;
    keep_none();
    n.neqp = n.npdep * n.ngridp;
    locs(Locs::kInnerSurf) = n.neqp + 1;
    locs(Locs::kGas) = locs(Locs::kInnerSurf) + n.nsi;
    locs(Locs::kOuterSurf) =
        boundary_kind(info, Binfo::kWOuter).unknowns ? locs(Locs::kGas) + n.ngrid * n.npdei : locs(Locs::kGas);
    out.state_ready = true;
    set_last_output(last_output);
    call_output(n, s, out, 1, 0);
    if (!at_once) {
      posit(1, units::kRunFile, found);
      --out.blocks;
    }
  }

  // A new calculation: the start profiles of the droplet and the gas, the surface values. `anew`:
  // the result table and the profile blocks start again (not so for a run that makes its first
  // pass again to go on from its stored state).
  void new_start(bool anew = true) {
    const auto& info = binfo;
    int found = 0;
    // A block that ends early leaves no trace: the new calculation starts at T0 on its own grid.
    s.t = 0.0;
    if (anew) {
      output_state().kept = 0;
      recio::write(units::kListing, "('  NO INITIAL PROFILE AVAILABLE, NEW CALCULATION STARTED')");
      posit(-1, units::kRunFile, found);
    }
    keep_start();
    if (n.npdep != 0) {
      pariva(n.ngridp_in, n.nspecp, n.npdep, n.ngridp, s.y.data(), s.yp.data());
      n.neqp = n.npdep * n.ngridp;
    }
    locs(Locs::kInnerSurf) = n.neqp + 1;
    locs(Locs::kGas) = locs(Locs::kInnerSurf) + n.nsi;
    if (info(Binfo::kProfile) == pub::profiles::kTwoStream) {
      spliva(n.ngdes, n.nspec, bnele, n.npde, n.ngrid, at(s.y, locs(Locs::kGas)), at(s.yp, locs(Locs::kGas)),
             bwork.rwork.data(), bparm.rpar.data(), bparm.ipar.data());
    } else {
      refuse_held_flame_without_profile();
      tqriva(n.ngdes, n.nspec, bnele, n.npde, n.ngrid, at(s.y, locs(Locs::kGas)), at(s.yp, locs(Locs::kGas)),
             bwork.rwork.data(), bparm.rpar.data(), bparm.ipar.data());
    }
    locs(Locs::kOuterSurf) = locs(Locs::kGas);
    if (boundary_kind(info, Binfo::kWInner).unknowns) {
      for (int i = 0; i < n.nsspec; ++i) {
        s.y[static_cast<std::size_t>(locs(Locs::kInnerSurf) - 1 + i)] = initw(Initw::value(1 + i));
        s.yp[static_cast<std::size_t>(locs(Locs::kInnerSurf) - 1 + i)] = 0.0;
      }
    }
    if (boundary_kind(info, Binfo::kWOuter).unknowns) {
      locs(Locs::kOuterSurf) = locs(Locs::kGas) + n.ngrid * n.npdei;
      for (int i = 0; i < n.nsspec; ++i) {
        s.y[static_cast<std::size_t>(locs(Locs::kOuterSurf) - 1 + i)] = initw(Initw::value(1 + i));
        s.yp[static_cast<std::size_t>(locs(Locs::kOuterSurf) - 1 + i)] = 0.0;
      }
    }
    const int nsens = (n.ngrid * n.npdei + n.nsi + n.nso) * bsens(Bsens::kChosen);
    bsens(Bsens::kNsens) = nsens;
    const int from = n.ngrid * n.npdei + n.nsi + n.nso;
    for (int i = 0; i < nsens; ++i) {
      s.yi[static_cast<std::size_t>(from + i)] = 0.0;
      s.ypi[static_cast<std::size_t>(from + i)] = 0.0;
    }
    out.state_ready = true;
    set_last_output(last_output);
  }

  // Start time and sizes, the check of the matrix form, the regrid control.
  void sizes_and_checks() {
    const auto& info = binfo;
    // 11. Start time and sizes.
    btime(Btime::kT0) = std::max(s.t, btime(Btime::kT0));
    setpar(0, n.npdei, n.npdep, n.ngrid, n.ngridp, n.nspec, n.neqg, n.nsi, n.nso, n.neqp, n.nspecp, n.neq, n.ngridin,
           n.ndifg, n.bflag, n.ndifp, n.ml, n.mu, info_span(), run_plan().cells, bparm.ipar.data(), n.nzc, n.nzv);
    check_capacity(n);
    size_work(n);

    // 12. Block-tridiagonal matrices have no room for surface unknowns.
    if (run_plan().integrator.kind == Integrator::kBlockTridiagonal && (n.nsi != 0 || n.nso != 0)) {
      recio::write_list(units::kListing, " block tridiag. matrix not allowed here");
      refuse_combination("THE BLOCK-TRIDIAGONAL MATRIX (Extrap. 2) HAS NO ROOM FOR SURFACE SPECIES (w_inner OR w_outer 3)",
                         {{pub::option::kExtrap, 2},
                          {pub::option::kWInner, info(Binfo::kWInner)},
                          {pub::option::kWOuter, info(Binfo::kWOuter)}});
    }

    // 13. Regrid control.
    bindrg(Bindrg::kFirst) = 1;
    bindrg(Bindrg::kThird) = n.nsr > 1 ? 2 : 0;
  }

};

}  // namespace

void start_up(Sizes& n, State& s, Loop& loop, Outputs& out) {
  Stage st{n, s, loop, out};
  st.read_input();
  st.lay_out();
  st.list_options();
  const int npdeg = locs(Locs::kNpdeg);
  st.fixing_variable(npdeg);
  st.integrated_counts(npdeg);
  // Grid blocks and state arrays for the largest grid of this run.
  size_state(n, s);
  // Restart or new start. A "fort.88" of an earlier run goes, unless the run has ended.
  StoredState stored;
  const bool restart = st.restart_block_read(stored);
  forget_grid_error();
  if (restart && stored.found)
    st.go_on_from_state(stored);
  else if (restart)
    st.go_on_from_block();
  else
    st.new_start();
  st.sizes_and_checks();
  if (stored.found && stored.moment == Moment::kReturn) {
    restore(n, s, loop, out);
    continue_result_table(n.nspec);
    loop.resumed = true;
  }
}

void first_pass(const RunPlan& plan, Sizes& n, State& s, Loop& loop, Outputs& out) {
  Stage st{n, s, loop, out};
  // 14. Early ends. A negative end time asks for stops at the output times: its size counts.
  if (st.ends_at_once()) finish(plan, n, s, loop, out);

  // 15. Output interval.
  if (btime(Btime::kTend) < 0.0) {
    btime(Btime::kTend) = -btime(Btime::kTend);
    loop.negative_tend = true;
  }
  loop.dt = btime(Btime::kNtsteps) >= 0.0 ? btime(Btime::kTend) / (btime(Btime::kNtsteps) - 1.0) : -btime(Btime::kNtsteps);
  loop.interpolated = outputs_interpolated(plan, loop);

  // 16. Integrator set-up.
  loop.integration.start(system_of(n, s), step_limit(loop));
  for (int k = 1; k <= bsens(Bsens::kChosen); ++k) bparm.rpar[static_cast<std::size_t>(k - 1)] = 1.0;
  bfix.jfix = 1;
  bfix.rfix = boco(Boco::kRi);

  // 17. First pass at the start time; the droplet surface state exists before the gas phase.
  if (n.neqp > 0) {
    std::fill(s.flux.begin(), s.flux.end(), 0.0);
    int ifcn = 0;
    tqrpdp(0, n.npdep, n.neqp, s.t, s.flux.data(), s.y.data(), s.yp.data(), at(s.y, locs(Locs::kGas)),
           bparm.rpar.data(), bparm.ipar.data(), n.nspecp, n.ngridp, n.nspec, ifcn, s.iwres.data(), 0);
  }
  evaluate_full(n, s);
  out.maxres = 0.0;
  out.imaxres = 0;
  out.nout = 0;
  out.toggle = plan.output.store != pub::store::kNone ? -1 : 0;
  call_output(n, s, out, 1, 0);
  std::copy(s.y.begin(), s.y.begin() + n.neqp, s.yi.begin());
  std::copy(s.yp.begin(), s.yp.begin() + n.neqp, s.ypi.begin());
  n.chv = 1;
  if (plan.residual.manifold) n.chv = plan.flow.enthalpy ? 2 : 3;
  convert(n, s, n.chv);
  convert(n, s, -n.chv);
  call_output(n, s, out, 0, 0);
  for (int k = 1; k <= n.npdei; ++k) {
    bbova(k) = s.yi[static_cast<std::size_t>(locs(Locs::kGas) - 2 + k)];
    bbova(208 + k) = s.yi[static_cast<std::size_t>(locs(Locs::kGas) - 2 + (n.ngrid - 1) * n.npdei + k)];
  }
  fix_point(n, s);
  consistent_start_values(n, s);
  convert(n, s, -n.chv);
  call_output(n, s, out, 0, 0);
  loop.integration.load_start_words();
  loop.tout = std::max(loop.dt, btime(Btime::kT0));
  loop.restart_used = false;
}

}  // namespace tavrun::drive
