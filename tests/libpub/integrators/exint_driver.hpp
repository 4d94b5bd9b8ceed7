// A small driver around xexint for the tests: problem callbacks, work space and the loop of
// calls that the flame solver makes (mode 0 first, then mode 2 until t reaches tend).
#pragma once

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "integrators/exint.hpp"

namespace exint_test {

// B = identity on the first nzc unknowns (the LEFT routine of a problem y' = f).
inline void left_identity(int nzc, double* b, int* ir, int* ic) {
  for (int k = 0; k < nzc; ++k) {
    b[k] = 1.0;
    ir[k] = ic[k] = k + 1;
  }
}

// y1' = -y1, 0 = y2 - y1^2 (the RIGHT routine of an index-1 DAE: y1 = e^-t, y2 = e^-2t from 1, 1).
inline void right_index1_dae(int, int, double, const double* y, double* f, double*, int*, int*, double*, int*, int&,
                             int*) {
  f[0] = -y[0];
  f[1] = y[1] - y[0] * y[0];
}

struct Driver {
  int n = 1, nzc = 0, nzv = 0;
  pub::ExintLeft left = nullptr;
  pub::ExintRight right = nullptr;
  pub::ExintJac jac = nullptr;
  double t = 0.0, tend = 1.0, rtol = 1.0e-6, rtols = 1.0e-4, atols = 1.0e-6, hmax = 1.0e10, h = 0.0;
  std::vector<double> atol{1.0e-6};
  std::vector<double> y, yp;
  std::vector<double> rpar;
  std::vector<int> ipar;
  int iopt[pub::kExintOptLen] = {};
  std::vector<double> rw;
  std::vector<int> iw;
  int calls = 0;

  Driver() {
    rw.assign(200000, 0.0);
    iw.assign(20000, 0);
    rpar.assign(8, 0.0);
    ipar.assign(8, 0);
  }
  int& io(int k) { return iopt[k - 1]; }

  // One call of the integrator.
  void call(int mode) {
    if (static_cast<int>(yp.size()) < n) yp.assign(n, 0.0);
    ++calls;
    pub::xexint(n, nzc, nzv, left, right, jac, t, y.data(), yp.data(), tend, rtol, atol.data(), rtols, atols, hmax,
                h, iopt, static_cast<int>(rw.size()), rw.data(), static_cast<int>(iw.size()), iw.data(), mode,
                rpar.data(), ipar.data());
  }

  // Mode 0, then mode 2 until t reaches tend or a call fails; returns the last iopt(7).
  int integrate(int max_calls = 100000) {
    call(0);
    while (io(7) >= 0 && t != tend && calls < max_calls) {
      call(2);
      if (std::fabs(tend - t) <= 1.0e-14 * std::fabs(tend)) break;
    }
    return io(7);
  }

  // Start of the real work-space block `word` (41..61) as laid out by the last set-up.
  double* block(int word) { return rw.data() + pub::exint_state().loc(word) - 1; }
};

// A problem of as many unknowns as y0 holds, B = identity on the first nzc, from y0 at t = 0 to tend.
inline Driver problem(int nzc, pub::ExintRight right, std::vector<double> y0, double tend = 1.0) {
  Driver d;
  d.n = static_cast<int>(y0.size());
  d.nzc = nzc;
  d.left = left_identity;
  d.right = right;
  d.y = std::move(y0);
  d.tend = tend;
  return d;
}

// The index-1 DAE of right_index1_dae from y = (1, 1).
inline Driver index1_dae(double tend) { return problem(1, right_index1_dae, {1.0, 1.0}, tend); }

}  // namespace exint_test
