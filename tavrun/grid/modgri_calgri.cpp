// Equidistribution of the grid monitor.
#include <algorithm>
#include <cmath>
#include <span>

#include "blocks/blocks.hpp"
#include "blocks/blocks_grid.hpp"
#include "linalg/hermite.hpp"
#include "linalg/views.hpp"
#include "grid/modgri.hpp"
#include "physchem/blocks.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

void inigri(int maxv, int& nvar, int* ivar, double* fac, double* dmin, double& wfr) {
  constexpr double dmit = 1e-4, dmis = 1e-6, dmip = 1e-3, dmiu = 1e-2;
  pub::Vec1<int> iv(ivar);
  pub::Vec1<double> dm(dmin);
  pub::Mat1<double> f(fac, 2);
  nvar = 0;
  for (int k = 1; k <= maxv; ++k) {
    iv(k) = 0;
    dm(k) = 0.0;
    f(1, k) = 0.0;
  }
  const int npdeg = locs(Locs::kNpdeg);
  const double wft = bgrid(Bgrid::kWft);
  const FlowPlan& flow = run_plan().flow;
  const bool enthalpy = flow.enthalpy;
  if (!flow.momentum()) {
    nvar = 3;
    iv(1) = enthalpy ? npdeg + bindrg(Bindrg::kFirst) : locs(Locs::kT);
    dm(1) = enthalpy ? dmis : dmit;
    f(1, 1) = wft;
    f(2, 1) = 0.2 * wft;
    iv(2) = npdeg + bindrg(Bindrg::kFirst);
    dm(2) = dmis;
    f(1, 2) = 1.0;
    f(2, 2) = 0.2;
    iv(3) = npdeg + bindrg(Bindrg::kThird);
    dm(3) = dmis;
    f(1, 3) = 1.0;
    f(2, 3) = 0.2;
  } else {
    nvar = 4;
    const double wfp = bgrid(Bgrid::kWfp), wfu = bgrid(Bgrid::kWfu);
    iv(1) = locs(Locs::kT);
    dm(1) = enthalpy ? 1e10 : dmit;
    f(1, 1) = f(2, 1) = wft;
    iv(2) = locs(Locs::kP);
    dm(2) = dmip;
    f(1, 2) = f(2, 2) = wfp;
    iv(3) = locs(Locs::kU);
    dm(3) = dmiu;
    f(1, 3) = f(2, 3) = wfu;
    iv(4) = npdeg + bindrg(Bindrg::kFirst);
    dm(4) = dmis;
    f(1, 4) = f(2, 4) = wft;
  }
  wfr = bgrid(Bgrid::kWfr);
}

void inigri_smooth(int npde, int maxv, int& nvar, int* ivar, double* fac, double* dmin, double& wfr) {
  constexpr double dmit = 1e-4, dmis = 1e-6;
  pub::Mat1<double> f(fac, 2);
  nvar = 0;
  auto add = [&](int position, double threshold, double weight) {
    if (nvar >= maxv) return;
    ++nvar;
    ivar[nvar - 1] = position;
    dmin[nvar - 1] = threshold;
    f(1, nvar) = weight;
    f(2, nvar) = 0.2 * kSmoothCurvature * weight;
  };
  constexpr double dmip = 1e-3, dmiu = 1e-2;
  const double wft = bgrid(Bgrid::kWft);
  const FlowPlan& flow = run_plan().flow;
  if (!flow.enthalpy) add(locs(Locs::kT), dmit, wft);
  if (flow.momentum()) {
    add(locs(Locs::kP), dmip, bgrid(Bgrid::kWfp));
    add(locs(Locs::kU), dmiu, bgrid(Bgrid::kWfu));
  }
  for (int k = locs(Locs::kNpdeg) + 1; k <= npde; ++k) add(k, dmis, 1.0);
  wfr = bgrid(Bgrid::kWfr);
}

namespace {

[[noreturn]] void interpolation_error(int ierr) {
  recio::write(units::kListing, "(1H ,' ERROR IN DPCHIC IERR =',I2,' CALLED BY CALGRI')", ierr);
  if (ierr == -3) recio::write(units::kListing, "(1H ,' X- ARRAY NOT STRICTLY INCREASING  ')");
  if (ierr == -7) recio::write(units::kListing, "(1H ,' NOT ENOUGH STORAGE FOR DPCHIC     ')");
  for (int i = 0; i < 3; ++i) recio::write(units::kListing, "(1H ,'++++++      ERROR IN -TQRMGR-      ++++++')");
  recio::stop(recio::kExitFailed);
}

void write_differences(int nold, const double* der1, const double* der2, const double* xmesh) {
  for (int j = 0; j < nold; ++j) recio::write(units::kListing, "(1(1H ,3(2X,1PE9.2)))", der1[j], der2[j], xmesh[j]);
}

}  // namespace

