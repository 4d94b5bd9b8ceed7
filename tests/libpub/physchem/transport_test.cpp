// Transport properties: mixing rules, diffusion matrix of every model, thermal diffusion.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "physchem/blocks.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "physchem/transport.hpp"

namespace {

using namespace pub;
using fixture::RunFileTest;

// A cubic in ln T, lowest power first, for the logarithm of the property. The floors are not
// applied here, so the caller passes the temperature already clamped.
double fitval(const std::array<double, 4>& a, double t) {
  const double l = std::log(t);
  return std::exp(a[0] + a[1] * l + a[2] * l * l + a[3] * l * l * l);
}

TEST(Transport, SingleSpeciesHasItsOwnFitWithTheTemperatureFloors) {
  const std::array<double, 4> eta = {-14.5, 0.69, 2.1e-3, -4.4e-5}, lam = {-5.1, 0.71, -1.2e-3, 3.4e-5};
  const double x = 1.0;
  // Viscosity is floored at 10 K, conductivity at 100 K.
  struct Case {
    // t is the temperature handed to the routines; teta and tlam are the temperatures at which
    // each fit is expected to be evaluated.
    double t, teta, tlam;
  };
  // 50 K separates the two floors: viscosity still follows the fit at 50 K while conductivity is
  // held at 100 K. At 5 K both are clamped, to 10 K and 100 K.
  for (Case c : {Case{1500, 1500, 1500}, Case{300, 300, 300}, Case{50, 50, 100}, Case{5, 10, 100}}) {
    double e = 0, l = 0;
    int ierr = -1;
    calvis(1, &x, c.t, eta.data(), e, ierr);
    EXPECT_EQ(ierr, 0);
    callam(1, &x, c.t, lam.data(), l, ierr);
    EXPECT_NEAR(e, fitval(eta, c.teta), 1e-13 * e) << c.t;
    EXPECT_NEAR(l, fitval(lam, c.tlam), 1e-13 * l) << c.t;
  }
}

TEST(Transport, MixtureRuleIsTheMeanOfTheArithmeticAndHarmonicAverages) {
  // Constant fits: eta1 = 1e-5, eta2 = 4e-5.
  const double coef[8] = {std::log(1e-5), 0, 0, 0, std::log(4e-5), 0, 0, 0};
  const double x[2] = {0.25, 0.75};
  double e = 0;
  int ierr = 0;
  calvis(2, x, 800, coef, e, ierr);
  // The arithmetic mean is 3.25e-5 and the harmonic one 1 / (25000 + 18750) = 2.286e-5, so the
  // mixture value is about 2.768e-5.
  EXPECT_NEAR(e, 0.5 * ((0.25e-5 + 3e-5) + 1.0 / (0.25 / 1e-5 + 0.75 / 4e-5)), 1e-18);
}

// Three species with constant binary coefficients P*D: (1,1) 1, (2,1) 2, (2,2) 3, (3,1) 4, (3,2) 5, (3,3) 6.
std::vector<double> constant_pairs(int n, double p) {
  // Four coefficients for each ordered pair. The zero fill leaves the three temperature terms out,
  // so the fits do not depend on T.
  std::vector<double> f(4 * n * n, 0.0);
  int v = 1;
  // v counts along the lower triangle row by row, which gives the pairs the values 1 to 6 for
  // three species.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++v) {
      // The pair is stored under both index orders, so a lookup as (i,j) or (j,i) finds the same
      // coefficients.
      f[4 * i + 4 * n * j] = std::log(v * p);
      f[4 * j + 4 * n * i] = std::log(v * p);
    }
  return f;
}

