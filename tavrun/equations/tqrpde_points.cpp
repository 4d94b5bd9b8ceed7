// The switches of a residual call, the checks of its options and what the sweep does with one
// point: its evaluation, its properties kept from the cache, its transport velocity, its mesh
// values and the helpers of the boundary rows.
#include "equations/tqrpde_points.hpp"

#include <algorithm>
#include <cmath>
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
#include "blocks/runclock.hpp"
#include "blocks/tqrend.hpp"
#include "equations/tqrcoe.hpp"
#include "equations/tqrpde.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

// Through-flow mass fluxes of smaller magnitude count as none.
constexpr double kNoFlow = 1.0e-20;

}  // namespace

ResidualSwitches residual_switches(int npde, int nspec, const int* ipar) {
  const RunPlan& plan = run_plan();
  const FlowPlan& flow = plan.flow;
  const ResidualPlan& r = plan.residual;
  ResidualSwitches s;
  s.flow = flow.kind;
  s.momentum = flow.momentum();
  s.compressible = flow.compressible();
  s.free_flame = flow.free_flame();
  s.stretched = flow.stretched();
  s.rotating_plate = flow.rotating_plate();
  s.pipe = flow.pipe();
  s.droplet = flow.droplet();
  s.held_point = s.free_flame || (flow.counterflow() && bfix.jfix != 1);
  s.cyclic = flow.cyclic;
  s.enthalpy = flow.enthalpy;
  s.internal_energy = flow.internal_energy;
  s.source = r.source;
  s.artificial_source = r.artificial_source();
  s.photochemical_source = r.photochemical_source();
  s.uniform_temperature = flow.uniform_temperature;
  s.reduced = r.reduced && npde != locs(Locs::kNpdeg) + nspec;
  s.t_inner = r.t_inner;
  s.w_inner = r.w_inner;
  s.t_outer = r.t_outer;
  s.w_outer = r.w_outer;
  s.mechanism_data = analysis_pass().mechanism;
  // The energy analysis's mode, negated for the local analyses of a pass over a stored profile.
  s.energy_analysis = analysis_pass().stored ? -plan.analysis.energy : plan.analysis.energy;
  s.through_flow = s.stretched || std::fabs(boco(Boco::kVi)) > kNoFlow;
  s.alpha = locs(Locs::kIord);
  const bool upwind = ipar != nullptr && ipar[kIparUpwind - 1] != 0;
  s.fitted = plan.convection != Convection::kUpwind && !upwind;
  s.faces = s.fitted && plan.convection == Convection::kFittedFaces;
  s.bath = s.fitted && r.bath < nspec ? r.bath : -1;
  return s;
}

