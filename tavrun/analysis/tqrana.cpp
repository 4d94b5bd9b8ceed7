// Energy-term analysis of an output.
#include "analysis/tqrana.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/run_plan.hpp"
#include "linalg/vecutil.hpp"
#include "outlib/charts.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

// Capacity of each list of extrema and zero passes.
constexpr int kList = 10;
// A first radius of smaller magnitude counts as 0 for the charts.
constexpr double kZeroRadius = 1.0e-15;
// Relative margins of a local extremum and the share of the extreme value it must reach.
constexpr double kBelow = 0.999, kAbove = 1.001, kShare = 0.1;

// A list of at most kList entries; a further one replaces the last and raises iover by `step`.
void enter(int& count, int* list, int value, int& iover, int step) {
  if (count < kList) {
    list[count++] = value;
  } else {
    // With twelve entries the first nine stay, the last slot ends up holding the twelfth, count
    // remains 10 and iover has grown by two steps.
    list[kList - 1] = value;
    iover += step;
  }
}

// The extremum lines of one profile: the positions given in `pos` (1-based) of the values c at
// radii r, or the "no" line.
void extremum_lines(int iunit, const char* head, const char* none, const char* word, const char* noword, int count,
                    const int* pos, const double* c, int inc, const double* r, int ldr) {
  if (count == 0) {
    recio::write(iunit, none, noword);
    return;
  }
  // Values and radii go in as pairs because the repeated group of the format takes one of each.
  // Both strides are applied to the same 1-based position, so the two arrays may be laid out
  // differently.
  recio::OutList items;
  items.add(word);
  for (int k = 0; k < count; ++k) {
    items.add(c[static_cast<std::ptrdiff_t>(pos[k] - 1) * inc]);
    items.add(r[static_cast<std::ptrdiff_t>(pos[k] - 1) * ldr]);
  }
  recio::write_items(iunit, head, items);
}

// The common rule of curpro and curcon for the maxima and minima of c(1..n).
void term_extrema(const double* c_, int inc, int n, double cmax, double cmin, int& nmax, int* imax, int& nmin,
                  int* imin, int& iover) {
  auto c = [&](int j) { return c_[static_cast<std::ptrdiff_t>(j - 1) * inc]; };
  nmax = nmin = 0;
  // The end rules read c(2) and c(n - 1), so a shorter profile returns with both counts at 0.
  if (n < 2) return;
  // A side is searched only when its extreme has the right sign and exceeds a tenth of the other
  // side's magnitude. With cmax = 5 and cmin = -100 the maxima are skipped, since 5 is below 10,
  // and the minima are searched.
  const bool maxima = cmax > 0.0 && cmax > kShare * std::fabs(cmin);
  const bool minima = cmin < 0.0 && std::fabs(cmin) > kShare * std::fabs(cmax);
  for (int j = 1; j <= n; ++j) {
    if (maxima) {
      // An end point needs only to be no lower than its single neighbour and above a tenth of
      // cmax. An interior value of 100 needs both neighbours below 99.9, so small ripples and flat
      // tops are not entered.
      bool is = false;
      if (j == 1)
        is = c(2) <= c(1) && c(1) > kShare * cmax;
      else if (j == n)
        is = c(n - 1) <= c(n) && c(n) > kShare * cmax;
      else
        is = c(j - 1) < kBelow * c(j) && c(j + 1) < kBelow * c(j) && kBelow * c(j) >= kShare * cmax;
      if (is) enter(nmax, imax, j, iover, 1);
    }
    if (minima) {
      bool is = false;
      if (j == 1)
        is = c(1) <= c(2) && c(1) < kShare * cmin;
      else if (j == n)
        is = c(n) <= c(n - 1) && c(n) < kShare * cmin;
      else
        is = kAbove * c(j) < c(j - 1) && kAbove * c(j) < c(j + 1) && kAbove * c(j) <= kShare * cmin;
      // Surplus minima count in tens: two surplus maxima and one surplus minimum give iover = 12.
      if (is) enter(nmin, imin, j, iover, 10);
    }
  }
}