TEST(Transport, BinaryAndMixtureDiffusionCoefficients) {
  const double p = 2.0e5;
  const std::vector<double> fit = constant_pairs(3, 1.0);
  struct Case {
    double y1;
    bool harmonic;
  };
  // The cases straddle the switch at Y = 0.9999: 0.99989 still takes the mixture formula, while
  // 0.9999 itself already takes the form for a nearly pure species.
  for (Case c : {Case{0.5, false}, Case{0.99989, false}, Case{0.9999, true}, Case{1.0, true}}) {
    // The mole fractions below stay fixed while Y changes, so the mass fraction alone selects the
    // branch.
    const double y[3] = {c.y1, (1 - c.y1) / 2, (1 - c.y1) / 2};
    const double x[3] = {0.6, 0.3, 0.1};
    double dmix[3], dbin[9];
    int ierr = -1;
    caldif(3, y, x, 700, p, fit.data(), dmix, dbin, ierr);
    EXPECT_EQ(ierr, 0);
    const double d[9] = {1, 2, 4, 2, 3, 5, 4, 5, 6};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(dbin[k], d[k] / p, 1e-15 * d[k] / p);
    // Species 1 has P*D of 2 and 4 with its partners. For Y = 0.5 the mixture form gives 0.5 /
    // (30000 + 5000) = 1.43e-5. The nearly pure form drops the mole fractions and gives 1 / 150000
    // = 6.67e-6.
    const double expect = c.harmonic ? 1.0 / (p / 2 + p / 4) : (1 - c.y1) / (0.3 * p / 2 + 0.1 * p / 4);
    EXPECT_NEAR(dmix[0], expect, 1e-12 * expect) << c.y1;
  }
  // Below 10 K the fit is taken at 10 K.
  std::vector<double> slope = constant_pairs(2, 1.0);
  // The constant term of this pair is ln 1 = 0, so P*D equals T. A call at 2 K and unit pressure
  // must therefore return 10, not 2.
  slope[1] = 1.0;  // pair (1,1) grows like T
  const double y[2] = {0.5, 0.5}, x[2] = {0.5, 0.5};
  double dmix[2], dbin[4];
  int ierr = 0;
  caldif(2, y, x, 2.0, 1.0, slope.data(), dmix, dbin, ierr);
  EXPECT_NEAR(dbin[0], 10.0, 1e-12);
}

// The mixture coefficients of every species count up to beyond the vector widths (and the
// 100 species of a large mechanism): each sum over l != k in the order of l, bit for bit, one
// species nearly pure.
TEST(Transport, MixtureDiffusionSumsInTheOrderOfTheSpecies) {
  for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 53, 100}) {
    SCOPED_TRACE("n " + std::to_string(n));
    std::vector<double> fit(4 * static_cast<std::size_t>(n) * n, 0.0), x(n), y(n, 0.0);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j <= i; ++j) {
        const double v = -9.0 + 0.37 * std::sin(1.3 * i + 0.7 * j), s = 1.75 + 0.01 * ((i * 7 + j * 3) % 11);
        for (int c = 0; c < 4; ++c) {
          const double a = c == 0 ? v : c == 1 ? s : c == 2 ? 1.0e-3 * (i - j) : 0.0;
          // The fit must be symmetric in the pair, because the reference sums below read the
          // coefficients through dbin in one index order.
          fit[4 * i + 4 * n * j + c] = fit[4 * j + 4 * n * i + c] = a;
        }
      }
      // The mole fractions need not sum to one here; they just have to be positive and uneven, so
      // that a changed order of summation can show up in the last bits.
      x[i] = (1.0 + (i * 13 % 7)) / (4.0 * n);
      y[i] = x[i];
    }
    // One species goes above the 0.9999 switch, so both formulas run at each n above 1. With n = 1
    // the sums are empty and the expected value is a division by zero, infinity, which the
    // equality below asks of caldif too.
    if (n > 1) y[n / 2] = 0.99995;
    std::vector<double> dmix(n), dbin(static_cast<std::size_t>(n) * n);
    int ierr = -1;
    caldif(n, y.data(), x.data(), 1650.0, 1.0e5, fit.data(), dmix.data(), dbin.data(), ierr);
    ASSERT_EQ(ierr, 0);
    for (int k = 0; k < n; ++k) {
      double s = 0.0, pure = 0.0;
      for (int l = 0; l < n; ++l) {
        if (l == k) continue;
        // Plain sequential additions in rising l. The comparison is exact, so a vectorised caldif
        // that adds partial sums in another order would fail.
        s += x[l] / dbin[l + n * k];
        pure += 1.0 / dbin[l + n * k];
      }
      const double want = y[k] < 0.9999 ? (1.0 - y[k]) / s : 1.0 / pure;
      EXPECT_EQ(dmix[k], want) << k;
    }
  }
}

