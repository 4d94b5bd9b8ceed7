// A small synthetic flame for the output tests: three species (H2, O2, H2O), two elements,
// constant heat capacities, five grid points; the blocks are set by hand.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "blocks.hpp"
#include "blocks_layout.hpp"
#include "blocks_output.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "setloc.hpp"
#include "testdir.hpp"
#include "tqrout.hpp"

namespace outcase {

using namespace tavrun;

// These counts size the tables below and bound the loops in setup. A further species or grid point
// needs a value in each table and also a name in setup's species list, which is written out
// separately.
inline constexpr int kNspec = 3;
inline constexpr int kNelem = 2;
inline constexpr int kNgrid = 5;

inline constexpr std::array<double, kNspec> kXmol = {0.002, 0.032, 0.018};
inline constexpr std::array<double, kNspec> kCp = {14000.0, 900.0, 2000.0};      // J/(kg K)
// Intercept of the linear enthalpy h = kH0 + kCp*T, so it belongs to T = 0 and not to a reference
// temperature such as 298.15 K.
inline constexpr std::array<double, kNspec> kH0 = {-4.0e6, -2.5e5, -1.25e7};      // J/kg
// Element mass fractions of the species (H, O).
inline constexpr std::array<std::array<double, kNelem>, kNspec> kXe = {{{1.0, 0.0}, {0.0, 1.0}, {0.125, 0.875}}};

// Gas state of point k (1-based).
inline constexpr std::array<double, kNgrid> kR = {0.0, 0.001, 0.002, 0.003, 0.004};
inline constexpr std::array<double, kNgrid> kT = {300.0, 500.0, 700.0, 900.0, 1100.0};
// Row k-1 holds point k in the species order H2, O2, H2O. Every row sums to 1, which has to stay
// so for the rows to be mass fractions.
inline constexpr std::array<std::array<double, kNspec>, kNgrid> kW = {
    {{0.2, 0.8, 0.0}, {0.15, 0.65, 0.2}, {0.1, 0.5, 0.4}, {0.05, 0.35, 0.6}, {0.0, 0.2, 0.8}}};
inline constexpr double kP = 1.0e5;
inline constexpr double kRhoV = 0.25;
inline constexpr std::array<double, kNgrid> kPsi = {0.0, 0.25, 0.5, 0.75, 1.0};

// Enthalpy of point k at its temperature.
inline double enthalpy(int k) {
  // Mass-weighted sum of the linear species enthalpies. Point 1 at 300 K: 0.2*(-4.0e6 + 4.2e6) +
  // 0.8*(-2.5e5 + 2.7e5) = 4.0e4 + 1.6e4 = 5.6e4 J/kg; H2O adds nothing there.
  double h = 0.0;
  for (int i = 0; i < kNspec; ++i) h += kW[k - 1][i] * (kH0[i] + kT[k - 1] * kCp[i]);
  return h;
}

// The whole solution vector of one configuration and the counts the output takes.
struct Case {
  // npdeg counts the entries ahead of the species in a gas point, so species i stands at npdeg +
  // i. The droplet counts stay 0 and ldp stays 1 except for flow -5.
  int npde = 0, npdeg = 0, nsi = 0, nso = 0, npdep = 0, nspecp = 0, ngridp = 0, ldp = 1;
  std::vector<double> y, yp;
  // The block starts are 1-based and read from the global locs at each call, not kept in the Case.
  // A later setup with another layout therefore moves what an older Case returns.
  const double* gas() const { return y.data() + (locs(12) - 1); }
  const double* gasp() const { return yp.data() + (locs(12) - 1); }
  const double* inner() const { return y.data() + (locs(11) - 1); }
  const double* innerp() const { return yp.data() + (locs(11) - 1); }
  const double* outer() const { return y.data() + (locs(13) - 1); }
  const double* outerp() const { return yp.data() + (locs(13) - 1); }
  // Component i and point k both count from 1. An i of 0, the position of a quantity the
  // configuration lacks, would land on the entry before the point, so test the position first.
  double& gas(int i, int k) { return y[static_cast<std::size_t>(locs(12) - 1 + (k - 1) * npde + i - 1)]; }
};

// Sets every block the output reads for configuration `flow` (energy option `energy`),
// with nsi/nso surface species and, for the droplet configuration, ngridp droplet points.
inline Case setup(int flow = -1, int energy = 0, int nsi = 0, int nso = 0, int ngridp = 0) {
  // The blocks are global and keep their values between tests; clearing the options first stops an
  // earlier configuration from leaking into this one.
  pub::binfo.info.fill(0);
  pub::binfo(1) = flow;
  pub::binfo(7) = energy;
  pub::binfo(15) = nsi > 0 ? 3 : 0;
  pub::binfo(20) = nso > 0 ? 3 : 0;
  pub::binfo(36) = 2;
  pub::binfo(37) = 1;
  pub::binfo(38) = -1;
  Case c;
  {
    std::array<int, 10> w{};
    std::array<int, MNPDE> infvar{};
    int nf = 0, ndif = 0, bflag = 0;
    // setloc derives the positions within a gas point from the options above, so these must be set
    // before it. The ten results go to locs(1) to locs(10), and the tenth also serves as npdeg.
    setloc(pub::binfo.info, kNspec, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], infvar, c.npde, nf,
           ndif, bflag, bpsym.names, 6);
    for (int i = 0; i < 10; ++i) locs(i + 1) = w[static_cast<std::size_t>(i)];
    c.npdeg = w[9];
  }
  locs(14) = 0;
  bnele = kNelem;
  const char* species[] = {"H2      ", "O2      ", "H2O     "};
  // Names are filled with blanks to eight characters, as are the element, surface and droplet
  // names below.
  for (int i = 1; i <= kNspec; ++i) pub::bnsymb(i) = species[i - 1];
  pub::bnsymb(406) = "H       ";
  pub::bnsymb(407) = "O       ";
  const char* surface[] = {"PT(S)   ", "H(S)    ", "O(S)    "};
  for (int j = 1; j <= 3; ++j) pub::bnsymb(205 + j) = surface[j - 1];
  pub::bnsymb(416) = "C7H16L  ";
  for (int i = 0; i < kNspec; ++i) {
    pub::bxmol.xmol[static_cast<std::size_t>(i)] = kXmol[static_cast<std::size_t>(i)];
    pub::bxmol.rxmol[static_cast<std::size_t>(i)] = 1.0 / kXmol[static_cast<std::size_t>(i)];
    // The species index runs fastest: xe begins 1, 0, 0.125 for H and goes on with 0, 1, 0.875 for
    // O.
    for (int e = 0; e < kNelem; ++e)
      pub::bxmol.xe[static_cast<std::size_t>(e * kNspec + i)] = kXe[static_cast<std::size_t>(i)][static_cast<std::size_t>(e)];
  }
  auto& rs = pub::brspec;
  rs.rspec.fill(0.0);
  rs.itherm = 1;
  // Two sets of seven coefficients for three species fill 42 words, so the temperatures start at
  // the 1-based word 43.
  rs.itemp = 1 + 14 * kNspec;
  for (int i = 0; i < kNspec; ++i)
    for (int set = 0; set < 2; ++set) {
      // Both sets get the same two coefficients and zeros elsewhere, so the choice of set by
      // temperature changes nothing and enthalpy() holds at every point. The last species in the
      // second set has its heat capacity at index 21 + 14 = 35 and its intercept at 40.
      rs.rspec[static_cast<std::size_t>(7 * kNspec * set + 7 * i)] = kCp[static_cast<std::size_t>(i)];
      rs.rspec[static_cast<std::size_t>(7 * kNspec * set + 7 * i + 5)] = kH0[static_cast<std::size_t>(i)];
    }
  for (int i = 0; i < kNspec; ++i) {
    double* tr = rs.rspec.data() + (rs.itemp - 1) + 3 * i;
    tr[0] = 200.0;
    tr[1] = 1000.0;
    tr[2] = 6000.0;
  }
  init1(1) = 1.0e5;
  init1(2) = 298.15;
  init1(8) = 0.5;
  init1(9) = 0.25;
  init1(10) = 0.25;
  boco(1) = 0.0;
  boco(2) = 0.004;
  laser(1) = 1.5e-3;
  laser(2) = 2.0e-4;
  laser(3) = 1.0e-3;
  initw(1) = 600.0;
  initw(2) = 2.7e-5;
  initw(3) = 0.7;
  initw(4) = 0.2;
  initw(5) = 0.1;
  bnreacs(1) = nsi;
  bnreacs(2) = nso;
  bsens.w.fill(0);
  btest.w.fill(0);
  bnumo(1) = 0;
  bfsout.range.fill(0.0);
  bfsout.flags.fill(0);
  for (int i = 1; i <= kNspec; ++i) {
    bfsout(i) = 1.0;
    bfsout(200 + i) = 0.0;
  }
  outw1.w.fill(0.0);
  for (int i = 1; i <= 8; ++i) outw1(i) = 100.0 * i;
  for (int i = 1; i <= kNspec; ++i) outw1(8 + i) = -1.0e-3 * i;
  mesh.w.fill(0.0);
  banal.w.fill(0.0);
  for (int k = 1; k <= kNgrid; ++k) {
    mesh(903 + k) = kPsi[static_cast<std::size_t>(k - 1)];
    mesh(1204 + k) = 1.0 + 0.5 * k;
    banal(1505 + k) = 10.0 * k;
  }
  parin.r.fill(0.0);
  parin.liq.fill(0);
  c.nsi = nsi;
  c.nso = nso;
  if (flow == -5) {
    int w[10];
    std::array<int, 2 * MNPDE> infvarp{};
    int nfp = 0, ndifp = 0;
    c.nspecp = 1;
    setlop(pub::binfo.info, c.nspecp, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], infvarp, c.npdep, nfp,
           ndifp, std::span<std::string>(bpsym.names).subspan(8));
    for (int i = 0; i < 10; ++i) locsp(i + 1) = w[i];
    c.ngridp = ngridp;
    c.ldp = c.npdep;
    // The coordinate runs evenly from 0 to 1, for five points in steps of 0.25. The divisor
    // requires ngridp of at least 2.
    for (int k = 1; k <= ngridp; ++k) meshp(150 + k) = (k - 1) / static_cast<double>(ngridp - 1);
    parin.species(2) = 1;  // O2 comes from the droplet species
    parin(1) = 11.0;
    parin(2) = 22.0;
    parin(7) = 0.7;
  }
  const int neqp = c.npdep * c.ngridp;
  // The vector holds droplet points, inner surface, gas points and outer surface in this order.
  // Without a droplet, with nsi = 2, npde = 8 and nso = 1, the starts are 1, 3 and 43 and the
  // length is 43. This must precede every use of gas(), which reads locs(12).
  locs(11) = neqp + 1;
  locs(12) = locs(11) + nsi;
  locs(13) = nso > 0 ? locs(12) + kNgrid * c.npde : locs(12);
  const std::size_t neq = static_cast<std::size_t>(neqp + nsi + kNgrid * c.npde + nso);
  c.y.assign(neq, 0.0);
  c.yp.assign(neq, 0.0);
  for (int k = 1; k <= kNgrid; ++k) {
    c.gas(locs(1), k) = kR[static_cast<std::size_t>(k - 1)];
    c.gas(locs(2), k) = kP;
    if (locs(6) != 0) c.gas(locs(6), k) = kRhoV;
    if (locs(4) != 0) c.gas(locs(4), k) = 0.5 * k;
    // From energy option 2 on, this slot carries the enthalpy in place of the temperature.
    c.gas(locs(5), k) = energy >= 2 ? enthalpy(k) : kT[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= kNspec; ++i)
      c.gas(c.npdeg + i, k) = kW[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)];
  }
  // Each derivative differs from its neighbours, so a value in an output file can be traced to its
  // place in the vector.
  for (std::size_t n = 0; n < neq; ++n) c.yp[n] = -1.0e-3 * static_cast<double>(n + 1);
  // Start and j both count from 1, hence the 2 taken off for the 0-based index.
  for (int j = 1; j <= nsi; ++j) c.y[static_cast<std::size_t>(locs(11) + j - 2)] = 0.1 * j;
  for (int j = 1; j <= nso; ++j) c.y[static_cast<std::size_t>(locs(13) + j - 2)] = 0.2 * j;
  for (int k = 1; k <= c.ngridp; ++k)
    for (int i = 1; i <= c.npdep; ++i)
      c.y[static_cast<std::size_t>((k - 1) * c.ldp + i - 1)] = 10.0 * i + 0.5 * k;
  // Component 2 at droplet point 3 holds 20 + 1.5 = 21.5.
  return c;
}

