// Difference operators of the mass-coordinate grid against linear and quadratic profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "equations/difops.hpp"

namespace {

using namespace tavrun;

// f(psi) = a + b*(psi - psi0) + c*(psi - psi0)^2 with its derivatives.
struct Profile {
  double a, b, c;
  double operator()(double x) const { return a + b * x + c * x * x; }  // x = psi - psi0
  double d1(double x) const { return b + 2.0 * c * x; }
  double d2() const { return 2.0 * c; }
};

double near(double v) { return 1e-13 * (1.0 + std::fabs(v)); }

TEST(DifferenceOperators, LinearAndQuadraticProfiles) {
  struct Case {
    const char* what;
    double hm, hp;   // spacings psi(l) - psi(l-1), psi(l+1) - psi(l)
    Profile f;       // the differenced profile (for the divergences: s*g)
  };
  const std::vector<Case> cases = {
      {"uniform, linear", 0.1, 0.1, {2.0, -3.5, 0.0}},
      {"uniform, quadratic", 0.1, 0.1, {2.0, -3.5, 40.0}},
      {"stretched, linear", 0.04, 0.25, {-1.0, 7.0, 0.0}},
      {"stretched, quadratic", 0.04, 0.25, {-1.0, 7.0, -12.0}},
      {"compressed, quadratic", 0.3, 0.02, {0.5, 0.25, 3.0}},
  };
  const double c = 1.7, c1 = 0.8, c2 = 1.3;  // coefficients m at the points
  const double sm = 0.6, s0 = 0.9, sp = 1.4;   // s = r^alpha at the points
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const Profile& f = k.f;
    const double hm = k.hm, hp = k.hp;
    const double fm = f(-hm), f0 = f(0.0), fp = f(hp);
    // The one-sided differences are the slopes at the midpoints, exactly for a quadratic.
    const double slope_m = f.d1(-0.5 * hm), slope_p = f.d1(0.5 * hp);
    EXPECT_NEAR(dfdx(f0, fp, hp), slope_p, near(slope_p));
    EXPECT_NEAR(grad1(c1, c2, f0, fp, hp), 0.5 * (c1 + c2) * slope_p, near(slope_p));
    EXPECT_NEAR(gra1(c, fm, f0, hm), c * slope_m, near(slope_m));
    // Point gradient: the mean of the two midpoint slopes, f' + f''*(h+ - h-)/4.
    const double centred = f.d1(0.0) + f.d2() * (hp - hm) / 4.0;
    EXPECT_NEAR(gradce(c, fm, f0, fp, hm, hp), c * centred, near(c * centred));
    // Upwind on the sign of the velocity.
    EXPECT_NEAR(derup(2.5, fm, f0, fp, hm, hp), 2.5 * slope_m, near(2.5 * slope_m));
    EXPECT_NEAR(derup(-2.5, fm, f0, fp, hm, hp), -2.5 * slope_p, near(2.5 * slope_p));
    // Divergences of g with s*g = f.
    const double gm = fm / sm, g0 = f0 / s0, gp = fp / sp;
    EXPECT_NEAR(div1(c1, c2, s0, sp, g0, gp, hp), (c1 + c2) / (s0 + sp) * slope_p, near(slope_p));
    EXPECT_NEAR(divce(c, sm, s0, sp, gm, g0, gp, hm, hp), c / s0 * centred, near(c / s0 * centred));
    // The parabolic divergence is exact for a quadratic on any spacing.
    EXPECT_NEAR(divpa(c, sm, s0, sp, gm, g0, gp, hm, hp), c / s0 * f.d1(0.0), near(c / s0 * f.d1(0.0)));
    if (hm == hp) {
      const double both = c * (sp * gp - sm * gm) / (2.0 * hm * s0);
      EXPECT_NEAR(divpa(c, sm, s0, sp, gm, g0, gp, hm, hp), both, near(both));
      EXPECT_NEAR(divce(c, sm, s0, sp, gm, g0, gp, hm, hp), both, near(both));
    }
  }
}

TEST(DifferenceOperators, UpwindWithoutVelocityIgnoresTheSpacings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(derup(0.0, 1.0, 2.0, 5.0, 0.0, 0.0), 0.0);
  EXPECT_EQ(derup(-0.0, 1.0, 2.0, 5.0, 0.0, 0.1), 0.0);
  EXPECT_EQ(derup(0.0, nan, 2.0, nan, 0.1, 0.0), 0.0);
  // Only the upwind side is read.
  EXPECT_EQ(derup(1.0, 1.0, 2.0, nan, 0.5, 0.0), 2.0);
  EXPECT_EQ(derup(-1.0, nan, 2.0, 5.0, 0.0, 0.5), -6.0);
}

}  // namespace

// ---------------------------------------------------------------- convection forms

