// A small synthetic flame for the output tests: three species (H2, O2, H2O), two elements,
// constant heat capacities, five grid points; the blocks are set by hand.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "reset.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_output.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "replan.hpp"
#include "start/setloc.hpp"
#include "testdir.hpp"
#include "output/tqrout.hpp"

namespace outcase {

using namespace tavrun;

inline constexpr int kNspec = 3;
inline constexpr int kNelem = 2;
inline constexpr int kNgrid = 5;

inline constexpr std::array<double, kNspec> kXmol = {0.002, 0.032, 0.018};
inline constexpr std::array<double, kNspec> kCp = {14000.0, 900.0, 2000.0};   // J/(kg K)
inline constexpr std::array<double, kNspec> kH0 = {-4.0e6, -2.5e5, -1.25e7};  // J/kg
// Element mass fractions of the species (H, O).
inline constexpr std::array<std::array<double, kNelem>, kNspec> kXe = {{{1.0, 0.0}, {0.0, 1.0}, {0.125, 0.875}}};

// Gas state of point k (1-based).
inline constexpr std::array<double, kNgrid> kR = {0.0, 0.001, 0.002, 0.003, 0.004};
inline constexpr std::array<double, kNgrid> kT = {300.0, 500.0, 700.0, 900.0, 1100.0};
inline constexpr std::array<std::array<double, kNspec>, kNgrid> kW = {
    {{0.2, 0.8, 0.0}, {0.15, 0.65, 0.2}, {0.1, 0.5, 0.4}, {0.05, 0.35, 0.6}, {0.0, 0.2, 0.8}}};
inline constexpr double kP = 1.0e5;
inline constexpr double kRhoV = 0.25;
inline constexpr std::array<double, kNgrid> kPsi = {0.0, 0.25, 0.5, 0.75, 1.0};

// Enthalpy of point k at its temperature.
inline double enthalpy(int k) {
  double h = 0.0;
  for (int i = 0; i < kNspec; ++i) h += kW[k - 1][i] * (kH0[i] + kT[k - 1] * kCp[i]);
  return h;
}

// The whole solution vector of one configuration and the counts the output takes.
struct Case {
  int npde = 0, npdeg = 0, nsi = 0, nso = 0, npdep = 0, nspecp = 0, ngridp = 0, ldp = 1;
  std::vector<double> y, yp;
  const double* gas() const { return y.data() + (locs(Locs::kGas) - 1); }
  const double* gasp() const { return yp.data() + (locs(Locs::kGas) - 1); }
  const double* inner() const { return y.data() + (locs(Locs::kInnerSurf) - 1); }
  const double* innerp() const { return yp.data() + (locs(Locs::kInnerSurf) - 1); }
  const double* outer() const { return y.data() + (locs(Locs::kOuterSurf) - 1); }
  const double* outerp() const { return yp.data() + (locs(Locs::kOuterSurf) - 1); }
  double& gas(int i, int k) { return y[static_cast<std::size_t>(locs(Locs::kGas) - 1 + (k - 1) * npde + i - 1)]; }
};

// The plan of the run from the option words as a test sets them.
using plan_testing::replan;

// Sets every block the output reads for configuration `flow` (energy option `energy`),
// with nsi/nso surface species and, for the droplet configuration, ngridp droplet points.
inline Case setup(int flow = pub::flow::kFlatFlame, int energy = 0, int nsi = 0, int nso = 0, int ngridp = 0) {
  reset_blocks();
  binfo(Binfo::kFlow) = flow;
  binfo(Binfo::kEnergy) = energy;
  binfo(Binfo::kWInner) = nsi > 0 ? 3 : 0;
  binfo(Binfo::kWOuter) = nso > 0 ? 3 : 0;
  binfo(Binfo::kOutput) = 2;
  binfo(Binfo::kTso) = 1;
  binfo(Binfo::kPlot) = -1;
  Case c;
  {
    std::array<int, 10> w{};
    std::array<int, MNPDE> infvar{};
    int nf = 0, ndif = 0, bflag = 0;
    setloc(binfo.info, kNspec, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], infvar, c.npde, nf,
           ndif, bflag, bpsym.names, 6);
    for (int i = 0; i < 10; ++i) locs(i + 1) = w[static_cast<std::size_t>(i)];
    c.npdeg = w[9];
  }
  locs(Locs::kIord) = 0;
  bnele = kNelem;
  const char* species[] = {"H2      ", "O2      ", "H2O     "};
  for (int i = 1; i <= kNspec; ++i) pub::bnsymb(i) = species[i - 1];
  pub::bnsymb(pub::Bnsymb::kElements) = "H       ";
  pub::bnsymb(pub::Bnsymb::kElements + 1) = "O       ";
  const char* surface[] = {"PT(S)   ", "H(S)    ", "O(S)    "};
  for (int j = 1; j <= 3; ++j) pub::bnsymb(pub::Bnsymb::kSurface - 1 + j) = surface[j - 1];
  pub::bnsymb(pub::Bnsymb::kDroplet) = "C7H16L  ";
  for (int i = 0; i < kNspec; ++i) {
    pub::bxmol.xmol[static_cast<std::size_t>(i)] = kXmol[static_cast<std::size_t>(i)];
    pub::bxmol.rxmol[static_cast<std::size_t>(i)] = 1.0 / kXmol[static_cast<std::size_t>(i)];
    for (int e = 0; e < kNelem; ++e)
      pub::bxmol.xe[static_cast<std::size_t>(e * kNspec + i)] =
          kXe[static_cast<std::size_t>(i)][static_cast<std::size_t>(e)];
  }
  auto& rs = pub::brspec;
  rs.itherm = 1;
  rs.itemp = 1 + 14 * kNspec;
  for (int i = 0; i < kNspec; ++i)
    for (int set = 0; set < 2; ++set) {
      rs.rspec[static_cast<std::size_t>(7 * kNspec * set + 7 * i)] = kCp[static_cast<std::size_t>(i)];
      rs.rspec[static_cast<std::size_t>(7 * kNspec * set + 7 * i + 5)] = kH0[static_cast<std::size_t>(i)];
    }
  for (int i = 0; i < kNspec; ++i) {
    double* tr = rs.rspec.data() + (rs.itemp - 1) + 3 * i;
    tr[0] = 200.0;
    tr[1] = 1000.0;
    tr[2] = 6000.0;
  }
  init1(Init::kP) = 1.0e5;
  init1(Init::kT) = 298.15;
  init1(Init::x(1)) = 0.5;
  init1(Init::x(2)) = 0.25;
  init1(Init::x(3)) = 0.25;
  boco(Boco::kRi) = 0.0;
  boco(Boco::kRo) = 0.004;
  laser(Laser::kEne) = 1.5e-3;
  laser(Laser::kWidth) = 2.0e-4;
  laser(Laser::kTime) = 1.0e-3;
  initw(Initw::kTw) = 600.0;
  initw(Initw::kSite) = 2.7e-5;
  initw(Initw::value(1)) = 0.7;
  initw(Initw::value(2)) = 0.2;
  initw(Initw::value(3)) = 0.1;
  bnreacs(Bnreacs::kNsi) = nsi;
  bnreacs(Bnreacs::kNso) = nso;
  for (int i = 1; i <= kNspec; ++i) {
    bfsout(Bfsout::larger(i)) = 1.0;
    bfsout(Bfsout::smaller(i)) = 0.0;
  }
  for (int i = Outw1::kQwal; i <= Outw1::kQt; ++i) outw1(i) = 100.0 * i;
  for (int i = 1; i <= kNspec; ++i) outw1(Outw1::rate(i)) = -1.0e-3 * i;
  for (int k = 1; k <= kNgrid; ++k) {
    mesh.psi(k) = kPsi[static_cast<std::size_t>(k - 1)];
    mesh.rho(k) = 1.0 + 0.5 * k;
    banal(Banal::kSource, k) = 10.0 * k;
  }
  c.nsi = nsi;
  c.nso = nso;
  if (flow == pub::flow::kDroplet) {
    int w[10];
    std::array<int, 2 * MNPDE> infvarp{};
    int nfp = 0, ndifp = 0;
    c.nspecp = 1;
    setlop(binfo.info, c.nspecp, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], infvarp, c.npdep, nfp,
           ndifp, std::span<std::string>(bpsym.names).subspan(8));
    for (int i = 0; i < 10; ++i) locsp(i + 1) = w[i];
    c.ngridp = ngridp;
    c.ldp = c.npdep;
    for (int k = 1; k <= ngridp; ++k) meshp(Meshp::kPsi + k) = (k - 1) / static_cast<double>(ngridp - 1);
    parin.species(2) = 1;  // O2 comes from the droplet species
    parin(Parin::kQs) = 11.0;
    parin(Parin::kQgas) = 22.0;
    parin(Parin::e(1)) = 0.7;
  }
  const int neqp = c.npdep * c.ngridp;
  locs(Locs::kInnerSurf) = neqp + 1;
  locs(Locs::kGas) = locs(Locs::kInnerSurf) + nsi;
  locs(Locs::kOuterSurf) = nso > 0 ? locs(Locs::kGas) + kNgrid * c.npde : locs(Locs::kGas);
  const std::size_t neq = static_cast<std::size_t>(neqp + nsi + kNgrid * c.npde + nso);
  c.y.assign(neq, 0.0);
  c.yp.assign(neq, 0.0);
  for (int k = 1; k <= kNgrid; ++k) {
    c.gas(locs(Locs::kR), k) = kR[static_cast<std::size_t>(k - 1)];
    c.gas(locs(Locs::kP), k) = kP;
    if (locs(Locs::kRhoV) != 0) c.gas(locs(Locs::kRhoV), k) = kRhoV;
    if (locs(Locs::kU) != 0) c.gas(locs(Locs::kU), k) = 0.5 * k;
    c.gas(locs(Locs::kT), k) = energy >= 2 ? enthalpy(k) : kT[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= kNspec; ++i)
      c.gas(c.npdeg + i, k) = kW[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)];
  }
  for (std::size_t n = 0; n < neq; ++n) c.yp[n] = -1.0e-3 * static_cast<double>(n + 1);
  for (int j = 1; j <= nsi; ++j) c.y[static_cast<std::size_t>(locs(Locs::kInnerSurf) + j - 2)] = 0.1 * j;
  for (int j = 1; j <= nso; ++j) c.y[static_cast<std::size_t>(locs(Locs::kOuterSurf) + j - 2)] = 0.2 * j;
  for (int k = 1; k <= c.ngridp; ++k)
    for (int i = 1; i <= c.npdep; ++i) c.y[static_cast<std::size_t>((k - 1) * c.ldp + i - 1)] = 10.0 * i + 0.5 * k;
  replan();
  return c;
}

