// Start of the droplet interior.
#include "start/pariva.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "output/tqrout.hpp"
#include "output/tqrout_text.hpp"

namespace tavrun {

namespace {

// The droplet's initial state: the second copies of bocop.
constexpr int kTemperature = Bocop::kT + 1;
constexpr int kPressure = Bocop::kP + 1;
constexpr int kDensity = Bocop::kRho + 1;
constexpr int kVelocity = Bocop::kV + 1;

// Callers write the specific message first; since this never returns, the code after each check
// can rely on the checked condition.
[[noreturn]] void stop_pariva() {
  for (int k = 0; k < 3; ++k) recio::write(units::kListing, "(1H0,'++++++      ERROR IN -PARIVA-      ++++++')");
  recio::stop(recio::kExitRefused);
}

}  // namespace

void pariva(int ngridp_in, int nspecp, int npdep, int& ngridp, double* y, double* yp) {
  ngridp = ngridp_in;
  const int n = ngridp;
  const double rob = boco(Boco::kRi);
  // The limits are checked before anything is stored in meshp or y.
  if (nspecp > MNSPEP) {
    recio::write(units::kListing, "(1H ,' NSPECP(',I3,')  >  MNSPEP(',I3,')')", nspecp, MNSPEP);
    stop_pariva();
  }
  if (n > MNGRIP) {
    recio::write(units::kListing, "(1H ,' NGRIDP(',I3,')  >  MNGRIP(',I3,')')", n, MNGRIP);
    stop_pariva();
  }
  // A single point would make the grid coordinate below 0/0.
  if (n < 2) {
    recio::write(units::kListing, "(1H ,' NGRIDP < 2  ')");
    stop_pariva();
  }
  // A zero radius would put every point at r = 0, and the mass coordinate would be divided by a
  // zero total.
  if (rob == 0.0) {
    recio::write(units::kListing, "(1H ,' ROB = 0    ')");
    stop_pariva();
  }

  // Grid from the centre to the surface, crowded towards both ends.
  recio::write(units::kListing, "(22('*'),A27,22('*'))", std::string(" INNER PARTICLE GRIDPOINTS "));
  for (int i = 1; i <= n; ++i) {
    const double x = static_cast<double>(i - 1) / static_cast<double>(n - 1);
    const double a = 1.0 + 1.5 * x * x;
    // s is exactly 0, 0.5 and 1 at x = 0, 0.5 and 1. Because a grows from 1 to 2.5 with x, the
    // crowding is stronger at the surface: with n = 5, s is about 0, 0.091, 0.5, 0.976, 1.
    const double s = std::tanh(4.0 * a * (x - 0.5)) / (2.0 * std::tanh(2.0 * a)) + 0.5;
    meshp(Meshp::kR + i) = rob * s;
    recio::write(units::kListing, "(2X,I3,3X,1PE10.3)", i, meshp(Meshp::kR + i));
  }

  const int iord = locsp(Locsp::kIord);
  // The area choice below takes whatever is neither 0 nor 1 as r * r, so other exponents have to
  // be stopped here.
  if (iord < 0 || iord > 2) {
    recio::write(units::kListing, "(1H ,' value of IORD (',I3,' not allowed')", iord);
    stop_pariva();
  }
  for (int i = 1; i <= n; ++i) {
    const double r = meshp(Meshp::kR + i);
    meshp(Meshp::kArea + i) = iord == 0 ? 1.0 : (iord == 1 ? r : r * r);
  }

  // Normalised mass coordinate: 0 at the centre, 1 at the surface.
  const double rho = bocop(kDensity);
  meshp(Meshp::kPsi + 1) = 0.0;
  for (int i = 1; i <= n; ++i) meshp(Meshp::kRho + i) = rho;
  // Each interval is weighted with the area at its outer point. For radii 0, 0.5, 1 with IORD = 2
  // and rho = 1 the sums are 0, 0.125, 0.625, which normalise to 0, 0.2, 1.
  for (int i = 2; i <= n; ++i)
    meshp(Meshp::kPsi + i) =
        meshp(Meshp::kPsi + i - 1) + (meshp(Meshp::kR + i) - meshp(Meshp::kR + i - 1)) * rho * meshp(Meshp::kArea + i);
  // Copied first, because the loop also divides the last point, turning it into 1.
  const double total = meshp(Meshp::kPsi + n);
  for (int i = 1; i <= n; ++i) meshp(Meshp::kPsi + i) /= total;

  // Initial state; the droplet mass rho*R^(IORD+1)/(IORD+1) at every point.
  const double mdrop = rho * meshp(Meshp::kArea + n) * meshp(Meshp::kR + n) / (iord + 1);
  for (int i = 1; i <= n; ++i) {
    // Points follow one another with npdep values each; the locsp positions count from 1, hence
    // the - 1 below, and the - 2 for species, where s also starts at 1.
    double* v = y + static_cast<std::ptrdiff_t>(i - 1) * npdep;
    double* d = yp + static_cast<std::ptrdiff_t>(i - 1) * npdep;
    for (int k = 0; k < npdep; ++k) d[k] = 0.0;
    v[locsp(Locsp::kR) - 1] = meshp(Meshp::kR + i);
    v[locsp(Locsp::kV) - 1] = bocop(kVelocity);
    v[locsp(Locsp::kP) - 1] = bocop(kPressure);
    v[locsp(Locsp::kRho) - 1] = rho;
    v[locsp(Locsp::kMdrop) - 1] = mdrop;
    v[locsp(Locsp::kRhovd) - 1] = 0.0;
    v[locsp(Locsp::kPeclet) - 1] = 0.0;
    v[locsp(Locsp::kT) - 1] = bocop(kTemperature);
    for (int s = 1; s <= nspecp; ++s) v[locsp(Locsp::kSpecies) + s - 2] = bocop(Bocop::mass2(s));
  }
}

void paroff_state(int ngrid, int nspec, int npde, const double* yg, const double* ypg, double* y, double* yp) {
  // Positions count from 1 and are taken from locs, which must still describe the droplet
  // configuration's gas block when this is called.
  const int from[] = {locs(Locs::kR), locs(Locs::kP), locs(Locs::kT)};
  const int npdeg = locs(Locs::kNpdeg);
  const int width = 3 + nspec;
  // The new block may overlap the old one: built aside first.
  std::vector<double> v(static_cast<std::size_t>(ngrid * width)), d(v.size());
  for (int j = 0; j < ngrid; ++j) {
    const double* a = yg + static_cast<std::ptrdiff_t>(j) * npde;
    const double* b = ypg + static_cast<std::ptrdiff_t>(j) * npde;
    double* na = v.data() + static_cast<std::ptrdiff_t>(j) * width;
    double* nb = d.data() + static_cast<std::ptrdiff_t>(j) * width;
    for (int k = 0; k < 3; ++k) {
      na[k] = a[from[k] - 1];
      nb[k] = b[from[k] - 1];
    }
    for (int s = 0; s < nspec; ++s) {
      // The species follow the npdeg global variables in the old row, but come straight after r, p
      // and T|H in the new one.
      na[3 + s] = a[npdeg + s];
      nb[3 + s] = b[npdeg + s];
    }
  }
  // Only the first ngrid * (3 + nspec) entries are replaced; whatever lies beyond them in y and yp
  // is left as it was.
  std::copy(v.begin(), v.end(), y);
  std::copy(d.begin(), d.end(), yp);
}

void paroff_tecplot_heading(int nspec) {
  const int unit = units::kTecplotProfiles;
  tecplot_profile_title(unit, binfo(Binfo::kTecplot));
  std::vector<std::string> names = {"Time (s)"};
  for (int i = 1; i <= locs(Locs::kNpdeg); ++i) names.push_back(outtext::name8(bpsym(i)));
  for (int i = 1; i <= nspec; ++i) names.push_back(outtext::name8(pub::bnsymb(i)));
  // The prefix leaves room for just the first five characters of the element name within the eight
  // of a column name.
  for (int e = 1; e <= bnele; ++e)
    names.push_back(recio::fmt("(A3,A5)", "WE_", outtext::name8(pub::bnsymb(pub::Bnsymb::kElements - 1 + e))));
  for (std::string& n : names) n = outtext::rjust(n, 8);
  recio::write(unit, "('VARIABLES =')");
  // Seven names go to a record; the colon ends the output after the last name's closing quote, so
  // no comma trails it.
  recio::write(unit, "(7('\"',A8,'\"',:,','))", names);
}

}  // namespace tavrun