namespace residual_points {

// The checks of the options that no evaluation can satisfy.
void check_options(const ResidualSwitches& s) {
  namespace option = pub::option;
  const auto& info = binfo;
  if (s.internal_energy && (!s.momentum || s.enthalpy)) {
    recio::write(units::kListing,
                 "(' internal energy formulation works only for full',' navier-stokes equation in temperature "
                 "formulation',/,' reason: term p*div(v) needed ')");
    refuse_combination("INTERNAL ENERGY (Energy 1) NEEDS Impulse 1 OR 2",
                       {{option::kEnergy, info(Binfo::kEnergy)}, {option::kImpulse, info(Binfo::kFlow)}});
  }
  if (boco(Boco::kVi) <= -kNoFlow) {
    recio::write_list(units::kListing, " NOT YET AVAILABLE IFLOW ");
    recio::write_list(units::kListing, " THE VELOCITY v OF THE LEFT BOUNDARY STATE IS BELOW 0: v =", boco(Boco::kVi));
    refuse_run(recio::kExitRefused);
  }
  if (std::fabs(boco(Boco::kVi)) > kNoFlow &&
      (s.momentum || run_plan().flow.pressure != Pressure::kConstant)) {
    recio::write_list(units::kListing, " NOT YET ALLOWED ");
    refuse_combination("AN INFLOW v OF THE LEFT BOUNDARY STATE NEEDS PConst. 1 WITHOUT Infinte AND Impulse 0 OR BELOW",
                       {{option::kImpulse, info(Binfo::kFlow)}, pressure_option_of(info(Binfo::kPressure))});
  }
  if (s.uniform_temperature && bfix.ifix == locs(Locs::kT)) {
    recio::write_list(units::kListing, " coordinate system cannot be fixed by given",
                      " temperature value for const. temperature");
    refuse_combination("THE TEMPERATURE (Fix -1) CANNOT FIX THE COORDINATES OF A UNIFORM TEMPERATURE (T_uni 1)",
                       {{option::kFix, info(Binfo::kFix)}, {option::kTUni, 1}});
  }
}

// Point properties of the grid point whose state is yk into d; ifcn becomes 9 on failure. The
// face fluxes of detailed chemistry use the closed form of the diffusion matrix: only a reduced
// point forms DM and QW.
void evaluate_point(PointData& d, const double* yk, int npde, int nspec, const ResidualSwitches& s, double soterm,
                    const double* rpar, const int* ipar, int& ifcn) {
  d.soterm = soterm;
  int nproj = 0;
  tqrcoe(npde, nspec, 1, s.photochemical_source ? 1 : 0, soterm, yk, d.p, d.t, d.u, d.rho, d.vx, d.vy, d.vz, d.w.data(), d.iex,
         d.x.data(), d.xmmm, d.ctot, d.c.data(), d.ddf.data(), d.dtf.data(), d.xla, d.vis, d.htot, d.hi.data(), d.cp,
         d.cpi.data(), d.rate.data(), kLenw, bnsr(1), 0, d.rred.data(), nproj, d.proj.data(), nullptr, nullptr,
         nullptr, s.reduced ? d.dm.data() : nullptr, d.dt.data(), d.v1.data(), s.reduced ? d.qw.data() : nullptr, d.dee,
         d.dep, d.dxdy.data(), d.dtdy.data(), rpar, ipar, ifcn);
}

void evaluate(PointData& d, const double* yk, int npde, int nspec, const ResidualSwitches& s, double soterm,
              const double* rpar, const int* ipar, int& ifcn) {
  if (!time_point_properties) {
    evaluate_point(d, yk, npde, nspec, s, soterm, rpar, ipar, ifcn);
    return;
  }
  ClockScope scope(run_clock().properties);
  evaluate_point(d, yk, npde, nspec, s, soterm, rpar, ipar, ifcn);
}

// Whether the points of a call may be evaluated on several threads: detailed chemistry in the
// temperature form, nothing written while a point is evaluated.
bool points_apart(const ResidualSwitches& s) {
  return !run_plan().residual.reduced && vardef(locs(Locs::kT)) == 0 && !s.reduced && !s.mechanism_data &&
         !s.photochemical_source &&
         s.energy_analysis == 0 && btest(Btest::kEcho) == 0;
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
  for (auto m : {&PointData::p, &PointData::t, &PointData::u, &PointData::rho, &PointData::vx, &PointData::vy,
                 &PointData::vz, &PointData::xmmm, &PointData::ctot, &PointData::xla, &PointData::vis, &PointData::htot,
                 &PointData::cp, &PointData::dee, &PointData::dep, &PointData::soterm}) {
    d.*m = a.*m;
  }
  d.iex = a.iex;
  for (auto m : {&PointData::w, &PointData::x, &PointData::c, &PointData::ddf, &PointData::dtf, &PointData::hi,
                 &PointData::cpi, &PointData::rate, &PointData::dt, &PointData::v1, &PointData::dtdy}) {
    std::copy((a.*m).begin(), (a.*m).end(), (d.*m).begin());
  }
}

// The properties of a point whose composition, temperature and pressure (density) are those of
// the point `from`: from's, with the velocities and the source term of the state yk, as
// evaluate_point would give them (it takes the velocities as they are; nothing else it computes
// depends on them or on the position).
void keep_properties(PointData& d, const PointData& from, const double* yk, double soterm) {
  take_ahead(from, d);
  d.soterm = soterm;
  for (auto [pos, m] : {std::pair{Locs::kU, &PointData::u}, std::pair{Locs::kRhoV, &PointData::vx},
                        std::pair{Locs::kG, &PointData::vy}, std::pair{Locs::kVt, &PointData::vz}}) {
    if (locs(pos) != 0) d.*m = yk[locs(pos) - 1];
  }
}

// A point with the properties of `from` whose transport velocity and mass factor are from's too
// (its position or velocities moved without changing them) has from's fitted weights.
void keep_fitted_weights(PointData& d, const PointData& from) {
  if (!from.fit_valid || d.cf != from.cf || d.trcl != from.trcl) return;
  d.fitw = from.fitw;
  d.fit_hm = from.fit_hm;
  d.fit_hp = from.fit_hp;
  d.fit_valid = true;
}

// Whether variable i (1-based) of a point is its position or one of its velocities.
bool position_or_velocity(int i) {
  for (auto pos : {Locs::kR, Locs::kU, Locs::kRhoV, Locs::kG, Locs::kVt})
    if (locs(pos) == i) return true;
  return false;
}

// Position r, geometry factor, mass factor and velocities of a point that has entered the window
// with new properties (its fitted weights are computed again).
void transport_velocity(PointData& d, double r, const ResidualSwitches& s) {
  d.r = r;
  d.fit_valid = false;
  d.ril = s.alpha == 0 ? 1.0 : (s.alpha == 1 ? d.r : d.r * d.r);
  double flo = boco(Boco::kVi);
  if (s.free_flame || s.droplet) flo = d.vx;
  if (s.stretched) flo = 0.0;
  double concon = s.alpha == 0 ? flo : (s.alpha == 1 ? flo / pub::kTwoPi9 : flo / pub::kFourPi9);
  if (s.droplet) concon = d.vx;
  if (locs(Locs::kU) == 0) {
    d.trcl = d.rho * d.ril;
    d.trtl = d.trcl > 1.0e-30 ? concon / d.trcl : 1.0e+30;
    d.cf = d.trtl;
  } else if (!s.stretched) {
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

double psi(int k) { return residual_mesh().psi(k); }

// Stores r, m, the transport velocity, rho and s of grid point k into the mesh arrays.
void store_mesh(int k, const PointData& d) {
  Mesh& grid = residual_mesh();
  if (k > grid.points()) return;
  grid.r(k) = d.r;
  grid.m(k) = d.trcl;
  grid.vel(k) = d.trtl;
  grid.rho(k) = d.rho;
  grid.s(k) = d.ril;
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
  auto refuse = [side, itemp, ispec](int number) {
    namespace option = pub::option;
    std::string line = " ";
    line += std::to_string(number);
    recio::write_list(units::kListing, line + " only dirichlet and neumann bc. available for");
    recio::write_list(units::kListing, " reduced mechanism ");
    refuse_combination("REDUCED CHEMISTRY (Reduced 2) TAKES BOUNDARY KINDS 0 AND 1 ONLY",
                       {{option::kReduced, binfo(Binfo::kReduced)},
                        {side == 0 ? option::kTInner : option::kTOuter, itemp},
                        {side == 0 ? option::kWInner : option::kWOuter, ispec}});
  };
  const int base = side == 0 ? 0 : 208;
  for (int j = npdeg + 1; j <= npde; ++j) {
    if (ispec == pub::species_bc::kGiven) {
      fb[j - 1] = yb[j - 1] - bbova(base + j);
    } else if (ispec == pub::species_bc::kZeroGradient) {
      fb[j - 1] = yb[j - 1] - yn[j - 1];
    } else {
      refuse(side == 0 ? 1 : 3);
    }
  }
  if (itemp == pub::temperature_bc::kZeroGradient) {
    fb[kt - 1] = yb[kt - 1] - yn[kt - 1];
  } else if (itemp == pub::temperature_bc::kGiven) {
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
}  // namespace residual_points

}  // namespace tavrun
