// The one instance of each block of the gas-phase residual.
#include "blocks_residual.hpp"

#include <utility>

namespace tavrun {

Bsave bsave;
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

}  // namespace tavrun
