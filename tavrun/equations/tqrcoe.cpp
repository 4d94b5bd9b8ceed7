// Properties and production rates at one gas grid point.
#include "equations/tqrcoe.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/run_plan.hpp"
#include "linalg/vecutil.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "physchem/rates.hpp"
#include "physchem/transport.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "equations/mechanism_rates.hpp"
#include "equations/redpri.hpp"
#include "blocks/tqrend.hpp"
#include "equations/tqrter.hpp"
#include "equations/zqksub.hpp"

namespace tavrun {

namespace {

// Room of the concentration vector that the gas-phase residual hands to getpri.
constexpr int kLdc = 205;
// Work space of difma.
constexpr int kLwork = 600;

// For a thread that evaluates beside others: a complete entry of (t, p) in the tables it may read.
const Btemp::Entry* read_entry(double t, double p, int model, int nspec) {
  if (tls_read_tables == nullptr) return nullptr;
  for (const Btemp* table : *tls_read_tables) {
    const Btemp::Entry* e = table->find(t, p);
    if (e != nullptr && e->has_fits && e->fits.model == model && e->fits.nspec == nspec && e->has_rates &&
        e->rates.nreac == pub::bnreac.nreacg)
      return e;
  }
  return nullptr;
}

}  // namespace

void tqrcoe(int npde, int nspec, int produ, int phorea, double soterm, const double* y, double& p,
            double& t, double& u, double& rho, double& vx, double& vy, double& vz, double* w, int& imax, double* x,
            double& xmol, double& ctot, double* c, double* rhod, double* dtn, double& lambda, double& mu, double& h,
            double* hi, double& cp, double* cpi, double* wdot, int lenw, int nred, int /*unused31*/,
            double* rate, int& nproj, double* proj, double* wv, double* sens, double* svec, double* dm, double* dt,
            double* v1, double* qw, double& dee, double& dep,
            double* dxdy, double* dtdy, const double* rpar, const int* /*ipar*/, int& ifail) {
  if (lenw < nspec * nspec) {
    recio::write_list(units::kListing, " WORK ARRAY IN TQRCOE TOO SMALL ");
    recio::stop(recio::kExitFault);
  }
  // Scratch of one evaluation (one per thread); every value used is written before it is read.
  thread_local std::array<double, MNSPE> rhoi;
  int istat = 0;
  const bool reduced = run_plan().residual.reduced && npde != locs(Locs::kNpdeg) + nspec;
  if (reduced) {
    // The state from the manifold table at the point's reduced coordinates.
    if (vardef(locs(Locs::kT)) != 1 || vardef(locs(Locs::kSpecies)) != 0) {
      recio::write_list(units::kListing, " variables not suitable for reduced chemistry ");
      refuse_combination("REDUCED CHEMISTRY NEEDS THE ENTHALPY AS ENERGY VARIABLE (Energy 2)",
                         {{pub::option::kReduced, binfo(Binfo::kReduced)}, {pub::option::kEnergy, binfo(Binfo::kEnergy)}});
    }
    thread_local std::array<double, MNPDE> yr;
    thread_local std::array<double, MNSPE + 2> wr;
    std::copy_n(y, npde, yr.data());
    double pp = 0.0;
    redpri(1, nred, nspec, yr.data(), p, pp, t, u, vx, vy, vz, rho, rhoi.data(), w, x, xmol, ctot, c, cp, cpi, h, hi,
           rate, nproj, proj, 1, dxdy, dtdy, wv != nullptr ? wv : wr.data(), sens, svec, istat);
    if (istat != 0 || !(t > 0.0) || !std::isfinite(t)) {
      ifail = 9;
      return;
    }
  } else {
    // Primitive variables.
    double pp = 0.0;
    // Mole-fraction derivatives serve the flux products of reduced chemistry only.
    getpri(npde, nspec, kLdc, y, p, pp, t, u, vx, vy, vz, rho, rhoi.data(), w, x, xmol, ctot, c, cp, cpi, h, hi, 1,
           run_plan().residual.reduced ? dxdy : nullptr, dtdy, istat);
    // A state without a positive temperature, or whose temperature iteration failed, cannot be
    // evaluated.
    if (!(t > 0.0) || !std::isfinite(t) || (vardef(locs(Locs::kT)) != 0 && istat != 0)) {
      ifail = 9;
      return;
    }
  }

  // Transport; a reduced point takes it from its reconstructed state, so that the fluxes of
  // the reduced equations combine the diffusion matrix with d(X, T)/d(coordinates).
  thread_local std::array<double, kLwork> work;
  int ierr = 0;
  const auto& rs = pub::brspec;
  const int model = run_plan().residual.transport;
  // The species values of this temperature and pressure, computed once for all evaluations at them.
  thread_local Btemp::Entry scratch;
  scratch.has_fits = scratch.has_rates = false;
  const Btemp::Entry* shared = keep_temperature_table ? read_entry(t, p, model, nspec) : nullptr;
  Btemp::Entry& tp = keep_temperature_table && shared == nullptr ? point_table().at(t, p) : scratch;
  if (shared == nullptr && (!tp.has_fits || tp.fits.model != model || tp.fits.nspec != nspec)) {
    pub::trafit(model, nspec, t, p, rs.rspec.data(), rs.iepsk, rs.ieta, rs.ixlam, rs.idif, pub::bxmol.xmol.data(),
                tp.fits);
    tp.has_fits = true;
  }
  pub::difmaf(model, nspec, t, rho, w, x, xmol, cp, hi, lambda, mu, dm, dt, v1, qw, dee, dep, kLwork, work.data(),
              ierr, pub::bxmol.xmol.data(), shared != nullptr ? shared->fits : tp.fits);
  if (ierr != 0 || !std::isfinite(lambda) || !std::isfinite(mu)) {
    ifail = 9;
    return;
  }
  const double rhov = rho;
  for (int i = 0; i < nspec; ++i) {
    rhod[i] = rhov * work[static_cast<std::size_t>(i)];
    dtn[i] = -dt[i];
  }

  // Chemistry; a reduced point takes its source terms from the table.
  if (produ != 0 && !reduced) {
    thread_local std::array<double, MNSPE> dc;
    thread_local std::vector<double> rr;
    if (rr.size() < reaction_room()) rr.resize(reaction_room());
    if (shared != nullptr) {
      mechanism_rates(nspec, ctot, c, t, rpar, dc.data(), rr.data(), shared->rates);
    } else {
      mechanism_rates(nspec, ctot, c, t, rpar, dc.data(), rr.data(), &tp);
    }
    if (analysis_pass().mechanism) {
      recio::write(units::kMechData, "('>MOLAR RATES (SI) RATE(I),I=1,NSPEC')");
      recio::write(units::kMechData, "(7(E10.3,1X))",
                   std::span<const double>(dc.data(), static_cast<std::size_t>(nspec)));
      recio::write(units::kMechData, "('>MOLAR RATES (SI) RATE(I),I=1,NGREAC')");
      recio::write(units::kMechData, "(7(E10.3,1X))",
                   std::span<const double>(rr.data(), static_cast<std::size_t>(pub::bnreac.nreacg)));
    }
    const double* xm = pub::bxmol.xmol.data();
    for (int i = 0; i < nspec; ++i) wdot[i] = xm[i] * dc[static_cast<std::size_t>(i)];
    // Photochemical reactions driven by the source intensity.
    if (phorea != 0 && bnphot > 0) {
      std::array<double, MNSPE> wp{};
      int iflag = 0;
      tqrpho(nspec, ctot, c, soterm, wp.data(), iflag);
      for (int i = 0; i < nspec; ++i) wdot[i] += wp[static_cast<std::size_t>(i)];
    }
  }

  imax = pub::idmax(nspec, w, 1);
}

}  // namespace tavrun