// A reduced temperature and the factor f expected there, before it is multiplied by one half and
// the mass and mole-fraction terms.
struct ThdCase {
  double tstar, f;
};

class ThermalDiffusionFactor : public ::testing::TestWithParam<ThdCase> {};

TEST_P(ThermalDiffusionFactor, PiecewiseLinearInTheReducedTemperature) {
  const ThdCase c = GetParam();
  const double eps[2] = {100.0, 400.0};  // sqrt(eps1*eps2) = 200 K
  const double xmol[2] = {0.002, 0.028}, x[2] = {0.4, 0.6}, y[2] = {0.05, 0.95};
  double kt[2];
  int ierr = -1;
  // Passing 200 * T* cancels the 200 K mean of the two well depths, so the routine sees exactly
  // the tabulated reduced temperature up to rounding. The limit 0.015 lies between the two molar
  // masses, which makes the first species light and the second heavy.
  calthd(2, 200.0 * c.tstar, eps, xmol, y, x, 0.015, kt, ierr);
  EXPECT_EQ(ierr, 0);
  // The pair term is antisymmetric in the masses, hence negative for the lighter species. With f =
  // 0.6 it is 0.3 * (-0.026) * 0.24 / 0.030 = -0.0624, before the (1-Y)/(1-X) factor.
  const double s = 0.5 * c.f * (0.002 - 0.028) * 0.4 * 0.6 / 0.030;
  EXPECT_NEAR(kt[0], s * (1 - 0.05) / (1 - 0.4), 1e-12);
  EXPECT_EQ(kt[1], 0.0);  // heavier than the limit
}

// The pieces include their upper ends: at 1.0 the factor is still 0 and jumps to 0.015 just above,
// and at 6.5 it is 0.586 before becoming the constant 0.6.
INSTANTIATE_TEST_SUITE_P(Table, ThermalDiffusionFactor,
                         ::testing::Values(ThdCase{0.5, 0.0}, ThdCase{1.0, 0.0}, ThdCase{1.0 + 1e-12, 0.015},
                                           ThdCase{1.7, 0.225}, ThdCase{2.5, 0.3754}, ThdCase{4.0, 0.5205},
                                           ThdCase{6.5, 0.586}, ThdCase{6.5 + 1e-9, 0.6}, ThdCase{50.0, 0.6}));

TEST(Transport, ThermalDiffusionLimitAndItsCoefficientForm) {
  const double eps[3] = {38, 107, 98}, xmol[3] = {0.002, 0.016, 0.032};
  const double x[3] = {0.3, 0.3, 0.4}, y[3] = {0.03, 0.24, 0.73}, v[3] = {2.0, 3.0, 5.0};
  double k0[3], k1[3], dt[3];
  int ierr = 0;
  calthd(3, 1200, eps, xmol, y, x, 0.015, k0, ierr);
  // A limit of 1e10 lies above every molar mass, so all three species are treated and none is
  // zeroed for being heavy.
  calthd(3, 1200, eps, xmol, y, x, 1e10, k1, ierr);
  EXPECT_NE(k0[0], 0.0);
  EXPECT_EQ(k0[1], 0.0);  // 0.016 kg/mol is above the light-species limit
  EXPECT_NE(k1[1], 0.0);
  EXPECT_EQ(k0[0], k1[0]);
  // Unscaled ratios S_i sum to zero over all species.
  double ssum = 0;
  // Multiplying by (1-X)/(1-Y) undoes the scaling. What remains are pair terms of opposite sign,
  // which cancel only when no species was cut off by the limit.
  for (int i = 0; i < 3; ++i) ssum += k1[i] * (1 - x[i]) / (1 - y[i]);
  EXPECT_NEAR(ssum, 0.0, 1e-15);
  caldth(3, 1200, 7.0, v, eps, xmol, y, x, 1e10, dt, ierr);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dt[i], 7.0 * k1[i] * v[i] * xmol[i], 1e-15);
  // A pure species: the (1-Y)/(1-X) factor is dropped.
  const double xp[2] = {1.0, 0.0}, yp[2] = {1.0, 0.0};
  double kp[2], dp[2];
  calthd(2, 1200, eps, xmol, yp, xp, 1e10, kp, ierr);
  // Keeping the factor would give 0/0 here, and the resulting NaN would fail this comparison.
  EXPECT_EQ(kp[0], 0.0);
  caldth(2, 1200, 1.0, v, eps, xmol, yp, xp, 1e10, dp, ierr);
  EXPECT_EQ(dp[0], 0.0);  // S = 0 since X_j = 0
}

