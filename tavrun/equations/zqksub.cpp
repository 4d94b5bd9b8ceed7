// Primitive variables of one gas grid point from its state.
#include "equations/zqksub.hpp"

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "linalg/views.hpp"
#include "physchem/blocks.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

// Everything is derived from y in one fixed order: composition and mean molar mass first, then
// temperature through calhcp or calt, then pressure and density from the ideal-gas law, and last
// the derivatives. Each stage uses results of the one before, so the stages cannot be swapped. The
// variable kinds are checked before any of the output values other than istat are written.
void getpri(int /*npde*/, int nspec, int /*ldc*/, const double* y, double& p, double& pp, double& t, double& u,
            double& vx, double& vy, double& vz, double& rho, double* rhoi, double* w, double* x, double& xmbar,
            double& ctot, double* c, double& cp, double* cpi, double& h, double* hi, int inftm, double* dxdy,
            double* dtdy, int& istat) {
  if (inftm != 1) {
    recio::write_list(units::kListing, "inftm = ", inftm);
    recio::stop(recio::kExitFault);
  }
  istat = 0;

  const int ir = locs(Locs::kR), ip = locs(Locs::kP), id = locs(Locs::kD), iu = locs(Locs::kU), it = locs(Locs::kT),
            iv = locs(Locs::kRhoV), ig = locs(Locs::kG), ivt = locs(Locs::kVt), iw = locs(Locs::kSpecies);
  const int kindw = vardef(iw), kindt = vardef(it);
  if (kindw != 0 && kindw != 1) {
    recio::write_list(units::kListing, " INFVAR(NW) not valid: ", kindw);
    recio::stop(recio::kExitFault);
  }
  if (kindt < 0 || kindt > 2) {
    recio::write_list(units::kListing, " INFVAR(NT) not valid: ", kindt);
    recio::stop(recio::kExitFault);
  }
  const bool partial = kindw == 1;
  // An enthalpy per volume has to be divided by the density before calt can find t. The ideal-gas
  // law cannot supply that density, because it needs t itself, so partial densities or a density
  // variable must be present.
  if (kindt == 2 && !partial && id == 0) {
    recio::write_list(units::kListing, " do not know where to get D from in GETPRI");
    recio::stop(recio::kExitFault);
  }

  const pub::Vec1<const double> yv(y);
  if (iu != 0) u = yv(iu);
  if (iv != 0) vx = yv(iv);
  if (ig != 0) vy = yv(ig);
  if (ivt != 0) vz = yv(ivt);

  // Composition and, where the state fixes it, density.
  const double* ys = yv.ptr(iw);
  // Partial densities add up to the density: 0.3 and 0.9 give rho = 1.2 and w = 0.25 and 0.75.
  // Their sum must not be zero.
  if (partial) {
    double sum = 0.0;
    for (int i = 0; i < nspec; ++i) sum += ys[i];
    rho = sum;
    for (int i = 0; i < nspec; ++i) w[i] = ys[i] / sum;
  } else {
    for (int i = 0; i < nspec; ++i) w[i] = ys[i];
  }
  if (id != 0) rho = yv(id);
  const double* xm = pub::bxmol.xmol.data();
  pub::calxmo(nspec, w, xm, xmbar);

  // Temperature and caloric values.
  const double* thcoef = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itherm - 1)];
  const double* thtemp = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itemp - 1)];
  if (kindt == 0) {
    t = yv(it);
    pub::calhcp(nspec, w, t, thcoef, thtemp, cpi, cp, hi, istat);
    double sum = 0.0;
    for (int i = 0; i < nspec; ++i) sum += w[i] * hi[i];
    h = sum;
  } else {
    h = yv(it);
    if (kindt == 2) h /= rho;
    pub::calt(nspec, h, w, thcoef, thtemp, hi, cpi, cp, t, 6, istat);
  }

  // Pressure and density from the ideal-gas law.
  const double rgt = pub::rgas * t;
  // A density already fixed by the state gives p; otherwise p is taken first and rho follows from
  // it. When both are variables of the point, both are used as they stand and the gas law is not
  // applied.
  if (ip == 0) {
    if (partial || id != 0) {
      p = rho * rgt / xmbar;
    } else {
      p = init1(Init::kP);
      rho = p * xmbar / rgt;
    }
  } else {
    p = yv(ip);
    if (id == 0) rho = p * xmbar / rgt;
  }
  pp = p;

  // Held in locals, so that the stores into the arrays need not be followed by reloads.
  const double rhov = rho, xmb = xmbar, ct = rho / xmbar;
  if (partial) {
    for (int i = 0; i < nspec; ++i) rhoi[i] = ys[i];
  } else {
    for (int i = 0; i < nspec; ++i) rhoi[i] = rhov * w[i];
  }
  ctot = ct;
  for (int i = 0; i < nspec; ++i) {
    x[i] = w[i] * xmb / xm[i];
    c[i] = ct * x[i];
  }

  // Derivatives with respect to the point's variables.
  const double s = partial ? 1.0 : rhov;
  // For partial densities k is 1/ctot, for mass fractions it is the mean molar mass. A species
  // with x = 0.25 gets -0.25 k/M off the diagonal and, after the addition below, 0.75 k/M on it.
  const double k = s / ct;
  const double rcp = rhov * cp;
  const pub::Mat1<double> dx(dxdy, nspec);
  const pub::Vec1<double> dt(dtdy);
  if (dxdy != nullptr) {
    for (int l = 1; l <= nspec; ++l) {
      const int col = iw + l - 1;
      for (int i = 1; i <= nspec; ++i) dx(i, col) = -k * x[i - 1] / xm[l - 1];
      dx(l, col) += k / xm[l - 1];
    }
  }
  if (kindt == 0) {
    for (int l = 1; l <= nspec; ++l) dt(iw + l - 1) = 0.0;
  } else {
    // More of species l at fixed enthalpy changes t by its own enthalpy share. With mass fractions
    // and specific enthalpy the factor s / rcp is 1/cp; with partial densities and enthalpy per
    // volume it is 1/(rho cp).
    for (int l = 1; l <= nspec; ++l) dt(iw + l - 1) = -s * hi[l - 1] / rcp;
  }
  dt(it) = kindt == 0 ? 1.0 : s / rcp;
  // Position 0 means that the layout lacks the variable. The temperature position is in the list
  // for its mole-fraction column only, since its dt entry was set just above.
  for (int pos : {it, ir, iu, ip, iv, ig, ivt}) {
    if (pos == 0) continue;
    if (dxdy != nullptr)
      for (int i = 1; i <= nspec; ++i) dx(i, pos) = 0.0;
    if (pos != it) dt(pos) = 0.0;
  }
}

}  // namespace tavrun
