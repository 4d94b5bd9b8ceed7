// Sizes of the equation system and the controls of the two time integrators.
#include "start/setpar.hpp"

#include <algorithm>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "equations/tqrpde.hpp"
#include "integrators/bdfdae.hpp"
#include "integrators/exint.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

// Sizes the whole equation system and loads the control words of the two time integrators. setpar
// derives the vector lengths, the B entry counts and, through band_widths, the band widths; setlim
// and setdas then take ml and mu together with the tolerances in bint and write them in the form
// their integrator reads. The mode argument separates the first call from the call after a regrid
// and from the small re-arming call. The band widths depend on the variables per point and the
// surface unknowns, not on the number of points, so a regrid can keep them.
void band_widths(int npdei, int npdep, int nsi, int nso, int& ml, int& mu) {
  ml = npdei - 1 + std::max({2 * npdep, npdei, nsi});
  mu = npdei - 1 + std::max({2 * npdep, npdei, nso});
  // The surface rows of a droplet take the evaporation flux, which the face between the first
  // two gas points gives: the band reaches to the end of the second gas point.
  if (npdep > 0) mu = std::max(mu, npdep - 1 + nsi + 2 * npdei);
}

void setpar(int mode, int npdei, int npdep, int ngrid, int ngridp, int nspec, int& neqg, int nsi, int nso, int& neqp,
            int nspecp, int& neq, int& ngridin, int ndifg, int bflag, int ndifp, int& ml, int& mu,
            std::span<const int> info, const CounterflowCells& cells, int* ipar, int& nzc, int& nzv) {
  auto INFO = [&](int k) { return info[static_cast<std::size_t>(k - 1)]; };
  auto IPAR = [&](int k) -> int& { return ipar[k - 1]; };
  // Without the cyclic option the two end points are left out, so 100 points give 98; a cyclic
  // grid counts all 100. Both entry counts at the end of setpar build on this number.
  ngridin = INFO(Binfo::kCyclic) != pub::kOff ? ngrid : ngrid - 2;
  neqg = npdei * ngrid;
  neqp = npdep * ngridp;
  neq = neqp + neqg + nsi + nso;
  // A call with mode 1 leaves these four ipar words, ml and mu as they were, so a call with mode 0
  // must have gone before it.
  if (mode == 0) {
    IPAR(kIparNpdei) = npdei;
    IPAR(kIparNspec) = nspec;
    IPAR(kIparNsi) = nsi;
    IPAR(kIparNso) = nso;
    band_widths(npdei, npdep, nsi, nso, ml, mu);
  }
  IPAR(kIparNgrid) = ngrid;
  IPAR(kIparNeqg) = neqg;
  IPAR(kIparNeq) = neq;
  IPAR(kIparNeqp) = neqp;
  IPAR(kIparNgridp) = ngridp;
  IPAR(kIparNpdep) = npdep;
  IPAR(kIparNspecp) = nspecp;

  // The two end points of the droplet carry none of these entries. Without droplet points ndifp
  // has to be 0, or the first term would be negative.
  nzc = (ngridp - 2) * ndifp + ngridin * ndifg;
  // Unknowns on one side are enough to add both counts; a side without surface unknowns adds 0
  // through its own count.
  if (boundary_kind(info, Binfo::kWInner).unknowns || boundary_kind(info, Binfo::kWOuter).unknowns) nzc += nsi + nso;
  if (INFO(Binfo::kRelax) == pub::kOn) nzc += nspec;
  // A differential inner temperature and the relaxation share one entry, so having both still adds
  // 1.
  if (boundary_kind(info, Binfo::kTInner).differential || INFO(Binfo::kRelax) == pub::kOn) nzc += 1;
  if (INFO(Binfo::kFlow) == pub::flow::kDroplet) nzc += 1;
  if (cells.eigenvalue_follows) nzc += kOuterEigenvalueEntries;
  // An end with species and energy cells adds nspec + 1 entries, 10 for 9 species.
  for (const EndCell& cell : cells.end) {
    if (cell.species) nzc += nspec;
    if (cell.energy) nzc += 1;
  }
  if (symmetry_cell_momentum(cells)) nzc += 1;
  nzv = ngridin * bflag;
}

