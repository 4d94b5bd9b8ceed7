// The one instance of each solver data block, and their reset.
#include "blocks.hpp"

#include <memory>

#include "blocks_analysis.hpp"
#include "blocks_grid.hpp"
#include "blocks_layout.hpp"
#include "blocks_manifold.hpp"
#include "blocks_output.hpp"
#include "blocks_residual.hpp"
#include "integrators/bdfdae.hpp"
#include "integrators/exint.hpp"
#include "linalg/linsol.hpp"
#include "modgri.hpp"
#include "nonlin/monitor.hpp"
#include "nonlin/nlsol1.hpp"
#include "tqrout.hpp"
#include "tqrpde.hpp"
#include "nonlin/pcont.hpp"

namespace tavrun {

Btime btime;
Bint bint;
Bfix bfix;
Btest btest;
Words<int, 1> bmsgf;
Bsens bsens;
Bgrid bgrid;
Bart bart;
Laser laser;
Btprof btprof;
Locs locs;
Locsp locsp;
Mesh mesh;
Meshp meshp;
int bnele = 0;
Words<double, 200> bxmolw;
Words<double, MNSPEP> bxmolp;
Bsspec bsspec;
Bfsout bfsout;
Boco boco;
Init init1;
Init init2;
Initw initw;
Bnreacs bnreacs;
Words<double, 9> parrad;
Catgeo catgeo;
Balpha balpha;
Stream bfuel;
Stream bair;
Bocop bocop;
Parin parin;
int bnphot = 0;
Table<int, MNPHO, 4> bnumph;
Words<double, MNPHO> bapho;
int bnbrut = 0;
Table<double, MNCRE, 6> bstobr;
Table<int, MNCRE, 6> bnums;
Table<double, MNCRE, 6> bord;
Words<double, MNCRE> babru;
Words<double, MNCRE> btbru;
Words<double, MNCRE> bebru;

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
  renew(newta1, newta2, bcmat, bcvm, bprv, bprvp, bnsr);
  // Species, mechanism, photochemical and complex reactions.
  renew(pub::binfo, pub::bnsymb, pub::bxmol, pub::brspec, pub::bsspv, pub::bireac, pub::brreac, pub::bnreac,
        pub::bireas, pub::brreas, pub::liqdata, bnele, bxmolw, bxmolp, bsspec, bfsout, bnphot, bnumph, bapho, bnbrut,
        bstobr, bnums, bord, babru, btbru, bebru);
  // States kept between calls.
  renew(modgri_state(), output_state(), surface_state(), pub::exint_state(), pub::bdfdae_state(), pub::nlsol1_state(),
        pub::iterative_state(), pub::root_state(), pub::time_monitor(), btemp);
}

}  // namespace tavrun
