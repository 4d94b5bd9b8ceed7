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
  const double gamma = 0.5 * (dot(npde, a.dtdy.data(), g) + dot(npde, b.dtdy.data(), g));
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
  // with rho*D' in ddf; Qw.G = HI.(DM*G).
  const int ks = locs(Locs::kSpecies);
  const double* gw = g + (ks - 1);
  const double* rm = pub::bxmol.rxmol.data();
  const bool partial = vardef(ks) == 1;
  auto point_gradient = [&](const PointData& p, double* out_g) {
    double sum = 0.0;
    for (int l = 0; l < nspec; ++l) sum += gw[l] * rm[l];
    const double k = (partial ? 1.0 : p.rho) / p.ctot;
    for (int i = 0; i < nspec; ++i) out_g[i] = k * (gw[i] * rm[i] - p.x[static_cast<std::size_t>(i)] * sum);
  };
  double* gm = gk.data();
  double* ga = gm + nspec;
  double* gb = ga + nspec;
  point_gradient(a, ga);
  point_gradient(b, gb);
  for (int i = 0; i < nspec; ++i) gm[i] = 0.5 * (ga[i] + gb[i]);
  // DM*G of one point into jd; returns HI.(DM*G).
  auto diffusion = [&](const PointData& p, double* jd) {
    double dg = 0.0;
    for (int j = 0; j < nspec; ++j) dg += p.ddf[static_cast<std::size_t>(j)] * gm[j];
    double hq = 0.0;
    for (int i = 0; i < nspec; ++i) {
      const auto ii = static_cast<std::size_t>(i);
      jd[i] = -p.ddf[ii] * gm[i] + p.w[ii] * dg;
      hq += p.hi[ii] * jd[i];
    }
    return hq;
  };
  const double hqa = diffusion(a, ga);
  const double hqb = diffusion(b, gb);
  for (int k = 0; k < nspec; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    out.jk[kk] = 0.5 * (ga[k] + gb[k]) + 0.5 * (a.dt[kk] + b.dt[kk]) * gamma;
  }
  out.q = 0.5 * (a.dee + b.dee) * gamma + 0.5 * (hqa + hqb);
  out.qc = -0.5 * (a.xla + b.xla) * gamma;
}

