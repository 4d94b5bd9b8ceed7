// Difference operators of the gas-phase equations on the nonuniform mass-coordinate grid.
//
// Three-point stencil l-1, l, l+1 with h- = psi(l) - psi(l-1) and h+ = psi(l+1) - psi(l).
// A coefficient c is m = rho*r^alpha (rho*u*r^alpha for pipe flow, 1 for counterflow), s = r^alpha;
// so that m*df/dpsi is df/dr and (m/s)*d(s*g)/dpsi is the divergence of g.
#pragma once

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

// c*(f2 - f1)/h: the one-sided gradient of the surface boundary.
inline double gra1(double c, double f1, double f2, double h) { return c * (f2 - f1) / h; }

}  // namespace tavrun
