// Work shared by the two ways onto the slow manifold: small BLAS wrappers, the stop after a failed
// step, and the source with the eigen bases of its Jacobian at a state raised in one component.
#pragma once

#include <vector>

#include "ildm/eigen.hpp"

namespace tavrun::manifold {

// An m x n matrix of zeros (at least one element).
std::vector<double> zeros(int m, int n);

// y(m) := a(m,n)*x.
void gemv(int m, int n, const double* a, int lda, const double* x, double* y);

// c(m,n) := op(a)*op(b), k the inner dimension.
void gemm(char ta, char tb, int m, int n, int k, const double* a, int lda, const double* b, int ldb, double* c,
          int ldc);

// Writes the two list-directed lines of a failed step and ends the run.
[[noreturn]] void stop_after(const char* what, const char* code, int value);

// Source and eigen bases at a raised state: the workspaces of egvrou and the n x n results.
struct RaisedBases {
  RaisedBases(int n, int lrwk, int liwk, int lbwk);
  int n, lrwk, liwk, lbwk;
  std::vector<double> rwk;
  std::vector<int> iwk;
  std::vector<pub::Logical> bwk;
  std::vector<double> jac, s1, s2, vr, vl, vs;  // n x n
  std::vector<double> wr, wi, fs, fp;          // n: eigenvalues, source of homjac, source at the state
};

// y(i) += h; then the source fp at y and the right and left eigen bases vr, vl of its Jacobian with
// ns slow directions below thr. y(i) stays raised. A failed step stops the run after
// " ERROR IN <step> CALLED BY <caller> ".
void raise_and_split(int ns, double thr, double* y, int i, double h, const char* caller, const double* rpar,
                     const int* ipar, RaisedBases& w);

}  // namespace tavrun::manifold
