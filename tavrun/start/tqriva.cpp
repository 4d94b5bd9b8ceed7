// Initial grid and profiles of a new calculation.
#include "start/tqriva.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "equations/tqrpde.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

constexpr double kTwoPi = 2.0 * pub::kPi;
constexpr double kFourPi = 4.0 * pub::kPi;
constexpr double kFval = 0.6;  // fraction of the range that marks the fixing point

// Mesh arrays, one value per grid point k.
double& rr(int k) { return mesh.r(k); }
double& mm(int k) { return mesh.m(k); }
double& psi(int k) { return mesh.psi(k); }
double& rho(int k) { return mesh.rho(k); }
double& ss(int k) { return mesh.s(k); }

// Uniform grid.
void uniform(int n, double ri, double ro) {
  for (int k = 1; k <= n; ++k) rr(k) = ri + (k - 1) * (ro - ri) / (n - 1);
  rr(n) = ro;
}

// Grid refined near the source at the inner (and, two-sided, the outer) boundary.
void source_grid(int n, double ri, double ro, double width, bool twosided) {
  const double d = 1.5 * width;
  if (twosided) {
    const int nf = n / 3;
    for (int j = 1; j <= nf; ++j) {
      rr(j) = ri + (j - 1) * d / (nf - 1);
      rr(n + 1 - j) = ro - (j - 1) * d / (nf - 1);
    }
    for (int m = 1; m <= n - 2 * nf; ++m) rr(nf + m) = ri + d + m * (ro - ri - 2.0 * d) / (n - 2 * nf + 1);
  } else {
    const int nf = n / 2;
    for (int j = 1; j <= nf; ++j) rr(j) = ri + (j - 1) * d / (nf - 1);
    // Measured from r_i so that both sections join also when r_i is not 0.
    for (int m = 1; m <= n - nf; ++m) rr(nf + m) = ri + d + m * (ro - ri - d) / (n - nf);
  }
}

// Coarse grid with n/2 fine points in the window of width sig before rm; false when the window
// lies beyond the coarse points.
bool window_grid(int n, double ri, double ro, double sig, double rm) {
  const int n1 = n / 2;
  const int n2 = n - n1;
  const double h = (ro - ri - sig) / (n2 - 1);
  const double x0 = rm - 1.5 * sig;
  bool placed = false;
  double c = ri;
  rr(1) = ri;
  int k = 2;
  for (int coarse = 2; coarse <= n2; ++coarse) {
    const double next = c + h;
    // A step that passes over the whole window places it as well.
    if (!placed && next > x0) {
      for (int i = 1; i <= n1; ++i) rr(k++) = x0 + i * sig / (n1 + 1);
      placed = true;
      c = c + h + sig;
    } else {
      c = next;
    }
    rr(k++) = c;
  }
  return placed;
}

// Weight of the outer state at r; rm0 is the profile position at entry.
double weight(double r, double ri, double ro, double rm0) {
  const auto& info = binfo;
  const double sig = btprof(Btprof::kSig);
  double f0 = 0.0;
  if (info(Binfo::kProfile) != pub::profiles::kNone) {
    if (sig <= 0.0) {
      f0 = (1.0 - std::cos(kTwoPi * (r - ri) / (ro - ri))) / 2.0;
    } else {
      f0 = r < rm0 ? std::exp(-std::pow((r - rm0) / sig, 8)) : 1.0;
    }
  }
  const bool droplet = info(Binfo::kFlow) == pub::flow::kDroplet;
  if (droplet && info(Binfo::kPressure) != pressure_mode::kSine && balpha(Balpha::kPampl) < -1e-15)
    return r < rm0 ? f0 : 1.0;
  // z = 0 at r_i; guarded so that r_i = 0 gives f = 0 there instead of 0/0.
  auto zeta = [&](double rm) {
    const double a = 1.0 - (rm - r) / (rm - ri);
    return a == 0.0 ? 0.0 : a / ((ri / rm) * sig);
  };
  if (rm0 < 0.0) {
    btprof(Btprof::kRm) = -rm0;
    return 1.0 - std::exp(-std::pow(zeta(rm0), 8));
  }
  if (droplet) return 1.0 - std::exp(-zeta(rm0));
  return f0;
}

}  // namespace

