// Rows of one interior gas grid point: face fluxes, species, energy, coordinate, pressure,
// momentum, mass flux or eigenvalue, and the counterflow rows.
#include <cmath>
#include <cstddef>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_residual.hpp"
#include "equations/difops.hpp"
#include "linalg/blas.hpp"
#include "physchem/blocks.hpp"
#include "physchem/thermo.hpp"
#include "physchem/transport.hpp"
#include "equations/tqrpde_window.hpp"

namespace tavrun {

namespace {

constexpr int kOne = 1;
constexpr double kHalf = 0.5;
constexpr double kZero = 0.0;
constexpr double kUnit = 1.0;

// y := 0.5*(A*x + B*x) for two m x n column-major matrices.
void mean_product(int m, int n, const double* a, const double* b, const double* x, double* y) {
  if (m == 0 || n == 0) return;
  dgemv_("N", &m, &n, &kHalf, a, &m, x, &kOne, &kZero, y, &kOne, 1);
  dgemv_("N", &m, &n, &kHalf, b, &m, x, &kOne, &kUnit, y, &kOne, 1);
}

double dot(int n, const double* a, const double* b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// r^(alpha+1)/(alpha+1) differenced between two points: (r_b*s_b - r_a*s_a)/(h*(alpha+1)).
double volume_difference(const PointData& a, const PointData& b, double h, int alpha) {
  return (b.r * b.ril - a.r * a.ril) / (h * (alpha + 1));
}

}  // namespace

void face_fluxes(const PointData& a, const PointData& b, const double* ya, const double* yb, double h, int npde,
                 int nspec, FaceData& out, std::vector<double>& gk, bool structured) {
  double* g = out.g.data();
  for (int i = 0; i < npde; ++i) g[i] = grad1(a.trcl, b.trcl, ya[i], yb[i], h);
  // The temperature gradient of each point's sensitivities, both sums in one pass.
  const double *ta = a.dtdy.data(), *tb = b.dtdy.data();
  double gta = 0.0, gtb = 0.0;
  for (int i = 0; i < npde; ++i) {
    gta += ta[i] * g[i];
    gtb += tb[i] * g[i];
  }
  const double gamma = 0.5 * (gta + gtb);
  if (!structured) {
    // Mole-fraction and temperature gradients at the face, each point's sensitivities averaged.
    mean_product(nspec, npde, a.dxdy.data(), b.dxdy.data(), g, gk.data());
    mean_product(nspec, nspec, a.dm.data(), b.dm.data(), gk.data(), out.jk.data());
    for (int k = 0; k < nspec; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      out.jk[kk] += 0.5 * (a.dt[kk] + b.dt[kk]) * gamma;
    }
    out.q = 0.5 * (a.dee + b.dee) * gamma + 0.5 * (dot(nspec, a.qw.data(), gk.data()) + dot(nspec, b.qw.data(), gk.data()));
    out.qc = -0.5 * (a.xla + b.xla) * gamma;
    return;
  }
  // The same products through the closed forms of the point data: dX_i/dw_l = k*(delta_il - X_i)/M_l
  // (k = s/c: M for mass fractions, 1/c for partial densities) and DM = -rho*(diag(D') - W*D'^T)
  // with rho*D' in ddf; Qw.G = HI.(DM*G). The two points go through each stage side by side.
  const int ks = locs(Locs::kSpecies);
  const double* gw = g + (ks - 1);
  const double* rm = pub::bxmol.rxmol.data();
  const bool partial = vardef(ks) == 1;
  double* gm = gk.data();
  // The gradients of the moles per mass, gw_i/M_i, and their sum.
  double sum = 0.0;
  for (int l = 0; l < nspec; ++l) {
    gm[l] = gw[l] * rm[l];
    sum += gm[l];
  }
  // The mole-fraction gradient of each point, and their mean in place of gm.
  const double ka = (partial ? 1.0 : a.rho) / a.ctot, kb = (partial ? 1.0 : b.rho) / b.ctot;
  const double *xa = a.x.data(), *xb = b.x.data();
  for (int i = 0; i < nspec; ++i) {
    const double ga = ka * (gm[i] - xa[i] * sum), gb = kb * (gm[i] - xb[i] * sum);
    gm[i] = 0.5 * (ga + gb);
  }
  // DM*G of each point: the sums D'.G, then the fluxes, HI.(DM*G) and the mean flux.
  const double *da = a.ddf.data(), *db = b.ddf.data();
  double dga = 0.0, dgb = 0.0;
  for (int j = 0; j < nspec; ++j) {
    dga += da[j] * gm[j];
    dgb += db[j] * gm[j];
  }
  const double *wa = a.w.data(), *wb = b.w.data(), *ha = a.hi.data(), *hb = b.hi.data();
  const double *dta = a.dt.data(), *dtb = b.dt.data();
  double* jk = out.jk.data();
  double hqa = 0.0, hqb = 0.0;
  for (int i = 0; i < nspec; ++i) {
    const double ja = -da[i] * gm[i] + wa[i] * dga, jb = -db[i] * gm[i] + wb[i] * dgb;
    hqa += ha[i] * ja;
    hqb += hb[i] * jb;
    jk[i] = 0.5 * (ja + jb) + 0.5 * (dta[i] + dtb[i]) * gamma;
  }
  out.q = 0.5 * (a.dee + b.dee) * gamma + 0.5 * (hqa + hqb);
  out.qc = -0.5 * (a.xla + b.xla) * gamma;
}

namespace {

// The rows of one interior point as stages over the window of the call.
class InteriorRows {
 public:
  explicit InteriorRows(RowContext& ctx);

