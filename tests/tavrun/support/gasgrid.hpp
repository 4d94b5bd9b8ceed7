// Helpers of the gas-phase residual tests: the hydrogen/air data of the committed run file, the
// options and layout of one flow configuration, a small grid of states and the residual call.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_residual.hpp"
#include "physchem/blocks.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "runfile.hpp"
#include "replan.hpp"
#include "start/setloc.hpp"
#include "testdir.hpp"
#include "equations/tqrcoe.hpp"
#include "equations/zqksub.hpp"
#include "equations/tqrpde.hpp"

namespace gastest {

using namespace tavrun;

inline constexpr int kNs = 10;
// Species numbers of the run file.
enum Species { kH2 = 1, kO2, kH2O, kH, kO, kOH, kHO2, kH2O2, kAR, kN2 };

using Composition = std::array<double, kNs>;

// Everything tqrcoe returns for one grid point.
struct Props {
  double p = 0.0, t = 0.0, u = 0.0, rho = 0.0, vx = 0.0, vy = 0.0, vz = 0.0, xmol = 0.0, ctot = 0.0, lambda = 0.0,
         mu = 0.0, h = 0.0, cp = 0.0, dee = 0.0, dep = 0.0;
  int imax = 0, ifail = 0;
  std::vector<double> w, x, c, rhod, dtn, hi, cpi, wdot, dm, dt, v1, qw, dxdy, dtdy;
  double dx(int k, int i) const { return dxdy[static_cast<std::size_t>((k - 1) + kNs * (i - 1))]; }
  double dmat(int k, int j) const { return dm[static_cast<std::size_t>((k - 1) + kNs * (j - 1))]; }
};

// Point properties of the state column yk (npde values) with the rates switched on.
inline Props point_props(int npde, const double* yk, double soterm = 0.0) {
  Props d;
  const auto n = static_cast<std::size_t>(kNs);
  for (auto* v : {&d.w, &d.x, &d.rhod, &d.dtn, &d.hi, &d.cpi, &d.wdot, &d.dt, &d.v1, &d.qw}) v->assign(n, 0.0);
  d.c.assign(static_cast<std::size_t>(kNs + pub::bnreac.ntb + 1), 0.0);
  d.dm.assign(n * n, 0.0);
  d.dxdy.assign(n * static_cast<std::size_t>(npde), 0.0);
  d.dtdy.assign(static_cast<std::size_t>(npde), 0.0);
  std::vector<double> rpar(10, 1.0);
  int nproj = 0;
  tqrcoe(npde, kNs, 1, 0, soterm, yk, d.p, d.t, d.u, d.rho, d.vx, d.vy, d.vz, d.w.data(), d.imax, d.x.data(), d.xmol,
         d.ctot, d.c.data(), d.rhod.data(), d.dtn.data(), d.lambda, d.mu, d.h, d.hi.data(), d.cp, d.cpi.data(),
         d.wdot.data(), 40000, 2, 0, nullptr, nproj, nullptr, nullptr, nullptr, nullptr, d.dm.data(), d.dt.data(),
         d.v1.data(), d.qw.data(), d.dee, d.dep, d.dxdy.data(), d.dtdy.data(), rpar.data(), nullptr, d.ifail);
  // The mole-fraction derivatives, which tqrcoe computes for reduced chemistry only.
  if (d.ifail != 0 || binfo(Binfo::kReduced) > 0) return d;
  Props s = d;
  std::vector<double> rhoi(n);
  double pp = 0.0;
  int istat = 0;
  getpri(npde, kNs, 205, yk, s.p, pp, s.t, s.u, s.vx, s.vy, s.vz, s.rho, rhoi.data(), s.w.data(), s.x.data(), s.xmol,
         s.ctot, s.c.data(), s.cp, s.cpi.data(), s.h, s.hi.data(), 1, d.dxdy.data(), s.dtdy.data(), istat);
  return d;
}

// Mixture enthalpy (J/kg) of the mass fractions w at temperature t.
inline double enthalpy(const Composition& w, double t) {
  std::vector<double> cpi(kNs), hi(kNs);
  double cp = 0.0;
  int nout = 0;
  const auto& rs = pub::brspec;
  pub::calhcp(kNs, w.data(), t, &rs.rspec[static_cast<std::size_t>(rs.itherm - 1)],
              &rs.rspec[static_cast<std::size_t>(rs.itemp - 1)], cpi.data(), cp, hi.data(), nout);
  double h = 0.0;
  for (int i = 0; i < kNs; ++i) h += w[static_cast<std::size_t>(i)] * hi[static_cast<std::size_t>(i)];
  return h;
}

// A burning hydrogen/air mixture.
inline const Composition kBurning = {0.01, 0.05, 0.15, 0.001, 0.002, 0.005, 0.0005, 0.0003, 0.01, 0.7712};

// Runs the reader on the committed run file, then lets each test choose its configuration.
class GasGrid : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    testsupport::spit("fort.3", testsupport::slurp(runtest::fixture()));
    const auto counts = runtest::read_runfile();
    ASSERT_EQ(counts.nspec, kNs);
    recio::close(3);
  }
  void TearDown() override {
    recio::close(units::kListing);
    recio::close(10);
    InTempDir::TearDown();
  }

  // Options and layout of flow configuration `flow` in geometry `alpha` with energy form
  // `energy` (INFO(7)); open ends (pipe flow: closed), inner inflow of fixed temperature and
  // composition, outer zero gradients, no source, no artificial viscosity, coordinates fixed
  // at the first point.
  void configure(int flow, int alpha, int energy = 0) {
    auto& info = binfo;
    info.info.fill(0);
    info(Binfo::kFlow) = flow;
    info(Binfo::kInnerBound) = 1;
    info(Binfo::kSource) = 1;
    info(Binfo::kEnergy) = energy;
    info(Binfo::kTInner) = 1;
    info(Binfo::kWInner) = 1;
    if (flow == -4) {  // pipe flow: closed at both ends
      info(Binfo::kInnerBound) = 0;
      info(Binfo::kPressure) = 1;
    }
    locs(Locs::kIord) = alpha;
    std::array<std::string, 16> names;
    int nf = 0, ndif = 0, bflag = 0;
    setloc(std::span<const int>(info.info), kNs, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD), locs(Locs::kU),
           locs(Locs::kT), locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies),
           locs(Locs::kNpdeg), std::span<int>(vardef.w), npde, nf, ndif, bflag, names, 6);
    npdeg = locs(Locs::kNpdeg);
    bfix.jfix = 1;
    bfix.rfix = 0.0;
    bfix.ifix = npdeg + kH2O;
    bbgg = {};
    boco(Boco::kVi) = 0.0;
    bart(Bart::kArt) = 0.0;
    laser = {};
    brelax(1) = 1.0e15;
    bsens = {};
    bsens(Bsens::kMultStart) = 1;
    plan_testing::replan();
  }

  // A grid of n points; states and mass coordinates are set by the test.
  void make_grid(int n) {
    ngrid = n;
    const auto size = static_cast<std::size_t>(npde * n);
    y.assign(size, 0.0);
    f.assign(size, 0.0);
    imark.assign(size, 0);
    ipar.assign(20, 0);
    ipar[1] = n;
    ipar[8] = 2;
    rpar.assign(10, 1.0);
  }

  double& at(int j, int pos) { return y[static_cast<std::size_t>((j - 1) * npde + pos - 1)]; }
  double res(int j, int pos) const { return f[static_cast<std::size_t>((j - 1) * npde + pos - 1)]; }
  const double* column(int j) const { return y.data() + (j - 1) * npde; }
  static double& psi(int j) { return mesh.psi(j); }

  // Point j at coordinate r, pressure p, temperature t (the enthalpy in the enthalpy form) and
  // mass fractions w; velocities and the counterflow variables are set by the caller.
  void set_point(int j, double r, double p, double t, const Composition& w) {
    at(j, locs(Locs::kR)) = r;
    at(j, locs(Locs::kP)) = p;
    at(j, locs(Locs::kT)) = pub::energy::enthalpy_unknown(binfo(Binfo::kEnergy)) ? enthalpy(w, t) : t;
    for (int k = 0; k < kNs; ++k) at(j, locs(Locs::kSpecies) + k) = w[static_cast<std::size_t>(k)];
  }

  // The residual at the current states; returns the evaluation status.
  int residual(int ifcn = 0) {
    tqrpde(npde, npde * ngrid, kNs, time, y.data(), f.data(), nullptr, nullptr, nullptr, nullptr, rpar.data(),
           ipar.data(), ifcn, imark.data());
    return ifcn;
  }

  Props props(int j) const { return point_props(npde, column(j)); }

  int npde = 0, npdeg = 0, ngrid = 0;
  double time = 0.0;
  std::vector<double> y, f, rpar;
  std::vector<int> ipar, imark;
};

}  // namespace gastest