void bound_spacing(int nold, const double* xold, int ngdes, double slope, double* xmesh, double* work) {
  constexpr int kMaxPasses = 20;
  constexpr double kSettled = 1e-3;  // relative change of the monitor's total that ends the passes
  const int nint = nold - 1;
  if (nint < 2 || ngdes < 2) return;
  pub::Vec1<const double> xo(xold);
  pub::Vec1<double> xm(xmesh);
  // Per interval j: the monitor's density q(j) and the spacing sp(j) it asks for.
  pub::Vec1<double> q(work), sp(work + nint);
  auto h = [&](int j) { return xo(j + 1) - xo(j); };
  auto gap = [&](int j) { return 0.5 * (xo(j + 2) - xo(j)); };  // between the middles of j, j + 1
  for (int j = 1; j <= nint; ++j) q(j) = (xm(j + 1) - xm(j)) / h(j);
  double total = xm(nold) - xm(1);
  if (!(total > 0.0)) return;
  // Between neighbours of a grid that follows the bound the spacing changes by a factor of up to
  // (1 + growth/2) / (1 - growth/2): without limit as growth nears 2, which slope/(ngdes - 1)
  // reaches at about slope/2 points; held at kSmoothLargestGrowth (a factor of 3) below that.
  const double growth = std::min(slope / (ngdes - 1), kSmoothLargestGrowth);
  // The spacing of the grid, total / ((ngdes - 1) q), is held below its lower envelope of slope
  // `growth` by raising q; the raised total shrinks every spacing, so the passes repeat.
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    for (int j = 1; j <= nint; ++j) sp(j) = total / ((ngdes - 1) * q(j));
    for (int j = 2; j <= nint; ++j) sp(j) = std::min(sp(j), sp(j - 1) + growth * gap(j - 1));
    for (int j = nint - 1; j >= 1; --j) sp(j) = std::min(sp(j), sp(j + 1) + growth * gap(j));
    double raised = 0.0;
    for (int j = 1; j <= nint; ++j) {
      q(j) = std::max(q(j), total / ((ngdes - 1) * sp(j)));
      raised += q(j) * h(j);
    }
    const bool settled = raised - total <= kSettled * total;
    total = raised;
    if (settled) break;
  }
  for (int j = 1; j <= nint; ++j) xm(j + 1) = xm(j) + q(j) * h(j);
}

