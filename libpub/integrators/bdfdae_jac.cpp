// The flame solver's fixed-name Jacobian routine for the DAE integrator's matrix types 1 and 4.
// Empty: the solver forms its iteration matrices by differences. Alone in this file so that a
// definition of the solver takes its place at link time.
#include "integrators/bdfdae.hpp"

namespace pub {

void jac(double x, double* y, double* yprime, double* pd, double cj, double* rpar, int* ipar) {
  (void)x, (void)y, (void)yprime, (void)pd, (void)cj, (void)rpar, (void)ipar;
}

}  // namespace pub
