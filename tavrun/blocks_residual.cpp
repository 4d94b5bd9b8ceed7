// The one instance of each block of the gas-phase residual.
#include "blocks_residual.hpp"

#include <bit>
#include <utility>

namespace tavrun {

Bsave bsave;
Btemp btemp;
std::vector<double> bsred;
Bbgg bbgg;
Words<double, 2 * MNPDE> bbova;
Words<int, 1> binfev;
Words<int, 1> bnman;
Words<double, 1> brelax;

// The arrays are zeroed even at unchanged sizes, so no value cached before survives the call.
void PointData::resize(int nspec, int npde, int nc) {
  const auto ns = static_cast<std::size_t>(nspec);
  for (auto* v : {&w, &x, &ddf, &dtf, &hi, &cpi, &rate, &dt, &v1, &qw}) v->assign(ns, 0.0);
  c.assign(static_cast<std::size_t>(nc), 0.0);
  dm.assign(ns * ns, 0.0);
  dxdy.assign(ns * static_cast<std::size_t>(npde), 0.0);
  dtdy.assign(static_cast<std::size_t>(npde), 0.0);
  rred.assign(static_cast<std::size_t>(npde), 0.0);
  proj.assign(static_cast<std::size_t>(npde) * (ns + 2), 0.0);
}

// The qualified call takes the standard library's exchange; an unqualified swap would find this
// member.
void PointData::swap(PointData& o) noexcept { std::swap(*this, o); }

void Bsave::size(int nspec_, int npde_, int nc_) {
  // At unchanged sizes the entries keep their cached values; a change of any size drops them all.
  if (nspec_ == nspec && npde_ == npde && nc_ == nc && !entry.empty()) return;
  nspec = nspec_;
  npde = npde_;
  nc = nc_;
  entry.assign(static_cast<std::size_t>(MNGRI + 1), PointData{});
  for (auto& e : entry) e.resize(nspec, npde, nc);
}

// Looks (t, p) up by exact bit patterns, so values differing in the last bit count as different.
// An entry new to its (t, p) comes back with both flags false.
Btemp::Entry& Btemp::at(double t, double p) {
  const auto tb = std::bit_cast<std::uint64_t>(t);
  const auto pb = std::bit_cast<std::uint64_t>(p);
  const std::uint64_t key = tb ^ (pb * 0x9e3779b97f4a7c15ULL);
  if (auto it = slot.find(key); it != slot.end()) {
    Entry& e = entry[static_cast<std::size_t>(it->second)];
    if (std::bit_cast<std::uint64_t>(e.t) == tb && std::bit_cast<std::uint64_t>(e.p) == pb) return e;
    // Another (t, p) with the same key: the entry is taken over.
    e.t = t;
    e.p = p;
    e.has_rates = e.has_fits = false;
    return e;
  }
  // A full table drops only its index: the entries are handed out again from 0, so a reference
  // returned earlier may come to hold another (t, p).
  if (used == kSlots) {
    slot.clear();
    used = 0;
  }
  if (entry.capacity() == 0) entry.reserve(kSlots);  // entries never move
  if (static_cast<std::size_t>(used) == entry.size()) entry.emplace_back();
  slot.emplace(key, used);
  Entry& e = entry[static_cast<std::size_t>(used++)];
  e.t = t;
  e.p = p;
  e.has_rates = e.has_fits = false;
  return e;
}

}  // namespace tavrun
