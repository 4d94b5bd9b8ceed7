// Gas-phase residual on the hydrogen/air data: uniform states, the coordinate rows of a grid
// built from the mass coordinate, energy and mass conservation of a closed slab, the face
// fluxes, the property cache, points that cannot be evaluated and contradictory options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "replan.hpp"
#include "gasgrid.hpp"
#include "blocks/blocks_driver.hpp"
#include "equations/point_workers.hpp"
#include "equations/quotients.hpp"
#include "integrators/exint_kernels.hpp"
#include "equations/tqrpde_window.hpp"
#include "physchem/option_words.hpp"
#include "physchem/transport.hpp"
#include "recio/unit_numbers.hpp"

namespace {

using namespace gastest;

class Residual : public GasGrid {
 protected:
  // n points across a flame front (900 to 1740 K, rising H2 and OH, slightly rising pressure),
  // a stretched mass coordinate, coordinates fixed at point 3.
  void burning_grid(int n) {
    make_grid(n);
    for (int j = 1; j <= ngrid; ++j) {
      const double x = (j - 1.0) / (ngrid - 1.0);
      Composition w = kBurning;
      w[kH2 - 1] *= 1.0 + 0.6 * x;
      w[kOH - 1] *= 1.0 + 1.2 * x;
      set_point(j, 0.01 + 0.006 * x, 1.0e5 * (1.0 + 6e-3 * x), 900.0 + 840.0 * x, w);
      if (locs(Locs::kRhoV) != 0) at(j, locs(Locs::kRhoV)) = 0.4;
      psi(j) = 6.0e-5 * x * (1.0 + 0.6 * x);
    }
    bfix.jfix = 3;
    bfix.rfix = at(3, 1);
  }

