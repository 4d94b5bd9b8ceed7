// Species and reaction rates of the gas mechanism at one state.
#include "equations/mechanism_rates.hpp"

#include <algorithm>
#include <cstddef>

#include "blocks/blocks.hpp"
#include "physchem/blocks.hpp"
#include "physchem/rates.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

// Molar species rates and reaction rates of the gas mechanism at concentrations c and t;
// c is extended by the third-body concentrations. The rate coefficients of t from `rates` when
// given (filled first when `fill`).
void mechanism_rates(int nspec, double ctot, double* c, double t, const double* rpar, double* dc, double* rr,
                     pub::RateCoefficients* fill, const pub::RateCoefficients* rates) {
  auto& ir = pub::bireac;
  auto& rv = pub::brreac;
  auto iv = [&ir](int k) { return &ir.ireac[static_cast<std::size_t>(k - 1)]; };
  auto dv = [&rv](int k) { return &rv.rreac[static_cast<std::size_t>(k - 1)]; };
  const double* sp = pub::bsspv.spdat.data();
  // Rate multipliers of the sensitivity analysis: count, reaction numbers, values.
  const int nmult = bsens(Bsens::kNmult);
  const int k = bsens(Bsens::kMultStart);
  const int* imult = nmult > 0 ? bsens.at(8 + k) : nullptr;
  const double* fmult = nmult > 0 ? rpar + (k - 1) : nullptr;
  const int nreac = pub::bnreac.nreacg;
  int ierr = 0;
  if (rates == nullptr) {
    pub::calmec(nspec, nreac, pub::bnreac.ntb, pub::bnreac.nrp, iv(ir.kspe), iv(ir.kptr), dv(rv.ka), dv(rv.kb),
                dv(rv.ke), dv(rv.kp4), dv(rv.kp5), dv(rv.kp6), iv(ir.ktype), dv(rv.keff), ctot, c, t, dc, nmult,
                imult, fmult, nreac, rr, units::kListing, ierr, dv(rv.kai), dv(rv.kbi), dv(rv.kei), dv(rv.kt3),
                dv(rv.kt1), dv(rv.kt2), dv(rv.kalf), dv(rv.kfc), sp + nspec, sp + 15 * nspec);
    return;
  }
  if (fill != nullptr) {
    pub::ratcof(nspec, nreac, iv(ir.ktype), dv(rv.ka), dv(rv.kb), dv(rv.ke), dv(rv.kp4), dv(rv.kp5), dv(rv.kp6),
                dv(rv.kai), dv(rv.kbi), dv(rv.kei), dv(rv.kt3), dv(rv.kt1), dv(rv.kt2), dv(rv.kalf), dv(rv.kfc),
                iv(ir.kspe), sp + nspec, sp + 15 * nspec, t, units::kListing, *fill);
  }
  pub::calmek(nspec, nreac, pub::bnreac.ntb, pub::bnreac.nrp, iv(ir.kspe), iv(ir.kptr), iv(ir.ktype), dv(rv.keff),
              ctot, c, dc, nmult, imult, fmult, nreac, rr, units::kListing, ierr, *rates);
}

}  // namespace

std::size_t reaction_room() { return static_cast<std::size_t>(std::max(pub::bnreac.nreacg, 1)); }

void mechanism_rates(int nspec, double ctot, double* c, double t, const double* rpar, double* dc, double* rr,
                     Btemp::Entry* coef) {
  if (coef == nullptr) {
    mechanism_rates(nspec, ctot, c, t, rpar, dc, rr, nullptr, nullptr);
    return;
  }
  const bool fill = !coef->has_rates || coef->rates.nreac != pub::bnreac.nreacg;
  mechanism_rates(nspec, ctot, c, t, rpar, dc, rr, fill ? &coef->rates : nullptr, &coef->rates);
  coef->has_rates = true;
}

void mechanism_rates(int nspec, double ctot, double* c, double t, const double* rpar, double* dc, double* rr,
                     const pub::RateCoefficients& rates) {
  mechanism_rates(nspec, ctot, c, t, rpar, dc, rr, nullptr, &rates);
}

}  // namespace tavrun
