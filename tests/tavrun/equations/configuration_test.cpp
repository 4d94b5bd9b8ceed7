// The gas-phase residual of every flow configuration against a plain evaluation of the same
// equations on a smooth manufactured state, written here from the equations term by term with
// the point properties of each grid point, so that only the discretisation and the assembly
// of the rows are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "replan.hpp"
#include "gasgrid.hpp"
#include "equations/difops.hpp"
#include "physchem/constants.hpp"
#include "equations/tqrter.hpp"
#include "recio/unit_numbers.hpp"

namespace {

using namespace gastest;

// Gas constant shared by the gas-law row, the step from enthalpy to internal energy and cv = cp -
// R/M, where xmol is the mean molar mass of the point.
constexpr double kR = pub::rgas;

// One configuration: flow, geometry, energy form and the switches that select terms.
struct Config {
  const char* what;
  // flow: -1 free flame, -2 counterflow, -3 rotating plate, -4 pipe, 0 no momentum equation, 1 and
  // 2 the two shock forms. alpha is the exponent in s = r^alpha: 0 plane, 1 cylinder, 2 sphere.
  // energy: 0 temperature, 1 temperature from the internal energy balance, 2 enthalpy as the
  // variable.
  int flow, alpha, energy;
  int jfix = 1;                // fixing point
  int fixvar = 0;              // fixing variable: 0 a species (H2O), 1 the temperature
  double through = 0.0;        // inner mass flux (boco word 7)
  double cq = 0.0;             // artificial viscosity
  int shape = 0;               // ignition source shape, 0 none
  bool tfix = false;           // temperature held fixed
  bool impose = false;         // value of the fixing variable imposed
  // Outer temperature and species kinds; an inert surface is w_outer 2 without complex reactions
  // (the flux balance without production, also in counterflow).
  int item_o = 0, ispe_o = 0;
  bool cyclic = false;
  bool fitted = false;         // convection terms exponentially fitted (INFO(53) = 1)
};

// Fixture whose reference() recomputes the rows that residual() assembles. It reads the state,
// psi, boco, bfix and time of the fixture as well as the global binfo, so a case has to be set up
// completely before either of the two is called. Its factor vector is indexed by the 1-based grid
// point, and entries without a computed interior row stay 0.
class Configurations : public GasGrid {
 protected:
  // Independent evaluation of all rows; interior rows from the equations, boundary points
  // from the coordinate rows and the boundary routines, called with the arguments their
  // contracts name.
  std::vector<double> reference(const Config& c, std::vector<double>& factor);
};

// One grid point: its state, its properties and the factors derived from them.
struct Pt {
  Props p;
  // s is r^alpha. m turns a derivative in psi into one in r: rho*s, times u in a pipe, and 1 in
  // counterflow. trtl is the transport velocity beyond the gas velocity u, and cf the velocity
  // that convects. soterm is the ignition source at this radius.
  double r = 0.0, s = 0.0, m = 0.0, trtl = 0.0, cf = 0.0, soterm = 0.0;
  std::vector<double> y;
};

// A point as the boundary rows take it.
tavrun::EndState end_state(const Pt& a) {
  // The initialisation is positional, so the order here has to follow the members of EndState;
  // several neighbours are doubles that could be swapped without a compile error.
  return {a.p.t, a.p.p, a.p.u, a.p.rho, a.r, a.s, a.m, a.p.vx, a.p.vy, a.p.vz, a.p.xmol};
}

// A face: gradients of every variable, species gradients, temperature gradient, fluxes.
struct Face {
  // g holds one entry per unknown, gk and jk one per species, all 0-based. They are already
  // gradients in r, because the mean m of the two points is multiplied in when the face is built.
  std::vector<double> g, gk, jk;
  double gamma = 0.0, q = 0.0;
};

// One-sided difference taken against the flow: v > 0 uses the point before, v < 0 the point after.
// With v = 2, fm = 1, f0 = 3 and hm = 0.5 the result is 2*(3 - 1)/0.5 = 8, and fp has no
// influence. A zero velocity gives 0.
double upwind(double v, double fm, double f0, double fp, double hm, double hp) {
  if (v > 0.0) return v * (f0 - fm) / hm;
  if (v < 0.0) return v * (fp - f0) / hp;
  return 0.0;
}

// Works in four passes: properties and factors of the points, then gradients and fluxes of the
// faces, then the rows of the interior points, and last the two ends. The passes build on each
// other, since an interior row needs both neighbouring faces. On a cyclic grid the function
// returns before the boundary routines, as there are no ends.
std::vector<double> Configurations::reference(const Config& c, std::vector<double>& factor) {
  const auto& info = tavrun::binfo;
  const int n = ngrid, alpha = c.alpha;
  const int kr = locs(Locs::kR), kp = locs(Locs::kP), kd = locs(Locs::kD), ku = locs(Locs::kU), kt = locs(Locs::kT),
            kvx = locs(Locs::kRhoV), kvy = locs(Locs::kG), kvz = locs(Locs::kVt), ks = locs(Locs::kSpecies);
  const bool impuls = c.flow > 0, coflow = c.flow == -2 || c.flow == -3, rotap = c.flow == -3, pipe = c.flow == -4,
             free = c.flow == -1;
  // True where the mass flux or eigenvalue is determined at the fixing point. The rotating plate
  // is not included: with jfix = 5 it still takes its eigenvalue from the right-hand neighbour,
  // and jfix then places just the coordinate.
  const bool fixedp = free || (c.flow == -2 && bfix.jfix != 1);
  // convar means that the energy row is the rate of enthalpy or energy itself, so no species term
  // is subtracted from it; intene means that the balance is written for the internal energy.
  const bool convar = c.energy > 1, intene = c.energy == 1 || c.energy == 3;
  // Without a through-flow the convective terms are left out. For the free flame boco(kVi) serves
  // here as the switch alone, because the flux itself comes from the unknown vx of each point.
  const bool iflow = coflow || std::fabs(boco(Boco::kVi)) > 1.0e-20;
  const int jfix = bfix.jfix, ifix = bfix.ifix;

  // Points.
  std::vector<Pt> pt(static_cast<std::size_t>(n + 1));
  for (int j = 1; j <= n; ++j) {
    Pt& q = pt[static_cast<std::size_t>(j)];
    q.y.assign(column(j), column(j) + npde);
    q.r = q.y[0];
    // The shape enters by its absolute value here, while the energy row further down adds the
    // source for a positive shape word and leaves it out for a negative one.
    q.soterm = source(std::abs(info(tavrun::Binfo::kSource)), time, q.r);
    q.p = point_props(npde, column(j), q.soterm);
    q.s = alpha == 0 ? 1.0 : (alpha == 1 ? q.r : q.r * q.r);
    double flo = boco(Boco::kVi);
    if (free) flo = q.p.vx;
    if (coflow) flo = 0.0;
    // Converts a total flux into a flux per unit angle: divided by 2*pi for a cylinder and 4*pi
    // for a sphere. A spherical flame with vx = 0.35 gets 0.35/12.566 = 0.0279, which divided by
    // rho*r^2 is the velocity at r.
    const double concon = alpha == 0 ? flo : (alpha == 1 ? flo / 6.283185306 : flo / 12.566370612);
    if (ku == 0) {
      q.m = q.p.rho * q.s;
      // No velocity unknown exists, so the velocity follows from the flux. The threshold avoids a
      // division by a vanishing m, as at r = 0 in curved geometry, and puts in a very large
      // velocity instead.
      q.trtl = q.m > 1.0e-30 ? concon / q.m : 1.0e30;
      q.cf = q.trtl;
    } else if (!coflow) {
      q.m = q.p.rho * q.s * (pipe ? q.p.u : 1.0);
      // Adding u back in the next line makes cf the flux velocity concon/m when a flux is given.
      // With a flux of 0 the difference is set to 0, and cf is then the gas velocity.
      q.trtl = concon != 0.0 ? concon / q.m - q.p.u : 0.0;
      q.cf = q.trtl + q.p.u;
    } else {
      // With m = 1 the gradients are taken in psi directly, so in plane geometry psi is the
      // distance itself and not a mass coordinate.
      q.m = 1.0;
      q.trtl = 0.0;
      q.cf = q.p.u;
    }
  }
  auto P = [&](int j) -> const Pt& { return pt[static_cast<std::size_t>(j)]; };

  // Faces j + 1/2; on a cyclic grid the neighbour of the last point is point 2.
  const bool cycl = info(tavrun::Binfo::kCyclic) != 0;
  // A cyclic grid has one face more: the last point is the first one again, so face n joins it to
  // point 2 and has the spacing between points 1 and 2.
  const int last = cycl ? n : n - 1;
  auto next = [&](int j) { return j == n ? 2 : j + 1; };
  auto hplus = [&](int j) { return j == n ? psi(2) - psi(1) : psi(j + 1) - psi(j); };
  std::vector<Face> face(static_cast<std::size_t>(n + 1));
  for (int j = 1; j <= last; ++j) {
    const Pt &a = P(j), &b = P(next(j));
    Face& fc = face[static_cast<std::size_t>(j)];
    const double h = hplus(j);
    fc.g.resize(static_cast<std::size_t>(npde));
    for (int i = 1; i <= npde; ++i) {
      const auto ii = static_cast<std::size_t>(i - 1);
      // The difference quotient in psi times the mean m is the gradient in r at the face, in the
      // unit of the unknown per length.
      fc.g[ii] = 0.5 * (a.m + b.m) * (b.y[ii] - a.y[ii]) / h;
    }
    fc.gk.assign(kNs, 0.0);
    for (int k = 1; k <= kNs; ++k) {
      double sa = 0.0, sb = 0.0;
      for (int i = 1; i <= npde; ++i) {
        // Chain rule: dx holds the derivatives of the species quantity by the unknowns. Each side
        // applies its own matrix to the same face gradient and the mean of the two is taken,
        // rather than a difference of the species values. The temperature gradient below is formed
        // likewise from dtdy.
        sa += a.p.dx(k, i) * fc.g[static_cast<std::size_t>(i - 1)];
        sb += b.p.dx(k, i) * fc.g[static_cast<std::size_t>(i - 1)];
      }
      fc.gk[static_cast<std::size_t>(k - 1)] = 0.5 * (sa + sb);
    }
    double ta = 0.0, tb = 0.0;
    for (int i = 0; i < npde; ++i) {
      ta += a.p.dtdy[static_cast<std::size_t>(i)] * fc.g[static_cast<std::size_t>(i)];
      tb += b.p.dtdy[static_cast<std::size_t>(i)] * fc.g[static_cast<std::size_t>(i)];
    }
    fc.gamma = 0.5 * (ta + tb);
    fc.jk.assign(kNs, 0.0);
    for (int k = 1; k <= kNs; ++k) {
      double sa = 0.0, sb = 0.0;
      for (int l = 1; l <= kNs; ++l) {
        sa += a.p.dmat(k, l) * fc.gk[static_cast<std::size_t>(l - 1)];
        sb += b.p.dmat(k, l) * fc.gk[static_cast<std::size_t>(l - 1)];
      }
      const auto kk = static_cast<std::size_t>(k - 1);
      // The coefficients are averaged over the two points and the gradients belong to the face.
      // Species and heat are coupled both ways: the temperature gradient adds to the species flux
      // through dt, and the species gradients add to the heat flux through qw.
      fc.jk[kk] = 0.5 * (a.p.dt[kk] + b.p.dt[kk]) * fc.gamma + 0.5 * (sa + sb);
    }
    double qa = 0.0, qb = 0.0;
    for (int k = 0; k < kNs; ++k) {
      qa += a.p.qw[static_cast<std::size_t>(k)] * fc.gk[static_cast<std::size_t>(k)];
      qb += b.p.qw[static_cast<std::size_t>(k)] * fc.gk[static_cast<std::size_t>(k)];
    }
    fc.q = 0.5 * (a.p.dee + b.p.dee) * fc.gamma + 0.5 * (qa + qb);
  }

  std::vector<double> out(static_cast<std::size_t>(npde * n), 0.0);
  factor.assign(static_cast<std::size_t>(n + 1), 0.0);
  // Difference of r^(alpha+1)/(alpha+1) per unit of psi: (rb - ra)/h in a plane, (rb^2 -
  // ra^2)/(2h) in a cylinder. Multiplied by the density it equals 1 when psi is the enclosed mass,
  // which is what the coordinate rows ask for.
  auto volume = [&](const Pt& a, const Pt& b, double h) { return (b.r * b.s - a.r * a.s) / (h * (alpha + 1)); };

  // The ends are left to the boundary routines, except on a cyclic grid, where the last point has
  // an ordinary row with point 2 as its neighbour.
  for (int l = 2; l <= last; ++l) {
    double* F = out.data() + (l - 1) * npde - 1;  // F[pos], 1-based
    const Pt &A = P(l - 1), &B = P(l), &C = P(next(l));
    const Face &fm = face[static_cast<std::size_t>(l - 1)], &fp = face[static_cast<std::size_t>(l)];
    const double hm = psi(l) - psi(l - 1), hp = hplus(l), hh = 0.5 * (hm + hp);
    const double sph = 0.5 * (B.s + C.s), smh = 0.5 * (A.s + B.s);
    const double rho = B.p.rho, m = B.m;
    // Divergence of a face flux: areas s at the faces, the spacing hh centred on the point, and
    // m/s to get back from psi to r. A flux leaving one cell enters the next with the same area.
    auto div = [&](double gp, double gm) { return (m / B.s) * (sph * gp - smh * gm) / hh; };
    // v*df/dr of a quantity with the diffusion coefficient gamma: upwind, or fitted with the
    // ratio rho*v/(m*gamma) of the convective to the diffusive coefficient; in counterflow each
    // one-sided difference with the velocity of its face.
    auto convect = [&](double gamma, double fa, double fb, double fc) {
      if (!c.fitted) return upwind(B.cf, fa, fb, fc, hm, hp);
      // NaN marks a vanishing diffusion coefficient. Where a weight is needed it is replaced by an
      // infinite ratio with the sign of the velocity, the limit of pure convection.
      const double lam = gamma > 0.0 ? rho * B.cf / (m * gamma) : NAN;
      if (!coflow) return derfit(B.cf, lam, fa, fb, fc, hm, hp);
      const double w = fitwgt(std::isnan(lam) ? (B.cf > 0.0 ? INFINITY : -INFINITY) : lam, hm, hp);
      // w is the share of the forward difference and 1 - w that of the backward one.
      return (1.0 - w) * 0.5 * (A.cf + B.cf) * (fb - fa) / hm + w * 0.5 * (B.cf + C.cf) * (fc - fb) / hp;
    };
    // The species and the heat of the fitted counterflow: the weight of each face from the
    // velocity of that face.
    auto convect_faces = [&](double gamma, double fa, double fb, double fc) {
      // Differs from convect just for the fitted counterflow: there the weight also comes from the
      // face velocity, so near the stagnation plane the two faces of a point can have weights for
      // opposite flow directions.
      if (!(c.fitted && coflow)) return convect(gamma, fa, fb, fc);
      auto weight = [&](double v) {
        const double lam = gamma > 0.0 ? rho * v / (m * gamma) : NAN;
        return fitwgt(std::isnan(lam) ? (v > 0.0 ? INFINITY : -INFINITY) : lam, hm, hp);
      };
      const double vm = 0.5 * (A.cf + B.cf), vp = 0.5 * (B.cf + C.cf);
      return (1.0 - weight(vm)) * vm * (fb - fa) / hm + weight(vp) * vp * (fc - fb) / hp;
    };
    const double heat_gamma = B.p.lambda / B.p.cp;

    // Species.
    std::vector<double> dk(kNs), wdot(kNs);
    double sigma = 0.0;
    for (int k = 0; k < kNs; ++k) {
      dk[static_cast<std::size_t>(k)] = div(fp.jk[static_cast<std::size_t>(k)], fm.jk[static_cast<std::size_t>(k)]);
      sigma += dk[static_cast<std::size_t>(k)];
    }
    double dmdt = 0.0, resft = 0.0;
    for (int k = 0; k < kNs; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      // The diffusive fluxes need not add up to zero. Taking off the sum, shared out by mass
      // fraction, makes the corrected divergences cancel because the mass fractions add up to one,
      // so diffusion creates no net mass.
      dk[kk] -= B.p.w[kk] * sigma;
      double wd = (B.p.wdot[kk] - dk[kk]) / rho;
      const double gamma = B.p.rhod[kk] * B.p.xmol / pub::bxmol.xmol[kk];  // rho*D of the mass fraction
      if (iflow) wd += -m * convect_faces(gamma, A.p.w[kk], B.p.w[kk], C.p.w[kk]);
      wdot[kk] = wd;
      F[ks + k] = wd;
      dmdt += wd / pub::bxmol.xmol[kk];
    }
    // From 1/M = sum(w_k/M_k) follows dM/dt = -M^2 * sum((dw_k/dt)/M_k). The counterflow
    // continuity row uses it for the density change.
    dmdt *= -B.p.xmol * B.p.xmol;
    // At the fixing point the rate of the fixing species is kept for the mass flux row: solving
    // that row for zero finds the flux at which the species does not change there, which is what
    // holds the flame in place.
    if (fixedp && ifix >= ks && l == jfix) resft = F[ifix];

    // Shock flows: stresses, hoop term, artificial viscosity.
    double pigrav = 0.0, termqe = 0.0, pdivv = 0.0, fu = 0.0, divpa = 0.0;
    if (impuls) {
      const double ua = A.p.u, ub = B.p.u, uc = C.p.u;
      // Viscous stress from twice the velocity gradient less two thirds of the divergence. In a
      // plane the two coincide and the factor is 4/3; in curved geometry the divergence contains
      // the area s as well.
      auto face_stress = [&](const Pt& a, const Pt& b, double h) {
        const double grad = 0.5 * (a.m + b.m) * (b.p.u - a.p.u) / h;
        const double dv = (a.m + b.m) / (a.s + b.s) * (b.s * b.p.u - a.s * a.p.u) / h;
        return -0.5 * (a.p.mu + b.p.mu) * (2.0 * grad - 2.0 / 3.0 * dv);
      };
      const double taum = face_stress(A, B, hm), taup = face_stress(B, C, hp);
      const double gradu = 0.5 * m * ((uc - ub) / hp + (ub - ua) / hm);
      const double divu = 0.5 * m / B.s * ((C.s * uc - B.s * ub) / hp + (B.s * ub - A.s * ua) / hm);
      const double tau = -B.p.mu * (2.0 * gradu - 2.0 / 3.0 * divu);
      const double theta = alpha == 0 ? 0.0 : -alpha * (B.p.mu / B.r) * (2.0 * ub / B.r - 2.0 / 3.0 * divu);
      const double divtr = ((m / B.s) * (sph * taup - smh * taum) / hh - theta) / rho;
      // Artificial viscous pressure, quadratic in the velocity step. With rho = 0.3, cq = 2 and du
      // = -1 it is 0.3*4*1 = 1.2. In expansion a positive cq gives 0, while a negative one gives
      // the term with reversed sign: cq = -1.5 and du = 1 yield -0.675.
      auto artificial = [&](const Pt& a, const Pt& b) {
        const double du = b.p.u - a.p.u;
        double q = 0.5 * (a.p.rho + b.p.rho) * c.cq * c.cq * du * du;
        if (du >= 0.0) q = c.cq >= 0.0 ? 0.0 : -q;
        return q;
      };
      const double qm = artificial(A, B), qp = artificial(B, C);
      const double termq = (qp - qm) * (m / rho) / hh;
      const double gradp = 0.5 * m * ((C.p.p - B.p.p) / hp + (B.p.p - A.p.p) / hm);
      fu = -gradp / rho - divtr - termq;
      // Each one-sided difference is weighted with the spacing of the other side, which is second
      // order on uneven spacing; the pressure gradient above takes the plain mean instead. The
      // same value must serve the compression work and the density row.
      divpa = m * ((B.s * ub - A.s * ua) * hp / hm + (C.s * uc - B.s * ub) * hm / hp) / (B.s * (hm + hp));
      pigrav = theta * ub + tau * gradu;
      termqe = 0.5 * (qp + qm) * divpa;
      pdivv = B.p.p * divpa;
    }

    // Energy.
    const double divjq = div(fp.q, fm.q);
    double endwdt = 0.0, sw = 0.0;
    for (int k = 0; k < kNs; ++k) {
      endwdt += B.p.hi[static_cast<std::size_t>(k)] * wdot[static_cast<std::size_t>(k)];
      sw += wdot[static_cast<std::size_t>(k)] / pub::bxmol.xmol[static_cast<std::size_t>(k)];
    }
    endwdt *= rho;
    // The internal energy of a species is its enthalpy less R*T/M_k, so the species term loses
    // that part when the balance is for internal energy.
    if (intene) endwdt -= kR * rho * B.p.t * sw;
    double vgradh = 0.0, vgradp = 0.0, vgradu = 0.0;
    if (iflow && !pipe) {
      vgradh = m * convect_faces(heat_gamma, A.p.h, B.p.h, C.p.h);
      vgradp = m * convect_faces(heat_gamma, A.p.p, B.p.p, C.p.p);
      auto e = [](const Pt& q) { return q.p.h - q.p.p / q.p.rho; };
      vgradu = m * convect_faces(heat_gamma, e(A), e(B), e(C));
    }
    const double src = info(tavrun::Binfo::kSource) > 0 ? B.soterm : 0.0;
    const double reshu = src - divjq - pigrav - termqe;
    // The internal energy form loses the work p*div(u). The enthalpy form gains the convective
    // change of pressure instead.
    const double resene = intene ? reshu - rho * vgradu - pdivv : reshu - rho * vgradh + vgradp;
    // Heat capacity at constant volume, cp - R/M, for internal energy and cp otherwise. When
    // enthalpy is the unknown the row needs no heat capacity, just 1/rho.
    double fac = intene ? 1.0 / (rho * (B.p.cp - kR / B.p.xmol)) : 1.0 / (rho * B.p.cp);
    if (convar) fac = 1.0 / rho;
    F[kt] = convar ? resene * fac : (resene - endwdt) * fac;
    double dtdt = (resene - endwdt) / (rho * B.p.cp);  // dT/dt in every form
    if (intene) dtdt = F[kt];
    // With the temperature as fixing variable its rate moves to the mass flux row. Since the
    // temperature is then held at this point, the density change in the continuity row must not
    // count a temperature change here.
    if (iflow && fixedp && ifix == kt && l == jfix) {
      resft = F[kt];
      dtdt = 0.0;
    }
    // Dividing a rate per time by the gas velocity gives a change per length along the pipe. The
    // species rows get the same division at the end of the loop, and u must therefore not be 0.
    if (pipe) F[kt] /= B.p.u;
    if (c.tfix) {
      F[kt] = 0.0;
      fac = 0.0;
    }
    factor[static_cast<std::size_t>(l)] = pipe ? 1.0 / (rho * B.p.u) : fac;

    // Coordinate.
    if (l > jfix) {
      F[kr] = 1.0 - (pipe ? 0.5 * (A.p.rho * A.p.u + B.p.rho * B.p.u) : m / B.s) * volume(A, B, hm);
    } else if (l < jfix) {
      F[kr] = 1.0 - m * volume(B, C, hp) / B.s;
    } else {
      F[kr] = B.r - bfix.rfix;
    }

    // Pressure, density, momentum.
    if (c.flow <= 0) {
      // The pressure is uniform: each interior point is tied to its right-hand neighbour, so the
      // value comes in from the outer end.
      F[kp] = C.p.p - B.p.p;
    } else if (c.flow == 1) {
      F[kp] = B.p.u;
    } else {
      F[kp] = B.p.p - kR * rho * B.p.t / B.p.xmol;
      F[kd] = -rho * divpa;
    }
    if (impuls) F[ku] = fu;
    if (pipe) {
      const double xip = 0.5 * (B.p.mu + C.p.mu) * 0.5 * (B.m + C.m) * (C.p.u - B.p.u) / hp;
      const double xim = 0.5 * (A.p.mu + B.p.mu) * 0.5 * (A.m + B.m) * (B.p.u - A.p.u) / hm;
      F[ku] = (sph * xip - smh * xim) / hh;
    }

    // Mass flux or eigenvalue.
    if (kvx != 0) {
      if (fixedp) {
        // The flux is set at jfix and passed on to both sides, to the left from the next point and
        // to the right from the previous one. The row at jfix itself holds the imposed value or
        // the rate saved above.
        if (l < jfix) F[kvx] = B.p.vx - C.p.vx;
        if (l > jfix) F[kvx] = B.p.vx - A.p.vx;
        if (l == jfix) F[kvx] = c.impose ? B.y[static_cast<std::size_t>(ifix - 1)] - bbgg.vfix : resft;
      } else if (coflow) {
        F[kvx] = B.p.vx - C.p.vx;
      }
    }

    // Counterflow.
    if (coflow) {
      // The density change the temperature and species rows give the point.
      const double drhodt = rho * (dmdt / B.p.xmol - dtdt / B.p.t);
      // The fitted form balances the face l-1/2 with the mean of 2*rho*G over its two points.
      const double spread = c.fitted ? A.p.rho * A.p.vy + rho * B.p.vy : 2.0 * rho * B.p.vy;
      F[ku] = spread + drhodt +
              (A.m + B.m) / (A.s + B.s) * (B.s * B.p.rho * B.p.u - A.s * A.p.rho * A.p.u) / hm;
      // Returns the divergence of the negative viscous flux divided by rho, and is therefore
      // subtracted in the rows below.
      auto viscous = [&](double fa, double fb, double fc) {
        const double php = -0.5 * (B.p.mu + C.p.mu) * 0.5 * (B.m + C.m) * (fc - fb) / hp;
        const double phm = -0.5 * (A.p.mu + B.p.mu) * 0.5 * (A.m + B.m) * (fb - fa) / hm;
        return (m / rho) * (sph * php - smh * phm) / (B.s * hh);
      };
      F[kvy] = -B.p.vx / rho - viscous(A.p.vy, B.p.vy, C.p.vy) - m * convect(B.p.mu, A.p.vy, B.p.vy, C.p.vy) -
               B.p.vy * B.p.vy + (rotap ? B.p.vz * B.p.vz : 0.0);
      if (kvz != 0) {
        F[kvz] =
            -viscous(A.p.vz, B.p.vz, C.p.vz) - m * convect(B.p.mu, A.p.vz, B.p.vz, C.p.vz) - 4.0 * B.p.vy * B.p.vz;
      }
    }
    if (pipe) {
      for (int pos = ks; pos <= npde; ++pos) F[pos] /= B.p.u;
    }
  }

  if (cycl) {
    // Point 1 repeats point NGRID; its coordinate row fixes r(2).
    double* f1 = out.data();  // the rows of point 1 and of point n: f1[pos - 1], fn[pos - 1]
    // Copying works because the loop above ran up to point n on a cyclic grid, so these rows are
    // already filled.
    const double* fn = out.data() + (n - 1) * npde;
    for (int pos = ks; pos <= npde; ++pos) f1[pos - 1] = fn[pos - 1];
    f1[kp - 1] = P(1).y[static_cast<std::size_t>(kp - 1)] - P(n).y[static_cast<std::size_t>(kp - 1)];
    f1[kt - 1] = fn[kt - 1];
    f1[kr - 1] = P(2).r - bfix.rfix;
    return out;
  }

  // Boundary points: coordinate rows, then the boundary routines.
  std::vector<double> fbou(static_cast<std::size_t>(npde), 0.0);
  const int npdd = npde;
  const tavrun::ResidualSwitches sw = tavrun::residual_switches(npde, kNs, nullptr);
  {
    const Pt &b = P(1), &q = P(2);
    const double h = psi(2) - psi(1);
    fbou[0] = jfix < 2 ? b.r - bfix.rfix : 1.0 - (b.m / b.s) * volume(b, q, h);
    // A copy is handed over, so the flux kept in the face is untouched by whatever the routine
    // does with the array.
    std::vector<double> jd = face[1].jk;
    double stef = -1.0;
    tqrsbo(info(tavrun::Binfo::kTInner), info(tavrun::Binfo::kWInner), 0, boco.at(21), boco.at(421), boco(Boco::kTi),
           boco(Boco::kHi), boco(Boco::kGra), kNs, 0, npdd, time,
           fbou.data(), b.p.imax, b.p.t, q.p.t, b.p.p, q.p.p, b.cf, b.p.rho, q.p.rho, b.r, q.r, b.s, q.s, b.m, q.m,
           b.p.w.data(), q.p.w.data(), b.p.x.data(), q.p.x.data(), b.p.ctot, b.p.c.data(), b.p.lambda, face[1].q,
           b.p.rhod.data(), b.p.dtn.data(), jd.data(), b.p.hi.data(), b.p.h, q.p.h, nullptr, nullptr, stef, b.p.xmol, h,
           boco(Boco::kFreqI), boco(Boco::kFreqO), boco(Boco::kFacI), boco(Boco::kFacO), sw);
    tqribo(time, fbou.data(), end_state(b), end_state(q), stef, sw);
    std::copy(fbou.begin(), fbou.end(), out.begin());
  }
  {
    const Pt &b = P(n), &q = P(n - 1);
    const double h = psi(n) - psi(n - 1);
    // The mean of rho*u over the two points, as in the interior coordinate row of a pipe; other
    // flows use the end point alone.
    const double mfac = pipe ? 0.5 * (q.p.rho * q.p.u + b.p.rho * b.p.u) : b.m / b.s;
    fbou[0] = jfix == n ? b.r - bfix.rfix : 1.0 - mfac * volume(q, b, h);
    // The order is the reverse of the inner end: tqrobo first, then tqrsbo on the same rows. Where
    // both write a row, the later call decides.
    tqrobo(time, fbou.data(), end_state(b), end_state(q), h, sw);
    std::vector<double> jd = face[static_cast<std::size_t>(n - 1)].jk;
    double stef = -1.0;
    tqrsbo(info(tavrun::Binfo::kTOuter), info(tavrun::Binfo::kWOuter), 0, boco.at(221), boco.at(431), boco(Boco::kTo),
           boco(Boco::kHo), boco(Boco::kGra), kNs, 0, npdd, time,
           fbou.data(), b.p.imax, b.p.t, q.p.t, b.p.p, q.p.p, b.cf, b.p.rho, q.p.rho, b.r, q.r, b.s, q.s, b.m, q.m,
           b.p.w.data(), q.p.w.data(), b.p.x.data(), q.p.x.data(), b.p.ctot, b.p.c.data(), b.p.lambda,
           face[static_cast<std::size_t>(n - 1)].q, b.p.rhod.data(), b.p.dtn.data(), jd.data(), b.p.hi.data(), b.p.h,
           q.p.h, nullptr, nullptr, stef, b.p.xmol, h, boco(Boco::kFreqI), boco(Boco::kFreqO), boco(Boco::kFacI),
           boco(Boco::kFacO), sw);
    std::copy(fbou.begin(), fbou.end(), out.begin() + (n - 1) * npde);
  }
  return out;
}

// For each case the words of binfo are set and the plan rebuilt, a state is filled in, and the
// rows of residual() are compared with those of reference(). The state solves nothing; it is
// chosen so that the terms are present and differ from point to point.
TEST_F(Configurations, EveryConfigurationAgreesWithAPlainEvaluation) {
  // Fields left out keep the defaults of Config, and designated initialisers have to follow the
  // order of its members.
  const Config cases[] = {
      {.what = "free flame", .flow = -1, .alpha = 0, .energy = 0, .jfix = 4, .through = 0.35},
      {.what = "free flame, spherical, fixed by temperature",
       .flow = -1, .alpha = 2, .energy = 0, .jfix = 3, .fixvar = 1, .through = 0.35},
      {.what = "free flame, enthalpy, imposed fixing value",
       .flow = -1, .alpha = 0, .energy = 2, .jfix = 5, .through = 0.35, .impose = true},
      {.what = "no momentum, through-flow, heat loss at an inert outer surface",
       .flow = 0, .alpha = 0, .energy = 0, .through = 0.2, .item_o = 3, .ispe_o = 2},
      {.what = "no momentum, cylindrical, enthalpy", .flow = 0, .alpha = 1, .energy = 2, .jfix = 4},
      {.what = "no momentum, spherical, ignition source", .flow = 0, .alpha = 2, .energy = 0, .jfix = 7, .shape = 3},
      {.what = "no momentum, fixed temperature", .flow = 0, .alpha = 0, .energy = 0, .through = 0.2, .tfix = true},
      {.what = "no momentum, cyclic", .flow = 0, .alpha = 0, .energy = 0, .jfix = 3, .cyclic = true},
      {.what = "no momentum, cyclic, enthalpy", .flow = 0, .alpha = 0, .energy = 2, .cyclic = true},
      {.what = "explicit shock, compression viscosity", .flow = 1, .alpha = 0, .energy = 0, .cq = 2.0},
      {.what = "explicit shock, spherical, internal energy", .flow = 1, .alpha = 2, .energy = 1, .cq = -1.5},
      {.what = "compressible shock", .flow = 2, .alpha = 0, .energy = 0, .jfix = 4, .cq = 1.0},
      {.what = "compressible shock, cylindrical, internal energy", .flow = 2, .alpha = 1, .energy = 1, .cq = 0.5},
      {.what = "counterflow", .flow = -2, .alpha = 0, .energy = 0},
      {.what = "counterflow, fixed by a species, heat loss at an inert outer surface",
       .flow = -2, .alpha = 0, .energy = 2, .jfix = 4, .item_o = 3, .ispe_o = 2},
      {.what = "counterflow, axisymmetric, fixed by temperature",
       .flow = -2, .alpha = 1, .energy = 0, .jfix = 3, .fixvar = 1},
      {.what = "counterflow, fitted convection", .flow = -2, .alpha = 0, .energy = 0, .fitted = true},
      {.what = "counterflow, fitted convection, enthalpy, fixed by a species, inert outer surface",
       .flow = -2, .alpha = 0, .energy = 2, .jfix = 4, .item_o = 3, .ispe_o = 2, .fitted = true},
      {.what = "counterflow, fitted convection, axisymmetric, fixed by temperature",
       .flow = -2, .alpha = 1, .energy = 0, .jfix = 3, .fixvar = 1, .fitted = true},
      {.what = "rotating plate", .flow = -3, .alpha = 0, .energy = 0},
      {.what = "rotating plate, fitted convection", .flow = -3, .alpha = 0, .energy = 0, .fitted = true},
      {.what = "free flame, fitted convection", .flow = -1, .alpha = 0, .energy = 0, .jfix = 4, .through = 0.35,
       .fitted = true},
      {.what = "rotating plate, enthalpy", .flow = -3, .alpha = 0, .energy = 2, .jfix = 5},
      {.what = "pipe", .flow = -4, .alpha = 0, .energy = 0},
      {.what = "pipe, cylindrical", .flow = -4, .alpha = 1, .energy = 0, .jfix = 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    configure(c.flow, c.alpha, c.energy);
    auto& info = tavrun::binfo;
    if (c.flow > 0) info(tavrun::Binfo::kPressure) = 1;  // closed shock tube
    info(tavrun::Binfo::kTOuter) = c.item_o;
    info(tavrun::Binfo::kWOuter) = c.ispe_o;
    info(tavrun::Binfo::kUniformT) = c.tfix ? 1 : 0;
    info(tavrun::Binfo::kCyclic) = c.cyclic ? 1 : 0;
    info(tavrun::Binfo::kConvection) = c.fitted ? 1 : 0;
    // The plan is rebuilt whenever words of binfo have changed, and again below once the source
    // shape is set; otherwise the residual could work with the choices of the previous case.
    plan_testing::replan();
    boco(Boco::kVi) = c.through;
    bart(Bart::kArt) = c.cq;
    balpha(Balpha::kAlpha) = 40.0;
    boco(Boco::kRo) = 0.05;
    make_grid(7);
    const double a1 = c.alpha + 1.0;
    for (int j = 1; j <= ngrid; ++j) {
      const double x = (j - 1) / 6.0;  // 0 .. 1 over the grid
      Composition w = kBurning;
      w[kH2 - 1] *= 1.0 + 0.8 * x;
      w[kO2 - 1] *= 1.5 - x;
      w[kH2O - 1] *= 0.5 + x * x;
      w[kOH - 1] *= 1.0 + 2.0 * std::sin(3.0 * x);
      w[kH - 1] *= 0.3 + x;
      double rest = 0.0;
      for (int k = 0; k < kNs - 1; ++k) rest += w[static_cast<std::size_t>(k)];
      // Nitrogen takes up the remainder so that the mass fractions add up to one. This relies on
      // it being the last species, since the sum covers the first kNs - 1.
      w[kN2 - 1] = 1.0 - rest;
      // The radius runs from 0.004 to 0.020 with growing steps and never reaches 0, where the
      // curved geometries would divide by it.
      const double r = 0.004 + 0.01 * x + 0.006 * x * x;
      set_point(j, r, 1.0e5 * (1.0 + 0.02 * std::sin(2.0 * x)), 900.0 + 900.0 * std::sin(2.5 * x), w);
      if (locs(Locs::kD) != 0) at(j, locs(Locs::kD)) = 0.3 * (1.2 - 0.4 * x);
      // The cosine changes sign at x = 0.45, so the gas flows in both directions. It falls over
      // most of the grid and rises over the last interval, from -2.92 to -2.81, which reaches both
      // compression and expansion in the artificial viscosity. The pipe velocity stays positive
      // because rows are divided by it.
      if (locs(Locs::kU) != 0) at(j, locs(Locs::kU)) = c.flow == -4 ? 2.0 + std::sin(2.0 * x) : 3.0 * std::cos(3.5 * x);
      if (locs(Locs::kRhoV) != 0)
        at(j, locs(Locs::kRhoV)) = c.flow == -1 ? 0.35 * (1.0 + 0.1 * x) : -60.0 * (1.0 + 0.3 * x);
      if (locs(Locs::kG) != 0) at(j, locs(Locs::kG)) = 80.0 - 60.0 * x * x;
      if (locs(Locs::kVt) != 0) at(j, locs(Locs::kVt)) = 15.0 + 10.0 * x;
      // Near the coordinate relation, with density 0.3, so that the coordinate rows are small
      // but not cancelling.
      const double m = c.flow == -2 || c.flow == -3 ? 1.0 : 0.3;
      psi(j) = j == 1 ? 0.0 : psi(j - 1) + m * (std::pow(r, a1) - std::pow(at(j - 1, 1), a1)) / a1 * (1.0 + 0.1 * x);
    }
    bfix.jfix = c.jfix;
    // One percent off the actual radius, so that the row of the fixing point is not zero: with
    // jfix = 1 it is 0.004 - 0.00404 = -4e-5.
    bfix.rfix = at(c.jfix, 1) * 1.01;
    bfix.ifix = c.fixvar == 1 ? locs(Locs::kT) : npdeg + kH2O;
    if (c.impose) {
      bbgg.impose = 1;
      bbgg.vfix = 0.123;
    }
    if (c.shape != 0) {
      info(tavrun::Binfo::kSource) = c.shape;
      plan_testing::replan();
      laser(Laser::kEne) = 1.0e-3;
      laser(Laser::kWidth) = 4.0e-3;
      laser(Laser::kTime) = 1.0e-3;
      recio::open(units::kListing, "listing.txt");
      int shape = c.shape;
      tqrsou(shape, 0.0, 0, 0.0, 0.05, c.alpha);
      recio::close(units::kListing);
      // Half of the source duration set above, so the source is acting; the check at the end of
      // the case confirms that it is positive.
      time = 5.0e-4;
    } else {
      time = 0.0;
    }

    ASSERT_EQ(residual(), 0);
    std::vector<double> factor;
    const std::vector<double> ref = reference(c, factor);
    // Each row is compared against the largest value of its kind over the grid.
    for (int pos = 1; pos <= npde; ++pos) {
      // A row that nearly cancels at one point would fail a tolerance relative to itself, so the
      // largest value of the same variable over the grid sets the scale. If that is 0, exact zeros
      // are demanded.
      double scale = 0.0;
      for (int j = 1; j <= ngrid; ++j)
        scale = std::max(scale, std::fabs(ref[static_cast<std::size_t>((j - 1) * npde + pos - 1)]));
      for (int j = 1; j <= ngrid; ++j) {
        const double want = ref[static_cast<std::size_t>((j - 1) * npde + pos - 1)];
        EXPECT_NEAR(res(j, pos), want, 1e-12 * scale) << "point " << j << ", variable " << pos;
      }
      // Two rows of zeros would agree as well; this makes sure that the energy comparison has
      // something to compare, except where the temperature is held.
      if (pos == locs(Locs::kT) && !c.tfix) {
        EXPECT_GT(scale, 0.0);
      }
    }
    // The cyclic grid also has a factor at its last point.
    for (int l = 2; l < (c.cyclic ? ngrid + 1 : ngrid); ++l) {
      const double want = factor[static_cast<std::size_t>(l)];
      EXPECT_NEAR(mesh.e(l), want, 1e-14 * std::fabs(want)) << l;
    }
    // The per-point arrays: r, m, transport velocity, density, r^alpha.
    for (int j = 1; j <= ngrid; ++j) {
      const Props pt = props(j);
      const double r = at(j, 1), s = c.alpha == 0 ? 1.0 : (c.alpha == 1 ? r : r * r);
      const bool coflow = c.flow == -2 || c.flow == -3;
      const double m = coflow ? 1.0 : pt.rho * s * (c.flow == -4 ? pt.u : 1.0);
      EXPECT_EQ(mesh.r(j), r);
      EXPECT_NEAR(mesh.m(j), m, 1e-15 * m);
      EXPECT_NEAR(mesh.rho(j), pt.rho, 1e-15 * pt.rho);
      EXPECT_NEAR(mesh.s(j), s, 1e-15 * s);
      if (coflow || c.flow > 0 || c.flow == -4) {
        // These flows have a velocity unknown of their own and no through-flow in the cases above,
        // so no transport velocity is left beyond it.
        EXPECT_EQ(mesh.vel(j), 0.0);
      } else {
        const double flo = c.flow == -1 ? at(j, locs(Locs::kRhoV)) : c.through;
        const double concon = flo / (c.alpha == 0 ? 1.0 : (c.alpha == 1 ? 6.283185306 : 12.566370612));
        EXPECT_NEAR(mesh.vel(j), concon / m, 1e-14 * std::fabs(concon / m));
      }
    }
    if (c.shape != 0) {
      EXPECT_GT(source(c.shape, time, at(3, 1)), 0.0);
    }
    // Both are globals: an imposed fixing value or a source would otherwise carry over into the
    // next case.
    bbgg = {};
    laser = {};
  }
}

}  // namespace

namespace {

// Smooth counterflow fields on [0, kLength] of a gas of uniform density: G and a velocity u with
// du/dx = -2*G, so that the continuity equation holds exactly.
constexpr double kLength = 1.0e-3, kStrain = 100.0, kJ = -5.0e3, kPi = 3.141592653589793;
// Lies between kStrain at both ends and 1.5*kStrain in the middle. The two functions after it are
// its exact first and second derivatives and have to be changed together with it.
double g_of(double x) { return kStrain * (1.0 + 0.5 * std::sin(kPi * x / kLength)); }
double dg_of(double x) { return kStrain * 0.5 * kPi / kLength * std::cos(kPi * x / kLength); }
double d2g_of(double x) { return -kStrain * 0.5 * (kPi / kLength) * (kPi / kLength) * std::sin(kPi * x / kLength); }
// The integral of -2*G with a constant chosen so that u is 0.1 at x = 0 and about -0.16 at
// kLength. The streams meet inside, so the upwind form is tried in both directions.
double u_of(double x) {
  return -2.0 * kStrain * (x - 0.5 * kLength - 0.5 * kLength / kPi * (std::cos(kPi * x / kLength) - 1.0));
}

}  // namespace

// The counterflow rows of the velocity (continuity over the face l-1/2, and at the last point) and
// of G (radial momentum) on the smooth fields above, in nitrogen of uniform temperature and
// pressure, against the equations they discretise on a smoothly stretched grid: the truncation
// error of the fitted form falls with the square of the spacing, that of the upwind form
// linearly. (The cell Peclet number rho*u*h/mu stays below 0.3.)
TEST_F(Configurations, CounterflowRowsConvergeAtTheirOrder) {
  for (const bool fitted : {false, true}) {
    SCOPED_TRACE(fitted ? "fitted" : "upwind");
    std::vector<double> continuity_error, momentum_error;
    // The number of intervals doubles each time, so the base-2 logarithm of the ratio of two
    // successive errors is the order directly.
    for (const int intervals : {64, 128, 256}) {
      configure(-2, 0);
      tavrun::binfo(tavrun::Binfo::kConvection) = fitted ? 1 : 0;
      plan_testing::replan();
      const int n = intervals + 1;
      make_grid(n);
      Composition nitrogen{};
      nitrogen[kN2 - 1] = 1.0;
      for (int j = 1; j <= n; ++j) {
        const double t = static_cast<double>(j - 1) / intervals;
        // The spacing grows smoothly by a factor of about e^2 = 7.4 from the first interval to the
        // last; half of the intervals lie below x = 0.27*kLength. The mapping is the same for all
        // three grids, so refining halves the spacing everywhere in the limit.
        const double x = kLength * std::expm1(2.0 * t) / std::expm1(2.0);
        set_point(j, x, 1.0e5, 300.0, nitrogen);
        at(j, locs(Locs::kU)) = u_of(x);
        at(j, locs(Locs::kRhoV)) = kJ;
        at(j, locs(Locs::kG)) = g_of(x);
        psi(j) = x;
      }
      ASSERT_EQ(residual(), 0);
      // Temperature, pressure and composition are uniform, so the properties of point 1 hold for
      // the whole grid.
      const Props gas = props(1);
      const double nu = gas.mu / gas.rho;
      double ec = 0.0, em = 0.0;
      for (int j = 2; j <= n; ++j) {
        // The exact continuity row is zero, so the residual is the error itself, scaled by
        // 2*rho*kStrain. The upwind form takes G at the point while the balance is centred on the
        // face, which costs one order; the fitted form averages G over both points.
        ec = std::max(ec, std::fabs(res(j, locs(Locs::kU))) / (2.0 * gas.rho * kStrain));
        if (j == n) continue;
        const double x = at(j, 1);
        // Steady radial momentum with the analytic derivatives: pressure term, viscosity,
        // convection and G^2. The last point is skipped above because its row of G is a boundary
        // condition.
        const double exact = -kJ / gas.rho + nu * d2g_of(x) - u_of(x) * dg_of(x) - g_of(x) * g_of(x);
        em = std::max(em, std::fabs(res(j, locs(Locs::kG)) - exact) / (kStrain * kStrain));
      }
      continuity_error.push_back(ec);
      momentum_error.push_back(em);
    }
    const double order = fitted ? 2.0 : 1.0;
    for (std::size_t k = 0; k + 1 < continuity_error.size(); ++k) {
      // An error falling to a quarter gives 2 and to a half gives 1. The margin of 0.25 allows for
      // the higher-order terms still present on grids of this size.
      EXPECT_NEAR(std::log2(continuity_error[k] / continuity_error[k + 1]), order, 0.25)
          << continuity_error[k] << " " << continuity_error[k + 1];
      EXPECT_NEAR(std::log2(momentum_error[k] / momentum_error[k + 1]), order, 0.25)
          << momentum_error[k] << " " << momentum_error[k + 1];
    }
  }
}
