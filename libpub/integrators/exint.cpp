// Entry of the extrapolation integrator: limits, checks, work-space partition, MATDES,
// statistics and error codes.
#include "integrators/exint.hpp"

#include <algorithm>
#include <climits>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

// Checks one call of the integrator, lays out its work arrays and hands the step to exint1. A call
// with mode <= 1 derives sizes, block positions and the matrix descriptor from iopt and stores
// them in the one static state returned here; later modes skip that and reuse the stored layout.
// An integration must therefore begin with mode <= 1 and keep the same n, options and work arrays
// afterwards. Any negative code, from the checks or from exint1, ends in the error line on the
// listing.
ExintState& exint_state() {
  static ExintState state;
  return state;
}

namespace {

// Lengths of the iteration-matrix and Jacobian arrays of a matrix type; false for an unknown type.
bool matrix_lengths(int type, long long n, const ExintState& st, long long& litm, long long& ljac) {
  // Widened before multiplying, so that large block sizes do not overflow int; the work-space
  // check relies on the true lengths.
  const long long nd0sq = static_cast<long long>(st.nd0) * st.nd0;
  switch (type) {
    case 0:
      litm = ljac = n * n;
      return true;
    case 1:
      // The iteration matrix has ml more rows than the Jacobian, the room band factorisation with
      // row exchanges needs for fill-in. With ml = mu = 1 and n = 100, litm is 400 and ljac 300.
      litm = static_cast<long long>(st.mbh) * n;
      ljac = static_cast<long long>(st.mbj) * n;
      return true;
    case 2:
      litm = ljac = 3 * nd0sq * st.nd1;
      return true;
    case 3:
      litm = ljac = nd0sq * (3LL * st.nd1 * st.nd2 + 2LL * st.nd2m * st.nd1);
      return true;
    case 4:
      litm = ljac = nd0sq * (3LL * st.nd1 * st.nd2 + 6LL * st.nd2m * st.nd1);
      return true;
    case 5:
      litm = ljac = nd0sq * (3LL * st.nd1 + 6);
      return true;
    default:
      return false;
  }
}

// Stores a size that may exceed the int range (it is then larger than any work space).
int clamp_int(long long v) { return static_cast<int>(std::min<long long>(v, INT_MAX)); }

}  // namespace