// The scale factor 3P prints a radius held in metres as millimetres, 0.0125 as 12.500. A scale
// factor stays in force for the items after it, so 1P must be set again for each value.
constexpr const char* kProdHead =
    "('   LOCAL ',A7,' OF HEAT PRODUCTION:',20(1PE9.2,'    AT  R = ',3PF7.3,' MM ',/,36X))";
constexpr const char* kProdNone = "('      NO LOCAL ',A7,' OF HEAT PRODUCTION')";
constexpr const char* kConHead =
    "('   LOCAL ',A7,' OF HEAT CONDUCTION:',20(1PE9.2,'    AT  R = ',3PF7.3,' MM ',/,36X))";
constexpr const char* kConNone = "('      NO LOCAL ',A7,' OF HEAT CONDUCTION')";

}  // namespace

// Marks the temperature extrema in one pass over the points and then prints both lists. Unlike
// term_extrema it asks for no share of the overall extreme, only for the relative margins. imax
// and imin must have room for kList entries, because enter fills them up to that capacity whatever
// lengths are passed.
void curtem(int ldr, const double* r, int ldt, const double* tem, int n, double tmax, double tmin, int /*maxn*/,
            int& nmax, int* imax, int /*minn*/, int& nmin, int* imin, int iunit, int& iover) {
  auto t = [&](int j) { return tem[static_cast<std::ptrdiff_t>(j - 1) * ldt]; };
  nmax = nmin = 0;
  iover = 0;
  // With fewer than two points nothing is entered, and both lines reporting no extremum are still
  // printed.
  for (int j = 1; j <= n && n >= 2; ++j) {
    bool mx = false, mn = false;
    if (j == 1) {
      // An end point must also differ from the opposite extreme by more than 0.1 %. In a uniform
      // profile at 300 K the first point would have to exceed 300.3 K, so it is not listed as a
      // maximum.
      mx = t(2) <= t(1) && t(1) > kAbove * tmin;
      mn = t(1) <= t(2) && t(1) < kBelow * tmax;
    } else if (j == n) {
      mx = t(n - 1) <= t(n) && t(n) > kAbove * tmin;
      mn = t(n) <= t(n - 1) && t(n) < kBelow * tmax;
    } else {
      // A peak of 1000 K needs both neighbours below 999 K, and a trough of 1000 K needs both
      // above 1001 K.
      mx = t(j - 1) < kBelow * t(j) && t(j + 1) < kBelow * t(j);
      mn = kAbove * t(j) < t(j - 1) && kAbove * t(j) < t(j + 1);
    }
    if (mx) enter(nmax, imax, j, iover, 1);
    if (mn) enter(nmin, imin, j, iover, 10);
  }
  if (iover >= 1) recio::write(iunit, "('      MORE THAN 10 LOCAL TEMPERATURE MAXIMAS OR MINIMAS')");
  const char* head = "('   LOCAL TEMPERATURE ',A7,'        ',20(0PF7.2,' K  AT  R = ',3PF7.3,' MM ',/,36X))";
  const char* none = "('   NO LOCAL TEMPERATURE ',A7)";
  extremum_lines(iunit, head, none, "MAXIMAS", "MAXIMUM", nmax, imax, tem, ldt, r, ldr);
  extremum_lines(iunit, head, none, "MINIMAS", "MINIMUM", nmin, imin, tem, ldt, r, ldr);
}

// Lists the extrema of the production term, with pmax and pmin supplied by the caller as the
// yardstick for term_extrema. Zero passes are not sought: nzero returns as 0, izero gets a 0 in
// its first place and rzero is left as it was.
void curpro(int ldr, const double* r, int inc, const double* p, int n, double pmax, double pmin, int /*maxn*/,
            int& nmax, int* imax, int /*minn*/, int& nmin, int* imin, int /*maxz*/, int& nzero, int* izero,
            double* /*rzero*/, int /*unused*/, int iunit, int& iover) {
  iover = 0;
  nzero = 0;
  izero[0] = 0;
  term_extrema(p, inc, n, pmax, pmin, nmax, imax, nmin, imin, iover);
  if (iover >= 1) recio::write(iunit, "(' MORE THAN 10 LOCAL MAXIMAS OR MINIMAS OF PRODUCTION')");
  extremum_lines(iunit, kProdHead, kProdNone, "MAXIMAS", "MAXIMUM", nmax, imax, p, inc, r, ldr);
  extremum_lines(iunit, kProdHead, kProdNone, "MINIMAS", "MINIMUM", nmin, imin, p, inc, r, ldr);
}

