// Two-stream start profile: fuel in the inner half of the domain, air in the outer half.
#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "equations/tqrcal.hpp"
#include "start/tqriva.hpp"

namespace tavrun {

namespace {

// Builds a start state of two uniform streams that meet without a transition zone, then derives
// its time derivatives. Points 1 to n/2 take the fuel stream and the rest the air stream, and the
// boundary values are overwritten to match them. The local stream function stores the density of
// each point, which the later mesh loop needs for mm and psi. At the end the counts in ipar and
// the outer surface position are set, because the residual routine reads them when it is called
// for the derivatives.
double& rr(int k) { return mesh.r(k); }
double& mm(int k) { return mesh.m(k); }
double& psi(int k) { return mesh.psi(k); }
double& rho(int k) { return mesh.rho(k); }
double& ss(int k) { return mesh.s(k); }

}  // namespace

void spliva(int ngrin, int nspec, int nele, int npde, int& ngrid, double* y, double* yp, double* rwork, double* rpar,
            int* ipar) {
  (void)rwork;
  const double ri = boco(Boco::kRi), ro = boco(Boco::kRo);
  check_start_counts(ngrin, nspec);
  // Each stream needs two points of its own.
  if (ngrin < 4) {
    recio::write(units::kListing, "(1H ,' NGRID < 4 FOR THE TWO-STREAM PROFILE  ')");
    start_failed();
  }
  check_start_radii();
  const int n = ngrin;
  ngrid = n;
  // Integer division gives an odd point to the air: 41 points split into 20 and 21. With the
  // minimum of 4 each stream has two points, so the divisors nf - 1 and n - nf - 1 are 1; fewer
  // points would make one of them 0.
  const int nf = n / 2;
  const int kr = locs(Locs::kR), kp = locs(Locs::kP), kd = locs(Locs::kD), ku = locs(Locs::kU), kt = locs(Locs::kT),
            ks = locs(Locs::kSpecies);
  // One point's variables lie side by side and both indices count from 1: with npde 13, variable 4
  // of point 2 is y[16].
  auto Y = [&](int var, int k) -> double& { return y[(k - 1) * npde + var - 1]; };
  const bool enthalpy = binfo(Binfo::kEnergy) >= pub::energy::kEnthalpy;
  const double* thcoef = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itherm - 1)];
  const double* thtemp = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itemp - 1)];
  std::vector<double> cpi(static_cast<std::size_t>(nspec)), hi(cpi.size());

  // The state of one stream at point k.
  auto stream = [&](const Words<double, 7 + MNSPE>& s, int k) {
    rho(k) = s(Stream::kRho);
    double tk = s(Stream::kT);
    if (enthalpy) {
      // The enthalpy form holds the stream's specific enthalpy at its temperature.
      double cp = 0.0;
      int nout = 0;
      // The species mass fractions stand behind the seven state words of the stream, hence the
      // offset.
      pub::calhcp(nspec, s.w.data() + 7, tk, thcoef, thtemp, cpi.data(), cp, hi.data(), nout);
      double h = 0.0;
      for (int i = 0; i < nspec; ++i) h += s(Stream::mass(1 + i)) * hi[static_cast<std::size_t>(i)];
      tk = h;
    }
    // tk holds the temperature, or the enthalpy sum over w(i) * h(i) when that is the unknown.
    Y(kt, k) = tk;
    Y(kp, k) = s(Stream::kP);
    // A position of 0 means the layout has no such variable. Without the test the write would land
    // on the last variable of the previous point, or before the array at the first point.
    if (ku != 0) Y(ku, k) = s(Stream::kV);
    if (kd != 0) Y(kd, k) = s(Stream::kRho);
    for (int i = 0; i < nspec; ++i) Y(ks + i, k) = s(Stream::mass(1 + i));
  };

  const double rf = bfuel(Stream::kR), ra = bair(Stream::kR);
  for (int j = 1; j <= nf; ++j) {
    // The spacing is even: j = 1 gives the inner radius and j = nf the radius of the fuel stream.
    rr(j) = ri + (j - 1) * (rf - ri) / (nf - 1);
    stream(bfuel, j);
  }
  boco(Boco::kTi) = bfuel(Stream::kT);
  boco(Boco::kPi) = bfuel(Stream::kP);
  for (int i = 0; i < nspec; ++i) boco(Boco::wi(1 + i)) = bfuel(Stream::mass(1 + i));
  // The inner velocity is taken from the input state and not from the fuel stream, unlike the
  // other inner values here.
  boco(Boco::kVi) = init1(Init::kV);
  for (int m = 0; m <= n - nf - 1; ++m) {
    const int k = nf + 1 + m;
    // The air points run from the radius of the air stream at m = 0 to the outer radius at the
    // last m; the gap between the two stream radii holds no point.
    rr(k) = ra + m * (ro - ra) / (n - nf - 1);
    stream(bair, k);
  }
  boco(Boco::kTo) = bair(Stream::kT);
  boco(Boco::kPo) = bair(Stream::kP);
  for (int i = 0; i < nspec; ++i) boco(Boco::wo(1 + i)) = bair(Stream::mass(1 + i));
  boco(Boco::kPhiO) = 0.0;

  // Element mass fractions of both states.
  const double* xe = pub::bxmol.xe.data();
  for (int e = 0; e < nele; ++e) {
    double zi = 0.0, zo = 0.0;
    for (int i = 0; i < nspec; ++i) {
      // xe is stored species first, so element e starts at nspec * e.
      zi += xe[i + nspec * e] * boco(Boco::wi(1 + i));
      zo += xe[i + nspec * e] * boco(Boco::wo(1 + i));
    }
    boco(Boco::zi(1 + e)) = zi;
    boco(Boco::zo(1 + e)) = zo;
  }

  const int iord = locs(Locs::kIord);
  if (iord < 0 || iord > 2) {
    recio::write(units::kListing, "(1H ,' value of IORD (',I3,' not allowed')", iord);
    start_failed();
  }
  for (int k = 1; k <= n; ++k) {
    Y(kr, k) = rr(k);
    banal(Banal::kSource, k) = 0.0;
    // The area factor is r to the power iord: 1, r or r squared.
    ss(k) = iord == 0 ? 1.0 : (iord == 1 ? rr(k) : rr(k) * rr(k));
    mm(k) = rho(k) * ss(k);
  }
  psi(1) = 0.0;
  for (int k = 1; k < n; ++k) {
    // Dividing mm by ss gives back the density, taken at point k + 1. Point k would not do,
    // because ss(1) is 0 for iord 1 or 2 when the grid starts at radius 0.
    psi(k + 1) = psi(k) + 0.5 * (rr(k + 1) * ss(k + 1) - rr(k) * ss(k)) * (mm(k + 1) / ss(k + 1)) / (iord + 1);
  }

  // Time derivatives from the residual at the start state (the counts the callbacks read are
  // those of the gas system on this grid).
  const int nsi = bnreacs(Bnreacs::kNsi), nso = bnreacs(Bnreacs::kNso);
  ipar[kIparNpdei - 1] = npde;
  ipar[kIparNgrid - 1] = n;
  ipar[kIparNspec - 1] = nspec;
  ipar[kIparNeqg - 1] = npde * n;
  ipar[kIparNsi - 1] = nsi;
  ipar[kIparNso - 1] = nso;
  ipar[kIparNeqp - 1] = 0;
  const int neq = locs(Locs::kGas) - 1 + npde * n + nso;
  ipar[kIparNeq - 1] = neq;
  // Without unknowns on the outer surface the position points to the gas block, so it stays a
  // valid place in the vector.
  locs(Locs::kOuterSurf) =
      boundary_kind(binfo, Binfo::kWOuter).unknowns ? locs(Locs::kGas) + n * npde : locs(Locs::kGas);
  const int g = locs(Locs::kGas) - 1;
  // Words outside the gas block stay 0, and so does the whole derivative vector, so delta shows
  // what the residual leaves when nothing changes in time.
  std::vector<double> full(static_cast<std::size_t>(neq), 0.0), fullp(full.size(), 0.0), delta(full.size(), 0.0);
  std::copy(y, y + npde * n, full.begin() + g);
  int ires = 0;
  tqrres(0.0, full.data(), fullp.data(), delta.data(), ires, rpar, ipar);
  // The sign turns that residual into the time derivative; g skips the words in front of the gas
  // block.
  for (int i = 0; i < npde * n; ++i) yp[i] = -delta[static_cast<std::size_t>(g + i)];
  // The radii are given no motion at the start, whatever the residual says about their rows.
  for (int k = 1; k <= n; ++k) yp[(k - 1) * npde + kr - 1] = 0.0;
}

}  // namespace tavrun