void xexint(int n, int nzc, int nzv, ExintLeft left, ExintRight right, ExintJac jac, double& t, double* y,
            double* yp, double tend, double rtol, const double* atol, double rtols, double atols, double& hmax,
            double& h, int* iopt, int lrw, double* rw, int liw, int* iw, int mode, double* rpar, int* ipar) {
  ExintState& st = exint_state();
  // Words are counted from 1, as in ExintOpt, while iopt is a plain array counted from 0.
  auto io = [iopt](int k) -> int& { return iopt[k - 1]; };
  st.unit = units::kListing;
  st.epmach = 1.0e-15;
  st.small = 1.0e-35;
  st.nstmax = io(ExintOpt::kMaxSteps) > 0 ? io(ExintOpt::kMaxSteps) : kNstmax;
  st.jrmax = 20;
  st.ismax = 5;
  const int unit = st.unit;
  int* matdes = st.matdes();

  bool ok = true;
  // Continuing calls skip this whole block, including the comparison of lrw and liw with the
  // needed sizes.
  if (mode <= 1) {
    const int km = io(ExintOpt::kTableau) == 1 ? 7 : 5;
    st.loc(1) = km;
    st.loc(2) = km - 1;
    // At least one, so that the blocks for the entries of B never have length zero, even when one
    // kind of entry is absent.
    st.loc(3) = std::max(1, nzv);
    st.loc(4) = std::max(1, nzc);
    const int nzvx = st.loc(3), nzcx = st.loc(4);
    const int npar = io(ExintOpt::kNpar);
    // Without entries in B no derivative appears in the system, so there is nothing to integrate.
    if (nzc + nzv == 0) {
      io(ExintOpt::kError) = exint_code::kBVanishes;
      recio::write(unit, "('  PROBLEM IS AN ALGEBRAIC EQUATION, EXINT NOT SUITABLE',/)");
      ok = false;
    } else if (npar > 0 && io(ExintOpt::kMatrixType) > 1) {
      io(ExintOpt::kError) = exint_code::kEvaluationFailed;
      recio::write(unit,
                   "('  SUBROUTINE RHSVG NOT YET DESIGNED TO HANDEL OTHER ',/,'  THAN DENSE MATRIX                                 ',/)");
      ok = false;
    }
    if (ok) {
      const int nparx = std::max(1, npar);
      // Length of y with its sensitivity vectors: n = 10 and npar = 2 give 30.
      const long long next = static_cast<long long>(n) * (npar + 1);
      st.loc(5) = npar;
      st.loc(6) = nparx;
      st.loc(7) = clamp_int(next);

      // Sizes of the matrix structure and MATDES.
      const int type = io(ExintOpt::kMatrixType);
      st.ml = io(ExintOpt::kMl);
      st.mu = io(ExintOpt::kMu);
      st.mbh = 2 * st.ml + st.mu + 1;
      st.mbj = st.ml + st.mu + 1;
      st.nd0 = io(ExintOpt::kNd0);
      st.nd1 = io(ExintOpt::kNd1);
      st.nd2 = io(ExintOpt::kNd2);
      // Kept at 1 for a single grid line, so that the terms multiplied by it in matrix_lengths do
      // not vanish.
      st.nd2m = st.nd2 == 1 ? 1 : st.nd2 - 1;
      long long litm = st.loc(8), ljac = st.loc(9);
      matrix_lengths(type, n, st, litm, ljac);
      st.loc(8) = clamp_int(litm);
      st.loc(9) = clamp_int(ljac);
      matdes[0] = type;
      matdes[1] = n;
      // Words 3 to 6 of the descriptor depend on the type: 0 stores n three times, 1 the band
      // widths and both row counts, and the block types their block dimensions.
      switch (type) {
        case 0:
          matdes[2] = n;
          matdes[3] = n;
          matdes[4] = n;
          break;
        case 1:
          matdes[2] = st.ml;
          matdes[3] = st.mu;
          matdes[4] = st.mbh;
          matdes[5] = st.mbj;
          break;
        case 3:
        case 4:
          matdes[2] = st.nd0;
          matdes[3] = st.nd1;
          matdes[4] = st.nd2;
          break;
        case 2:
        case 5:
          matdes[2] = st.nd0;
          matdes[3] = st.nd1;
          matdes[4] = n;
          break;
        default:
          matdes[2] = st.nd0;
          matdes[3] = st.nd1;
          break;
      }
      // Note the order: the Jacobian length comes first here, although loc(8) holds the iteration
      // matrix and loc(9) the Jacobian.
      matdes[6] = st.loc(9);
      matdes[7] = st.loc(8);
      st.njm = km * n;
      st.jmjm = km * km;

      // Integer work space: blocks 11..20, free space from block 21.
      const long long iwlen[10] = {n, km, km, km - 1, nzcx, nzcx, nzvx, nzvx, nparx, n};
      long long pos = 1;
      for (int b = 0; b < 10; ++b) {
        st.loc(11 + b) = clamp_int(pos);
        pos += iwlen[b];
      }
      st.loc(21) = clamp_int(pos);
      const long long miniw = pos - 1;
      // Real work space: blocks 41..60, free space from block 61.
      const long long nl = n;
      // Same rule for words 41 to 60. The unclamped litm and ljac and the wide nl keep the running
      // sum exact where int products could overflow.
      const long long rwlen[20] = {litm, ljac, nzcx, nzvx, nzvx, km * next, km * nl, km * km, km * km, km,
                                   next, nl,   next, next, nl,   nl,        nl,      nl,      nl,      nl};
      pos = 1;
      for (int b = 0; b < 20; ++b) {
        st.loc(41 + b) = clamp_int(pos);
        pos += rwlen[b];
      }
      st.loc(61) = clamp_int(pos);
      const long long minrw = pos - 1;
      // Each total is also the zero-based offset of the free space behind the blocks, which is how
      // iwf and rwf are formed below.
      st.miniw = clamp_int(miniw);
      st.minrw = clamp_int(minrw);
      st.leftiw = clamp_int(liw - miniw);
      st.leftrw = clamp_int(lrw - minrw);

      // Read before an error code can be stored, because the print level and the error code share
      // word 7. Printing ahead of the check also shows the needed sizes when the space is too
      // small.
      if (io(ExintOpt::kPrint) > 0) {
        recio::write(unit,
                     "(/1X,' **********************************',/,1X,' *  MINIMAL REQUIRED WORK-SPACE:  *',/,1X,"
                     "' *    REAL ARRAY    RW(',I8,')  *',/,1X,' *    INTEGER ARRAY IW(',I8,')  *',/,1X,"
                     "' **********************************',/)",
                     minrw, miniw);
      }
      // Compared with the unclamped sums, so a need beyond the int range still fails. Both arrays
      // are tested separately, so one call reports both shortages.
      if (lrw < minrw || liw < miniw) {
        io(ExintOpt::kError) = exint_code::kWorkSpace;
        if (liw < miniw) {
          recio::write(unit, "(1X,' +++++ INTEGER WORK-SPACE EXHAUSTED +++++',/,1X,' GIVEN SPACE:',I8,'     NEEDED SPACE:',I8)",
                       liw, miniw);
        }
        if (lrw < minrw) {
          recio::write(unit, "(1X,' +++++ REAL WORK-SPACE EXHAUSTED +++++',/,1X,' GIVEN SPACE:',I8,'     NEEDED SPACE:',I8)",
                       lrw, minrw);
        }
        ok = false;
      }
    }
  }

  if (ok) {
    // Turns a stored position, counted from 1, into a pointer.
    auto ib = [&](int word) { return iw + (st.loc(word) - 1); };
    auto rb = [&](int word) { return rw + (st.loc(word) - 1); };
    // Initialised by position: the pointers must follow the member order of ExintBlocks, with each
    // free length ahead of its pointer.
    const ExintBlocks blocks{ib(11), ib(12), ib(13), ib(14), ib(15), ib(16), ib(17), ib(18), ib(19), ib(20),
                             rb(41), rb(42), rb(43), rb(44), rb(45), rb(46), rb(47), rb(48), rb(49), rb(50),
                             rb(51), rb(52), rb(53), rb(54), rb(55), rb(56), rb(57), rb(58), rb(59), rb(60),
                             st.leftiw, iw + st.miniw, st.leftrw, rw + st.minrw};
    exint1(n, st.loc(9), st.loc(8), nzc, st.loc(4), nzv, st.loc(3), st.loc(1), st.loc(2), left, right, jac, t, y,
           yp, tend, st.loc(5), st.loc(6), st.loc(7), rtol, atol, rtols, atols, hmax, h, iopt, mode, matdes, blocks,
           rpar, ipar);
    // This is word 7 again, now read after exint1, so a negative error code there suppresses the
    // statistics.
    if (io(ExintOpt::kPrint) > 0) {
      recio::write(unit,
                   "(/1X,' **********  STATISTICS  **********',/,1X,' ****    TIME      :',F6.2,5X,'****',/,1X,"
                   "' ****    STEPS     :',I6,'     ****',/,1X,' ****    F.-EV     :',I6,'     ****',/,1X,"
                   "' ****    F.-EV(J)  :',I6,'     ****',/,1X,' ****    DECOMP.   :',I6,'     ****',/,1X,"
                   "' ****    SUBST.    :',I6,'     ****',/,1X,' **********************************',/)",
                   0.0, io(ExintOpt::kSteps), io(ExintOpt::kFcn), io(ExintOpt::kFcnJacobian),
                   io(ExintOpt::kDecompositions), io(ExintOpt::kSubstitutions));
    }
    // Zero and positive codes return quietly; negative ones go on to the error line, as do the
    // calls refused above.
    if (io(ExintOpt::kError) >= 0) return;
  }
  recio::write(unit, "(/1X,' ### ERROR CODE FROM EXINT :',I3,' ###',/)", io(ExintOpt::kError));
}

}  // namespace pub
