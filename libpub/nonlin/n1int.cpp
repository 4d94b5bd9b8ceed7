// The Newton iteration of nlsol1 as a sequence of stages: set-up, start, and per step scaling,
// Jacobian, Newton correction, a-priori damping, convergence-order monitor and the damping loop
// (trial point, simplified correction, a-posteriori estimate, monotonicity test); then the exit
// with its summary, messages and solution output.
#include <algorithm>
#include <cmath>

#include "linalg/views.hpp"
#include "nonlin/monitor.hpp"
#include "nonlin/n1lin.hpp"
#include "nonlin/nlsol1.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

using O = Nlsol1Opt;

// Sum over i of (v(i)/s(i))^2.
double sumsq_scaled(int n, const double* v, const double* s) {
  double r = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = v[i] / s[i];
    r += t * t;
  }
  return r;
}

// What the caller of a stage does next: go on, or end the iteration (ierr says why).
enum class Flow { Go, Done };

// Outcome of a trial point or of the damping loop: the step is accepted, the rank-1 step is
// rejected, the damping factor was reduced for another trial, or the iteration ends.
enum class Trial { Accepted, Rejected, Retry, Done };

// F at a trial point: evaluated, not evaluable (the damping factor was reduced for another
// trial), or the iteration ends.
enum class Evaluation { Ready, Reduced, Done };

// One call of n1int: its arguments, the options read from iopt and the quantities that pass from
// one stage to the next.
class NewtonIteration {
 public:
  NewtonIteration(int n, Nl1Fcn fcn, Nl1Jac jac, double* x, double* xscal, double rtol, int nitmax, int nonlin,
                  int* iopt, int& ierr, int lrwk, double* rwk, int& nrwkfr, int liwk, int* iwk, int& niwkfr, int m1,
                  int m2, int nbroy, double* a, double* upd, double* dx, double* dxs, double* xold, double* scalj,
                  double* f, double* fold, double* eta, double* scal, double* rows, double* dxsp, double* w1,
                  double* w2, double* w3, double& fc, double& fcmin, double& sigma, double& sigma2, double& fca,
                  double& fckeep, double& fcpri, double& dmycor, double& conv, double& sumx, double& dlevf, int mstor,
                  int mprerr, int mprmon, int mprsol, int luerr, int lumon, int lusol, int& niter, int& ncorr,
                  int& nfcn, int& njac, int& nfcnj, int& nrejr1, int& nupd, bool qbdamp, double* rpar, int* ipar);

  void run();

 private:
  // The steps (one pass of the loop in iterate is one Newton step).
  void iterate();
  Flow start();
  bool scale_and_choose_update();
  Flow form_jacobian(bool rank1);
  void scale_new_jacobian();
  void reserve_solver_workspace();
  Flow newton_correction();
  void rank1_correction();
  void keep_ordinary_correction();
  void apriori_damping();
  Flow watch_convergence_order();
  Trial damping_loop();
  Evaluation evaluate_trial_point();
  Flow simplified_correction();
  double aposteriori_estimate(double fcnumk);
  Trial monotonicity_test(double fccor, bool& qrep, int& nred);
  Flow accept_step();
  void reject_rank1_step();

  // The exit.
  void summarise();
  void error_messages();
  void solution_output();

  // Failure of a callback or of the linear solver: return code and the routine's own code.
  Flow fail(int code, int routine_code) {
    ierr = code;
    failcode = routine_code;
    return Flow::Done;
  }
  // Start and stop of time-monitor section i, when the monitor runs.
  void on(int i) const {
    if (qmon) monon(i);
  }
  void off(int i) const {
    if (qmon) monoff(i);
  }
  // Lines of the iteration listing (timed as output): the step's levels before the damping loop,
  // and a trial point's levels with its mark.
  void list_step(double fcv) {
    on(5);
    n1prv1(dlevf, st.dlevxa, fcv, niter, nupd, mprmon, lumon, qmixio);
    off(5);
  }
  void list_trial(double dlevx, int it, const char* mark) {
    on(5);
    n1prv2(st.dlevfn, dlevx, fc, it, mprmon, lumon, qmixio, mark);
    off(5);
  }
  // Solution output of v in the given mode (timed as output).
  void sout(const double* v, int mode) {
    on(5);
    n1sout(n, v, mode, iopt, rwk, lrwk, iwk, liwk, mprsol, lusol);
    off(5);
  }
  // b := the solution with the factors of the step's iteration matrix.
  void solve_with_factors(double* b) {
    int liwlu = 0, lrwlu = 0;
    n1solv(n, m1, ml, mu, a, b, iopt, ifail, liwl, iwk + (niwla - 1), liwlu, lrwl, rwk + (nrwla - 1), lrwlu);
  }