// The species of the run-file fixture, read into the blocks, at one state.
class Difma : public RunFileTest {
 protected:
  static constexpr int n = 3;
  double y[n] = {0.01, 0.19, 0.80}, x[n], xm = 0, t = 1400, p = 1.0e5, rho = 0, cp = 0;
  double v[n] = {2.0e6, -3.0e5, 1.0e4};
  // The order matters: the species must be written and unit 3 closed before the blocks are read,
  // the mean molar mass is needed for the density, and calxci needs both to give x.
  void SetUp() override {
    RunFileTest::SetUp();
    fixture::write_species(3, fixture::h_h2_ar());
    recio::close(3);
    capture();
    ASSERT_EQ(fixture::read_into_blocks(n, 2), 0);
    listing();
    calxmo(n, y, bxmol.xmol.data(), xm);
    double ctot = 0, c[n];
    rho = p * xm / (rgas * t);
    calxci(n, y, rho, bxmol.xmol.data(), xm, ctot, c, x);
    double cpi[n], hi[n];
    int no = 0;
    // The block offsets are one-based, hence the -1 when a pointer is formed here. difma takes the
    // offsets unchanged together with the start of rspec.
    calhcp(n, y, t, &brspec.rspec[brspec.itherm - 1], &brspec.rspec[brspec.itemp - 1], cpi, cp, hi, no);
  }
};

TEST_F(Difma, ColumnsSumToZeroAndFluxTermsForEveryModel) {
  for (int model = 0; model <= 4; ++model) {
    // thd2 and q0 start at 9, so the zeros checked below must have been written by difma.
    double lambda = 0, eta = -1, dmat[n * n], thd[n], thd2[n] = {9, 9, 9}, fv[n], qt = 0, q0 = 9, rw[3 * n];
    int ierr = -1;
    difma(model, n, p, t, rho, y, x, xm, cp, v, lambda, eta, dmat, thd, thd2, fv, qt, q0, 3 * n, rw, ierr,
          bxmol.xmol.data(), brspec.rspec.data(), brspec.iepsk, brspec.ieta, brspec.ixlam, brspec.idif);
    EXPECT_EQ(ierr, 0);
    EXPECT_GT(lambda, 0.0);
    EXPECT_GT(eta, 0.0);
    double dsum = 0;
    for (int j = 0; j < n; ++j) {
      double s = 0, scale = 0;
      for (int i = 0; i < n; ++i) {
        s += dmat[i + n * j];
        scale += std::fabs(dmat[i + n * j]);
      }
      EXPECT_NEAR(s, 0.0, 1e-14 * scale) << "model " << model << " column " << j;
      // Diagonal: -rho * D_j * (1 - Y_j) with the scaled coefficient in the work array.
      EXPECT_NEAR(dmat[j + n * j], -rho * rw[j] * (1 - y[j]), 1e-14 * scale);
      dsum += rw[j];
      EXPECT_EQ(thd2[j], 0.0);
      double fvj = 0;
      // The product uses the transposed matrix: FV(j) sums column j against v. As the columns sum
      // to zero, a constant added to all of v would leave it unchanged.
      for (int i = 0; i < n; ++i) fvj += dmat[i + n * j] * v[i];
      EXPECT_NEAR(fv[j], fvj, 1e-12 * std::fabs(fvj));
      // The work array is three blocks of n: scaled diffusion coefficients, a copy of v, and the
      // thermal diffusion ratios.
      EXPECT_EQ(rw[n + j], v[j]);
    }
    EXPECT_EQ(q0, 0.0);
    double vt = 0, tsum = 0;
    for (int i = 0; i < n; ++i) {
      vt += v[i] * thd[i];
      tsum += thd[i];
    }
    // The heat-flux term combines v times the thermal diffusion with minus the conductivity; for
    // models 2 to 4 it reduces to -lambda.
    EXPECT_NEAR(qt, vt - lambda, 1e-12 * std::fabs(qt));
    if (model >= 2) {
      for (int i = 0; i < n; ++i) EXPECT_EQ(thd[i], 0.0);
    } else {
      EXPECT_NE(thd[0], 0.0);
      EXPECT_NEAR(tsum, 0.0, 1e-12 * std::fabs(thd[0]));  // thermal-diffusion fluxes cancel
    }
    // Model 3: one coefficient for all; model 4: unity Lewis number.
    for (int i = 0; i < n; ++i) {
      // The coefficients in the work array carry a factor M_i / M. Dividing it out recovers the
      // plain coefficient that models 3 and 4 share among the species.
      const double d = rw[i] * xm / bxmol.xmol[i];
      if (model == 4) {
        EXPECT_NEAR(d, lambda / (rho * cp), 1e-14 * d);
      }
      if (model == 3) {
        EXPECT_NEAR(d, rw[0] * xm / bxmol.xmol[0], 1e-14 * d);
      }
    }
  }
}

