// Reduced chemistry end to end: a one-dimensional manifold table in a progress variable, built
// from the stored profile of a full-chemistry hydrogen/air flame, carries the same flame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/blocks_layout.hpp"
#include "flame_table.hpp"
#include "gasgrid.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "runfile.hpp"
#include "start/setloc.hpp"
#include "result_table.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;
using flametable::flame_table;
using flametable::last_block;
using flametable::last_step;
using flametable::LastStep;

const fs::path kExample = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";
const std::string kTavinp = std::string(RF_BIN_DIR) + "/tavinp/tavinp";
const std::string kTavrun = std::string(RF_BIN_DIR) + "/tavrun/tavrun";

class ReducedRun : public testsupport::InTempDir {};

TEST_F(ReducedRun, FlameTableCarriesTheFullChemistryFlame) {
  // The example at 43 points with unity Lewis number in the enthalpy form, the form that
  // reduced chemistry needs; the coordinates fixed by H2. (At 41 points, and with the fitted
  // reverse rates at 39, the temperature of a perturbed state of a Jacobian is not found:
  // "Newton iteration did not converge in CALT".)
  for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(kExample / f, dir() / f);
  std::string inp = testsupport::slurp(kExample / "INP");
  inp = std::regex_replace(inp, std::regex("Convec  1 "), "");  // the upwind terms, which start at 41 points
  inp = std::regex_replace(inp, std::regex("\nStore   1 "), "\nStore   1 Energy  2 FuSore  4 ");
  inp = std::regex_replace(inp, std::regex("Fix    -1"), "Fix     1");
  inp = std::regex_replace(inp, std::regex("\nNG +[^\n]*"), "\nNG          43.");
  inp = std::regex_replace(inp, std::regex("\nTE +[^\n]*"), "\nTE     -2.0E-3");
  inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT          9.");
  testsupport::spit("INP", inp);
  ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  ASSERT_EQ(std::system((kTavrun + " > full.out").c_str()), 0);
  ASSERT_NE(testsupport::slurp("full.out").find("CONGRATULATIONS: NORMAL END"), std::string::npos);
  const LastStep full = last_step("fort.87");
  const std::string block = last_block("fort.3");
  fs::rename("fort.87", "full.87");

  // The table from the full flame's last output, with the run's data.
  const runtest::Counts counts = runtest::read_runfile();
  recio::close(3);
  ASSERT_EQ(counts.nspec, gastest::kNs);
  {
    using namespace tavrun;
    std::array<std::string, 16> names;
    int npde = 0, nf = 0, ndif = 0, bflag = 0;
    setloc(std::span<const int>(binfo.info), gastest::kNs, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD),
           locs(Locs::kU), locs(Locs::kT), locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies),
           locs(Locs::kNpdeg), std::span<int>(vardef.w), npde, nf, ndif, bflag, names, 6);
  }
  testsupport::spit("fort.94", flame_table(full, 50));

  // The same flame in reduced chemistry, continued from the full flame's last profile.
  inp = std::regex_replace(inp, std::regex("Energy  2 "), "Energy  2 Reduce  2 ");
  testsupport::spit("INP", inp);
  ASSERT_EQ(std::system((kTavinp + " > tavinp.out").c_str()), 0);
  testsupport::spit("fort.3", testsupport::slurp("fort.3") + block);
  ASSERT_EQ(std::system((kTavrun + " > reduced.out").c_str()), 0);
  const std::string listing = testsupport::slurp("reduced.out");
  ASSERT_NE(listing.find("CONGRATULATIONS: NORMAL END"), std::string::npos) << testsupport::tail(listing, 3000);
  EXPECT_NE(listing.find("   REDUCED CHEMISTRY"), std::string::npos);
  EXPECT_NE(listing.find("number of chem. RPVs = 1"), std::string::npos);
  const LastStep red = last_step("fort.87");

  // The shape of the profile: the temperature of the reduced flame at the points of the full one
  // (linear in r), the reduced flame shifted so that both cross the middle of the temperature rise
  // at one place (where the flames stand follows from their burning velocities, checked below: a
  // shift of 0.02 mm moves the front's temperature by 50 K), within the intervals of the reduced
  // grid but its last (that one spans the last 7 mm to the outlet, where the full flame's grid
  // piles points into a layer a few micrometres thick that a line through two points cannot follow).
  const std::size_t ir = full.column("r(m)");
  const auto middle = [ir](const LastStep& f) {
    double lo = f.t(0), hi = f.t(0);
    for (std::size_t k = 0; k < f.rows.size(); ++k) lo = std::min(lo, f.t(k)), hi = std::max(hi, f.t(k));
    const double half = 0.5 * (lo + hi);
    for (std::size_t k = 0; k + 1 < f.rows.size(); ++k)
      if ((f.t(k) - half) * (f.t(k + 1) - half) <= 0.0 && f.t(k + 1) != f.t(k))
        return f.rows[k][ir] + (half - f.t(k)) / (f.t(k + 1) - f.t(k)) * (f.rows[k + 1][ir] - f.rows[k][ir]);
    return f.rows.front()[ir];
  };
  const double shift = middle(red) - middle(full);
  const double compared = red.rows[red.rows.size() - 2][ir];
  double dmax = 0.0, where = 0.0;
  for (std::size_t k = 0; k < full.rows.size(); ++k) {
    const double r = full.rows[k][ir] + shift;
    if (r > compared || r < red.rows.front()[ir]) continue;
    std::size_t j = 1;
    while (j + 1 < red.rows.size() && red.rows[j][ir] < r) ++j;
    const double f = std::clamp((r - red.rows[j - 1][ir]) / (red.rows[j][ir] - red.rows[j - 1][ir]), 0.0, 1.0);
    const double tr = red.t(j - 1) + f * (red.t(j) - red.t(j - 1));
    if (std::fabs(tr - full.t(k)) > dmax) {
      dmax = std::fabs(tr - full.t(k));
      where = r;
    }
  }
  double tmax_full = 0.0, tmax_red = 0.0;
  for (std::size_t k = 0; k < full.rows.size(); ++k) tmax_full = std::max(tmax_full, full.t(k));
  for (std::size_t k = 0; k < red.rows.size(); ++k) tmax_red = std::max(tmax_red, red.t(k));
  std::cout << "reduced vs full: max |dT| = " << dmax << " K at r = " << where << " m (shifted by " << shift
            << " m); Tmax " << tmax_red << " / "
            << tmax_full << " K; burning velocity " << red.velocity() << " / " << full.velocity() << " m/s\n";
  // The table is first order between its 50 vertices of the progress variable, 43 K of the
  // temperature rise apart: the profile within one and a half of those steps (60 K), the peak within
  // 10 K, the burning velocity within 3 %.
  EXPECT_LT(dmax, 60.0);
  EXPECT_NEAR(tmax_red, tmax_full, 10.0);
  EXPECT_NEAR(red.velocity(), full.velocity(), 0.03 * full.velocity());
}

}  // namespace