void calgri(int npde, int /*ngmax*/, int ngdes, int nold, const double* xold, const double* y, double* xnew,
            int& ichang, double* xmesh, double* der1, double* der2, double* yv, int lwk, double* wk, bool smooth,
            double slope) {
  constexpr int maxv = MNPDE;
  constexpr double half = 0.5, vsmall = 1e-20, small = 1e-12;
  const bool verbose = btest(Btest::kEcho) != 0;
  ichang = 1;
  const int ic[2] = {run_plan().flow.symmetric_inner ? -1 : 0, 0};
  const double vc[2] = {0.0, 0.0};

  int nvar = 0;
  int ivar[maxv];
  double fac[2 * maxv];
  double dmin[maxv];
  double wfr = 0.0;
  if (smooth) {
    inigri_smooth(npde, maxv, nvar, ivar, fac, dmin, wfr);
  } else {
    inigri(maxv, nvar, ivar, fac, dmin, wfr);
  }

  pub::Vec1<const double> xo(xold);
  pub::Mat1<const double> ym(y, npde);
  pub::Vec1<double> xm(xmesh), d1(der1), d2(der2), v(yv), xn(xnew);
  for (int j = 1; j <= nold; ++j) xm(j) = 0.0;

  bool varies = false;  // whether a variable varies beyond its threshold
  for (int k = 1; k <= nvar; ++k) {
    const int iv = ivar[k - 1];
    if (iv < 1 || iv > npde) continue;  // a variable the grid-point vector does not hold
    for (int j = 1; j <= nold; ++j) v(j) = ym(iv, j);
    const double ymax = *std::max_element(yv, yv + nold);
    const double ymin = *std::min_element(yv, yv + nold);
    const double scale = std::max({std::fabs(ymax), std::fabs(ymin), 0.001});
    if ((ymax - ymin) / scale < dmin[k - 1]) continue;
    varies = true;
    recio::write_list(units::kListing, " variable", iv, " considered");

    auto h = [&](int j) { return xo(j + 1) - xo(j); };
    auto s = [&](int j) { return (v(j + 1) - v(j)) / h(j); };
    d1(1) = s(1);
    d1(nold) = s(nold - 1);
    for (int j = 2; j <= nold - 1; ++j) {
      d1(j) = (s(j - 1) + s(j)) * half;
      d2(j) = (s(j) - s(j - 1)) / (h(j - 1) + h(j));
    }
    d2(1) = 0.0;
    d2(nold) = 0.0;
    if (run_plan().flow.cyclic) {
      d1(1) = (s(1) + s(nold - 1)) * half;
      d2(1) = (s(1) - s(nold - 1)) / (h(nold - 1) + h(1));
      d1(nold) = d1(1);
      d2(nold) = d2(1);
    }
    for (int j = 1; j <= nold; ++j) {
      d1(j) = std::fabs(d1(j));
      d2(j) = std::fabs(d2(j));
    }
    double g1 = vsmall, g2 = vsmall;
    for (int j = 1; j <= nold - 1; ++j) {
      g1 += (d1(j) + d1(j + 1)) * h(j) * half;
      g2 += (d2(j) + d2(j + 1)) * h(j) * half;
    }
    const double a1 = half * fac[2 * (k - 1)] / g1;
    const double a2 = half * fac[2 * (k - 1) + 1] / g2;
    if (smooth) {
      // The largest of the variables' densities, interval j's kept in xm(j) until the sum below.
      for (int j = 1; j <= nold - 1; ++j)
        xm(j) = std::max(xm(j), (d1(j) + d1(j + 1)) * a1 + (d2(j) + d2(j + 1)) * a2);
      continue;
    }
    double c = vsmall;
    for (int j = 1; j <= nold - 1; ++j) {
      c += ((d1(j) + d1(j + 1)) * a1 + (d2(j) + d2(j + 1)) * a2) * h(j);
      xm(j + 1) += c;
    }
    if (verbose) write_differences(nold, der1, der2, xmesh);
  }

  if (smooth && varies) {
    // The densities of the intervals summed into the cumulative monitor; with no variable that
    // varies it stays zero, as in the other modes.
    double c = vsmall, density = xm(1);
    xm(1) = 0.0;
    for (int j = 1; j <= nold - 1; ++j) {
      c += density * (xo(j + 1) - xo(j));
      if (j + 1 < nold) density = xm(j + 1);
      xm(j + 1) = c;
    }
  }
  const int ir = locs(Locs::kR);
  const double r1 = ym(ir, 1), rn = ym(ir, nold);
  for (int j = 1; j <= nold; ++j) xm(j) += wfr * (ym(ir, j) - r1) / (rn - r1);
  bool flat = false;
  if (wfr <= small) {
    const double d = small * xm(nold);
    for (int j = 1; j <= nold - 1; ++j) xm(j + 1) = std::max(xm(j + 1), xm(j) + d);
    // Nothing to follow (no variable varies, no coordinate share): the points keep their order
    // and spacing instead of an interpolation over a flat monitor.
    flat = !(xm(nold) > xm(1));
    if (flat)
      for (int j = 1; j <= nold; ++j) xm(j) = j - 1;
  }
  // A flat monitor asks for no change: the spacing bound would move the points of an uneven grid.
  if (smooth && !flat) bound_spacing(nold, xold, ngdes, slope, xmesh, wk);
  if (verbose) {
    recio::write(units::kListing, "(1H ,'  DER1     ','   DER2    ','  INTEGR.  ')");
    write_differences(nold, der1, der2, xmesh);
  }

  for (int i = 1; i <= ngdes; ++i) v(i) = xm(1) + (i - 1) * (xm(nold) - xm(1)) / (ngdes - 1);
  int ierr = 0;
  pub::dpchic(ic, vc, 0.0, nold, xmesh, xold, der1, 1, wk, lwk, ierr);
  if (ierr < 0) interpolation_error(ierr);
  bool skip = true;
  pub::dpchfe(nold, xmesh, xold, der1, 1, skip, ngdes, yv, xnew, ierr);
  if (ierr < 0) interpolation_error(ierr);
  xn(1) = xo(1);
  xn(ngdes) = xo(nold);

  if (verbose) {
    recio::write(units::kListing, "(1H ,' GRIDP. ','   XOLD     ','   XMESH    ')");
    for (int j = 1; j <= nold; ++j)
      recio::write_wide(units::kListing, "(1(1H ,2X,I3,3X,2(1X,1PE10.3,1X)))", j, xo(j), xm(j));
    recio::write(units::kListing, "(1H ,' GRIDP. ','   IMF      ','   XNEW     ')");
    for (int i = 1; i <= ngdes; ++i)
      recio::write_wide(units::kListing, "(1(1H ,2X,I3,3X,2(1X,1PE10.3,1X)))", i, v(i), xn(i));
    recio::write(units::kListing, "(1H ,7(2X,1PE9.2))", std::span<const double>(xnew, static_cast<std::size_t>(ngdes)));
  }
}

}  // namespace tavrun