  // The fitted convection weights of the point, computed again when its properties or spacings
  // changed.
  void fitted_weights();
  // Species diffusion terms, corrected to zero total diffusion, and the heat-flux divergence.
  void diffusion_terms();
  // Shock flows: viscous stresses, artificial viscosity and their energy terms.
  void shock_terms();
  // Coordinate row: dpsi = rho*r^alpha*dr integrated away from the fixing point.
  void coordinate_row();
  // Species rows (detailed chemistry) or the rows of the reduced coordinates.
  void species_rows();
  void reduced_rows();
  // The species rows with the convection term convection(k, f-, f0, f+) of species k.
  template <class Convection>
  void species_loop(Convection convection);
  void energy_row();
  // Energy analysis: the heating terms per point; production is the heat released by the
  // reactions, conduction the divergence of lambda*grad(T), diffusion the rest of -div q.
  void energy_analysis();
  // Pressure, density and momentum rows.
  void pressure_rows();
  // Mass-flux or eigenvalue row.
  void mass_flux_row();
  // Counterflow: continuity in the row of v, radial momentum, swirl.
  void counterflow_rows();
  // Pipe flow: the species rows per unit of axial velocity.
  void pipe_rows();

 private:
  double& F(int pos) { return ctx_.f[pos - 1]; }
  double divergence(double gp, double gm) const { return (mb_ / sb_) * (sph_ * gp - smh_ * gm) / hh_; }
  // Convection cf*df/dpsi of a quantity whose diffusion coefficient in the rows is gamma (per m):
  // upwind, or exponentially fitted with lam = rho*cf/(m*gamma). In counterflow the velocity is an
  // unknown of the points, and the fitted terms take it at the faces: taken at the point, a
  // velocity alternating between the points of an uneven grid feeds itself through the density
  // change of the continuity row and the flame drifts.
  double fitted_lambda(double gamma) const { return fitted_lambda(pb_.cf, gamma); }
  double fitted_lambda(double v, double gamma) const { return gamma > 0.0 ? pb_.rho * v / (mb_ * gamma) : std::nan(""); }
  // The forward weight of fitwgt for the velocity v; without diffusion the upwind side of v.
  double fitted_weight(double gamma) const { return fitted_weight(pb_.cf, gamma); }
  double fitted_weight(double v, double gamma) const {
    double lam = fitted_lambda(v, gamma);
    if (std::isnan(lam)) lam = v > 0.0 ? INFINITY : -INFINITY;
    return fitwgt(lam, hm_, hp_);
  }
  // Counterflow: the fitted term of the species and the heat with each face's weight keyed on the
  // velocity of that face. Keyed on the point's velocity, the weights of both faces turn over where
  // the velocity of the point changes sign while those of its faces do not, and the density change
  // that the continuity row takes from these rows folds there.
  double face_weighted(double gamma, double fa, double fb, double fc) const {
    const double cfm = 0.5 * (pa_.cf + pb_.cf), cfp = 0.5 * (pb_.cf + pc_.cf);
    return derfaw(cfm, cfp, fitted_weight(cfm, gamma), fitted_weight(cfp, gamma), fa, fb, fc, hm_, hp_);
  }
  double weighted(double w, double fa, double fb, double fc) const {
    if (!sw_.stretched) return derwgt(pb_.cf, w, fa, fb, fc, hm_, hp_);
    const double cfm = 0.5 * (pa_.cf + pb_.cf), cfp = 0.5 * (pb_.cf + pc_.cf);
    return derfac(cfm, cfp, w, fa, fb, fc, hm_, hp_);
  }
  double convection(double gamma, double fa, double fb, double fc) const {
    if (!sw_.fitted) return derup(pb_.cf, fa, fb, fc, hm_, hp_);
    if (sw_.stretched) return weighted(fitted_weight(gamma), fa, fb, fc);
    return derfit(pb_.cf, fitted_lambda(gamma), fa, fb, fc, hm_, hp_);
  }
  // The diffusion coefficients: rho*D of species k for its mass fraction (the scaled rho*D' times
  // M/M_k), lambda/cp for the enthalpy, mu for the velocities.
  double species_gamma(std::size_t k) const { return pb_.ddf[k] * pb_.xmmm * pub::bxmol.rxmol[k]; }
  double heat_gamma() const { return pb_.xla / pb_.cp; }
  // The coefficient that fits the convection of species k: its own, except for a nearly pure
  // species, whose mixture-averaged coefficient jumps to the harmonic form at pub::kNearlyPure
  // (a weight keyed on it would jump there with the term). Over the decade of 1 - w below that
  // mass fraction it passes smoothly to the heat's, which the nearly pure species keeps.
  double convection_gamma(std::size_t k) const {
    constexpr double to = pub::kNearlyPure, from = 1.0 - 10.0 * (1.0 - pub::kNearlyPure);
    const double w = pb_.w[k];
    if (w <= from) return species_gamma(k);
    if (w >= to) return heat_gamma();
    double s = (w - from) / (to - from);
    s = s * s * (3.0 - 2.0 * s);
    return (1.0 - s) * species_gamma(k) + s * heat_gamma();
  }
  double momentum_gamma() const { return pb_.vis; }
  // Convection of species k (k < NSPEC) or of the heat (k = NSPEC) with the weights kept with the
  // point (in counterflow those of its faces).
  double kept_convection(std::size_t k, double fa, double fb, double fc) const {
    if (!sw_.fitted) return derup(pb_.cf, fa, fb, fc, hm_, hp_);
    if (sw_.stretched) return face_weighted(k < nsw_ ? convection_gamma(k) : heat_gamma(), fa, fb, fc);
    return weighted(pw_.fitw[k], fa, fb, fc);
  }
  // Viscous term of a transverse velocity component f(slot).
  double viscous(double fa, double fb, double fc) const {
    const double php = -0.5 * (pb_.vis + pc_.vis) * grad1(mb_, pc_.trcl, fb, fc, hp_);
    const double phm = -0.5 * (pa_.vis + pb_.vis) * grad1(pa_.trcl, mb_, fa, fb, hm_);
    return (mb_ / pb_.rho) * (sph_ * php - smh_ * phm) / (sb_ * hh_);
  }
  // The fixing variable's row at the fixing point, kept for the mass-flux row.
  bool fixing_row() const { return sw_.held_point && ifixvar_ > npdeg_ && l_ == jfix_; }

