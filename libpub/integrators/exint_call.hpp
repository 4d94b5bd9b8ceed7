// One call of exint1: the step (sub-steps, solves, failure path; exint_step.cpp) and the order
// and step-size control (tables, extrapolation, decisions; exint_control.cpp). Internal to
// the integrator.
#pragma once

#include <cstddef>

#include "integrators/exint.hpp"
#include "linalg/views.hpp"

namespace pub::exint_detail {

// What the caller of a stage does next: go on, start a new step attempt, or end the call.
enum class Flow { Go, Retry, Done };

// Decision after a tableau column.
enum class Decision { Next, Accept, Reject };

class Exint1Call {
 public:
  Exint1Call(int n, int ljac, int litm, int nzc, int nzcx, int nzv, int nzvx, int km, ExintLeft left,
             ExintRight right, ExintJac jac, double& t, double* y, double* yp, double tend, int npar, int nparx,
             int next, double rtol, const double* atol, double rtols, double atols, double& hmax, double& h,
             int* iopt, int mode, int* matdes, const ExintBlocks& w, double* rpar, int* ipar);

  void run();

 private:
  // Step (exint_step.cpp).
  Flow attempt();
  Flow column(int j);
  Flow substep(int k);
  Flow reuse_test();
  Flow failure_path();
  Flow structure_error(int i, int j);
  Flow check_lists(int nz, const int* ir, const int* ic);
  Flow build_matrix(const double* bvals);
  void solve(int mode, double* b);
  void print_iterations();
  bool unconverged(int p) const { return w_.konvp[p - 1] < 1; }
  bool any_unconverged() const;
  // Calls f(x, i) for every position x of the extended vector that belongs to the state or to
  // an unconverged sensitivity vector; i is the state component of x.
  template <class F>
  void each_active(F f) const {
    for (int i = 0; i < n_; ++i) f(static_cast<std::ptrdiff_t>(i), i);
    for (int p = 1; p <= npar_; ++p) {
      if (!unconverged(p)) continue;
      const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(p) * n_;
      for (int i = 0; i < n_; ++i) f(off + i, i);
    }
  }

  // Order and step-size control (exint_control.cpp).
  void new_tables();
  bool end_of_interval();
  void monitor();
  void raise_counters();
  void extrapolate(int j);
  Decision decide(int j);
  Flow accept(int j);
  Flow reject(int from);
  void keep_step();
  void failure_exit();
  void store_statistics();
  void store_orders();

  // Tables as 1-based views.
  double& coef(int j, int k) const { return w_.coef[(j - 1) + km_ * (k - 1)]; }
  double& alpha(int m, int k) const { return w_.alpha[(m - 1) + km_ * (k - 1)]; }
  double& work(int j) const { return w_.a[j - 1]; }
  int& nj(int j) const { return w_.nj[j - 1]; }
  int& incr(int j) const { return w_.incr[j - 1]; }
  int& nred(int j) const { return w_.nred[j - 1]; }
  int& io(int k) const { return iopt_[k - 1]; }

  int n_, ljac_, litm_, nzc_, nzcx_, nzv_, nzvx_, km_;
  ExintLeft left_;
  ExintRight right_;
  ExintJac jac_;
  double& t_;
  double* y_;
  double* yp_;
  double tend_;
  int npar_, nparx_, next_;
  double rtol_;
  const double* atol_;
  double rtols_, atols_;
  double& hmax_;
  double& h_;
  int* iopt_;
  int mode_;
  int* matdes_;
  const ExintBlocks& w_;
  double* rpar_;
  int* ipar_;
  ExintState& st_;
};

}  // namespace pub::exint_detail