  // Arguments.
  int n;
  Nl1Fcn fcn;
  Nl1Jac jac;
  double *x, *xscal;
  double rtol;
  int nitmax, nonlin;
  int* iopt;
  int& ierr;
  int lrwk;
  double* rwk;
  int& nrwkfr;
  int liwk;
  int* iwk;
  int& niwkfr;
  int m1, m2, nbroy;
  double *a, *upd, *dx, *dxs, *xold, *scalj, *f, *fold, *eta, *scal, *rows, *dxsp, *w1, *w2, *w3;
  double &fc, &fcmin, &sigma, &sigma2, &fca, &fckeep, &fcpri, &dmycor, &conv, &sumx, &dlevf;
  int mstor, mprerr, mprmon, mprsol, luerr, lumon, lusol;
  int &niter, &ncorr, &nfcn, &njac, &nfcnj, &nrejr1, &nupd;
  bool qbdamp;
  double* rpar;
  int* ipar;

  Nlsol1State& st;
  Vec1<int> io, iw;
  Vec1<double> rw, xv, xsv, dxv, dxsv, xov, scjv, fv, fov, etav, scv, rowv, dxspv, w1v;
  Mat1<double> av, updv;

  // Options and constants of the call.
  double epmach = 0.0, small = 0.0;
  bool qsucc = false, qonestep = false, qmon = false, qrank1 = false, qordi = false, qsimpl = false,
       qnorow = false, qmixio = false;
  int jacgen = 0, iscal = 0, iormon = 0;
  int ml = 0, mu = 0;
  double bnd = 0.0;
  double ajdel = 0.0, ajmin = 0.0, etadif = 0.0, etaini = 0.0, etamin = 0.0, etamax = 0.0;

  // Passed between the stages.
  int ifail = 0;
  int failcode = 0;       // code of the routine behind return codes 80 to 83
  bool monstop = false;   // IERR = 4 raised by the convergence-order monitor itself
  bool onestep = false;   // one-step return
  bool scal_formed = false;
  double fcm = 0.0;       // damping factor seen by the convergence-order monitor
  int niwla = 0, nrwla = 0, liwl = 0, lrwl = 0;
  bool first_pass = true;
  bool factored = false;
  bool from_rejection = false;
  bool newjac = true;
  bool jac_formed = false;
  double fcnump = 0.0;
};

NewtonIteration::NewtonIteration(int n, Nl1Fcn fcn, Nl1Jac jac, double* x, double* xscal, double rtol, int nitmax,
                                 int nonlin, int* iopt, int& ierr, int lrwk, double* rwk, int& nrwkfr, int liwk,
                                 int* iwk, int& niwkfr, int m1, int m2, int nbroy, double* a, double* upd, double* dx,
                                 double* dxs, double* xold, double* scalj, double* f, double* fold, double* eta,
                                 double* scal, double* rows, double* dxsp, double* w1, double* w2, double* w3,
                                 double& fc, double& fcmin, double& sigma, double& sigma2, double& fca,
                                 double& fckeep, double& fcpri, double& dmycor, double& conv, double& sumx,
                                 double& dlevf, int mstor, int mprerr, int mprmon, int mprsol, int luerr, int lumon,
                                 int lusol, int& niter, int& ncorr, int& nfcn, int& njac, int& nfcnj, int& nrejr1,
                                 int& nupd, bool qbdamp, double* rpar, int* ipar)
    : n(n), fcn(fcn), jac(jac), x(x), xscal(xscal), rtol(rtol), nitmax(nitmax), nonlin(nonlin), iopt(iopt),
      ierr(ierr), lrwk(lrwk), rwk(rwk), nrwkfr(nrwkfr), liwk(liwk), iwk(iwk), niwkfr(niwkfr), m1(m1), m2(m2),
      nbroy(nbroy), a(a), upd(upd), dx(dx), dxs(dxs), xold(xold), scalj(scalj), f(f), fold(fold), eta(eta),
      scal(scal), rows(rows), dxsp(dxsp), w1(w1), w2(w2), w3(w3), fc(fc), fcmin(fcmin), sigma(sigma),
      sigma2(sigma2), fca(fca), fckeep(fckeep), fcpri(fcpri), dmycor(dmycor), conv(conv), sumx(sumx), dlevf(dlevf),
      mstor(mstor), mprerr(mprerr), mprmon(mprmon), mprsol(mprsol), luerr(luerr), lumon(lumon), lusol(lusol),
      niter(niter), ncorr(ncorr), nfcn(nfcn), njac(njac), nfcnj(nfcnj), nrejr1(nrejr1), nupd(nupd), qbdamp(qbdamp),
      rpar(rpar), ipar(ipar), st(nlsol1_state()), io(iopt), iw(iwk), rw(rwk), xv(x), xsv(xscal), dxv(dx),
      dxsv(dxs), xov(xold), scjv(scalj), fv(f), fov(fold), etav(eta), scv(scal), rowv(rows), dxspv(dxsp), w1v(w1),
      av(a, m1), updv(upd, n) {
  // Options, band widths and the controls of the difference Jacobians.
  epmach = x1mach(3);
  small = x1mach(6);
  st.calpha = 0.0;
  qsucc = io(O::kSuccessive) == 1;
  qonestep = io(O::kOneStep) == 1;
  jacgen = io(O::kJacobian);
  iscal = io(O::kScaling);
  qmon = io(O::kTimeMonitor) != 0;
  qrank1 = io(O::kRank1) == 1;
  qordi = io(O::kOrdinary) == 1;
  qsimpl = io(O::kSimplified) == 1;
  qnorow = io(O::kNoRowScaling) == 1;
  iormon = io(O::kOrderMonitor) == 0 ? 2 : io(O::kOrderMonitor);
  qmixio = lumon == lusol && mprmon != 0 && mprsol != 0;
  if (mstor == 1) {
    ml = m1 - m2;
    mu = m2 - ml - 1;
  }
  fc = std::min(std::max(fc, fcmin), 1.0);
  bnd = qbdamp ? rw(20) : 0.0;

  if (jacgen == 2) {
    ajdel = rw(26);
    if (ajdel <= small) ajdel = std::sqrt(10.0 * epmach);
    ajmin = rw(27);
  } else if (jacgen == 3) {
    etadif = rw(28);
    if (etadif <= small) etadif = 1.0e-6;
    etaini = rw(29);
    if (etaini <= small) etaini = 1.0e-6;
    const double epdiff = std::sqrt(10.0 * epmach);
    etamax = std::sqrt(epdiff);
    etamin = epdiff * etamax;
  }
  scal_formed = qsucc;
}

