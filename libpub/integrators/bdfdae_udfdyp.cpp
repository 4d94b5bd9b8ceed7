// The flame solver's fixed-name routine for the pattern of dG/dy' of the sensitivities.
// Empty: EMAT, ISWORK and NNZ keep what the caller of ubdfdae put there. Alone in this file so
// that a definition of the solver takes its place at link time.
#include "integrators/bdfdae.hpp"

namespace pub {

void udfdyp(int neq, int neqt, double x, double* y, double* yprime, double* emat, int* iswork, int& nnz,
            double* rpar, int* ipar) {
  (void)neq, (void)neqt, (void)x, (void)y, (void)yprime, (void)emat, (void)iswork, (void)nnz, (void)rpar,
      (void)ipar;
}

}  // namespace pub
