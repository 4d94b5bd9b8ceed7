// The steady state of the run's system by damped Newton steps, with linearly implicit Euler steps
// in pseudo-time where Newton's method does not contract from the state it starts from.
#include "steady.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "blocks/blocks_driver.hpp"
#include "equations/tqrcal.hpp"
#include "integrators/exint_kernels.hpp"
#include "integrators/exint_matrix.hpp"
#include "linalg/linsol.hpp"

namespace tavrun {

namespace {

using pub::ExintOpt;

// The difference quotients' increments and bounds, as the extrapolation integrator takes them.
constexpr double kEtadif = 1.0e-6;
constexpr double kEpdiff = 3.1622776601683795e-8;  // sqrt of its machine precision 1E-15
constexpr double kEpmin = 1.0e-10;
constexpr double kFmin = 0.01;
// Chord Newton steps: the contraction above which the Jacobian is taken anew.
constexpr double kSlowContraction = 0.3;
// Pseudo-time steps: growth of h after a step whose correction is small in the weighted norm
// (below kGentle) or larger, its cut after a failed one or one that leaps (above kLeap); Newton's
// method takes over at kNewtonAgain times the first step or below a correction of kNearly.
constexpr double kGentle = 1.0, kLeap = 1.0e3, kNearly = 0.01;
constexpr double kFastGrowth = 10.0, kSlowGrowth = 2.0, kCut = 0.25;
constexpr double kNewtonAgain = 1.0e4;

// The analytic-Jacobian routine the kernels ask for: difference quotients are used.
void no_jacobian(int, int, double, const double*, double*, double*, int*, int&, int*) {}

// The matrix structure of the integrator's options: MATDES and the storage length; false for a
// type not served here.
bool structure(const pub::ExintOpt& io, int n, std::array<int, pub::kMatdesLen>& m, long long& length) {
  m.fill(0);
  m[0] = io(ExintOpt::kMatrixType);
  m[1] = n;
  switch (m[0]) {
    case 0:
      m[2] = m[3] = m[4] = n;
      length = static_cast<long long>(n) * n;
      break;
    case 1: {
      const int ml = io(ExintOpt::kMl), mu = io(ExintOpt::kMu);
      m[2] = ml;
      m[3] = mu;
      m[4] = 2 * ml + mu + 1;
      m[5] = ml + mu + 1;
      length = static_cast<long long>(m[4]) * n;
      break;
    }
    case 2:
      m[2] = io(ExintOpt::kNd0);
      m[3] = io(ExintOpt::kNd1);
      m[4] = n;
      length = 3LL * m[2] * m[2] * m[3];
      break;
    default:
      return false;
  }
  m[6] = m[7] = static_cast<int>(length);
  return true;
}

// The solver's work: the system, its matrices and vectors.
class Solver {
 public:
  Solver(const IntegrationSystem& s, const pub::ExintOpt& io, double t, const SteadyControls& c,
         const std::array<int, pub::kMatdesLen>& m, long long length)
      : s_(s), io_(io), t_(t), c_(c), m_(m), len_(static_cast<std::size_t>(length)), n_(s.neq) {
    const auto n = static_cast<std::size_t>(n_);
    for (auto* v : {&f_, &ft_, &scale_, &dy_, &dyb_, &yt_, &w1_, &w2_, &w3_, &w4_, &lx_, &lw_}) v->assign(n, 0.0);
    eta_.assign(n, kEtadif);
    yp_.assign(n, 0.0);
    iwn_.assign(n, 0);
    ipvt_.assign(n, 0);
    ajac_.assign(len_, 0.0);
    aitm_.assign(len_, 0.0);
    const auto nzv = static_cast<std::size_t>(std::max(1, s.nzv)), nzc = static_cast<std::size_t>(std::max(1, s.nzc));
    bv_.assign(nzv, 0.0);
    bvo_.assign(nzv, 0.0);
    irv_.assign(nzv, 0);
    icv_.assign(nzv, 0);
    bc_.assign(nzc, 0.0);
    irc_.assign(nzc, 0);
    icc_.assign(nzc, 0);
    if (s.nzc > 0) tqrlef(s.nzc, bc_.data(), irc_.data(), icc_.data());
    rw_.assign(static_cast<std::size_t>(2 * n_ + 100), 0.0);
    iw_.assign(static_cast<std::size_t>(n_ + 100), 0);
  }

  SteadyOutcome run();