void start_failed() {
  for (int i = 0; i < 3; ++i) recio::write(units::kListing, "(1H0,'++++++      ERROR IN -TQRINI-      ++++++')");
  recio::stop(recio::kExitRefused);
}

void check_start_counts(int ngrin, int nspec) {
  if (nspec > MNSPE) {
    recio::write(units::kListing, "(1H ,' NSPEC(',I3,')  >  MNSPE(',I3,')')", nspec, MNSPE);
    start_failed();
  }
  if (ngrin > mesh.points()) {
    recio::write_wide(units::kListing, "(1H ,' NGRID(',I3,')  >  MNGRI(',I3,')')", ngrin, mesh.points());
    start_failed();
  }
  if (ngrin < 2) {
    recio::write(units::kListing, "(1H ,' NGRID < 2  ')");
    start_failed();
  }
}

void check_start_radii() {
  if (boco(Boco::kRo) == boco(Boco::kRi)) {
    recio::write(units::kListing, "(1H ,' ROB = RIB  ')");
    start_failed();
  }
}

void tqriva(int ngrin, int nspec, int nele, int npde, int& ngrid, double* y, double* /*yp*/, double* /*rwork*/,
            double* /*rpar*/, int* /*ipar*/) {
  const auto& info = binfo;
  const double ri = boco(Boco::kRi);
  const double ro = boco(Boco::kRo);
  check_start_counts(ngrin, nspec);
  check_start_radii();

  // Grid.
  const int n = ngrin;
  ngrid = n;
  const int flow = info(Binfo::kFlow);
  const double ene = laser(Laser::kEne);
  const double width = laser(Laser::kWidth);
  const double sig = btprof(Btprof::kSig);
  const double rm = btprof(Btprof::kRm);
  if (n >= 16 && ene > 1e-15 && 8.0 / n > width / ro) {
    source_grid(n, ri, ro, width, info(Binfo::kStartGrid) == start_grid::kSlabSource);
  } else if (flow == pub::flow::kPipe) {
    for (int k = 1; k <= n; ++k)
      rr(k) = ro - (ro - ri) * static_cast<double>(n - k + 1) * (n - k) / (static_cast<double>(n) * (n - 1));
  } else if (info(Binfo::kRefiGrid) > pub::kOff && 2.0 * sig < rm && 2.0 * sig < ro - ri && n >= 4) {
    if (!window_grid(n, ri, ro, sig, rm)) uniform(n, ri, ro);
  } else if (flow == pub::flow::kDroplet) {
    for (int k = 1; k <= n; ++k) {
      const double q = static_cast<double>(k - 1) / (n - 1);
      rr(k) = ri + q * q * (ro - ri);
    }
  } else {
    uniform(n, ri, ro);
  }
  const int iord = locs(Locs::kIord);
  if (iord < 0 || iord > 2) {
    recio::write(units::kListing, "(1H ,' value of IORD (',I3,' not allowed')", iord);
    start_failed();
  }
  for (int k = 1; k <= n; ++k) ss(k) = iord == 0 ? 1.0 : (iord == 1 ? rr(k) : rr(k) * rr(k));
  for (int k = 1; k <= n; ++k) banal(Banal::kSource, k) = 0.0;

  // Profiles.
  const int kr = locs(Locs::kR), kp = locs(Locs::kP), kd = locs(Locs::kD), ku = locs(Locs::kU), kt = locs(Locs::kT),
            krv = locs(Locs::kRhoV), kg = locs(Locs::kG), kvt = locs(Locs::kVt), ks = locs(Locs::kSpecies);
  const bool counterflow = flow == pub::flow::kCounterflow || flow == pub::flow::kRotatingPlate;
  const bool enthalpy = info(Binfo::kEnergy) >= pub::energy::kEnthalpy;
  // A velocity or G given at a side: the profile takes its values between those of the two states.
  const auto starts = [&info](int inner, int outer, pub::BoundaryStart what) {
    return boundary_kind(info, inner).start == what || boundary_kind(info, outer).start == what;
  };
  const bool vset = starts(Binfo::kVInner, Binfo::kVOuter, pub::BoundaryStart::kVelocityBetweenStreams);
  const bool gset = starts(Binfo::kGInner, Binfo::kGOuter, pub::BoundaryStart::kStrainBetweenStreams);
  // The air side of a plug-flow nozzle's flow: its outer G row is the radial momentum balance
  // rho*G^2 + J = 0, whose root G = 0 is double. Where its state gives no G, the profile takes
  // its potential-flow value sqrt(-J/rho) on that side instead of 0.
  const bool potential_side = gset && flow == pub::flow::kCounterflow && boco(Boco::kGo) == 0.0 &&
                              boundary_kind(info, Binfo::kGOuter).rows == pub::BoundaryRows::kOuterMomentum;
  std::vector<double> weights(static_cast<std::size_t>(n));
  const auto start_g = [&](int k, double j) {
    const double f = weights[static_cast<std::size_t>(k - 1)];
    if (!gset) return std::sqrt(-j / rho(k));
    return (1.0 - f) * boco(Boco::kGi) + f * (potential_side ? std::sqrt(-j / rho(k)) : boco(Boco::kGo));
  };
  const double* wi = boco.at(Boco::wi(1));
  const double* wo = boco.at(Boco::wo(1));
  const double* xmol = pub::bxmol.xmol.data();
  const auto& rs = pub::brspec;
  const double* thcoef = rs.rspec.data() + (rs.itherm - 1);
  const double* thtemp = rs.rspec.data() + (rs.itemp - 1);
  std::vector<double> w(static_cast<std::size_t>(nspec)), hi(w.size()), cpi(w.size());
  auto yv = [&](int var, int k) -> double& { return y[static_cast<std::size_t>((k - 1) * npde + var - 1)]; };
  for (int k = 1; k <= n; ++k) {
    const double r = rr(k);
    const double f = weight(r, ri, ro, rm);
    weights[static_cast<std::size_t>(k - 1)] = f;
    const double g = 1.0 - f;
    double sw = 0.0;
    for (int i = 0; i < nspec; ++i) {
      w[static_cast<std::size_t>(i)] = g * wi[i] + f * wo[i];
      sw += w[static_cast<std::size_t>(i)] / xmol[i];
    }
    const double p = g * boco(Boco::kPi) + f * boco(Boco::kPo);
    double t = 0.0;
    if (!enthalpy) {
      t = g * boco(Boco::kTi) + f * boco(Boco::kTo);
      if (flow == pub::flow::kPipe && k == n) t = boco(Boco::kTo);
      yv(kt, k) = t;
    } else {
      const double h = g * boco(Boco::kHi) + f * boco(Boco::kHo);
      yv(kt, k) = h;
      double cp = 0.0;
      int ierr = 0;
      pub::calt(nspec, h, w.data(), thcoef, thtemp, hi.data(), cpi.data(), cp, t, units::kListing, ierr);
    }
    rho(k) = p / (pub::rgas * t * sw);
    yv(kp, k) = p;
    yv(kr, k) = r;
    if (ku > 0) yv(ku, k) = 0.0;
    for (int i = 0; i < nspec; ++i) yv(ks + i, k) = w[static_cast<std::size_t>(i)];
    if (kd > 0) yv(kd, k) = rho(k);
    if (counterflow) {
      const double area = iord == 0 ? 1.0 : (iord == 1 ? kTwoPi * r : kFourPi * r * r);
      yv(ku, k) = vset ? (g * boco(Boco::kVi) + f * boco(Boco::kVo)) / rho(k) : boco(Boco::kVi) / (rho(k) * area);
    }
    if (flow == pub::flow::kPipe) yv(ku, k) = k == n ? 0.0 : 1.0;
    if (kvt > 0)
      yv(kvt, k) = boco(Boco::kOmegI) + (boco(Boco::kOmegO) - boco(Boco::kOmegI)) * (r - rr(1)) / (rr(n) - rr(1));
    if (krv > 0) yv(krv, k) = counterflow ? boco(Boco::kPhiO) : boco(Boco::kVi);
    if (kg > 0) yv(kg, k) = start_g(k, boco(Boco::kPhiO));
  }
  // J found by the run (from the two velocities, or holding the flame in place) needs a start value
  // that gives the strain a direction (at J = 0 the outer G row has a double root): without PHI of
  // the outer state it is that of two jets meeting with the velocity gradient (|u_o| + |u_i|)/L,
  // which continuity makes 2*G (J = -rho*G^2).
  const bool j_found = run_plan().cells.eigenvalue_follows ||
                       (flow == pub::flow::kCounterflow && info(Binfo::kFix) != pub::fix::kNone);
  if (j_found && boco(Boco::kPhiO) == 0.0) {
    const double gradient = (std::fabs(boco(Boco::kVo)) + std::fabs(boco(Boco::kVi) / rho(1))) / (rr(n) - rr(1));
    const double strain = 0.5 * gradient;
    const double j0 = -rho(n) * strain * strain;
    for (int k = 1; k <= n; ++k) {
      yv(krv, k) = j0;
      if (!gset || potential_side) yv(kg, k) = start_g(k, j0);
    }
  }

  // Element mass fractions of both boundary states.
  const double* xe = pub::bxmol.xe.data();
  for (int e = 0; e < nele; ++e) {
    double zi = 0.0, zo = 0.0;
    for (int i = 0; i < nspec; ++i) {
      zi += xe[i + nspec * e] * wi[i];
      zo += xe[i + nspec * e] * wo[i];
    }
    boco(Boco::zi(e + 1)) = zi;
    boco(Boco::zo(e + 1)) = zo;
  }

  // Fixing point: for the flat flame where the fixing variable passes kFval of its range.
  if (flow == pub::flow::kFlatFlame) {
    const int ifix = bfix.ifix;
    const double target = yv(ifix, 1) + kFval * (yv(ifix, n) - yv(ifix, 1));
    double best = 1.0e30;
    int jfix = 1;
    for (int j = 1; j <= n; ++j) {
      const double dist = std::fabs(yv(ifix, j) - target);
      if (dist < best) {
        best = dist;
        jfix = j;
      }
    }
    bfix.jfix = jfix;
    bfix.rfix = yv(kr, jfix);
  } else {
    bfix.jfix = 1;
    bfix.rfix = ri;
  }

  // Mass per unit of the geometry factor and the mass-weighted coordinate.
  for (int k = 1; k <= n; ++k) mm(k) = counterflow ? 1.0 : rho(k) * ss(k);
  const double a1 = iord + 1.0;
  const int jf = bfix.jfix;
  psi(jf) = 0.0;
  for (int j = jf; j >= 2; --j)
    psi(j - 1) = psi(j) - (rr(j) * ss(j) - rr(j - 1) * ss(j - 1)) * (mm(j - 1) / ss(j - 1)) / a1;
  for (int j = jf; j <= n - 1; ++j) {
    const double dv = rr(j + 1) * ss(j + 1) - rr(j) * ss(j);
    if (flow == pub::flow::kPipe) {
      psi(j + 1) = psi(j) + dv * 0.5 * (mm(j) * yv(ku, j) + mm(j + 1) * yv(ku, j + 1)) / a1;
    } else {
      psi(j + 1) = psi(j) + dv * (mm(j + 1) / ss(j + 1)) / a1;
    }
  }
}

}  // namespace tavrun
