// The manifold table of the tests' reduced-chemistry flame as a program, for the tests of the
// front end that run reduced chemistry from the window:
//   tavrun_flame_table [NHALF]
// run in a folder holding the run file "fort.3" and the result table "fort.87" of a
// full-chemistry hydrogen/air flame in the enthalpy form with unity Lewis number, it writes the
// table of 2 NHALF + 1 vertices (50 without an argument) built from the last output as "fort.94"
// (and its reading of the run file as "listing.txt"). Exit status 0 when the table is written.
#include <cstdlib>
#include <fstream>
#include <span>

#include "flame_table.hpp"
#include "start/setloc.hpp"

int main(int argc, char** argv) {
  const int nhalf = argc > 1 ? std::atoi(argv[1]) : 50;
  if (nhalf < 1) return 2;
  const flametable::LastStep full = flametable::last_step("fort.87");
  if (full.rows.empty()) return 1;
  const runtest::Counts counts = runtest::read_runfile();
  recio::close(3);
  if (counts.nspec != gastest::kNs) return 1;
  {
    using namespace tavrun;
    std::array<std::string, 16> names;
    int npde = 0, nf = 0, ndif = 0, bflag = 0;
    setloc(std::span<const int>(binfo.info), gastest::kNs, locs(Locs::kR), locs(Locs::kP), locs(Locs::kD),
           locs(Locs::kU), locs(Locs::kT), locs(Locs::kRhoV), locs(Locs::kG), locs(Locs::kVt), locs(Locs::kSpecies),
           locs(Locs::kNpdeg), std::span<int>(vardef.w), npde, nf, ndif, bflag, names, 6);
  }
  const std::string table = flametable::flame_table(full, nhalf);
  if (table.empty()) return 1;
  std::ofstream out("fort.94");
  out << table;
  return out.good() ? 0 : 1;
}
