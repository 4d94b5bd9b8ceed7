// Continuation of solution curves of F(X) = 0, F with NVAR-1 equations in NVAR unknowns:
// entry, augmented dense and band solvers with difference Jacobians, corrector, tangent,
// step size, convergence quality and the zero finder for limit points.
// Work arrays iwork and rwork follow the 1-based layouts of the entry (index k at [k-1]).
#pragma once

namespace pub {

// System function: f(1..nvar-1) := F(x); f(nvar) is caller work space; ierror != 0 on failure.
using PcFx = void (*)(int nvar, double* fpar, int* ipar, double* x, double* f, int& ierror);
// User Jacobian: fills rows 1..nvar-1 of the solver's storage at x; ierror != 0 on failure.
using PcDf = void (*)(int nvar, double* fpar, int* ipar, double* x, double* a, int& ierror);
// Linear solver of the augmented system (row nvar = unit row of ipc).
// job 0: form, factor, solve; 1: solve with the factors; 2: form and factor; 3: check the user Jacobian.
using PcSolver = void (*)(double& det, PcFx fx, PcDf df, double* fpar, int& ierror, int ipc, int* ipar, int* iwork,
                          int liw, int job, int nvar, double* rwork, int lrw, double* xr, double* wk);

// One point of the curve per call; iwork(1) selects and returns the mode.
void pcont(PcDf df, double* fpar, PcFx fx, int& ierror, int* ipar, int* iwork, int liw, int nvar, double* rwork,
           int lrw, double* xr, PcSolver slname);

// Dense augmented solver.
void denslv(double& det, PcFx fx, PcDf df, double* fpar, int& ierror, int ipc, int* ipar, int* iwork, int liw, int job,
            int nvar, double* rwork, int lrw, double* xr, double* wk);
// Band augmented solver: the first nvar-1 rows and columns banded (ml = ipar(1), mu = ipar(2)), bordered.
void banslv(double& det, PcFx fx, PcDf df, double* fpar, int& ierror, int ipc, int* ipar, int* iwork, int liw, int job,
            int nvar, double* rwork, int lrw, double* xr, double* wk);
// Adds the difference estimate of rows 1..nvar-1 to the dense a(nvar,nvar) and 1 to a(nvar,ipc);
// method 1 forward, 2 central differences.
void denjac(double eps, double* fpar, double* a, PcFx fx, int& ierror, int* ipar, int ipc, int* iwork, int method,
            int liw, int lunit, int nvar, double* x, double* w1, double* w2, int job);
// Adds the difference estimate to the band block a (nband rows), to the border column b and 1 to c(ipc).
void banjac(double eps, double* b, double* fpar, double* a, double* c, PcFx fx, int& ierror, int* ipar, int ipc,
            int* iwork, int method, int liw, int lunit, int nband, int neqn, int nvar, double* x, double* xw,
            double* w1, double* w2);

// Corrects the starting point xr holding ipc fixed.
void start(PcDf df, double* fpar, PcFx fx, int& ierror, int* ipar, int ipc, int* iwork, int iprint, int liw,
           int lunit, int lrw, int nvar, double* rwork, double* tan, double* wk, double* xp, double* xc, double* xr,
           PcSolver slname);
// Newton-type corrector of xr for the system augmented by x(ihold) = const.
void corect(PcDf df, double* fpar, PcFx fx, int& ierror, int ihold, int* ipar, int* iwork, int nvar, double* rwork,
            double& stepx, double* wk, double* xr, int lrw, int liw, int icrit, PcSolver slname);
// Unit tangent at xr, augmenting with ipc; det gets the determinant sign.
void tangnt(double& det, PcFx fx, PcDf df, double* fpar, int& ierror, int ipc, int* ipar, int* iwork, int nvar,
            double* rwork, double* tan, double* xr, int liw, int lrw, PcSolver slname);
// Proposed length of the next step.
void setstp(double& htan, int* iwork, int liw, int lrw, double* rwork);
// Corrector convergence quality factor into rwork(23).
void coqual(double stepx, int* iwork, int liw, double* rwork, int lrw);
// One step of the reverse-communication zero finder on the bracket [a, b].
void root(double& a, double& fa, double& b, double& fb, double& u, double& fu, int& kount, int& iflag, int& ierror,
          double epmach);
// Machine precision.
double reps();

// Bracket width kept by root between the calls of one sequence.
struct RootState {
  double width = 0.0;
};
RootState& root_state();

}  // namespace pub
