// Return of every solver block and kept state to its start.
#include "reset.hpp"

#include <memory>

#include "blocks/blocks.hpp"
#include "blocks/blocks_analysis.hpp"
#include "blocks/blocks_grid.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_manifold.hpp"
#include "blocks/blocks_output.hpp"
#include "blocks/blocks_residual.hpp"
#include "equations/tqrpde.hpp"
#include "grid/modgri.hpp"
#include "integrators/bdfdae.hpp"
#include "integrators/exint.hpp"
#include "linalg/linsol.hpp"
#include "nonlin/monitor.hpp"
#include "nonlin/nlsol1.hpp"
#include "nonlin/pcont.hpp"
#include "output/tqrout.hpp"

namespace tavrun {

namespace {

// Builds each object anew in its place (some blocks are too large for a temporary).
template <class... T>
void renew(T&... objects) {
  auto one = [](auto& object) {
    std::destroy_at(&object);
    std::construct_at(&object);
  };
  (one(objects), ...);
}

}  // namespace

void reset_blocks() {
  // Run control, layout, grid and boundary data.
  renew(btime, bint, bfix, btest, bmsgf, bsens, bgrid, bart, laser, btprof, locs, locsp, mesh, meshp, bpsym, vardef,
        banal, bindrg, boco, init1, init2, initw, bnreacs, parrad, catgeo, balpha, bfuel, bair, bocop, parin, bnumo,
        outw1, difka, bevas, bane, kasta);
  // Manifold table of reduced chemistry.
  renew(newta1, newta2, bcmat, bcvm, bprv, bprvp, bnsr, bchis, bcvb);
  // Species, mechanism, photochemical and complex reactions.
  renew(binfo, pub::bnsymb, pub::bxmol, pub::brspec, pub::bsspv, pub::bireac, pub::brreac, pub::bnreac,
        pub::bireas, pub::brreas, pub::liqdata, bnele, bxmolw, bxmolp, bsspec, bfsout, bnphot, bnumph, bapho, bnbrut,
        bstobr, bnums, bord, babru, btbru, bebru);
  // States kept between calls.
  renew(run_plan(), modgri_state(), output_state(), surface_state(), pub::exint_state(), pub::bdfdae_state(), pub::nlsol1_state(),
        pub::iterative_state(), pub::root_state(), pub::time_monitor(), btemp, bwtemp);
}

}  // namespace tavrun