// Without the matrix (null DMAT and FV) difmaf forms the thermal diffusion from the diagonal and
// the rank-one term of DMAT: the values of the matrix product.
TEST_F(Difma, WithoutTheMatrixTheSameThermalDiffusion) {
  for (int model = 0; model <= 4; ++model) {
    SCOPED_TRACE("model " + std::to_string(model));
    TransportFits fits;
    // The pressure enters through the fits alone; difmaf has no argument for it, so they must be
    // made for the same state.
    trafit(model, n, t, p, brspec.rspec.data(), brspec.iepsk, brspec.ieta, brspec.ixlam, brspec.idif,
           bxmol.xmol.data(), fits);
    // Per run: n thermal diffusion values, the 3n work array, then lambda, eta and qt.
    double out[2][4 * n + 3];
    for (int full = 0; full <= 1; ++full) {
      double lambda = 0, eta = 0, dmat[n * n], thd[n], thd2[n], fv[n], qt = 0, q0 = 9, rw[3 * n];
      int ierr = -1;
      difmaf(model, n, t, rho, y, x, xm, cp, v, lambda, eta, full ? dmat : nullptr, thd, thd2, full ? fv : nullptr,
             qt, q0, 3 * n, rw, ierr, bxmol.xmol.data(), fits);
      EXPECT_EQ(ierr, 0);
      double* o = out[full];
      for (int i = 0; i < n; ++i) o[i] = thd[i];
      for (int i = 0; i < 3 * n; ++i) o[n + i] = rw[i];
      o[4 * n] = lambda;
      o[4 * n + 1] = eta;
      o[4 * n + 2] = qt;
      for (int i = 0; i < n; ++i) EXPECT_EQ(thd2[i], 0.0);
      EXPECT_EQ(q0, 0.0);
    }
    for (int i = 0; i < n; ++i) EXPECT_NEAR(out[0][i], out[1][i], 1e-14 * std::fabs(out[1][i])) << i;
    if (model <= 1) {
      EXPECT_NE(out[0][0], 0.0);
    }
    // The work array, lambda and eta must agree exactly, as the matrix plays no part in them. qt
    // contains the thermal diffusion, so it gets the same rounding allowance as thd.
    for (int i = n; i < 4 * n + 2; ++i) EXPECT_EQ(out[0][i], out[1][i]) << i;
    EXPECT_NEAR(out[0][4 * n + 2], out[1][4 * n + 2], 1e-14 * std::fabs(out[1][4 * n + 2]));
  }
}

