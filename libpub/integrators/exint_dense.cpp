// Values of the extrapolation integrator between the ends of its last accepted step.
#include <cmath>
#include <cstddef>

#include "integrators/exint.hpp"

namespace pub {

bool exint_interpolate(double t, int n, double* y, double* yp) {
  const ExintStep& s = exint_state().step;
  const auto m = static_cast<std::size_t>(n);
  if (!s.taken || n <= 0 || s.y1.size() != m || !(t >= s.t0 && t <= s.t1)) return false;
  const double h = s.t1 - s.t0;
  if (h == 0.0) {
    for (std::size_t i = 0; i < m; ++i) {
      y[i] = s.y1[i];
      yp[i] = s.yp1[i];
    }
    return true;
  }
  const double th = (t - s.t0) / h;
  const double th2 = th * th;
  if (s.start_derivative) {
    // Cubic Hermite basis: values at 0 and 1, slopes (times h) at 0 and 1.
    // Cubic Hermite basis: the weight of y1 (that of y0 is 1 - v1), those of the slopes h*yp0
    // and h*yp1, and their derivatives (the one of v1 divided by h).
    const double v1 = (3.0 - 2.0 * th) * th2;
    const double d0 = ((th - 2.0) * th + 1.0) * th, d1 = (th - 1.0) * th2;
    const double w1 = 6.0 * (th - th2) / h;
    const double e0 = (3.0 * th - 4.0) * th + 1.0, e1 = (3.0 * th - 2.0) * th;
    for (std::size_t i = 0; i < m; ++i) {
      const double dy = s.y1[i] - s.y0[i];
      y[i] = s.y0[i] + v1 * dy + h * (d0 * s.yp0[i] + d1 * s.yp1[i]);
      yp[i] = w1 * dy + e0 * s.yp0[i] + e1 * s.yp1[i];
    }
    return true;
  }
  // The quadratic y0 + a*th + b*th^2 with its value y1 and its slope yp1 at th = 1.
  for (std::size_t i = 0; i < m; ++i) {
    const double dy = s.y1[i] - s.y0[i];
    const double b = h * s.yp1[i] - dy;
    const double a = dy - b;
    y[i] = s.y0[i] + (a + b * th) * th;
    yp[i] = (a + 2.0 * b * th) / h;
  }
  return true;
}

}  // namespace pub
