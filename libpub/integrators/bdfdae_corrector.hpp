// The convergence test of the DAE integrator's corrector iterations, shared by the step and the
// consistent initial derivative. Internal to the integrator.
#pragma once

#include <cmath>

namespace pub::bdfdae_detail {

// What a corrector iteration does after a correction.
enum class CorrectorTest { Converged, Diverging, Going };

// Convergence test of a corrector iteration after its m-th correction (m = 0 first).
// delnrm is the weighted norm of the correction: converged when it is at round-off level of
// ynorm, the norm of the predicted value, or when the rate-scaled correction s*delnrm is below
// 0.33; diverging when the rate of the corrections since the first (norm oldnrm, kept here)
// exceeds 0.9. s is the rate factor rate/(1 - rate), kept between calls.
inline CorrectorTest corrector_test(double delnrm, double ynorm, double uround, int m, double& oldnrm, double& s) {
  if (delnrm <= 100.0 * uround * ynorm) return CorrectorTest::Converged;
  if (m > 0) {
    const double rate = std::pow(delnrm / oldnrm, 1.0 / m);
    if (rate > 0.9) return CorrectorTest::Diverging;
    s = rate / (1.0 - rate);
  } else {
    oldnrm = delnrm;
  }
  if (s * delnrm <= 0.33) return CorrectorTest::Converged;
  return CorrectorTest::Going;
}

}  // namespace pub::bdfdae_detail
