// Callbacks of the integrators.
#include "equations/tqrcal.hpp"

#include <algorithm>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/tqrend.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_residual.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/runclock.hpp"
#include "equations/tqrpde.hpp"
#include "equations/tqrpdp.hpp"

namespace tavrun {

namespace {

// Time at which the steady residuals evaluate the equations (time-dependent data at their end).
constexpr double kSteadyTime = 1.0e20;

// Position in the solution vector of variable k of gas point j.
int gas_position(int j, int k, int npdei) { return locs(Locs::kGas) + (j - 1) * npdei + k - 1; }

// Gas-phase residual over the blocks of the solution vector (y, f from position 1).
void gas_residual(double t, const double* y, double* f, double* rpar, int* ipar, int& ifcn, const int* marks) {
  // The words of locs count from 1, so one is subtracted to get pointer offsets. The marks are
  // shifted by the gas offset alone and therefore line up with the gas part of y.
  const int g = locs(Locs::kGas) - 1, si = locs(Locs::kInnerSurf) - 1, so = locs(Locs::kOuterSurf) - 1;
  tqrpde(ipar[kIparNpdei - 1], ipar[kIparNeqg - 1], ipar[kIparNspec - 1], t, y + g, f + g, y + si, f + si, y + so,
         f + so, rpar, ipar, ifcn, marks + g);
}

// Shared by the steady residuals, which perturb no component. It only grows, and nothing here
// writes anything but zeros to it.
std::vector<int> zero_marks;

// Liquid species fluxes of the droplet intervals, from mode 0 to mode 1 of one evaluation.
std::vector<double> droplet_flux;

// Returns at least n zeros. The pointer holds until a call with a larger n makes the vector grow,
// so it is fetched anew for each evaluation.
const int* no_marks(int n) {
  if (static_cast<int>(zero_marks.size()) < n) zero_marks.assign(static_cast<std::size_t>(n), 0);
  return zero_marks.data();
}

}  // namespace

// Walks the solution vector block by block and lists each row that has a time derivative. The
// choice of rows has to agree with what tqrres subtracts from yprime, because both describe the
// same matrix B.
void tqrlef(int nzc, double* b, int* ir, int* ic) {
  const RunPlan& plan = run_plan();
  Bparm& pm = bparm;
  const int npdei = pm.ip(kIparNpdei), ngrid = pm.ip(kIparNgrid), nsi = pm.ip(kIparNsi), nso = pm.ip(kIparNso);
  const int ngridp = pm.ip(kIparNgridp), npdep = pm.ip(kIparNpdep);
  std::fill(b, b + nzc, 1.0);
  int count = 0;
  // Counting goes on past nzc while the writes stop, so a wrong nzc cannot overrun ir and ic and
  // still shows up in the final comparison.
  auto put = [&](int row, int col) {
    ++count;
    if (count <= nzc) {
      ir[count - 1] = row;
      ic[count - 1] = col;
    }
  };
  auto diag = [&](int pos) { put(pos, pos); };

  // Droplet interior.
  if (ngridp >= 3) {
    // The first and last droplet points are left out here. The base is the number of positions
    // before point p: with npdep = 5, point 2 has base 5 and covers positions 6 to 10.
    for (int p = 2; p <= ngridp - 1; ++p) {
      const int base = (p - 1) * npdep;
      diag(base + locsp(Locsp::kT));
      for (int k = locsp(Locsp::kSpecies); k <= npdep; ++k) diag(base + k);
    }
  }
  for (int i = 0; i < nsi; ++i) diag(locs(Locs::kInnerSurf) + i);
  if (plan.residual.inner_surface) {
    // Relaxation makes the temperature row of the first gas point differential too, even when
    // inner_t_differential is off.
    if (plan.residual.inner_t_differential || plan.residual.relax) diag(gas_position(1, locs(Locs::kT), npdei));
    if (plan.residual.relax) {
      for (int k = locs(Locs::kSpecies); k <= npdei; ++k) diag(gas_position(1, k, npdei));
    }
  }
  // The droplet mass has its time derivative at the last droplet point, the one the loop above
  // leaves out.
  if (plan.flow.droplet()) diag((ngridp - 1) * npdep + locsp(Locsp::kMdrop));

  // Gas grid.
  if (plan.flow.pipe()) {
    // A pipe drops the entries listed so far. Restarting the count lets the gas entries overwrite
    // them from the first slot.
    std::fill(b, b + nzc, 1.0);
    count = 0;
  }
  const bool cyclic = plan.flow.cyclic;
  // Without a cyclic grid the end points are skipped here; they get entries only from the inner
  // surface branch above and the end cell branches below.
  const int first = cyclic ? 1 : 2, last = cyclic ? ngrid : ngrid - 1;
  const int kr = locs(Locs::kR), kp = locs(Locs::kP), kd = locs(Locs::kD), ku = locs(Locs::kU), kt = locs(Locs::kT),
            kg = locs(Locs::kG), kvt = locs(Locs::kVt);
  for (int j = first; j <= last; ++j) {
    auto at = [&](int k) { return gas_position(j, k, npdei); };
    switch (plan.flow.kind) {
      case pub::flow::kShock:
        // The one off-diagonal entry: the p row carries the time derivative of the r variable.
        // tqrres forms the same pair for a shock.
        put(at(kp), at(kr));
        diag(at(ku));
        diag(at(kt));
        break;
      case pub::flow::kCompressible:
        diag(at(kd));
        diag(at(ku));
        diag(at(kt));
        break;
      case pub::flow::kCounterflow:
        diag(at(kt));
        if (!plan.flow.fixed_coordinates) diag(at(kg));
        break;
      case pub::flow::kRotatingPlate:
        diag(at(kvt));
        diag(at(kt));
        if (!plan.flow.fixed_coordinates) diag(at(kg));
        break;
      case pub::flow::kPipe:
        diag(at(ku));
        diag(at(kt));
        break;
      default:
        diag(at(kt));
        break;
    }
    for (int k = locs(Locs::kSpecies); k <= npdei; ++k) diag(at(k));
  }
  const CounterflowCells& cells = plan.cells;
  if (cells.eigenvalue_follows) diag(gas_position(ngrid, locs(Locs::kRhoV), npdei));
  for (int side = 0; side < 2; ++side) {
    const EndCell& cell = cells.end[static_cast<std::size_t>(side)];
    // The energy flag counts only for a cell whose species are differential, since this skips the
    // rest of the loop body.
    if (!cell.species) continue;
    for (int k = locs(Locs::kSpecies); k <= npdei; ++k) diag(gas_position(side == 0 ? 1 : ngrid, k, npdei));
    if (cell.energy) diag(gas_position(side == 0 ? 1 : ngrid, kt, npdei));
  }
  if (symmetry_cell_momentum(cells)) diag(gas_position(1, kg, npdei));
  for (int i = 0; i < nso; ++i) diag(locs(Locs::kOuterSurf) + i);

  // The solver's arrays were sized for nzc entries, so a count that is too low or too high ends
  // the run rather than leaving B inconsistent.
  if (count != nzc) {
    recio::write_list(units::kListing, count, nzc, "FALSE NZC DEFINED IN TQRLEF");
    recio::stop(recio::kExitFault);
  }
}

// Evaluates f in a fixed order, droplet mode 0, gas phase, droplet mode 1, and then fills the
// entries of B that vary with the state. With nzv = 0 the three B arrays are not touched and may
// be null.
void tqrrig(int /*n*/, int nzv, double t, const double* y, double* f, double* bv, int* irv, int* icv, double* rpar,
            int* ipar, int& ifcn, int* iwork) {
  {
    // The inner braces end the ClockScope before the B entries are filled.
    RunClock& clock = run_clock();
    const bool jacobian = ifcn != 0;
    ClockScope scope(jacobian ? clock.jacobian : clock.residual);
    ++(jacobian ? clock.jacobian_evaluations : clock.evaluations);
    // A Jacobian is counted at the first difference quotient after an ordinary evaluation. Calls
    // with ifcn 0, 1, 1, 1, 0 add two evaluations, three Jacobian evaluations and one Jacobian.
    if (jacobian && !clock.in_jacobian) ++clock.jacobians;
    clock.in_jacobian = jacobian;
    // The droplet interior publishes its surface state before the gas phase and takes the
    // evaporation flux after it.
    const int neqp = ipar[kIparNeqp - 1];
    const int npdep = ipar[kIparNpdep - 1], ngridp = ipar[kIparNgridp - 1], nspecp = ipar[kIparNspecp - 1];
    const int nspec = ipar[kIparNspec - 1];
    const double* ygas = y + (locs(Locs::kGas) - 1);
    // The gas phase sees the caller's flag (its property cache depends on it).
    int idrop = ifcn;
    if (neqp > 0) {
      // The size never shrinks, and the contents must survive the gas residual because mode 1
      // reads what mode 0 left.
      droplet_flux.resize(std::max(droplet_flux.size(), static_cast<std::size_t>(nspecp * ngridp)));
      tqrpdp(0, npdep, neqp, t, droplet_flux.data(), y, f, ygas, rpar, ipar, nspecp, ngridp, nspec, idrop, iwork, 0);
    }
    gas_residual(t, y, f, rpar, ipar, ifcn, iwork);
    if (neqp > 0) {
      tqrpdp(1, npdep, neqp, t, droplet_flux.data(), y, f, ygas, rpar, ipar, nspecp, ngridp, nspec, idrop, iwork, 0);
      // The droplet works on its own copy of the flag, and only the failure code 9 is handed back
      // to the caller.
      if (idrop == 9) ifcn = 9;
    }
  }
  const FlowPlan& flow = run_plan().flow;
  // With internal energy as the variable there is no pressure column, and bv, irv and icv stay as
  // they were.
  if (flow.internal_energy) return;
  const int npdei = ipar[kIparNpdei - 1];
  const bool cyclic = flow.cyclic;
  const int kp = locs(Locs::kP);
  const int row = flow.pipe() ? locs(Locs::kU) : locs(Locs::kT);
  const double sign = flow.pipe() ? 1.0 : -1.0;
  for (int i = 1; i <= nzv; ++i) {
    // Entry i belongs to point i + 1, as the first point is skipped: nzv = 3 gives points 2, 3 and
    // 4. A cyclic grid other than a pipe starts at point 1.
    const int j = cyclic && !flow.pipe() ? i : i + 1;
    // Outside a pipe this puts -e(j) in the T row and p column, the same term that tqrres
    // subtracts as e(j) times the derivative of p.
    bv[i - 1] = sign * residual_mesh().e(j);
    irv[i - 1] = gas_position(j, row, npdei);
    icv[i - 1] = gas_position(j, kp, npdei);
  }
}

// Lets tqrrig write f into delta and then turns it in place into B*y' - f. Since delta is both
// input and output, each row may be converted only once; a second pass would flip its sign again.
void tqrres(double t, double* y, double* yprime, double* delta, int& ires, double* rpar, int* ipar) {
  const int neq = ipar[kIparNeq - 1];
  int ifcn = 0;
  std::vector<int> marks(static_cast<std::size_t>(neq), 0);
  if (ipar[kIparNeqp - 1] != 0) {
    recio::write_list(units::kListing, "adapt bdfdae for droplet ");
    refuse_combination("THE DAE INTEGRATOR (Extrap. 0) DOES NOT TAKE A DROPLET (Impulse -5)",
                       {{pub::option::kExtrap, 0}, {pub::option::kImpulse, run_plan().flow.kind}});
  }
  tqrrig(neq, 0, t, y, delta, nullptr, nullptr, nullptr, rpar, ipar, ifcn, marks.data());
  // A state the equations cannot be evaluated at: the solver retries with a smaller step.
  if (ifcn == 9) ires = -1;

  const int npdei = ipar[kIparNpdei - 1], ngrid = ipar[kIparNgrid - 1];
  auto pos = [&](int j, int k) { return gas_position(j, k, npdei) - 1; };
  // Negates the whole last point first; the end cell step below relies on this sign when it adds
  // yprime.
  for (int k = 1; k <= npdei; ++k) delta[pos(ngrid, k)] = -delta[pos(ngrid, k)];

  const int kr = locs(Locs::kR), kp = locs(Locs::kP), kd = locs(Locs::kD), ku = locs(Locs::kU), kt = locs(Locs::kT),
            kvx = locs(Locs::kRhoV), kg = locs(Locs::kG);
  const int config = run_plan().flow.kind;
  namespace flow = pub::flow;
  const bool known = config == flow::kCounterflow || config == flow::kFlatFlame || config == flow::kNoMomentum ||
                     config == flow::kDroplet || config == flow::kShock || config == flow::kCompressible;
  if (!known) recio::write_list(units::kListing, " TQRRES NOT ABLE TO HANDLE THIS CASE");
  for (int j = 2; j <= ngrid - 1; ++j) {
    auto algebraic = [&](int k) {
      // A word of 0 is skipped. Used as an index it would hit the last variable of the previous
      // point.
      if (k != 0) delta[pos(j, k)] = -delta[pos(j, k)];
    };
    auto differential = [&](int k) {
      if (k != 0) delta[pos(j, k)] = yprime[pos(j, k)] - delta[pos(j, k)];
    };
    // An unknown configuration is reported above and then treated like the case without momentum.
    switch (known ? config : flow::kNoMomentum) {
      case flow::kCounterflow:
        algebraic(kr);
        algebraic(kp);
        algebraic(kvx);
        algebraic(ku);
        // The G row has a time derivative only when jfix is 1; otherwise it is a pure constraint.
        if (bfix.jfix == 1) {
          differential(kg);
        } else {
          algebraic(kg);
        }
        break;
      case flow::kFlatFlame:
      case flow::kDroplet:
        algebraic(kr);
        algebraic(kp);
        algebraic(kvx);
        break;
      case flow::kShock:
        algebraic(kr);
        // The derivative comes from the r variable although the row is that of p, so this row
        // cannot use the differential helper.
        delta[pos(j, kp)] = yprime[pos(j, kr)] - delta[pos(j, kp)];
        differential(ku);
        break;
      case flow::kCompressible:
        algebraic(kr);
        algebraic(kp);
        differential(kd);
        differential(ku);
        break;
      default:
        algebraic(kr);
        algebraic(kp);
        break;
    }
    for (int k = locs(Locs::kSpecies); k <= npdei; ++k) differential(k);
    // The energy row couples two derivatives, those of T and p, and so is written out separately.
    delta[pos(j, kt)] = yprime[pos(j, kt)] - mesh.e(j) * yprime[pos(j, kp)] - delta[pos(j, kt)];
  }
  if (config == flow::kDroplet) {
    const int m = (ipar[kIparNgridp - 1] - 1) * ipar[kIparNpdep - 1] + locsp(Locsp::kMdrop) - 1;
    delta[m] = yprime[m] - delta[m];
  }
  // The half cells next to the nozzles: their mass fractions are differential (delta holds -f at
  // the last point, f at the first).
  const CounterflowCells& cells = run_plan().cells;
  for (int side = 0; side < 2; ++side) {
    const EndCell& cell = cells.end[static_cast<std::size_t>(side)];
    if (!cell.species) continue;
    const int j = side == 0 ? 1 : ngrid;
    auto differential = [&](int k) {
      delta[pos(j, k)] = yprime[pos(j, k)] + (side == 0 ? -delta[pos(j, k)] : delta[pos(j, k)]);
    };
    for (int k = locs(Locs::kSpecies); k <= npdei; ++k) differential(k);
    if (cell.energy) differential(locs(Locs::kT));
  }
  // The first point was not negated, so f is subtracted here just as at the interior points.
  if (cells.symmetry && bfix.jfix == 1) delta[pos(1, kg)] = yprime[pos(1, kg)] - delta[pos(1, kg)];
  const int nsi = ipar[kIparNsi - 1], nso = ipar[kIparNso - 1];
  for (int i = 0; i < nsi; ++i)
    delta[locs(Locs::kInnerSurf) - 1 + i] =
        yprime[locs(Locs::kInnerSurf) - 1 + i] - delta[locs(Locs::kInnerSurf) - 1 + i];
  for (int i = 0; i < nso; ++i)
    delta[locs(Locs::kOuterSurf) - 1 + i] =
        yprime[locs(Locs::kOuterSurf) - 1 + i] - delta[locs(Locs::kOuterSurf) - 1 + i];
}

// Solves for nvar unknowns with nvar - 1 equations; the last unknown only enters through the
// boundary value. The fpar and ipar arguments are ignored in favour of the arrays in bparm.
void pitres(int nvar, double* /*fpar*/, int* /*ipar*/, const double* x, double* fx, int& ierror) {
  // Must come before the evaluation, which would otherwise use the previous parameter. The value
  // stays in boco after the return.
  boco(Boco::kHi) = x[nvar - 1];
  int ifcn = 0;
  int* ip = bparm.ipar.data();
  const int g = locs(Locs::kGas) - 1, si = locs(Locs::kInnerSurf) - 1, so = locs(Locs::kOuterSurf) - 1;
  tqrpde(ip[kIparNpdei - 1], nvar - 1, ip[kIparNspec - 1], kSteadyTime, x + g, fx + g, x + si, fx + si, x + so, fx + so,
         bparm.rpar.data(), ip, ifcn, no_marks(nvar) + g);
  ierror = 0;
}

// Calls tqrpde directly with the caller's parameter arrays, so the counters and droplet calls of
// tqrrig take no part. All n unknowns are equations here, unlike in pitres.
void tqrnle(int n, const double* x, double* f, double* rpar, int* ipar, int& ifail) {
  int ifcn = 0;
  const int g = locs(Locs::kGas) - 1, si = locs(Locs::kInnerSurf) - 1, so = locs(Locs::kOuterSurf) - 1;
  tqrpde(ipar[kIparNpdei - 1], n, ipar[kIparNspec - 1], kSteadyTime, x + g, f + g, x + si, f + si, x + so, f + so, rpar,
         ipar, ifcn, no_marks(n) + g);
  ifail = 0;
}

}  // namespace tavrun