void NewtonIteration::run() {
  iterate();
  if (onestep) return;
  summarise();
  error_messages();
  solution_output();
}

void NewtonIteration::iterate() {
  if (!qsucc && start() == Flow::Done) return;
  for (;;) {
    bool rank1 = false;
    if (!from_rejection) rank1 = scale_and_choose_update();
    from_rejection = false;
    if (form_jacobian(rank1) == Flow::Done) return;
    if (nupd == 0 && jac_formed) scale_new_jacobian();
    for (int i = 1; i <= n; ++i) {
      fov(i) = fv(i);
      w1v(i) = fv(i) * rowv(i);
    }
    reserve_solver_workspace();
    if (newton_correction() == Flow::Done) return;
    keep_ordinary_correction();
    if (niter > 0 && nonlin != 1 && nupd == 0 && !qordi) apriori_damping();
    if (iormon >= 2 && watch_convergence_order() == Flow::Done) return;

    const Trial trial = damping_loop();
    if (trial == Trial::Done) return;
    if (trial == Trial::Accepted) {
      if (accept_step() == Flow::Done) return;
      continue;
    }
    reject_rank1_step();
  }
}

// Counters, the monitor's heading and F at the initial guess.
Flow NewtonIteration::start() {
  niter = ncorr = nfcn = njac = nfcnj = nrejr1 = 0;
  fckeep = fc;
  fca = fc;
  fcpri = fc;
  st.fck2 = fc;
  conv = 0.0;
  if (jacgen == 3)
    for (int i = 1; i <= n; ++i) etav(i) = etaini;
  for (int i = 1; i <= n; ++i) xov(i) = xv(i);
  st.iconv = 0;
  st.alphae = st.sumxa1 = st.sumxa0 = st.clin0 = 0.0;
  st.qmstop = false;
  st.sumxa = st.dlevxa = st.dxnrm = st.conva = st.dlevfn = 0.0;
  if (mprmon >= 2 && !qmixio) {
    recio::write(lumon, "(///,2X,66('*'))");
    recio::write(lumon, "(/,8X,'It',7X,'Normf ',10X,'Normx ',8X,'Damp.Fct.',3X,'New')");
  }
  ifail = 0;
  on(1);
  fcn(n, x, f, rpar, ipar, ifail);
  off(1);
  nfcn += 1;
  if (ifail != 0) return fail(82, ifail);
  return Flow::Go;
}

// Scaling of the step; whether a rank-1 update replaces a new Jacobian, from the a-posteriori
// estimate of the last damping factor. True for a rank-1 update.
bool NewtonIteration::scale_and_choose_update() {
  n1scal(n, x, xold, xscal, scal, iscal, niter == 0, iopt, lrwk, rwk);
  scal_formed = true;
  newjac = true;
  bool rank1 = false;
  if (niter == 0) return rank1;
  for (int i = 1; i <= n; ++i) dxspv(i) = dxsv(i);
  if (qordi) return rank1;
  fcnump = sumsq_scaled(n, dx, scal);
  double fcdnm = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double t = (dxspv(i) + (fc - 1.0) * dxv(i)) / scv(i);
    fcdnm += t * t;
  }
  if (fc == fcpri) {
    rank1 = fc >= 1.0 && fca >= 1.0 && dmycor > fc * sigma && qrank1 && nupd + 2 <= nbroy;
    newjac = !rank1;
    fca = fc;
  } else {
    dmycor = fca * fca * 0.5 * std::sqrt(fcnump / fcdnm);
    const double fccor = nonlin <= 3 ? std::min(1.0, dmycor) : std::min(1.0, 0.5 * dmycor);
    fca = std::max(std::min(fc, fccor), fcmin);
    if (mprmon >= 5) {
      recio::write(lumon,
                   "(/,' +++ aposteriori estimate +++',/,' FCCOR  = ',D18.10,'  FC     = ',D18.10,/,"
                   "' DMYCOR = ',D18.10,'  FCNUMP = ',D18.10,/,' FCDNM  = ',D18.10,/,"
                   "' ++++++++++++++++++++++++++++',/)",
                   fccor, fc, dmycor, fcnump, fcdnm);
    }
  }
  st.fck2 = fca;
  fcnump *= sumsq_scaled(n, dxsp, scal);
  return rank1;
}

