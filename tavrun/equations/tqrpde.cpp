// Gas-phase residual: the sweep of the three-point window over the gas grid, the property
// cache and the boundary points.
#include "equations/tqrpde.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_manifold.hpp"
#include "blocks/blocks_residual.hpp"
#include "blocks/run_plan.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/runclock.hpp"
#include "equations/point_workers.hpp"
#include "equations/tqrcoe.hpp"
#include "blocks/tqrend.hpp"
#include "analysis/tqrpde_analysis.hpp"
#include "equations/tqrpde_points.hpp"
#include "equations/tqrpde_window.hpp"
#include "equations/tqrter.hpp"

namespace tavrun {

namespace {

using namespace residual_points;

// Work of the residual, sized once for a run's counts: three scratch points that the window
// rotates through, its faces, the boundary rows and the per-point vectors of the rows.
struct ResidualWork {
  std::array<PointData, 3> scratch;
  Window win;
  std::vector<double> gk, fbou, dk, ck, wdot;
  std::vector<double> transport;  // reduced chemistry: transport terms of one point's rows
  std::vector<double> analysis;  // work of the local analyses, sized when a pass needs it
  int nspec = -1, npde = -1, nc = -1;
  std::vector<char> need;   // per grid point: its rows depend on a perturbed point
  std::vector<char> moved;  // per grid point: one of its variables is perturbed
  // Points evaluated ahead of the sweep on several threads: the properties of window position l
  // in ahead[l], its status in status[l] (-1 not evaluated ahead, 0 evaluated, 9 failed).
  std::vector<PointData> ahead;
  std::vector<int> status, todo;
  // The sweep spread over the workers: the point of each window position, the faces, and per
  // worker the scratch of a face and the window and row vectors of its points.
  struct Part {
    Window win;
    std::vector<double> gk, dk, ck, wdot, transport;
  };
  std::vector<PointData*> at;
  std::vector<FaceData> faces;
  std::vector<Part> parts;

  void size_spread(std::size_t positions, int workers) {
    const auto ns = static_cast<std::size_t>(nspec);
    if (faces.size() < positions) faces.resize(positions);
    for (auto& fc : faces) {
      if (fc.g.size() != static_cast<std::size_t>(npde) || fc.jk.size() != ns) {
        fc.g.assign(static_cast<std::size_t>(npde), 0.0);
        fc.jk.assign(ns, 0.0);
      }
    }
    at.assign(positions, nullptr);
    parts.resize(static_cast<std::size_t>(workers));
    for (auto& p : parts) {
      p.gk.resize(3 * ns);
      for (auto* v : {&p.dk, &p.ck, &p.wdot}) v->resize(ns);
    }
  }

  void size(int nspec_, int npde_, int nc_) {
    if (nspec_ == nspec && npde_ == npde && nc_ == nc) return;
    nspec = nspec_;
    npde = npde_;
    nc = nc_;
    for (auto& s : scratch) s.resize(nspec, npde, nc);
    for (auto& fc : win.face) {
      fc.g.assign(static_cast<std::size_t>(npde), 0.0);
      fc.jk.assign(static_cast<std::size_t>(nspec), 0.0);
    }
    const auto ns = static_cast<std::size_t>(nspec);
    gk.assign(3 * ns, 0.0);
    // The boundary routines write the rows of a full point even when the state is reduced.
    fbou.assign(static_cast<std::size_t>(npde) + ns, 0.0);
    dk.assign(ns, 0.0);
    ck.assign(ns, 0.0);
    wdot.assign(ns, 0.0);
  }
};

// Each thread that evaluates the residual has its own work: difference quotients run side by side.
thread_local ResidualWork work;

// The last ordinary evaluation: the residual of the gas block and of the surface blocks, the
// energy factors and the faces l+1/2 with their spacings (index l), for the points that a
// difference quotient leaves unperturbed. Written by ordinary evaluations only, which never run
// beside another evaluation.
struct ResidualBase {
  std::vector<double> f, fsi, fso, e;
  std::vector<FaceData> faces;
  std::vector<double> spacing;
  int ngrid = -1, npde = -1;
};

void copy_face(const FaceData& from, FaceData& to) {
  std::copy(from.g.begin(), from.g.end(), to.g.begin());
  std::copy(from.jk.begin(), from.jk.end(), to.jk.begin());
  to.q = from.q;
  to.qc = from.qc;
}

ResidualBase base;

}  // namespace

namespace {

// Window position at which slots 0, 1, 2 hold the points 1, 2, 3: the inner boundary's rows.
constexpr int kInnerAt = 2;

// One call of tqrpde: its arguments, the switches and counts taken from them and the blocks, and
// the stages of the call. What the residual keeps from call to call is in `work`.
class ResidualCall {
 public:
  ResidualCall(int npde, int nspec, double t, const double* y, double* f, const double* ysi, double* fsi,
               const double* yso, double* fso, const double* rpar, const int* ipar, int& ifcn, const int* imark);

