// The one instance of each grid adaptation block.
#include "blocks/blocks_grid.hpp"

namespace tavrun {

Bindrg bindrg;

}  // namespace tavrun
