// Difference operators of the gas-phase equations on the nonuniform mass-coordinate grid.
//
// Three-point stencil l-1, l, l+1 with h- = psi(l) - psi(l-1) and h+ = psi(l+1) - psi(l).
// A coefficient c is m = rho*r^alpha (rho*u*r^alpha for pipe flow, 1 for counterflow), s = r^alpha;
// so that m*df/dpsi is df/dr and (m/s)*d(s*g)/dpsi is the divergence of g.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tavrun {

// (b - a)/h: the one-sided difference.
inline double dfdx(double a, double b, double h) { return (b - a) / h; }

// 0.5*(c1 + c2)*(f2 - f1)/h: the face gradient with the coefficient averaged over the face.
inline double grad1(double c1, double c2, double f1, double f2, double h) { return 0.5 * (c1 + c2) * (f2 - f1) / h; }

// 0.5*c*((f+ - f0)/h+ + (f0 - f-)/h-): the point gradient from the two one-sided differences.
inline double gradce(double c, double fm, double f0, double fp, double hm, double hp) {
  return 0.5 * c * ((fp - f0) / hp + (f0 - fm) / hm);
}

// (c1 + c2)/(s1 + s2)*(s2*g2 - s1*g1)/h: the face divergence of g.
inline double div1(double c1, double c2, double s1, double s2, double g1, double g2, double h) {
  return (c1 + c2) / (s1 + s2) * (s2 * g2 - s1 * g1) / h;
}

// 0.5*c/s0*((s+g+ - s0g0)/h+ + (s0g0 - s-g-)/h-): the point divergence from the two one-sided
// differences.
inline double divce(double c, double sm, double s0, double sp, double gm, double g0, double gp, double hm, double hp) {
  return 0.5 * c / s0 * ((sp * gp - s0 * g0) / hp + (s0 * g0 - sm * gm) / hm);
}

// c*((s0g0 - s-g-)*h+/h- + (s+g+ - s0g0)*h-/h+)/(s0*(h- + h+)): the point divergence from the
// second-order central difference on the nonuniform grid.
inline double divpa(double c, double sm, double s0, double sp, double gm, double g0, double gp, double hm, double hp) {
  return c * ((s0 * g0 - sm * gm) * hp / hm + (sp * gp - s0 * g0) * hm / hp) / (s0 * (hm + hp));
}

// v*df/dpsi upwind on the sign of v: the backward difference for v > 0, the forward one for
// v < 0, and 0 for v = 0 (whatever the spacings).
inline double derup(double v, double fm, double f0, double fp, double hm, double hp) {
  if (v > 0.0) return v * (f0 - fm) / hm;
  if (v < 0.0) return v * (fp - f0) / hp;
  return 0.0;
}

// Weight of the forward difference in the exponentially fitted convection term (derfit).
// At a point with spacings h- and h+, for the steady equation a*f' = (gamma*f')' with
// lam = a/gamma constant over both intervals, the weighted differences together with the
// face-flux diffusion of the residual are exact for f = A + B*exp(lam*x). 0 is the backward (upwind for
// lam > 0) difference, 1 the forward one; (h- + 2*h+)/(3*(h- + h+)) for lam = 0, 1/2 on a uniform
// grid for small |lam*h|; an infinite lam gives the upwind side. lam must not be NaN.
inline double fitwgt(double lam, double hm, double hp) {
  if (lam == 0.0) return (hm + 2.0 * hp) / (3.0 * (hm + hp));
  if (std::isinf(lam)) return lam > 0.0 ? 0.0 : 1.0;
  const double x = lam * hm, y = lam * hp;
  if (std::max(std::fabs(x), std::fabs(y)) > 0.5) {
    // phi(z) = (exp(z) - 1)/z; the weight is 1/(lam*h) - phi(-x)/(phi(y) - phi(-x)), h the mean
    // spacing. Exponents beyond 700 change nothing in double precision and would overflow.
    auto phi = [](double z) {
      z = std::min(z, 700.0);
      return std::expm1(z) / z;
    };
    const double pm = phi(-x);
    return 2.0 / (x + y) - pm / (phi(y) - pm);
  }
  // Small exponents: the same weight from psi_n(z) = sum_k z^k/(k+n)! (psi_2 = (exp(z) - 1 - z)/z^2,
  // psi_3 = (exp(z) - 1 - z - z^2/2)/z^3), free of the cancellation of the form above. The series of
  // z = -x and z = y run side by side in the two lanes of a pair, each lane with the operations of
  // its own series; the factors z/j (j = 3..19) of both series of one z are divided once.
  using Pair = double __attribute__((vector_size(16)));
  const Pair z = {-x, y};
  std::array<Pair, 20> q{};
  for (int j = 3; j <= 19; ++j) {
    const double d = j;
    q[static_cast<std::size_t>(j)] = z / Pair{d, d};
  }
  auto psi = [&q](int n) {
    const double first = n == 2 ? 0.5 : 1.0 / 6.0;
    Pair term = {first, first}, sum = term;
    for (int k = 1; k <= 16; ++k) {
      term *= q[static_cast<std::size_t>(k + n)];
      sum += term;
    }
    return sum;
  };
  const Pair psi2 = psi(2), psi3 = psi(3);
  const double psi2m = psi2[0];
  const double num = y * y * psi3[1] - x * x * psi3[0] + 0.5 * (x + y) * x * psi2m;
  const double den = 0.5 * (x + y) * (y * psi2[1] + x * psi2m);
  return num / den;
}