  // The points whose rows a difference quotient changes (all of them in an ordinary evaluation).
  void mark_needed_points();
  // The points of the call evaluated ahead of the sweep on several threads.
  void evaluate_ahead();
  // With every point evaluated ahead on several workers, the faces and interior rows computed on
  // them too, each from the same values as in the sweep; the sweep then walks the window for the
  // boundaries only.
  void spread_over_workers();
  // The sweep of the window over the grid.
  void sweep();
  // Cyclic grid: point 1 repeats point NGRID.
  void close_cycle();
  // The ordinary evaluation kept for the difference quotients that follow it.
  void keep_base();

 private:
  // The kinds and the boundary state of one side.
  struct Side {
    int index;        // 0 inner, 1 outer
    int item;         // temperature condition
    int ispe;         // species condition
    int nsspec;       // surface unknowns of the side
    const double* w;  // mass fractions of the boundary state
    const double* z;  // its element fractions
    double t, h;      // its temperature and enthalpy
  };

  // Stages of window position l of the sweep.
  void enter_point(int l);
  void keep_reduced_state(int l);
  void face(int l);
  void interior_point(int l);
  void inner_boundary(int l);
  void mechanism_values(int l);
  void outer_boundary(int l);
  void local_analyses(int l);
  void shift_window(int l);

  // The faces and the interior rows on the workers.
  void take_points_for_workers();
  void faces_on_workers();
  void rows_on_workers();

  Side side(int index) const;
  // Temperature and species rows of boundary point b with neighbour n into fbou; returns the
  // Stefan mass flux of the side.
  double surface_rows(const Side& s, const PointData& b, const PointData& n, FaceData& fc, double h, const double* ys,
                      double* fs);
  // The temperature (enthalpy) row of the half cell next to a counterflow nozzle (boundary point
  // b, the face fc between it and its neighbour, spacing h): the enthalpy balance of the cell.
  void cell_energy(const Side& s, const PointData& b, const PointData& n, const FaceData& fc, double h);
  // The species, temperature (enthalpy) and radial momentum rows of the half cell at a symmetry
  // plane (boundary point b, neighbour n, the face fc between them, spacing h).
  void symmetry_cell_rows(const PointData& b, const PointData& n, const FaceData& fc, double h);
  // The boundary rows of fbou into the residual column of grid point k (yb the boundary point's
  // state, yn its neighbour's).
  void boundary_column(const Side& s, int k, const double* yb, const double* yn);

  const double* ycol(int k) const { return y_ + static_cast<std::ptrdiff_t>(k - 1) * npde_; }
  double* fcol(int k) const { return f_ + static_cast<std::ptrdiff_t>(k - 1) * npde_; }
  // Grid point of window position l (the cyclic wrap takes point 2 again).
  int point_of(int l) const { return l + 1 == ngrid_ + 1 ? 2 : l + 1; }
  // Whether one of the point's variables is marked (1 when the integrator's marks are not read).
  int perturbed(int ips) const;
  // A difference quotient (or an ordinary evaluation with marks, ordinary_marks_moved) that moves
  // only the position or velocities of point ips: its properties are those of the last ordinary
  // evaluation.
  bool properties_kept(int ips) const;
  bool needs(int k) const { return !partial_ || work_.need[static_cast<std::size_t>(k)] != 0; }
  // Face l+1/2 lies between two points a difference quotient leaves unperturbed, at the same
  // spacing: the last ordinary evaluation's face.
  bool face_kept(int l) const {
    const auto k = static_cast<std::size_t>(l);
    return partial_ && work_.moved[k] == 0 && work_.moved[k + 1] == 0 && base.spacing[k] == psi(l + 1) - psi(l);
  }
  // An ordinary evaluation keeps its face l+1/2 (in `out`) for the difference quotients.
  void keep_face(int l, const FaceData& out) const;
  // The rows of grid point k as the last ordinary evaluation left them.
  void from_base(int k);
  double source_at(const double* yk) const { return source(shape_, t_, yk[kr_ - 1]); }
  // First and last of positions lo..hi in stretch `part` of the workers.
  std::pair<int, int> stretch(int lo, int hi, int part) const;

  int npde_, nspec_;
  double t_;
  const double* y_;
  double* f_;
  const double *ysi_, *yso_;
  double *fsi_, *fso_;
  const double* rpar_;
  const int* ipar_;
  int& ifcn_;
  const int* imark_;

