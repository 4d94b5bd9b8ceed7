#include <algorithm>
#include <cmath>

#include "linalg/views.hpp"
#include "nonlin/monitor.hpp"
#include "nonlin/n1lin.hpp"
#include "nonlin/nlsol1.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// Sum over i of (v(i)/s(i))^2.
double sumsq_scaled(int n, const double* v, const double* s) {
  double r = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = v[i] / s[i];
    r += t * t;
  }
  return r;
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
  Nlsol1State& st = nlsol1_state();
  Vec1<int> io(iopt), iw(iwk);
  Vec1<double> rw(rwk), xv(x), xsv(xscal), dxv(dx), dxsv(dxs), xov(xold), scjv(scalj), fv(f), fov(fold), etav(eta),
      scv(scal), rowv(rows), dxspv(dxsp), w1v(w1);
  Mat1<double> av(a, m1), updv(upd, n);

  // A. Set-up.
  const double epmach = x1mach(3);
  const double small = x1mach(6);
  st.calpha = 0.0;
  const bool qsucc = io(1) == 1;
  const bool qonestep = io(2) == 1;
  const int jacgen = io(3);
  const int iscal = io(9);
  const bool qmon = io(19) != 0;
  const bool qrank1 = io(32) == 1;
  const bool qordi = io(33) == 1;
  const bool qsimpl = io(34) == 1;
  const bool qnorow = io(35) == 1;
  const int iormon = io(39) == 0 ? 2 : io(39);
  const bool qmixio = lumon == lusol && mprmon != 0 && mprsol != 0;
  int ml = 0, mu = 0;
  if (mstor == 1) {
    ml = m1 - m2;
    mu = m2 - ml - 1;
  }
  fc = std::min(std::max(fc, fcmin), 1.0);
  const double bnd = qbdamp ? rw(20) : 0.0;

  double ajdel = 0.0, ajmin = 0.0, etadif = 0.0, etaini = 0.0, etamin = 0.0, etamax = 0.0;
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

  auto on = [&](int i) {
    if (qmon) monon(i);
  };
  auto off = [&](int i) {
    if (qmon) monoff(i);
  };
  auto sout = [&](const double* v, int mode) {
    on(5);
    n1sout(n, v, mode, iopt, rwk, lrwk, iwk, liwk, mprsol, lusol);
    off(5);
  };

  int ifail = 0;
  int failcode = 0;       // code of the routine behind return codes 80 to 83
  bool monstop = false;   // IERR = 4 raised by the convergence-order monitor itself
  bool onestep = false;   // one-step return
  bool scal_formed = qsucc;
  double fcm = 0.0;       // damping factor seen by the convergence-order monitor
  int niwla = 0, nrwla = 0, liwl = 0, lrwl = 0;

  auto iterate = [&]() {
    if (!qsucc) {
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
      if (ifail != 0) {
        ierr = 82;
        failcode = ifail;
        return;
      }
    }

    bool first_pass = true;
    bool factored = false;
    bool from_rejection = false;
    bool newjac = true;
    double fcnump = 0.0;
    for (;;) {
      bool rank1 = false;
      if (!from_rejection) {
        // B1. Scaling.
        n1scal(n, x, xold, xscal, scal, iscal, niter == 0, iopt, lrwk, rwk);
        scal_formed = true;
        // B2. New Jacobian or rank-1 update.
        newjac = true;
        if (niter > 0) {
          for (int i = 1; i <= n; ++i) dxspv(i) = dxsv(i);
          if (!qordi) {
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
          }
        }
      }
      from_rejection = false;

      // B3. Jacobian.
      if (rank1 && !qsimpl) nupd += 1;
      bool jac_formed = false;
      if (newjac && (!qsimpl || niter == 0)) {
        nupd = 0;
        if (jacgen == 1) {
          on(2);
          ifail = -1;
          jac(n, m1, x, a, rpar, ipar, ifail);
          off(2);
          njac += 1;
          if (ifail < 0) {
            ierr = 83;
            failcode = ifail;
            return;
          }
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
          if (ifail != 0) {
            ierr = 82;
            failcode = ifail;
            return;
          }
        }
        jac_formed = true;
      }

      // B4. Column and row scaling of a new Jacobian.
      if (nupd == 0 && jac_formed) {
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

      // B5.
      for (int i = 1; i <= n; ++i) {
        fov(i) = fv(i);
        w1v(i) = fv(i) * rowv(i);
      }

      // B6. Linear-solver workspace.
      if (first_pass) {
        niwla = niwkfr + 1;
        nrwla = nrwkfr + 1;
        liwl = liwk - niwkfr;
        lrwl = lrwk - nrwkfr;
        first_pass = false;
      }

      // B7. Newton correction.
      if (nupd == 0) {
        int liwlu = 0, lrwlu = 0;
        if (jac_formed) {
          on(3);
          n1fact(n, m1, ml, mu, a, iopt, ifail, liwl, iwk + (niwla - 1), liwlu, lrwl, rwk + (nrwla - 1), lrwlu);
          off(3);
          if (ifail == 1) {
            ierr = 1;
            return;
          }
          if (ifail != 0) {
            ierr = 80;
            failcode = ifail;
            return;
          }
          if (!factored) {
            niwkfr += liwlu;
            nrwkfr += lrwlu;
            factored = true;
          }
        }
        on(4);
        n1solv(n, m1, ml, mu, a, w1, iopt, ifail, liwl, iwk + (niwla - 1), liwlu, lrwl, rwk + (nrwla - 1), lrwlu);
        off(4);
        if (ifail != 0) {
          ierr = 81;
          failcode = ifail;
          return;
        }
        n1lvls(n, w1, qsimpl ? scalj : scal, f, dx, conv, sumx, dlevf, mprmon, true);
      } else {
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

      // B8.
      for (int i = 1; i <= n; ++i) xov(i) = xv(i);
      st.sumxa = sumx;
      st.dlevxa = std::sqrt(sumx / n);
      st.conva = conv;
      st.dxnrm = wnorm(n, dx, scal);

      // B9. A-priori damping factor.
      if (niter > 0 && nonlin != 1 && nupd == 0 && !qordi) {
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

      // B10. Convergence-order monitor.
      if (iormon >= 2) {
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
        if (st.iconv >= 1 && niter >= 2) {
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
              return;
            }
            st.qmstop = true;
          }
        }
      }

      // C. Damping loop.
      fcm = fc;
      const double fcnumk = sumx;
      if (mprmon >= 2) {
        on(5);
        n1prv1(dlevf, st.dlevxa, fckeep, niter, nupd, mprmon, lumon, qmixio);
        off(5);
      }
      bool qrep = false;
      int nred = 0;
      bool accepted = false;
      for (;;) {
        for (int i = 1; i <= n; ++i) xv(i) = xov(i) + fc * dxv(i);
        if (nonlin == 1) {
          ierr = 0;
          return;
        }
        ifail = 0;
        on(1);
        fcn(n, x, f, rpar, ipar, ifail);
        off(1);
        nfcn += 1;
        if (ifail < 0) {
          ierr = 82;
          failcode = ifail;
          return;
        }
        if (ifail == 1 || ifail == 2) {
          if (qordi) {
            ierr = 82;
            failcode = ifail;
            return;
          }
          double fcred = 0.5;
          if (ifail == 2) {
            fcred = fv(1);
            if (fcred <= 0.0 || fcred >= 1.0) {
              ierr = 82;
              failcode = ifail;
              return;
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
            return;
          }
          continue;
        }
        if (qordi) {
          if (st.dxnrm <= rtol) {
            ierr = 0;
            return;
          }
          accepted = true;
          break;
        }

        // C5. Simplified correction.
        for (int i = 1; i <= n; ++i) w1v(i) = fv(i) * rowv(i);
        {
          int liwlu = 0, lrwlu = 0;
          on(4);
          n1solv(n, m1, ml, mu, a, w1, iopt, ifail, liwl, iwk + (niwla - 1), liwlu, lrwl, rwk + (nrwla - 1),
                 lrwlu);
          off(4);
        }
        if (ifail != 0) {
          ierr = 81;
          failcode = ifail;
          return;
        }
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
        const double dxsnrm = wnorm(n, dxs, scal);

        // C6. Convergence test.
        if (dxsnrm <= rtol && st.dxnrm <= std::sqrt(10.0 * rtol) && fc == 1.0) {
          ierr = 0;
          return;
        }

        // C7. A-posteriori estimate.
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

        // C8. Natural monotonicity test.
        const double dlevxs = std::sqrt(sumx / n);
        if (sumx <= st.sumxa) {
          if (qordi || qrep || fccor <= sigma2 * fc) {
            accepted = true;
            break;
          }
          if (mprmon >= 3) {
            on(5);
            n1prv2(st.dlevfn, dlevxs, fc, niter, mprmon, lumon, qmixio, "+");
            off(5);
          }
          fc = fccor;
          if (mprmon >= 5) {
            recio::write(lumon,
                         "(/,' +++ corrector setting 2 +++',/,' FC     = ',D18.10,/,"
                         "' +++++++++++++++++++++++++++',/)",
                         fc);
          }
          qrep = true;
          continue;
        }
        if (qordi) {
          accepted = true;
          break;
        }
        if (mprmon >= 3) {
          on(5);
          n1prv2(st.dlevfn, dlevxs, fc, niter, mprmon, lumon, qmixio, "*");
          off(5);
        }
        if (st.qmstop) {
          ierr = 4;
          return;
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
            return;
          }
          break;
        }
        if (nupd >= 1 && nred >= 2) break;
      }

      if (accepted) {
        // B12. Accepted step.
        if (mprmon >= 3 && !qordi) {
          on(5);
          n1prv2(st.dlevfn, std::sqrt(sumx / n), fc, niter + 1, mprmon, lumon, qmixio, "*");
          off(5);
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
          return;
        }
        fckeep = fc;
        if (qonestep) {
          niwkfr = niwla - 1;
          nrwkfr = nrwla - 1;
          io(1) = 1;
          ierr = -1;
          onestep = true;
          return;
        }
        continue;
      }

      // B13. Rejected rank-1 step.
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
  };

  iterate();
  if (onestep) return;

  // E. Exit.
  if (ierr == 0 && nonlin == 1) {
    if (mprmon >= 1) {
      recio::write(lumon,
                   "(///' Solution of linear system ','of equations obtained by NLSOL1',//,' No estimate ',"
                   "'available for the achieved relative accuracy')");
    }
  } else if (ierr == 0 || ierr == 4) {
    const bool was4 = ierr == 4;
    if (!qordi) {
      if (ierr == 0) {
        for (int i = 1; i <= n; ++i) xv(i) += dxsv(i);
        if (mprmon >= 2) {
          on(5);
          n1prv2(st.dlevfn, std::sqrt(sumx / n), fc, niter + 1, mprmon, lumon, qmixio, "*");
          off(5);
        }
      } else if (monstop) {
        if (st.alphaa > 0.0)
          for (int i = 1; i <= n; ++i) xv(i) += dxv(i);
        if (mprmon >= 2) {
          on(5);
          n1prv1(dlevf, st.dlevxa, fc, niter, nupd, mprmon, lumon, qmixio);
          off(5);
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

  if (ierr >= 80 && ierr <= 83) iw(23) = failcode;
  if (mprerr >= 1) {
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

}  // namespace pub
