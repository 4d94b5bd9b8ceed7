// The one instance of each block of the gas-phase residual.
#include "blocks/blocks_residual.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace tavrun {

Bsave bsave;
Btemp btemp;
Bwtemp bwtemp;
std::vector<double> bsred;
Bbgg bbgg;
Words<double, 2 * MNPDE> bbova;
Words<int, 1> binfev;
Words<int, 1> bnman;
Words<double, 1> brelax;

// Without reduction room is 0, which leaves qw, dm, dxdy, rred and proj empty; the other arrays
// keep their full length.
void PointData::resize(int nspec, int npde, int nc, bool reduced) {
  const auto ns = static_cast<std::size_t>(nspec);
  const auto nv = static_cast<std::size_t>(npde);
  const std::size_t room = reduced ? 1 : 0;
  for (auto* v : {&w, &x, &ddf, &dtf, &hi, &cpi, &rate, &dt, &v1}) v->assign(ns, 0.0);
  c.assign(static_cast<std::size_t>(nc), 0.0);
  dtdy.assign(nv, 0.0);
  qw.assign(room * ns, 0.0);
  dm.assign(room * ns * ns, 0.0);
  dxdy.assign(room * ns * nv, 0.0);
  rred.assign(room * nv, 0.0);
  proj.assign(room * nv * (ns + 2), 0.0);
  fitw.assign(ns + 1, 0.0);
  fit_valid = false;
}

void PointData::swap(PointData& o) noexcept { std::swap(*this, o); }

// A change of shape drops all entries, because the loop at the end shapes only the newly added
// ones.
void Bsave::size(int nspec_, int npde_, int nc_, int entries, bool reduced_) {
  if (nspec_ != nspec || npde_ != npde || nc_ != nc || reduced_ != reduced) {
    nspec = nspec_;
    npde = npde_;
    nc = nc_;
    reduced = reduced_;
    entry.clear();
  }
  const std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(entries), MNGRI + 1);
  if (entry.size() >= n) return;
  // Grown with room to spare, so that a grid growing point by point moves the cache rarely.
  const std::size_t from = entry.size();
  // With 400 entries and n = 401 the size becomes 500.
  entry.resize(std::max(n, from + from / 4));
  for (std::size_t i = from; i < entry.size(); ++i) entry[i].resize(nspec, npde, nc, reduced);
}

// The index gets at least twice as many positions as there are slots, so it stays at most half
// full and a probe meets an empty position: 1500 slots take 12 bits, 4096 positions. Growth may
// move the entries, which ends pointers from find or at.
void Btemp::room(int ngrid) {
  const int need = std::max(kMinSlots, 2 * (ngrid + 1));
  if (need <= slots) return;
  slots = need;
  position_bits = 11;
  while ((1 << position_bits) < 2 * slots) ++position_bits;
  // The index is built anew at the next entry; the entries keep their places.
  index.clear();
  used = 0;
  entry.reserve(static_cast<std::size_t>(slots));
}

// Gives the position of the pair, or the first empty one on its path, where at enters it. The
// index must already have its size. Comparing bits keeps 0.0 and -0.0 apart and lets a NaN match
// itself.
std::size_t Btemp::probe(double t, double p) const {
  const auto tb = std::bit_cast<std::uint64_t>(t);
  const auto pb = std::bit_cast<std::uint64_t>(p);
  const std::size_t mask = index.size() - 1;
  // Fibonacci hashing of the bit patterns: the top bits of the product.
  const std::uint64_t key = (tb ^ (pb >> 7)) * 0x9e3779b97f4a7c15ULL;
  std::size_t k = static_cast<std::size_t>(key >> (64 - position_bits));
  for (; index[k] != 0; k = (k + 1) & mask) {
    const Entry& e = entry[static_cast<std::size_t>(index[k] - 1)];
    if (std::bit_cast<std::uint64_t>(e.t) == tb && std::bit_cast<std::uint64_t>(e.p) == pb) return k;
  }
  return k;
}

const Btemp::Entry* Btemp::find(double t, double p) const {
  if (index.empty()) return nullptr;
  const int at = index[probe(t, p)];
  return at != 0 ? &entry[static_cast<std::size_t>(at - 1)] : nullptr;
}

Btemp::Entry& Btemp::at(double t, double p) {
  if (index.empty()) {
    index.assign(std::size_t{1} << position_bits, 0);
    entry.reserve(static_cast<std::size_t>(slots));  // entries never move
  }
  std::size_t k = probe(t, p);
  if (index[k] != 0) return entry[static_cast<std::size_t>(index[k] - 1)];
  // A full table is emptied as a whole and its entries are overwritten from the first on, so
  // references handed out earlier then see other pairs. The old k belonged to the full index,
  // hence the second probe.
  if (used == slots) {
    std::fill(index.begin(), index.end(), 0);
    used = 0;
    k = probe(t, p);
  }
  if (static_cast<std::size_t>(used) == entry.size()) entry.emplace_back();
  index[k] = ++used;
  Entry& e = entry[static_cast<std::size_t>(used - 1)];
  e.t = t;
  e.p = p;
  // A reused entry still holds results of its former pair, so both flags are cleared.
  e.has_rates = e.has_fits = false;
  return e;
}

}  // namespace tavrun
