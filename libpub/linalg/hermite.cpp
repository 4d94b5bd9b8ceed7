/*
 * Builds and uses piecewise cubics given by values and derivatives at strictly increasing points.
 * dpchic puts widths and slopes into wk, sets monotone derivatives with dpchci, reshapes turning
 * points with dpchcs if asked, and applies end conditions with dpchce last; the order matters
 * because the later steps read derivatives already stored. dpchim is the route without work space
 * or end conditions. The resulting x, f and d then serve dpchfe for evaluation or dpchia and
 * dpchid for integration.
 */
#include "linalg/hermite.hpp"

#include <algorithm>
#include <cmath>

#include "linalg/views.hpp"

namespace pub {

namespace {

constexpr double kThree = 3.0;
constexpr double kFudge = 4.0;
const double kThird = static_cast<double>(0.33333f);
const double kSmall = static_cast<double>(1.0e-10f);

inline double sign_of(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Data checks shared by the entry routines: 0 or -1, -2, -3.
int check_data(int n, const double* x, int incfd) {
  if (n < 2) return -1;
  if (incfd < 1) return -2;
  // The strict test keeps the interval widths positive, since later steps divide by them; equal
  // neighbours are refused like decreasing ones.
  for (int i = 1; i < n; ++i)
    if (x[i] <= x[i - 1]) return -3;
  return 0;
}

// Three-point end derivative from the two nearest intervals, made monotone.
double end_derivative(double h1, double h2, double s1, double s2) {
  const double hsum = h1 + h2;
  // Slope at the outer point of the parabola through the three end points. With h1 = h2 = 1, s1 =
  // 1 and s2 = -5 it is 1.5 + 2.5 = 4, which the cap below cuts to 3 * s1 = 3.
  double d = ((h1 + hsum) / hsum) * s1 - (h1 / hsum) * s2;
  if (dpchst(d, s1) <= 0.0)
    d = 0.0;
  else if (dpchst(s1, s2) < 0.0 && std::fabs(d) > std::fabs(kThree * s1))
    d = kThree * s1;
  return d;
}

// Monotone derivatives from interval widths h(i) and slopes s(i), i = 1..n-1 (n >= 3).
template <class HFn, class SFn>
void monotone_derivatives(int n, HFn h, SFn s, Mat1<double> d) {
  d(1, 1) = end_derivative(h(1), h(2), s(1), s(2));
  for (int i = 2; i <= n - 1; ++i) {
    const double del1 = s(i - 1), del2 = s(i);
    d(1, i) = 0.0;
    if (dpchst(del1, del2) > 0.0) {
      const double hsum = h(i - 1) + h(i);
      // The weights add up to 1 and d is a weighted harmonic mean, pulled towards the smaller
      // slope. Equal widths with slopes 1 and 3 give weights of 1/2 and d = 1 / (1/6 + 1/2) = 1.5.
      // The ratios to dmax also carry the sign, since dmin is positive.
      const double w1 = (hsum + h(i - 1)) / (kThree * hsum);
      const double w2 = (hsum + h(i)) / (kThree * hsum);
      const double dmax = std::max(std::fabs(del1), std::fabs(del2));
      const double dmin = std::min(std::fabs(del1), std::fabs(del2));
      d(1, i) = dmin / (w1 * (del1 / dmax) + w2 * (del2 / dmax));
    }
  }
  d(1, n) = end_derivative(h(n - 1), h(n - 2), s(n - 1), s(n - 2));
}

// Makes an end derivative monotone against the end slope; returns 1 when it was changed.
int monotone_end(double& d, double slope) {
  // A flat end interval allows no derivative but zero; otherwise d must not oppose the slope nor
  // exceed three times its size.
  if (slope == 0.0) {
    if (d != 0.0) {
      d = 0.0;
      return 1;
    }
    return 0;
  }
  const double st = dpchst(d, slope);
  if (st < 0.0) {
    d = 0.0;
    return 1;
  }
  if (st > 0.0 && std::fabs(d) > kThree * std::fabs(slope)) {
    d = kThree * slope;
    return 1;
  }
  return 0;
}

}  // namespace

double dpchst(double a, double b) {
  if (a == 0.0 || b == 0.0) return 0.0;
  return (a > 0.0) == (b > 0.0) ? 1.0 : -1.0;
}

// The slope over the shorter interval weighs more: s1 = 2, s2 = 6, h1 = 1, h2 = 3 gives (3*2 +
// 1*6) / 4 = 3.
double dpchsd(double s1, double s2, double h1, double h2) { return (h2 * s1 + h1 * s2) / (h1 + h2); }

void dpchci(int n, const double* h, const double* slope, double* d, int incfd) {
  Vec1<const double> hv(h), sv(slope);
  monotone_derivatives(
      n, [&](int i) { return hv(i); }, [&](int i) { return sv(i); }, Mat1<double>(d, incfd));
}

// Starts from the derivatives dpchci left in d. Where the slope changes sign or vanishes it picks
// the interval ke that is to hold the extremum, moves the derivatives there towards averaged
// slopes and, for sw > 0, limits the height with dpchsw. After an early return the points already
// treated stay changed.
void dpchcs(double sw, int n, const double* h, const double* slope, double* d, int incfd, int& ierr) {
  Vec1<const double> hv(h), s(slope);
  Mat1<double> dm(d, incfd);
  ierr = 0;
  for (int k = 2; k <= n - 1; ++k) {
    const double ks = dpchst(s(k - 1), s(k));
    int ke;
    double del1 = 0.0, del2 = 0.0;
    if (ks > 0.0) continue;
    if (ks < 0.0) {
      // Direction changes at x(k); treat only isolated changes.
      if (k > 2 && dpchst(s(k - 2), s(k)) > 0.0) continue;
      if (k < n - 1 && dpchst(s(k + 1), s(k - 1)) > 0.0) continue;
      // The averaged slope at x(k) decides the side. If it agrees with the left slope, the curve
      // still runs the old way at x(k) and turns to the right of it. Slopes 3 and -1 over equal
      // widths give del3 = 1 and ke = k; slopes 1 and -3 give -1 and ke = k - 1.
      const double del3 = dpchsd(s(k - 1), s(k), hv(k - 1), hv(k));
      const double sdt = dpchst(del3, s(k - 1));
      if (sdt > 0.0) {
        ke = k;
        del1 = del3;
        if (k < n - 1) del2 = dpchsd(s(k), s(k + 1), hv(k), hv(k + 1));
      } else if (sdt < 0.0) {
        ke = k - 1;
        del2 = del3;
        if (k > 2) del1 = dpchsd(s(k - 2), s(k - 1), hv(k - 2), hv(k - 1));
      } else {
        continue;
      }
    } else {
      // Zero slope at x(k): an extremum when the neighbouring slopes have opposite signs.
      if (k >= n - 1 || dpchst(s(k - 1), s(k + 1)) >= 0.0) continue;
      // The zero must be s(k) here, because a zero s(k - 1) makes the test above skip the point;
      // the flat interval receives the extremum.
      ke = k;
      del1 = dpchsd(s(k - 1), s(k), hv(k - 1), hv(k));
      del2 = dpchsd(s(k), s(k + 1), hv(k), hv(k + 1));
    }

    double slmax = std::fabs(s(ke));
    if (ke > 1) slmax = std::max(slmax, std::fabs(s(ke - 1)));
    if (ke < n - 1) slmax = std::max(slmax, std::fabs(s(ke + 1)));
    const double rm = ke > 1 ? s(ke - 1) / slmax : 0.0;
    const double r0 = s(ke) / slmax;
    const double rp = ke < n - 1 ? s(ke + 1) / slmax : 0.0;

    if (ke == 1 || ke == n - 1) {
      // In an end interval just the inner point x(k) is set: it is the right end for ke = 1, hence
      // del2, and the left end for ke = n - 1, hence del1.
      const double del = k == ke ? del1 : del2;
      dm(1, k) = std::min(1.0, kFudge * std::fabs(r0)) * del;
    } else {
      double fact = std::min(1.0, kFudge * std::fabs((del2 / slmax) * (rm - r0) * rp));
      dm(1, ke) += fact * (del1 - dm(1, ke));
      fact = std::min(1.0, kFudge * std::fabs((rp - r0) * rm * (del1 / slmax)));
      dm(1, ke + 1) += fact * (del2 - dm(1, ke + 1));
    }

    if (sw > 0.0) {
      // Slope times width is the change of the data over an interval, so sw is the allowed
      // excursion as a fraction of the largest change among ke and its neighbours.
      double dfmax = std::fabs(s(ke)) * hv(ke);
      if (ke > 1) dfmax = std::max(dfmax, std::fabs(s(ke - 1)) * hv(ke - 1));
      if (ke < n - 1) dfmax = std::max(dfmax, std::fabs(s(ke + 1)) * hv(ke + 1));
      dfmax *= sw;
      dpchsw(dfmax, k - ke + 1, dm(1, ke), dm(1, ke + 1), hv(ke), s(ke), ierr);
      if (ierr != 0) return;
    }
  }
}

// Locates the turning point of the cubic as a fraction of h, held in that, and its height relative
// to the end named by iextrm. When this height exceeds dfmax the derivatives are cut down in
// place; on error they stay as they were.
void dpchsw(double dfmax, int iextrm, double& d1, double& d2, double h, double slope, int& ierr) {
  if (d1 == 0.0) {
    if (d2 == 0.0) {
      ierr = -1;
      return;
    }
    const double rho = slope / d2;
    if (rho < kThird) {
      // With d2 = 1, slope = 0 and h = 1, that is 2/3 and phi is 4/9 * (-1/3) = -4/27, so dfmax =
      // 0.1 brings d2 down to 0.675.
      const double that = (2.0 * (3.0 * rho - 1.0)) / (3.0 * (2.0 * rho - 1.0));
      double phi = that * that * ((3.0 * rho - 1.0) / 3.0);
      if (iextrm != 1) phi -= rho;
      const double hphi = h * std::fabs(phi);
      if (hphi * std::fabs(d2) > dfmax) d2 = sign_of(dfmax / hphi, d2);
    }
  } else {
    const double rho = slope / d1;
    const double lambda = -d2 / d1;
    double nu, cp, that;
    if (d2 == 0.0) {
      if (rho >= kThird) {
        ierr = 0;
        return;
      }
      cp = 2.0 - 3.0 * rho;
      nu = 1.0 - 2.0 * rho;
      that = 1.0 / (3.0 * nu);
    } else {
      if (lambda <= 0.0) {
        ierr = -1;
        return;
      }
      nu = 1.0 - lambda - 2.0 * rho;
      const double sigma = 1.0 - rho;
      cp = nu + sigma;
      // The turning point solves 3*nu*t*t - 2*cp*t + 1 = 0. Near nu = 0 the division by nu breaks
      // down, so the remaining linear equation is used. For d1 = 1, d2 = -1, slope = 0, h = 1 this
      // gives that = 1/2 and phi = 1/4; dfmax = 0.1 then yields 0.4 and -0.4.
      if (std::fabs(nu) > kSmall) {
        const double radcal = (nu - (2.0 * rho + 1.0)) * nu + sigma * sigma;
        if (radcal < 0.0) {
          ierr = -2;
          return;
        }
        that = (cp - std::sqrt(radcal)) / (3.0 * nu);
      } else {
        that = 1.0 / (2.0 * sigma);
      }
    }
    double phi = that * ((nu * that - cp) * that + 1.0);
    // phi is measured from the left end; subtracting rho moves the reference to the right end,
    // which lies slope * h higher.
    if (iextrm != 1) phi -= rho;
    const double hphi = h * std::fabs(phi);
    if (hphi * std::fabs(d1) > dfmax) {
      d1 = sign_of(dfmax / hphi, d1);
      d2 = -lambda * d1;
    }
  }
  ierr = 0;
}

double dpchdf(int k, const double* x, double* s, int& ierr) {
  if (k < 3) {
    ierr = -1;
    return 0.0;
  }
  Vec1<const double> xv(x);
  Vec1<double> sv(s);
  // Raises the order of the divided differences in place. i must ascend, because s(i + 1) still
  // has to hold the previous order; at the end s(i) spans the points x(i) to x(k).
  for (int j = 2; j <= k - 1; ++j)
    for (int i = 1; i <= k - j; ++i) sv(i) = (sv(i + 1) - sv(i)) / (xv(i + j) - xv(i));
  double value = sv(1);
  // Horner scheme for the derivative of the Newton form at x(k). For x*x at 0, 1, 2 the slopes are
  // 1 and 3, s(1) becomes 1 and the value is 3 + 1 * (2 - 1) = 4.
  for (int i = 2; i <= k - 1; ++i) value = sv(i) + value * (xv(k) - xv(i));
  ierr = 0;
  return value;
}

void dpchce(const int ic[2], const double vc[2], int n, const double* x, const double* h, const double* slope,
            double* d, int incfd, int& ierr) {
  Vec1<const double> xv(x), hv(h), s(slope);
  Mat1<double> dm(d, incfd);
  int ibeg = ic[0], iend = ic[1];
  ierr = 0;
  // A condition that needs more points than there are is dropped, which keeps the derivative
  // already in d.
  if (std::abs(ibeg) > n) ibeg = 0;
  if (std::abs(iend) > n) iend = 0;

  if (ibeg != 0) {
    const int k = std::abs(ibeg);
    if (k == 1) {
      dm(1, 1) = vc[0];
    } else if (k == 2) {
      // The second derivative of the first cubic at x(1) is (6*s - 4*d1 - 2*d2) / h; this sets it
      // to vc[0] and solves for d1.
      dm(1, 1) = 0.5 * ((3.0 * s(1) - dm(1, 2)) - 0.5 * vc[0] * hv(1));
    } else if (k < 5) {
      // Points k, k-1, ..., 1: the derivative is taken at the last of them, x(1).
      double xt[4], st[3];
      for (int j = 1; j <= k; ++j) xt[j - 1] = xv(k + 1 - j);
      // Divided differences do not depend on the order of their points, so the slopes are reversed
      // without a change of sign.
      for (int j = 1; j <= k - 1; ++j) st[j - 1] = s(k - j);
      int ierf;
      dm(1, 1) = dpchdf(k, xt, st, ierf);
      if (ierf != 0) {
        ierr = -1;
        return;
      }
    } else {
      // Makes the second derivative continuous across x(2), from the derivatives already stored at
      // x(2) and x(3).
      dm(1, 1) = (3.0 * (hv(1) * s(2) + hv(2) * s(1)) - 2.0 * (hv(1) + hv(2)) * dm(1, 2) - hv(1) * dm(1, 3)) / hv(2);
    }
    // A negative code also enforces monotonicity. The start adds 1 and the end adds 2, so 3 means
    // that both were changed.
    if (ibeg < 0) ierr += monotone_end(dm(1, 1), s(1));
  }

  if (iend != 0) {
    const int k = std::abs(iend);
    if (k == 1) {
      dm(1, n) = vc[1];
    } else if (k == 2) {
      dm(1, n) = 0.5 * ((3.0 * s(n - 1) - dm(1, n - 1)) + 0.5 * vc[1] * hv(n - 1));
    } else if (k < 5) {
      // The last k points in order: the derivative is taken at x(n).
      double xt[4], st[3];
      for (int j = 1; j <= k; ++j) xt[j - 1] = xv(n - k + j);
      for (int j = 1; j <= k - 1; ++j) st[j - 1] = s(n - k + j);
      int ierf;
      dm(1, n) = dpchdf(k, xt, st, ierf);
      if (ierf != 0) {
        ierr = -1;
        return;
      }
    } else {
      dm(1, n) = (3.0 * (hv(n - 2) * s(n - 1) + hv(n - 1) * s(n - 2)) -
                  2.0 * (hv(n - 2) + hv(n - 1)) * dm(1, n - 1) - hv(n - 1) * dm(1, n - 2)) /
                 hv(n - 2);
    }
    if (iend < 0) ierr += 2 * monotone_end(dm(1, n), s(n - 1));
  }
}

void dpchic(const int ic[2], const double vc[2], double sw, int n, const double* x, const double* f, double* d,
            int incfd, double* wk, int nwk, int& ierr) {
  ierr = check_data(n, x, incfd);
  if (ierr != 0) return;
  if (std::abs(ic[0]) > 5) ierr = -1;
  if (std::abs(ic[1]) > 5) ierr -= 2;
  if (ierr < 0) {
    ierr -= 3;
    return;
  }
  if (nwk < 2 * (n - 1)) {
    ierr = -7;
    return;
  }

  Mat1<const double> fm(f, incfd);
  Mat1<double> dm(d, incfd);
  double* h = wk;
  double* slope = wk + (n - 1);
  for (int i = 1; i <= n - 1; ++i) {
    h[i - 1] = x[i] - x[i - 1];
    slope[i - 1] = (fm(1, i + 1) - fm(1, i)) / h[i - 1];
  }

  if (n == 2) {
    dm(1, 1) = slope[0];
    dm(1, 2) = slope[0];
  } else {
    dpchci(n, h, slope, d, incfd);
    if (sw != 0.0) {
      dpchcs(sw, n, h, slope, d, incfd, ierr);
      if (ierr != 0) {
        ierr = -8;
        return;
      }
    }
  }

  if (ic[0] != 0 || ic[1] != 0) {
    dpchce(ic, vc, n, x, h, slope, d, incfd, ierr);
    if (ierr < 0) ierr = -9;
  }
}

void dchfev(double x1, double x2, double f1, double f2, double d1, double d2, int ne, const double* xe, double* fe,
            int next[2], int& ierr) {
  if (ne < 1) {
    ierr = -1;
    return;
  }
  const double h = x2 - x1;
  if (h == 0.0) {
    ierr = -2;
    return;
  }
  ierr = 0;
  next[0] = next[1] = 0;
  // Distances are taken from x1, so x2 may lie on either side of it. Points outside are still
  // evaluated by extending the cubic and are merely counted.
  const double xmi = std::min(0.0, h), xma = std::max(0.0, h);
  const double delta = (f2 - f1) / h;
  const double del1 = (d1 - delta) / h;
  const double del2 = (d2 - delta) / h;
  const double c2 = -(del1 + del1 + del2);
  const double c3 = (del1 + del2) / h;
  for (int i = 0; i < ne; ++i) {
    const double t = xe[i] - x1;
    fe[i] = f1 + t * (d1 + t * (c2 + t * c3));
    if (t < xmi)
      ++next[0];
    else if (t > xma)
      ++next[1];
  }
}

void dpchfe(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, int ne,
            const double* xe, double* fe, int& ierr) {
  if (!skip) {
    ierr = check_data(n, x, incfd);
    if (ierr != 0) return;
  }
  if (ne < 1) {
    ierr = -4;
    return;
  }
  ierr = 0;
  skip = true;

  Vec1<const double> xv(x), xev(xe);
  Mat1<const double> fm(f, incfd), dm(d, incfd);
  int jfirst = 1;
  int ir = 2;
  while (jfirst <= ne && ir <= n) {
    // The run of points below x(ir) (all remaining ones in the last interval).
    int j = ne + 1;
    if (ir < n) {
      for (int i = jfirst; i <= ne; ++i) {
        if (xev(i) >= xv(ir)) {
          j = i;
          break;
        }
      }
    }
    const int nj = j - jfirst;
    if (nj > 0) {
      int next[2], ierc;
      dchfev(xv(ir - 1), xv(ir), fm(1, ir - 1), fm(1, ir), dm(1, ir - 1), dm(1, ir), nj, xe + (jfirst - 1),
             fe + (jfirst - 1), next, ierc);
      if (ierc < 0) {
        ierr = -5;
        return;
      }
      if (next[1] != 0) {
        // The run was cut at x(ir), so points to the right can belong to the last interval alone,
        // where they count as extrapolated.
        if (ir < n) {
          ierr = -5;
          return;
        }
        ierr += next[1];
      }
      if (next[0] != 0) {
        if (ir <= 2) {
          ierr += next[0];
        } else {
          // Points not in increasing order: go back to the first one left of this interval.
          int inew = 0;
          for (int i = jfirst; i <= j - 1; ++i) {
            if (xev(i) < xv(ir - 1)) {
              inew = i;
              break;
            }
          }
          if (inew == 0) {
            ierr = -5;
            return;
          }
          // Points right of x(n) from inew on are evaluated again later: count them only once.
          // The test is the one dchfev counted them by, so that rounding cannot tell them apart.
          if (ir == n) {
            const double hn = std::max(0.0, xv(n) - xv(n - 1));
            for (int i = inew; i <= j - 1; ++i)
              if (xev(i) - xv(n - 1) > hn) --ierr;
          }
          j = inew;
          int i = 1;
          while (i <= ir - 1 && !(xev(j) < xv(i))) ++i;
          // One less than wanted, because ++ir follows. A point between x(3) and x(4) stops the
          // search at i = 4, so ir becomes 3 and then 4, the right end of its interval.
          ir = std::max(1, i - 1);
        }
      }
      jfirst = j;
    }
    ++ir;
  }
}

void dpchim(int n, const double* x, const double* f, double* d, int incfd, int& ierr) {
  ierr = check_data(n, x, incfd);
  if (ierr != 0) return;
  Vec1<const double> xv(x);
  Mat1<const double> fm(f, incfd);
  Mat1<double> dm(d, incfd);
  auto h = [&](int i) { return xv(i + 1) - xv(i); };
  auto s = [&](int i) { return (fm(1, i + 1) - fm(1, i)) / h(i); };
  if (n == 2) {
    dm(1, 1) = dm(1, 2) = s(1);
    return;
  }
  monotone_derivatives(n, h, s, dm);
  // Holds the last non-zero slope, so that a flat stretch does not hide a turn: slopes 1, 0, -2
  // count as one change.
  double dsave = s(1);
  for (int i = 2; i <= n - 1; ++i) {
    const double del2 = s(i);
    if (dpchst(dsave, del2) < 0.0) ++ierr;
    if (del2 != 0.0) dsave = del2;
  }
}

double dchfiv(double x1, double x2, double f1, double f2, double d1, double d2, double a, double b, int& ierr) {
  const double h = x2 - x1;
  if (h == 0.0) {
    ierr = -1;
    return 0.0;
  }
  ierr = 0;
  // The cubic f1 + t*(d1 + t*(c2 + t*c3)), t = x - x1, integrated term by term.
  const double delta = (f2 - f1) / h;
  const double del1 = (d1 - delta) / h;
  const double del2 = (d2 - delta) / h;
  const double c2 = -(del1 + del1 + del2);
  const double c3 = (del1 + del2) / h;
  auto prim = [&](double t) { return t * (f1 + t * (d1 / 2.0 + t * (c2 / 3.0 + t * (c3 / 4.0)))); };
  return prim(b - x1) - prim(a - x1);
}

double dpchid(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, int ia, int ib,
              int& ierr) {
  if (!skip) {
    ierr = check_data(n, x, incfd);
    if (ierr != 0) return 0.0;
  }
  skip = true;
  if (ia < 1 || ia > n || ib < 1 || ib > n) {
    ierr = -4;
    return 0.0;
  }
  ierr = 0;
  if (ia == ib) return 0.0;
  Vec1<const double> xv(x);
  Mat1<const double> fm(f, incfd), dm(d, incfd);
  const int low = std::min(ia, ib), iup = std::max(ia, ib) - 1;
  double sum = 0.0;
  for (int i = low; i <= iup; ++i) {
    const double h = xv(i + 1) - xv(i);
    // Exact for a cubic, with the common factor 1/2 applied after the loop. For t*t*t on 0..1 the
    // term is 1 + (0 - 3) / 6 = 0.5, halved to 0.25.
    sum += h * ((fm(1, i) + fm(1, i + 1)) + (dm(1, i) - dm(1, i + 1)) * (h / 6.0));
  }
  sum *= 0.5;
  return ib < ia ? -sum : sum;
}

double dpchia(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, double a, double b,
              int& ierr) {
  if (!skip) {
    ierr = check_data(n, x, incfd);
    if (ierr != 0) return 0.0;
  }
  skip = true;
  Vec1<const double> xv(x);
  Mat1<const double> fm(f, incfd), dm(d, incfd);
  ierr = 0;
  // These codes only inform: the integral is still computed, by extending the first or last cubic.
  if (a < xv(1) || a > xv(n)) ierr += 1;
  if (b < xv(1) || b > xv(n)) ierr += 2;
  if (a == b) return 0.0;

  const double xa = std::min(a, b), xb = std::max(a, b);
  // Integral of the cubic of interval [x(il), x(il+1)] from lo to hi.
  auto interval_integral = [&](int il, double lo, double hi, int& ierd) {
    return dchfiv(xv(il), xv(il + 1), fm(1, il), fm(1, il + 1), dm(1, il), dm(1, il + 1), lo, hi, ierd);
  };
  double value = 0.0;
  int ierd = 0;
  if (xb <= xv(2)) {
    value = interval_integral(1, xa, xb, ierd);
    if (ierd < 0) {
      ierr = -4;
      return value;
    }
  } else if (xa >= xv(n - 1)) {
    value = interval_integral(n - 1, xa, xb, ierd);
    if (ierd < 0) {
      ierr = -4;
      return value;
    }
  } else {
    // ia: first node at or right of xa; ib: last node at or left of xb.
    int ia = 1;
    while (ia < n && xv(ia) < xa) ++ia;
    int ib = n;
    while (ib > 1 && xv(ib) > xb) --ib;
    if (ib < ia) {
      // Both limits inside the interval [x(ib), x(ia)].
      value = interval_integral(ib, xa, xb, ierd);
      if (ierd < 0) {
        ierr = -4;
        return value;
      }
    } else {
      // Whole intervals come first, then the pieces at both ends. For nodes 0, 1, 2, 3 and limits
      // 0.5 and 2.5, ia = 2 and ib = 3, so dpchid covers 1 to 2 and single cubics add 0.5 to 1 and
      // 2 to 2.5. skip is already true, so the data are not checked again.
      value = dpchid(n, x, f, d, incfd, skip, ia, ib, ierd);
      if (ierd < 0) {
        ierr = -5;
        return value;
      }
      if (xa < xv(ia)) {
        const int il = std::max(1, ia - 1);
        value += interval_integral(il, xa, xv(ia), ierd);
        if (ierd < 0) {
          ierr = -4;
          return value;
        }
      }
      if (xb > xv(ib)) {
        const int il = std::min(ib + 1, n) - 1;
        value += interval_integral(il, xv(ib), xb, ierd);
        if (ierd < 0) {
          ierr = -4;
          return value;
        }
      }
    }
  }
  return a > b ? -value : value;
}

}  // namespace pub
