// Temperature and species rows of a boundary point acting as a surface, and the energy
// balance of a reacting wall.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_driver.hpp"
#include "blocks/blocks_output.hpp"
#include "blocks/blocks_residual.hpp"
#include "blocks/run_plan.hpp"
#include "equations/difops.hpp"
#include "physchem/blocks.hpp"
#include "physchem/surface.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "blocks/tqrend.hpp"
#include "equations/tqrpde.hpp"
#include "equations/tqrter.hpp"
#include "equations/tqrpdp.hpp"

namespace tavrun {

namespace {

// 2 pi as the oscillating methane inflow has always used it, 6.2831853306: off from the eighth
// digit on (2 pi = 6.2831853072), kept instead of 2 pub::kPi so that the rows give the results
// they gave.
constexpr double kTwoPiInflow = 6.2831853306;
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

// The species of the oscillating methane inflow that the mechanism lacks end the run.
[[noreturn]] void refuse_methane_inflow(int nspec) {
  std::string missing;
  for (const char* name : {"CH4", "O2", "N2"})
    if (species_number(name, nspec) == 0) missing += std::string(" ") + name;
  fatal(" OSCILLATING METHANE INFLOW NEEDS THE SPECIES CH4, O2 AND N2; MISSING:" + missing +
            " (OPTION w_inner OR w_outer 4)",
        recio::kExitRefused);
}

// Stefan-Boltzmann constant (W/(m^2 K^4)), the ambient temperature and its fourth power.
constexpr double kSigma = 5.67032e-8;
constexpr double kAmbient = 300.0;
constexpr double kAmbient4 = 8.1e9;

// Rates of the detailed surface mechanism at the state of this side: molar rates of all species
// into srate, gas mass rates into grate, coverage rates into fz.
void surface_rates(int nspec, int nsspec, double tb, const double* z, const double* cb, double* srate, double* grate,
                   double* fz) {
  const auto& is = pub::bireas;
  const auto& rs = pub::brreas;
  const int nsr = pub::bnreac.nreacs;
  auto iv = [&is](int k) { return is.ireas.data() + (k - 1); };
  auto rv = [&rs](int k) { return rs.rreas.data() + (k - 1); };
  // Scratch of the thread, kept with its room: no allocation per residual call.
  thread_local std::vector<double> cc, k;
  cc.assign(static_cast<std::size_t>(nspec + nsspec), 0.0);
  k.assign(static_cast<std::size_t>(nsr), 0.0);
  const int nmult = bsens(Bsens::kChosen);
  pub::calsme(nsr, nspec, pub::bxmol.xmol.data(), nsspec, tb, initw(Initw::kSite), z, cb, srate, cc.data(), k.data(),
              grate, fz, rv(rs.ksa), rv(rs.ksb), rv(rs.kse), rv(rs.ksord), rv(rs.ksecv), pub::bnreac.nrps,
              iv(is.ksptr), iv(is.ksspe), iv(is.ksstk), iv(is.kscov), iv(is.kscsp), nmult, bsens.at(Bsens::kReaction),
              bparm.rpar.data(), analysis_pass().print_word());
}

}  // namespace

SurfaceState& surface_state() {
  static SurfaceState state;
  return state;
}

void tqrsbo(int item, int ispe, int multip, const double* wg, const double* /*elem*/, double tg, double hg, double gra,
            int nspec, int nsspec, int /*npdd*/, double t, double* fbou, int imaxb, double tb, double t1, double pb,
            double /*p1*/, double vconv, double rhob, double /*rho1*/, double rb, double r1, double /*sb*/,
            double /*s1*/, double mb, double m1, const double* wb, const double* w1, const double* xb, const double* x1,
            double ctotb, const double* cb, double xlab, double qface, const double* rhodb, const double* dtnb,
            double* jd, const double* hib, double hb, double h1, const double* z, double* fz, double& stef,
            double /*xmb*/, double dpsi, double /*freqi*/, double freqo, double /*faci*/, double faco,
            const ResidualSwitches& sw) {
  namespace option = pub::option;
  using pub::BoundaryRows;
  const int ks = locs(Locs::kSpecies), kt = locs(Locs::kT);
  auto row = [&](int i) -> double& { return fbou[ks + i - 2]; };  // species i, 1-based
  const double sbdir = rb > r1 ? 1.0 : -1.0;
  // The rows of the side's kinds.
  const bool outer = sbdir > 0.0;
  const BoundaryRows trows = boundary_row(outer ? option::kTOuter : option::kTInner, item).rows;
  const BoundaryRows wrows = boundary_row(outer ? option::kWOuter : option::kWInner, ispe).rows;

  // Production rates of the surface reactions (gas mass rates, positive into the gas) and the
  // molar rates of all species; the surface species stay without rates unless they are unknowns.
  // (Scratch of the thread, kept with its room: no allocation per residual call.)
  thread_local std::vector<double> grate, srate;
  grate.assign(static_cast<std::size_t>(nspec), 0.0);
  srate.assign(static_cast<std::size_t>(nspec + std::max(nsspec, 0)), 0.0);
  stef = 0.0;
  if (wrows == BoundaryRows::kGlobalSurface) {
    int iflag = 0;
    tqrcre(nspec, ctotb, cb, tb, pb, grate.data(), iflag);
    for (double g : grate) stef += g;
  } else if (wrows == BoundaryRows::kSurfaceMechanism) {
    surface_rates(nspec, nsspec, tb, z, cb, srate.data(), grate.data(), fz);
    for (int i = 1; i <= nspec; ++i) outw1(Outw1::rate(i)) = grate[static_cast<std::size_t>(i - 1)];
    for (double g : grate) stef += g;
  }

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
  if (wrows == BoundaryRows::kMethaneInflow && sw.flow == pub::flow::kCounterflow) {
    const int ich4 = species_number("CH4", nspec), io2 = species_number("O2", nspec), in2 = species_number("N2", nspec);
    if (ich4 == 0 || io2 == 0 || in2 == 0) refuse_methane_inflow(nspec);
    const double wch4 = wg[ich4 - 1] * (1.0 + faco * std::sin(kTwoPiInflow * freqo * t));
    for (int i = 1; i <= nspec; ++i) row(i) = wb[i - 1] - wg[i - 1];
    row(ich4) = wb[ich4 - 1] - wch4;
    row(io2) = wb[io2 - 1] - kO2Air * (1.0 - wch4);
    row(in2) = wb[in2 - 1] - kN2Air * (1.0 - wch4);
  } else if (wrows == BoundaryRows::kState) {
    for (int i = 1; i <= nspec; ++i) row(i) = wb[i - 1] - wg[i - 1];
  } else if (wrows == BoundaryRows::kFluxBalance && trows == BoundaryRows::kNeighbour) {
    for (int i = 1; i <= nspec; ++i) row(i) = wb[i - 1] - w1[i - 1];
  } else {
    // Flux balance: diffusion, surface production, Stefan flux and the flow through the side.
    double mflux = 0.0;
    double norm = 1.0;
    if (multip == 0) {
      mflux = vconv * rhob;
    } else if (!run_plan().residual.solid) {
      // Evaporation of a liquid droplet into the saturated surface gas.
      mflux = evaporation_flux(nspec, sbdir, pb, xb, wb, jd, grate.data(), stef, norm);
    }
    residual_parin()(Parin::kMflux) = mflux;
    residual_parin()(Parin::kStefan) = -stef;
    // Only gas that enters carries the boundary state; gas that leaves through the side takes its
    // own composition along, and its row keeps the diffusion balance (without this the row turns
    // singular when the flow reverses).
    const double inflow = std::min(sbdir * mflux, 0.0);
    for (int i = 1; i <= nspec; ++i) {
      double r = jd[i - 1] + grate[static_cast<std::size_t>(i - 1)] - stef * wb[i - 1];
      if (sw.droplet) {
        r = (r + sbdir * mflux * (wb[i - 1] - wg[i - 1])) / norm;
      } else if (!sw.pipe) {
        r += inflow * (wb[i - 1] - wg[i - 1]);
      }
      row(i) = r;
    }
    if (run_plan().residual.relax) {
      for (int i = 1; i <= nspec; ++i) row(i) *= brelax(1);
    }
  }

  // The half cell next to a counterflow nozzle: the gas that leaves through the nozzle enters the
  // cell with the composition of the next point, and the balance per unit of the cell's mass
  // gives the rate of every mass fraction (their sum stays 1); otherwise the most abundant
  // species takes the sum of the mass fractions.
  const int index = sbdir > 0.0 ? 1 : 0;
  const EndCell& cell = run_plan().cells.end[static_cast<std::size_t>(index)];
  if (run_plan().cells.symmetric(index)) {
    // The half cell at a symmetry plane: its rows come from the residual call, which has the
    // point's reaction rates.
  } else if (cell.species) {
    const double outflow = std::max(sbdir * vconv * rhob, 0.0);
    const double mass = 0.5 * rhob * std::fabs(dpsi);
    for (int i = 1; i <= nspec; ++i) row(i) = (row(i) + outflow * (w1[i - 1] - wb[i - 1])) / mass;
  } else if (multip == 0) {
    row(imaxb) = 1.0 - sumw;
  }

  // Temperature (enthalpy) row.
  const bool enthalpy = run_plan().flow.enthalpy;
  double& ft = fbou[kt - 1];
  ft = enthalpy ? hb - h1 : tb - t1;
  if (trows == BoundaryRows::kState) {
    ft = enthalpy ? hg - hb : tg - tb;
    // The surface chemistry runs at the boundary temperature; a different wall temperature of
    // the surface conditions is reported once per side.
    bool& warned = surface_state().warned[sbdir > 0.0 ? 1 : 0];
    if (wrows == BoundaryRows::kSurfaceMechanism && initw(Initw::kTw) != tg && !warned) {
      warned = true;
      recio::write_list(units::kListing, "INCONSISTENT INITIAL VALUE OF BOUNDARY TEMPERATURE",
                        "WALL TEMPERATURE WILL BE SET EQUAL TO BOUNDARY TEMPERATURE");
    }
  } else if (trows == BoundaryRows::kRamp) {
    ft = gra * t + tg - tb;
  } else if (trows == BoundaryRows::kHeatTransfer) {
    ft = xlab * mb * (tb - t1) / dpsi + balpha(Balpha::kAlpha) * (tb - tg);
  } else if (trows == BoundaryRows::kWallBalance) {
    tqrcrt(nspec, std::max(nsspec, 0), rb, r1, initw.at(1), tb, t1, tg, sumw, hib, xlab, hb, z, srate.data(), stef, mb,
           vconv, qface, grate.data(), jd, dpsi, ft, sw);
  }
  // The relaxed rows leave a differential inner wall row as it is.
  if (run_plan().residual.relax && !run_plan().residual.inner_t_differential) ft *= brelax(1);

  // Surface flux tables of an analysis pass.
  if (analysis_pass().mechanism) {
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

void tqrcrt(int nspec, int nsspec, double rb, double /*r1*/, const double* /*initw*/, double tb, double t1,
            double /*tg*/, double /*sumw*/, const double* hib, double xlab, double hb, const double* z,
            const double* srate, double stef, double mb, double /*vconv*/, double qface, const double* grate,
            const double* jd, double dpsi, double& ft, const ResidualSwitches& sw) {
  const bool droplet = sw.droplet;
  const double epsw = parrad(1), epsa = parrad(2), epsb = parrad(3), trad = parrad(4), cwir = parrad(9);
  double& power = parrad(5);

  // Enthalpy carried to the surface by diffusion and the Stefan flux, and conduction.
  double qdif = 0.0, qcon = qface;
  if (!droplet) {
    for (int i = 0; i < nspec; ++i) qdif += jd[i] * hib[i];
    qdif -= hb * stef;
    qcon = (t1 - tb) * xlab * mb / dpsi;
  }

  // Radiation.
  double qrad = 0.0;
  if (!droplet) {
    const double th = tb - kAmbient;
    qrad = -(epsw + epsa * th + epsb * th * th) * kSigma * (std::pow(tb, 4) - kAmbient4);
    if (sw.flow == pub::flow::kCounterflow) qrad *= 2.0;
  } else if (run_plan().residual.solid) {
    const double th = tb - trad;
    qrad = -(epsw + epsa * th + epsb * th * th) * kSigma * (std::pow(tb, 4) - std::pow(trad, 4));
  }

  // Enthalpy taken up by the surface species, and the heat of the surface reactions.
  double qsurf = 0.0, qche = 0.0;
  if (nsspec >= 1) {
    std::array<double, MNSSPE> cps{}, hs{};
    double cpmix = 0.0;
    int nout = 0;
    const double* c = bsspec.rsspec.data();
    pub::calhcp(nsspec, z, tb, c + (bsspec.ihl - 1), c + (bsspec.ihsw - 1), cps.data(), cpmix, hs.data(), nout);
    for (int k = 1; k <= nsspec; ++k)
      qsurf -= srate[nspec + k - 1] * bxmolw(k) * hs[static_cast<std::size_t>(k - 1)];
    for (int i = 0; i < nspec; ++i) qche -= grate[i] * hib[i];
  }

  // Heating power and losses.
  if (droplet) power = 0.0;
  const double qwal = droplet ? -residual_parin()(Parin::kQs) : -balpha(Balpha::kAlpha) * (tb - kAmbient);

  // The heat of the surface reactions reaches the wall through the enthalpy of the species that
  // diffuse to it (the species rows make qdif equal to qche); it is listed, not added again.
  const double f = power + qwal + qsurf + qrad + qcon + qdif;
  if (!droplet) {
    ft = f / cwir / rb * 0.5;
  } else {
    const double hs = residual_parin()(Parin::kHs);
    ft = hb * stef + hs * residual_parin()(Parin::kStefan) + (hb - hs) * residual_parin()(Parin::kMflux) + (qwal + qcon - qrad);
    residual_parin()(Parin::kQgas) = -(t1 - tb) * xlab * mb / dpsi;
  }

  outw1(Outw1::kQwal) = qwal;
  outw1(Outw1::kQcon) = qcon;
  outw1(Outw1::kQdif) = qdif;
  outw1(Outw1::kQche) = qche;
  outw1(Outw1::kQrad) = qrad;
  outw1(Outw1::kQchw) = qsurf;
  outw1(Outw1::kQpow) = power;
  outw1(Outw1::kQt) = ft;
}

}  // namespace tavrun