  const ResidualSwitches sw_;
  // The work of the calling thread, also handed to the workers of the call.
  ResidualWork& work_;
  int ngrid_, nodlef_, nodrig_, npdeg_, lasti_, npdd_, nc_, kr_, shape_;
  Window& win_;
  double* fbou_;
  RowContext rows_;
  // The integrator marks the perturbed variables of its difference quotients.
  bool marked_ = false;
  // Only the rows that depend on a perturbed point are evaluated.
  bool partial_ = false;
  // An ordinary evaluation that the difference quotients rest on: its faces are kept.
  bool keeps_base_ = false;
  // Points evaluated ahead, by `workers_` threads; faces and rows spread over them.
  bool ahead_ = false, spread_ = false;
  int workers_ = 1;
};

ResidualCall::ResidualCall(int npde, int nspec, double t, const double* y, double* f, const double* ysi, double* fsi,
                           const double* yso, double* fso, const double* rpar, const int* ipar, int& ifcn,
                           const int* imark)
    : npde_(npde),
      nspec_(nspec),
      t_(t),
      y_(y),
      f_(f),
      ysi_(ysi),
      yso_(yso),
      fsi_(fsi),
      fso_(fso),
      rpar_(rpar),
      ipar_(ipar),
      ifcn_(ifcn),
      imark_(imark),
      sw_(residual_switches(npde, nspec, ipar)),
      work_(work),
      win_(work_.win) {
  check_options(sw_);
  ngrid_ = ipar[1];
  nodlef_ = ipar[4];
  nodrig_ = ipar[5];
  if (bnman(1) != ipar[8]) bnman(1) = ipar[8];
  npdeg_ = locs(Locs::kNpdeg);
  lasti_ = sw_.cyclic ? ngrid_ : ngrid_ - 1;
  npdd_ = nspec + npdeg_;
  nc_ = nspec + pub::bnreac.ntb + 1;
  if (binfev(1) != 0) binfev(1) = 0;
  work_.size(nspec, npde, nc_);
  bsave.size(nspec, npde, nc_, ngrid_ + 1, run_plan().residual.reduced);
  point_table().room(ngrid_);
  if (sw_.reduced) bsred.resize(static_cast<std::size_t>(npdd_) * static_cast<std::size_t>(ngrid_));
  std::fill(work_.fbou.begin(), work_.fbou.end(), 0.0);
  fbou_ = work_.fbou.data();

  if (sw_.mechanism_data) {
    recio::write(units::kMechData, "('>DATA',75('-'))");
    recio::write(units::kMechData, "(I3,5X,1PE10.3,' NUMBER OF GRIDS, CURRENT TIME')", ngrid_, t);
  }
  kr_ = locs(Locs::kR);
  shape_ = std::abs(sw_.source);

  rows_.sw = &sw_;
  rows_.win = &win_;
  rows_.npde = npde;
  rows_.nspec = nspec;
  rows_.ngrid = ngrid_;
  rows_.npdeg = npdeg_;
  rows_.dk = &work_.dk;
  rows_.ck = &work_.ck;
  rows_.wdot = &work_.wdot;
  rows_.transport = &work_.transport;
  rows_.fm = &win_.face[0];
  rows_.fp = &win_.face[1];
}

int ResidualCall::perturbed(int ips) const { return marked_ ? work_.moved[static_cast<std::size_t>(ips)] : 1; }

void ResidualCall::from_base(int k) {
  const std::size_t at = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(npde_);
  std::copy(base.f.begin() + static_cast<std::ptrdiff_t>(at),
            base.f.begin() + static_cast<std::ptrdiff_t>(at) + npde_, fcol(k));
  Mesh& grid = residual_mesh();
  if (k <= grid.points()) grid.e(k) = base.e[static_cast<std::size_t>(k - 1)];
}

bool ResidualCall::properties_kept(int ips) const {
  if ((ifcn_ == 0 && !ordinary_marks_moved) || !marked_ || !points_apart(sw_) || base.ngrid != ngrid_ ||
      base.npde != npde_)
    return false;
  const int* mk = imark_ + static_cast<std::ptrdiff_t>(ips - 1) * npde_;
  for (int i = 1; i <= npde_; ++i)
    if (mk[i - 1] != 0 && !position_or_velocity(i)) return false;
  return true;
}

std::pair<int, int> ResidualCall::stretch(int lo, int hi, int part) const {
  const int span = hi - lo + 1;
  return {lo + span * part / workers_, lo + span * (part + 1) / workers_ - 1};
}

// A difference quotient of the banded integrator perturbs a few points at a time: the rows of a
// point whose window holds none of them are those of the last ordinary evaluation. The band and
// block-tridiagonal integrators mark the perturbed components of their difference quotients.
// Surface and droplet unknowns carry no gas marks, so with them every row is evaluated.
void ResidualCall::mark_needed_points() {
  const Integrator integrator = run_plan().integrator.kind;
  marked_ = integrator == Integrator::kBand || (integrator == Integrator::kBlockTridiagonal && !sw_.cyclic);
  if (marked_) {
    std::vector<char>& moved = work_.moved;
    moved.assign(static_cast<std::size_t>(ngrid_ + 2), 0);
    for (int k = 1; k <= ngrid_; ++k) {
      const int* mk = imark_ + static_cast<std::ptrdiff_t>(k - 1) * npde_;
      int any = 0;
      for (int i = 0; i < npde_; ++i) any |= mk[i];
      moved[static_cast<std::size_t>(k)] = any != 0 ? 1 : 0;
    }
  }
  const bool gas_only = nodlef_ == 0 && nodrig_ == 0 && ipar_[kIparNeqp - 1] == 0;
  partial_ = ifcn_ != 0 && marked_ && gas_only && !sw_.cyclic && !sw_.mechanism_data && sw_.energy_analysis == 0 &&
             btest(Btest::kEcho) == 0 && base.ngrid == ngrid_ && base.npde == npde_;
  keeps_base_ = ifcn_ == 0 && marked_ && !sw_.cyclic;
  if (keeps_base_ && base.faces.size() < static_cast<std::size_t>(ngrid_)) {
    base.faces.resize(static_cast<std::size_t>(ngrid_));
    base.spacing.resize(static_cast<std::size_t>(ngrid_));
  }
  if (!partial_) return;
  std::vector<char>& need = work_.need;
  need.assign(static_cast<std::size_t>(ngrid_ + 2), 0);
  for (int k = 1; k <= ngrid_; ++k) {
    if (work_.moved[static_cast<std::size_t>(k)] == 0) continue;
    for (int j = std::max(1, k - 1); j <= std::min(ngrid_, k + 1); ++j) need[static_cast<std::size_t>(j)] = 1;
  }
}

// Each worker takes the points of its own stretch of the grid, so that it meets their
// temperatures again in its own table. The sweep takes the values as it would have computed them.
void ResidualCall::evaluate_ahead() {
  const int threads = points_apart(sw_) ? point_threads() : 1;
  ahead_ = threads > 1;
  workers_ = 1;
  if (!ahead_) return;
  work_.todo.clear();
  for (int l = 0; l <= lasti_; ++l)
    if (ifcn_ == 0 || perturbed(point_of(l)) != 0) work_.todo.push_back(l);
  const auto count = static_cast<std::size_t>(lasti_ + 1);
  if (work_.ahead.size() < count) work_.ahead.resize(count);
  for (std::size_t l = 0; l < count; ++l) {
    const PointData& a = work_.ahead[l];
    if (std::ssize(a.w) != nspec_ || std::ssize(a.dtdy) != npde_ || std::ssize(a.c) != nc_)
      size_ahead(work_.ahead[l], nspec_, npde_, nc_);
  }
  work_.status.assign(count, -1);
  const double load = static_cast<double>(work_.todo.size()) * (nspec_ * nspec_ + pub::bnreac.nreacg);
  const int n = load < threaded_work ? 1 : std::min<int>(threads, static_cast<int>(work_.todo.size()));
  workers_ = n;
  ClockScope scope(run_clock().properties);
  run_on_workers(n, [&](int part) {
    for (const int l : work_.todo) {
      const int ips = point_of(l);
      if (std::min((ips - 1) * n / ngrid_, n - 1) != part) continue;
      const double* yk = ycol(ips);
      int status = 0;
      PointData& a = work_.ahead[static_cast<std::size_t>(l)];
      if (properties_kept(ips)) {
        keep_properties(a, bsave(l + 1), yk, source_at(yk));
      } else {
        evaluate_point(a, yk, npde_, nspec_, sw_, source_at(yk), rpar_, ipar_, status);
      }
      work_.status[static_cast<std::size_t>(l)] = status;
    }
  });
}

void ResidualCall::spread_over_workers() {
  spread_ = ahead_ && workers_ > 1 && !sw_.cyclic &&
            std::none_of(work_.status.begin(), work_.status.begin() + lasti_ + 1, [](int st) { return st > 0; });
  if (!spread_) return;
  take_points_for_workers();
  faces_on_workers();
  rows_on_workers();
}

// The point of every window position: the cached entry, renewed from its evaluation ahead in an
// ordinary evaluation, or the point evaluated ahead of a difference quotient.
void ResidualCall::take_points_for_workers() {
  work_.size_spread(static_cast<std::size_t>(lasti_ + 1), workers_);
  for (int l = 0; l <= lasti_; ++l) {
    const int ips = point_of(l);
    PointData* d = &bsave(l + 1);
    if (ifcn_ == 0 || perturbed(ips) != 0) {
      if (ifcn_ == 0) {
        take_ahead(work_.ahead[static_cast<std::size_t>(l)], *d);
      } else {
        d = &work_.ahead[static_cast<std::size_t>(l)];
      }
      transport_velocity(*d, ycol(ips)[kr_ - 1], sw_);
    }
    work_.at[static_cast<std::size_t>(l)] = d;
  }
}

// Face l+1/2 between the points l and l+1 (window positions l-1 and l).
void ResidualCall::faces_on_workers() {
  run_on_workers(workers_, [&](int part) {
    const auto [first, last] = stretch(1, lasti_, part);
    auto& scratch = work_.parts[static_cast<std::size_t>(part)].gk;
    for (int l = first; l <= last; ++l) {
      if (!needs(l) && !needs(std::min(l + 1, ngrid_))) continue;
      if (face_kept(l)) {
        copy_face(base.faces[static_cast<std::size_t>(l)], work_.faces[static_cast<std::size_t>(l)]);
        continue;
      }
      face_fluxes(*work_.at[static_cast<std::size_t>(l - 1)], *work_.at[static_cast<std::size_t>(l)], ycol(l),
                  ycol(l + 1), psi(l + 1) - psi(l), npde_, nspec_, work_.faces[static_cast<std::size_t>(l)], scratch,
                  !sw_.reduced);
    }
  });
}

// The rows of the interior point l (window positions l-2, l-1, l).
void ResidualCall::rows_on_workers() {
  run_on_workers(workers_, [&](int part) {
    auto& own = work_.parts[static_cast<std::size_t>(part)];
    RowContext ctx = rows_;
    ctx.win = &own.win;
    ctx.dk = &own.dk;
    ctx.ck = &own.ck;
    ctx.wdot = &own.wdot;
    ctx.transport = &own.transport;
    const auto [first, last] = stretch(2, lasti_, part);
    for (int l = first; l <= last; ++l) {
      if (!needs(l)) {
        from_base(l);
        continue;
      }
      own.win.pt = {work_.at[static_cast<std::size_t>(l - 2)], work_.at[static_cast<std::size_t>(l - 1)],
                    work_.at[static_cast<std::size_t>(l)]};
      own.win.y = {ycol(l - 1), ycol(l), ycol(l + 1)};
      own.win.dpsim = psi(l) - psi(l - 1);
      own.win.dpsip = psi(l + 1) - psi(l);
      own.win.dpsih = 0.5 * (own.win.dpsim + own.win.dpsip);
      ctx.l = l;
      ctx.f = fcol(l);
      ctx.fm = &work_.faces[static_cast<std::size_t>(l - 1)];
      ctx.fp = &work_.faces[static_cast<std::size_t>(l)];
      interior_rows(ctx);
    }
  });
}

void ResidualCall::sweep() {
  for (int l = 0; l <= lasti_; ++l) {
    enter_point(l);
    keep_reduced_state(l);
    face(l);
    interior_point(l);
    inner_boundary(l);
    mechanism_values(l);
    outer_boundary(l);
    local_analyses(l);
    if (btest(Btest::kEcho) != 0 && l > 1) test_print(*win_.pt[1], nspec_);
    shift_window(l);
  }
}

// The point entering slot +1: evaluated, or taken from the cache when it is not perturbed.
void ResidualCall::enter_point(int l) {
  const int ips = point_of(l);
  const double* yk = ycol(ips);
  const int iper = perturbed(ips);
  PointData* in = nullptr;
  if (spread_) {
    in = work_.at[static_cast<std::size_t>(l)];
  } else if (ifcn_ == 0 || iper != 0) {
    PointData& s = work_.scratch[static_cast<std::size_t>(l % 3)];
    const bool ordinary = ifcn_ == 0;
    bool kept = false;
    if (ahead_ && work_.status[static_cast<std::size_t>(l)] == 0) {
      take_ahead(work_.ahead[static_cast<std::size_t>(l)], s);
    } else if (properties_kept(ips)) {
      keep_properties(s, bsave(l + 1), yk, source_at(yk));
      kept = true;
    } else {
      evaluate(s, yk, npde_, nspec_, sw_, source_at(yk), rpar_, ipar_, ifcn_);
    }
    transport_velocity(s, yk[kr_ - 1], sw_);
    if (kept) keep_fitted_weights(s, bsave(l + 1));
    if (ordinary && ifcn_ == 0) {
      bsave(l + 1).swap(s);
      in = &bsave(l + 1);
    } else {
      in = &s;
    }
  } else {
    in = &bsave(l + 1);
  }
  win_.pt[2] = in;
  win_.y[2] = yk;
}

// Reduced chemistry: the full state of the point that entered, for the boundaries and the output.
void ResidualCall::keep_reduced_state(int l) {
  if (!sw_.reduced || l + 1 > ngrid_) return;
  const PointData* in = win_.pt[2];
  double* v = bsred.data() + static_cast<std::ptrdiff_t>(point_of(l) - 1) * npdd_;
  v[locs(Locs::kR) - 1] = in->r;
  v[locs(Locs::kP) - 1] = in->p;
  v[locs(Locs::kT) - 1] = sw_.enthalpy ? in->htot : in->t;
  if (locs(Locs::kU) != 0) v[locs(Locs::kU) - 1] = in->u;
  if (locs(Locs::kRhoV) != 0) v[locs(Locs::kRhoV) - 1] = in->vx;
  if (locs(Locs::kG) != 0) v[locs(Locs::kG) - 1] = in->vy;
  if (locs(Locs::kVt) != 0) v[locs(Locs::kVt) - 1] = in->vz;
  for (int k = 0; k < nspec_; ++k) v[locs(Locs::kSpecies) - 1 + k] = in->w[static_cast<std::size_t>(k)];
}

// Face l+1/2.
void ResidualCall::face(int l) {
  if (l == 0) return;
  win_.dpsip = (l + 1 == ngrid_ + 1) ? psi(2) - psi(1) : psi(l + 1) - psi(l);
  if (spread_) {
    std::swap(win_.face[1], work_.faces[static_cast<std::size_t>(l)]);
  } else if (face_kept(l)) {
    if (needs(l) || needs(l + 1)) copy_face(base.faces[static_cast<std::size_t>(l)], win_.face[1]);
  } else if (needs(l) || needs(std::min(l + 1, ngrid_))) {
    face_fluxes(*win_.pt[1], *win_.pt[2], win_.y[1], win_.y[2], win_.dpsip, npde_, nspec_, win_.face[1], work_.gk,
                !sw_.reduced);
  }
  keep_face(l, win_.face[1]);
}

void ResidualCall::keep_face(int l, const FaceData& out) const {
  if (!keeps_base_ || l >= ngrid_) return;
  FaceData& kept = base.faces[static_cast<std::size_t>(l)];
  if (kept.g.size() != out.g.size() || kept.jk.size() != out.jk.size()) {
    kept.g.resize(out.g.size());
    kept.jk.resize(out.jk.size());
  }
  copy_face(out, kept);
  base.spacing[static_cast<std::size_t>(l)] = psi(l + 1) - psi(l);
}

// Interior point l: its mesh values and its rows (spread over the workers, they are in place
// already).
void ResidualCall::interior_point(int l) {
  if (l <= 1) return;
  win_.dpsih = 0.5 * (win_.dpsim + win_.dpsip);
  if (l == 2) {
    store_mesh(1, *win_.pt[0]);
    store_mesh(2, *win_.pt[1]);
  }
  if (l + 1 <= ngrid_) store_mesh(l + 1, *win_.pt[2]);
  rows_.l = l;
  rows_.f = fcol(l);
  if (!spread_) {
    if (needs(l)) {
      interior_rows(rows_);
    } else {
      from_base(l);
    }
  }
  if (sw_.cyclic) fcol(1)[kr_ - 1] = win_.pt[2]->r - bfix.rfix;
}

ResidualCall::Side ResidualCall::side(int index) const {
  if (index == 0) {
    return {.index = 0, .item = sw_.t_inner, .ispe = sw_.w_inner, .nsspec = nodlef_, .w = boco.at(Boco::wi(1)),
            .z = boco.at(Boco::zi(1)), .t = boco(Boco::kTi), .h = boco(Boco::kHi)};
  }
  return {.index = 1, .item = sw_.t_outer, .ispe = sw_.w_outer, .nsspec = nodrig_, .w = boco.at(Boco::wo(1)),
          .z = boco.at(Boco::zo(1)), .t = boco(Boco::kTo), .h = boco(Boco::kHo)};
}

double ResidualCall::surface_rows(const Side& s, const PointData& b, const PointData& n, FaceData& fc, double h,
                                  const double* ys, double* fs) {
  double stef = 0.0;
  tqrsbo(s.item, s.ispe, sw_.droplet ? 1 : 0, s.w, s.z, s.t, s.h, boco(Boco::kGra), nspec_, s.nsspec, npdd_, t_, fbou_,
         b.iex, b.t, n.t, b.p, n.p, b.cf, b.rho, n.rho, b.r, n.r, b.ril, n.ril, b.trcl, n.trcl, b.w.data(), n.w.data(),
         b.x.data(), n.x.data(), b.ctot, b.c.data(), b.xla, fc.q, b.ddf.data(), b.dtf.data(), fc.jk.data(), b.hi.data(),
         b.htot, n.htot, ys, fs, stef, b.xmmm, h, boco(Boco::kFreqI), boco(Boco::kFreqO), boco(Boco::kFacI),
         boco(Boco::kFacO), sw_);
  return stef;
}

void ResidualCall::cell_energy(const Side& s, const PointData& b, const PointData& n, const FaceData& fc, double h) {
  const CounterflowCells& cells = run_plan().cells;
  if (!cells.end[static_cast<std::size_t>(s.index)].energy || cells.symmetric(s.index)) return;
  // The heat flux towards the nozzle enters the cell; gas that enters through the nozzle brings
  // the enthalpy of its stream, gas that leaves through it enters the cell from the next point.
  const double sbdir = s.index == 0 ? -1.0 : 1.0;
  const double mass = 0.5 * b.rho * std::fabs(h);
  const double flux = sbdir * b.cf * b.rho;
  const double inflow = std::min(flux, 0.0), outflow = std::max(flux, 0.0);
  const double dhdt = (sbdir * fc.q + inflow * (b.htot - s.h) + outflow * (n.htot - b.htot)) / mass;
  double& ft = fbou_[locs(Locs::kT) - 1];
  if (sw_.enthalpy) {
    ft = dhdt;
    return;
  }
  // dT/dt = (dh/dt - sum h_k*dw_k/dt)/cp, with the rates of the cell's mass fractions.
  double hw = 0.0;
  const double* dw = fbou_ + (locs(Locs::kSpecies) - 1);
  for (int k = 0; k < nspec_; ++k) hw += b.hi[static_cast<std::size_t>(k)] * dw[k];
  ft = (dhdt - hw) / b.cp;
}

void ResidualCall::symmetry_cell_rows(const PointData& b, const PointData& n, const FaceData& fc, double h) {
  // Nothing crosses the plane: the divergences are the fluxes of the face over the half cell (the
  // species fluxes as surface_rows left them: towards the plane, corrected to a zero sum). The
  // plane's velocity is 0 (its row): no convection.
  const double half = 0.5 * std::fabs(h);
  double* fw = fbou_ + (locs(Locs::kSpecies) - 1);
  double hw = 0.0;
  for (int k = 0; k < nspec_; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    fw[k] = (b.rate[kk] + fc.jk[kk] / half) / b.rho;
    hw += b.hi[kk] * fw[k];
  }
  // The energy row of an interior point with these divergences.
  const double resene = (sw_.artificial_source ? b.soterm : 0.0) - fc.q / half;
  fbou_[locs(Locs::kT) - 1] = sw_.enthalpy ? resene / b.rho : (resene - b.rho * hw) / (b.rho * b.cp);
  // Radial momentum: -J/rho - G^2 + d(mu dG/dx)/dx / rho.
  const int kg = locs(Locs::kG);
  if (kg == 0) return;
  const double viscous = 0.5 * (b.vis + n.vis) * (n.vy - b.vy) / std::fabs(h) / half;
  fbou_[kg - 1] = -b.vx / b.rho - b.vy * b.vy + viscous / b.rho;
}

void ResidualCall::boundary_column(const Side& s, int k, const double* yb, const double* yn) {
  double* fk = fcol(k);
  if (sw_.reduced) {
    reduced_boundary(s.index, s.item, s.ispe, npde_, fbou_, yb, yn, fk);
  } else {
    for (int i = 0; i < npde_; ++i) fk[i] = fbou_[i];
  }
}

// Inner boundary: window slots 0, 1, 2 are the points 1, 2, 3.
void ResidualCall::inner_boundary(int l) {
  if (l != kInnerAt || sw_.cyclic) return;
  if (!needs(1)) {
    from_base(1);
    std::copy(base.fsi.begin(), base.fsi.end(), fsi_);
    return;
  }
  const PointData& b = *win_.pt[0];
  const PointData& n = *win_.pt[1];
  const double h = psi(2) - psi(1);
  if (bfix.jfix < 2) {
    fbou_[kr_ - 1] = b.r - (sw_.droplet ? boco(Boco::kRi) : bfix.rfix);
  } else {
    fbou_[kr_ - 1] = boundary_coordinate(b, n, h, sw_.alpha, b.trcl / b.ril);
  }
  const Side inner = side(0);
  const double stef = surface_rows(inner, b, n, win_.face[0], h, ysi_, fsi_);
  cell_energy(inner, b, n, win_.face[0], h);
  tqribo(t_, fbou_, end_state(b), end_state(n), stef, sw_);
  if (run_plan().cells.symmetric(inner.index)) symmetry_cell_rows(b, n, win_.face[0], h);
  boundary_column(inner, 1, win_.y[0], win_.y[1]);
}

// The mechanism data of interior point l-1 (the point in slot 0).
void ResidualCall::mechanism_values(int l) {
  if (!sw_.mechanism_data || l <= 1) return;
  const PointData& d = *win_.pt[1];
  std::vector<double> diff(static_cast<std::size_t>(nspec_)), rate(diff.size());
  for (int k = 0; k < nspec_; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    diff[kk] = -work_.dk[kk] / d.rho;
    rate[kk] = d.rate[kk] / d.rho;
  }
  recio::write(units::kMechData, "('>VALUES AT GRIDP. NO.:',I3)", l);
  recio::write(units::kMechData, "('>DIFF(NSPEC),RATE(NPEC)/RHO,DPSIP,R,RHO')");
  recio::write(units::kMechData, "(7(E10.3,1X))", std::span<const double>(diff));
  recio::write(units::kMechData, "(7(E10.3,1X))", std::span<const double>(rate));
  recio::write(units::kMechData, "(7(E10.3,1X))", win_.dpsip, d.r, d.rho, psi(l));
}

// Outer boundary: window slots 0, 1, 2 are the points NGRID-2, NGRID-1, NGRID.
void ResidualCall::outer_boundary(int l) {
  if (l != lasti_ || sw_.cyclic) return;
  if (!needs(ngrid_)) {
    from_base(ngrid_);
    std::copy(base.fso.begin(), base.fso.end(), fso_);
    return;
  }
  const PointData& b = *win_.pt[2];
  const PointData& n = *win_.pt[1];
  const double h = psi(ngrid_) - psi(ngrid_ - 1);
  if (bfix.jfix == ngrid_) {
    fbou_[kr_ - 1] = b.r - bfix.rfix;
  } else {
    const double mfac = sw_.pipe ? 0.5 * (n.rho * n.u + b.rho * b.u) : b.trcl / b.ril;
    fbou_[kr_ - 1] = 1.0 - mfac * (b.r * b.ril - n.r * n.ril) / (h * (sw_.alpha + 1));
  }
  tqrobo(t_, fbou_, end_state(b), end_state(n), h, sw_);
  const Side outer = side(1);
  surface_rows(outer, b, n, win_.face[1], h, yso_, fso_);
  cell_energy(outer, b, n, win_.face[1], h);
  boundary_column(outer, ngrid_, win_.y[2], win_.y[1]);
}

// Local analyses of a stored profile: the inner surface once, then every interior point.
void ResidualCall::local_analyses(int l) {
  if (sw_.energy_analysis >= 0) return;
  const int n = nspec_ + 2;
  const auto lenw = static_cast<std::size_t>(std::max(kLenw, n * n + 6 * n));
  if (work_.analysis.size() < lenw) work_.analysis.assign(lenw, 0.0);
  const int lrw = static_cast<int>(work_.analysis.size());
  double* rw = work_.analysis.data();
  if (l == kInnerAt && !sw_.cyclic && boundary_row(pub::option::kWInner, sw_.w_inner).unknowns) {
    binfev(1) = 1;
    tqrevs(sw_.energy_analysis, t_, win_.pt[0]->t, win_.pt[0]->c.data(), ysi_, fsi_, lrw, rw, rpar_, ipar_);
    binfev(1) = 0;
  }
  if (l <= 1) return;
  const PointData& d = *win_.pt[1];
  const int ks = locs(Locs::kSpecies) - 1;
  if (sw_.energy_analysis < -4) {
    tqrang(nspec_, d.r, psi(l), d.p, d.t, d.rho, d.htot, d.w.data(), d.xmmm, d.ddf.data(), d.xla, d.cp, d.rate.data(),
           work_.dk.data(), work_.ck.data(), win_.face[0].g.data() + ks, win_.face[1].g.data() + ks, t_, lrw, rw, rpar_,
           ipar_);
  } else {
    tqreva(sw_.energy_analysis, nspec_, d.r, psi(l), d.p, d.t, d.rho, d.htot, d.w.data(), d.rate.data(), work_.dk.data(),
           work_.ck.data(), t_, lrw, rw, rpar_, ipar_);
  }
}

void ResidualCall::shift_window(int l) {
  if (l > 0) {
    std::swap(win_.face[0], win_.face[1]);
    win_.dpsim = win_.dpsip;
  }
  win_.pt[0] = win_.pt[1];
  win_.y[0] = win_.y[1];
  win_.pt[1] = win_.pt[2];
  win_.y[1] = win_.y[2];
}

void ResidualCall::close_cycle() {
  if (!sw_.cyclic) return;
  const int ks = locs(Locs::kSpecies), kp = locs(Locs::kP), kt = locs(Locs::kT);
  double* f1 = fcol(1);
  const double* fn = fcol(ngrid_);
  for (int pos = ks; pos < ks + nspec_; ++pos) f1[pos - 1] = fn[pos - 1];
  f1[kp - 1] = ycol(1)[kp - 1] - ycol(ngrid_)[kp - 1];
  f1[kt - 1] = fn[kt - 1];
}

void ResidualCall::keep_base() {
  if (ifcn_ == 0 && marked_ && !sw_.cyclic) {
    base.f.assign(f_, f_ + static_cast<std::ptrdiff_t>(npde_) * ngrid_);
    base.fsi.assign(fsi_, fsi_ + nodlef_);
    base.fso.assign(fso_, fso_ + nodrig_);
    base.e.resize(static_cast<std::size_t>(ngrid_));
    Mesh& grid = residual_mesh();
    for (int k = 1; k <= std::min(ngrid_, grid.points()); ++k) base.e[static_cast<std::size_t>(k - 1)] = grid.e(k);
    base.ngrid = ngrid_;
    base.npde = npde_;
  } else if (ifcn_ == 9 && !quotients_apart) {
    base.ngrid = -1;
  }
}

}  // namespace

bool residual_side_by_side(const int* ipar) {
  const int npde = ipar[kIparNpdei - 1], ngrid = ipar[kIparNgrid - 1];
  const ResidualSwitches s = residual_switches(npde, ipar[kIparNspec - 1], ipar);
  const bool gas_only = ipar[kIparNsi - 1] == 0 && ipar[kIparNso - 1] == 0 && ipar[kIparNeqp - 1] == 0;
  const Integrator integrator = run_plan().integrator.kind;
  const bool marked = integrator == Integrator::kBand || integrator == Integrator::kBlockTridiagonal;
  return points_apart(s) && gas_only && marked && !s.cyclic && base.ngrid == ngrid && base.npde == npde;
}

void tqrpde(int npde, int /*neqg*/, int nspec, double t, const double* y, double* f, const double* ysi, double* fsi,
            const double* yso, double* fso, const double* rpar, const int* ipar, int& ifcn, const int* imark) {
  ResidualCall call(npde, nspec, t, y, f, ysi, fsi, yso, fso, rpar, ipar, ifcn, imark);
  call.mark_needed_points();
  call.evaluate_ahead();
  call.spread_over_workers();
  call.sweep();
  call.close_cycle();
  call.keep_base();
  if (run_plan().residual.one_evaluation)
    fatal(" REDUCED CHEMISTRY OPTION 1 ENDS THE RUN AFTER ONE EVALUATION OF THE RESIDUAL", recio::kExitRefused);
}

}  // namespace tavrun