// A new Jacobian from the user routine or by differences (full or band, with or without the
// feedback strategy), unless a rank-1 update or the simplified iteration keeps the old one.
Flow NewtonIteration::form_jacobian(bool rank1) {
  if (rank1 && !qsimpl) nupd += 1;
  jac_formed = false;
  if (!newjac || (qsimpl && niter != 0)) return Flow::Go;
  nupd = 0;
  if (jacgen == 1) {
    on(2);
    ifail = -1;
    jac(n, m1, x, a, rpar, ipar, ifail);
    off(2);
    njac += 1;
    if (ifail < 0) return fail(83, ifail);
  } else {
    on(2);
    if (mstor == 0) {
      if (jacgen == 3)
        n1jcf(fcn, n, m1, x, f, a, scal, eta, etamin, etamax, etadif, conv, nfcnj, w1, rpar, ipar, ifail);
      else
        n1jac(fcn, n, m1, x, f, a, scal, ajdel, ajmin, nfcnj, w1, rpar, ipar, ifail);
    } else {
      if (jacgen == 3)
        n1jcfb(fcn, n, m1, ml, x, f, a, scal, eta, etamin, etamax, etadif, conv, nfcnj, w1, w2, w3, rpar, ipar,
               ifail);
      else
        n1jacb(fcn, n, m1, ml, x, f, a, scal, ajdel, ajmin, nfcnj, w1, w2, w3, rpar, ipar, ifail);
    }
    off(2);
    njac += 1;
    if (ifail != 0) return fail(82, ifail);
  }
  jac_formed = true;
  return Flow::Go;
}

// Column scaling (with the sign of the iteration matrix) and row scaling of a new Jacobian; a
// band Jacobian moves down by ML rows first, making room for the fill-in of the factors.
void NewtonIteration::scale_new_jacobian() {
  for (int i = 1; i <= n; ++i) scjv(i) = scv(i);
  if (mstor == 1) {
    for (int j = 1; j <= n; ++j)
      for (int i = m2; i >= 1; --i) av(i + ml, j) = av(i, j);
    for (int j = 1; j <= n; ++j)
      for (int i = ml + 1; i <= m1; ++i) av(i, j) *= -scv(j);
    if (!qnorow) n1scrb(n, m1, ml, mu, a, rows);
  } else {
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) av(i, j) *= -scv(j);
    if (!qnorow) n1scrf(n, n, a, rows);
  }
  if (qnorow)
    for (int i = 1; i <= n; ++i) rowv(i) = 1.0;
}

// The linear solver's part of the workspace: what is free on the first pass of the call.
void NewtonIteration::reserve_solver_workspace() {
  if (!first_pass) return;
  niwla = niwkfr + 1;
  nrwla = nrwkfr + 1;
  liwl = liwk - niwkfr;
  lrwl = lrwk - nrwkfr;
  first_pass = false;
}

// The ordinary Newton correction: factors of a new Jacobian and the solve, or the rank-1 update
// of the last correction.
Flow NewtonIteration::newton_correction() {
  if (nupd != 0) {
    rank1_correction();
    return Flow::Go;
  }
  if (jac_formed) {
    int liwlu = 0, lrwlu = 0;
    on(3);
    n1fact(n, m1, ml, mu, a, iopt, ifail, liwl, iwk + (niwla - 1), liwlu, lrwl, rwk + (nrwla - 1), lrwlu);
    off(3);
    if (ifail == 1) {
      ierr = 1;
      return Flow::Done;
    }
    if (ifail != 0) return fail(80, ifail);
    if (!factored) {
      niwkfr += liwlu;
      nrwkfr += lrwlu;
      factored = true;
    }
  }
  on(4);
  solve_with_factors(w1);
  off(4);
  if (ifail != 0) return fail(81, ifail);
  n1lvls(n, w1, qsimpl ? scalj : scal, f, dx, conv, sumx, dlevf, mprmon, true);
  return Flow::Go;
}

// Correction of a rank-1 (Broyden) step from the last ordinary and simplified corrections.
void NewtonIteration::rank1_correction() {
  const double d = sumsq_scaled(n, dx, scal);
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += dxsv(i) * dxv(i) / (scv(i) * scv(i));
  const double beta = s / d;
  for (int i = 1; i <= n; ++i) w1v(i) = ((fca - 1.0) * beta * dxv(i) + dxsv(i)) / (1.0 - beta);
  if (nupd == 1)
    for (int i = 1; i <= n; ++i) updv(i, 1) = dxv(i);
  for (int i = 1; i <= n; ++i) {
    updv(i, nupd + 1) = w1v(i);
    dxv(i) = w1v(i);
    w1v(i) = w1v(i) / scv(i);
  }
  n1lvls(n, w1, scal, f, dx, conv, sumx, dlevf, mprmon, false);
}