// Works out cmax and cmin itself before term_extrema needs them, then locates the sign changes and
// prints the extrema. Positions in imax, imin and izero count from the first element passed in,
// not from the start of the caller's grid.
void curcon(int ldr, const double* r_, int inc, const double* c_, int n, double& cmax, double& cmin, int /*maxn*/,
            int& nmax, int* imax, int /*minn*/, int& nmin, int* imin, int /*maxz*/, int& nzero, int* izero,
            double* rzero, int /*unused*/, int iunit, int& iover) {
  auto c = [&](int j) { return c_[static_cast<std::ptrdiff_t>(j - 1) * inc]; };
  auto r = [&](int j) { return r_[static_cast<std::ptrdiff_t>(j - 1) * ldr]; };
  // term_extrema and enter only add to iover, so it has to start from 0 here.
  iover = 0;
  nzero = 0;
  // indmax and indmin give 1-based positions along the strided array, which the accessor c takes
  // directly. An empty profile gets 0 for both extremes.
  cmax = n > 0 ? c(pub::indmax(n, c_, inc)) : 0.0;
  cmin = n > 0 ? c(pub::indmin(n, c_, inc)) : 0.0;
  term_extrema(c_, inc, n, cmax, cmin, nmax, imax, nmin, imin, iover);
  for (int j = 2; j <= n - 1; ++j) {
    double rz = 0.0;
    // A zero lying exactly on a grid point makes the products with both neighbours 0, so the
    // interval rule below cannot see it. It counts here once, and only if the neighbours differ in
    // sign; touching zero is no pass.
    if (c(j) == 0.0 && c(j - 1) * c(j + 1) < 0.0) {
      rz = r(j);
    } else if (c(j) * c(j + 1) < 0.0) {
      // Linear interpolation between the two points: c = 2 at 1.0 mm and c = -6 at 1.4 mm give 1.0
      // + 2 * 0.4 / 8 = 1.1 mm.
      rz = r(j) - c(j) * (r(j + 1) - r(j)) / (c(j + 1) - c(j));
    } else {
      continue;
    }
    // An unchanged count shows that enter has overwritten the last slot of a full list. The radius
    // must then go to that slot too, so that izero and rzero stay paired.
    const int before = nzero;
    enter(nzero, izero, j, iover, 100);
    rzero[nzero == before ? kList - 1 : nzero - 1] = rz;
  }
  if (iover >= 1) recio::write(iunit, "(' MORE THAN 10 LOCAL MAXIMAS OR MINIMAS OF CONDUCTION')");
  extremum_lines(iunit, kConHead, kConNone, "MAXIMAS", "MAXIMUM", nmax, imax, c_, inc, r_, ldr);
  extremum_lines(iunit, kConHead, kConNone, "MINIMAS", "MINIMUM", nmin, imin, c_, inc, r_, ldr);
}