// One call of the dispatcher with the case's vectors.
inline void call_output(Case& c, double t, int& nout, int& toggle, int first, int last = 0, double maxres = 0.0,
                        int imaxres = 1) {
  // The droplet block heads the vector, so y.data() and yp.data() are its start.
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
  // A last line without a newline is kept, while a closing newline adds no empty entry. Blank
  // lines inside the text count: "a\n\nb" gives three entries.
  if (!l.empty()) out.push_back(l);
  return out;
}

// Runs the output tests in a folder of their own, with the listing captured in "listing.txt".
class InCase : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // Opened after the base class has set up the folder, since the name is relative.
    recio::open(6, "listing.txt");
  }
  void TearDown() override {
    // The units outlive the test object, so they are closed before the base class gives up the
    // folder and the next test opens its own.
    for (int u : {3, 6, 11, 12, 35, 40, 41, 77, 80, 86, 87, 89, 200, 500}) recio::close(u);
    InTempDir::TearDown();
  }
  // Closes every unit so the files can be read.
  void flush() {
    // This closes the listing on unit 6 too, so call it after the last output of the test.
    // TearDown then closes the same units once more.
    for (int u : {3, 6, 11, 12, 35, 40, 41, 77, 80, 86, 87, 89, 200, 500}) recio::close(u);
  }
};

}  // namespace outcase