 private:
  // f at y into f (false when it cannot be evaluated there).
  bool evaluate(const double* y, std::vector<double>& f) {
    int ifcn = 0;
    std::fill(iwn_.begin(), iwn_.end(), 0);
    std::vector<double>& res = f;
    pub::reslim(n_, s_.nzv, std::max(1, s_.nzv), t_, y, w1_.data(), res.data(), bv_.data(), irv_.data(),
                icv_.data(), yp_.data(), tqrrig, bparm.rpar.data(), bparm.ipar.data(), ifcn, iwn_.data());
    return ifcn != 9;
  }
  // The scaled Jacobian at y (f_ holds f(y)).
  bool jacobian() {
    pub::scaset(n_, io_(ExintOpt::kAtolVector), s_.atol, s_.y, scale_.data());
    int ifcn = 0, nfcnj = 0;
    pub::jacob(0, m_.data(), tqrrig, no_jacobian, n_, t_, s_.y, yp_.data(), f_.data(), scale_.data(), kEtadif,
               eta_.data(), kEpdiff, kEpmin, kFmin, w1_.data(), w2_.data(), w3_.data(), w4_.data(), s_.nzv,
               std::max(1, s_.nzv), bvo_.data(), irv_.data(), icv_.data(), nfcnj, static_cast<int>(len_),
               ajac_.data(), bparm.rpar.data(), bparm.ipar.data(), ifcn, iwn_.data());
    ++out_.jacobians;
    return ifcn != 9;
  }
  // The iteration matrix D^-1 (B - h J) D for pseudo-time step h, or D^-1 (-J) D for h = 0
  // (Newton), factorised; false when it is singular.
  bool factorise(double h) {
    int ierr = 0;
    const bool newton = h == 0.0;
    pub::itmat(m_.data(), n_, newton ? 1.0 : h, static_cast<int>(len_), ajac_.data(), scale_.data(),
               newton ? 0 : s_.nzv, std::max(1, s_.nzv), bv_.data(), irv_.data(), icv_.data(), newton ? 0 : s_.nzc,
               std::max(1, s_.nzc), bc_.data(), irc_.data(), icc_.data(), static_cast<int>(len_), aitm_.data(), ierr);
    if (ierr != 0) return false;
    h_ = h;
    int ifail = 0;
    solve(0, w1_.data(), ifail);
    return ifail == 0;
  }
  // x := (the factorised matrix)^-1 x in the scaled variables (mode 0 also factorises).
  void solve(int mode, double* x, int& ifail) {
    int maxit = 20, la = static_cast<int>(len_);
    ifail = 0;
    pub::linsol(mode, m_.data(), n_, 1.0e-10, 1.0e-8, maxit, lx_.data(), lw_.data(), static_cast<int>(rw_.size()),
                rw_.data(), static_cast<int>(iw_.size()), iw_.data(), ipvt_.data(), la, aitm_.data(), x, ifail);
  }
  // The correction for the residual f: (B - h J) dy = h f, or J dy = -f.
  bool correction(const std::vector<double>& f, std::vector<double>& dy) {
    const double g = h_ == 0.0 ? 1.0 : h_;
    for (int i = 0; i < n_; ++i) dy[static_cast<std::size_t>(i)] = g * f[static_cast<std::size_t>(i)] / scale_[static_cast<std::size_t>(i)];
    int ifail = 0;
    solve(1, dy.data(), ifail);
    if (ifail != 0) return false;
    for (int i = 0; i < n_; ++i) dy[static_cast<std::size_t>(i)] *= scale_[static_cast<std::size_t>(i)];
    return true;
  }
  // The root mean square of dy in the integration's weights rtol |y| + atol.
  double norm(const std::vector<double>& dy) const {
    double sum = 0.0;
    for (int i = 0; i < n_; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const double atol = io_(ExintOpt::kAtolVector) != 0 ? s_.atol[k] : s_.atol[0];
      const double w = c_.rtol * std::fabs(s_.y[k]) + atol;
      sum += (dy[k] / w) * (dy[k] / w);
    }
    return std::sqrt(sum / std::max(n_, 1));
  }
  void step_to(const std::vector<double>& y) { std::copy(y.begin(), y.end(), s_.y); }
  // y + lambda dy into yt_.
  void trial(double lambda) {
    for (int i = 0; i < n_; ++i) yt_[static_cast<std::size_t>(i)] = s_.y[i] + lambda * dy_[static_cast<std::size_t>(i)];
  }


