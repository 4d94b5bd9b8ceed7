// Local chemical source function: the gas-phase reactor at constant enthalpy and pressure, or
// the surface species next to a frozen gas state.
#include <algorithm>
#include <array>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_analysis.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_residual.hpp"
#include "blocks/run_plan.hpp"
#include "physchem/blocks.hpp"
#include "physchem/rates.hpp"
#include "physchem/surface.hpp"
#include "physchem/thermo.hpp"
#include "recio/unit_numbers.hpp"
#include "analysis/smfres.hpp"

namespace tavrun {

namespace {

// Works on psi = (h, p, w_i/M_i) and returns its time derivative in f. trassp turns the state into
// temperature, density and concentrations, which calmec then needs for the rates, so their order
// is fixed. n may be at most MNSPE + 2, the room of the local copy.
void gas_source(int n, const double* psi, double* f, const double* rpar, const int* ipar, int& ifail) {
  const int nspec = ipar[kIparNspec - 1];
  // Concentrations with room for the third bodies that the rate routine appends.
  std::array<double, pub::kNameRoom> c{};
  // Kept at one element or more, so that data() is a usable address for a mechanism without gas
  // reactions.
  std::vector<double> rr(static_cast<std::size_t>(std::max(pub::bnreac.nreacg, 1)));
  std::array<double, MNSPE + 2> state{};
  std::copy(psi, psi + n, state.begin());
  double t = 0.0, ctot = 0.0, rho = 0.0, h = 0.0, p = 0.0;
  int ierr = 0;
  double* sp = pub::bsspv.spdat.data();
  pub::trassp(1, n, state.data(), nspec, t, ctot, c.data(), rho, h, p, sp, ierr, 0, nullptr, 1, nullptr, nullptr);
  // A positive status ends the evaluation before f is written, so f holds no result when ifail
  // comes back as 1.
  if (ierr > 0) {
    ifail = 1;
    return;
  }
  auto& ir = pub::bireac;
  auto& rv = pub::brreac;
  auto iv = [&ir](int k) { return &ir.ireac[static_cast<std::size_t>(k - 1)]; };
  auto dv = [&rv](int k) { return &rv.rreac[static_cast<std::size_t>(k - 1)]; };
  const int nmult = bsens(Bsens::kNmult);
  const int k = bsens(Bsens::kMultStart);
  // Without rate multipliers both pointers are null. Otherwise k is a 1-based position in rpar, so
  // k = 1 points at rpar[0].
  const int* imult = nmult > 0 ? bsens.at(8 + k) : nullptr;
  const double* fmult = nmult > 0 ? rpar + (k - 1) : nullptr;
  // omega is the species part of f itself: calmec writes its rates there, and the loop at the end
  // rescales them in place.
  double* omega = f + 2;
  pub::calmec(nspec, pub::bnreac.nreacg, pub::bnreac.ntb, pub::bnreac.nrp, iv(ir.kspe), iv(ir.kptr), dv(rv.ka),
              dv(rv.kb), dv(rv.ke), dv(rv.kp4), dv(rv.kp5), dv(rv.kp6), iv(ir.ktype), dv(rv.keff), ctot, c.data(), t,
              omega, nmult, imult, fmult, static_cast<int>(rr.size()), rr.data(), units::kListing, ifail, dv(rv.kai), dv(rv.kbi),
              dv(rv.kei), dv(rv.kt3), dv(rv.kt1), dv(rv.kt2), dv(rv.kalf), dv(rv.kfc), sp + nspec, sp + 15 * nspec);
  f[0] = 0.0;
  f[1] = 0.0;
  // Rates per volume divided by the density become rates of w_i/M_i, the variables of psi; 3.0 at
  // rho = 1.5 gives 2.0.
  for (int i = 0; i < nspec; ++i) omega[i] /= rho;
}

// psi holds the surface species only. Temperature and gas concentrations are read from bevas, so
// the caller must store them there before the first call, as tqrevs does. ifail stays 0 here.
void surface_source(const double* psi, double* f, const double* rpar, const int* ipar, int& ifail) {
  ifail = 0;
  const int nspec = ipar[kIparNspec - 1];
  const int nss = std::max(ipar[kIparNsi - 1], ipar[kIparNso - 1]);
  const int nsr = pub::bnreac.nreacs;
  const auto room = static_cast<std::size_t>(nspec + nss);
  // rates, cc, k and outg are work space dropped on return; only f reaches the caller.
  std::vector<double> rates(room), cc(room), k(static_cast<std::size_t>(std::max(nsr, 1))),
      outg(static_cast<std::size_t>(nspec));
  const auto& is = pub::bireas;
  const auto& rs = pub::brreas;
  auto iv = [&is](int at) { return is.ireas.data() + (at - 1); };  // &IREAS(at)
  auto rv = [&rs](int at) { return rs.rreas.data() + (at - 1); };  // &RREAS(at)
  pub::calsme(nsr, nspec, pub::bxmol.xmol.data(), nss, bevas(Bevas::kT), initw(Initw::kSite), psi,
              bevas.at(Bevas::c(1)), rates.data(), cc.data(), k.data(), outg.data(), f, rv(rs.ksa), rv(rs.ksb),
              rv(rs.kse), rv(rs.ksord), rv(rs.ksecv), pub::bnreac.nrps, iv(is.ksptr), iv(is.ksspe), iv(is.ksstk),
              iv(is.kscov), iv(is.kscsp), bsens(Bsens::kChosen), bsens.at(Bsens::kReaction), rpar,
              analysis_pass().print_word());
}

}  // namespace

// The eigen routines receive this function as a pointer, so the choice of reactor cannot be an
// argument: binfev(1) makes it and must be set beforehand. The surface branch ignores n and takes
// its counts from ipar.
void smfres(int n, double /*t*/, const double* psi, double* f, const double* rpar, const int* ipar, int& ifail) {
  ifail = 0;
  if (binfev(1) == 0) {
    gas_source(n, psi, f, rpar, ipar, ifail);
  } else {
    surface_source(psi, f, rpar, ipar, ifail);
  }
}

}  // namespace tavrun
