// A small driver around ubdfdae for the tests: work space, options and the calls, plus a few
// residuals with known solutions.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "integrators/bdfdae.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace bdfdae_test {

struct Dae {
  int neq = 1;
  pub::BdfdaeRes res = nullptr;
  double t = 0.0;
  std::vector<double> y, yp;
  std::array<int, 15> info{};
  std::array<int, 6> isens{};
  std::vector<double> rtol{1.0e-6}, atol{1.0e-8}, srtol{1.0e-6}, satol{1.0e-8};
  std::vector<double> rwork, swork;
  std::vector<int> iwork, iswork;
  std::vector<double> rpar;
  std::vector<int> ipar;
  int idid = 0;

  Dae() {
    rwork.assign(20000, 0.0);
    iwork.assign(2000, 0);
    swork.assign(2000, 0.0);
    iswork.assign(200, 0);
    rpar.assign(10, 0.0);
    ipar.assign(10, 0);
  }
  int& in(int k) { return info[static_cast<std::size_t>(k - 1)]; }
  int& iw(int k) { return iwork[static_cast<std::size_t>(k - 1)]; }
  double& rw(int k) { return rwork[static_cast<std::size_t>(k - 1)]; }

  int call(double tout) {
    pub::ubdfdae(res, neq, t, y.data(), yp.data(), tout, info.data(), isens.data(), rtol.data(), atol.data(),
                 srtol.data(), satol.data(), idid, swork.data(), static_cast<int>(swork.size()), iswork.data(),
                 static_cast<int>(iswork.size()), rwork.data(), static_cast<int>(rwork.size()), iwork.data(),
                 static_cast<int>(iwork.size()), rpar.data(), ipar.data());
    return idid;
  }

  // Calls until TOUT is reached (or a call fails); returns the last IDID.
  int run(double tout, int max_calls = 100000) {
    for (int c = 0; c < max_calls; ++c) {
      call(tout);
      if (idid < 0 || idid == 3) break;
      if (idid == 2 && t == tout) break;
    }
    return idid;
  }
};

// Runs f with the listing redirected to a file and returns what was written.
template <class F>
std::string listing_of(F&& f) {
  std::remove("listing.txt");
  recio::open(6, "listing.txt");
  f();
  recio::close(6);
  return testsupport::slurp("listing.txt");
}

// y' = -y
inline void res_decay(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)rpar, (void)ipar;
  delta[0] = yp[0] + y[0];
}

// y1' = y2, y2' = -y1
inline void res_oscillator(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)rpar, (void)ipar;
  delta[0] = yp[0] - y[1];
  delta[1] = yp[1] + y[0];
}

// y1' = -y1, 0 = y2 - y1^2: y1 = exp(-t), y2 = exp(-2t) from y = (1, 1)
inline void res_index1(double t, double* y, double* yp, double* delta, int& ires, double* rpar, int* ipar) {
  (void)t, (void)ires, (void)rpar, (void)ipar;
  delta[0] = yp[0] + y[0];
  delta[1] = y[1] - y[0] * y[0];
}

}  // namespace bdfdae_test
