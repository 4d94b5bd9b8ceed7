// The one instance of each driver block.
#include "blocks/blocks_driver.hpp"

namespace tavrun {

Bparm bparm;
Bwork bwork;
Balg balg;
std::vector<double> bsalg;

}  // namespace tavrun
