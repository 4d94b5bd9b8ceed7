// Primitive variables of a gas grid point that holds reduced coordinates.
#include "equations/redpri.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_manifold.hpp"
#include "reduced/intpol.hpp"
#include "physchem/blocks.hpp"
#include "physchem/constants.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "equations/mechanism_rates.hpp"
#include "equations/tqrter.hpp"

namespace tavrun {

// Interpolates the table at the reduced coordinates, turns the mole numbers found there into mass
// fractions, and solves for the temperature that matches the enthalpy held in y. Pressure, density
// and concentrations follow from these, and the table's slopes give the derivatives of x and t by
// the chain rule.
void redpri(int sw, int nred, int nspec, const double* y, double& p, double& pp, double& t, double& u, double& vx,
            double& vy, double& vz, double& rho, double* rhoi, double* w, double* x, double& xmbar, double& ctot,
            double* c, double& cp, double* cpi, double& h, double* hi, double* rate, int& nproj, double* proj,
            int inftm, double* dxdy, double* dtdy, double* wv, double* sens, double* svec, int& istat) {
  // 1. Checks.
  if (inftm != 1) {
    recio::write_list(units::kListing, "inftm = ", inftm);
    recio::stop(recio::kExitFault);
  }
  istat = 0;
  // Positions count from 1, and 0 marks a variable that y does not hold; an absent velocity leaves
  // its output argument untouched.
  const int ip = locs(Locs::kP), id = locs(Locs::kD), iu = locs(Locs::kU), it = locs(Locs::kT),
            iv = locs(Locs::kRhoV), ig = locs(Locs::kG), ivt = locs(Locs::kVt), iw = locs(Locs::kSpecies);
  const int npdeg = locs(Locs::kNpdeg);
  const int npde = npdeg + nred;
  // The value at position it is read below as an enthalpy, so any other kind of variable there
  // stops the run.
  if (vardef(it) != 1) {
    recio::write_list(units::kListing, " INFVAR(NT) not valid: ", vardef(it));
    recio::stop(recio::kExitFault);
  }

  // 2-4. Flow variables, coordinates and the table at them.
  if (iu != 0) u = y[iu - 1];
  if (iv != 0) vx = y[iv - 1];
  if (ig != 0) vy = y[ig - 1];
  if (ivt != 0) vz = y[ivt - 1];
  const double* theta = y + (iw - 1);
  // Each table state has two leading entries before the species, hence the offset 2 wherever psi
  // or dpsi is indexed by species.
  const int nfs = nspec + 2;
  nproj = nred * nfs;
  static std::vector<double> psi, s1, dpsi;
  psi.resize(static_cast<std::size_t>(nfs));
  s1.resize(static_cast<std::size_t>(nspec * nred));
  dpsi.resize(static_cast<std::size_t>(nfs * nred));
  std::array<double, kRowScalars> scal{};
  std::array<double, MNDIM> sv{};
  int ithe = 0;
  nntpol(nred, nfs, nspec, kRowScalars, psi.data(), rate, scal.data(), proj, s1.data(), sv.data(), dpsi.data(), theta,
         istat, ithe);
  if (istat != 0) return;

  // 5. Mass fractions.
  const double* xm = pub::bxmol.xmol.data();
  // The table holds moles per mass, so their sum is the inverse mean molar mass. With 10 mol/kg of
  // a species of 0.028 kg/mol, w is 0.28; if moles is 40, xmbar becomes 0.025 and x is 0.25, which
  // is 10/40.
  double moles = 0.0;
  for (int i = 0; i < nspec; ++i) {
    w[i] = xm[i] * psi[static_cast<std::size_t>(2 + i)];
    moles += psi[static_cast<std::size_t>(2 + i)];
  }
  // Written as a negation so that a NaN sum is caught as well as zero or a negative one, before
  // the division by moles.
  if (!(moles > 0.0)) {
    istat = 4;
    return;
  }

  // 6. Flux sensitivities of the table.
  if (sw != 0 && sens != nullptr && svec != nullptr) {
    // Columns belong to the point's variables; those of the flow variables stay zero and
    // coordinate k fills column iw - 1 + k.
    std::fill(sens, sens + static_cast<std::ptrdiff_t>(nspec) * npde, 0.0);
    std::fill(svec, svec + npde, 0.0);
    for (int k = 0; k < nred; ++k) {
      std::copy_n(s1.data() + static_cast<std::ptrdiff_t>(k) * nspec, nspec,
                  sens + static_cast<std::ptrdiff_t>(iw - 1 + k) * nspec);
      svec[iw - 1 + k] = sv[static_cast<std::size_t>(k)];
    }
  }

  // 7. Density from d when the vector holds it; mean molar mass.
  if (id != 0) rho = y[id - 1];
  xmbar = 1.0 / moles;

  // 8. Temperature from the enthalpy.
  h = y[it - 1];
  const double* thcoef = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itherm - 1)];
  const double* thtemp = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itemp - 1)];
  pub::calt(nspec, h, w, thcoef, thtemp, hi, cpi, cp, t, units::kListing, istat);
  if (istat != 0) {
    // Shifted by one because 1 already means that the table lookup failed.
    istat += 1;
    return;
  }

  // 9-10. Pressure, density and concentrations.
  const double rgt = pub::rgas * t;
  // A pressure in y takes precedence and rho is recomputed from it, even if y holds a density too.
  // With density alone the gas law gives p; with neither, p is the initial pressure.
  if (ip == 0) {
    if (id == 0) {
      p = init1(Init::kP);
      rho = p * xmbar / rgt;
    } else {
      p = rho * rgt / xmbar;
    }
  } else {
    p = y[ip - 1];
    rho = p * xmbar / rgt;
  }
  pp = p;
  ctot = rho / xmbar;
  for (int i = 0; i < nspec; ++i) {
    rhoi[i] = rho * w[i];
    // Mole fractions come from w and xmbar, and scaling them by ctot gives concentrations that sum
    // to ctot.
    x[i] = w[i] * xmbar / xm[i];
    c[i] = ctot * x[i];
  }

  // 11. Source terms per unit volume.
  for (int k = 0; k < nred; ++k) rate[k] *= rho;

  // 12. Derivatives of X and T with respect to the coordinates; zero for the flow variables.
  std::fill(dxdy, dxdy + static_cast<std::ptrdiff_t>(nspec) * npde, 0.0);
  std::fill(dtdy, dtdy + npde, 0.0);
  // Weights for dT = (dh - sum of hi * xm * dpsi) / cp: the first table entry counts as the
  // enthalpy, the second has no influence, and hi is per mass, so xm converts it to per mole.
  wv[0] = 1.0;
  wv[1] = 0.0;
  for (int i = 0; i < nspec; ++i) wv[2 + i] = -hi[i] * xm[i];
  for (int k = 0; k < nred; ++k) {
    const double* dk = dpsi.data() + static_cast<std::ptrdiff_t>(k) * nfs;
    double sum = 0.0;
    for (int l = 0; l < nspec; ++l) sum += dk[2 + l];
    double* col = dxdy + static_cast<std::ptrdiff_t>(iw - 1 + k) * nspec;
    // Quotient rule for x = psi / moles. With xmbar 0.025, x 0.25, a slope of 2 and a slope sum of
    // 4, the result is 0.025 * (2 - 0.25 * 4) = 0.025.
    for (int i = 0; i < nspec; ++i) col[i] = xmbar * (dk[2 + i] - x[i] * sum);
    double s = 0.0;
    for (int j = 0; j < nfs; ++j) s += wv[j] * dk[j];
    dtdy[iw - 1 + k] = s / cp;
  }
}

