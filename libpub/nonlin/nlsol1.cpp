/*
 * Validates and completes the caller's option words and tolerances, divides one real work array
 * into the vectors of a damped Newton iteration, runs that iteration and reports on it. nlsol1
 * first gives zero print units a value, then n1pchk checks ranges and corrects inputs in place,
 * and after that the workspace layout, damping parameters and printed lines are derived from the
 * corrected words. n1int does the numerical work on pointers into rwk and on counters that live in
 * iwk. A one-step sequence resumes from those arrays and from the state of nlsol1_state, so the
 * caller must leave both arrays alone between its calls.
 */
#include "nonlin/nlsol1.hpp"

#include <algorithm>
#include <cmath>

#include "linalg/views.hpp"
#include "nonlin/monitor.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

// The state is built at the first call and then shared by the whole process. Two interleaved
// solves would therefore overwrite each other's values.
Nlsol1State& nlsol1_state() {
  static Nlsol1State state;
  return state;
}

// Corrections are written back through rtol, xscal and iopt, so the caller sees the values really
// used. A correction gives at most a warning and leaves ierr at 0. Checking goes on after most
// errors to report several at once, and ierr then holds the last code set: a bad option word (30)
// replaces a negative scaling value (22).
void n1pchk(int n, const double* x, double* xscal, double& rtol, int* iopt, int& ierr, int liwk, int* iwk, int lrwk,
            double* rwk) {
  (void)x;
  (void)liwk;
  (void)iwk;
  (void)lrwk;
  (void)rwk;
  // Admissible ranges of option words 1..30 (words 6 and 7 set below).
  static constexpr int kLower[31] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1,
                                     0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A local copy, because entries 6 and 7 depend on n and on the storage mode. Print units 14, 16
  // and 20 have the lower bound 1, so a zero there must be replaced before this check, as nlsol1
  // does.
  int upper[31] = {0, 1, 1, 3, 1, 0, 0, 0, 0, 1, 0, 3, 99, 6, 99, 3, 99, 0, 0, 1, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Nlsol1State& st = nlsol1_state();
  Vec1<int> io(iopt);
  Vec1<double> xs(xscal);

  const double epmach = x1mach(3);
  // The square of great is a tenth of x1mach(2), which leaves room for squaring a scaling value at
  // the upper limit.
  const double great = std::sqrt(x1mach(2) / 10.0);
  const double small = x1mach(6);
  ierr = 0;
  const int mprerr = io(Nlsol1Opt::kErrorPrint);
  int luerr = io(Nlsol1Opt::kErrorUnit);
  if (luerr <= 0 || luerr > 99) {
    luerr = units::kListing;
    io(Nlsol1Opt::kErrorUnit) = luerr;
  }

  if (n < 1) {
    if (mprerr >= 1) {
      recio::write(luerr,
                   "(/,' Error: Bad input to dimensional parameter N supplied',/,8X,"
                   "'choose N positive, your input is: N = ',I5)",
                   n);
    }
    // No return yet, so that rtol is still checked. With both inputs bad, ierr ends as 21.
    ierr = 20;
  }
  // The default class is stored back because nlsol1 reads the word again when it chooses the
  // damping parameters.
  if (io(Nlsol1Opt::kProblemClass) == 0) io(Nlsol1Opt::kProblemClass) = 3;
  const int nonlin = io(Nlsol1Opt::kProblemClass);

  if (rtol <= 0.0) {
    if (mprerr >= 1) recio::write(luerr, "(/,A)", " Error: Nonpositive RTOL supplied");
    ierr = 21;
  } else {
    const char* warn = "(/,' Warning: User prescribed RTOL ',A,'to ','reasonable ',A,' value RTOL = ',D11.2)";
    // The smallest accepted tolerance grows with the dimension: for n = 100 it is 1000 times
    // epmach.
    const double tolmin = epmach * 10.0 * n;
    if (rtol < tolmin) {
      rtol = tolmin;
      if (mprerr >= 2) recio::write(luerr, warn, "increased ", "smallest", rtol);
    }
    if (rtol > 0.1) {
      rtol = 0.1;
      if (mprerr >= 2) recio::write(luerr, warn, "decreased ", "largest", rtol);
    }
  }
  // The scaling loop and the band limits below need a positive n.
  if (n < 1) return;

  // Replacement for zero scaling values: 1.0 for the linear and mildly nonlinear classes,
  // otherwise the tolerance as corrected above. With class 3 and rtol = 1e-6, a zero entry becomes
  // 1e-6.
  const double defscl = nonlin <= 2 ? 1.0 : rtol;
  for (int i = 1; i <= n; ++i) {
    if (xs(i) < 0.0) {
      if (mprerr >= 1) recio::write(luerr, "(/,' Error: Negative value in XSCAL(',I5,') supplied')", i);
      ierr = 22;
    } else if (xs(i) == 0.0) {
      xs(i) = defscl;
    } else if (xs(i) < small) {
      if (mprerr >= 2) {
        recio::write(luerr, "(/,' Warning: XSCAL(',I5,') = ',D9.2,' too small, ','increased to',D9.2)", i, xs(i),
                     small);
      }
      xs(i) = small;
    } else if (xs(i) > great) {
      if (mprerr >= 2) {
        recio::write(luerr, "(/,' Warning: XSCAL(',I5,') = ',D9.2,' too big, ','decreased to',D9.2)", i, xs(i),
                     great);
      }
      xs(i) = great;
    }
  }

  // In full mode both bandwidth words must be 0; in band mode they may go up to n - 1, so n = 5
  // admits 0 to 4. Another storage value leaves the previous bounds in place, and the loop below
  // rejects the storage word itself.
  if (io(Nlsol1Opt::kStorage) == 0) {
    st.iopt_upper6 = 0;
    st.iopt_upper7 = 0;
  } else if (io(Nlsol1Opt::kStorage) == 1) {
    st.iopt_upper6 = n - 1;
    st.iopt_upper7 = n - 1;
  }
  upper[Nlsol1Opt::kMl] = st.iopt_upper6;
  upper[Nlsol1Opt::kMu] = st.iopt_upper7;
  for (int i = 1; i <= 30; ++i) {
    if (io(i) < kLower[i] || io(i) > upper[i]) {
      ierr = 30;
      if (mprerr >= 1) {
        recio::write(luerr,
                     "(' Invalid option specified: IOPT(',I2,')=',I12,';',/,3X,'range of permitted values is ',I8,"
                     "' to ',I8)",
                     i, io(i), kLower[i], upper[i]);
      }
    }
  }
}

// The order of the steps matters: defaults are stored into iopt, iwk and rwk as they are chosen,
// and later steps and n1int read them from there. ierr returns a code of n1pchk, 10 for a short
// work array, or the result of n1int.
void nlsol1(int n, Nl1Fcn fcn, Nl1Jac jac, double* x, double* xscal, double& rtol, int* iopt, int& ierr, int liwk,
            int* iwk, int lrwk, double* rwk, double* rpar, int* ipar) {
  Vec1<int> io(iopt), iw(iwk);
  Vec1<double> rw(rwk);

  // 1. Quick return on request.
  ierr = 0;
  // The entry value is read before the word is overwritten. A negative one asks for this quick
  // return, with ierr 0 and x untouched.
  const int iver = iw(12);
  iw(12) = 21112300;
  if (iver < 0) return;

  // 2. Print controls.
  const int mprerr = io(Nlsol1Opt::kErrorPrint);
  // Must come before n1pchk, which can already print and which rejects a zero in the other unit
  // words.
  if (io(Nlsol1Opt::kErrorUnit) == 0) io(Nlsol1Opt::kErrorUnit) = 6;
  const int mprmon = io(Nlsol1Opt::kMonitorPrint);
  if (io(Nlsol1Opt::kMonitorUnit) < 1 || io(Nlsol1Opt::kMonitorUnit) > 99) io(Nlsol1Opt::kMonitorUnit) = 6;
  const int lumon = io(Nlsol1Opt::kMonitorUnit);
  const int mprsol = io(Nlsol1Opt::kSolutionPrint);
  if (io(Nlsol1Opt::kSolutionUnit) == 0) io(Nlsol1Opt::kSolutionUnit) = 6;
  const int mprtim = io(Nlsol1Opt::kTimeMonitor);
  if (io(Nlsol1Opt::kTimeUnit) == 0) io(Nlsol1Opt::kTimeUnit) = 6;
  const bool qsucc = io(Nlsol1Opt::kSuccessive) == 1;
  // Headings and option lines belong to the first call; continuation calls of a one-step sequence
  // skip them.
  const bool qprint = mprmon >= 1 && !qsucc;

  // 3. Heading.
  if (qprint) {
    recio::write(lumon,
                 "('   N L E Q 1  *****  V e r s i o n  ','2 . 3 ***',//,1X,'Newton-Method ',"
                 "'for the solution of nonlinear systems',//)");
  }

  // 4. Input check.
  n1pchk(n, x, xscal, rtol, iopt, ierr, liwk, iwk, lrwk, rwk);
  if (ierr != 0) return;
  const int luerr = io(Nlsol1Opt::kErrorUnit);
  const int lusol = io(Nlsol1Opt::kSolutionUnit);

  // 5.-7. Storage, rank-1 updates and workspace layout.
  const int mstor = io(Nlsol1Opt::kStorage);
  int ml = 0, mu = 0, m1 = n, m2 = n;
  if (mstor == 1) {
    ml = io(Nlsol1Opt::kMl);
    mu = io(Nlsol1Opt::kMu);
    // The factor array has ml rows more than the band itself, the room a band LU factorisation
    // needs for fill-in from row interchanges. With ml = 1 and mu = 2, m1 is 5 and m2 is 4.
    m1 = 2 * ml + mu + 1;
    m2 = ml + mu + 1;
  }
  int jacgen = io(Nlsol1Opt::kJacobian);
  if (jacgen == 0) {
    jacgen = 2;
    io(Nlsol1Opt::kJacobian) = 2;
  }
  const bool qrank1 = io(Nlsol1Opt::kRank1) == 1;
  const bool qsimpl = io(Nlsol1Opt::kSimplified) == 1;
  // Stays 0 without rank-1 updates, so that upd takes no room in the layout.
  int nbroy = 0;
  if (qrank1) {
    // A non-positive count takes the default (a negative one would overlap the work vectors).
    if (iw(36) <= 0) iw(36) = std::max(m2, 10);
    nbroy = iw(36);
  }
  const int nb = nbroy;
  // Positions are 1-based and follow the 60 words kept for scalars. For n = 2 in full mode,
  // without rank-1 updates or feedback, a takes 61 to 64, twelve vectors of 2 words follow, and
  // lrwmin is 88. The sums use long long since n * m1 can exceed an int: n = 50000 in full mode
  // gives 2.5e9.
  const long long lp_a = 61;
  const long long lp_upd = lp_a + static_cast<long long>(n) * m1;
  const long long lp_dx = lp_upd + static_cast<long long>(n) * nb;
  const long long lp_dxs = lp_dx + n;
  const long long lp_xold = lp_dxs + n;
  const long long lp_f = lp_xold + n;
  const long long lp_rows = lp_f + n;
  const long long lp_scalj = lp_rows + n;
  const long long lp_fold = lp_scalj + n;
  long long lp_eta = lp_fold + n;
  long long lp_scal = lp_eta;
  // Only difference Jacobians with feedback get their own eta vector. In the other modes eta and
  // scal have the same address, so eta must not be written there.
  if (jacgen == 3) lp_scal = lp_eta + n;
  const long long lp_dxsp = lp_scal + n;
  const long long lp_w1 = lp_dxsp + n;
  const long long lp_w2 = lp_w1 + n;
  const long long lp_w3 = lp_w2 + n;
  const long long lrwmin = lp_w3 + n - 1;
  const int liwmin = 50;
  // First positions beyond the minimum lengths. These values stand if a work array is too short,
  // and are replaced after an iteration.
  iw(16) = 51;
  iw(17) = static_cast<int>(lrwmin + 1);
  const bool rwk_short = lrwk < lrwmin;
  const bool iwk_short = liwk < liwmin;
  // Both lengths are tested before branching, so that one call can report both shortages.
  if (rwk_short || iwk_short) {
    ierr = 10;
  } else {
    // 8. Option lines.
    if (qprint) {
      recio::write(lumon,
                   "(' Real    Workspace declared as ',I9,' is used up to ',I9,' (',F5.1,' percent)',//,"
                   "' Integer Workspace declared as ',I9,' is used up to ',I9,' (',F5.1,' percent)',//)",
                   lrwk, static_cast<int>(lrwmin), 100.0 * static_cast<double>(lrwmin) / lrwk, liwk, liwmin,
                   100.0 * liwmin / liwk);
      recio::write_wide(lumon, "(/,' N =',I4,//,' Prescribed relative ','precision',D10.2,/)", n, rtol);
      const char* src = jacgen == 1   ? "a user subroutine"
                        : jacgen == 2 ? "numerical differentiation (without feedback strategy)"
                                      : "numerical differentiation (feedback strategy included)";
      recio::write(lumon, "(' The Jacobian is supplied by ',A)", src);
      recio::write(lumon, "(' The Jacobian will be stored in ',A,' mode')", mstor == 0 ? "full" : "banded");
      if (mstor == 1) recio::write(lumon, "(' Lower bandwidth : ',I3,'   Upper bandwidth : ',I3)", ml, mu);
      recio::write(lumon, "(' Automatic row scaling of the Jacobian is ',A,/)",
                   io(Nlsol1Opt::kNoRowScaling) == 1 ? "inhibited" : "allowed");
    }

    // 9. Bounded damping.
    const int nonlin = io(Nlsol1Opt::kProblemClass);
    bool qbdamp = false;
    // Option 0 follows the problem class, 1 forces bounded damping on, and 2 matches neither test
    // and leaves it off.
    if (io(Nlsol1Opt::kBoundedDamping) == 0) qbdamp = nonlin == 4;
    if (io(Nlsol1Opt::kBoundedDamping) == 1) qbdamp = true;
    if (qbdamp && rw(Nlsol1Rwk::kBoundFactor) < 1.0) rw(Nlsol1Rwk::kBoundFactor) = 10.0;

    // 10. More option lines.
    if (qprint) {
      recio::write(lumon, "(' Rank-1 updates are ',A)", qrank1 ? "allowed" : "inhibited");
      static const char* const kClass[] = {"linear", "mildly nonlinear", "highly nonlinear", "extremely nonlinear"};
      if (nonlin >= 1 && nonlin <= 4) recio::write(lumon, "(' Problem is specified as being ',A)", kClass[nonlin - 1]);
      if (qbdamp) {
        recio::write(lumon, "(' Bounded damping strategy is ',A,:,/,' Bounding factor is ',D10.3)", "active",
                     rw(Nlsol1Rwk::kBoundFactor));
      } else {
        // The colon in the format ends the output when no value is left, so the line for the
        // bounding factor is not printed here.
        recio::write(lumon, "(' Bounded damping strategy is ',A,:,/,' Bounding factor is ',D10.3)", "off");
      }
      if (io(Nlsol1Opt::kOrdinary) == 1)
        recio::write(lumon, "(' Special mode: ',A,' Newton iteration will be done')", "Ordinary");
      // Printed before the simplified mode also sets kOrdinary below, so that a caller who set
      // only kSimplified gets one mode line.
      if (io(Nlsol1Opt::kSimplified) == 1)
        recio::write(lumon, "(' Special mode: ',A,' Newton iteration will be done')", "Simplified");
    }

    // 11. Iteration limit.
    if (iw(31) < 1) iw(31) = 50;
    const int nitmax = iw(31);
    if (qprint) recio::write(lumon, "(' Maximum permitted number of iteration steps : ',I6)", nitmax);

    // 12. Damping parameters.
    const double fcstart_in = rw(Nlsol1Rwk::kFcStart);
    if (rw(Nlsol1Rwk::kFcStart) <= 0.0) rw(Nlsol1Rwk::kFcStart) = nonlin == 4 ? 1.0e-4 : 1.0e-2;
    if (rw(Nlsol1Rwk::kFcMin) <= 0.0) rw(Nlsol1Rwk::kFcMin) = nonlin == 4 ? 1.0e-8 : 1.0e-4;
    if (rw(Nlsol1Rwk::kSigma) < 1.0) rw(Nlsol1Rwk::kSigma) = 3.0;
    // Without rank-1 updates the caller's sigma is replaced, by 1e5 for the default fcmin of 1e-4.
    // This has to follow the default for fcmin, which makes the divisor positive.
    if (!qrank1) rw(Nlsol1Rwk::kSigma) = 10.0 / rw(Nlsol1Rwk::kFcMin);
    if (rw(Nlsol1Rwk::kSigma2) < 1.0) rw(Nlsol1Rwk::kSigma2) = 10.0 / rw(Nlsol1Rwk::kFcMin);
    if (nonlin <= 2 && fcstart_in <= 0.0) rw(Nlsol1Rwk::kFcStart) = 1.0;
    // The simplified iteration implies the ordinary one. Both start with the full step, whatever
    // starting factor the caller gave.
    if (io(Nlsol1Opt::kSimplified) == 1) {
      io(Nlsol1Opt::kOrdinary) = 1;
      rw(Nlsol1Rwk::kFcStart) = 1.0;
    } else if (io(Nlsol1Opt::kOrdinary) == 1) {
      rw(Nlsol1Rwk::kFcStart) = 1.0;
    }

    // 13. Internal parameters.
    if (mprmon >= 2 && !qsucc) {
      recio::write(lumon,
                   "(//,' Internal parameters:',//,' Starting value for damping factor FCSTART = ',D9.2,/,"
                   "' Minimum allowed damping factor FCMIN = ',D9.2,/,' Rank-1 updates decision parameter SIGMA = ',"
                   "D9.2)",
                   rw(Nlsol1Rwk::kFcStart), rw(Nlsol1Rwk::kFcMin), rw(Nlsol1Rwk::kSigma));
    }

    // 14. Workspace words and time monitor.
    iw(18) = liwmin;
    iw(19) = static_cast<int>(lrwmin);
    if (!qsucc && mprtim != 0) {
      monini(" NLSOL1", io(Nlsol1Opt::kTimeUnit));
      mondef(0, "NLSOL1");
      mondef(1, "FCN");
      mondef(2, "Jacobi");
      mondef(3, "Lin-Fact");
      mondef(4, "Lin-Sol");
      mondef(5, "Output");
      monsrt();
    }

    // 15. Iteration.
    ierr = -1;
    auto at = [&](long long pos) { return rwk + (pos - 1); };
    // Damping factors, counters and the rank-1 count are passed as references into rwk and iwk,
    // which is how a continuation call finds them again. Such a call must keep n, the storage
    // mode, the Jacobian mode and the rank-1 settings, or the vectors would move. nbroy is passed
    // as at least 1 even when upd has no words of its own.
    n1int(n, fcn, jac, x, xscal, rtol, nitmax, nonlin, iopt, ierr, lrwk, rwk, iw(19), liwk, iwk, iw(18), m1, m2,
          std::max(nbroy, 1), at(lp_a), at(lp_upd), at(lp_dx), at(lp_dxs), at(lp_xold), at(lp_scalj), at(lp_f),
          at(lp_fold), at(lp_eta), at(lp_scal), at(lp_rows), at(lp_dxsp), at(lp_w1), at(lp_w2), at(lp_w3),
          rw(Nlsol1Rwk::kFcStart), rw(Nlsol1Rwk::kFcMin), rw(Nlsol1Rwk::kSigma), rw(Nlsol1Rwk::kSigma2), rw(52), rw(51),
          rw(53), rw(54), rw(17), rw(18), rw(19), mstor, mprerr, mprmon, mprsol, luerr, lumon, lusol, iw(1), iw(3),
          iw(4), iw(5), iw(8), iw(9), iw(33), qbdamp, rpar, ipar);
    // After a one-step return (-1) the time monitor stays open for the next call of the sequence.
    if (mprtim != 0 && ierr != -1 && ierr != 10) monend();
    // Rank-1 updates and the simplified mode add n integer words to the part in use: for n = 4,
    // iw(16) is 55 instead of 51. iw(17) becomes the position of scal, behind the Jacobian, the
    // updates and the vectors kept between steps.
    iw(16) = (qrank1 || qsimpl) ? 51 + n : 51;
    iw(17) = static_cast<int>(lp_scal);
    if (mprmon >= 1) {
      // Statistics wait for the call that ends a one-step sequence, since the counters are still
      // running.
      if (ierr == -1) return;
      recio::write(lumon,
                   "(/,'   ******  Statistics * ',A8,' *******',/,'   ***  Newton iterations : ',I7,'  ***',/,"
                   "'   ***  Corrector steps   : ',I7,'  ***',/,'   ***  Rejected rk-1 st. : ',I7,'  ***',/,"
                   "'   ***  Jacobian eval.    : ',I7,'  ***',/,'   ***  Function eval.    : ',I7,'  ***',/,"
                   "'   ***  ...  for Jacobian : ',I7,'  ***',/,'   *************************************',/)",
                   "NLSOL1   ", iw(1), iw(3), iw(9), iw(5), iw(4), iw(8));
    }
    return;
  }

  // 16. Workspace error.
  if (mprerr >= 1) {
    recio::write(luerr, "(//,' ',20('*'),'Workspace Error',20('*'))");
    if (rwk_short) {
      recio::write(luerr, "(/,' Real Workspace dimensioned as',1X,I9,1X,'must be enlarged at least up to ',I9,//)",
                   lrwk, static_cast<int>(lrwmin));
    }
    if (iwk_short) {
      recio::write(luerr,
                   "(/,' Integer Workspace dimensioned as ',I9,' must be enlarged at least up ','to ',I9,//)", liwk,
                   liwmin);
    }
  }
}

}  // namespace pub
