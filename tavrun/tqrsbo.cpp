// Temperature and species rows of a boundary point acting as a surface.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "blocks.hpp"
#include "blocks_residual.hpp"
#include "difops.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "tqrend.hpp"
#include "tqrpde.hpp"
#include "tqrpdp.hpp"

namespace tavrun {

namespace {

constexpr double kTwoPi = 6.2831853306;
// Oxygen and nitrogen mass fractions of air (single-precision constants).
constexpr double kO2Air = static_cast<double>(0.233f);
constexpr double kN2Air = static_cast<double>(0.767f);

// Position of the gas species named `name` (blank-padded 8-character comparison), 0 when absent.
int species_number(const std::string& name, int nspec) {
  std::string want = name;
  want.resize(8, ' ');
  for (int i = 1; i <= nspec; ++i) {
    std::string have = pub::bnsymb(i);
    have.resize(8, ' ');
    if (have == want) return i;
  }
  return 0;
}

}  // namespace

void tqrsbo(int item, int ispe, int multip, const double* wg, const double* /*elem*/, double tg, double hg, double gra,
            int nspec, int nsspec, int /*npdd*/, double t, double* fbou, int imaxb, double tb, double t1, double pb,
            double /*p1*/, double vconv, double rhob, double /*rho1*/, double rb, double r1, double /*sb*/,
            double /*s1*/, double mb, double m1, const double* wb, const double* w1, const double* xb, const double* x1,
            double /*ctotb*/, const double* /*cb*/, double xlab, double qface, const double* rhodb,
            const double* dtnb, double* jd, const double* /*hib*/, double hb, double h1, const double* /*z*/,
            double* /*fz*/, double& stef, double /*xmb*/, double dpsi, double /*freqi*/, double freqo, double /*faci*/,
            double faco) {
  const auto& info = pub::binfo;
  const int ks = locs(Locs::kSpecies), kt = locs(Locs::kT);
  auto row = [&](int i) -> double& { return fbou[ks + i - 2]; };  // species i, 1-based
  const double sbdir = rb > r1 ? 1.0 : -1.0;

  // Production rates of the surface reactions.
  std::vector<double> grate(static_cast<std::size_t>(nspec), 0.0);
  stef = 0.0;
  if (ispe == 2) fatal(" GLOBAL SURFACE REACTIONS ARE NOT AVAILABLE");
  if (ispe == 3 || nsspec < 0) fatal(" SURFACE SPECIES ARE NOT AVAILABLE");

  // Diffusion fluxes towards the surface, corrected to a zero sum.
  double sumjd = 0.0;
  for (int i = 0; i < nspec; ++i) {
    jd[i] *= sbdir;
    sumjd += jd[i];
  }
  for (int i = 0; i < nspec; ++i) jd[i] -= wb[i] * sumjd;
  double sumw = 0.0;
  for (int i = 0; i < nspec; ++i) sumw += wb[i];

  // Species rows.
  if (ispe == 4 && info(Binfo::kFlow) == -2) {
    const int ich4 = species_number("CH4", nspec), io2 = species_number("O2", nspec), in2 = species_number("N2", nspec);
    if (ich4 == 0 || io2 == 0 || in2 == 0) {
      std::string missing;
      if (ich4 == 0) missing += " CH4";
      if (io2 == 0) missing += " O2";
      if (in2 == 0) missing += " N2";
      fatal(" OSCILLATING METHANE INFLOW NEEDS THE SPECIES CH4, O2 AND N2; MISSING:" + missing);
    }
    const double wch4 = wg[ich4 - 1] * (1.0 + faco * std::sin(kTwoPi * freqo * t));
    for (int i = 1; i <= nspec; ++i) row(i) = wb[i - 1] - wg[i - 1];
    row(ich4) = wb[ich4 - 1] - wch4;
    row(io2) = wb[io2 - 1] - kO2Air * (1.0 - wch4);
    row(in2) = wb[in2 - 1] - kN2Air * (1.0 - wch4);
  } else if (ispe == 1) {
    for (int i = 1; i <= nspec; ++i) row(i) = wb[i - 1] - wg[i - 1];
  } else if (ispe == 0 && item == 0) {
    for (int i = 1; i <= nspec; ++i) row(i) = wb[i - 1] - w1[i - 1];
  } else {
    // Flux balance: diffusion, surface production, Stefan flux and the flow through the side.
    double mflux = 0.0;
    double norm = 1.0;
    if (multip == 0) {
      mflux = vconv * rhob;
    } else if (info(Binfo::kSolid) < 1) {
      // Evaporation of a liquid droplet into the saturated surface gas.
      mflux = evaporation_flux(nspec, sbdir, pb, xb, wb, jd, grate.data(), stef, norm);
    }
    parin(Parin::kMflux) = mflux;
    parin(Parin::kStefan) = -stef;
    for (int i = 1; i <= nspec; ++i) {
      double r = jd[i - 1] + grate[static_cast<std::size_t>(i - 1)] - stef * wb[i - 1];
      if (info(Binfo::kFlow) == -5) {
        r = (r + sbdir * mflux * (wb[i - 1] - wg[i - 1])) / norm;
      } else if (info(Binfo::kFlow) != -4) {
        r += sbdir * mflux * (wb[i - 1] - wg[i - 1]);
      }
      row(i) = r;
    }
    if (info(Binfo::kRelax) == 1) {
      for (int i = 1; i <= nspec; ++i) row(i) *= brelax(1);
    }
  }

  // Closure: the most abundant species takes the sum of the mass fractions.
  if (multip == 0) row(imaxb) = 1.0 - sumw;

  // Temperature (enthalpy) row.
  const bool enthalpy = info(Binfo::kEnergy) > 1;
  double& ft = fbou[kt - 1];
  ft = enthalpy ? hb - h1 : tb - t1;
  if (item == 1) {
    ft = enthalpy ? hg - hb : tg - tb;
  } else if (item == 2) {
    ft = gra * t + tg - tb;
  } else if (item == 3) {
    ft = xlab * mb * (tb - t1) / dpsi + balpha(Balpha::kAlpha) * (tb - tg);
  } else if (item >= 4) {
    if (multip == 0) fatal(" THE WALL ENERGY BALANCE IS NOT AVAILABLE");
    ft = tqrcrt_droplet(tb, t1, xlab, hb, stef, mb, qface, dpsi);
  }
  if (info(Binfo::kRelax) == 1 && info(Binfo::kTInner) <= 4) ft *= brelax(1);

  // Surface flux tables of an analysis pass.
  if (info(Binfo::kMechAn) < 0) {
    const double mbar = 0.5 * (mb + m1);
    std::vector<double> dif(static_cast<std::size_t>(nspec)), thd(dif.size());
    for (int i = 0; i < nspec; ++i) {
      dif[static_cast<std::size_t>(i)] = -rhodb[i] * gra1(mbar, x1[i], xb[i], dpsi);
      thd[static_cast<std::size_t>(i)] = -dtnb[i] * gra1(mbar, t1, tb, dpsi);
    }
    const std::span<const double> gs(grate);
    recio::write(units::kMechData, "('>SURFACE REACTION FLUXES         ',/,7(E10.3,1X))", gs);
    recio::write(units::kMechData, "('>SURFACE DIFFUSION FLUXES        ',/,7(E10.3,1X))", std::span<const double>(dif));
    recio::write(units::kMechData, "('>SURFACE THERMAL DIFFUSION FLUXES',/,7(E10.3,1X))", std::span<const double>(thd));
  }
}

}  // namespace tavrun
