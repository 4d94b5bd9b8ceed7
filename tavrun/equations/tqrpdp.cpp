// Equations of the droplet interior.
#include "equations/tqrpdp.hpp"

#include <cmath>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/tqrend.hpp"
#include "equations/difops.hpp"
#include "physchem/blocks.hpp"
#include "physchem/liquid.hpp"
#include "physchem/thermo.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "equations/tqrcop.hpp"

namespace tavrun {

namespace {

// A 1-based view of the droplet block: variable at position pos of droplet point k.
class DropletView {
 public:
  DropletView(const double* y, int npdep) : y_(y), npdep_(npdep) {}
  double operator()(int k, int pos) const { return y_[(k - 1) * npdep_ + pos - 1]; }
  const double* point(int k) const { return y_ + (k - 1) * npdep_; }

 private:
  const double* y_;
  int npdep_;
};

// Properties of the droplet points, 1-based by point (species arrays by point and species).
struct LiquidProps {
  int nspecp = 0;
  std::vector<double> lambda, cp, h, rhol, area, d, hi, cpi, w;
  LiquidProps(int ns, int ng)
      : nspecp(ns),
        lambda(static_cast<std::size_t>(ng + 1)),
        cp(lambda.size()),
        h(lambda.size()),
        rhol(lambda.size()),
        area(lambda.size()),
        d(static_cast<std::size_t>(ns) * lambda.size()),
        hi(d.size()),
        cpi(d.size()),
        w(d.size()) {}
  double* at(std::vector<double>& v, int k) { return v.data() + static_cast<std::size_t>(k) * nspecp; }
  double dif(int k, int i) const { return d[static_cast<std::size_t>(k * nspecp + i - 1)]; }
};

}  // namespace

void tqrpdp(int mode, int npdep, int /*neqp*/, double /*t*/, double* flux, const double* y, double* f,
            const double* ygas, const double* /*rpar*/, const int* /*ipar*/, int nspecp, int ngridp, int nspec,
            int& ifcn, const int* /*iwork*/, int /*unused*/) {
  if (!run_plan().flow.temperature_form()) {
    recio::write_list(units::kListing, " CALCULATION OF DROPLET ONLY WITH ENTHALPIES ");
    refuse_combination("A DROPLET (Impulse -5) NEEDS Energy 0",
                       {{pub::option::kImpulse, binfo(Binfo::kFlow)}, {pub::option::kEnergy, binfo(Binfo::kEnergy)}});
  }
  const int n = ngridp;
  const DropletView Y(y, npdep);
  auto F = [&](int k, int pos) -> double& { return f[(k - 1) * npdep + pos - 1]; };
  auto J = [&](int i, int k) -> double& { return flux[(k - 1) * nspecp + i - 1]; };
  auto xi = [](int k) { return meshp(Meshp::kPsi + k); };
  const int kr = locsp(Locsp::kR), kp = locsp(Locsp::kP), krho = locsp(Locsp::kRho), kv = locsp(Locsp::kV),
            km = locsp(Locsp::kMdrop), kmd = locsp(Locsp::kRhovd), kpe = locsp(Locsp::kPeclet), kt = locsp(Locsp::kT),
            ks = locsp(Locsp::kSpecies);
  auto sp = [&](int i) { return ks + i - 1; };  // position of liquid species i
  const int iord = locsp(Locsp::kIord);
  const double pg = ygas[locs(Locs::kP) - 1];
  const double tg = ygas[locs(Locs::kT) - 1];

  if (mode == 1) {
    const double me = parin(Parin::kMflux), m7 = parin(Parin::kStefan);
    const double an = meshp(Meshp::kArea + n);
    for (int i = 1; i <= nspecp; ++i) {
      const double w = Y(n, sp(i));
      F(n, sp(i)) = (w - parin(Parin::yv(i))) * me - w * m7 + J(i, n - 1) + (i == 1 ? m7 : 0.0);
    }
    F(n, km) = -(me - m7) * an;
    F(n, kmd) = Y(n, kmd) + (me - m7) * an;
    F(n, kpe) = Y(n, kpe) - Y(n, kr) * me / meshp(Meshp::kRho + n);
    F(n, kt) = Y(n, kt) - tg;
    return;
  }

  // Properties at every point.
  LiquidProps pr(nspecp, n);
  for (int k = 1; k <= n; ++k) {
    const double r = Y(k, kr);
    pr.area[k] = iord < 1 ? 1.0 : std::pow(r, iord);
    meshp(Meshp::kArea + k) = pr.area[k];
    double tk = 0.0, rhok = 0.0, mk = 0.0;
    tqrcop(npdep, nspecp, nspec, Y.point(k), pg, tk, rhok, mk, pr.at(pr.w, k), pr.lambda[k], pr.at(pr.d, k), pr.h[k],
           pr.at(pr.hi, k), pr.cp[k], pr.at(pr.cpi, k), pr.rhol[k], ifcn);
    meshp(Meshp::kRho + k) = pr.rhol[k];
  }
  // g*d/dxi is the derivative with respect to r.
  auto g = [&](int k) { return Y(k, krho) * pr.area[k] / Y(k, km); };

  // Heat and species fluxes of the intervals.
  std::vector<double> q(static_cast<std::size_t>(n + 1), 0.0);
  for (int k = 1; k <= n - 1; ++k) {
    const double h = xi(k + 1) - xi(k);
    q[k] = -0.5 * (pr.lambda[k] + pr.lambda[k + 1]) * grad1(g(k), g(k + 1), Y(k, kt), Y(k + 1, kt), h);
    for (int i = 1; i <= nspecp; ++i) {
      J(i, k) = -0.5 * (Y(k, krho) * pr.dif(k, i) + Y(k + 1, krho) * pr.dif(k + 1, i)) *
                grad1(g(k), g(k + 1), Y(k, sp(i)), Y(k + 1, sp(i)), h);
    }
  }

  // Divergences at the interior points; the species ones sum to zero. The last interval's
  // fluxes are corrected the same way after every point (which changes them only once).
  std::vector<double> dq(static_cast<std::size_t>(n + 1), 0.0);
  std::vector<double> dj(static_cast<std::size_t>((n + 1) * nspecp), 0.0);
  auto DJ = [&](int i, int j) -> double& { return dj[static_cast<std::size_t>(j * nspecp + i - 1)]; };
  for (int j = 2; j <= n - 1; ++j) {
    const double am = 0.5 * (pr.area[j - 1] + pr.area[j]), ap = 0.5 * (pr.area[j] + pr.area[j + 1]);
    const double hh = 0.5 * (xi(j + 1) - xi(j - 1));
    const double mj = Y(j, km);
    dq[j] = (ap * q[j] - am * q[j - 1]) / (mj * hh);
    double sum = 0.0;
    for (int i = 1; i <= nspecp; ++i) {
      DJ(i, j) = (ap * J(i, j) - am * J(i, j - 1)) / (mj * hh);
      sum += DJ(i, j);
    }
    for (int i = 1; i <= nspecp; ++i) DJ(i, j) -= Y(j, sp(i)) * sum;
    double last = 0.0;
    for (int i = 1; i <= nspecp; ++i) last += J(i, n - 1);
    for (int i = 1; i <= nspecp; ++i) J(i, n - 1) -= Y(n - 1, sp(i)) * last;
  }

  // Centre.
  F(1, kr) = Y(1, kr);
  F(1, kp) = Y(1, kp) - Y(2, kp);
  F(1, krho) = Y(1, krho) - pr.rhol[1];
  F(1, kv) = Y(1, kv);
  F(1, km) = Y(1, km) - Y(2, km);
  F(1, kmd) = Y(1, kmd) - Y(2, kmd);
  F(1, kpe) = Y(1, kpe) - Y(2, kpe);
  F(1, kt) = Y(1, kt) - Y(2, kt);
  for (int i = 1; i <= nspecp; ++i) F(1, sp(i)) = Y(1, sp(i)) - Y(2, sp(i));

  // The radius of point j: the volume between j-1 and j holds its share of the mass.
  auto radius_row = [&](int j) {
    const double aj = pr.area[j], mj = Y(j, km);
    return 1.0 - (pr.rhol[j] * aj / mj) * (Y(j, kr) * aj - Y(j - 1, kr) * pr.area[j - 1]) /
                     ((iord + 1) * (xi(j) - xi(j - 1)) * aj);
  };

  // Interior points: conduction and diffusion, with the apparent convection of the fixed mass
  // coordinate while the droplet loses mass.
  for (int j = 2; j <= n - 1; ++j) {
    const double hm = xi(j) - xi(j - 1), hp = xi(j + 1) - xi(j);
    const double mj = Y(j, km), md = Y(j, kmd);
    F(j, kr) = radius_row(j);
    F(j, kp) = Y(j, kp) - Y(j + 1, kp);
    F(j, km) = Y(j, km) - Y(j + 1, km);
    F(j, kmd) = md - Y(j + 1, kmd);
    F(j, kpe) = Y(j, kpe) - Y(j + 1, kpe);
    F(j, krho) = Y(j, krho) - pr.rhol[j];
    F(j, kv) = Y(j, kv);
    F(j, kt) = -(xi(j) / mj) * derup(-md, Y(j - 1, kt), Y(j, kt), Y(j + 1, kt), hm, hp) - dq[j] / pr.cp[j];
    for (int i = 1; i <= nspecp; ++i) {
      F(j, sp(i)) = -(xi(j) / mj) * derup(-md, Y(j - 1, sp(i)), Y(j, sp(i)), Y(j + 1, sp(i)), hm, hp) - DJ(i, j);
    }
  }

  // Surface rows that need no evaporation flux.
  F(n, kr) = radius_row(n);
  F(n, kp) = Y(n, kp) - pg;
  F(n, krho) = Y(n, krho) - pr.rhol[n];
  F(n, kv) = Y(n, kv);
  F(n, kt) = Y(n, kt) - tg;

  // Surface state for the gas side.
  parin(Parin::kQs) = q[n - 1];
  parin(Parin::kRhos) = Y(n, krho);
  parin(Parin::kHs) = pr.h[n];
  for (int i = 1; i <= nspecp; ++i) parin(Parin::psat(i)) = 0.0;
  if (!run_plan().residual.solid) {
    std::vector<double> ws(static_cast<std::size_t>(nspecp)), psat(ws.size());
    for (int i = 1; i <= nspecp; ++i) ws[static_cast<std::size_t>(i - 1)] = Y(n, sp(i));
    // The temperature of the point next to the surface.
    const double tv = Y(n - 1, kt);
    double pv = 0.0;
    pub::wpvp(nspecp, ws.data(), bxmolp.at(1), tv, pub::liqdata.liq.data(), psat.data(), pv);
    for (int i = 1; i <= nspecp; ++i) {
      if (pg < pv) {
        recio::write(units::kListing,
                     "('WARNING - vapor pressure of species',I3,'> ambient pressure',/,1PE10.3,' > ',1PE10.3,"
                     "' T_DROP = ',1PE10.3)",
                     i, psat[static_cast<std::size_t>(i - 1)], pg, tv);
        for (double& p : psat) p *= kBelowAmbient * pg / pv;
        pv = kBelowAmbient * pg;
        // The state is not one the equations can be evaluated at: the integrator rejects it.
        ifcn = 9;
      }
    }
    parin(Parin::kPvap) = pv;
    for (int i = 1; i <= nspecp; ++i) parin(Parin::psat(i)) = psat[static_cast<std::size_t>(i - 1)];
    double xm = 0.0;
    pub::calxmo(nspecp, ws.data(), bxmolp.at(1), xm);
    double sum = 0.0;
    for (int i = 1; i <= nspecp; ++i) {
      const double x = ws[static_cast<std::size_t>(i - 1)] * xm / bxmolp(i);
      parin(Parin::xliq(i)) = x;
      sum += x * psat[static_cast<std::size_t>(i - 1)] / pv * bxmolp(i);
    }
    for (int i = 1; i <= nspecp; ++i)
      parin(Parin::yv(i)) = parin(Parin::xliq(i)) * parin(Parin::psat(i)) / pv * bxmolp(i) / sum;
  } else {
    for (int i = 1; i <= nspecp; ++i) parin(Parin::yv(i)) = 0.0;
  }
  boco(Boco::kRi) = Y(n, kr);
  for (int k = 1; k <= nspec; ++k) {
    const int l = parin.species(k);
    boco(Boco::wi(k)) = l != 0 ? parin(Parin::yv(l)) : 0.0;
  }
}

}  // namespace tavrun
