// Transport fits of the hydrogen/air flame example, whose N2 and AR thermodynamic data start
// at 300 K, below the 200 K point of the fit grid.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "prepdata/collision.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tavinp.hpp"
#include "testdir.hpp"

namespace {

using testsupport::slurp;

class ExampleTransport : public testsupport::InTempDir {};

// The four coefficients of the run-file record that begins with `label`.
std::array<double, 4> record(const std::string& runfile, const std::string& label) {
  std::array<double, 4> c{};
  const std::size_t p = runfile.find("\n" + label);
  EXPECT_NE(p, std::string::npos) << label;
  if (p == std::string::npos) return c;
  std::istringstream in(runfile.substr(p + 1 + 12, 48));
  for (double& v : c) in >> v;
  return c;
}

double fitted(const std::array<double, 4>& c, double t) {
  const double l = std::log(t);
  return std::exp(c[0] + l * (c[1] + l * (c[2] + l * c[3])));
}

TEST_F(ExampleTransport, NitrogenViscosityAndNoFitWarnings) {
  const std::filesystem::path ex = std::filesystem::path(RF_DATA_DIR) / ".." / "h2-air-flame";
  for (const char* f : {"INP", "MEC", "MOLNEW", "THERMO"}) std::filesystem::copy_file(ex / f, f);
  recio::open(units::kListing, "listing.txt");
  ASSERT_EQ(tavinp::tavinp(), 1);
  recio::close(units::kListing);
  const std::string listing = slurp("listing.txt"), runfile = slurp("fort.3");
  // Every viscosity and conductivity fit stays within the 2 % warning limit.
  EXPECT_EQ(listing.find("WARNING: FIT OF"), std::string::npos) << listing;
  // N2 is species 10: eps/k 97.53 K, sigma 3.621 A, 28.0134 g/mol.
  const auto eta = record(runfile, " ETA (  10)");
  for (double t : {300.0, 500.0}) {
    int st = 0;
    const double om22 = pub::mxiome(pub::kOmega22, t / 97.53, 0.0, 6, st);
    ASSERT_EQ(st, 1);
    const double hand = 2.669e-6 * std::sqrt(28.0134 * t) / (3.621 * 3.621 * om22);
    EXPECT_NEAR(fitted(eta, t) / hand, 1.0, 0.01) << t;
  }
}

}  // namespace