// The point of the step and the levels of its ordinary correction.
void NewtonIteration::keep_ordinary_correction() {
  for (int i = 1; i <= n; ++i) xov(i) = xv(i);
  st.sumxa = sumx;
  st.dlevxa = std::sqrt(sumx / n);
  st.conva = conv;
  st.dxnrm = wnorm(n, dx, scal);
}

// A-priori estimate of the damping factor from the change of the ordinary correction, bounded
// when the bounded damping strategy is on.
void NewtonIteration::apriori_damping() {
  double fcdnm = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double t = (dxv(i) - dxspv(i)) / scv(i);
    fcdnm += t * t;
  }
  fcdnm *= sumx;
  double dmypri;
  const bool qest = nonlin == 4 ? 4.0 * fcdnm > fca * fca * fcnump : fcdnm > fcmin * fcmin * fcnump;
  if (qest) {
    dmypri = fca * std::sqrt(fcnump / fcdnm);
    fcpri = nonlin == 4 ? std::min(1.0, 0.5 * dmypri) : std::min(1.0, dmypri);
  } else {
    fcpri = 1.0;
    dmypri = -1.0;
  }
  if (mprmon >= 5) {
    recio::write(lumon,
                 "(/,' +++ apriori estimate +++',/,' FCPRI  = ',D18.10,'  FC     = ',D18.10,/,"
                 "' FCA    = ',D18.10,'  DMYPRI = ',D18.10,/,' FCNUMP = ',D18.10,'  FCDNM  = ',D18.10,/,"
                 "' ++++++++++++++++++++++++',/)",
                 fcpri, fc, fca, dmypri, fcnump, fcdnm);
  }
  fc = std::max(fcpri, fcmin);
  if (qbdamp) {
    if (fc > bnd * fca) {
      fc = bnd * fca;
      if (mprmon >= 4) recio::write(lumon, "(A)", " *** incr. rest. act. (a prio) ***");
    }
    if (fc < fca / bnd) {
      fc = fca / bnd;
      if (mprmon >= 4) recio::write(lumon, "(A)", " *** decr. rest. act. (a prio) ***");
    }
  }
}

// Convergence-order monitor: the observed order from the last three correction levels; a slow-
// down after quadratic or superlinear convergence stops the iteration (monitor mode 3) or the
// next failed monotonicity test.
Flow NewtonIteration::watch_convergence_order() {
  st.sumxa2 = st.sumxa1;
  st.sumxa1 = st.sumxa0;
  st.sumxa0 = st.dlevxa == 0.0 ? small : st.dlevxa;
  fcm = std::min(fc, fcm);
  if (fcm < 1.0) {
    st.iconv = 0;
    st.alphae = 0.0;
  }
  if (fcm == 1.0 && st.iconv == 0) st.iconv = 1;
  if (niter >= 1) {
    st.clin1 = st.clin0;
    st.clin0 = st.sumxa0 / st.sumxa1;
  }
  if (st.iconv < 1 || niter < 2) return Flow::Go;
  st.alphak = st.alphae;
  st.alphae = 0.0;
  if (st.clin1 <= 0.95) st.alphae = std::log(st.clin0) / std::log(st.clin1);
  if (st.alphak != 0.0) st.alphak = 0.5 * (st.alphak + st.alphae);
  st.alphaa = std::min(st.alphak, st.alphae);
  const double cold = st.calpha;
  st.calpha = 0.0;
  if (st.alphae != 0.0) st.calpha = st.sumxa1 / std::pow(st.sumxa2, st.alphae);
  const double check = std::sqrt(st.calpha * cold) * std::pow(st.sumxa1, st.alphak) - st.sumxa0;
  if (st.alphaa >= 1.2 && st.iconv == 1) st.iconv = 2;
  if (st.alphaa > 1.8) st.iconv = 3;
  if (mprmon >= 4) {
    recio::write(lumon,
                 "(' ** ICONV: ',I1,'  ALPHA: ',D9.2,'  CONST-ALPHA: ',D9.2,'  CONST-LIN: ',D9.2,' **',/,"
                 "' **',11X,'ALPHA-POST: ',D9.2,' CHECK: ',D9.2,25X,'**')",
                 st.iconv, st.alphae, st.calpha, st.clin0, st.alphak, check);
  }
  if (st.iconv >= 2 && st.alphaa < 0.9) {
    if (iormon == 3) {
      ierr = 4;
      monstop = true;
      return Flow::Done;
    }
    st.qmstop = true;
  }
  return Flow::Go;
}

