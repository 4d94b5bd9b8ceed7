// The one instance of each layout block.
#include "blocks_layout.hpp"

namespace tavrun {

Bpsym bpsym;
Words<int, MNPDE> vardef;
Words<double, 7 * MNGRI> banal;

}  // namespace tavrun
