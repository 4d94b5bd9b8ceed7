// The one instance of each layout block.
#include "blocks/blocks_layout.hpp"

#include "physchem/blocks.hpp"

namespace tavrun {

Bpsym bpsym;
Words<int, MNPDE> vardef;
Banal banal;

namespace {
constexpr int kDropletNames = 8;  // bpsym: droplet-interior variable i at entry 8 + i
}  // namespace

const std::string& gas_variable(int k) {
  const int npdeg = locs(Locs::kNpdeg);
  return k <= npdeg ? bpsym(k) : pub::bnsymb(k - npdeg);
}

const std::string& droplet_variable(int k) {
  const int npdegp = locsp(Locsp::kNpdegp);
  return k <= npdegp ? bpsym(kDropletNames + k) : pub::bnsymb(pub::Bnsymb::kDroplet - 1 + k - npdegp);
}

}  // namespace tavrun
