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

void PointData::swap(PointData& o) noexcept { std::swap(*this, o); }

void Bsave::size(int nspec_, int npde_, int nc_) {
  if (nspec_ == nspec && npde_ == npde && nc_ == nc && !entry.empty()) return;
  nspec = nspec_;
  npde = npde_;
  nc = nc_;
  entry.assign(static_cast<std::size_t>(MNGRI + 1), PointData{});
  for (auto& e : entry) e.resize(nspec, npde, nc);
}

Btemp::Entry& Btemp::at(double t, double p) {
  if (index.empty()) {
    index.assign(std::size_t{1} << kPositionBits, 0);
    entry.reserve(kSlots);  // entries never move
  }
  const auto tb = std::bit_cast<std::uint64_t>(t);
  const auto pb = std::bit_cast<std::uint64_t>(p);
  const std::size_t mask = index.size() - 1;
  // Fibonacci hashing of the bit patterns: the top bits of the product.
  const std::uint64_t key = (tb ^ (pb >> 7)) * 0x9e3779b97f4a7c15ULL;
  auto first = [&] { return static_cast<std::size_t>(key >> (64 - kPositionBits)); };
  std::size_t k = first();
  for (; index[k] != 0; k = (k + 1) & mask) {
    Entry& e = entry[static_cast<std::size_t>(index[k] - 1)];
    if (std::bit_cast<std::uint64_t>(e.t) == tb && std::bit_cast<std::uint64_t>(e.p) == pb) return e;
  }
  if (used == kSlots) {
    std::fill(index.begin(), index.end(), 0);
    used = 0;
    k = first();
  }
  if (static_cast<std::size_t>(used) == entry.size()) entry.emplace_back();
  index[k] = ++used;
  Entry& e = entry[static_cast<std::size_t>(used - 1)];
  e.t = t;
  e.p = p;
  e.has_rates = e.has_fits = false;
  return e;
}

}  // namespace tavrun