void setlim(int mode, std::span<const int> info, int ml, int mu, int ngrid, int npdei, int neq, int* iopt, int nsens,
            int /*nsi*/, double* atol, int /*unused1*/, int /*unused2*/, int /*unused3*/, double& h, double& hmax) {
  auto INFO = [&](int k) { return info[static_cast<std::size_t>(k - 1)]; };
  using pub::ExintOpt;
  auto IOPT = [&](int k) -> int& { return iopt[k - 1]; };
  if (mode < 0 || mode > 2) {
    recio::write_list(units::kListing, " wrong option for setlim");
    recio::stop(recio::kExitFault);
  }
  const int print = INFO(Binfo::kOutput) == pub::output::kIntegrator ? 4 : 0;
  if (mode == 2) {
    IOPT(ExintOpt::kPrint) = print;
    return;
  }
  // After a regrid the old words stay, and the code below rewrites just those it names.
  if (mode == 0) std::fill(iopt, iopt + pub::kExintOptLen, 0);
  if (INFO(Binfo::kIntegrator) == pub::integrator::kBand) {
    IOPT(ExintOpt::kMatrixType) = 1;
    IOPT(ExintOpt::kMl) = ml;
    IOPT(ExintOpt::kMu) = mu;
  } else if (INFO(Binfo::kIntegrator) == pub::integrator::kBlockTridiagonal) {
    IOPT(ExintOpt::kMatrixType) = 2;
    IOPT(ExintOpt::kNd0) = npdei;
    IOPT(ExintOpt::kNd1) = ngrid;
  }
  // This block has to follow the choice by integrator, because a cyclic grid replaces the matrix
  // type set there, whichever integrator was chosen.
  if (INFO(Binfo::kCyclic) != pub::kOff) {
    IOPT(ExintOpt::kMatrixType) = 5;
    IOPT(ExintOpt::kNd0) = npdei;
    IOPT(ExintOpt::kNd1) = ngrid;
  }
  IOPT(ExintOpt::kPrint) = print;
  IOPT(ExintOpt::kNpar) = nsens;

  atol[0] = bint(Bint::kAtol);
  const int ku = locs(Locs::kU), kt = locs(Locs::kT);
  if (ku != 0 || INFO(Binfo::kEnergy) >= pub::energy::kEnthalpy) {
    IOPT(ExintOpt::kAtolVector) = 1;
    // In the vector form atol needs room for neq values. The common tolerance goes in first, and
    // the loop then replaces single entries, so the order matters.
    std::fill(atol, atol + neq, bint(Bint::kAtol));
    // Velocities and enthalpies of the gas block have tolerances of their own.
    const int start = locs(Locs::kGas) - 1;
    for (int m = 0; m < ngrid; ++m) {
      const int base = start + m * npdei;
      // With the gas block starting at word 1, npdei 12 and ku 4, the third point (m = 2) has base
      // 24 and the velocity sits in atol[27]. The test against neq keeps the write inside the
      // vector.
      if (ku != 0 && base + ku <= neq)
        atol[base + ku - 1] =
            INFO(Binfo::kFlow) == pub::flow::kCounterflow || INFO(Binfo::kFlow) == pub::flow::kRotatingPlate ? 1.0
                                                                                                              : 0.001;
      if (INFO(Binfo::kEnergy) >= pub::energy::kEnthalpy && base + kt <= neq) atol[base + kt - 1] = 1000.0;
    }
  }
  if (mode == 0) {
    h = bint(Bint::kStep);
    hmax = 1.0e10;
  }
}

void setdas(int mode, std::span<const int> /*info*/, int ml, int mu, int* dinfo, int& npars, double& atol, double& rtol,
            double& rtols, double& atols, int* iw50, double* rw50) {
  if (mode < 0 || mode > 2) {
    recio::write_list(units::kListing, " wrong option for setdas");
    recio::stop(recio::kExitFault);
  }
  using W = pub::BdfdaeInfo;
  auto word = [dinfo](int k) -> int& { return dinfo[k - 1]; };
  if (mode == 2) {
    word(W::kContinue) = W::kLaterCall;
    return;
  }
  // The clearing comes first because the words set below are switched on over zeros.
  std::fill(dinfo, dinfo + pub::kBdfdaeInfoLen, 0);
  npars = 0;
  std::fill(iw50, iw50 + 50, 0);
  std::fill(rw50, rw50 + 50, 0.0);
  word(W::kOneStep) = pub::kOn;
  word(W::kBanded) = pub::kOn;
  word(W::kNonNegative) = pub::kOff;
  iw50[0] = ml;  // IWORK(1), IWORK(2): the band widths
  iw50[1] = mu;
  // A step of 0 leaves both the switch and the step word at 0, so no first step is prescribed.
  if (bint(Bint::kStep) != 0.0) {
    word(W::kH0) = pub::kOn;
    rw50[2] = bint(Bint::kStep);  // RWORK(3): the first step
  }
  atol = bint(Bint::kAtol);
  rtol = bint(Bint::kRtol);
  // The second pair of tolerances is ten times looser: an rtol of 1e-4 gives an rtols of 1e-3.
  rtols = 10.0 * rtol;
  atols = 10.0 * atol;
  if (mode == 1) {
    word(W::kH0) = pub::kOn;
    bint(Bint::kStep) = bint(Bint::kRstep);
  }
}

// The empty bodies fill a place in an argument list and leave dfdy and dfdx as passed. The two
// overloads differ in their parameter lists, so the type of the callback chooses between them.
void jac(int /*n*/, int /*ldj*/, double /*t*/, const double* /*y*/, double* /*dfdy*/, double* /*rpar*/, int* /*ipar*/,
         int& /*ifcn*/, int* /*iwn*/) {}

void jac(int /*n*/, int /*m1*/, const double* /*x*/, double* /*dfdx*/, double* /*rpar*/, int* /*ipar*/,
         int& /*ifail*/) {}

}  // namespace tavrun
