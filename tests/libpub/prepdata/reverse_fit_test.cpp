// Fitted reverse rates against k_f/K_c: reactions whose equilibrium constant the fit can or cannot
// follow exactly, and the listing line of the poorest fit.
#include "prepdata/reverse_fit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "physchem/constants.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

constexpr int kNs = 4;
constexpr int kM = kNs + 1;  // third body "M"

// Species of constant heat capacity cp (J/(mol K)): h = cp T + h0, s = cp ln T + s0; data from
// 300 K (lower limit less 20 K: 280 K), switch at 1000 K, so the fit temperatures are 680 K and 2500 K.
struct Thermo {
  std::vector<double> hcpl = std::vector<double>(7 * kNs, 0.0), hcph = hcpl;
  std::vector<double> tr = {280.0, 1000.0, 5000.0, 280.0, 1000.0, 5000.0,
                            280.0, 1000.0, 5000.0, 280.0, 1000.0, 5000.0};
  void set(int k, double cp, double h0, double s0) {
    for (auto* c : {&hcpl, &hcph}) {
      (*c)[7 * (k - 1) + 0] = cp;
      (*c)[7 * (k - 1) + 5] = h0;
      (*c)[7 * (k - 1) + 6] = s0;
    }
  }
};

struct Fitted {
  double ar = 0, br = 0, er = 0;
  int ok = 0;
};

Fitted fit(const Thermo& th, std::span<const int, 12> slots, double af, double bf, double ef) {
  Fitted f;
  std::array<double, 3> auxr{};
  int iarrhr = 9;
  pub::inimrp(kNs, 6, af, bf, ef, std::array<double, 3>{}, 0, slots, th.hcpl.data(), th.hcph.data(), th.tr.data(), 0,
              f.ar, f.br, f.er, auxr, iarrhr, f.ok);
  return f;
}

// The error at T of exp(a - b/T) fitted to T at ta and tb: the temperature factor R'T of K_c with
// one mole less (dn = -1), which a fit with the forward's exponent cannot carry.
double mole_change_error(double ta, double tb, double t) {
  const double chord = std::log(ta) + std::log(tb / ta) * (1.0 / t - 1.0 / ta) / (1.0 / tb - 1.0 / ta);
  return std::expm1(std::log(t) - chord);
}

// Its largest magnitude between ta and tb, at T* = ln(tb/ta) / (1/ta - 1/tb).
pub::ReverseFitError largest_mole_change_error(double ta, double tb) {
  const double tstar = std::log(tb / ta) / (1.0 / ta - 1.0 / tb);
  return {mole_change_error(ta, tb, tstar), tstar};
}

class ReverseFit : public testsupport::InTempDir {};

TEST_F(ReverseFit, FollowsKcExactlyWithoutHeatCapacityOrMoleChange) {
  // A + B = C + D with cp(C) + cp(D) = cp(A) + cp(B): K_c = exp(dS/R - dH/(R T)), which the
  // Arrhenius form carries at every temperature.
  Thermo th;
  th.set(1, 20.0, -1.0e5, 150.0);
  th.set(2, 30.0, 0.0, 200.0);
  th.set(3, 25.0, -2.5e5, 180.0);
  th.set(4, 25.0, 1.0e4, 160.0);
  const std::array<int, 12> slots = {2, 1, 0, 4, 3, 0};
  const Fitted f = fit(th, slots, 3.0e13, 0.7, 4.0e4);
  ASSERT_EQ(f.ok, 1);
  const pub::ReverseFitError e = pub::reverse_fit_error(kNs, 3.0e13, 0.7, 4.0e4, f.ar, f.br, f.er, slots,
                                                        th.hcpl.data(), th.hcph.data(), th.tr.data(), 0, 300.0,
                                                        3000.0, 1.0);
  EXPECT_LT(std::fabs(e.rel), 1e-10);
  // dH = -1.4e5 J/mol: E_r = E_f - dH.
  EXPECT_NEAR(f.er, 4.0e4 + 1.4e5, 1e-6);
}