void interior_rows(RowContext& ctx) {
  const ResidualSwitches& sw = *ctx.sw;
  Window& win = *ctx.win;
  const PointData& pa = *win.pt[0];
  const PointData& pb = *win.pt[1];
  const PointData& pc = *win.pt[2];
  const FaceData& fm = *ctx.fm;
  const FaceData& fp = *ctx.fp;
  const double hm = win.dpsim, hp = win.dpsip, hh = win.dpsih;
  const int l = ctx.l;
  const int nspec = ctx.nspec;
  const int npdeg = ctx.npdeg;
  const int alpha = sw.alpha;
  auto F = [&](int pos) -> double& { return ctx.f[pos - 1]; };
  const int kr = locs(Locs::kR), kp = locs(Locs::kP), kd = locs(Locs::kD), ku = locs(Locs::kU), kt = locs(Locs::kT),
            kvx = locs(Locs::kRhoV), kvy = locs(Locs::kG), kvz = locs(Locs::kVt), ks = locs(Locs::kSpecies);
  const int jfix = bfix.jfix;
  const int ifixvar = bfix.ifix;
  const double rgas = pub::rgas;

  // Mass and geometry factors of the point and of its faces.
  const double mb = pb.trcl, sb = pb.ril;
  const double sph = 0.5 * (pb.ril + pc.ril);
  const double smh = 0.5 * (pa.ril + pb.ril);
  auto divergence = [&](double gp, double gm) { return (mb / sb) * (sph * gp - smh * gm) / hh; };

  // Convection cf*df/dpsi of a quantity whose diffusion coefficient in the rows is gamma (per m):
  // upwind, or exponentially fitted with lam = rho*cf/(m*gamma). In counterflow the velocity is an
  // unknown of the points, and the fitted terms take it at the faces: taken at the point, a
  // velocity alternating between the points of an uneven grid feeds itself through the density
  // change of the continuity row and the flame drifts.
  auto fitted_lambda = [&](double gamma) { return gamma > 0.0 ? pb.rho * pb.cf / (mb * gamma) : std::nan(""); };
  // The forward weight of fitwgt; without diffusion the upwind side of cf.
  auto fitted_weight = [&](double gamma) {
    double lam = fitted_lambda(gamma);
    if (std::isnan(lam)) lam = pb.cf > 0.0 ? INFINITY : -INFINITY;
    return fitwgt(lam, hm, hp);
  };
  const double cfm = 0.5 * (pa.cf + pb.cf), cfp = 0.5 * (pb.cf + pc.cf);
  auto weighted = [&](double w, double fa, double fb, double fc) {
    return sw.coflow ? derfac(cfm, cfp, w, fa, fb, fc, hm, hp) : derwgt(pb.cf, w, fa, fb, fc, hm, hp);
  };
  auto convection = [&](double gamma, double fa, double fb, double fc) {
    if (!sw.fitted) return derup(pb.cf, fa, fb, fc, hm, hp);
    if (sw.coflow) return weighted(fitted_weight(gamma), fa, fb, fc);
    return derfit(pb.cf, fitted_lambda(gamma), fa, fb, fc, hm, hp);
  };
  // The diffusion coefficients: rho*D of species k for its mass fraction (the scaled rho*D' times
  // M/M_k), lambda/cp for the enthalpy, mu for the velocities.
  auto species_gamma = [&](std::size_t k) { return pb.ddf[k] * pb.xmmm * pub::bxmol.rxmol[k]; };
  const double heat_gamma = pb.xla / pb.cp;
  const double momentum_gamma = pb.vis;

  // The fitted weights of the species and of the heat depend on the point and the spacings only:
  // kept with the point, so that a difference quotient perturbing only its neighbours reuses them.
  const auto nsw = static_cast<std::size_t>(nspec);
  PointData& pw = *win.pt[1];
  if (sw.fitted && (!pw.fit_valid || pw.fit_hm != hm || pw.fit_hp != hp)) {
    if (pw.fitw.size() < nsw + 1) pw.fitw.assign(nsw + 1, 0.0);
    if (pb.cf != 0.0 || sw.coflow) {
      for (std::size_t k = 0; k < nsw; ++k) pw.fitw[k] = fitted_weight(species_gamma(k));
      pw.fitw[nsw] = fitted_weight(heat_gamma);
    }
    pw.fit_hm = hm;
    pw.fit_hp = hp;
    pw.fit_valid = true;
  }
  // Convection of species k (k < NSPEC) or of the heat (k = NSPEC).
  auto kept_convection = [&](std::size_t k, double fa, double fb, double fc) {
    if (!sw.fitted) return derup(pb.cf, fa, fb, fc, hm, hp);
    return weighted(pw.fitw[k], fa, fb, fc);
  };

  // Species diffusion terms, corrected to zero total diffusion, and the heat-flux divergence.
  std::vector<double>& dk = *ctx.dk;
  double sigma = 0.0;
  for (int k = 0; k < nspec; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    dk[kk] = divergence(fp.jk[kk], fm.jk[kk]);
    sigma += dk[kk];
  }
  for (int k = 0; k < nspec; ++k) dk[static_cast<std::size_t>(k)] -= pb.w[static_cast<std::size_t>(k)] * sigma;
  const double divjq = divergence(fp.q, fm.q);
  const double divjc = divergence(fp.qc, fm.qc);

  // Shock flows: viscous stresses, artificial viscosity and their energy terms.
  double pigrav = 0.0, termqe = 0.0, pdivv = 0.0, fu = 0.0;
  if (sw.impuls) {
    const double ua = pa.u, ub = pb.u, uc = pc.u;
    const double trlmh =
        -0.5 * (pa.vis + pb.vis) *
        (2.0 * grad1(pa.trcl, mb, ua, ub, hm) - (2.0 / 3.0) * div1(pa.trcl, mb, pa.ril, sb, ua, ub, hm));
    const double trlph =
        -0.5 * (pb.vis + pc.vis) *
        (2.0 * grad1(mb, pc.trcl, ub, uc, hp) - (2.0 / 3.0) * div1(mb, pc.trcl, sb, pc.ril, ub, uc, hp));
    const double divu = divce(mb, pa.ril, sb, pc.ril, ua, ub, uc, hm, hp);
    const double gradu = gradce(mb, ua, ub, uc, hm, hp);
    const double trl = -pb.vis * (2.0 * gradu - (2.0 / 3.0) * divu);
    const double ttlir = alpha == 0 ? 0.0 : -alpha * (pb.vis / pb.r) * (2.0 * ub / pb.r - (2.0 / 3.0) * divu);
    const double divtr = ((mb / sb) * (sph * trlph - smh * trlmh) / hh - ttlir) / pb.rho;
    const double cq = bart(Bart::kArt);
    auto artificial = [cq](double rho1, double rho2, double du) {
      const double q = 0.5 * (rho1 + rho2) * cq * cq * du * du;
      if (du >= 0.0) return cq >= 0.0 ? 0.0 : -q;
      return q;
    };
    const double qm = artificial(pa.rho, pb.rho, ub - ua);
    const double qp = artificial(pb.rho, pc.rho, uc - ub);
    const double termq = (qp - qm) * (mb / pb.rho) / hh;
    if (l == 2) banal(Banal::kViscosity, 1) = qm;
    if (l <= banal.points()) banal(Banal::kViscosity, l) = qp;
    fu = -gradce(mb, pa.p, pb.p, pc.p, hm, hp) / pb.rho - divtr - termq;
    const double dpa = divpa(mb, pa.ril, sb, pc.ril, ua, ub, uc, hm, hp);
    pigrav = ttlir * ub + trl * gradu;
    termqe = 0.5 * (qp + qm) * dpa;
    pdivv = pb.p * dpa;
  }

  // Coordinate row: dpsi = rho*r^alpha*dr integrated away from the fixing point.
  if (l > jfix) {
    const double dv = volume_difference(pa, pb, hm, alpha);
    F(kr) = sw.pipe ? 1.0 - 0.5 * (pa.rho * pa.u + pb.rho * pb.u) * dv : 1.0 - (mb / sb) * dv;
  } else if (l < jfix) {
    F(kr) = 1.0 - mb * volume_difference(pb, pc, hp, alpha) / sb;
  } else {
    F(kr) = pb.r - bfix.rfix;
  }

  // Species rows.
  std::vector<double>& ck = *ctx.ck;
  std::vector<double>& wdot = *ctx.wdot;
  double resft = 0.0;
  double dmqdt = 0.0;
  if (!sw.redu) {
    for (int k = 0; k < nspec; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      ck[kk] = -mb * kept_convection(kk, pa.w[kk], pb.w[kk], pc.w[kk]);
      double wd = (pb.rate[kk] - dk[kk]) / pb.rho;
      if (sw.iflow) wd += ck[kk];
      wdot[kk] = wd;
      F(ks + k) = wd;
      dmqdt += wd * pub::bxmol.rxmol[kk];
    }
    dmqdt *= -pb.xmmm * pb.xmmm;
    if (sw.fixedp && ifixvar > npdeg && l == jfix) resft = F(ifixvar);
  } else {
    // Reduced coordinates: the transport of h and of the species moles projected onto them,
    // their convection and their source terms.
    const int nsr = ctx.npde - npdeg;
    const int nfs = nspec + 2;
    // d psi / dt of the transport: h, p, then the species moles.
    static std::vector<double> z;
    z.resize(static_cast<std::size_t>(nfs));
    for (int k = 0; k < nspec; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      ck[kk] = -mb * kept_convection(kk, pa.w[kk], pb.w[kk], pc.w[kk]);
    }
    z[0] = -divjq / pb.rho;
    z[1] = 0.0;
    for (int k = 0; k < nspec; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      z[kk + 2] = -dk[kk] / pb.rho * pub::bxmol.rxmol[kk];
    }
    for (int j = 0; j < nsr; ++j) {
      const int pos = ks + j;
      double v = 0.0;
      for (int i = 0; i < nfs; ++i) v += pb.proj[static_cast<std::size_t>(i * nsr + j)] * z[static_cast<std::size_t>(i)];
      if (sw.iflow) v -= mb * kept_convection(nsw, win.y[0][pos - 1], win.y[1][pos - 1], win.y[2][pos - 1]);
      F(pos) = v + pb.rred[static_cast<std::size_t>(j)] / pb.rho;
    }
    if (sw.fixedp && ifixvar > npdeg && l == jfix) resft = F(ifixvar);
  }

  // Energy row.
  double endwdt = 0.0;
  if (!sw.redu) {
    for (int k = 0; k < nspec; ++k) endwdt += pb.hi[static_cast<std::size_t>(k)] * wdot[static_cast<std::size_t>(k)];
    endwdt *= pb.rho;
    if (sw.intene) {
      double s = 0.0;
      for (int k = 0; k < nspec; ++k)
        s += wdot[static_cast<std::size_t>(k)] * pub::bxmol.rxmol[static_cast<std::size_t>(k)];
      endwdt -= rgas * pb.rho * pb.t * s;
    }
  }
  double vgradh = 0.0, vgradp = 0.0, vgradu = 0.0;
  if (sw.iflow && !sw.pipe) {
    vgradh = mb * kept_convection(nsw, pa.htot, pb.htot, pc.htot);
    vgradp = mb * kept_convection(nsw, pa.p, pb.p, pc.p);
    if (sw.intene) {
      vgradu = mb * kept_convection(nsw, pa.htot - pa.p / pa.rho, pb.htot - pb.p / pb.rho, pc.htot - pc.p / pc.rho);
    }
  }
  const double source = sw.laser ? pb.soterm : 0.0;
  const double reshu = source - divjq - pigrav - termqe;
  const double resene = sw.intene ? reshu - pb.rho * vgradu - pdivv : reshu - pb.rho * vgradh + vgradp;
  const double comph = 1.0 / (pb.rho * pb.cp);
  double factor = comph;
  if (sw.intene) factor = 1.0 / (pb.rho * (pb.cp - rgas / pb.xmmm));
  if (sw.convar) factor = 1.0 / pb.rho;
  // dT/dt of the point; in the enthalpy form (dh/dt - sum h_k*dw_k/dt)/cp.
  double dtdt = (resene - endwdt) * (sw.intene ? factor : comph);
  F(kt) = sw.convar ? resene * factor : dtdt;
  if (sw.iflow && sw.fixedp && ifixvar == kt && l == jfix) {
    resft = F(kt);
    dtdt = 0.0;
  }
  if (sw.pipe) F(kt) /= pb.u;
  if (sw.tfix) {
    F(kt) = 0.0;
    factor = 0.0;
  }
  if (l <= mesh.points()) mesh.e(l) = factor;

  // Energy analysis: the heating terms per point; production is the heat released by the
  // reactions, conduction the divergence of lambda*grad(T), diffusion the rest of -div q.
  if (sw.infeva != 0 && l <= banal.points()) {
    double production = 0.0;
    for (int k = 0; k < nspec; ++k) production -= pb.hi[static_cast<std::size_t>(k)] * pb.rate[static_cast<std::size_t>(k)];
    const double conduction = -divjc;
    const double diffusion = -divjq - conduction;
    const double dissipation = 0.0 - termqe - pigrav;
    banal(Banal::kProduction, l) = production;
    banal(Banal::kConduction, l) = conduction;
    banal(Banal::kDiffusion, l) = diffusion;
    banal(Banal::kDissipation, l) = dissipation;
    banal(Banal::kSource, l) = source;
    banal(Banal::kTotal, l) = production + conduction + diffusion + dissipation + source;
  }

  // Pressure, density and momentum rows.
  const int flow = binfo(Binfo::kFlow);
  if (flow <= 0) {
    F(kp) = pc.p - pb.p;
  } else if (flow == 1) {
    F(kp) = pb.u;
  } else {
    F(kp) = pb.p - rgas * pb.rho * pb.t / pb.xmmm;
    F(kd) = -pb.rho * divpa(mb, pa.ril, sb, pc.ril, pa.u, pb.u, pc.u, hm, hp);
  }
  if (sw.impuls) F(ku) = fu;
  if (sw.pipe) {
    const double xip = 0.5 * (pb.vis + pc.vis) * grad1(mb, pc.trcl, pb.u, pc.u, hp);
    const double xim = 0.5 * (pa.vis + pb.vis) * grad1(pa.trcl, mb, pa.u, pb.u, hm);
    F(ku) = (sph * xip - smh * xim) / hh;
    if (l <= mesh.points()) mesh.e(l) = 1.0 / (pb.rho * pb.u);
  }

  // Mass-flux or eigenvalue row.
  if (kvx != 0) {
    if (sw.multip) {
      F(kvx) = pb.vx - pa.vx;
    } else if (sw.fixedp) {
      if (l < jfix) {
        F(kvx) = pb.vx - pc.vx;
      } else if (l > jfix) {
        F(kvx) = pb.vx - pa.vx;
      } else {
        F(kvx) = resft;
        if (bbgg.impose == 1) F(kvx) = win.y[1][ifixvar - 1] - bbgg.vfix;
      }
    } else if (sw.coflow) {
      F(kvx) = pb.vx - pc.vx;
    }
  }

  // Counterflow: continuity in the row of v, radial momentum, swirl.
  if (sw.coflow) {
    const double drhodt = sw.redu ? 0.0 : pb.rho * (dmqdt / pb.xmmm - dtdt / pb.t);
    // The row holds the balance of the face l-1/2: the fitted form takes 2*rho*G there as the mean
    // of its two points (second order), the upwind form the value of the point.
    const double spread = sw.fitted ? pa.rho * pa.vy + pb.rho * pb.vy : 2.0 * pb.rho * pb.vy;
    F(ku) = spread + drhodt + div1(pa.trcl, mb, pa.ril, sb, pa.rho * pa.u, pb.rho * pb.u, hm);
    // Viscous term of a transverse velocity component f(slot).
    auto viscous = [&](double fa, double fb, double fc) {
      const double php = -0.5 * (pb.vis + pc.vis) * grad1(mb, pc.trcl, fb, fc, hp);
      const double phm = -0.5 * (pa.vis + pb.vis) * grad1(pa.trcl, mb, fa, fb, hm);
      return (mb / pb.rho) * (sph * php - smh * phm) / (sb * hh);
    };
    double fg =
        -pb.vx / pb.rho - viscous(pa.vy, pb.vy, pc.vy) - mb * convection(momentum_gamma, pa.vy, pb.vy, pc.vy) - pb.vy * pb.vy;
    if (sw.rotap) fg += pb.vz * pb.vz;
    F(kvy) = fg;
    if (kvz != 0) {
      constexpr double g = 1.0;
      F(kvz) = sw.rotap ? -viscous(pa.vz, pb.vz, pc.vz) - mb * convection(momentum_gamma, pa.vz, pb.vz, pc.vz) -
                              2.0 * (1.0 + g) * pb.vy * pb.vz
                        : 0.0;
    }
  }

  // Pipe flow: the species rows per unit of axial velocity.
  if (sw.pipe) {
    for (int pos = ks; pos <= ctx.npde; ++pos) F(pos) /= pb.u;
  }
}

}  // namespace tavrun
