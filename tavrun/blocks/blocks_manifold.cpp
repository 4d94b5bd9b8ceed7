/*
 * Defines the storage of the manifold table and gives its arrays their zeroed room, sized by the
 * fixed capacities and not by the table read.
 */
#include "blocks/blocks_manifold.hpp"

namespace tavrun {

Newta1 newta1;
Newta2 newta2;
Words<double, kLcmat> bcmat;
Words<double, kLcvm> bcvm;
Words<double, kLprv> bprv;
Words<double, kLprvp> bprvp;
Words<int, 1> bnsr;
Bchis bchis;
Table<double, kMaxCoef, kMaxComp> bcvb;

void Newta2::allocate() {
  const auto cells = static_cast<std::size_t>(MNCELL), verts = static_cast<std::size_t>(MNVERT);
  icellc.assign(MNDIM * cells, 0);
  icellv.assign(8 * cells, 0);
  ivertc.assign(MNDIM * verts, 0);
  ivflag.assign(verts, 0);
  prop.assign(static_cast<std::size_t>(MNPROP) * verts, 0.0);
  // kSide is 115, which makes 1520875 lattice points.
  igrid.assign(static_cast<std::size_t>(kSide) * kSide * kSide, 0);
}

}  // namespace tavrun
