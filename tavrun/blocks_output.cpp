// The one instance of each output block.
#include "blocks_output.hpp"

namespace tavrun {

Words<int, 1> bnumo;
Words<double, 8 + MNSPE> outw1;

}  // namespace tavrun