  // Bit for bit the same values.
  static bool same(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
  }
};

// ---------------------------------------------------------------- uniform state

TEST_F(Residual, UniformStateHasOnlyChemistry) {
  struct Case {
    int flow, alpha;
    double through;  // inner mass flux (boco word 7)
  };
  const Case cases[] = {{-1, 0, 0.3}, {-1, 2, 0.3}, {0, 0, 0.2}, {0, 1, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("INFO(1) = " + std::to_string(c.flow) + ", alpha = " + std::to_string(c.alpha));
    configure(c.flow, c.alpha);
    boco(Boco::kVi) = c.through;
    make_grid(6);
    for (int j = 1; j <= ngrid; ++j) {
      set_point(j, 0.01 + 0.002 * std::pow(j, 1.3), 1.0e5, 1500.0, kBurning);
      if (locs(Locs::kRhoV) != 0) at(j, locs(Locs::kRhoV)) = c.through;
      psi(j) = 1.0e-4 * std::pow(j, 1.5);
    }
    ASSERT_EQ(residual(), 0);
    const Props pt = props(2);
    double scale = 0.0, hrate = 0.0;
    for (int k = 0; k < kNs; ++k) {
      scale += std::fabs(pt.wdot[static_cast<std::size_t>(k)]);
      hrate += pt.hi[static_cast<std::size_t>(k)] * pt.wdot[static_cast<std::size_t>(k)];
    }
    ASSERT_GT(scale, 1.0);  // the mixture reacts
    const double ft = -hrate / (pt.rho * pt.cp);
    for (int l = 2; l < ngrid; ++l) {
      for (int k = 0; k < kNs; ++k) {
        EXPECT_EQ(res(l, locs(Locs::kSpecies) + k), pt.wdot[static_cast<std::size_t>(k)] / pt.rho) << l << ' ' << k;
      }
      EXPECT_NEAR(res(l, locs(Locs::kT)), ft, 1e-13 * std::fabs(ft)) << l;
      EXPECT_EQ(res(l, locs(Locs::kP)), 0.0);
      if (locs(Locs::kRhoV) != 0) {
        EXPECT_EQ(res(l, locs(Locs::kRhoV)), 0.0);
      }
    }
  }
}

// ---------------------------------------------------------------- coordinate rows

// The coordinate rows vanish when r follows from psi by d(r^(alpha+1))/(alpha+1) = dpsi/m*s,
// each interval taking m/s of the point whose row integrates over it: rows above the fixing
// point integrate backwards, rows below it forwards.
TEST_F(Residual, GridFromTheMassCoordinateGivesZeroCoordinateRows) {
  struct Case {
    int flow, alpha, jfix;
    bool profile;  // temperature and velocity vary over the grid
  };
  std::vector<Case> cases;
  for (int alpha = 0; alpha <= 2; ++alpha)
    for (int jfix : {1, 4, 7})
      for (bool profile : {false, true}) cases.push_back({0, alpha, jfix, profile});
  for (int alpha = 0; alpha <= 1; ++alpha)
    for (int jfix : {1, 4, 7}) cases.push_back({-4, alpha, jfix, true});
  for (const auto& c : cases) {
    SCOPED_TRACE("INFO(1) = " + std::to_string(c.flow) + ", alpha = " + std::to_string(c.alpha) +
                 ", jfix = " + std::to_string(c.jfix) + (c.profile ? ", profile" : ", uniform"));
    configure(c.flow, c.alpha);
    make_grid(7);
    const double a1 = c.alpha + 1.0;
    // Mass coordinates of a stretched grid; the states first, so that the densities are known.
    std::vector<double> rho(8), ru(8);
    for (int j = 1; j <= ngrid; ++j) {
      psi(j) = 2.0e-6 * (std::pow(1.4, j) - 1.4);
      set_point(j, 0.0, 1.0e5, c.profile ? 700.0 + 150.0 * j : 1200.0, kBurning);
      if (locs(Locs::kU) != 0) at(j, locs(Locs::kU)) = c.profile ? 2.0 + 0.3 * j : 1.0;
      rho[static_cast<std::size_t>(j)] = props(j).rho;
      ru[static_cast<std::size_t>(j)] =
          c.flow == -4 ? rho[static_cast<std::size_t>(j)] * at(j, locs(Locs::kU)) : rho[static_cast<std::size_t>(j)];
    }
    // The interval a, a+1 belongs to the row of point a+1 when a+1 > jfix, else to point a.
    auto weight = [&](int a) {
      const auto k = static_cast<std::size_t>(a);
      if (a + 1 > c.jfix) return c.flow == -4 ? 0.5 * (ru[k] + ru[k + 1]) : ru[k + 1];
      return ru[k];
    };
    at(1, 1) = c.alpha == 0 ? 0.0 : 1.0e-3;
    for (int j = 2; j <= ngrid; ++j) {
      const double v = std::pow(at(j - 1, 1), a1) + a1 * (psi(j) - psi(j - 1)) / weight(j - 1);
      at(j, 1) = std::pow(v, 1.0 / a1);
    }
    bfix.jfix = c.jfix;
    bfix.rfix = at(c.jfix, 1);
    ASSERT_EQ(residual(), 0);
    for (int j = 1; j <= ngrid; ++j) EXPECT_NEAR(res(j, 1), 0.0, 1e-13) << j;
    EXPECT_EQ(res(c.jfix, 1), 0.0);
  }
}

// ---------------------------------------------------------------- closed inert slab

// Without reactions and with flat ends the heat-flux divergence telescopes: summed over the
// control volumes hh*s/m of the interior points, rho*dh/dt = rho*cp*dT/dt + rho*sum h_k dw_k/dt
// and the species masses rho*dw_k/dt add up to the end-face fluxes, which vanish.
TEST_F(Residual, ClosedInertSlabConservesEnergyAndMass) {
  struct Case {
    int alpha, energy, model;
    bool mixture;  // nitrogen and argon of varying proportion, else pure nitrogen
  };
  std::vector<Case> cases;
  for (int alpha = 0; alpha <= 2; ++alpha) {
    cases.push_back({alpha, 0, 0, false});
    cases.push_back({alpha, 0, 1, true});
    cases.push_back({alpha, 2, 0, true});
  }
  cases.push_back({0, 2, 4, true});
  const std::vector<double> temp = {800.0, 800.0, 950.0, 1400.0, 1700.0, 1500.0, 1500.0};
  const std::vector<double> argon = {0.1, 0.1, 0.3, 0.25, 0.15, 0.05, 0.05};
  for (const auto& c : cases) {
    SCOPED_TRACE("alpha = " + std::to_string(c.alpha) + ", INFO(7) = " + std::to_string(c.energy) + ", model " +
                 std::to_string(c.model) + (c.mixture ? ", N2/AR" : ", N2"));
    configure(0, c.alpha, c.energy);
    tavrun::binfo(tavrun::Binfo::kPressure) = 1;  // closed
    tavrun::binfo(tavrun::Binfo::kTransport) = c.model;
    tavrun::binfo(tavrun::Binfo::kTInner) = 0;
    tavrun::binfo(tavrun::Binfo::kWInner) = 0;
    plan_testing::replan();
    make_grid(7);
    for (int j = 1; j <= ngrid; ++j) {
      Composition w{};
      const double ar = c.mixture ? argon[static_cast<std::size_t>(j - 1)] : 0.0;
      w[kAR - 1] = ar;
      w[kN2 - 1] = 1.0 - ar;
      set_point(j, 0.002 + 0.001 * j + 1.0e-4 * j * j, 1.0e5, temp[static_cast<std::size_t>(j - 1)], w);
      psi(j) = 1.0e-6 * j * (1.0 + 0.2 * j);
    }
    ASSERT_EQ(residual(), 0);
    double energy = 0.0, energy_scale = 0.0;
    std::vector<double> mass(kNs, 0.0), mass_scale(kNs, 0.0);
    for (int l = 2; l < ngrid; ++l) {
      const Props pt = props(l);
      for (double v : pt.wdot) ASSERT_EQ(v, 0.0);  // inert
      const double volume = 0.5 * (psi(l + 1) - psi(l - 1)) * mesh.s(l) / mesh.m(l);
      double dhdt = 0.0;
      if (c.energy == 2) {
        dhdt = res(l, locs(Locs::kT));
      } else {
        dhdt = pt.cp * res(l, locs(Locs::kT));
        for (int k = 0; k < kNs; ++k) dhdt += pt.hi[static_cast<std::size_t>(k)] * res(l, locs(Locs::kSpecies) + k);
      }
      energy += pt.rho * dhdt * volume;
      energy_scale += std::fabs(pt.rho * pt.cp * res(l, locs(Locs::kT)) * volume);
      for (int k = 0; k < kNs; ++k) {
        mass[static_cast<std::size_t>(k)] += pt.rho * res(l, locs(Locs::kSpecies) + k) * volume;
        mass_scale[static_cast<std::size_t>(k)] += std::fabs(pt.rho * res(l, locs(Locs::kSpecies) + k) * volume);
      }
    }
    ASSERT_GT(energy_scale, 0.0);
    EXPECT_NEAR(energy, 0.0, 1e-12 * energy_scale);
    for (int k = 0; k < kNs; ++k)
      EXPECT_NEAR(mass[static_cast<std::size_t>(k)], 0.0, 1e-12 * mass_scale[static_cast<std::size_t>(k)]) << k;
    if (c.mixture) {
      EXPECT_GT(mass_scale[kAR - 1], 0.0);
    }
  }
}

// ---------------------------------------------------------------- face fluxes

PointData window_point(const Props& pt, double m) {
  PointData d;
  d.resize(kNs, static_cast<int>(pt.dtdy.size()), static_cast<int>(pt.c.size()));
  d.trcl = m;
  d.rho = pt.rho;
  d.ctot = pt.ctot;
  d.w = pt.w;
  d.x = pt.x;
  d.ddf = pt.rhod;
  d.hi = pt.hi;
  d.xla = pt.lambda;
  d.dee = pt.dee;
  d.dxdy = pt.dxdy;
  d.dtdy = pt.dtdy;
  d.dm = pt.dm;
  d.dt = pt.dt;
  d.qw = pt.qw;
  return d;
}

TEST_F(Residual, FaceFluxesSumToZero) {
  configure(0, 0);
  make_grid(2);
  const Composition lean = {0.02, 0.2, 0.05, 1e-4, 2e-4, 1e-3, 1e-5, 1e-5, 0.01, 0.71868};
  for (int model = 0; model <= 4; ++model) {
    for (double total : {1.0, 1.05}) {
      SCOPED_TRACE("model " + std::to_string(model) + ", sum of w = " + std::to_string(total));
      tavrun::binfo(tavrun::Binfo::kTransport) = model;
      plan_testing::replan();
      Composition wa = kBurning, wb = lean;
      for (auto& v : wb) v *= total;
      set_point(1, 0.01, 1.0e5, 1900.0, wa);
      set_point(2, 0.011, 1.0e5, 900.0, wb);
      const Props pa = props(1), pb = props(2);
      const PointData a = window_point(pa, pa.rho), b = window_point(pb, pb.rho);
      FaceData face, products;
      for (FaceData* fd : {&face, &products}) {
        fd->g.assign(static_cast<std::size_t>(npde), 0.0);
        fd->jk.assign(kNs, 0.0);
      }
      std::vector<double> gk(3 * kNs);
      face_fluxes(a, b, column(1), column(2), 2.0e-5, npde, kNs, face, gk, true);
      // The closed forms give the matrix products of the point data.
      face_fluxes(a, b, column(1), column(2), 2.0e-5, npde, kNs, products, gk, false);
      double flux_scale = 0.0;
      for (double v : products.jk) flux_scale += std::fabs(v);
      for (int k = 0; k < kNs; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        EXPECT_NEAR(face.jk[kk], products.jk[kk], 1e-13 * flux_scale) << k;
      }
      EXPECT_NEAR(face.q, products.q, 1e-12 * std::fabs(products.q));
      double sum = 0.0, scale = 0.0;
      for (double v : face.jk) {
        sum += v;
        scale += std::fabs(v);
      }
      ASSERT_GT(scale, 0.0);
      if (total == 1.0) {
        EXPECT_NEAR(sum, 0.0, 1e-14 * scale);
      } else {
        EXPECT_GT(std::fabs(sum), 1e-6 * scale);
      }
    }
  }
}

// ---------------------------------------------------------------- property cache

TEST_F(Residual, CacheGivesBitIdenticalResiduals) {
  struct Case {
    int flow, cyclic, points, convection;
  };
  // The cyclic grid of the largest size wraps into the last cache entry. With fitted convection
  // the neighbours of a perturbed point keep their weights.
  for (const Case c : {Case{-1, 0, 7, 0}, Case{0, 1, 7, 0}, Case{0, 1, MNGRI, 0}, Case{-1, 0, 7, 1}}) {
    SCOPED_TRACE("INFO(1) = " + std::to_string(c.flow) + (c.cyclic ? ", cyclic, " : ", ") + std::to_string(c.points) +
                 " points, convection " + std::to_string(c.convection));
    configure(c.flow, 0);
    tavrun::binfo(tavrun::Binfo::kCyclic) = c.cyclic;
    tavrun::binfo(tavrun::Binfo::kConvection) = c.convection;
    tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
    plan_testing::replan();
    boco(Boco::kVi) = c.flow == -1 ? 0.4 : 0.0;
    burning_grid(c.points);

    ASSERT_EQ(residual(0), 0);
    const std::vector<double> f0 = f;
    // Difference quotient without marks: every point from the cache.
    std::fill(f.begin(), f.end(), -1.0);
    ASSERT_EQ(residual(1), 1);
    EXPECT_TRUE(same(f, f0));

    // Point 4 perturbed and marked, against a fresh evaluation of the perturbed state; then
    // perturbed once more from there.
    const int kt = locs(Locs::kT);
    at(4, locs(Locs::kSpecies) + kOH - 1) *= 1.5;
    std::vector<double> f2;
    for (const double dt : {3.0, 2.0}) {
      at(4, kt) += dt;
      imark[static_cast<std::size_t>(3 * npde + kt - 1)] = 1;
      ASSERT_EQ(residual(1), 1);
      f2 = f;
      EXPECT_FALSE(same(f2, f0));
      std::fill(imark.begin(), imark.end(), 0);
      ASSERT_EQ(residual(0), 0);
      EXPECT_TRUE(same(f2, f)) << dt;
    }

    // Without the banded integrator every point is evaluated again.
    tavrun::binfo(tavrun::Binfo::kIntegrator) = 0;
    plan_testing::replan();
    ASSERT_EQ(residual(1), 1);
    EXPECT_TRUE(same(f2, f));

    // The cache is really read: an unmarked point keeps the properties of its cached state.
    tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
    plan_testing::replan();
    at(4, kt) -= 5.0;
    ASSERT_EQ(residual(1), 1);
    const std::vector<double> stale = f;
    ASSERT_EQ(residual(0), 0);
    EXPECT_FALSE(same(stale, f));
  }
}

// A difference quotient that moves only a point's position, velocity or mass flux keeps the
// point's properties from the last ordinary evaluation: its residual is that of a fresh
// evaluation of the moved state bit for bit, on one thread and on several, while one that moves
// the pressure evaluates the point again.
TEST_F(Residual, QuotientsOfPositionAndVelocityGiveFreshResiduals) {
  const double work_before = threaded_work;
  threaded_work = 0.0;
  struct Case {
    int flow, alpha;
  };
  // A free flame (mass flux), a closed spherical vessel and a pipe (velocity); each variable of the
  // layout among the position, the velocities and the pressure.
  std::set<int> moved;
  for (const Case c : {Case{-1, 0}, Case{0, 2}, Case{-4, 0}}) {
    for (int threads : {1, 3}) {
      configure(c.flow, c.alpha);
      tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
      plan_testing::replan();
      boco(Boco::kVi) = c.flow == -1 ? 0.4 : 0.0;
      burning_grid(14);
      const std::vector<double> y0 = y;
      set_point_threads(threads);
      for (const auto pos : {Locs::kR, Locs::kU, Locs::kRhoV, Locs::kG, Locs::kVt, Locs::kP}) {
        if (locs(pos) == 0) continue;
        moved.insert(pos);
        SCOPED_TRACE("INFO(1) = " + std::to_string(c.flow) + ", " + std::to_string(threads) + " threads, variable " +
                     std::to_string(locs(pos)));
        ASSERT_EQ(residual(0), 0);
        const std::vector<double> f0 = f;
        for (int j = 2; j <= ngrid; j += 3) {
          at(j, locs(pos)) += (pos == Locs::kR ? 1.0e-4 : 1.0e-3) * std::fabs(at(j, locs(pos))) + 1.0e-6;
          imark[static_cast<std::size_t>((j - 1) * npde + locs(pos) - 1)] = 1;
        }
        ASSERT_EQ(residual(1), 1);
        const std::vector<double> quotient = f;
        EXPECT_FALSE(same(quotient, f0));
        std::fill(imark.begin(), imark.end(), 0);
        ASSERT_EQ(residual(0), 0);
        EXPECT_TRUE(same(quotient, f));
        y = y0;
      }
    }
  }
  EXPECT_EQ(moved, (std::set<int>{Locs::kR, Locs::kU, Locs::kRhoV, Locs::kP}));
  set_point_threads(0);
  threaded_work = work_before;
}

// A difference quotient takes the faces between two unperturbed points from the last ordinary
// evaluation: its residual is that of a fresh evaluation bit for bit, after an ordinary
// evaluation at another state (the faces kept are its own) and with one spacing between two
// unperturbed points changed since (that face is evaluated again), on one thread and on several.
TEST_F(Residual, QuotientsTakeTheFacesOfUnperturbedPointsFresh) {
  const double work_before = threaded_work;
  threaded_work = 0.0;
  for (int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    configure(-1, 0);
    tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
    plan_testing::replan();
    boco(Boco::kVi) = 0.4;
    burning_grid(14);
    set_point_threads(threads);
    const int kt = locs(Locs::kT), kh2 = locs(Locs::kSpecies) + kH2 - 1;
    ASSERT_EQ(residual(0), 0);
    for (int j = 1; j <= ngrid; ++j) at(j, kt) += 3.0 * j;
    ASSERT_EQ(residual(0), 0);
    psi(7) += 0.3 * (psi(8) - psi(7));  // face 6.5 between the unperturbed points 6 and 7
    for (const int pos : {kt, kh2}) {
      for (int j = 2; j <= ngrid; j += 3) {
        at(j, pos) *= 1.0 + 1.0e-3;
        imark[static_cast<std::size_t>((j - 1) * npde + pos - 1)] = 1;
      }
    }
    ASSERT_EQ(residual(1), 1);
    const std::vector<double> quotient = f;
    std::fill(imark.begin(), imark.end(), 0);
    ASSERT_EQ(residual(0), 0);
    EXPECT_TRUE(same(quotient, f));
  }
  set_point_threads(0);
  threaded_work = work_before;
}

// A point kept from the cache keeps its fitted weights only while both its spacings stay: moving
// point 6 changes the right-hand spacing of point 5 and the left-hand one of point 7, whose rows a
// difference quotient at point 6 evaluates again from their cached properties.
TEST_F(Residual, KeptFittedWeightsFollowAOneSidedSpacingChange) {
  configure(-1, 0);
  tavrun::binfo(tavrun::Binfo::kConvection) = 1;
  tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
  plan_testing::replan();
  boco(Boco::kVi) = 0.4;
  burning_grid(9);
  ASSERT_EQ(residual(0), 0);
  const std::vector<double> before = f;

  psi(6) += 0.3 * (psi(7) - psi(6));
  const int kt = locs(Locs::kT);
  at(6, kt) += 2.0;
  imark[static_cast<std::size_t>(5 * npde + kt - 1)] = 1;
  ASSERT_EQ(residual(1), 1);
  const std::vector<double> kept = f;
  std::fill(imark.begin(), imark.end(), 0);
  ASSERT_EQ(residual(0), 0);
  EXPECT_FALSE(same(f, before));
  for (int j = 1; j <= ngrid; ++j)
    for (int pos = 1; pos <= npde; ++pos)
      EXPECT_EQ(kept[static_cast<std::size_t>((j - 1) * npde + pos - 1)], res(j, pos))
          << "point " << j << ", variable " << pos;
}

// A nearly pure species at the mass fraction where its mixture-averaged diffusion coefficient
// switches to the harmonic form: the fitted convection (a flame, a counterflow in both fitted
// forms) passes it with no larger a jump than the upwind form, whose rows feel the switch through
// the diffusion fluxes alone (a front of nitrogen running into a point of nearly pure nitrogen).
TEST_F(Residual, NearlyPureSpeciesPassesItsDiffusionSwitchSmoothly) {
  namespace convection = pub::convection;
  // The rows at nitrogen mass fraction wn2 of point 3 (points 1 to 3 nearly pure nitrogen with a
  // trace of oxygen, points 4 and 5 a burning mixture).
  auto rows_at = [&](int flow, double wn2) {
    make_grid(5);
    for (int j = 1; j <= ngrid; ++j) {
      const double x = (j - 1.0) / (ngrid - 1.0);
      Composition w{};
      if (j <= 3) {
        w[kN2 - 1] = j == 3 ? wn2 : 1.0 - 2.0e-6;
        w[kO2 - 1] = 1.0 - w[kN2 - 1];
      } else {
        w = kBurning;
      }
      set_point(j, 0.01 + 0.004 * x, 1.0e5, j <= 3 ? 300.0 : 1200.0 + 300.0 * x, w);
      if (locs(Locs::kU) != 0) at(j, locs(Locs::kU)) = 0.6 - 0.2 * x;
      if (locs(Locs::kRhoV) != 0) at(j, locs(Locs::kRhoV)) = flow == -1 ? 0.4 : -2500.0;
      if (locs(Locs::kG) != 0) at(j, locs(Locs::kG)) = 5.0 + 90.0 * x;
      psi(j) = 4.0e-3 * x;
    }
    bfix.jfix = 3;
    bfix.rfix = at(3, 1);
    EXPECT_EQ(residual(0), 0);
    return f;
  };
  // Each row's change across the switch.
  auto jumps = [&](int flow, int form) {
    configure(flow, 0);
    tavrun::binfo(tavrun::Binfo::kConvection) = form;
    plan_testing::replan();
    if (flow == -1) boco(Boco::kVi) = 0.4;
    const std::vector<double> below = rows_at(flow, pub::kNearlyPure - 1.0e-13);
    const std::vector<double> above = rows_at(flow, pub::kNearlyPure + 1.0e-13);
    std::vector<double> d(below.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = std::fabs(above[i] - below[i]);
    return d;
  };
  struct Case {
    const char* what;
    int flow, form;
  };
  for (const Case c : {Case{"flame", -1, convection::kFitted}, Case{"counterflow", -2, convection::kFitted},
                       Case{"counterflow, faces", -2, convection::kFittedFaces}}) {
    SCOPED_TRACE(c.what);
    const std::vector<double> upwind = jumps(c.flow, convection::kUpwind);
    const std::vector<double> fitted = jumps(c.flow, c.form);
    for (int j = 2; j <= 4; ++j)
      for (int pos = 1; pos <= npde; ++pos) {
        const auto i = static_cast<std::size_t>((j - 1) * npde + pos - 1);
        EXPECT_LE(fitted[i], 2.0 * upwind[i] + 1.0e-9 * std::max(1.0, std::fabs(res(j, pos))))
            << "point " << j << ", variable " << pos;
      }
  }
}

// The rows of a difference quotient that no perturbed point reaches are those of the last
// ordinary evaluation, with its energy factors (not those of an earlier difference quotient); an
// ordinary evaluation that fails leaves no rows to keep.
TEST_F(Residual, KeptRowsOfAPartialEvaluation) {
  configure(-1, 0);
  tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
  plan_testing::replan();
  boco(Boco::kVi) = 0.4;
  burning_grid(12);
  const int kt = locs(Locs::kT);
  auto mark = [&](int j) { imark[static_cast<std::size_t>((j - 1) * npde + kt - 1)] = 1; };
  auto factors = [&] {
    std::vector<double> e;
    for (int j = 2; j < ngrid; ++j) e.push_back(mesh.e(j));
    return e;
  };
  ASSERT_EQ(residual(0), 0);
  const std::vector<double> y0 = y;

  {
    SCOPED_TRACE("energy factors");
    at(4, kt) += 40.0;
    mark(4);
    ASSERT_EQ(residual(1), 1);
    y = y0;
    std::fill(imark.begin(), imark.end(), 0);
    at(9, kt) += 3.0;
    mark(9);
    ASSERT_EQ(residual(1), 1);
    const std::vector<double> kept = f, kept_factors = factors();
    std::fill(imark.begin(), imark.end(), 0);
    ASSERT_EQ(residual(0), 0);
    EXPECT_TRUE(same(kept, f));
    EXPECT_EQ(kept_factors, factors());
    y = y0;
    ASSERT_EQ(residual(0), 0);
  }
  {
    SCOPED_TRACE("failed evaluation");
    // Point 3 changed and point 9 not evaluable: the cache takes the new point 3 before the failure.
    at(3, kt) += 40.0;
    at(9, kt) = -5.0;
    ASSERT_EQ(residual(0), 9);
    at(9, kt) = y0[static_cast<std::size_t>(8 * npde + kt - 1)];
    at(11, kt) += 3.0;
    mark(11);
    ASSERT_EQ(residual(1), 1);
    const std::vector<double> kept = f;
    std::fill(imark.begin(), imark.end(), 0);
    ASSERT_EQ(residual(0), 0);
    EXPECT_TRUE(same(kept, f));
  }
}

// The rate coefficients and species transport values kept per temperature and pressure give the
// residuals of a fresh computation bit for bit, for perturbations that keep or change T and p.
TEST_F(Residual, TemperatureTableGivesBitIdenticalResiduals) {
  configure(-1, 0);
  tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
  plan_testing::replan();
  boco(Boco::kVi) = 0.4;
  burning_grid(9);
  // The residual with the table emptied first.
  auto fresh = [&] {
    btemp = Btemp{};
    EXPECT_EQ(residual(0), 0);
    return f;
  };
  const std::vector<double> f0 = fresh();
  EXPECT_EQ(btemp.used, ngrid);
  const int kt = locs(Locs::kT), kp = locs(Locs::kP), ks = locs(Locs::kSpecies);
  struct Change {
    const char* what;
    int pos;
    double factor;
    int new_entries;  // entries the warm table gains
  };
  for (const Change c : {Change{"species", ks + kOH - 1, 1.5, 0}, Change{"species", ks + kH2 - 1, 0.5, 0},
                         Change{"temperature", kt, 1.001, 1}, Change{"pressure", kp, 1.002, 1}}) {
    SCOPED_TRACE(c.what);
    const std::vector<double> y0 = y;
    ASSERT_EQ(residual(0), 0);  // warm table
    const int used = btemp.used;
    at(4, c.pos) *= c.factor;
    ASSERT_EQ(residual(0), 0);
    EXPECT_EQ(btemp.used, used + c.new_entries);
    const std::vector<double> warm = f;
    EXPECT_FALSE(same(warm, f0));
    EXPECT_TRUE(same(warm, fresh()));
    y = y0;
  }
  // More temperatures than the table holds: it is emptied and filled again.
  btemp = Btemp{};
  for (int k = 0; k <= btemp.slots / ngrid + 1; ++k) {
    for (int j = 1; j <= ngrid; ++j) at(j, kt) += 0.25;
    ASSERT_EQ(residual(0), 0);
  }
  EXPECT_LE(btemp.used, btemp.slots);
  const std::vector<double> warm = f;
  EXPECT_TRUE(same(warm, fresh()));
}

// The points of a call evaluated on several threads give the residual, the cache and the mesh
// values of one thread bit for bit: ordinary evaluations, marked difference quotients and a point
// that cannot be evaluated; each worker fills its own temperature table.
TEST_F(Residual, ThreadsGiveBitIdenticalResiduals) {
  configure(-1, 0);
  tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
  plan_testing::replan();
  boco(Boco::kVi) = 0.4;
  burning_grid(23);
  const double work_before = threaded_work;
  threaded_work = 0.0;  // hand out even this small grid
  const int kt = locs(Locs::kT), ks = locs(Locs::kSpecies);
  // The residual and what the evaluations leave behind, in one vector per stage.
  auto stages = [&](int threads) {
    set_point_threads(threads);
    btemp = Btemp{};
    bwtemp = Bwtemp{};
    const std::vector<double> y0 = y;
    std::vector<std::vector<double>> out;
    auto keep = [&](int status) {
      std::vector<double> v = f;
      v.push_back(status);
      for (int j = 1; j <= ngrid; ++j) {
        v.push_back(mesh.r(j));
        v.push_back(mesh.rho(j));
        v.push_back(mesh.e(j));
        const PointData& d = bsave(j);
        v.insert(v.end(), {d.t, d.rho, d.xla, d.vis, d.cp, d.dee, d.trcl});
        v.insert(v.end(), d.rate.begin(), d.rate.end());
        v.insert(v.end(), d.ddf.begin(), d.ddf.end());
        v.insert(v.end(), d.dt.begin(), d.dt.end());
      }
      out.push_back(v);
    };
    keep(residual(0));
    // Difference quotients of a band Jacobian: every fourth point perturbed and marked.
    for (int pos : {kt, ks + kOH - 1, ks + kH2 - 1}) {
      for (int j = 2; j <= ngrid; j += 4) {
        at(j, pos) *= 1.0 + 1.0e-6;
        imark[static_cast<std::size_t>((j - 1) * npde + pos - 1)] = 1;
      }
      keep(residual(1));
      y = y0;
      std::fill(imark.begin(), imark.end(), 0);
    }
    // Point 9 cannot be evaluated: ordinary and marked.
    at(9, kt) = -5.0;
    keep(residual(0));
    imark[static_cast<std::size_t>(8 * npde + kt - 1)] = 1;
    keep(residual(1));
    std::fill(imark.begin(), imark.end(), 0);
    y = y0;
    keep(residual(0));
    int entries = btemp.used;
    for (const Btemp& table : bwtemp.table) entries += table.used;
    EXPECT_EQ(btemp.used == entries, threads == 1) << threads;
    return out;
  };
  // Upwind and fitted convection terms (the fitted weights kept with the points).
  for (int convection : {0, 1}) {
    tavrun::binfo(tavrun::Binfo::kConvection) = convection;
    plan_testing::replan();
    const auto one = stages(1);
    for (int threads : {2, 3, 4, 7}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, convection " + std::to_string(convection));
      const auto many = stages(threads);
      ASSERT_EQ(many.size(), one.size());
      for (std::size_t k = 0; k < one.size(); ++k) EXPECT_TRUE(same(many[k], one[k])) << "stage " << k;
    }
  }
  set_point_threads(0);
  threaded_work = work_before;
}

// The gas residual as the integrators call it: variables per point in ipar, no B entries.
void gas_right(int /*n*/, int /*nzv*/, double t, const double* y, double* f, double* /*bv*/, int* /*irv*/,
               int* /*icv*/, double* rpar, int* ipar, int& ifcn, int* iwn) {
  tqrpde(ipar[kIparNpdei - 1], ipar[kIparNeqg - 1], ipar[kIparNspec - 1], t, y, f, nullptr, nullptr, nullptr,
         nullptr, rpar, ipar, ifcn, iwn);
}

// Whole difference quotients of a Jacobian on several threads give the band (adaptive
// increments, some columns evaluated twice) and the block-tridiagonal Jacobian of one thread bit
// for bit, with the same increments, count of evaluations and mesh arrays left behind; also when
// the evaluation of each run is large enough to be handed out (no threshold), which a run on the
// workers must still do on its own thread (handed to the workers that run the others, it hangs).
TEST_F(Residual, ThreadsGiveBitIdenticalJacobians) {
  configure(-1, 0);
  boco(Boco::kVi) = 0.4;
  burning_grid(11);
  ipar[kIparNpdei - 1] = npde;
  ipar[kIparNspec - 1] = kNs;
  ipar[kIparNeqg - 1] = npde * ngrid;
  tavrun::spread_quotients();
  const int n = npde * ngrid, ml = 2 * npde - 1, mb = 2 * ml + 1, ldj = mb + ml;
  const auto nn = static_cast<std::size_t>(n);
  std::vector<double> yscal(nn);
  for (std::size_t i = 0; i < nn; ++i) yscal[i] = std::max(std::fabs(y[i]), 1.0e-3);
  const std::vector<double> yp(nn, 0.0);
  // The Jacobian of integrator `kind` (1 band, 2 block tridiagonal), its increments, count and
  // the mesh arrays, in one vector.
  auto jacobian = [&](int kind, int threads) {
    set_point_threads(threads);
    tavrun::binfo(tavrun::Binfo::kIntegrator) = kind;
    plan_testing::replan();
    std::fill(imark.begin(), imark.end(), 0);
    EXPECT_EQ(residual(0), 0);  // the base of the quotients
    EXPECT_EQ(tavrun::quotient_parts(ipar.data()), threads);
    const std::vector<double> r0 = f;
    std::vector<double> eta(nn, 1.0e-6), w1(nn), w2(nn), w3(nn), w4(nn), bv(1);
    std::vector<int> irv(1), icv(1);
    std::vector<double> ajac(kind == 1 ? static_cast<std::size_t>(ldj) * nn : 3 * nn * static_cast<std::size_t>(npde));
    int nfcnj = 0, ifcn = 1;
    if (kind == 1) {
      pub::bnjac(n, ldj, mb, ml, ml, time, y.data(), yp.data(), r0.data(), yscal.data(), eta.data(), 1.0e-8,
                 1.0e-7, 1.0e-6, ajac.data(), 0, 1, bv.data(), irv.data(), icv.data(), nfcnj, w4.data(), w1.data(),
                 w2.data(), w3.data(), &gas_right, rpar.data(), ipar.data(), ifcn, imark.data());
    } else {
      pub::tnjac(n, npde, ngrid, time, y.data(), yp.data(), r0.data(), yscal.data(), 1.0e-6, ajac.data(), 0, 1,
                 bv.data(), irv.data(), icv.data(), nfcnj, w4.data(), w1.data(), w2.data(), w3.data(), &gas_right,
                 rpar.data(), ipar.data(), ifcn, imark.data());
    }
    EXPECT_EQ(ifcn, 1);
    std::vector<double> v = ajac;
    v.insert(v.end(), eta.begin(), eta.end());
    v.insert(v.end(), w1.begin(), w1.end());
    v.push_back(nfcnj);
    for (int j = 1; j <= ngrid; ++j) v.insert(v.end(), {mesh.r(j), mesh.m(j), mesh.rho(j), mesh.e(j)});
    EXPECT_TRUE(std::all_of(imark.begin(), imark.end(), [](int m) { return m == 0; }));
    return v;
  };
  const double work_before = threaded_work;
  for (const double work : {work_before, 0.0}) {
    threaded_work = work;
    for (int convection : {0, 1}) {
      tavrun::binfo(tavrun::Binfo::kConvection) = convection;
      plan_testing::replan();
      for (int kind : {1, 2}) {
        const auto one = jacobian(kind, 1);
        for (int threads : {2, 3, 4, 7}) {
          SCOPED_TRACE(std::to_string(threads) + " threads, integrator " + std::to_string(kind) + ", convection " +
                       std::to_string(convection) + ", threshold " + std::to_string(work));
          EXPECT_TRUE(same(jacobian(kind, threads), one));
        }
      }
    }
  }
  threaded_work = work_before;
  set_point_threads(0);
  pub::exint_spread = {};
}

// A process forked after the workers started (a death test, a benchmark's child) has none of them:
// it evaluates with workers of its own instead of waiting for the parent's.
TEST_F(Residual, ForkedProcessEvaluatesWithItsOwnWorkers) {
  GTEST_FLAG_SET(death_test_style, "fast");
  configure(-1, 0);
  boco(Boco::kVi) = 0.4;
  burning_grid(12);
  const double work_before = threaded_work;
  threaded_work = 0.0;
  set_point_threads(3);
  ASSERT_EQ(residual(0), 0);
  const std::vector<double> f0 = f;
  EXPECT_EXIT(
      {
        // _exit: the parent's workers and what they hold do not exist here (no leak check).
        const int status = residual(0);
        _exit(status == 0 && same(f, f0) ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
  set_point_threads(0);
  threaded_work = work_before;
}

// TAVRUN_THREADS of 1 to 64 sets the thread count, whatever the default; each value in a process
// of its own, as the count is read once.
TEST(PointThreads, TakenFromTheEnvironment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int n : {1, 2, 3}) {
    SCOPED_TRACE("TAVRUN_THREADS=" + std::to_string(n));
    EXPECT_EXIT(
        {
          setenv("TAVRUN_THREADS", std::to_string(n).c_str(), 1);
          set_point_threads(0);
          _exit(point_threads());
        },
        ::testing::ExitedWithCode(n), "");
  }
}

// An entry belongs to one (T, p); entries keep their places while the table fills.
TEST(TemperatureTable, EntriesBelongToOneTemperatureAndPressure) {
  Btemp table;
  Btemp::Entry& a = table.at(1500.0, 1.0e5);
  a.has_fits = a.has_rates = true;
  EXPECT_EQ(&table.at(1500.0, 1.0e5), &a);
  EXPECT_FALSE(table.at(1500.0, 2.0e5).has_fits);
  EXPECT_FALSE(table.at(std::nextafter(1500.0, 2000.0), 1.0e5).has_fits);
  EXPECT_FALSE(table.at(-0.0, 1.0e5).has_fits);
  EXPECT_FALSE(table.at(0.0, 1.0e5).has_fits);
  EXPECT_EQ(table.used, 5);
  // Looked up without a change: the entry of its own (T, p) only.
  EXPECT_EQ(table.find(1500.0, 1.0e5), &a);
  EXPECT_EQ(table.find(std::nextafter(1500.0, 0.0), 1.0e5), nullptr);
  EXPECT_EQ(table.used, 5);
  EXPECT_EQ(Btemp{}.find(1500.0, 1.0e5), nullptr);
  // Temperatures that differ in one low bit, up to the table's room: a keeps its place and values.
  double t = 300.0;
  while (table.used < table.slots) {
    t = std::nextafter(t, 1000.0);
    table.at(t, 1.0e5);
  }
  EXPECT_EQ(&table.at(1500.0, 1.0e5), &a);
  EXPECT_TRUE(a.has_fits && a.has_rates);
  // One more empties the table.
  table.at(2500.0, 1.0e5);
  EXPECT_EQ(table.used, 1);
  EXPECT_FALSE(table.at(1500.0, 1.0e5).has_fits);
}

// ---------------------------------------------------------------- failed evaluations

TEST_F(Residual, PointsThatCannotBeEvaluatedFailTheEvaluation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int energy;
    double value;  // temperature, or enthalpy in the enthalpy form, of point 3
  };
  const Case cases[] = {{0, 0.0}, {0, -5.0}, {0, nan}, {2, nan}, {2, 1.0e12}, {2, -1.0e12}};
  for (const auto& c : cases) {
    SCOPED_TRACE("INFO(7) = " + std::to_string(c.energy) + ", value " + std::to_string(c.value));
    configure(-1, 0, c.energy);
    boco(Boco::kVi) = 0.3;
    recio::open(units::kListing, "listing.txt");
    make_grid(5);
    for (int j = 1; j <= ngrid; ++j) {
      set_point(j, 0.01 * j, 1.0e5, 1000.0 + 100.0 * j, kBurning);
      at(j, locs(Locs::kRhoV)) = 0.3;
      psi(j) = 1.0e-5 * j;
    }
    ASSERT_EQ(residual(0), 0);
    const double good = at(3, locs(Locs::kT));
    at(3, locs(Locs::kT)) = c.value;
    EXPECT_EQ(residual(0), 9);
    EXPECT_EQ(residual(1), 9);
    tavrun::binfo(tavrun::Binfo::kIntegrator) = 1;
    plan_testing::replan();
    imark[static_cast<std::size_t>(2 * npde + locs(Locs::kT) - 1)] = 1;
    EXPECT_EQ(residual(1), 9);
    // The grid evaluates again once the point is sound.
    at(3, locs(Locs::kT)) = good;
    imark.assign(imark.size(), 0);
    tavrun::binfo(tavrun::Binfo::kIntegrator) = 0;
    plan_testing::replan();
    EXPECT_EQ(residual(0), 0);
    for (double v : f) EXPECT_TRUE(std::isfinite(v));
    recio::close(units::kListing);
  }
}

// ---------------------------------------------------------------- option checks

TEST_F(Residual, ContradictoryOptionsStop) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* what;
    int flow, energy, pressure;
    double through;
    bool tfix;
    std::string text;
    std::string named;  // the line that names the options or the value
  };
  const std::string intene =
      " internal energy formulation works only for full navier-stokes equation in temperature formulation\n"
      " reason: term p*div(v) needed \n";
  const Case cases[] = {
      {"internal energy without shock", -1, 1, 0, 0.0, false, intene,
       "INTERNAL ENERGY (Energy 1) NEEDS Impulse 1 OR 2; GIVEN Energy = 1, Impulse = -1"},
      {"internal energy in enthalpy form", 1, 3, 0, 0.0, false, intene,
       "INTERNAL ENERGY (Energy 1) NEEDS Impulse 1 OR 2; GIVEN Energy = 3, Impulse = 1"},
      {"negative through-flow", 0, 0, 0, -0.1, false, "  NOT YET AVAILABLE IFLOW \n",
       " THE VELOCITY v OF THE LEFT BOUNDARY STATE IS BELOW 0: v = -0.1"},
      {"through-flow in a shock tube", 1, 0, 0, 0.1, false, "  NOT YET ALLOWED \n",
       "AN INFLOW v OF THE LEFT BOUNDARY STATE NEEDS PConst. 1 WITHOUT Infinte AND Impulse 0 OR BELOW; GIVEN "
       "Impulse = 1, PConst. = 1"},
      {"through-flow into a closed domain", 0, 0, 1, 0.1, false, "  NOT YET ALLOWED \n",
       "NEEDS PConst. 1 WITHOUT Infinte AND Impulse 0 OR BELOW; GIVEN Impulse = 0, PConst. = 0"},
      {"fixed temperature fixes the coordinates", 0, 0, 0, 0.0, true,
       "  coordinate system cannot be fixed by given  temperature value for const. temperature\n",
       "THE TEMPERATURE (Fix -1) CANNOT FIX THE COORDINATES OF A UNIFORM TEMPERATURE (T_uni 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    configure(c.flow, 0, c.energy);
    tavrun::binfo(tavrun::Binfo::kPressure) = c.pressure;
    boco(Boco::kVi) = c.through;
    if (c.tfix) {
      tavrun::binfo(tavrun::Binfo::kUniformT) = 1;
      bfix.ifix = locs(Locs::kT);
    }
    plan_testing::replan();
    make_grid(4);
    for (int j = 1; j <= ngrid; ++j) {
      set_point(j, 0.01 * j, 1.0e5, 1000.0, kBurning);
      psi(j) = 1.0e-5 * j;
    }
    recio::open(units::kListing, "listing.txt");
    EXPECT_EXIT(residual(), ::testing::ExitedWithCode(recio::kExitRefused), "");
    recio::close(units::kListing);
    // The solver's message, the options (or the value) named, the banner.
    const std::string listing = testsupport::slurp("listing.txt");
    EXPECT_EQ(listing.substr(0, c.text.size()), c.text);
    EXPECT_NE(listing.find(c.named), std::string::npos) << listing;
    EXPECT_NE(listing.find(" ABNORMAL END "), std::string::npos) << listing;
  }
}

}  // namespace
