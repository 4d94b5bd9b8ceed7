// Damped affine-invariant Newton method for square nonlinear systems F(X) = 0.
#pragma once

#include <vector>

namespace pub {

// Function routine: F(1..n) := F(X). ifail is preset (0 in the iteration, 1 inside numerical
// Jacobians); store 0 for success, < 0 to stop, 1 or 2 to reject the point (2: F(1) is the
// reduction factor of the damping factor).
using Nl1Fcn = void (*)(int n, const double* x, double* f, double* rpar, int* ipar, int& ifail);
// Jacobian routine: dfdx (m1 rows, n columns) := dF/dX at X, full or band as the storage mode
// says. ifail is preset to -1; store a value >= 0 for success.
using Nl1Jac = void (*)(int n, int m1, const double* x, double* dfdx, double* rpar, int* ipar, int& ifail);

// Solves F(X) = 0 by the damped Newton method; iopt has 50 words, iwk liwk, rwk lrwk words.
void nlsol1(int n, Nl1Fcn fcn, Nl1Jac jac, double* x, double* xscal, double& rtol, int* iopt, int& ierr, int liwk,
            int* iwk, int lrwk, double* rwk, double* rpar, int* ipar);

// State of the damped Newton method kept between calls (one solve at a time).
struct Nlsol1State {
  // Upper bounds of option words 6 and 7 from the last check.
  int iopt_upper6 = 9999999;
  int iopt_upper7 = 9999999;
  // Convergence-order monitor.
  int iconv = 0;
  double alphae = 0.0, alphak = 0.0, alphaa = 0.0;
  double calpha = 0.0, clin0 = 0.0, clin1 = 0.0;
  double sumxa0 = 0.0, sumxa1 = 0.0, sumxa2 = 0.0;
  bool qmstop = false;
  // Iteration quantities that a successive call may read before it sets them again.
  double fck2 = 0.0;    // damping factor kept for a rejected rank-1 step
  double sumxa = 0.0;   // sum of squares of the last scaled ordinary correction
  double dlevxa = 0.0;  // its root-mean-square level
  double dxnrm = 0.0;   // scaled norm of the last ordinary correction
  double conva = 0.0;   // maximum norm of the last scaled ordinary correction
  double dlevfn = 0.0;  // level of F at the last trial point
};

// The single state of nlsol1.
Nlsol1State& nlsol1_state();

// Input check of nlsol1: dimension, tolerance, scaling values and option words.
void n1pchk(int n, const double* x, double* xscal, double& rtol, int* iopt, int& ierr, int liwk, int* iwk, int lrwk,
            double* rwk);

// The Newton iteration of nlsol1 (workspace partitioned by the caller).
void n1int(int n, Nl1Fcn fcn, Nl1Jac jac, double* x, double* xscal, double rtol, int nitmax, int nonlin, int* iopt,
           int& ierr, int lrwk, double* rwk, int& nrwkfr, int liwk, int* iwk, int& niwkfr, int m1, int m2, int nbroy,
           double* a, double* upd, double* dx, double* dxs, double* xold, double* scalj, double* f, double* fold,
           double* eta, double* scal, double* rows, double* dxsp, double* w1, double* w2, double* w3, double& fc,
           double& fcmin, double& sigma, double& sigma2, double& fca, double& fckeep, double& fcpri, double& dmycor,
           double& conv, double& sumx, double& dlevf, int mstor, int mprerr, int mprmon, int mprsol, int luerr,
           int lumon, int lusol, int& niter, int& ncorr, int& nfcn, int& njac, int& nfcnj, int& nrejr1, int& nupd,
           bool qbdamp, double* rpar, int* ipar);

}  // namespace pub