  RowContext& ctx_;
  const ResidualSwitches& sw_;
  Window& win_;
  const PointData &pa_, &pb_, &pc_;
  PointData& pw_;  // the point of the rows, which keeps its fitted weights
  const FaceData &fm_, &fp_;
  const double hm_, hp_, hh_;
  const int l_, nspec_, npdeg_, alpha_;
  const int kr_, kp_, kd_, ku_, kt_, kvx_, kvy_, kvz_, ks_;
  const int jfix_, ifixvar_;
  const double rgas_;
  const std::size_t nsw_;
  // Mass and geometry factors of the point and of its faces.
  const double mb_, sb_, sph_, smh_;

  // What the stages hand on.
  double divjq_ = 0.0, divjc_ = 0.0;                             // heat-flux divergence, its conductive part
  double pigrav_ = 0.0, termqe_ = 0.0, pdivv_ = 0.0, fu_ = 0.0;  // shock terms
  double resft_ = 0.0;                                           // row of the fixing variable
  double dmqdt_ = 0.0;                                           // d(1/M)/dt times -M^2
  double hwdot_ = 0.0;                                           // sum of h_k*dw_k/dt of the species rows
  double dtdt_ = 0.0;                                            // dT/dt of the point
  double source_ = 0.0;                                          // artificial heat source
};

InteriorRows::InteriorRows(RowContext& ctx)
    : ctx_(ctx),
      sw_(*ctx.sw),
      win_(*ctx.win),
      pa_(*win_.pt[0]),
      pb_(*win_.pt[1]),
      pc_(*win_.pt[2]),
      pw_(*win_.pt[1]),
      fm_(*ctx.fm),
      fp_(*ctx.fp),
      hm_(win_.dpsim),
      hp_(win_.dpsip),
      hh_(win_.dpsih),
      l_(ctx.l),
      nspec_(ctx.nspec),
      npdeg_(ctx.npdeg),
      alpha_(sw_.alpha),
      kr_(locs(Locs::kR)),
      kp_(locs(Locs::kP)),
      kd_(locs(Locs::kD)),
      ku_(locs(Locs::kU)),
      kt_(locs(Locs::kT)),
      kvx_(locs(Locs::kRhoV)),
      kvy_(locs(Locs::kG)),
      kvz_(locs(Locs::kVt)),
      ks_(locs(Locs::kSpecies)),
      jfix_(bfix.jfix),
      ifixvar_(bfix.ifix),
      rgas_(pub::rgas),
      nsw_(static_cast<std::size_t>(nspec_)),
      mb_(pb_.trcl),
      sb_(pb_.ril),
      sph_(0.5 * (pb_.ril + pc_.ril)),
      smh_(0.5 * (pa_.ril + pb_.ril)) {}

// The weights depend on the point and the spacings only: kept with the point, so that a
// difference quotient perturbing only its neighbours reuses them. Counterflow keys them on the
// velocities of the faces, which the neighbours share: computed with the rows.
void InteriorRows::fitted_weights() {
  if (!sw_.fitted || sw_.stretched || (pw_.fit_valid && pw_.fit_hm == hm_ && pw_.fit_hp == hp_)) return;
  if (pw_.fitw.size() < nsw_ + 1) pw_.fitw.assign(nsw_ + 1, 0.0);
  if (pb_.cf != 0.0) {
    for (std::size_t k = 0; k < nsw_; ++k) pw_.fitw[k] = fitted_weight(convection_gamma(k));
    pw_.fitw[nsw_] = fitted_weight(heat_gamma());
  }
  pw_.fit_hm = hm_;
  pw_.fit_hp = hp_;
  pw_.fit_valid = true;
}

void InteriorRows::diffusion_terms() {
  // divergence() with its factors in locals, which the stores into dk cannot change.
  double* dk = ctx_.dk->data();
  const double* jp = fp_.jk.data();
  const double* jm = fm_.jk.data();
  const double* w = pb_.w.data();
  const double ms = mb_ / sb_, sp = sph_, sm = smh_, hh = hh_;
  double sigma = 0.0;
  for (int k = 0; k < nspec_; ++k) {
    dk[k] = ms * (sp * jp[k] - sm * jm[k]) / hh;
    sigma += dk[k];
  }
  for (int k = 0; k < nspec_; ++k) dk[k] -= w[k] * sigma;
  divjq_ = divergence(fp_.q, fm_.q);
  divjc_ = divergence(fp_.qc, fm_.qc);
}

void InteriorRows::shock_terms() {
  if (!sw_.momentum) return;
  const double ua = pa_.u, ub = pb_.u, uc = pc_.u;
  const double trlmh =
      -0.5 * (pa_.vis + pb_.vis) *
      (2.0 * grad1(pa_.trcl, mb_, ua, ub, hm_) - (2.0 / 3.0) * div1(pa_.trcl, mb_, pa_.ril, sb_, ua, ub, hm_));
  const double trlph =
      -0.5 * (pb_.vis + pc_.vis) *
      (2.0 * grad1(mb_, pc_.trcl, ub, uc, hp_) - (2.0 / 3.0) * div1(mb_, pc_.trcl, sb_, pc_.ril, ub, uc, hp_));
  const double divu = divce(mb_, pa_.ril, sb_, pc_.ril, ua, ub, uc, hm_, hp_);
  const double gradu = gradce(mb_, ua, ub, uc, hm_, hp_);
  const double trl = -pb_.vis * (2.0 * gradu - (2.0 / 3.0) * divu);
  const double ttlir = alpha_ == 0 ? 0.0 : -alpha_ * (pb_.vis / pb_.r) * (2.0 * ub / pb_.r - (2.0 / 3.0) * divu);
  const double divtr = ((mb_ / sb_) * (sph_ * trlph - smh_ * trlmh) / hh_ - ttlir) / pb_.rho;
  const double cq = bart(Bart::kArt);
  auto artificial = [cq](double rho1, double rho2, double du) {
    const double q = 0.5 * (rho1 + rho2) * cq * cq * du * du;
    if (du >= 0.0) return cq >= 0.0 ? 0.0 : -q;
    return q;
  };
  const double qm = artificial(pa_.rho, pb_.rho, ub - ua);
  const double qp = artificial(pb_.rho, pc_.rho, uc - ub);
  const double termq = (qp - qm) * (mb_ / pb_.rho) / hh_;
  if (l_ == 2) banal(Banal::kViscosity, 1) = qm;
  if (l_ <= banal.points()) banal(Banal::kViscosity, l_) = qp;
  fu_ = -gradce(mb_, pa_.p, pb_.p, pc_.p, hm_, hp_) / pb_.rho - divtr - termq;
  const double dpa = divpa(mb_, pa_.ril, sb_, pc_.ril, ua, ub, uc, hm_, hp_);
  pigrav_ = ttlir * ub + trl * gradu;
  termqe_ = 0.5 * (qp + qm) * dpa;
  pdivv_ = pb_.p * dpa;
}

void InteriorRows::coordinate_row() {
  if (l_ > jfix_) {
    const double dv = volume_difference(pa_, pb_, hm_, alpha_);
    F(kr_) = sw_.pipe ? 1.0 - 0.5 * (pa_.rho * pa_.u + pb_.rho * pb_.u) * dv : 1.0 - (mb_ / sb_) * dv;
  } else if (l_ < jfix_) {
    F(kr_) = 1.0 - mb_ * volume_difference(pb_, pc_, hp_, alpha_) / sb_;
  } else {
    F(kr_) = pb_.r - bfix.rfix;
  }
}

void InteriorRows::species_rows() {
  // The convection form is chosen once for all species; each form is kept_convection's.
  if (!sw_.fitted) {
    const double v = pb_.cf, hm = hm_, hp = hp_;
    species_loop([v, hm, hp](std::size_t, double fa, double fb, double fc) { return derup(v, fa, fb, fc, hm, hp); });
  } else if (sw_.stretched) {
    species_loop([this](std::size_t k, double fa, double fb, double fc) {
      return face_weighted(convection_gamma(k), fa, fb, fc);
    });
  } else {
    const double v = pb_.cf, hm = hm_, hp = hp_;
    const double* fitw = pw_.fitw.data();
    species_loop([v, hm, hp, fitw](std::size_t k, double fa, double fb, double fc) {
      return derwgt(v, fitw[k], fa, fb, fc, hm, hp);
    });
  }
  if (fixing_row()) resft_ = F(ifixvar_);
}

template <class Convection>
void InteriorRows::species_loop(Convection convection) {
  const double* dk = ctx_.dk->data();
  double* ck = ctx_.ck->data();
  double* wdot = ctx_.wdot->data();
  double* fs = &F(ks_);
  const double *wa = pa_.w.data(), *wb = pb_.w.data(), *wc = pc_.w.data(), *rate = pb_.rate.data();
  const double *rm = pub::bxmol.rxmol.data(), *hi = pb_.hi.data();
  const double mb = mb_, rho = pb_.rho;
  const bool iflow = sw_.through_flow;
  double dmqdt = 0.0, hwdot = 0.0;
  for (int k = 0; k < nspec_; ++k) ck[k] = -mb * convection(static_cast<std::size_t>(k), wa[k], wb[k], wc[k]);
  // The fitted weights differ from species to species, so the terms of fractions that sum to 1 do
  // not sum to 0. What they sum to beyond the convection of the sum (taken with the bath
  // species' weights; 0 where the fractions sum to 1) is taken from each species in proportion
  // to its mass fraction, as the diffusion fluxes' correction is: the terms then sum to the
  // convection of the sum, which carries a sum of 1 in from the boundaries as the upwind terms do.
  if (sw_.bath >= 0) {
    double all = 0.0, sa = 0.0, sb = 0.0, sc = 0.0;
    for (int k = 0; k < nspec_; ++k) {
      all += ck[k];
      sa += wa[k];
      sb += wb[k];
      sc += wc[k];
    }
    const double excess = all + mb * convection(static_cast<std::size_t>(sw_.bath), sa, sb, sc);
    for (int k = 0; k < nspec_; ++k) ck[k] -= wb[k] * excess;
  }
  for (int k = 0; k < nspec_; ++k) {
    double wd = (rate[k] - dk[k]) / rho;
    if (iflow) wd += ck[k];
    wdot[k] = wd;
    fs[k] = wd;
    dmqdt += wd * rm[k];
    hwdot += hi[k] * wd;
  }
  dmqdt *= -pb_.xmmm * pb_.xmmm;
  dmqdt_ = dmqdt;
  hwdot_ = hwdot;
}

// Reduced coordinates: the transport of h and of the species moles projected onto them, their
// convection and their source terms.
void InteriorRows::reduced_rows() {
  std::vector<double>& dk = *ctx_.dk;
  std::vector<double>& ck = *ctx_.ck;
  const int nsr = ctx_.npde - npdeg_;
  const int nfs = nspec_ + 2;
  // d psi / dt of the transport: h, p, then the species moles.
  std::vector<double>& z = *ctx_.transport;
  z.resize(static_cast<std::size_t>(nfs));
  for (int k = 0; k < nspec_; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    ck[kk] = -mb_ * kept_convection(kk, pa_.w[kk], pb_.w[kk], pc_.w[kk]);
  }
  z[0] = -divjq_ / pb_.rho;
  z[1] = 0.0;
  for (int k = 0; k < nspec_; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    z[kk + 2] = -dk[kk] / pb_.rho * pub::bxmol.rxmol[kk];
  }
  for (int j = 0; j < nsr; ++j) {
    const int pos = ks_ + j;
    double v = 0.0;
    for (int i = 0; i < nfs; ++i) v += pb_.proj[static_cast<std::size_t>(i * nsr + j)] * z[static_cast<std::size_t>(i)];
    if (sw_.through_flow) v -= mb_ * kept_convection(nsw_, win_.y[0][pos - 1], win_.y[1][pos - 1], win_.y[2][pos - 1]);
    F(pos) = v + pb_.rred[static_cast<std::size_t>(j)] / pb_.rho;
  }
  if (fixing_row()) resft_ = F(ifixvar_);
}

void InteriorRows::energy_row() {
  const std::vector<double>& wdot = *ctx_.wdot;
  double endwdt = 0.0;
  if (!sw_.reduced) {
    endwdt = hwdot_ * pb_.rho;
    if (sw_.internal_energy) {
      double s = 0.0;
      for (int k = 0; k < nspec_; ++k)
        s += wdot[static_cast<std::size_t>(k)] * pub::bxmol.rxmol[static_cast<std::size_t>(k)];
      endwdt -= rgas_ * pb_.rho * pb_.t * s;
    }
  }
  double vgradh = 0.0, vgradp = 0.0, vgradu = 0.0;
  if (sw_.through_flow && !sw_.pipe) {
    vgradh = mb_ * kept_convection(nsw_, pa_.htot, pb_.htot, pc_.htot);
    vgradp = mb_ * kept_convection(nsw_, pa_.p, pb_.p, pc_.p);
    if (sw_.internal_energy) {
      vgradu = mb_ * kept_convection(nsw_, pa_.htot - pa_.p / pa_.rho, pb_.htot - pb_.p / pb_.rho,
                                     pc_.htot - pc_.p / pc_.rho);
    }
  }
  source_ = sw_.artificial_source ? pb_.soterm : 0.0;
  const double reshu = source_ - divjq_ - pigrav_ - termqe_;
  const double resene = sw_.internal_energy ? reshu - pb_.rho * vgradu - pdivv_ : reshu - pb_.rho * vgradh + vgradp;
  const double comph = 1.0 / (pb_.rho * pb_.cp);
  double factor = comph;
  if (sw_.internal_energy) factor = 1.0 / (pb_.rho * (pb_.cp - rgas_ / pb_.xmmm));
  if (sw_.enthalpy) factor = 1.0 / pb_.rho;
  // dT/dt of the point; in the enthalpy form (dh/dt - sum h_k*dw_k/dt)/cp.
  dtdt_ = (resene - endwdt) * (sw_.internal_energy ? factor : comph);
  F(kt_) = sw_.enthalpy ? resene * factor : dtdt_;
  if (sw_.through_flow && sw_.held_point && ifixvar_ == kt_ && l_ == jfix_) {
    resft_ = F(kt_);
    dtdt_ = 0.0;
  }
  if (sw_.pipe) F(kt_) /= pb_.u;
  if (sw_.uniform_temperature) {
    F(kt_) = 0.0;
    factor = 0.0;
  }
  if (Mesh& grid = residual_mesh(); l_ <= grid.points()) grid.e(l_) = factor;
}

void InteriorRows::energy_analysis() {
  if (sw_.energy_analysis == 0 || l_ > banal.points()) return;
  double production = 0.0;
  for (int k = 0; k < nspec_; ++k)
    production -= pb_.hi[static_cast<std::size_t>(k)] * pb_.rate[static_cast<std::size_t>(k)];
  const double conduction = -divjc_;
  const double diffusion = -divjq_ - conduction;
  // -termqe - pigrav, taken from +0.0: without shock terms the column prints 0, not -0.
  const double dissipation = 0.0 - termqe_ - pigrav_;
  banal(Banal::kProduction, l_) = production;
  banal(Banal::kConduction, l_) = conduction;
  banal(Banal::kDiffusion, l_) = diffusion;
  banal(Banal::kDissipation, l_) = dissipation;
  banal(Banal::kSource, l_) = source_;
  banal(Banal::kTotal, l_) = production + conduction + diffusion + dissipation + source_;
}

void InteriorRows::pressure_rows() {
  if (!sw_.momentum) {
    F(kp_) = pc_.p - pb_.p;
  } else if (!sw_.compressible) {
    F(kp_) = pb_.u;
  } else {
    F(kp_) = pb_.p - rgas_ * pb_.rho * pb_.t / pb_.xmmm;
    F(kd_) = -pb_.rho * divpa(mb_, pa_.ril, sb_, pc_.ril, pa_.u, pb_.u, pc_.u, hm_, hp_);
  }
  if (sw_.momentum) F(ku_) = fu_;
  if (sw_.pipe) {
    const double xip = 0.5 * (pb_.vis + pc_.vis) * grad1(mb_, pc_.trcl, pb_.u, pc_.u, hp_);
    const double xim = 0.5 * (pa_.vis + pb_.vis) * grad1(pa_.trcl, mb_, pa_.u, pb_.u, hm_);
    F(ku_) = (sph_ * xip - smh_ * xim) / hh_;
    if (Mesh& grid = residual_mesh(); l_ <= grid.points()) grid.e(l_) = 1.0 / (pb_.rho * pb_.u);
  }
}

void InteriorRows::mass_flux_row() {
  if (kvx_ == 0) return;
  if (sw_.droplet) {
    F(kvx_) = pb_.vx - pa_.vx;
  } else if (sw_.held_point) {
    if (l_ < jfix_) {
      F(kvx_) = pb_.vx - pc_.vx;
    } else if (l_ > jfix_) {
      F(kvx_) = pb_.vx - pa_.vx;
    } else {
      F(kvx_) = resft_;
      if (bbgg.impose == 1) F(kvx_) = win_.y[1][ifixvar_ - 1] - bbgg.vfix;
    }
  } else if (sw_.stretched) {
    F(kvx_) = pb_.vx - pc_.vx;
  }
}

void InteriorRows::counterflow_rows() {
  if (!sw_.stretched) return;
  // The density change is the one the temperature and species rows give the point, with the
  // convection of these rows: the mass that the row balances is the mass that the state holds.
  const double drhodt = sw_.reduced ? 0.0 : pb_.rho * (dmqdt_ / pb_.xmmm - dtdt_ / pb_.t);
  // The row holds the balance of the face l-1/2: the fitted form takes 2*rho*G there as the mean
  // of its two points (second order), the upwind form the value of the point.
  const double spread = sw_.fitted ? pa_.rho * pa_.vy + pb_.rho * pb_.vy : 2.0 * pb_.rho * pb_.vy;
  F(ku_) = spread + drhodt + div1(pa_.trcl, mb_, pa_.ril, sb_, pa_.rho * pa_.u, pb_.rho * pb_.u, hm_);
  // The radial momentum row: its terms without a derivative, -J/rho - G^2 (+ vt^2 on the rotating
  // plate), at the point, or with Convect 2 at the faces with the weights of the convection (the box
  // scheme of each face where the cell Peclet number is large: second order where the point's own
  // terms leave the upwind side's first-order error, as between a plug-flow nozzle and the flame).
  double fg = 0.0;
  if (sw_.faces) {
    auto terms = [this](const PointData& p) { return -p.vx / p.rho - p.vy * p.vy + (sw_.rotating_plate ? p.vz * p.vz : 0.0); };
    const double cfm = 0.5 * (pa_.cf + pb_.cf), cfp = 0.5 * (pb_.cf + pc_.cf);
    const double w = fitted_weight(momentum_gamma());
    fg = -viscous(pa_.vy, pb_.vy, pc_.vy) - mb_ * derfac(cfm, cfp, w, pa_.vy, pb_.vy, pc_.vy, hm_, hp_) +
         facavg(w, terms(pa_), terms(pb_), terms(pc_));
  } else {
    fg = -pb_.vx / pb_.rho - viscous(pa_.vy, pb_.vy, pc_.vy) - mb_ * convection(momentum_gamma(), pa_.vy, pb_.vy, pc_.vy) -
         pb_.vy * pb_.vy;
    if (sw_.rotating_plate) fg += pb_.vz * pb_.vz;
  }
  F(kvy_) = fg;
  if (kvz_ != 0) {
    // The swirl row couples G and vt by 2(1 + g) G vt, with g = 1 as the rotating plate's
    // equations write it.
    constexpr double g = 1.0;
    F(kvz_) = sw_.rotating_plate
                  ? -viscous(pa_.vz, pb_.vz, pc_.vz) - mb_ * convection(momentum_gamma(), pa_.vz, pb_.vz, pc_.vz) -
                        2.0 * (1.0 + g) * pb_.vy * pb_.vz
                  : 0.0;
  }
}

void InteriorRows::pipe_rows() {
  if (!sw_.pipe) return;
  for (int pos = ks_; pos <= ctx_.npde; ++pos) F(pos) /= pb_.u;
}

}  // namespace

void interior_rows(RowContext& ctx) {
  InteriorRows rows(ctx);
  rows.fitted_weights();
  rows.diffusion_terms();
  rows.shock_terms();
  rows.coordinate_row();
  if (ctx.sw->reduced) {
    rows.reduced_rows();
  } else {
    rows.species_rows();
  }
  rows.energy_row();
  rows.energy_analysis();
  rows.pressure_rows();
  rows.mass_flux_row();
  rows.counterflow_rows();
  rows.pipe_rows();
}

}  // namespace tavrun
