// Restart block of the solver.
#include "output/stopro.hpp"

#include <span>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "output/rewrite.hpp"
#include "blocks/tqrend.hpp"

namespace tavrun {

namespace {

// Writes the solver's state as one text block: time, grid, surface species where a boundary has
// them as unknowns, then each gas variable over all grid points, values before derivatives. The
// block is built on the rewound restart unit and handed to write_whole, which ends the run if it
// cannot be written.
constexpr const char* kValues = "(5(1PE15.8,1X))";

// An eight-character name in the format (2A4).
void write_name(const std::string& name) {
  std::string n = name;
  // Padding to eight characters keeps substr(4, 4) valid for names shorter than four.
  n.resize(8, ' ');
  recio::write(units::kRestart, "(2A4)", n.substr(0, 4), n.substr(4, 4));
}

}  // namespace

void stopro(int npde, int /*nspec*/, int nsspec, int ngrid, double t, const double* y, const double* yp) {
  auto block = [&] {
    recio::write(units::kRestart, "('>DATA',75X)");
    recio::write(units::kRestart, "('> TIME (S) ',1PE10.3,4X,1PE25.18)", t, t);
    recio::write(units::kRestart, "('> GRIDS:   ',I10,'> NPDE     ',I10)", ngrid, npde);
    recio::write(units::kRestart, "('> PSI      ')");
    recio::write(units::kRestart, "(1PE25.18,2X,1PE25.18,2X,1PE25.18)",
                 std::span<const double>(mesh.at(Mesh::kPsi), static_cast<std::size_t>(ngrid)));

    auto surface = [&](int start) {
      for (int i = 0; i < nsspec; ++i) {
        write_name(pub::bnsymb(pub::Bnsymb::kSurface + i));
        recio::write(units::kRestart, kValues, y[start - 1 + i], yp[start - 1 + i]);
      }
    };
    if (boundary_kind(binfo, Binfo::kWInner).unknowns) surface(locs(Locs::kInnerSurf));
    if (boundary_kind(binfo, Binfo::kWOuter).unknowns) surface(locs(Locs::kOuterSurf));

    std::vector<double> v(static_cast<std::size_t>(ngrid)), d(v.size());
    const int npdeg = locs(Locs::kNpdeg);
    for (int k = 1; k <= npde; ++k) {
      // Names up to npdeg come from bpsym, later ones from bnsymb counted from 1: with npdeg = 5,
      // k = 6 takes bnsymb(1).
      write_name(k <= npdeg ? bpsym(k) : pub::bnsymb(k - npdeg));
      for (int j = 1; j <= ngrid; ++j) {
        // The state keeps the variables of a point together, while the file wants one variable
        // over all points. kGas counts from 1: with kGas = 1, npde = 4, j = 2 and k = 3 the index
        // is 6.
        const int at = locs(Locs::kGas) + (j - 1) * npde + k - 2;
        v[static_cast<std::size_t>(j - 1)] = y[at];
        d[static_cast<std::size_t>(j - 1)] = yp[at];
      }
      recio::write(units::kRestart, kValues, std::span<const double>(v));
      recio::write(units::kRestart, kValues, std::span<const double>(d));
    }
    recio::write(units::kRestart, "('<    ',75X)");
  };
  recio::rewind(units::kRestart);
  block();
  recio::endfile(units::kRestart);
  write_whole(units::kRestart, " THE RESTART BLOCK CANNOT BE WRITTEN: ");
}

}  // namespace tavrun
