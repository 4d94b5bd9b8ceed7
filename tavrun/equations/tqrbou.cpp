// Flow-variable rows of the inner and outer boundary points.
#include <cmath>
#include <span>

#include "blocks/blocks.hpp"
#include "blocks/blocks_residual.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/tqrend.hpp"
#include "equations/difops.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "equations/tqrpde.hpp"

namespace tavrun {

namespace {

using pub::kFourPi9;  // the mass flow through the boundary
using pub::kPi9;      // the pressure oscillation
using pub::kTwoPi9;   // the oscillating inflows

// A pipe flow has the rows of a closed outer end at a symmetric inner boundary only.
[[noreturn]] void not_allowed() {
  recio::write_list(units::kListing, "NOT YET ALLOWED");
  namespace option = pub::option;
  refuse_combination("A PIPE FLOW (Impulse -4) NEEDS A CLOSED END (PConst. 0, NO Infinte) AND InnerBou 0",
                     {{option::kImpulse, binfo(Binfo::kFlow)}, pressure_option_of(binfo(Binfo::kPressure)),
                      {option::kInnerBou, binfo(Binfo::kInnerBound)}});
}

// Rate of J (Pa/(m^2 s)) that turns the outer velocity ub towards the one given, uo: the J row of
// the last point when J follows the outer velocity. A J too low (too strong a strain) draws
// more gas out sideways and leaves the last point a faster inflow (ub below uo): J rises. The
// gain a^2/(2L), a the strain rate of the two jets and L the nozzle distance, damps the pair of J
// and the strain G critically on the time scale 1/a. While the artificial source heats the gas at
// time t, the gas it expands leaves through the nozzles whatever the strain: J holds its value
// (read as too weak a strain, the outflow drove J to six times the flame's within the source, and
// the air entered at 15 to 20 m/s for milliseconds after it).
double eigenvalue_rate(double ub, double uo, double rhob, double length, double t) {
  if (run_plan().residual.artificial_source() && laser(Laser::kQmax) > 0.0 && t <= laser(Laser::kTime)) return 0.0;
  const double uin = boco(Boco::kVi) / rhob;  // inner inflow velocity, at the density of the last point
  const double strain = 2.0 * (std::fabs(uo) + std::fabs(uin)) / length;
  return -strain * strain / (2.0 * length) * rhob * (ub - uo);
}

using Rows = pub::BoundaryRows;

// The rows of the kind that INFO slot `slot` of a counterflow word holds.
Rows rows(int slot) { return boundary_kind(binfo, slot).rows; }

}  // namespace

bool symmetry_cell_momentum(const CounterflowCells& cells) {
  return cells.symmetry_momentum && locs(Locs::kG) != 0;
}

EndState end_state(const PointData& d) {
  return {d.t, d.p, d.u, d.rho, d.r, d.ril, d.trcl, d.vx, d.vy, d.vz, d.xmmm};
}

void tqrobo(double t, double* fbou, const EndState& b, const EndState& n, double dpsip, const ResidualSwitches& sw) {
  const double tb = b.t, pb = b.p, p1 = n.p, ub = b.u, u1 = n.u, rhob = b.rho, rho1 = n.rho, rb = b.r, sb = b.s,
               s1 = n.s, mb = b.m, m1 = n.m, vxb = b.vx, vx1 = n.vx, vyb = b.vy, vy1 = n.vy, vzb = b.vz, xmb = b.xm;
  const int kp = locs(Locs::kP), kd = locs(Locs::kD), ku = locs(Locs::kU), kvx = locs(Locs::kRhoV),
            kvy = locs(Locs::kG), kvz = locs(Locs::kVt);
  auto row = [fbou](int pos, double v) {
    if (pos != 0) fbou[pos - 1] = v;
  };
  const double gra = boco(Boco::kGra);
  double pout = boco(Boco::kPo);
  const Pressure pressure = run_plan().flow.pressure;
  if (pressure == Pressure::kRamp) {
    pout = boco(Boco::kPo) + gra * t;
  } else if (pressure == Pressure::kSine) {
    const double s = gra >= 0.0 ? 1.0 : -1.0;
    pout = boco(Boco::kPo) +
           balpha(Balpha::kPampl) * (std::sin(kPi9 * (2.0 * t / std::fabs(gra) + 0.25 * (1.0 - s))) - 0.5 * (1.0 - s));
  }
  const bool closed = pressure == Pressure::kClosed;
  const double popen = pressure == Pressure::kInfinite ? pb - p1 : pb - pout;
  const double rgas = pub::rgas;
  const bool fixed_first = bfix.jfix == 1;
  const double phio = boco(Boco::kPhiO), omego = boco(Boco::kOmegO), uo = boco(Boco::kVo), go = boco(Boco::kGo),
               freqo = boco(Boco::kFreqO), faco = boco(Boco::kFacO);
  // Continuity over the last face; the fitted form takes 2*rho*G as the mean of the face's points.
  const double spread = sw.fitted ? rhob * vyb + rho1 * vy1 : 2.0 * rhob * vyb;
  const double continuity = spread + div1(m1, mb, s1, sb, rho1 * u1, rhob * ub, dpsip);

  switch (sw.flow) {
    case pub::flow::kCompressible:
      if (closed) {
        row(kp, boco(Boco::kRo) - rb);
        row(ku, ub);
        row(kd, pb - p1);
      } else {
        row(kp, popen);
        row(ku, u1 * s1 - ub * sb);
        row(kd, pb * xmb / (rgas * tb) - rhob);
      }
      break;
    case pub::flow::kShock:
      if (closed) {
        row(kp, boco(Boco::kRo) - rb);
        row(ku, ub);
      } else {
        row(ku, u1 * s1 - ub * sb);
        row(kp, popen);
      }
      break;
    case pub::flow::kNoMomentum:
      row(kp, closed ? boco(Boco::kRo) - rb : popen);
      break;
    case pub::flow::kFlatFlame:
    case pub::flow::kDroplet:
      row(kp, pb - pout);
      row(kvx, vxb - vx1);
      break;
    case pub::flow::kPipe:
      if (!closed) not_allowed();
      row(ku, ub);
      row(kp, boco(Boco::kRo) - rb);
      break;
    case pub::flow::kCounterflow:
      row(kp, pb - pout);
      if (kvz != 0) row(kvz, vzb - omego);
      row(ku, rows(Binfo::kVOuter) == Rows::kState ? ub - uo : continuity);
      if (run_plan().cells.eigenvalue_follows) {
        row(ku, continuity);
        row(kvx, eigenvalue_rate(ub, uo, rhob, rb - boco(Boco::kRi), t));
      } else if (rows(Binfo::kJOuter) == Rows::kOscillating) {
        row(kvx, vxb - phio * (1.0 + faco * std::sin(kTwoPi9 * freqo * t)));
      } else if (!fixed_first) {
        row(kvx, vxb - vx1);
      } else if (rows(Binfo::kJOuter) == Rows::kState) {
        row(kvx, vxb - phio);
      } else {
        // Coordinates fixed at the first point and no value asked for: zero gradient.
        row(kvx, vxb - vx1);
      }
      row(kvy, rows(Binfo::kGOuter) == Rows::kState ? vyb - go : rhob * vyb * vyb + vxb);
      break;
    case pub::flow::kRotatingPlate:
      row(kp, pb - pout);
      row(kvx, fixed_first ? vxb - phio : vxb - vx1);
      row(kvz, vzb - omego);
      row(kvy, vyb);
      row(ku, continuity);
      break;
    default:
      break;
  }
}

void tqribo(double t, double* fbou, const EndState& b, const EndState& n, double stef, const ResidualSwitches& sw) {
  const double tb = b.t, pb = b.p, p1 = n.p, ub = b.u, u1 = n.u, rhob = b.rho, rho1 = n.rho, rb = b.r, sb = b.s,
               vxb = b.vx, vx1 = n.vx, vyb = b.vy, vy1 = n.vy, vzb = b.vz, vz1 = n.vz, xmb = b.xm;
  const int kp = locs(Locs::kP), kd = locs(Locs::kD), ku = locs(Locs::kU), kvx = locs(Locs::kRhoV),
            kvy = locs(Locs::kG), kvz = locs(Locs::kVt);
  auto row = [fbou](int pos, double v) {
    if (pos != 0) fbou[pos - 1] = v;
  };
  const int alpha = locs(Locs::kIord);
  const double rgas = pub::rgas;
  const double vi = boco(Boco::kVi), omegi = boco(Boco::kOmegI), gi = boco(Boco::kGi), freqi = boco(Boco::kFreqI),
               faci = boco(Boco::kFacI);
  const double area = alpha == 0 ? 1.0 : (alpha == 1 ? kTwoPi9 * rb : kFourPi9 * rb * rb);
  const double mflow = area * rhob * ub;
  const double state = 1.0 - rhob * rgas * tb / (xmb * pb);

  if (run_plan().flow.symmetric_inner) {
    row(kp, p1 - pb);
    row(kd, rho1 - rhob);
    row(kvz, vz1 - vzb);
    row(ku, ub);
    row(kvy, vy1 - vyb);
    row(kvx, vx1 - vxb);
    if (sw.pipe) {
      row(ku, ub - u1);
      row(kp, pb - p1);
    }
    return;
  }
  if (sw.flow == pub::flow::kCounterflow) {
    row(kp, p1 - pb);
    row(kvz, vzb - omegi);
    row(kd, state);
    if (rows(Binfo::kVInner) == Rows::kState) {
      row(ku, (vi + stef) - mflow);
    } else if (rows(Binfo::kVInner) == Rows::kOscillating) {
      row(ku, vi + vi * faci * std::sin(kTwoPi9 * freqi * t) - mflow);
    } else {
      row(ku, u1 - ub);
    }
    row(kvy, rows(Binfo::kGInner) == Rows::kState ? gi - vyb : vy1 - vyb);
    row(kvx, rows(Binfo::kJInner) == Rows::kState ? vi - vxb : vx1 - vxb);
    return;
  }
  row(kp, p1 - pb);
  row(kvx, sw.droplet ? vxb - (residual_parin()(Parin::kMflux) + stef) * sb : vx1 - vxb);
  row(kvy, sw.rotating_plate ? vyb : vy1 - vyb);
  row(kvz, vzb - omegi);
  row(kd, state);
  row(ku, (vi + stef) - mflow);
  if (sw.pipe) not_allowed();
}

}  // namespace tavrun
