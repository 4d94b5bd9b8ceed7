// The one instance of each block of the local analyses.
#include "blocks/blocks_analysis.hpp"

namespace tavrun {

Difka difka;
Bevas bevas;
Bane bane;
Kasta kasta;

}  // namespace tavrun
