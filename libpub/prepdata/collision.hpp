// Reduced collision integrals of the Stockmayer potential and the temperature
// dependence of the rotational relaxation number.
#pragma once

namespace pub {

// The kinds of mxiome.
inline constexpr int kOmega11 = 1;  // Omega(1,1)*, diffusion
inline constexpr int kOmega22 = 2;  // Omega(2,2)*, viscosity

// Reduced collision integral: kind kOmega11 gives Omega(1,1)*, kOmega22 Omega(2,2)*, at the reduced
// temperature tstar and reduced dipole moment dstar; status 1, or 0 when no value can be given.
double mxiome(int kind, double tstar, double dstar, int lunit, int& status);
// Three-point interpolation of (x3(1..3), y3(1..3)) at x, result in y.
void mxiint(double x, const double* x3, const double* y3, double& y);
// Parker factor f = Fp(epsk/298)/Fp(epsk/t) of the rotational relaxation number.
void mxipar(double t, double epsk, double& f);
// Relative machine precision of double precision.
void mxirpr(double& eps);

}  // namespace pub