// Damping loop: trial points x = xold + fc*dx until one passes the natural monotonicity test
// (or the ordinary iteration takes it), the damping factor falls too low, or the iteration ends.
Trial NewtonIteration::damping_loop() {
  fcm = fc;
  const double fcnumk = sumx;
  if (mprmon >= 2) {
    list_step(fckeep);
  }
  bool qrep = false;
  int nred = 0;
  for (;;) {
    for (int i = 1; i <= n; ++i) xv(i) = xov(i) + fc * dxv(i);
    if (nonlin == 1) {
      ierr = 0;
      return Trial::Done;
    }
    const Evaluation evaluated = evaluate_trial_point();
    if (evaluated == Evaluation::Reduced) continue;
    if (evaluated == Evaluation::Done) return Trial::Done;
    if (qordi) {
      if (st.dxnrm <= rtol) {
        ierr = 0;
        return Trial::Done;
      }
      return Trial::Accepted;
    }
    if (simplified_correction() == Flow::Done) return Trial::Done;
    const double dxsnrm = wnorm(n, dxs, scal);
    if (dxsnrm <= rtol && st.dxnrm <= std::sqrt(10.0 * rtol) && fc == 1.0) {
      ierr = 0;
      return Trial::Done;
    }
    const double fccor = aposteriori_estimate(fcnumk);
    const Trial tested = monotonicity_test(fccor, qrep, nred);
    if (tested != Trial::Retry) return tested;
  }
}

// F at the trial point. A point F cannot be evaluated at (IFAIL 1, or 2 with the reduction
// factor in F(1)) reduces the damping factor for another trial.
Evaluation NewtonIteration::evaluate_trial_point() {
  ifail = 0;
  on(1);
  fcn(n, x, f, rpar, ipar, ifail);
  off(1);
  nfcn += 1;
  if (ifail < 0) {
    fail(82, ifail);
    return Evaluation::Done;
  }
  if (ifail != 1 && ifail != 2) return Evaluation::Ready;
  if (qordi) {
    fail(82, ifail);
    return Evaluation::Done;
  }
  double fcred = 0.5;
  if (ifail == 2) {
    fcred = fv(1);
    if (fcred <= 0.0 || fcred >= 1.0) {
      fail(82, ifail);
      return Evaluation::Done;
    }
  }
  if (mprmon >= 2) {
    recio::write(lumon, "(8X,I2,' FCN could not be evaluated  ',8X,F7.5,4X,I2)", niter, fc, nupd);
  }
  double fcnew = fcred * fc;
  if (fc > fcmin) fcnew = std::max(fcnew, fcmin);
  if (qbdamp && fcnew < fc / bnd) {
    fcnew = fc / bnd;
    if (mprmon >= 4) recio::write(lumon, "(A)", " *** decr. rest. act. (FCN redu.) ***");
  }
  fc = fcnew;
  if (fc < fcmin) {
    ierr = 3;
    return Evaluation::Done;
  }
  return Evaluation::Reduced;
}

// Simplified Newton correction at the trial point with the factors of the step, carried through
// the rank-1 updates of the step.
Flow NewtonIteration::simplified_correction() {
  for (int i = 1; i <= n; ++i) w1v(i) = fv(i) * rowv(i);
  on(4);
  solve_with_factors(w1);
  off(4);
  if (ifail != 0) return fail(81, ifail);
  if (nupd > 0) {
    for (int i = 1; i <= n; ++i) dxsv(i) = w1v(i) * scjv(i);
    for (int k = 1; k <= nupd; ++k) {
      double num = 0.0, den = 0.0;
      for (int i = 1; i <= n; ++i) {
        num += dxsv(i) * updv(i, k) / (scv(i) * scv(i));
        const double t = updv(i, k) / scv(i);
        den += t * t;
      }
      const double alpha = num / den;
      for (int i = 1; i <= n; ++i) dxsv(i) += alpha * updv(i, k + 1);
    }
    for (int i = 1; i <= n; ++i) w1v(i) = dxsv(i) / scv(i);
  }
  n1lvls(n, w1, qsimpl ? scalj : scal, f, dxs, conv, sumx, st.dlevfn, mprmon, nupd == 0);
  return Flow::Go;
}

// A-posteriori estimate of the damping factor from the simplified correction; returns the
// corrected factor FCCOR.
double NewtonIteration::aposteriori_estimate(double fcnumk) {
  fca = fc;
  double fcdnm = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double t = ((fc - 1.0) * dxv(i) + dxsv(i)) / scv(i);
    fcdnm += t * t;
  }
  dmycor = fcdnm == 0.0 ? 1.0e35 : fca * fca * 0.5 * std::sqrt(fcnumk / fcdnm);
  const double fccor = std::min(nonlin <= 3 ? dmycor : 0.5 * dmycor, 1.0);
  if (mprmon >= 5) {
    recio::write(lumon,
                 "(/,' +++ corrector computation +++',/,' FCCOR  = ',D18.10,'  FC     = ',D18.10,/,"
                 "' DMYCOR = ',D18.10,'  FCNUMK = ',D18.10,/,' FCDNM  = ',D18.10,'  FCA    = ',D18.10,/,"
                 "' +++++++++++++++++++++++++++++',/)",
                 fccor, fc, dmycor, fcnumk, fcdnm, fca);
  }
  return fccor;
}