TEST_F(ReverseFit, ThirdBodyReactionMissesTheTemperatureFactorOfKc) {
  // A + B + M = C + M without heat capacity change: K_c = exp(dS/R - dH/(R T)) R'T.
  Thermo th;
  th.set(1, 20.0, 2.0e5, 110.0);
  th.set(2, 30.0, 2.5e5, 120.0);
  th.set(3, 50.0, 0.0, 200.0);
  const std::array<int, 12> slots = {kM, 2, 1, kM, 3, 0};
  double ta = 0, tb = 0;
  pub::reverse_fit_range(kNs, slots, th.tr.data(), 0, ta, tb);
  EXPECT_EQ(ta, 680.0);
  EXPECT_EQ(tb, 2500.0);
  const Fitted f = fit(th, slots, 2.8e18, -0.86, 0.0);
  ASSERT_EQ(f.ok, 1);
  auto error = [&](double t1, double t2, double dt) {
    return pub::reverse_fit_error(kNs, 2.8e18, -0.86, 0.0, f.ar, f.br, f.er, slots, th.hcpl.data(), th.hcph.data(),
                                  th.tr.data(), 0, t1, t2, dt);
  };
  // Exact at the two fit temperatures, too low by 18.7 % at 1216 K between them.
  EXPECT_LT(std::fabs(error(ta, ta, 1.0).rel), 1e-12);
  EXPECT_LT(std::fabs(error(tb, tb, 1.0).rel), 1e-12);
  const pub::ReverseFitError want = largest_mole_change_error(ta, tb);
  EXPECT_NEAR(want.rel, -0.187, 5e-4);
  EXPECT_NEAR(want.t, 1216.1, 0.1);
  const pub::ReverseFitError got = error(ta, tb, 0.5);
  EXPECT_NEAR(got.rel, want.rel, 1e-8);
  EXPECT_NEAR(got.t, want.t, 0.25);
  // Beyond them the fit runs away: +11 % at 3000 K, +325 % at 300 K.
  const pub::ReverseFitError wide = error(300.0, 3000.0, 1.0);
  EXPECT_EQ(wide.t, 300.0);
  EXPECT_NEAR(wide.rel, mole_change_error(ta, tb, 300.0), 1e-9);
  EXPECT_NEAR(wide.rel, 3.25, 0.01);
  EXPECT_NEAR(error(3000.0, 3000.0, 1.0).rel, mole_change_error(ta, tb, 3000.0), 1e-9);
}

TEST_F(ReverseFit, ListingNamesThePoorestFitOfTheBlock) {
  Thermo th;
  th.set(1, 20.0, 2.0e5, 110.0);
  th.set(2, 30.0, 2.5e5, 120.0);
  th.set(3, 50.0, 0.0, 200.0);
  th.set(4, 0.0, 1.0e5, 100.0);
  const std::array<int, 12> exact = {2, 1, 0, 4, 3, 0}, third_body = {kM, 2, 1, kM, 3, 0}, copied = {4, 0, 0, 3, 0, 0};
  recio::open(6, "listing.txt");
  pub::ReverseFitWorst worst;
  worst.print(6);  // nothing fitted yet: no line
  auto note = [&](int nr, std::span<const int, 12> slots, int iarrhr) {
    const Fitted f = fit(th, slots, 1.0e13, 0.0, 1.0e4);
    worst.note(nr, kNs, 1.0e13, 0.0, 1.0e4, f.ar, f.br, f.er, iarrhr, slots, th.hcpl.data(), th.hcph.data(),
               th.tr.data(), 0);
  };
  note(2, exact, 0);
  note(4, third_body, 0);
  note(6, copied, -1);  // a copied reverse is no fit, however far off
  note(8, exact, 0);
  ASSERT_EQ(worst.reaction(), 4);
  // The listing scans at 5 K: 1215 K lies next to the analytic 1216.1 K.
  const double rel = largest_mole_change_error(680.0, 2500.0).rel;
  EXPECT_EQ(worst.error().t, 1215.0);
  EXPECT_NEAR(worst.error().rel, rel, 1e-5);
  worst.print(6);
  recio::close(6);
  char want[256];
  std::snprintf(want, sizeof want,
                "0       FITTED REVERSE RATES: LARGEST RELATIVE ERROR%10.2f %% (REACTION    4 AT 1215. K,\n"
                "        FITTED BETWEEN  680. K AND 2500. K); RevSim  1 TAKES K_C AT EVERY TEMPERATURE\n",
                100.0 * rel);
  EXPECT_EQ(testsupport::slurp("listing.txt"), want);
}

}  // namespace
