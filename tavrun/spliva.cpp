// Two-stream start profile: fuel in the inner half of the domain, air in the outer half.
#include <algorithm>
#include <cmath>
#include <vector>

#include "blocks.hpp"
#include "blocks_driver.hpp"
#include "blocks_layout.hpp"
#include "physchem/blocks.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "tqrcal.hpp"
#include "tqriva.hpp"
#include "units.hpp"

namespace tavrun {

namespace {

// Ends the run; callers print the specific reason first, then this banner goes out three times.
// Being noreturn, it lets each check below go straight on without a return path.
[[noreturn]] void fail() {
  for (int i = 0; i < 3; ++i) recio::write(kListing, "(1H0,'++++++      ERROR IN -TQRINI-      ++++++')");
  recio::stop();
}

// These five are 1-based views into one array, spaced 301 words apart, so index 302 of one is
// already index 1 of the next block: rr(302) is mm(1).
double& rr(int k) { return mesh(k); }
double& mm(int k) { return mesh(301 + k); }
double& psi(int k) { return mesh(903 + k); }
double& rho(int k) { return mesh(1204 + k); }
double& ss(int k) { return mesh(1505 + k); }

}  // namespace

// Fills y with two uniform streams, then the shared mesh and boundary blocks, and last gets yp
// from the residual, which needs the settings made before it. y and yp hold npde values per point,
// point after point.
void spliva(int ngrin, int nspec, int nele, int npde, int& ngrid, double* y, double* yp, double* rwork, double* rpar,
            int* ipar) {
  (void)rwork;
  const double ri = boco(1), ro = boco(2);
  // Keeps the species slots 8 to 7+nspec inside the stream records, which have 7+MNSPE words.
  if (nspec > MNSPE) {
    recio::write(kListing, "(1H ,' NSPEC(',I3,')  >  MNSPE(',I3,')')", nspec, MNSPE);
    fail();
  }
  if (ngrin > MNGRI) {
    recio::write(kListing, "(1H ,' NGRID(',I3,')  >  MNGRI(',I3,')')", ngrin, MNGRI);
    fail();
  }
  if (ngrin < 2) {
    recio::write(kListing, "(1H ,' NGRID < 2  ')");
    fail();
  }
  // Each stream needs two points of its own.
  if (ngrin < 4) {
    recio::write(kListing, "(1H ,' NGRID < 4 FOR THE TWO-STREAM PROFILE  ')");
    fail();
  }
  if (ro == ri) {
    recio::write(kListing, "(1H ,' ROB = RIB  ')");
    fail();
  }
  const int n = ngrin;
  ngrid = n;
  // Integer division gives an odd point to the outer stream: 11 points split into 5 and 6. With at
  // least 4 points both halves have 2 or more, so neither spacing below divides by zero.
  const int nf = n / 2;
  const int kr = locs(1), kp = locs(2), kd = locs(3), ku = locs(4), kt = locs(5), ks = locs(9);
  auto Y = [&](int var, int k) -> double& { return y[(k - 1) * npde + var - 1]; };
  const bool enthalpy = pub::binfo(7) > 1;
  const double* thcoef = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itherm - 1)];
  const double* thtemp = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itemp - 1)];
  std::vector<double> cpi(static_cast<std::size_t>(nspec)), hi(cpi.size());

  // The state of one stream at point k.
  auto stream = [&](const Words<double, 7 + MNSPE>& s, int k) {
    rho(k) = s(5);
    double tk = s(4);
    if (enthalpy) {
      // The enthalpy form holds the stream's specific enthalpy at its temperature.
      double cp = 0.0;
      int nout = 0;
      pub::calhcp(nspec, s.w.data() + 7, tk, thcoef, thtemp, cpi.data(), cp, hi.data(), nout);
      double h = 0.0;
      for (int i = 0; i < nspec; ++i) h += s(8 + i) * hi[static_cast<std::size_t>(i)];
      tk = h;
    }
    Y(kt, k) = tk;
    Y(kp, k) = s(3);
    // Position 0 means the variable is absent; writing there would hit the last variable of the
    // point before.
    if (ku != 0) Y(ku, k) = s(6);
    if (kd != 0) Y(kd, k) = s(5);
    for (int i = 0; i < nspec; ++i) Y(ks + i, k) = s(8 + i);
  };

  const double rf = bfuel(1), ra = bair(1);
  for (int j = 1; j <= nf; ++j) {
    // Both ends are met: j = 1 gives ri and j = nf gives rf. The outer half runs from ra to ro
    // likewise, so the whole step between the streams lies in the one interval from nf to nf+1.
    rr(j) = ri + (j - 1) * (rf - ri) / (nf - 1);
    stream(bfuel, j);
  }
  // The boundary value is slot 4 as given, also in the enthalpy form, where y holds the converted
  // value instead.
  boco(3) = bfuel(4);
  boco(5) = bfuel(3);
  for (int i = 0; i < nspec; ++i) boco(21 + i) = bfuel(8 + i);
  boco(7) = init1(5);
  for (int m = 0; m <= n - nf - 1; ++m) {
    const int k = nf + 1 + m;
    rr(k) = ra + m * (ro - ra) / (n - nf - 1);
    stream(bair, k);
  }
  boco(4) = bair(4);
  boco(6) = bair(3);
  for (int i = 0; i < nspec; ++i) boco(221 + i) = bair(8 + i);
  boco(8) = 0.0;

  // Element mass fractions of both states.
  const double* xe = pub::bxmol.xe.data();
  for (int e = 0; e < nele; ++e) {
    double zi = 0.0, zo = 0.0;
    for (int i = 0; i < nspec; ++i) {
      zi += xe[i + nspec * e] * boco(21 + i);
      zo += xe[i + nspec * e] * boco(221 + i);
    }
    boco(421 + e) = zi;
    boco(431 + e) = zo;
  }

  const int iord = locs(14);
  if (iord < 0 || iord > 2) {
    recio::write(kListing, "(1H ,' value of IORD (',I3,' not allowed')", iord);
    fail();
  }
  for (int k = 1; k <= n; ++k) {
    Y(kr, k) = rr(k);
    banal(1505 + k) = 0.0;
    ss(k) = iord == 0 ? 1.0 : (iord == 1 ? rr(k) : rr(k) * rr(k));
    mm(k) = rho(k) * ss(k);
  }
  psi(1) = 0.0;
  for (int k = 1; k < n; ++k) {
    // Uses the density of the outer point, as mm/ss gives rho back. For iord = 1, r from 1 to 3
    // and density 2, the step is 0.5*(9-1)*2/2 = 4.
    psi(k + 1) = psi(k) + 0.5 * (rr(k + 1) * ss(k + 1) - rr(k) * ss(k)) * (mm(k + 1) / ss(k + 1)) / (iord + 1);
  }

  // Time derivatives from the residual at the start state (the counts the callbacks read are
  // those of the gas system on this grid).
  const int nsi = bnreacs(1), nso = bnreacs(2);
  ipar[kIparNpdei - 1] = npde;
  ipar[kIparNgrid - 1] = n;
  ipar[kIparNspec - 1] = nspec;
  ipar[kIparNeqg - 1] = npde * n;
  ipar[kIparNsi - 1] = nsi;
  ipar[kIparNso - 1] = nso;
  ipar[kIparNeqp - 1] = 0;
  const int neq = locs(12) - 1 + npde * n + nso;
  ipar[kIparNeq - 1] = neq;
  locs(13) = pub::binfo(20) == 3 ? locs(12) + n * npde : locs(12);
  // Zero-based offset of the gas block in the full vector; the entries before it and the nso after
  // it stay zero.
  const int g = locs(12) - 1;
  std::vector<double> full(static_cast<std::size_t>(neq), 0.0), fullp(full.size(), 0.0), delta(full.size(), 0.0);
  std::copy(y, y + npde * n, full.begin() + g);
  int ires = 0;
  tqrres(0.0, full.data(), fullp.data(), delta.data(), ires, rpar, ipar);
  // fullp is all zero, so delta is the residual of a profile at rest, and its negative serves as
  // the derivative.
  for (int i = 0; i < npde * n; ++i) yp[i] = -delta[static_cast<std::size_t>(g + i)];
  // Overrides the residual's value for the coordinate, so the grid points start without motion.
  for (int k = 1; k <= n; ++k) yp[(k - 1) * npde + kr - 1] = 0.0;
}

}  // namespace tavrun
