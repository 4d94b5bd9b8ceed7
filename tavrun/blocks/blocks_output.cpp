// The one instance of each output block.
#include "blocks/blocks_output.hpp"

namespace tavrun {

Bnumo bnumo;
Outw1 outw1;

}  // namespace tavrun