// Reports the energy balance of one output. The terms are taken from the shared block banal, which
// must already hold values for this grid, while radii and temperature come from y. The terms are
// tabulated, their extrema found, a single front described if the pattern fits, and the extreme
// values and charts written last. The extremes from step 6 also serve the front description and
// scale the charts, so they must be formed first.
void tqrana(int npde, int /*nspec*/, int ngrid, double /*t*/, int /*nout*/, const double* y, const double* /*yp*/) {
  const int n = ngrid;
  // The analysis rests on interior points, and fewer than three grid points leave none.
  if (n < 3) return;
  const int out = units::kListing;
  auto term = [](int array) { return banal.at(array); };  // term(j) at [j - 1]
  double* production = term(Banal::kProduction);
  double* conduction = term(Banal::kConduction);
  double* diffusion = term(Banal::kDiffusion);
  double* extheat = term(Banal::kSource);
  double* dissipation = term(Banal::kDissipation);
  double* total = term(Banal::kTotal);

  // 1. Radii; the heating at the ends is that of their neighbours.
  std::vector<double> r(static_cast<std::size_t>(n));
  // y holds npde values for each grid point in turn, and locs gives a 1-based position within such
  // a group, hence the - 1.
  for (int j = 0; j < n; ++j)
    r[static_cast<std::size_t>(j)] = y[static_cast<std::ptrdiff_t>(j) * npde + locs(Locs::kR) - 1];
  const double r1 = std::fabs(r[0]) <= kZeroRadius ? 0.0 : r[0];
  const double rn = r[static_cast<std::size_t>(n - 1)];
  // These are writes into banal itself, so the block keeps the new end values after the return.
  // With n = 3 both ends take the value of point 2.
  extheat[0] = extheat[1];
  extheat[n - 1] = extheat[n - 2];

  // 2-4. The terms at the interior points, on the listing and on unit 77.
  recio::write(out, "(1H ,77('*'))");
  recio::OutList table, data;
  // The number of rows comes first because the header of the data set consumes it before the rows
  // follow.
  data.add(n - 2);
  for (int j = 2; j <= n - 1; ++j) {
    const auto k = static_cast<std::size_t>(j - 1);
    table.add(j).add(r[k]).add(production[k]).add(conduction[k]).add(diffusion[k]).add(extheat[k]).add(total[k]);
    data.add(r[k]).add(production[k]).add(conduction[k]).add(diffusion[k]).add(extheat[k]).add(total[k]);
  }
  // Once the items outrun the format, Fortran format rules go back to its last parenthesised
  // group. The heading therefore appears once and each further row takes seven items: the grid
  // point, the radius and five terms.
  recio::write_items(out,
                     "(/,4X,'VALUES OF DIFFERENT TERMS IN THE ENERGY CONSERVATION EQUATION',/,1X,' NGRID ',1X,' "
                     "R(MM)',2X,'PRODUCTION',2X,'CONDUCTION',2X,'DIFFUSION ',2X,'  SOURCE  ',2X,'  TOTAL     ',/,1(1X,"
                     "I5,3X,3PF6.3,5(2X,1PE10.3)))",
                     table);
  // Six items make one record here. The radius is written in exponent form, where 1P leaves its
  // value unchanged, so it stays in metres, unlike in the listing.
  recio::write_items(units::kAnalysis,
                     "('>DATA',I5,/,/,'     R(M)    ','PRODUCTION',5X,'CONDUCTION',5X,'DIFFUSION ',5X,'  SOURCE  ',5X,"
                     "'  TOTAL     ',/,6(2X,1PE16.9))",
                     data);

  // 5. Temperature extrema.
  const double* tem = y + (locs(Locs::kT) - 1);
  // Temperature and radius are read in place with stride npde. This search covers all n points,
  // ends included, whereas the terms are searched over the interior only.
  const double* rad = y + (locs(Locs::kR) - 1);
  const double tmax = pub::dvamax(n, tem, npde), tmin = pub::dvamin(n, tem, npde);
  std::array<int, kList> imax{}, imin{};
  int nmax = 0, nmin = 0, iover = 0;
  curtem(npde, rad, npde, tem, n, tmax, tmin, kList, nmax, imax.data(), kList, nmin, imin.data(), out, iover);

  // 6. Interior extremes of the six terms: grid points and values.
  struct Extremes {
    int kmax = 0, kmin = 0;
    double vmax = 0.0, vmin = 0.0;
  };
  auto extremes = [&](const double* a) {
    Extremes e;
    // The search starts at grid point 2, so a returned position of 1 means point 2. Adding 1 gives
    // the 1-based grid point, and a[kmax - 1] is its value.
    e.kmax = pub::indmax(n - 2, a + 1, 1) + 1;
    e.kmin = pub::indmin(n - 2, a + 1, 1) + 1;
    e.vmax = a[e.kmax - 1];
    e.vmin = a[e.kmin - 1];
    return e;
  };
  const Extremes ep = extremes(production), ec = extremes(conduction), ed = extremes(diffusion), es = extremes(extheat),
                 ei = extremes(dissipation), et = extremes(total);

  // 7. Production and conduction extrema (positions relative to point 2).
  std::array<int, kList> pmax{}, pmin{}, pzero{}, cmax{}, cmin{}, czero{};
  std::array<double, kList> prz{}, crz{};
  int npmax = 0, npmin = 0, npzero = 0, ncmax = 0, ncmin = 0, nczero = 0, iop = 0, ioc = 0;
  // The arrays are passed from grid point 2 on, so the positions returned are one lower than the
  // grid points.
  curpro(1, r.data() + 1, 1, production + 1, n - 2, ep.vmax, ep.vmin, kList, npmax, pmax.data(), kList, npmin,
         pmin.data(), kList, npzero, pzero.data(), prz.data(), 0, out, iop);
  double cvmax = 0.0, cvmin = 0.0;
  curcon(1, r.data() + 1, 1, conduction + 1, n - 2, cvmax, cvmin, kList, ncmax, cmax.data(), kList, ncmin, cmin.data(),
         kList, nczero, czero.data(), crz.data(), 0, out, ioc);

  // 8. Characteristics of a single front.
  const int layout = run_plan().output.wide ? 0 : 1;
  auto rr = [&](int j) { return r[static_cast<std::size_t>(j - 1)]; };
  // A front is described only for exactly one conduction maximum, one conduction minimum, one zero
  // pass and one production maximum without a production minimum. For other patterns the report
  // goes straight on to the extreme values.
  if (ncmax == 1 && ncmin == 1 && nczero == 1 && npmax == 1 && npmin == 0) {
    // Adding 1 turns the positions back into grid points. The zero pass needs no such shift, since
    // crz already holds a radius.
    const int icp = cmax[0] + 1, icm = cmin[0] + 1, ip = pmax[0] + 1;
    const double rz = crz[0];
    // The direction points from the conduction minimum, where heat is drawn off, to the maximum,
    // where it is delivered. A maximum at the higher grid point gives POSITIVE.
    const std::string direction = icp > icm ? "POSITIVE" : "NEGATIVE";
    const int lo = std::min(icp, icm), hi = std::max(icp, icm);
    const int kmax = ec.kmax, kmin = ec.kmin;
    // The production peak must lie strictly between the conduction extrema. With those at points
    // 40 and 60, a peak at 50 gives the flame block, while one at 60 gives the reaction block.
    if (lo < ip && ip < hi) {
      recio::write(
          out,
          "(4X,'*------------------------------------------------------*',/,4X,'| ------ FLAME PROPAGATION "
          "CHARCTERISTICS -------------|',/,4X,'*------------------------------------------------------*',/,"
          "4X,'|                                                      |',/,4X,'| MAXIMUM HEAT DECREASE BY "
          "CONDUCTION AT R = ',3PF6.3,' MM |',/,4X,'| MAXIMUM HEAT INCREASE BY PRODUCTION AT R = ',3PF6.3,' MM "
          "|',/,4X,'| MAXIMUM HEAT INCREASE BY CONDUCTION AT R = ',3PF6.3,' MM |',/,4X,'| FLAME THICKNESS "
          "(CONDUCTION CRITERION) D = ',3PF6.3,' MM |',/,4X,'| ZERO PASS OF CONDUCTION TERM AT        R = ',"
          "3PF6.3,' MM |',/,4X,'| FLAME IS PROPAGATING IN ',A8,' DIRECTION           |',/,4X,'|             "
          "                                         |',/,4X,'*---------------------------------------------"
          "---------*'/)",
          rr(icm), rr(ip), rr(icp), std::fabs(rr(icm) - rr(icp)), rz, direction);
      // Zoomed chart around the conduction extrema.
      const int h = std::abs(kmin - kmax) / 2;
      // The window extends past both extremes by half their distance plus one point and is cut to
      // the interior. With extremes at 40 and 60 on 100 points, h = 10 and the window runs from 29
      // to 71, which is 43 points.
      const int a = std::max(2, std::min(kmax, kmin) - h - 1);
      const int b = std::min(n - 1, std::max(kmax, kmin) + h + 1);
      // Radii and terms are all offset by a - 1 so that they start at the same grid point. The
      // value ranges remain those of the whole interior.
      pub::tqrpl3(2, b - a + 1, 1, &r[static_cast<std::size_t>(a - 1)], rr(a), rr(b), 1, production + (a - 1), ep.vmin,
                  ep.vmax, "PRODUCT.", 1, conduction + (a - 1), ec.vmin, ec.vmax, "CONDUCT.", out, 1, layout);
    } else {
      recio::write(
          out,
          "(4X,'*------------------------------------------------------*',/,4X,'| ------       REACTION  "
          "CHARACTERISTICS        -------|',/,4X,'*------------------------------------------------------*',"
          "/,4X,'|                                                      |',/,4X,'| MAXIMUM HEAT DECREASE BY "
          "CONDUCTION AT R = ',3PF6.3,' MM |',/,4X,'| MAXIMUM HEAT INCREASE BY CONDUCTION AT R = ',3PF6.3,' MM "
          "|',/,4X,'| THICKNESS OF CONDUCTION ZONE           D = ',3PF6.3,' MM |',/,4X,'| ZERO PASS OF "
          "CONDUCTION TERM AT        R = ',3PF6.3,' MM |',/,4X,'| MAXIMUM HEAT INCREASE BY PRODUCTION AT R = ',"
          "3PF6.3,' MM |',/,4X,'| REACTION MAXIMUM IS OUTSIDE THE CONDUCTION ZONE      |',/,4X,'|           "
          "                                           |',/,4X,'*-------------------------------------------"
          "-----------*'/)",
          rr(icm), rr(icp), std::fabs(rr(kmin) - rr(kmax)), rz, rr(ip));
    }
  }

  // 9. Extreme values of every term.
  recio::write(out,
               "(5X,/,'EXTREME VALUES OF THE TERMS IN THE ENERGY CONSERVATION EQUATION',/,'     TERM           ','|  "
               "      MINIMUM          ','|        MAXIMUM          ',/,1X,79('-'))");
  // The order of the terms and of the four numbers for each, minimum with radius and then maximum
  // with radius, must match the six labelled lines of the format.
  recio::OutList ext;
  for (const Extremes* e : {&ep, &ec, &ed, &es, &ei, &et})
    ext.add(e->vmin).add(rr(e->kmin)).add(e->vmax).add(rr(e->kmax));
  recio::write_items(out,
                     "(3X,'PRODUCTION       | ',2(1PE10.3,' AT ',3PF6.3,' MM | '),/,3X,'HEAT CONDUCTION  | ',2(1PE10.3,"
                     "' AT ',3PF6.3,' MM | '),/,3X,'DIFFUSION        | ',2(1PE10.3,' AT ',3PF6.3,' MM | '),/,3X,'"
                     "EXTERNAL HEATING | ',2(1PE10.3,' AT ',3PF6.3,' MM | '),/,3X,'DISSIPATION      | ',2(1PE10.3,' "
                     "AT ',3PF6.3,' MM | '),/,3X,'TOTAL HEATING    | ',2(1PE10.3,' AT ',3PF6.3,' MM | '))",
                     ext);

  // 10. Charts of the terms over the interior points.
  recio::write(out, "(1H0,2X)");
  // The curves hold the n - 2 interior points, while r1 and rn hand over the radii of the full
  // grid.
  const double* ri = r.data() + 1;
  const int m = n - 2;
  pub::tqrpl3(2, m, 1, ri, r1, rn, 1, production + 1, ep.vmin, ep.vmax, "PRODUCT.", 1, conduction + 1, ec.vmin, ec.vmax,
              "CONDUCT.", out, 0, layout);
  pub::tqrpl3(2, m, 1, ri, r1, rn, 1, diffusion + 1, ed.vmin, ed.vmax, "DIFFUS. ", 1, extheat + 1, es.vmin, es.vmax,
              "SOURCE  ", out, 0, layout);
  // When locs gives no position for kU the first argument is 1 instead of 2, though the
  // dissipation data are handed over in either case.
  pub::tqrpl3(locs(Locs::kU) == 0 ? 1 : 2, m, 1, ri, r1, rn, 1, total + 1, et.vmin, et.vmax, "SUM.    ", 1,
              dissipation + 1, ei.vmin, ei.vmax, "DISSIP. ", out, 0, layout);
}

}  // namespace tavrun