TEST_F(Difma, ModelZeroOnlyTreatsLightSpecies) {
  // H and H2 are light, AR is not: model 0 and model 1 differ in the argon ratio only.
  double out[2][3];
  for (int model = 0; model <= 1; ++model) {
    double lambda, eta, dmat[n * n], thd[n], thd2[n], fv[n], qt, q0, rw[3 * n];
    int ierr;
    difma(model, n, p, t, rho, y, x, xm, cp, v, lambda, eta, dmat, thd, thd2, fv, qt, q0, 3 * n, rw, ierr,
          bxmol.xmol.data(), brspec.rspec.data(), brspec.iepsk, brspec.ieta, brspec.ixlam, brspec.idif);
    for (int i = 0; i < n; ++i) out[model][i] = rw[2 * n + i];
  }
  EXPECT_EQ(out[0][2], 0.0);
  EXPECT_NE(out[1][2], 0.0);
  // The light-species limit decides who is treated, not the value: hydrogen's ratio is identical
  // in both models.
  EXPECT_EQ(out[0][0], out[1][0]);
}

TEST_F(Difma, ShortWorkArrayOrUnknownModelStops) {
  double lambda, eta, dmat[n * n], thd[n], thd2[n], fv[n], qt, q0, rw[3 * n];
  int ierr;
  const std::string file = (dir() / "stop.txt").string();
  // The death test runs its statement in a child process, so the message has to reach the parent
  // through a file.
  EXPECT_EXIT(
      {
        recio::open(6, file);
        difma(0, n, p, t, rho, y, x, xm, cp, v, lambda, eta, dmat, thd, thd2, fv, qt, q0, 3 * n - 1, rw, ierr,
              bxmol.xmol.data(), brspec.rspec.data(), brspec.iepsk, brspec.ieta, brspec.ixlam, brspec.idif);
      },
      ::testing::ExitedWithCode(recio::kExitFault), "");
  // Three blocks of three species need 9 entries and 8 are offered.
  EXPECT_EQ(testsupport::slurp(file),
            " supplied work array (LRW=   8) smaller than needed array (   9)\n Error in DIFMA\n");
  EXPECT_EXIT(
      {
        recio::open(6, file);
        difma(5, n, p, t, rho, y, x, xm, cp, v, lambda, eta, dmat, thd, thd2, fv, qt, q0, 3 * n, rw, ierr,
              bxmol.xmol.data(), brspec.rspec.data(), brspec.iepsk, brspec.ieta, brspec.ixlam, brspec.idif);
      },
      ::testing::ExitedWithCode(recio::kExitFault), "");
  const std::string text = testsupport::slurp(file);
  EXPECT_NE(text.find(" INFO= 5  not yet available in DIFMAT\n Error in DIFMA\n"), std::string::npos) << text;
}

TEST(Transport, ProjectionOntoReducedCoordinates) {
  const int n = 3, nr = 2;
  const double dmat[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, thd[3] = {0.5, -0.25, 1.0}, fv[3] = {3, -1, 2};
  // PMAT: the first two unit vectors; TVEC = (1, 0).
  const double pmat[6] = {1, 0, 0, 0, 1, 0}, tvec[2] = {1, 0};
  double bmat[6], cvec[2];
  int ierr = -1;
  tradif(nr, n, dmat, thd, fv, 10.0, pmat, tvec, bmat, cvec, ierr);
  EXPECT_EQ(ierr, 0);
  // BMAT is n by nr, stored by columns. The first column is that of DMAT plus THD times TVEC(1): 1
  // + 0.5, 2 - 0.25, 3 + 1. The second has TVEC(2) = 0 and stays 4, 5, 6.
  const double b[6] = {1.5, 1.75, 4.0, 4, 5, 6};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(bmat[k], b[k]) << k;
  // PMAT picks the first two entries of FV, and the heat term 10 is added along TVEC: 3 + 10 = 13,
  // and -1 + 0 = -1.
  EXPECT_DOUBLE_EQ(cvec[0], 13.0);
  EXPECT_DOUBLE_EQ(cvec[1], -1.0);
}

}  // namespace
