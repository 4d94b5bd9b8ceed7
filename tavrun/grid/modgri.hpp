// Adaptive regridding of the gas grid: equidistribution of a monitor function, rebuilding
// and smoothing of the grid, and transfer of the solution and its derivatives.
#pragma once

#include "blocks/run_plan.hpp"

namespace tavrun {

// The smooth equidistribution (GridMode::kSmooth): the weight of the second differences against
// that of calgri's other modes, the largest growth of its spacing at few points (its slope is the
// grid policy's), and the largest shift of a point, in intervals, that keeps the grid.
inline constexpr double kSmoothCurvature = 5.0;
inline constexpr double kSmoothLargestGrowth = 1.0;
inline constexpr double kSmoothShift = 0.1;
// The largest shift of a point, in intervals, that ends the rebuilding of the grid of a settled
// flame (GridRebuild::kFresh).
inline constexpr double kFreshShift = 0.01;

// Limits that decide whether a regrid is due: largest addition per interval, sum of the
// additions (raised with the grid size and kept between calls), sum of the removals; and whether
// the last rebuild from the monitor alone (GridRebuild) found the grid moved.
struct ModgriState {
  int icont[3] = {2, 4, 8};
  bool moved = false;
};
// The single state of modgri.
ModgriState& modgri_state();

// Adapts the grid X(1..NGRID) with solution Y and derivatives YP (NPDE x NGRID) as the grid
// policy's mode asks (the smooth grid kept while every point lies near its place in the new one;
// with the policy's keep, a grid that resolves the monitor kept too); ichang = 1 when the grid and
// solution were replaced. With a rebuild, the grid is built from the monitor alone (the
// equidistributed points with the refinements of the mode, not the old grid refined and thinned, no
// test of the limits) and replaces the old one unless it has the same count and each of its points
// lies within kFreshShift of its interval from the old one (ModgriState::moved false), or a probe
// keeps the old one anyway. rw1 needs 7*ngmax + 2 doubles, iw1 ngmax integers.
void modgri(const GridPolicy& policy, GridRebuild rebuild, int npde, int ngdes, double t, int& ngrid, double* x,
            double* y, double* yp, int& ichang, int ngmax, int lrw1, double* rw1, int liw1, int* iw1);
// Whether the grid of nold points, with the cumulative grid monitor xmesh(1..nold) of calgri,
// resolves the monitor as the regrid of `mode` to ngdes points would: no interval holds two or more
// intervals of the equidistributed grid (kEquidistribute and kSmooth: also the count asked).
bool grid_resolves(GridMode mode, int nold, int ngdes, const double* xmesh);
// Splits intervals whose neighbour ratio reaches 2.55, upwards then downwards; stops on overflow.
void disgri(int& nnew, double* xnew, int ngmax, int& iflag);
// Per old interval: points to add (> 0), keep (0) or drop the right end point (< 0).
void comgri(int nold, int nnew, const double* xold, const double* xnew, int* iadd);
// Builds xnew(1..nnew) from xold refined and thinned by iadd.
void idegri(int nold, int& nnew, const int* iadd, const double* xold, double* xnew);
// Balances the two end intervals of a cyclic grid; ierr 1 (end) or 2 (start) on overflow.
void cidgri(int ngmax, int& nnew, double* xnew, int& ierr);

// Monitored variables: positions ivar, thresholds dmin, weights fac(2, maxv), coordinate weight wfr.
void inigri(int maxv, int& nvar, int* ivar, double* fac, double* dmin, double& wfr);
// Monitored variables of the smooth equidistribution: the temperature (unless the enthalpy replaces
// it), in shock configurations the pressure and velocity as inigri has them, and every species of
// the npde variables of a point; second differences kSmoothCurvature times more weighty than in
// inigri.
void inigri_smooth(int npde, int maxv, int& nvar, int* ivar, double* fac, double* dmin, double& wfr);
// Equidistributes the grid monitor of y over xold(1..nold) into xnew(1..ngdes). With smooth, the
// variables are those of inigri_smooth, the monitor's density in an interval is the largest of
// theirs (each normalised to its own integral) and bound_spacing bounds it with `slope`.
// A flat monitor (no variable beyond its threshold, no coordinate share) follows the point numbers,
// unbounded: with ngdes = nold the new points are the old ones.
void calgri(int npde, int ngmax, int ngdes, int nold, const double* xold, const double* y, double* xnew, int& ichang,
            double* xmesh, double* der1, double* der2, double* yv, int lwk, double* wk, bool smooth = false,
            double slope = kSmoothSlope);
// Raises the cumulative monitor xmesh(1..nold) on xold so that the spacing of its equidistributed
// grid of ngdes points grows by at most g = min(slope/(ngdes - 1), kSmoothLargestGrowth) times the
// distance (in the grid coordinate) from any point: neighbouring intervals then differ by at most
// a factor of (1 + g/2) / (1 - g/2) (about 1 + g for small g, 3 at g = 1) where xold is not much
// coarser than the new grid. work needs 2*(nold - 1) doubles.
void bound_spacing(int nold, const double* xold, int ngdes, double slope, double* xmesh, double* work);
// Whether every inner point of xold(1..n) lies within `shift` of its smaller neighbouring interval
// from the point of the same number of xnew(1..n).
bool grid_settled(int n, const double* xold, const double* xnew, double shift = kSmoothShift);
// The largest distance of an inner point of xnew(1..n) from the point of the same number of
// xold(1..n), in units of the smaller neighbouring interval of xold.
double largest_shift(int n, const double* xold, const double* xnew);

// Moves y and yp (npde x ngmax) from x(1..ngrid) onto xnew(1..nnew); the coordinate keeps the
// enclosed volume, the rest goes through monotone cubic interpolation. isw = 1 refines the ends.
void intgri(int isw, int ngmax, int& ngrid, double* x, double* cold, int& nnew, double* xnew, double* cnew, int npde,
            double* y, double* yp, double* d, double* wk, int lwk, double dxend1, double dxend2);
// New coordinate values rnew on xnew with r^k linear between old points; rmode 1/2/3 halves the
// first/last/both intervals until their r-length is within dxend1/dxend2, nins counts insertions.
void radgri(int ngmax, int nold, const double* xold, double* rold, int& nnew, double* xnew, double* rnew, int k,
            double dxend1, double dxend2, int rmode, int& nins);
// Evaluates fe at xe(1..ne) interval by interval with dreval.
void drint(int n, const double* x, const double* f, int ne, int k, const double* xe, double* fe);
// fe = (f1^k + (f2^k - f1^k) (xe - x1) / (x2 - x1))^(1/k).
void dreval(double x1, double x2, double f1, double f2, int ne, const double* xe, double* fe, int k);

}  // namespace tavrun