// The steady convection-diffusion problem a*u' = (g*u')' + s on [0, 1] with u(0), u(1) given,
// discretised as the gas-phase rows do it: the convection term of a point by the upwind or the
// exponentially fitted operator (lam = a/g of the point), the diffusion by the face fluxes with
// the face coefficient the mean of its two points; in the balance of the faces (the counterflow's
// momentum row with Convec 2) the convection with each face's velocity, the mean of its points,
// and the source at the faces with the same weights.
struct Problem {
  double (*a)(double);                  // convecting coefficient
  double (*g)(double);                  // diffusion coefficient
  double (*u)(double);                  // the solution
  double (*s)(double);                  // the source that makes u the solution
};

// Grid of n intervals: uniform, or stretched towards x = 0 (x = (exp(2t) - 1)/(exp(2) - 1)).
std::vector<double> grid(int n, bool stretched) {
  std::vector<double> x(static_cast<std::size_t>(n + 1));
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    x[static_cast<std::size_t>(i)] = stretched ? std::expm1(2.0 * t) / std::expm1(2.0) : t;
  }
  return x;
}

enum class Form { kUpwind, kFitted, kFaces };

// The discrete solution: one tridiagonal system, its rows found by the operators themselves.
std::vector<double> solve(const Problem& p, const std::vector<double>& x, Form form) {
  const std::size_t n = x.size() - 1;
  std::vector<double> lo(n + 1), di(n + 1, 1.0), up(n + 1), rhs(n + 1);
  rhs[0] = p.u(x[0]);
  rhs[n] = p.u(x[n]);
  for (std::size_t i = 1; i < n; ++i) {
    const double hm = x[i] - x[i - 1], hp = x[i + 1] - x[i], hh = 0.5 * (hm + hp);
    const double a = p.a(x[i]), g = p.g(x[i]);
    const double gm = 0.5 * (p.g(x[i - 1]) + g), gp = 0.5 * (g + p.g(x[i + 1]));
    const double am = 0.5 * (p.a(x[i - 1]) + a), ap = 0.5 * (a + p.a(x[i + 1]));
    auto row = [&](double um, double u0, double up_, double sm, double s0, double sp) {
      double conv = 0.0;
      if (form == Form::kUpwind) conv = derup(a, um, u0, up_, hm, hp) - s0;
      if (form == Form::kFitted) conv = derfit(a, a / g, um, u0, up_, hm, hp) - s0;
      if (form == Form::kFaces) {
        const double w = fitwgt(a / g, hm, hp);
        conv = derfac(am, ap, w, um, u0, up_, hm, hp) - facavg(w, sm, s0, sp);
      }
      return conv - (gp * (up_ - u0) / hp - gm * (u0 - um) / hm) / hh;
    };
    lo[i] = row(1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    di[i] = row(0.0, 1.0, 0.0, 0.0, 0.0, 0.0);
    up[i] = row(0.0, 0.0, 1.0, 0.0, 0.0, 0.0);
    rhs[i] = -row(0.0, 0.0, 0.0, p.s(x[i - 1]), p.s(x[i]), p.s(x[i + 1]));
  }
  // Thomas algorithm (first and last rows are the boundary values).
  for (std::size_t i = 1; i <= n; ++i) {
    const double m = lo[i] / di[i - 1];
    di[i] -= m * up[i - 1];
    rhs[i] -= m * rhs[i - 1];
  }
  std::vector<double> u(n + 1);
  u[n] = rhs[n] / di[n];
  for (std::size_t i = n; i-- > 0;) u[i] = (rhs[i] - up[i] * u[i + 1]) / di[i];
  return u;
}

double max_error(const Problem& p, const std::vector<double>& x, const std::vector<double>& u) {
  double e = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) e = std::max(e, std::fabs(u[i] - p.u(x[i])));
  return e;
}

// Coefficients of the cases: the sign of the flow and the size of g set the cell Peclet number
// a*h/g (about 0.01 for g = 1 and about 100 for g = 1e-4 on 64 intervals).
double kSign = 1.0, kEps = 1.0;
double a_const(double) { return kSign * 1.0; }
double a_var(double x) { return kSign * (1.0 + 0.5 * x); }
double g_const(double) { return kEps; }
double g_var(double x) { return kEps * (1.0 + x); }
// Profiles: linear, quadratic, the exponential of the constant-coefficient problem (a boundary
// layer at the outflow for large Peclet numbers) and a smooth one for the variable coefficients.
double u_lin(double x) { return 2.0 - 3.0 * x; }
double s_lin(double x) { return a_const(x) * -3.0; }
double u_quad(double x) { return 1.0 + x - 2.0 * x * x; }
double s_quad(double x) { return a_const(x) * (1.0 - 4.0 * x) + 4.0 * kEps; }
double u_exp(double x) {
  const double lam = kSign / kEps;
  return lam > 0.0 ? std::exp(lam * (x - 1.0)) : std::exp(lam * x);  // exp(lam*x) scaled into [0, 1]
}
double s_zero(double) { return 0.0; }
double u_smooth(double x) { return std::sin(1.5 * x) + 0.5 * x * x; }
double s_smooth(double x) {
  const double d1 = 1.5 * std::cos(1.5 * x) + x, d2 = -2.25 * std::sin(1.5 * x) + 1.0;
  return a_var(x) * d1 - (kEps * d1 + g_var(x) * d2);
}