// v*df/dpsi exponentially fitted (Il'in-Allen-Southwell): v*((1 - w)*(f0 - f-)/h- + w*(f+ - f0)/h+)
// with w = fitwgt(lam, h-, h+) and lam the ratio of the convective to the diffusive coefficient
// of f (of the sign of v); second order where |lam*h| is small, upwind where it is large, and
// bounded in between. 0 for v = 0 (whatever the spacings); a NaN lam (no diffusion and no
// convection measured) takes the upwind side of v.
inline double derfit(double v, double lam, double fm, double f0, double fp, double hm, double hp) {
  if (v == 0.0) return 0.0;
  if (std::isnan(lam)) lam = v > 0.0 ? INFINITY : -INFINITY;
  const double w = fitwgt(lam, hm, hp);
  return v * ((1.0 - w) * (f0 - fm) / hm + w * (fp - f0) / hp);
}

// derfit's term from its forward weight w, the weight fitwgt gives for the same v and lam.
inline double derwgt(double v, double w, double fm, double f0, double fp, double hm, double hp) {
  if (v == 0.0) return 0.0;
  return v * ((1.0 - w) * (f0 - fm) / hm + w * (fp - f0) / hp);
}

// derwgt's term with the velocity of each face instead of the point's: (1 - w)*vm*(f0 - f-)/h- +
// w*vp*(f+ - f0)/h+, vm and vp the velocities of the faces l-1/2 and l+1/2. Second order like
// derwgt on smooth fields; a velocity that alternates from point to point does not reach it.
inline double derfac(double vm, double vp, double w, double fm, double f0, double fp, double hm, double hp) {
  return (1.0 - w) * vm * (f0 - fm) / hm + w * vp * (fp - f0) / hp;
}

// derfac with each face's own weight, fitted for the velocity of that face.
// (1 - wm)*vm*(f0 - f-)/h- + wp*vp*(f+ - f0)/h+, wm and wp the forward weights that fitwgt gives for
// the velocities vm and vp of the faces l-1/2 and l+1/2: a face whose velocity passes zero turns
// its own weight over while its term vanishes, and the term stays smooth in every velocity.
inline double derfaw(double vm, double vp, double wm, double wp, double fm, double f0, double fp, double hm, double hp) {
  return (1.0 - wm) * vm * (f0 - fm) / hm + wp * vp * (fp - f0) / hp;
}

// A point term s taken at the faces with the weights of the convection: (1 - w)*(s- + s0)/2 + w*(s0 + s+)/2.
// derfac less it is, for v*f' = s, the box scheme of each face, second order however large the cell
// Peclet number, where derfac less s0 takes the upwind side alone (first order). With w fitted for
// constant v and diffusion the row stays exact for f = A + B*exp(lam*x) without s, and becomes
// exact also for s linear in x.
inline double facavg(double w, double sm, double s0, double sp) { return 0.5 * ((1.0 - w) * (sm + s0) + w * (s0 + sp)); }

// c*(f2 - f1)/h: the one-sided gradient of the surface boundary.
inline double gra1(double c, double f1, double f2, double h) { return c * (f2 - f1) / h; }

}  // namespace tavrun