// Natural monotonicity test: a level that did not grow accepts the trial point, or retries once
// with the larger corrected factor; a level that grew retries with a smaller factor until it
// falls below FCMIN or, for a rank-1 step, rejects the step after two reductions.
Trial NewtonIteration::monotonicity_test(double fccor, bool& qrep, int& nred) {
  const double dlevxs = std::sqrt(sumx / n);
  if (sumx <= st.sumxa) {
    if (qordi || qrep || fccor <= sigma2 * fc) return Trial::Accepted;
    if (mprmon >= 3) list_trial(dlevxs, niter, "+");
    fc = fccor;
    if (mprmon >= 5) {
      recio::write(lumon,
                   "(/,' +++ corrector setting 2 +++',/,' FC     = ',D18.10,/,"
                   "' +++++++++++++++++++++++++++',/)",
                   fc);
    }
    qrep = true;
    return Trial::Retry;
  }
  if (qordi) return Trial::Accepted;
  if (mprmon >= 3) list_trial(dlevxs, niter, "*");
  if (st.qmstop) {
    ierr = 4;
    return Trial::Done;
  }
  double fcnew = std::min(0.5 * fc, fccor);
  if (fc > fcmin) fcnew = std::max(fcnew, fcmin);
  fc = fcnew;
  if (qbdamp && fc < fca / bnd) {
    fc = fca / bnd;
    if (mprmon >= 4) recio::write(lumon, "(A)", " *** decr. rest. act. (a post) ***");
  }
  fcm = fc;
  if (mprmon >= 5) {
    recio::write(lumon,
                 "(/,' +++ corrector setting 1 +++',/,' FC     = ',D18.10,/,"
                 "' +++++++++++++++++++++++++++',/)",
                 fc);
  }
  qrep = true;
  ncorr += 1;
  nred += 1;
  if (fc < fcmin) {
    if (nupd == 0) {
      ierr = 3;
      return Trial::Done;
    }
    return Trial::Rejected;
  }
  if (nupd >= 1 && nred >= 2) return Trial::Rejected;
  return Trial::Retry;
}

// Accepted step: listing and solution output, the iteration count and its limit, and the return
// after one step in one-step mode.
Flow NewtonIteration::accept_step() {
  if (mprmon >= 3 && !qordi) {
    list_trial(std::sqrt(sumx / n), niter + 1, "*");
  }
  sumx = st.sumxa;
  if (mprsol >= 2 && niter != 0) {
    sout(xold, 2);
  } else if (mprsol >= 1 && niter == 0) {
    sout(xold, 1);
  }
  niter += 1;
  dlevf = st.dlevfn;
  if (niter >= nitmax) {
    ierr = 2;
    return Flow::Done;
  }
  fckeep = fc;
  if (qonestep) {
    niwkfr = niwla - 1;
    nrwkfr = nrwla - 1;
    io(O::kSuccessive) = 1;
    ierr = -1;
    onestep = true;
    return Flow::Done;
  }
  return Flow::Go;
}

// Rejected rank-1 step: back to the point of the step, which takes a new Jacobian.
void NewtonIteration::reject_rank1_step() {
  nrejr1 += 1;
  for (int i = 1; i <= n; ++i) {
    xv(i) = xov(i);
    fv(i) = fov(i);
  }
  if (mprmon >= 2) {
    recio::write(lumon, "(8X,I2,' Not accepted damping factor ',8X,F7.5,4X,I2)", niter, fc, nupd);
  }
  fc = fckeep;
  fca = st.fck2;
  if (niter == 0) fc = fcmin;
  newjac = true;
  from_rejection = true;
}

// Exit of a solved system: the last simplified correction (or, after a stop of the monitor, the
// ordinary one) goes into x, and the achieved accuracy is listed.
void NewtonIteration::summarise() {
  if (ierr == 0 && nonlin == 1) {
    if (mprmon >= 1) {
      recio::write(lumon,
                   "(///' Solution of linear system ','of equations obtained by NLSOL1',//,' No estimate ',"
                   "'available for the achieved relative accuracy')");
    }
    return;
  }
  if (ierr != 0 && ierr != 4) return;
  const bool was4 = ierr == 4;
  if (!qordi) {
    if (ierr == 0) {
      for (int i = 1; i <= n; ++i) xv(i) += dxsv(i);
      if (mprmon >= 2) list_trial(std::sqrt(sumx / n), niter + 1, "*");
    } else if (monstop) {
      if (st.alphaa > 0.0)
        for (int i = 1; i <= n; ++i) xv(i) += dxv(i);
      if (mprmon >= 2) {
        list_step(fc);
      }
    }
    if (iormon >= 2 && st.iconv <= 1 && st.alphae != 0.0 && st.alphak != 0.0) ierr = 5;
  }
  if (mprmon >= 1) {
    const char* msg =
        "(///' Solution of nonlinear system ','of equations obtained within ',I3,' iteration steps',//,"
        "' Achieved relative accuracy',D10.3)";
    if (qordi || was4)
      recio::write(lumon, msg, niter, st.dlevxa);
    else
      recio::write(lumon, msg, niter + 1, std::sqrt(sumx / n));
  }
}