// The sign of isource decides the use of the source intensity q: from zero upwards it is returned
// as qsrc, below zero it drives the photochemical reactions and qsrc is 0.
void prozqk(int nspec, double time, double r, double t, const double* w, double ctot, double* c, const double* rpar,
            double* omega, double& cp, double* cpi, double* hi, double& qchem, double& qsrc) {
  const int isource = run_plan().residual.source;
  // 1-3. Artificial source and mechanism.
  const double q = source(std::abs(isource), time, r);
  static std::array<double, MNSPE> dc;
  static std::vector<double> rr;
  // Grows only; mechanism_rates needs room for reaction_room() reaction rates, though only the
  // species rates are used here.
  if (rr.size() < reaction_room()) rr.resize(reaction_room());
  mechanism_rates(nspec, ctot, c, t, rpar, dc.data(), rr.data());
  const double* xm = pub::bxmol.xmol.data();
  // Molar rates become mass rates, which match the per-mass energies in the heat sum below.
  for (int i = 0; i < nspec; ++i) omega[i] = xm[i] * dc[static_cast<std::size_t>(i)];
  qsrc = isource >= 0 ? q : 0.0;
  // 4-5. Caloric values and the heat of the reactions.
  int nout = 0;
  const double* thcoef = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itherm - 1)];
  const double* thtemp = &pub::brspec.rspec[static_cast<std::size_t>(pub::brspec.itemp - 1)];
  pub::calhcp(nspec, w, t, thcoef, thtemp, cpi, cp, hi, nout);
  const bool internal = run_plan().flow.internal_energy;
  qchem = 0.0;
  for (int i = 0; i < nspec; ++i) {
    // With internal energy as the variable, the ideal-gas term R*T/M is taken off each species
    // enthalpy.
    const double e = !internal ? hi[i] : hi[i] - pub::rgas * t / xm[i];
    // The minus sign makes heat release positive: forming a species at rate 2 with energy -10 adds
    // 20.
    qchem -= omega[i] * e;
  }
  // 6. Photochemical reactions driven by the source intensity; their rates in a scratch
  // vector, so that hi keeps the enthalpies.
  if (isource < 0) {
    std::array<double, MNSPE> wp{};
    int iflag = 0;
    tqrpho(nspec, ctot, c, q, wp.data(), iflag);
    // Added after the heat sum, so omega includes the photochemical rates while qchem covers the
    // mechanism's reactions alone.
    for (int i = 0; i < nspec; ++i) omega[i] += wp[static_cast<std::size_t>(i)];
  }
  // 7. Test print.
  if (btest(Btest::kEcho) != 0) {
    const auto n = static_cast<std::size_t>(nspec);
    recio::write(units::kListing, "(1H0,'RATLP1         ',/,1(3X,6(1PE9.2,2X)))", std::span<const double>(omega, n));
    recio::write(units::kListing, "(1H0,'CPIL           ',/,1(3X,6(1PE9.2,2X)))", std::span<const double>(cpi, n));
    recio::write(units::kListing, "(1H0,'CP=',1PE9.2)", cp);
  }
}

}  // namespace tavrun
