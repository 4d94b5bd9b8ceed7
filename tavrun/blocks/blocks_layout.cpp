// The one instance of each layout block.
#include "blocks/blocks_layout.hpp"

namespace tavrun {

Bpsym bpsym;
Words<int, MNPDE> vardef;
Banal banal;

}  // namespace tavrun
