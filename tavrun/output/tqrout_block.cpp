// The profile block: one complete solver state as text between ">DATA" and "<".
#include <span>
#include <string>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "output/tqrout.hpp"

namespace tavrun {

namespace {

// Writes one state as formatted records from the unit's current position: a time header, the
// droplet part if there is one, then the gas part with the surface species around it, and an end
// mark. Both parts have the same shape of sizes, grid and named variables, each with its values
// followed by its derivatives.
constexpr const char* kHead = "('> GRIDS:   ',I10,'> NPDE     ',I10)";
constexpr const char* kMarker = "('> PSI      ')";
// 19 significant digits, more than the 17 a double needs, so neighbouring grid points stay
// distinct in the text.
constexpr const char* kGrid = "(1PE25.18,2X,1PE25.18,2X,1PE25.18)";
constexpr const char* kName = "(A8)";
// Nine significant digits: values and derivatives come back rounded, unlike the grid.
constexpr const char* kValues = "(5(1PE15.8,1X))";

// Writes the name record, then the values and the derivatives of variable i over n points
// of ld values each.
void variable(int unit, const std::string& name, int i, int n, int ld, const double* v, const double* d) {
  recio::write(unit, kName, name);
  recio::OutList a, b;
  // Values lie point by point, so variable i (from 1) is read with stride ld: for ld = 5 and i =
  // 2, point k = 3 is v[16].
  for (int k = 0; k < n; ++k) a.add(v[k * ld + i - 1]);
  for (int k = 0; k < n; ++k) b.add(d[k * ld + i - 1]);
  recio::write_items(unit, kValues, a);
  // A separate write starts the derivatives on a new record: 12 points give three records of
  // values, then three of derivatives.
  recio::write_items(unit, kValues, b);
}

// Name record and value-derivative record of each of n surface species.
void surface(int unit, int n, const double* v, const double* d) {
  for (int j = 1; j <= n; ++j) {
    recio::write(unit, kName, pub::bnsymb(pub::Bnsymb::kSurface - 1 + j));
    recio::write(unit, kValues, v[j - 1], d[j - 1]);
  }
}

}  // namespace

void tqrous(int npde, int /*nspec*/, int ngrid, double t, int iunit, const double* yg, const double* ypg,
            const double* ysi, const double* ypsi, const double* yso, const double* ypso, int npdep, int ngridp,
            int ldp, const double* y, const double* yp) {
  const auto& info = binfo;
  using B = Binfo;
  recio::write(iunit, "('>DATA',75X)");
  recio::write(iunit, "('> TIME (S) ',1PE10.3,4X,1PE25.18)", t, t);
  if (npdep * ngridp > 0) {
    recio::write(iunit, kHead, ngridp, npdep);
    recio::write(iunit, kMarker);
    // Points count from 1 after kPsi in meshp, hence the + 1 that the gas grid below does not
    // have.
    recio::write(iunit, kGrid, std::span<const double>(meshp.at(Meshp::kPsi + 1), static_cast<std::size_t>(ngridp)));
    for (int i = 1; i <= npdep; ++i) variable(iunit, droplet_variable(i), i, ngridp, ldp, y, yp);
  }
  recio::write(iunit, kHead, ngrid, npde);
  recio::write(iunit, kMarker);
  recio::write(iunit, kGrid, std::span<const double>(mesh.at(Mesh::kPsi), static_cast<std::size_t>(ngrid)));
  // The inner surface comes before the gas variables and the outer one after them; both take their
  // names from the start of the same surface list, so position tells them apart.
  if (boundary_kind(info, B::kWInner).unknowns) surface(iunit, bnreacs(Bnreacs::kNsi), ysi, ypsi);
  for (int i = 1; i <= npde; ++i) variable(iunit, gas_variable(i), i, ngrid, npde, yg, ypg);
  if (boundary_kind(info, B::kWOuter).unknowns) surface(iunit, bnreacs(Bnreacs::kNso), yso, ypso);
  recio::write(iunit, "('<    ',75X)");
}

}  // namespace tavrun
