// The one instance of each data block.
#include "physchem/blocks.hpp"

namespace pub {

Bnsymb bnsymb;
Bxmol bxmol;
Brspec brspec;
Bsspv bsspv;
Bireac bireac;
Brreac brreac;
Bnreac bnreac;
Bireas bireas;
Brreas brreas;
Liqdata liqdata;

}  // namespace pub