  const IntegrationSystem& s_;
  const pub::ExintOpt& io_;
  double t_;
  const SteadyControls& c_;
  std::array<int, pub::kMatdesLen> m_;
  std::size_t len_;
  int n_;
  double h_ = 0.0;
  SteadyOutcome out_;
  std::vector<double> f_, ft_, scale_, dy_, dyb_, yt_, w1_, w2_, w3_, w4_, lx_, lw_, eta_, yp_, ajac_, aitm_, bv_, bvo_,
      bc_, rw_;
  std::vector<int> iwn_, ipvt_, irv_, icv_, irc_, icc_, iw_;
};

// The iteration: from the state in place, steps in pseudo-time (the matrix B - h J) while h grows,
// then chord Newton steps (the matrix -J) whose corrections must contract; the Jacobian is taken
// anew where they contract slowly or not at all.
SteadyOutcome Solver::run() {
  if (!evaluate(s_.y, f_) || !jacobian()) {
    out_.why = "THE RESIDUAL CANNOT BE EVALUATED AT THE START";
    return out_;
  }
  bool fresh = true;  // the Jacobian is the one of the state in place
  double h = c_.first_step > 0.0 ? c_.first_step : 0.0;
  double factorised = -1.0;  // the h of the factorised matrix (0: Newton's)
  bool have_dy = false;
  const auto jacobians_left = [&] { return c_.max_jacobians <= 0 || out_.jacobians < c_.max_jacobians; };
  while (out_.iterations < c_.max_iterations && jacobians_left()) {
    ++out_.iterations;
    if (factorised != h) {
      if (!factorise(h)) {
        if (h > 0.0) {
          h *= kCut;
          continue;
        }
        if (!fresh && jacobian()) {
          fresh = true;
          continue;
        }
        out_.why = "THE JACOBIAN OF THE STEADY STATE IS SINGULAR";
        return out_;
      }
      factorised = h;
      have_dy = false;
    }
    if (!have_dy && !correction(f_, dy_)) {
      out_.why = "THE JACOBIAN OF THE STEADY STATE IS SINGULAR";
      return out_;
    }
    const double size = norm(dy_);
    if (h == 0.0 && size <= c_.converged) {
      for (int i = 0; i < n_; ++i) s_.y[i] += dy_[static_cast<std::size_t>(i)];
      out_.correction = size;
      out_.converged = true;
      return out_;
    }
    trial(1.0);
    const bool evaluated = evaluate(yt_.data(), ft_);
    if (h > 0.0) {
      // A step in pseudo-time: taken unless f cannot be evaluated there or it leaps.
      if (!evaluated || size > kLeap) {
        h *= kCut;
        have_dy = false;
        continue;
      }
      step_to(yt_);
      f_.swap(ft_);
      have_dy = false;
      h *= size <= kGentle ? kFastGrowth : kSlowGrowth;
      if (h >= kNewtonAgain * c_.first_step || size <= kNearly) h = 0.0;
      // A large step changes the Jacobian.
      if ((size > kGentle || h == 0.0) && jacobian()) {
        fresh = true;
        factorised = -1.0;
      } else {
        fresh = false;
      }
      continue;
    }
    // A chord Newton step: taken when the next correction (same matrix) is smaller.
    const bool next = evaluated && correction(ft_, dyb_);
    const double theta = next ? norm(dyb_) / std::max(size, 1.0e-300) : 2.0;
    if (theta < 1.0) {
      step_to(yt_);
      f_.swap(ft_);
      dy_.swap(dyb_);
      have_dy = true;
      fresh = false;
      out_.correction = norm(dy_);
      if (theta > kSlowContraction && jacobian()) {
        fresh = true;
        factorised = -1.0;
      }
      continue;
    }
    // Not contracting: a Jacobian of this state, or steps in pseudo-time again.
    have_dy = false;
    factorised = -1.0;
    if (!fresh && jacobian()) {
      fresh = true;
      continue;
    }
    if (c_.first_step <= 0.0) break;
    h = c_.first_step;
  }
  out_.why = out_.iterations >= c_.max_iterations
                 ? "NO STEADY STATE WITHIN " + std::to_string(c_.max_iterations) + " ITERATIONS"
             : !jacobians_left() ? "NO STEADY STATE WITHIN " + std::to_string(c_.max_jacobians) + " JACOBIANS"
                                 : "NEWTON'S METHOD DID NOT CONTRACT";
  return out_;
}

}  // namespace

SteadyOutcome settle_steady(const IntegrationSystem& s, const pub::ExintOpt& iopt, double t,
                            const SteadyControls& c) {
  std::array<int, pub::kMatdesLen> m{};
  long long length = 0;
  if (!structure(iopt, s.neq, m, length)) {
    SteadyOutcome o;
    o.why = "THE MATRIX STRUCTURE OF THE RUN IS NOT SERVED";
    return o;
  }
  std::fill(s.yp, s.yp + s.neq, 0.0);
  Solver solver(s, iopt, t, c, m, length);
  return solver.run();
}

}  // namespace tavrun
