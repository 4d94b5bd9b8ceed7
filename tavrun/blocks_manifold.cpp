/*
 * Gives the shared blocks declared in the header their one definition.
 */
#include "blocks_manifold.hpp"

namespace tavrun {

Newta1 newta1;
Newta2 newta2;
Words<double, kLcmat> bcmat;
Words<double, kLcvm> bcvm;
Words<double, kLprv> bprv;
Words<double, kLprvp> bprvp;
Words<int, 1> bnsr;

}  // namespace tavrun