TEST(ConvectionForms, OrderExactnessAndBoundedness) {
  struct Case {
    const char* what;
    Problem p;
    double eps;
    double fitted_order;   // observed order of the fitted form from 64 to 128 intervals; 0: exact,
    double upwind_order;   // < 0: not asymptotic yet (bounds only); the same for the upwind form
    double faces_order;    // and for the balance of the faces
  };
  const std::vector<Case> cases = {
      {"linear, small Peclet", {a_const, g_const, u_lin, s_lin}, 1.0, 0, 0, 0},
      {"linear, large Peclet", {a_const, g_const, u_lin, s_lin}, 1e-4, 0, 0, 0},
      {"quadratic, small Peclet", {a_const, g_const, u_quad, s_quad}, 1.0, 2, 1, 0},
      {"quadratic, large Peclet", {a_const, g_const, u_quad, s_quad}, 1e-4, 1, 1, 0},
      {"exponential, small Peclet", {a_const, g_const, u_exp, s_zero}, 1.0, 0, 1, 0},
      {"exponential, moderate Peclet", {a_const, g_const, u_exp, s_zero}, 0.05, 0, -1, 0},
      {"exponential, large Peclet", {a_const, g_const, u_exp, s_zero}, 1e-4, 0, -1, 0},
      {"variable coefficients, small Peclet", {a_var, g_var, u_smooth, s_smooth}, 1.0, 2, 1, 2},
      {"variable coefficients, large Peclet", {a_var, g_var, u_smooth, s_smooth}, 1e-4, 1, 1, 2},
  };
  for (const Case& c : cases) {
    for (bool stretched : {false, true}) {
      for (double sign : {1.0, -1.0}) {
        SCOPED_TRACE(std::string(c.what) + (stretched ? ", stretched" : ", uniform") + (sign > 0 ? ", a > 0" : ", a < 0"));
        kSign = sign;
        kEps = c.eps;
        for (Form form : {Form::kFitted, Form::kUpwind, Form::kFaces}) {
          SCOPED_TRACE(form == Form::kFitted ? "fitted" : form == Form::kUpwind ? "upwind" : "faces");
          const double order = form == Form::kFitted ? c.fitted_order : form == Form::kUpwind ? c.upwind_order : c.faces_order;
          const std::vector<double> x64 = grid(64, stretched), x128 = grid(128, stretched);
          const std::vector<double> u64 = solve(c.p, x64, form), u128 = solve(c.p, x128, form);
          const double e64 = max_error(c.p, x64, u64), e128 = max_error(c.p, x128, u128);
          if (order == 0) {
            EXPECT_LT(e128, 1e-10);
          } else if (order > 0) {
            const double observed = std::log2(e64 / e128);
            EXPECT_NEAR(observed, order, 0.25) << e64 << " " << e128;
          }
          // Bounded: no value outside the range of the boundary values for the exponential
          // (monotone) profile, whatever the Peclet number.
          if (c.p.u == u_exp) {
            for (double v : u128) {
              EXPECT_GE(v, -1e-12);
              EXPECT_LE(v, 1.0 + 1e-12);
            }
          }
        }
      }
    }
  }
}

