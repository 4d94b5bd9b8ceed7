// The one instance of each grid adaptation block.
#include "blocks_grid.hpp"

namespace tavrun {

Words<int, 2> bindrg;

}  // namespace tavrun
