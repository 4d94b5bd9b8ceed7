/*
 * Finds Arrhenius parameters for the reverse of a reaction and measures how well they hold. inimrp
 * computes the forward rate over the equilibrium constant at two temperatures and lays the curve
 * through both points. reverse_fit_error compares that curve with the exact quotient across a
 * range, and ReverseFitWorst keeps the largest error noted until print writes it. Fit and scan
 * take their temperatures from reverse_fit_range, so the error refers to the interval that was
 * fitted. Slots hold educts in the first half and products in the second.
 */
#include "prepdata/reverse_fit.hpp"

#include <algorithm>
#include <cmath>

#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// Turns a constant in bar into one in mol/cm3. At 1000 K the product is 83143 cm3 bar/mol, so one
// extra mole of product divides the constant by 83143.
constexpr double rbarcm = 83.143;  // bar cm3/(mol K)

int side_slots(int isurf) { return isurf == 1 ? 6 : 3; }

// Rejects both an empty slot (0) and a third body (above ns).
bool is_species(int k, int ns) { return k >= 1 && k <= ns; }

// Change in moles of species, products less educts (third bodies left out).
int mole_change(int ns, std::span<const int, 12> kslot, int isurf) {
  const int nside = side_slots(isurf);
  int dn = 0;
  for (int p = 0; p < 2 * nside; ++p) {
    // A species that occurs twice fills two slots, so no coefficients are needed: A + A = B + M
    // gives -2 + 1 = -1.
    if (is_species(kslot[p], ns)) dn += p < nside ? -1 : 1;
  }
  return dn;
}

// Reaction enthalpy dh (J/mol) and entropy ds (J/(mol K)) at t, products less educts, third bodies
// left out; hs(k, t, h, s) gives the species functions.
template <class SpeciesHS>
void reaction_change(int ns, std::span<const int, 12> kslot, int isurf, double t, SpeciesHS hs, double& dh,
                     double& ds) {
  const int nside = side_slots(isurf);
  dh = ds = 0.0;
  for (int p = 0; p < 2 * nside; ++p) {
    const int k = kslot[p];
    if (!is_species(k, ns)) continue;
    const double nu = p < nside ? -1.0 : 1.0;
    double h = 0.0, s = 0.0;
    hs(k, t, h, s);
    dh += nu * h;
    ds += nu * s;
  }
}

// Temperature step of the error scan behind the listing line (K).
constexpr double kListingStep = 5.0;

}  // namespace

void reverse_fit_range(int ns, std::span<const int, 12> kslot, const double* tr, int isurf, double& ta, double& tb) {
  ta = 0.0;
  tb = 1.0e30;
  for (int p = 0; p < side_slots(isurf); ++p) {
    const int k = kslot[p];
    if (!is_species(k, ns)) continue;
    // The range follows the educts alone: the highest lower limit plus 400 and the lowest upper
    // limit plus 1500. Limits of 300 and 5000 give 700 and 6500; as 6500 exceeds 6000, the lower
    // end is then raised to 1000.
    ta = std::max(ta, tr[3 * (k - 1)] + 400.0);
    tb = std::min(tb, tr[3 * (k - 1) + 1] + 1500.0);
  }
  if (tb > 6000.0) ta = std::max(ta, 1000.0);
}

void inimrp(int ns, int nfiout, double af, double bf, double ef, std::span<const double, 3> auxf, int iarrhf,
            std::span<const int, 12> kslot, const double* hcpl, const double* hcph, const double* tr, int isurf,
            double& ar, double& br, double& er, std::span<double, 3> auxr, int& iarrhr, int& istat) {
  const double kc_floor = static_cast<double>(1.0e-35f);
  istat = 1;
  if (iarrhf == 1) {
    ar = af;
    br = bf;
    er = ef;
    std::copy(auxf.begin(), auxf.end(), auxr.begin());
    // The parameters are copied without a fit; -1 marks this, and ReverseFitWorst::note skips such
    // reactions.
    iarrhr = -1;
    return;
  }
  std::fill(auxr.begin(), auxr.end(), 0.0);
  iarrhr = iarrhf;

  double ta = 0.0, tb = 0.0;
  reverse_fit_range(ns, kslot, tr, isurf, ta, tb);
  const int dn = mole_change(ns, kslot, isurf);
  // Equilibrium constant in powers of mol/cm3.
  auto kc = [&](double t) {
    double dh = 0.0, ds = 0.0;
    reaction_change(ns, kslot, isurf, t,
                    [&](int k, double tk, double& h, double& s) {
                      calhi(k, tk, hcpl, hcph, tr, h, nfiout);
                      calsi(k, tk, hcpl, hcph, tr, s, nfiout);
                    },
                    dh, ds);
    // exp(-dG/RT) with dG = dh - t ds, divided by (RT) to the power of the mole change.
    return std::exp(-(dh - t * ds) / (rgas * t)) / std::pow(rbarcm * t, dn);
  };
  double kcb = kc(tb);
  if (kcb == 0.0) {
    recio::write(nfiout, "('0',5X,'INCORRECT REVERSE REACT. ARRH. PARAM. ','DUE TO BAD THERMODYN. OR INPUT DATA')");
    // A constant that underflowed to zero would make the quotient below infinite. The floor lets
    // the fit go on, and istat stays 1 despite the message.
    kcb = kc_floor;
  }
  double kca = kc(ta);
  if (kca == 0.0) {
    recio::write(nfiout, "('0',5X,'INCORRECT REVERSE REACT. ARRH. PARAM. ','DUE TO BAD THERMODYN. OR INPUT DATA')");
    kca = kc_floor;
  }
  // The factor T**bf is left out of both points: the reverse rate gets the same exponent, so it
  // cancels.
  const double ga = af * std::exp(-ef / (rgas * ta)) / kca;
  const double gb = af * std::exp(-ef / (rgas * tb)) / kcb;
  br = bf;
  if (ta != tb) {
    // From ga/gb = exp(er/R (1/tb - 1/ta)). With ta = 1000, tb = 2000 and ln(ga/gb) = -1, er is
    // 2000 R and ar is gb times e.
    er = rgas * std::log(ga / gb) / (1.0 / tb - 1.0 / ta);
    ar = gb * std::exp(er / (rgas * tb));
  }
  // Equal temperatures are tested first because er and ar were not computed then. A forward factor
  // of 0 makes ga/gb NaN and ends here as well.
  if (ta == tb || !std::isfinite(er) || !std::isfinite(ar)) {
    recio::write(nfiout,
                 "('0',5X,'ERROR - NO REVERSE ARRH. PARAM.: A =',1PE10.3,', TA =',1PE10.3,' K, TB =',1PE10.3,' K')",
                 af, ta, tb);
    ar = er = 0.0;
    istat = 0;
  }
}

