// Gas-phase residual: the sweep of the three-point window over the gas grid, the property
// cache and the boundary points.
#include "equations/tqrpde.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_manifold.hpp"
#include "blocks/blocks_residual.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/runclock.hpp"
#include "equations/point_workers.hpp"
#include "equations/tqrcoe.hpp"
#include "blocks/tqrend.hpp"
#include "analysis/tqrpde_analysis.hpp"
#include "equations/tqrpde_window.hpp"
#include "equations/tqrter.hpp"

namespace tavrun {

namespace {

// Length of the work space the residual announces to the point evaluation.
constexpr int kLenw = 40000;
// Through-flow mass fluxes of smaller magnitude count as none.
constexpr double kNoFlow = 1.0e-20;

// Work of the residual, sized once for a run's counts: three scratch points that the window
// rotates through, its faces, the boundary rows and the per-point vectors of the rows.
struct ResidualWork {
  std::array<PointData, 3> scratch;
  Window win;
  std::vector<double> gk, fbou, dk, ck, wdot;
  std::vector<double> analysis;  // work of the local analyses, sized when a pass needs it
  int nspec = -1, npde = -1, nc = -1;
  // The last ordinary evaluation: the residual of the gas block and of the surface blocks and the
  // energy factors, for the points that a difference quotient leaves unperturbed.
  std::vector<double> fbase, fsibase, fsobase, ebase;
  int base_ngrid = -1, base_npde = -1;
  std::vector<char> need;  // per grid point: its rows depend on a perturbed point
  // Points evaluated ahead of the sweep on several threads: the properties of window position l
  // in ahead[l], its status in status[l] (-1 not evaluated ahead, 0 evaluated, 9 failed).
  std::vector<PointData> ahead;
  std::vector<int> status, todo;
  // The sweep spread over the workers: the point of each window position, the faces, and per
  // worker the scratch of a face and the window and row vectors of its points.
  struct Part {
    Window win;
    std::vector<double> gk, dk, ck, wdot;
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

ResidualWork work;

ResidualSwitches switches(int npde, int nspec) {
  const auto& info = binfo;
  ResidualSwitches s;
  s.impuls = info(Binfo::kFlow) > 0;
  s.state = info(Binfo::kFlow) == 2;
  s.free = info(Binfo::kFlow) == -1;
  s.coflow = info(Binfo::kFlow) == -2 || info(Binfo::kFlow) == -3;
  s.rotap = info(Binfo::kFlow) == -3;
  s.pipe = info(Binfo::kFlow) == -4;
  s.multip = info(Binfo::kFlow) == -5;
  s.fixedp = s.free || (info(Binfo::kFlow) == -2 && bfix.jfix != 1);
  s.cycl = info(Binfo::kCyclic) != 0;
  s.convar = info(Binfo::kEnergy) > 1;
  s.intene = info(Binfo::kEnergy) == 1 || info(Binfo::kEnergy) == 3;
  s.infso = info(Binfo::kSource);
  s.laser = info(Binfo::kSource) > 0;
  s.phorea = info(Binfo::kSource) < 0;
  s.tfix = info(Binfo::kUniformT) != 0;
  s.redu = info(Binfo::kReduced) > 0 && npde != locs(Locs::kNpdeg) + nspec;
  s.iitem = info(Binfo::kTInner);
  s.iispe = info(Binfo::kWInner);
  s.iotem = info(Binfo::kTOuter);
  s.iospe = info(Binfo::kWOuter);
  s.mecout = info(Binfo::kMechAn) < 0;
  s.infeva = info(Binfo::kAnalyse);
  s.iflow = s.coflow || std::fabs(boco(Boco::kVi)) > kNoFlow;
  s.alpha = locs(Locs::kIord);
  s.fitted = info(Binfo::kConvection) == 1;
  return s;
}

// The checks of the options that no evaluation can satisfy.
void check_options(const ResidualSwitches& s) {
  if (s.intene && (!s.impuls || s.convar)) {
    recio::write(units::kListing,
                 "(' internal energy formulation works only for full',' navier-stokes equation in temperature "
                 "formulation',/,' reason: term p*div(v) needed ')");
    recio::stop();
  }
  if (boco(Boco::kVi) <= -kNoFlow) {
    recio::write_list(units::kListing, " NOT YET AVAILABLE IFLOW ");
    recio::stop();
  }
  if (std::fabs(boco(Boco::kVi)) > kNoFlow &&
      (s.impuls || (binfo(Binfo::kPressure) != 0 && binfo(Binfo::kPressure) != 2))) {
    recio::write_list(units::kListing, " NOT YET ALLOWED ");
    recio::stop();
  }
  if (s.tfix && bfix.ifix == locs(Locs::kT)) {
    recio::write_list(units::kListing, " coordinate system cannot be fixed by given",
                      " temperature value for const. temperature");
    recio::stop();
  }
}

// Point properties of the grid point whose state is yk into d; ifcn becomes 9 on failure. The
// face fluxes of detailed chemistry use the closed form of the diffusion matrix: only a reduced
// point forms DM and QW.
void evaluate_point(PointData& d, const double* yk, int npde, int nspec, const ResidualSwitches& s, double soterm,
                    const double* rpar, const int* ipar, int& ifcn) {
  d.soterm = soterm;
  int nproj = 0;
  tqrcoe(npde, nspec, 1, s.phorea ? 1 : 0, soterm, yk, d.p, d.t, d.u, d.rho, d.vx, d.vy, d.vz, d.w.data(), d.iex,
         d.x.data(), d.xmmm, d.ctot, d.c.data(), d.ddf.data(), d.dtf.data(), d.xla, d.vis, d.htot, d.hi.data(), d.cp,
         d.cpi.data(), d.rate.data(), kLenw, bnsr(1), 0, d.rred.data(), nproj, d.proj.data(), nullptr, nullptr,
         nullptr, s.redu ? d.dm.data() : nullptr, d.dt.data(), d.v1.data(), s.redu ? d.qw.data() : nullptr, d.dee,
         d.dep, d.dxdy.data(), d.dtdy.data(), rpar, ipar, ifcn);
}

void evaluate(PointData& d, const double* yk, int npde, int nspec, const ResidualSwitches& s, double soterm,
              const double* rpar, const int* ipar, int& ifcn) {
  ClockScope scope(run_clock().properties);
  evaluate_point(d, yk, npde, nspec, s, soterm, rpar, ipar, ifcn);
}

// Whether the points of a call may be evaluated on several threads: detailed chemistry in the
// temperature form, nothing written while a point is evaluated.
bool points_apart(const ResidualSwitches& s) {
  return binfo(Binfo::kReduced) == 0 && vardef(locs(Locs::kT)) == 0 && !s.redu && !s.mecout && !s.phorea &&
         s.infeva == 0 && btest(Btest::kEcho) == 0;
}

// The vectors of a point that evaluate_point fills in detailed chemistry (the matrices and the
// reduced-chemistry values are left to the points that need them).
void size_ahead(PointData& d, int nspec, int npde, int nc) {
  const auto ns = static_cast<std::size_t>(nspec);
  for (auto* v : {&d.w, &d.x, &d.ddf, &d.dtf, &d.hi, &d.cpi, &d.rate, &d.dt, &d.v1}) v->assign(ns, 0.0);
  d.c.assign(static_cast<std::size_t>(nc), 0.0);
  d.dtdy.assign(static_cast<std::size_t>(npde), 0.0);
}

// What evaluate_point fills in detailed chemistry, from a point evaluated ahead into d.
void take_ahead(const PointData& a, PointData& d) {
  d.p = a.p;
  d.t = a.t;
  d.u = a.u;
  d.rho = a.rho;
  d.vx = a.vx;
  d.vy = a.vy;
  d.vz = a.vz;
  d.xmmm = a.xmmm;
  d.ctot = a.ctot;
  d.xla = a.xla;
  d.vis = a.vis;
  d.htot = a.htot;
  d.cp = a.cp;
  d.dee = a.dee;
  d.dep = a.dep;
  d.soterm = a.soterm;
  d.iex = a.iex;
  for (auto m : {&PointData::w, &PointData::x, &PointData::c, &PointData::ddf, &PointData::dtf, &PointData::hi,
                 &PointData::cpi, &PointData::rate, &PointData::dt, &PointData::v1, &PointData::dtdy}) {
    std::copy((a.*m).begin(), (a.*m).end(), (d.*m).begin());
  }
}

// Position r, geometry factor, mass factor and velocities of a point that has entered the window
// with new properties (its fitted weights are computed again).
void transport_velocity(PointData& d, double r, const ResidualSwitches& s) {
  d.r = r;
  d.fit_valid = false;
  d.ril = s.alpha == 0 ? 1.0 : (s.alpha == 1 ? d.r : d.r * d.r);
  double flo = boco(Boco::kVi);
  if (s.free || s.multip) flo = d.vx;
  if (s.coflow) flo = 0.0;
  double concon = s.alpha == 0 ? flo : (s.alpha == 1 ? flo / 6.283185306 : flo / 12.566370612);
  if (s.multip) concon = d.vx;
  if (locs(Locs::kU) == 0) {
    d.trcl = d.rho * d.ril;
    d.trtl = d.trcl > 1.0e-30 ? concon / d.trcl : 1.0e+30;
    d.cf = d.trtl;
  } else if (!s.coflow) {
    d.trcl = d.rho * d.ril;
    if (s.pipe) d.trcl *= d.u;
    d.trtl = concon != 0.0 ? concon / d.trcl - d.u : 0.0;
    d.cf = d.trtl + d.u;
  } else {
    d.trcl = 1.0;
    d.trtl = 0.0;
    d.cf = d.u;
  }
}

double psi(int k) { return mesh.psi(k); }

// Stores r, m, the transport velocity, rho and s of grid point k into the arrays of mesh.
void store_mesh(int k, const PointData& d) {
  if (k > mesh.points()) return;
  mesh.r(k) = d.r;
  mesh.m(k) = d.trcl;
  mesh.vel(k) = d.trtl;
  mesh.rho(k) = d.rho;
  mesh.s(k) = d.ril;
}

// The coordinate row at a boundary point b with neighbour 1 written from b: 1 - m_b*dV/s_b.
double boundary_coordinate(const PointData& b, const PointData& n, double h, int alpha, double mfactor) {
  return 1.0 - mfactor * (n.r * n.ril - b.r * b.ril) / (h * (alpha + 1));
}

// Boundary rows of a reduced state at point b with neighbour n: the flow rows of fbou, then
// the energy variable and the reduced coordinates held at the given values (kind 1) or equal
// to the neighbour's (kind 0). side 0 inner, 1 outer boundary.
void reduced_boundary(int side, int itemp, int ispec, int npde, const double* fbou, const double* yb,
                      const double* yn, double* fb) {
  const int npdeg = locs(Locs::kNpdeg), kt = locs(Locs::kT);
  for (int i = 0; i < npdeg; ++i) fb[i] = fbou[i];
  auto refuse = [](int number) {
    recio::write_list(units::kListing, " " + std::to_string(number) + " only dirichlet and neumann bc. available for");
    recio::write_list(units::kListing, " reduced mechanism ");
    recio::stop();
  };
  const int base = side == 0 ? 0 : 208;
  for (int j = npdeg + 1; j <= npde; ++j) {
    if (ispec == 1) {
      fb[j - 1] = yb[j - 1] - bbova(base + j);
    } else if (ispec == 0) {
      fb[j - 1] = yb[j - 1] - yn[j - 1];
    } else {
      refuse(side == 0 ? 1 : 3);
    }
  }
  if (itemp == 0) {
    fb[kt - 1] = yb[kt - 1] - yn[kt - 1];
  } else if (itemp == 1) {
    fb[kt - 1] = yb[kt - 1] - boco(side == 0 ? Boco::kHi : Boco::kHo);
  } else {
    refuse(side == 0 ? 2 : 4);
  }
}

// Test print of interior point l (verbose flag).
void test_print(const PointData& d, int nspec) {
  auto vec = [&](std::string label, const std::vector<double>& v) {
    label.resize(15, ' ');
    recio::write(units::kListing, "(1H0,'" + label + "',/,1(3X,6(1PE9.2,2X)))",
                 std::span<const double>(v.data(), static_cast<std::size_t>(nspec)));
  };
  recio::write(units::kListing, "(1H0,'TL,RHO,XMMM    ',/,1(3X,6(1PE9.2,2X)))", d.t, d.rho, d.xmmm);
  if (locs(Locs::kP) != 0) recio::write(units::kListing, "(1H0,'PL             ',/,3X,1PE9.2,2X)", d.p);
  if (locs(Locs::kU) != 0) recio::write(units::kListing, "(1H0,'UL             ',/,3X,1PE9.2,2X)", d.u);
  vec("W", d.w);
  recio::write(units::kListing, "(1H0,'C  = ',3X,1PE9.2,2X)", d.ctot);
  vec("X", d.x);
  vec("DDF", d.ddf);
  vec("DTF", d.dtf);
  vec("RATE", d.rate);
  vec("CPI", d.cpi);
  recio::write(units::kListing, "(1H0,'XLA,VISC,CP    ',/,1(3X,6(1PE9.2,2X)))", d.xla, d.vis, d.cp);
}

}  // namespace

void tqrpde(int npde, int /*neqg*/, int nspec, double t, const double* y, double* f, const double* ysi, double* fsi,
            const double* yso, double* fso, const double* rpar, const int* ipar, int& ifcn, const int* imark) {
  const ResidualSwitches sw = switches(npde, nspec);
  check_options(sw);

  const int ngrid = ipar[1];
  const int nodlef = ipar[4];
  const int nodrig = ipar[5];
  bnman(1) = ipar[8];
  const int npdeg = locs(Locs::kNpdeg);
  const int kirsi = 2;
  const int lasti = sw.cycl ? ngrid : ngrid - 1;
  const int npdd = nspec + npdeg;
  const int nc = nspec + pub::bnreac.ntb + 1;
  binfev(1) = 0;
  work.size(nspec, npde, nc);
  bsave.size(nspec, npde, nc, ngrid + 1);
  btemp.room(ngrid);
  if (sw.redu) bsred.resize(static_cast<std::size_t>(npdd) * static_cast<std::size_t>(ngrid));
  Window& win = work.win;
  std::fill(work.fbou.begin(), work.fbou.end(), 0.0);

  if (sw.mecout) {
    recio::write(units::kMechData, "('>DATA',75('-'))");
    recio::write(units::kMechData, "(I3,5X,1PE10.3,' NUMBER OF GRIDS, CURRENT TIME')", ngrid, t);
  }

  auto ycol = [&](int k) { return y + static_cast<std::ptrdiff_t>(k - 1) * npde; };
  auto fcol = [&](int k) { return f + static_cast<std::ptrdiff_t>(k - 1) * npde; };
  const int kr = locs(Locs::kR);
  const int shape = std::abs(sw.infso);
  double* fbou = work.fbou.data();

  RowContext rows;
  rows.sw = &sw;
  rows.win = &win;
  rows.npde = npde;
  rows.nspec = nspec;
  rows.ngrid = ngrid;
  rows.npdeg = npdeg;
  rows.dk = &work.dk;
  rows.ck = &work.ck;
  rows.wdot = &work.wdot;
  rows.fm = &win.face[0];
  rows.fp = &win.face[1];

  // A difference quotient of the banded integrator perturbs a few points at a time: the rows of a
  // point whose window holds none of them are those of the last ordinary evaluation.
  // The band and block-tridiagonal integrators mark the perturbed components of their difference
  // quotients. Surface and droplet unknowns carry no gas marks, so with them every row is evaluated.
  const bool marked = binfo(Binfo::kIntegrator) == 1 || (binfo(Binfo::kIntegrator) == 2 && !sw.cycl);
  const bool gas_only = nodlef == 0 && nodrig == 0 && ipar[kIparNeqp - 1] == 0;
  const bool partial = ifcn != 0 && marked && gas_only && !sw.cycl && !sw.mecout && sw.infeva == 0 &&
                       btest(Btest::kEcho) == 0 && work.base_ngrid == ngrid && work.base_npde == npde;
  if (partial) {
    std::vector<char>& need = work.need;
    need.assign(static_cast<std::size_t>(ngrid + 2), 0);
    for (int k = 1; k <= ngrid; ++k) {
      const int* mk = imark + static_cast<std::ptrdiff_t>(k - 1) * npde;
      bool perturbed = false;
      for (int i = 0; i < npde && !perturbed; ++i) perturbed = mk[i] != 0;
      if (!perturbed) continue;
      for (int j = std::max(1, k - 1); j <= std::min(ngrid, k + 1); ++j) need[static_cast<std::size_t>(j)] = 1;
    }
  }
  auto needs = [&](int k) { return !partial || work.need[static_cast<std::size_t>(k)] != 0; };
  auto from_base = [&](int k) {
    const std::size_t at = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(npde);
    std::copy(work.fbase.begin() + static_cast<std::ptrdiff_t>(at),
              work.fbase.begin() + static_cast<std::ptrdiff_t>(at) + npde, fcol(k));
    if (k <= mesh.points()) mesh.e(k) = work.ebase[static_cast<std::size_t>(k - 1)];
  };

  auto point_of = [&](int l) { return l + 1 == ngrid + 1 ? 2 : l + 1; };
  // Marks of the point's variables (1 when the integrator's marks are not read).
  auto perturbed = [&](int ips) {
    int iper = 1;
    if (marked) {
      iper = 0;
      const int* mk = imark + static_cast<std::ptrdiff_t>(ips - 1) * npde;
      for (int i = 0; i < npde; ++i) iper += mk[i];
    }
    return iper;
  };

  // The points this call evaluates, ahead of the sweep on several threads; each worker takes the
  // points of its own stretch of the grid, so that it meets their temperatures again in its own
  // table. The sweep takes the values as it would have computed them.
  const int threads = points_apart(sw) ? point_threads() : 1;
  const bool ahead = threads > 1;
  int workers = 1;
  if (ahead) {
    work.todo.clear();
    for (int l = 0; l <= lasti; ++l)
      if (ifcn == 0 || perturbed(point_of(l)) != 0) work.todo.push_back(l);
    const auto count = static_cast<std::size_t>(lasti + 1);
    if (work.ahead.size() < count) work.ahead.resize(count);
    for (std::size_t l = 0; l < count; ++l) {
      const PointData& a = work.ahead[l];
      if (std::ssize(a.w) != nspec || std::ssize(a.dtdy) != npde || std::ssize(a.c) != nc)
        size_ahead(work.ahead[l], nspec, npde, nc);
    }
    work.status.assign(count, -1);
    const double load = static_cast<double>(work.todo.size()) * (nspec * nspec + pub::bnreac.nreacg);
    const int n = load < threaded_work ? 1 : std::min<int>(threads, static_cast<int>(work.todo.size()));
    workers = n;
    ClockScope scope(run_clock().properties);
    run_on_workers(n, [&](int part) {
      for (const int l : work.todo) {
        const int ips = point_of(l);
        if (std::min((ips - 1) * n / ngrid, n - 1) != part) continue;
        const double* yk = ycol(ips);
        int status = 0;
        evaluate_point(work.ahead[static_cast<std::size_t>(l)], yk, npde, nspec, sw, source(shape, t, yk[kr - 1]),
                       rpar, ipar, status);
        work.status[static_cast<std::size_t>(l)] = status;
      }
    });
  }

  // With every point evaluated ahead on several workers, the faces and the interior rows are
  // computed on them too, each from the same values as in the sweep; the sweep below then walks
  // the window for the boundaries only.
  const bool spread = ahead && workers > 1 && !sw.cycl &&
                      std::none_of(work.status.begin(), work.status.begin() + lasti + 1, [](int st) { return st > 0; });
  if (spread) {
    const auto count = static_cast<std::size_t>(lasti + 1);
    work.size_spread(count, workers);
    for (int l = 0; l <= lasti; ++l) {
      const int ips = point_of(l);
      PointData* d = &bsave(l + 1);
      if (ifcn == 0 || perturbed(ips) != 0) {
        if (ifcn == 0) {
          take_ahead(work.ahead[static_cast<std::size_t>(l)], *d);
        } else {
          d = &work.ahead[static_cast<std::size_t>(l)];
        }
        transport_velocity(*d, ycol(ips)[kr - 1], sw);
      }
      work.at[static_cast<std::size_t>(l)] = d;
    }
    // Positions lo..hi in `workers` stretches: the first and last of stretch `part`.
    auto stretch = [&](int lo, int hi, int part) {
      const int span = hi - lo + 1;
      return std::pair<int, int>{lo + span * part / workers, lo + span * (part + 1) / workers - 1};
    };
    auto face_of = [&](int l) -> FaceData& { return work.faces[static_cast<std::size_t>(l)]; };
    auto point_at = [&](int l) -> PointData& { return *work.at[static_cast<std::size_t>(l)]; };
    // Face l+1/2 between the points l and l+1 (window positions l-1 and l).
    run_on_workers(workers, [&](int part) {
      const auto [first, last] = stretch(1, lasti, part);
      auto& scratch = work.parts[static_cast<std::size_t>(part)].gk;
      for (int l = first; l <= last; ++l) {
        if (!needs(l) && !needs(std::min(l + 1, ngrid))) continue;
        face_fluxes(point_at(l - 1), point_at(l), ycol(l), ycol(l + 1), psi(l + 1) - psi(l), npde, nspec, face_of(l),
                    scratch, !sw.redu);
      }
    });
    // The rows of the interior point l (window positions l-2, l-1, l).
    run_on_workers(workers, [&](int part) {
      auto& own = work.parts[static_cast<std::size_t>(part)];
      RowContext ctx = rows;
      ctx.win = &own.win;
      ctx.dk = &own.dk;
      ctx.ck = &own.ck;
      ctx.wdot = &own.wdot;
      const auto [first, last] = stretch(2, lasti, part);
      for (int l = first; l <= last; ++l) {
        if (!needs(l)) {
          from_base(l);
          continue;
        }
        own.win.pt = {&point_at(l - 2), &point_at(l - 1), &point_at(l)};
        own.win.y = {ycol(l - 1), ycol(l), ycol(l + 1)};
        own.win.dpsim = psi(l) - psi(l - 1);
        own.win.dpsip = psi(l + 1) - psi(l);
        own.win.dpsih = 0.5 * (own.win.dpsim + own.win.dpsip);
        ctx.l = l;
        ctx.f = fcol(l);
        ctx.fm = &face_of(l - 1);
        ctx.fp = &face_of(l);
        interior_rows(ctx);
      }
    });
  }

  for (int l = 0; l <= lasti; ++l) {
    const int ips = point_of(l);
    const double* yk = ycol(ips);

    // The point entering slot +1: evaluated, or taken from the cache when it is not perturbed.
    const int iper = perturbed(ips);
    PointData* in = nullptr;
    if (spread) {
      in = work.at[static_cast<std::size_t>(l)];
    } else if (ifcn == 0 || iper != 0) {
      PointData& s = work.scratch[static_cast<std::size_t>(l % 3)];
      const bool ordinary = ifcn == 0;
      if (ahead && work.status[static_cast<std::size_t>(l)] == 0) {
        take_ahead(work.ahead[static_cast<std::size_t>(l)], s);
      } else {
        evaluate(s, yk, npde, nspec, sw, source(shape, t, yk[kr - 1]), rpar, ipar, ifcn);
      }
      transport_velocity(s, yk[kr - 1], sw);
      if (ordinary && ifcn == 0) {
        bsave(l + 1).swap(s);
        in = &bsave(l + 1);
      } else {
        in = &s;
      }
    } else {
      in = &bsave(l + 1);
    }
    win.pt[2] = in;
    win.y[2] = yk;

    if (sw.redu && l + 1 <= ngrid) {
      double* v = bsred.data() + static_cast<std::ptrdiff_t>(ips - 1) * npdd;
      v[locs(Locs::kR) - 1] = in->r;
      v[locs(Locs::kP) - 1] = in->p;
      v[locs(Locs::kT) - 1] = sw.convar ? in->htot : in->t;
      if (locs(Locs::kU) != 0) v[locs(Locs::kU) - 1] = in->u;
      if (locs(Locs::kRhoV) != 0) v[locs(Locs::kRhoV) - 1] = in->vx;
      if (locs(Locs::kG) != 0) v[locs(Locs::kG) - 1] = in->vy;
      if (locs(Locs::kVt) != 0) v[locs(Locs::kVt) - 1] = in->vz;
      for (int k = 0; k < nspec; ++k) v[locs(Locs::kSpecies) - 1 + k] = in->w[static_cast<std::size_t>(k)];
    }

    // Face l+1/2.
    if (l > 0) {
      win.dpsip = (l + 1 == ngrid + 1) ? psi(2) - psi(1) : psi(l + 1) - psi(l);
      if (spread) {
        std::swap(win.face[1], work.faces[static_cast<std::size_t>(l)]);
      } else if (needs(l) || needs(std::min(l + 1, ngrid))) {
        face_fluxes(*win.pt[1], *win.pt[2], win.y[1], win.y[2], win.dpsip, npde, nspec, win.face[1], work.gk, !sw.redu);
      }
    }

    if (l > 1) {
      // Interior point l.
      win.dpsih = 0.5 * (win.dpsim + win.dpsip);
      if (l == 2) {
        store_mesh(1, *win.pt[0]);
        store_mesh(2, *win.pt[1]);
      }
      if (l + 1 <= ngrid) store_mesh(l + 1, *win.pt[2]);
      rows.l = l;
      rows.f = fcol(l);
      // Spread over the workers, the rows are in place already.
      if (!spread) {
        if (needs(l)) {
          interior_rows(rows);
        } else {
          from_base(l);
        }
      }
      if (sw.cycl) fcol(1)[kr - 1] = win.pt[2]->r - bfix.rfix;
    }

    if (l == kirsi && !sw.cycl && !needs(1)) {
      from_base(1);
      std::copy(work.fsibase.begin(), work.fsibase.end(), fsi);
    } else if (l == kirsi && !sw.cycl) {
      // Inner boundary: window slots 0, 1, 2 are the points 1, 2, 3.
      const PointData& b = *win.pt[0];
      const PointData& n = *win.pt[1];
      const double h = psi(2) - psi(1);
      if (bfix.jfix < 2) {
        fbou[kr - 1] = b.r - (sw.multip ? boco(Boco::kRi) : bfix.rfix);
      } else {
        fbou[kr - 1] = boundary_coordinate(b, n, h, sw.alpha, b.trcl / b.ril);
      }
      double stef = 0.0;
      tqrsbo(sw.iitem, sw.iispe, sw.multip ? 1 : 0, boco.at(Boco::wi(1)), boco.at(Boco::zi(1)), boco(Boco::kTi),
             boco(Boco::kHi), boco(Boco::kGra), nspec, nodlef, npdd, t, fbou, b.iex, b.t, n.t, b.p, n.p, b.cf, b.rho,
             n.rho, b.r, n.r, b.ril, n.ril, b.trcl, n.trcl, b.w.data(), n.w.data(), b.x.data(), n.x.data(), b.ctot,
             b.c.data(), b.xla, win.face[0].q, b.ddf.data(), b.dtf.data(), win.face[0].jk.data(), b.hi.data(), b.htot,
             n.htot, ysi, fsi, stef, b.xmmm, h, boco(Boco::kFreqI), boco(Boco::kFreqO), boco(Boco::kFacI),
             boco(Boco::kFacO));
      tqribo(npdd, t, fbou, 0, b.t, n.t, b.p, n.p, b.u, n.u, b.rho, n.rho, b.r, n.r, b.ril, n.ril, b.trcl, n.trcl, b.vx,
             n.vx, b.vy, n.vy, b.vz, n.vz, stef, win.face[0].q, b.htot, b.ctot, b.xmmm, h);
      double* f1 = fcol(1);
      if (sw.redu) {
        reduced_boundary(0, sw.iitem, sw.iispe, npde, fbou, win.y[0], win.y[1], f1);
      } else {
        for (int i = 0; i < npde; ++i) f1[i] = fbou[i];
      }
    }

    if (sw.mecout && l > 1) {
      const PointData& d = *win.pt[1];
      std::vector<double> diff(static_cast<std::size_t>(nspec)), rate(diff.size());
      for (int k = 0; k < nspec; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        diff[kk] = -work.dk[kk] / d.rho;
        rate[kk] = d.rate[kk] / d.rho;
      }
      recio::write(units::kMechData, "('>VALUES AT GRIDP. NO.:',I3)", l);
      recio::write(units::kMechData, "('>DIFF(NSPEC),RATE(NPEC)/RHO,DPSIP,R,RHO')");
      recio::write(units::kMechData, "(7(E10.3,1X))", std::span<const double>(diff));
      recio::write(units::kMechData, "(7(E10.3,1X))", std::span<const double>(rate));
      recio::write(units::kMechData, "(7(E10.3,1X))", win.dpsip, d.r, d.rho, psi(l));
    }

    if (l == lasti && !sw.cycl && !needs(ngrid)) {
      from_base(ngrid);
      std::copy(work.fsobase.begin(), work.fsobase.end(), fso);
    } else if (l == lasti && !sw.cycl) {
      // Outer boundary: window slots 0, 1, 2 are the points NGRID-2, NGRID-1, NGRID.
      const PointData& b = *win.pt[2];
      const PointData& n = *win.pt[1];
      const double h = psi(ngrid) - psi(ngrid - 1);
      if (bfix.jfix == ngrid) {
        fbou[kr - 1] = b.r - bfix.rfix;
      } else {
        const double mfac = sw.pipe ? 0.5 * (n.rho * n.u + b.rho * b.u) : b.trcl / b.ril;
        fbou[kr - 1] = 1.0 - mfac * (b.r * b.ril - n.r * n.ril) / (h * (sw.alpha + 1));
      }
      tqrobo(npdd, t, fbou, b.t, n.t, b.p, n.p, b.u, n.u, b.rho, n.rho, b.r, n.r, b.ril, n.ril, b.trcl, n.trcl, b.vx,
             n.vx, b.vy, n.vy, b.vz, n.vz, b.ctot, b.xmmm, h);
      double stef = 0.0;
      tqrsbo(sw.iotem, sw.iospe, sw.multip ? 1 : 0, boco.at(Boco::wo(1)), boco.at(Boco::zo(1)), boco(Boco::kTo),
             boco(Boco::kHo), boco(Boco::kGra), nspec, nodrig, npdd, t, fbou, b.iex, b.t, n.t, b.p, n.p, b.cf, b.rho,
             n.rho, b.r, n.r, b.ril, n.ril, b.trcl, n.trcl, b.w.data(), n.w.data(), b.x.data(), n.x.data(), b.ctot,
             b.c.data(), b.xla, win.face[1].q, b.ddf.data(), b.dtf.data(), win.face[1].jk.data(), b.hi.data(), b.htot,
             n.htot, yso, fso, stef, b.xmmm, h, boco(Boco::kFreqI), boco(Boco::kFreqO), boco(Boco::kFacI),
             boco(Boco::kFacO));
      double* fn = fcol(ngrid);
      if (sw.redu) {
        reduced_boundary(1, sw.iotem, sw.iospe, npde, fbou, win.y[2], win.y[1], fn);
      } else {
        for (int i = 0; i < npde; ++i) fn[i] = fbou[i];
      }
    }

    if (sw.infeva < 0) {
      // Local analyses of a stored profile: the inner surface once, then every interior point.
      const int n = nspec + 2;
      const auto lenw = static_cast<std::size_t>(std::max(kLenw, n * n + 6 * n));
      if (work.analysis.size() < lenw) work.analysis.assign(lenw, 0.0);
      const int lrw = static_cast<int>(work.analysis.size());
      double* rw = work.analysis.data();
      if (l == kirsi && !sw.cycl && sw.iispe == 3) {
        binfev(1) = 1;
        tqrevs(sw.infeva, t, win.pt[0]->t, win.pt[0]->c.data(), ysi, fsi, lrw, rw, rpar, ipar);
        binfev(1) = 0;
      }
      if (l > 1) {
        const PointData& d = *win.pt[1];
        const int ks = locs(Locs::kSpecies) - 1;
        if (sw.infeva < -4) {
          tqrang(nspec, d.r, psi(l), d.p, d.t, d.rho, d.htot, d.w.data(), d.xmmm, d.ddf.data(), d.xla, d.cp,
                 d.rate.data(), work.dk.data(), work.ck.data(), win.face[0].g.data() + ks, win.face[1].g.data() + ks, t,
                 lrw, rw, rpar, ipar);
        } else {
          tqreva(sw.infeva, nspec, d.r, psi(l), d.p, d.t, d.rho, d.htot, d.w.data(), d.rate.data(), work.dk.data(),
                 work.ck.data(), t, lrw, rw, rpar, ipar);
        }
      }
    }

    if (btest(Btest::kEcho) != 0 && l > 1) test_print(*win.pt[1], nspec);

    // Shift the window.
    if (l > 0) {
      std::swap(win.face[0], win.face[1]);
      win.dpsim = win.dpsip;
    }
    win.pt[0] = win.pt[1];
    win.y[0] = win.y[1];
    win.pt[1] = win.pt[2];
    win.y[1] = win.y[2];
  }

  if (sw.cycl) {
    // Point 1 repeats point NGRID.
    const int ks = locs(Locs::kSpecies), kp = locs(Locs::kP), kt = locs(Locs::kT);
    double* f1 = fcol(1);
    const double* fn = fcol(ngrid);
    for (int pos = ks; pos < ks + nspec; ++pos) f1[pos - 1] = fn[pos - 1];
    f1[kp - 1] = ycol(1)[kp - 1] - ycol(ngrid)[kp - 1];
    f1[kt - 1] = fn[kt - 1];
  }

  // Keep the ordinary evaluation for the difference quotients that follow it.
  if (ifcn == 0 && marked && !sw.cycl) {
    work.fbase.assign(f, f + static_cast<std::ptrdiff_t>(npde) * ngrid);
    work.fsibase.assign(fsi, fsi + nodlef);
    work.fsobase.assign(fso, fso + nodrig);
    work.ebase.resize(static_cast<std::size_t>(ngrid));
    for (int k = 1; k <= std::min(ngrid, mesh.points()); ++k) work.ebase[static_cast<std::size_t>(k - 1)] = mesh.e(k);
    work.base_ngrid = ngrid;
    work.base_npde = npde;
  } else if (ifcn == 9) {
    work.base_ngrid = -1;
  }

  if (binfo(Binfo::kReduced) == 1)
    fatal(" REDUCED CHEMISTRY OPTION 1 ENDS THE RUN AFTER ONE EVALUATION OF THE RESIDUAL");
}

}  // namespace tavrun