// The routine's code behind return codes 80 to 83 into iwk(23), and the error message of the
// return code.
void NewtonIteration::error_messages() {
  if (ierr >= 80 && ierr <= 83) iw(23) = failcode;
  if (mprerr < 1) return;
  const char* order = st.iconv == 3 ? "quadratic" : "superlinear";
  switch (ierr) {
    case 1:
      recio::write(luerr, "(/,' Iteration terminates due to ','singular jacobian matrix',/)");
      break;
    case 2:
      recio::write(luerr, "(/,' Iteration terminates after NITMAX ','=',I3,'  Iteration steps')", nitmax);
      break;
    case 3:
      recio::write(luerr, "(/,' Damping factor has become too ','small: lambda =',D10.3,2X,/)", fc);
      break;
    case 4:
      if (monstop)
        recio::write(luerr, "(/,' Warning: ',A,' convergence slowed down;',/,' RTOL requirement may be too stringent',/)",
                     order);
      else
        recio::write(luerr,
                     "(/,' Warning: Monotonicity test failed after ',A,' convergence was already checked;',/,"
                     "' RTOL requirement may be too stringent',/)",
                     order);
      break;
    case 5:
      recio::write(luerr,
                   "(/,' Warning: No quadratic or superlinear convergence ','established yet',/,10X,"
                   "'your solution may perhaps may be less accurate ',/,10X,"
                   "'as indicated by the standard error estimate')");
      break;
    case 80:
      recio::write(luerr, "(/,' Error ',I5,' signalled by linear solver N1FACT')", failcode);
      break;
    case 81:
      recio::write(luerr, "(/,' Error ',I5,' signalled by linear solver N1SOLV')", failcode);
      break;
    case 82:
      recio::write(luerr, "(/,' Error ',I5,' signalled by user function FCN')", failcode);
      break;
    case 83:
      recio::write(luerr, "(/,' Error ',I5,' signalled by user function JAC')", failcode);
      break;
    default:
      break;
  }
  if ((ierr == 82 || ierr == 83) && niter < 2) {
    recio::write(luerr, "(' Try to find a better initial guess for the solution')");
  }
  if (mprerr >= 3 && ierr != 0 && ierr != 4 && nonlin != 1) {
    recio::write(luerr, "(/,'    Achieved relative accuracy',D10.3,2X)", st.conva);
  }
}

// Solution output of the last point, the final counters and the scaling vector.
void NewtonIteration::solution_output() {
  sumx = st.sumxa;
  if (mprsol >= 2) {
    sout(xold, niter == 0 ? 1 : (qordi ? 3 : 2));
  } else if (mprsol == 1 && niter == 0) {
    sout(xold, 1);
  }
  if (!qordi) {
    if (ierr != 4) niter += 1;
    dlevf = st.dlevfn;
    if (mprsol >= 1) sout(x, ierr == 0 ? 3 : 4);
  }
  // A scaling vector exists once the first step has formed one.
  if (scal_formed)
    for (int i = 1; i <= n; ++i) xsv(i) = scv(i);
}

}  // namespace

void n1int(int n, Nl1Fcn fcn, Nl1Jac jac, double* x, double* xscal, double rtol, int nitmax, int nonlin, int* iopt,
           int& ierr, int lrwk, double* rwk, int& nrwkfr, int liwk, int* iwk, int& niwkfr, int m1, int m2, int nbroy,
           double* a, double* upd, double* dx, double* dxs, double* xold, double* scalj, double* f, double* fold,
           double* eta, double* scal, double* rows, double* dxsp, double* w1, double* w2, double* w3, double& fc,
           double& fcmin, double& sigma, double& sigma2, double& fca, double& fckeep, double& fcpri, double& dmycor,
           double& conv, double& sumx, double& dlevf, int mstor, int mprerr, int mprmon, int mprsol, int luerr,
           int lumon, int lusol, int& niter, int& ncorr, int& nfcn, int& njac, int& nfcnj, int& nrejr1, int& nupd,
           bool qbdamp, double* rpar, int* ipar) {
  NewtonIteration call(n, fcn, jac, x, xscal, rtol, nitmax, nonlin, iopt, ierr, lrwk, rwk, nrwkfr, liwk, iwk, niwkfr,
                       m1, m2, nbroy, a, upd, dx, dxs, xold, scalj, f, fold, eta, scal, rows, dxsp, w1, w2, w3, fc,
                       fcmin, sigma, sigma2, fca, fckeep, fcpri, dmycor, conv, sumx, dlevf, mstor, mprerr, mprmon,
                       mprsol, luerr, lumon, lusol, niter, ncorr, nfcn, njac, nfcnj, nrejr1, nupd, qbdamp, rpar, ipar);
  call.run();
}

}  // namespace pub