// The weight of the forward difference: the limits and a closed form on a uniform grid.
TEST(ConvectionForms, FittedWeight) {
  // Uniform grid: w = 1/2 - (coth(P/2)/2 - 1/P), P = lam*h; for small P its series
  // 1/2 - P/12 + P^3/720.
  for (double pe : {1e-8, 1e-3, 0.3, 0.999, 1.001, 2.0, 20.0, 300.0}) {
    for (double sign : {1.0, -1.0}) {
      const double p = sign * pe;
      const double want = pe < 0.01 ? 0.5 - p / 12.0 + p * p * p / 720.0 : 0.5 - (0.5 / std::tanh(0.5 * p) - 1.0 / p);
      EXPECT_NEAR(fitwgt(p / 0.1, 0.1, 0.1), want, 1e-14) << p;
    }
  }
  EXPECT_EQ(fitwgt(0.0, 0.1, 0.1), 0.5);
  EXPECT_DOUBLE_EQ(fitwgt(0.0, 0.1, 0.3), 0.7 / 1.2);  // (h- + 2h+)/(3(h- + h+))
  EXPECT_EQ(fitwgt(INFINITY, 0.1, 0.3), 0.0);
  EXPECT_EQ(fitwgt(-INFINITY, 0.1, 0.3), 1.0);
  EXPECT_NEAR(fitwgt(1e9, 0.1, 0.3), 0.0, 1e-8);
  EXPECT_NEAR(fitwgt(-1e9, 0.1, 0.3), 1.0, 1e-8);
  // Both sides of the switch between the series and the closed form agree.
  const double below = std::nextafter(0.5, 0.0) / 0.1, above = std::nextafter(0.5, 1.0) / 0.1;
  EXPECT_NEAR(fitwgt(below, 0.1, 0.07), fitwgt(above, 0.1, 0.07), 1e-14);
  // No velocity: 0 whatever the spacings; a NaN lam takes the upwind side.
  EXPECT_EQ(derfit(0.0, 1.0, 1.0, 2.0, 5.0, 0.0, 0.0), 0.0);
  EXPECT_EQ(derfit(2.0, NAN, 1.0, 2.0, 5.0, 0.5, 0.25), 2.0 * (2.0 - 1.0) / 0.5);
  EXPECT_EQ(derfit(-2.0, NAN, 1.0, 2.0, 5.0, 0.5, 0.25), -2.0 * (5.0 - 2.0) / 0.25);
}

// The face-velocity form: with one velocity on both faces it is derwgt's term; a velocity that
// alternates from point to point (as a sawtooth about its mean) gives the term of the mean, and
// with a linear velocity and a quadratic field on even spacings the error is second order.
TEST(ConvectionForms, FaceVelocities) {
  const double hm = 0.02, hp = 0.03, w = 0.4;
  EXPECT_DOUBLE_EQ(derfac(1.5, 1.5, w, 1.0, 2.0, 5.0, hm, hp), derwgt(1.5, w, 1.0, 2.0, 5.0, hm, hp));
  const double mean = 0.8, tooth = 0.3;
  const double vm = 0.5 * ((mean + tooth) + (mean - tooth)), vp = 0.5 * ((mean - tooth) + (mean + tooth));
  EXPECT_DOUBLE_EQ(derfac(vm, vp, w, 1.0, 2.0, 5.0, hm, hp), derwgt(mean, w, 1.0, 2.0, 5.0, hm, hp));
  // v = 1 + x, f = x^2 at x = 0 (v*f' = 0): the error falls with the square of the spacing.
  auto error = [&](double h) { return std::fabs(derfac(1.0 - 0.5 * h, 1.0 + 0.5 * h, 0.5, h * h, 0.0, h * h, h, h)); };
  EXPECT_NEAR(std::log2(error(0.02) / error(0.01)), 2.0, 0.05);
}

// Each face with its own weight: with the weights equal it is derfac's term. With the weights
// fitwgt gives for each face's velocity (cell Peclet numbers of 200 and 300 at a velocity of 1), a
// point whose velocity changes sign between two faces of one sign changes the term only as much as
// its faces' velocities change; the one weight of the point's velocity turns over from the
// backward to the forward difference within that change. A face at rest adds nothing.
TEST(ConvectionForms, WeightOfEachFace) {
  const double hm = 0.02, hp = 0.03, w = 0.4;
  EXPECT_DOUBLE_EQ(derfaw(0.7, 1.1, w, w, 1.0, 2.0, 5.0, hm, hp), derfac(0.7, 1.1, w, 1.0, 2.0, 5.0, hm, hp));
  const double lam_per_v = 1.0e4;  // rho/(m*gamma)
  auto face = [&](double vb) {
    const double vm = 0.5 * (1.0 + vb), vp = 0.5 * (vb + 1.0);
    return derfaw(vm, vp, fitwgt(lam_per_v * vm, hm, hp), fitwgt(lam_per_v * vp, hm, hp), 1.0, 2.0, 5.0, hm, hp);
  };
  auto point = [&](double vb) {
    return derfac(0.5 * (1.0 + vb), 0.5 * (vb + 1.0), fitwgt(lam_per_v * vb, hm, hp), 1.0, 2.0, 5.0, hm, hp);
  };
  // The faces' velocities change by 0.01: the term by 0.01 times its value at a velocity of 1/2 per 1/2.
  EXPECT_NEAR(face(0.01) - face(-0.01), 0.02 * face(0.0), 0.01);
  EXPECT_GT(std::fabs(point(0.01) - point(-0.01)), 5.0);
  EXPECT_EQ(derfaw(0.0, 0.0, 0.3, 0.6, 1.0, 2.0, 5.0, hm, hp), 0.0);
  EXPECT_DOUBLE_EQ(derfaw(0.0, -1.5, 0.3, 0.6, 1.0, 2.0, 5.0, hm, hp), 0.6 * -1.5 * 3.0 / hp);
}
