// Callbacks of the integrators: B*y' = f(t, y) over the whole solution vector (droplet interior,
// inner surface species, gas grid, outer surface species).
#pragma once

namespace tavrun {

// Lists the nzc constant entries of B (value, row, column; all 1.0). A count other than nzc
// stops the program with "FALSE NZC DEFINED IN TQRLEF".
void tqrlef(int nzc, double* b, int* ir, int* ic);

// f(t, y) into f and the nzv state-dependent entries of B (the energy factors of the p columns).
// ifcn: 0 ordinary evaluation, 1 difference quotient under way; 9 on return when f cannot be
// evaluated. iwork holds the marks of the perturbed components, aligned with y.
void tqrrig(int n, int nzv, double t, const double* y, double* f, double* bv, int* irv, int* icv, double* rpar,
            int* ipar, int& ifcn, int* iwork);

// Residual of the DAE solver, delta = B*y' - f. ires = -1 when f cannot be evaluated at y.
void tqrres(double t, double* y, double* yprime, double* delta, int& ires, double* rpar, int* ipar);

// Residual of the steady problem for a continuation code; x(nvar) is the continuation
// parameter (the boundary enthalpy of the inner state). ierror is always 0.
void pitres(int nvar, double* fpar, int* ipar, const double* x, double* fx, int& ierror);

// Residual of the steady problem for a Newton code. ifail is always 0.
void tqrnle(int n, const double* x, double* f, double* rpar, int* ipar, int& ifail);

}  // namespace tavrun