// One call of the dispatcher with the case's vectors, on the plan of the option words as set.
inline void call_output(Case& c, double t, int& nout, int& toggle, int first, int last = 0, double maxres = 0.0,
                        int imaxres = 1) {
  replan();
  output(c.npde, kNspec, kNgrid, t, c.gas(), c.gasp(), nout, toggle, c.inner(), c.innerp(), c.outer(), c.outerp(),
         c.npdep, c.nspecp, c.ngridp, c.ldp, c.y.data(), c.yp.data(), maxres, imaxres, bint.w.data(), first, last);
}

// The lines of a file.
inline std::vector<std::string> lines(const std::string& path) {
  std::vector<std::string> out;
  std::string text = testsupport::slurp(path), l;
  for (char ch : text) {
    if (ch == '\n') {
      out.push_back(l);
      l.clear();
    } else {
      l += ch;
    }
  }
  if (!l.empty()) out.push_back(l);
  return out;
}

// Runs the output tests in a folder of their own, with the listing captured in "listing.txt".
class InCase : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    recio::open(units::kListing, "listing.txt");
  }
  void TearDown() override {
    for (int u : {3, 6, 11, 12, 29, 35, 40, 41, 77, 80, 86, 87, 89, 200, 500}) recio::close(u);
    InTempDir::TearDown();
  }
  // Writes out and closes every unit of the output, the profile table of the latest output with
  // them, so that the files can be read.
  void flush() {
    tavrun::profile_table();
    for (int u : {3, 6, 11, 12, 35, 40, 41, 77, 80, 86, 87, 89, 200, 500}) recio::close(u);
  }
};

}  // namespace outcase