ReverseFitError reverse_fit_error(int ns, double af, double bf, double ef, double ar, double br, double er,
                                  std::span<const int, 12> kslot, const double* hcpl, const double* hcph,
                                  const double* tr, int isurf, double t1, double t2, double dt) {
  const int dn = mole_change(ns, kslot, isurf);
  const double ratio = ar / af;
  // ln(k_r / (k_f / K_c)): in logarithms, so that no factor overflows.
  auto log_error = [&](double t) {
    double dh = 0.0, ds = 0.0;
    reaction_change(ns, kslot, isurf, t,
                    [&](int k, double tk, double& h, double& s) { calhs_quiet(k, tk, hcpl, hcph, tr, h, s); }, dh,
                    ds);
    const double log_kc = -(dh - t * ds) / (rgas * t) - dn * std::log(rbarcm * t);
    return std::log(ratio) + (br - bf) * std::log(t) - (er - ef) / (rgas * t) + log_kc;
  };
  ReverseFitError worst{0.0, t1};
  // A ratio that is zero, negative or NaN has no usable logarithm; -1 stands for an error of -100
  // %.
  if (!(ratio > 0.0)) return {-1.0, t1};
  // dt is an upper bound for the spacing: 1000 to 2002 with dt = 5 gives 201 steps of about 4.99.
  // At least one step is made, so both ends are evaluated.
  const int steps = std::max(1, static_cast<int>(std::ceil((t2 - t1) / dt)));
  for (int i = 0; i <= steps; ++i) {
    const double t = i == steps ? t2 : t1 + (t2 - t1) * i / steps;
    const double rel = std::expm1(log_error(t));
    // Comparisons with NaN are false, so it needs its own test to be kept as the worst result.
    if (std::fabs(rel) > std::fabs(worst.rel) || std::isnan(rel)) worst = {rel, t};
    if (std::isnan(rel)) break;
  }
  return worst;
}

void ReverseFitWorst::note(int nr, int ns, double af, double bf, double ef, double ar, double br, double er,
                           int iarrhr, std::span<const int, 12> kslot, const double* hcpl, const double* hcph,
                           const double* tr, int isurf) {
  if (iarrhr == -1) return;
  double ta = 0.0, tb = 0.0;
  reverse_fit_range(ns, kslot, tr, isurf, ta, tb);
  const ReverseFitError e =
      reverse_fit_error(ns, af, bf, ef, ar, br, er, kslot, hcpl, hcph, tr, isurf, ta, tb, kListingStep);
  // nr_ = 0 means nothing noted yet, so reactions must be numbered from 1. Once a NaN is stored,
  // only another NaN replaces it.
  if (nr_ == 0 || std::fabs(e.rel) > std::fabs(worst_.rel) || std::isnan(e.rel)) {
    nr_ = nr;
    worst_ = e;
    ta_ = ta;
    tb_ = tb;
  }
}

void ReverseFitWorst::print(int nfiout) const {
  if (nr_ == 0) return;
  recio::write(nfiout,
               "('0',7X,'FITTED REVERSE RATES: LARGEST RELATIVE ERROR',F10.2,' % (REACTION',I5,' AT',F6.0,' K,',/,"
               "' ',7X,'FITTED BETWEEN',F6.0,' K AND',F6.0,' K); RevSim  1 TAKES K_C AT EVERY TEMPERATURE')",
               100.0 * worst_.rel, nr_, worst_.t, ta_, tb_);
}

}  // namespace pub
