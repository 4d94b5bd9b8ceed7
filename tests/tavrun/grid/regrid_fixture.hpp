// The fixture of the regridding tests: fields on a grid (a front, a smooth profile) and modgri
// and calgri run with the listing in a file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "reset.hpp"
#include "blocks/blocks_grid.hpp"
#include "grid/modgri.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "replan.hpp"
#include "testdir.hpp"

namespace regrid_testing {

using namespace tavrun;

// The plan of the run from the option words as a test sets them.
using plan_testing::replan;

inline constexpr int kNgmax = 301;
inline constexpr int kLrw = 2709;
// Grid-point vector of the fixtures: r, p, v, T, two species.
inline constexpr int kNpde = 6;
inline constexpr int kR = 1, kP = 2, kV = 3, kT = 4, kS1 = 5, kS2 = 6;

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A grid with its solution and derivatives, sized for the capacity.
struct Field {
  int ngrid = 0;
  std::vector<double> x = std::vector<double>(kNgmax, 0.0);
  std::vector<double> y = std::vector<double>(kNpde * kNgmax, 0.0);
  std::vector<double> yp = std::vector<double>(kNpde * kNgmax, 0.0);
  double& at(int k, int j) { return y[static_cast<std::size_t>((k - 1) + kNpde * (j - 1))]; }
  double& dt(int k, int j) { return yp[static_cast<std::size_t>((k - 1) + kNpde * (j - 1))]; }
};

inline double front(double x, double centre, double width) { return 0.5 * (1.0 + std::tanh((x - centre) / width)); }

// A flame-like front on n uniform points of [0, 1]; r equals the grid coordinate.
inline Field tanh_front(int n, double centre = 0.5, double width = 0.02) {
  Field f;
  f.ngrid = n;
  for (int j = 1; j <= n; ++j) {
    const double x = static_cast<double>(j - 1) / (n - 1);
    const double s = front(x, centre, width);
    f.x[static_cast<std::size_t>(j - 1)] = x;
    f.at(kR, j) = x;
    f.at(kP, j) = 1.0e5;
    f.at(kV, j) = 0.3 + 2.0 * s;
    f.at(kT, j) = 300.0 + 1700.0 * s;
    f.at(kS1, j) = 0.2 * (1.0 - s);
    f.at(kS2, j) = 0.1 * s;
    for (int k = 1; k <= kNpde; ++k) f.dt(k, j) = -1e3 * f.at(k, j);
  }
  return f;
}

// A temperature front alone; the other variables are constant.
inline Field temperature_front(int n, double centre, double width) {
  Field f = tanh_front(n, centre, width);
  for (int j = 1; j <= n; ++j) {
    f.at(kV, j) = 0.3;
    f.at(kS1, j) = 0.2;
    f.at(kS2, j) = 0.1;
  }
  return f;
}

// A gently rising temperature, everything else constant.
inline Field smooth(int n) {
  Field f;
  f.ngrid = n;
  for (int j = 1; j <= n; ++j) {
    const double x = static_cast<double>(j - 1) / (n - 1);
    f.x[static_cast<std::size_t>(j - 1)] = x;
    f.at(kR, j) = x;
    f.at(kP, j) = 1.0e5;
    f.at(kV, j) = 0.3;
    f.at(kT, j) = 300.0 + 10.0 * x;
    f.at(kS1, j) = 0.2;
    f.at(kS2, j) = 0.1;
  }
  return f;
}

class Regrid : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    reset_blocks();
    binfo(Binfo::kFlow) = -1;
    replan();
    locs(Locs::kR) = kR;
    locs(Locs::kP) = kP;
    locs(Locs::kU) = kV;
    locs(Locs::kT) = kT;
    locs(Locs::kNpdeg) = 4;
    bindrg(Bindrg::kFirst) = 1;
    bindrg(Bindrg::kThird) = 2;
    bgrid(1) = 0.1;  // WFR
    bgrid(2) = 1.0;
    bgrid(3) = 1.0;
    bgrid(4) = 1.0;  // WFT
    bgrid(5) = 1.0;  // RB: no end limits
    laser(Laser::kTime) = -1.0;  // the source has ended
    rw.assign(kLrw, 0.0);
    iw.assign(kNgmax, 0);
  }

  // Runs modgri in mode (0 uniform, 1 refine, 2 equidistribute, 3 smooth) with the grid policy and
  // the rebuild of the fixture and the listing in "listing.txt"; returns the listing.
  std::string run(int mode, int ngdes, Field& f, int& ichang, int ngmax = kNgmax, int lrw = kLrw, int liw = kNgmax) {
    recio::open(units::kListing, "listing.txt");
    policy.mode = static_cast<GridMode>(mode);
    modgri(policy, rebuild, kNpde, ngdes, 1.0, f.ngrid, f.x.data(), f.y.data(), f.yp.data(), ichang, ngmax, lrw, rw.data(), liw,
           iw.data());
    recio::close(units::kListing);
    return testsupport::slurp("listing.txt");
  }

  // calgri on the n points of f (n asked), with the listing in "listing.txt".
  struct Equidistributed {
    std::vector<double> x, xm;  // the new points and the cumulative monitor
    int ichang = 0;
    std::string listing;
  };
  static Equidistributed equidistribute(const Field& f, int n) {
    Equidistributed e;
    e.x.assign(kNgmax, 0.0);
    e.xm.assign(kNgmax, 0.0);
    std::vector<double> der1(kNgmax), der2(kNgmax), yv(kNgmax), wk(2 * kNgmax + 2);
    recio::open(units::kListing, "listing.txt");
    calgri(kNpde, kNgmax, n, n, f.x.data(), f.y.data(), e.x.data(), e.ichang, e.xm.data(), der1.data(), der2.data(),
           yv.data(), 2 * kNgmax + 2, wk.data());
    recio::close(units::kListing);
    e.listing = testsupport::slurp("listing.txt");
    return e;
  }

  // The cumulative monitor left in the work array by the last equidistribution.
  double xmesh(int j) const { return rw[static_cast<std::size_t>(4 * kNgmax + j - 1)]; }

  std::vector<double> rw;
  std::vector<int> iw;
  GridPolicy policy;
  GridRebuild rebuild = GridRebuild::kNone;
};

inline int points_in(const std::vector<double>& x, int n, double lo, double hi) {
  return static_cast<int>(std::count_if(x.begin(), x.begin() + n, [&](double v) { return v > lo && v < hi; }));
}

}  // namespace regrid_testing

using namespace regrid_testing;  // NOLINT
