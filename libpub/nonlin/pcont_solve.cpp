// Augmented linear systems of the continuation: dense and bordered band solvers and their
// difference Jacobians.
#include <algorithm>
#include <cmath>

#include "linalg/linpac.hpp"
#include "linalg/views.hpp"
#include "nonlin/pcont.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// Forms and solves the system of nvar-1 equation rows plus one unit row with its 1 in column ipc.
// Both solvers clear their matrix in rwork, fill it from the user Jacobian or from differences,
// factor it, return the determinant sign in det and overwrite wk with the solution. Factors and
// pivots stay in rwork and iwork, so job 1 needs an earlier factoring call on the same arrays. Job
// 3 reports user minus estimated Jacobian and leaves no factors. The counters iwork(19) to
// iwork(22) track Jacobian calls, factorizations, back solves and function calls.
double sign_of(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

// Index (1-based) of the entry of largest magnitude, the first one on ties.
int largest(int n, const double* v) {
  int k = 1;
  // Starting below zero lets entry 1 win even when the whole array is zero, so a matching Jacobian
  // still yields a valid index.
  double big = -1.0;
  for (int i = 1; i <= n; ++i) {
    if (std::fabs(v[i - 1]) > big) {
      big = std::fabs(v[i - 1]);
      k = i;
    }
  }
  return k;
}

void report_max(int lunit, const char* who, double value, int row, int col) {
  const std::string f = std::string("(' ") + who +
                        " - Maximum difference between user and estimated'/'          jacobian is ',G14.6,' row ',I6,"
                        "' column ',I6)";
  recio::write(lunit, f, value, row, col);
}

void entry_line(int lunit, double value, int i, int j) {
  recio::write(lunit, "(1X,G14.6,' =FP(I,J)-DELF(I,J), I, J=',2I6)", value, i, j);
}

void space_lines(int lunit, const char* who, int needi, int liw, int needr, int lrw) {
  recio::write(lunit, std::string("(' ") + who + " - Need LIW=',I6,', have LIW=',I6)", needi, liw);
  recio::write(lunit, std::string("(' ") + who + " - Need LRW=',I6,', have LRW=',I6)", needr, lrw);
}

}  // namespace

// Perturbs one variable at a time in x itself and adds the quotients to whatever a already holds,
// so the caller must clear or preset a. x is back to its input values on return, also after a
// failed evaluation. With method 1, w2 keeps f(x) for all columns; with method 2 it is overwritten
// by f(x-h) for each column.
void denjac(double eps, double* fpar, double* a_, PcFx fx, int& ierror, int* ipar, int ipc, int* iwork, int method,
            int /*liw*/, int /*lunit*/, int nvar, double* x_, double* w1_, double* w2_, int /*job*/) {
  Mat1<double> a(a_, nvar);
  Vec1<double> x(x_), w1(w1_), w2(w2_);
  Vec1<int> iw(iwork);
  const int neqn = nvar - 1;
  ierror = 0;
  if (method == 1) {
    iw(22) += 1;
    fx(nvar, fpar, ipar, x_, w2_, ierror);
    if (ierror != 0) return;
  }
  for (int j = 1; j <= nvar; ++j) {
    const double xj = x(j);
    // The added 1 keeps the increment away from zero at xj = 0. With eps = 1e-4 and xj = 3 it is
    // 4e-4.
    const double h = (std::fabs(xj) + 1.0) * eps;
    x(j) = xj + h;
    iw(22) += 1;
    fx(nvar, fpar, ipar, x_, w1_, ierror);
    if (ierror != 0) {
      x(j) = xj;
      return;
    }
    double div = h;
    if (method == 2) {
      x(j) = xj - h;
      iw(22) += 1;
      fx(nvar, fpar, ipar, x_, w2_, ierror);
      if (ierror != 0) {
        x(j) = xj;
        return;
      }
      div = 2.0 * h;
    }
    x(j) = xj;
    for (int i = 1; i <= neqn; ++i) a(i, j) += (w1(i) - w2(i)) / div;
  }
  a(nvar, ipc) += 1.0;
}

// Estimates several band columns from one evaluation and the border column nvar from a separate
// one. The moves are made in the copy xw, so x stays unchanged even if fx fails. As in denjac, the
// results are added to the existing contents.
void banjac(double eps, double* b_, double* fpar, double* a_, double* c_, PcFx fx, int& ierror, int* ipar, int ipc,
            int* iwork, int method, int /*liw*/, int /*lunit*/, int nband, int neqn, int nvar, double* x_,
            double* xw_, double* w1_, double* w2_) {
  Mat1<double> a(a_, nband);
  Vec1<double> b(b_), c(c_), x(x_), xw(xw_), w1(w1_), w2(w2_);
  Vec1<int> iw(iwork);
  const int ml = ipar[0], mu = ipar[1];
  // Column j reaches only rows j-mu to j+ml, so columns ml+mu+1 apart share no row. With ml = mu =
  // 1, columns 1, 4 and 7 touch rows 1-2, 3-5 and 6-8, and one evaluation serves all three.
  const int ngroup = ml + mu + 1;
  ierror = 0;
  if (method == 1) {
    iw(22) += 1;
    fx(nvar, fpar, ipar, x_, w2_, ierror);
    if (ierror != 0) return;
  }
  for (int i = 1; i <= nvar; ++i) xw(i) = x(i);
  auto h_of = [&](int j) { return (std::fabs(x(j)) + 1.0) * eps; };
  // One evaluation (two for central differences) with the listed columns moved by +h and -h.
  auto differences = [&](int first, int stride, int last) {
    for (int j = first; j <= last; j += stride) xw(j) = x(j) + h_of(j);
    iw(22) += 1;
    fx(nvar, fpar, ipar, xw_, w1_, ierror);
    if (ierror != 0) return false;
    if (method == 2) {
      for (int j = first; j <= last; j += stride) xw(j) = x(j) - h_of(j);
      iw(22) += 1;
      fx(nvar, fpar, ipar, xw_, w2_, ierror);
      if (ierror != 0) return false;
    }
    // Undo the moves before the next group, otherwise its differences would mix in these columns.
    for (int j = first; j <= last; j += stride) xw(j) = x(j);
    return true;
  };
  for (int k = 1; k <= std::min(ngroup, neqn); ++k) {
    if (!differences(k, ngroup, neqn)) return;
    for (int j = k; j <= neqn; j += ngroup) {
      const double div = method == 2 ? 2.0 * h_of(j) : h_of(j);
      for (int i = std::max(1, j - mu); i <= std::min(neqn, j + ml); ++i) {
        // LINPACK band storage: the diagonal sits in row ml+mu+1, and the top ml rows are left for
        // fill-in during factoring.
        a(ml + mu + 1 + i - j, j) += (w1(i) - w2(i)) / div;
      }
    }
  }
  // The last column may be full, so it cannot join a group and is moved alone.
  if (!differences(nvar, 1, nvar)) return;
  const double div = method == 2 ? 2.0 * h_of(nvar) : h_of(nvar);
  for (int i = 1; i <= neqn; ++i) b(i) += (w1(i) - w2(i)) / div;
  c(ipc) += 1.0;
}

// Job 1 goes straight to the back solve and leaves det unchanged. The other jobs rebuild the
// matrix at xr, which destroys earlier factors. Errors are 1 for too little work space, 3 for a
// zero pivot, 4 for a check without a user Jacobian, or the code set by fx or df.
void denslv(double& det, PcFx fx, PcDf df, double* fpar, int& ierror, int ipc, int* ipar, int* iwork, int liw, int job,
            int nvar, double* rwork, int lrw, double* xr, double* wk) {
  Vec1<int> iw(iwork);
  Vec1<double> rw(rwork);
  const int lunit = iw(8);
  ierror = 0;
  if (iw(9) != 0 && job == 3) {
    ierror = 4;
    recio::write_list(lunit, "DENSLV - Error!  Jacobian check requested");
    recio::write_list(lunit, "         but no user Jacobian routine.");
    return;
  }
  const int l0 = iw(15);
  const int needi = iw(13) + nvar - 1;
  // Last index of rwork used: the matrix from l0 on, followed by two vectors of length nvar when
  // differences are taken.
  int needr = l0 - 1 + nvar * nvar;
  const bool differences = iw(9) != 0 || job == 3;
  if (differences) needr += 2 * nvar;
  if (liw < needi || lrw < needr) {
    ierror = 1;
    space_lines(lunit, "DENSLV", needi, liw, needr, lrw);
    return;
  }
  double* a_ = rw.ptr(l0);
  int* ipvt = iw.ptr(iw(13));
  if (job == 1) {
    iw(21) += 1;
    dgesl(a_, nvar, nvar, ipvt, wk, 0);
    return;
  }
  Mat1<double> a(a_, nvar);
  const int nsq = nvar * nvar;
  std::fill(a_, a_ + nsq, 0.0);
  if (iw(9) == 0) {
    iw(19) += 1;
    df(nvar, fpar, ipar, xr, a_, ierror);
    if (ierror != 0) return;
    a(nvar, ipc) = 1.0;
  }
  if (differences) {
    double* w1 = rw.ptr(l0 + nsq);
    double* w2 = rw.ptr(l0 + nsq + nvar);
    const double eps = std::pow(rw(8), 0.25);
    const int method = job == 3 ? 2 : iw(9);
    if (job == 3) {
      // The sign change before and after turns the adding in denjac into a subtraction: -(-user +
      // estimate) = user - estimate. The unit row cancels to zero the same way.
      for (int k = 0; k < nsq; ++k) a_[k] = -a_[k];
    }
    denjac(eps, fpar, a_, fx, ierror, ipar, ipc, iwork, method, liw, lunit, nvar, xr, w1, w2, job);
    if (job == 3) {
      for (int k = 0; k < nsq; ++k) a_[k] = -a_[k];
    }
    if (ierror != 0) return;
  }
  if (job == 3) {
    const int k = largest(nsq, a_);
    // The matrix is stored by columns. With nvar = 3, k = 8 gives row 7 % 3 + 1 = 2 and column 7 /
    // 3 + 1 = 3.
    report_max(lunit, "DENSLV", a_[k - 1], (k - 1) % nvar + 1, (k - 1) / nvar + 1);
    if (iw(1) == -2) {
      recio::write_list(lunit);
      recio::write_list(lunit, "DENSLV - Entire difference matrix:");
      recio::write_list(lunit);
      for (int i = 1; i <= nvar; ++i) {
        for (int j = 1; j <= nvar; ++j) entry_line(lunit, a(i, j), i, j);
        recio::write_list(lunit);
      }
    }
    return;
  }
  int info = 0;
  iw(20) += 1;
  dgefa(a_, nvar, nvar, ipvt, info);
  if (info != 0) {
    recio::write(lunit, "(' DENSLV - Zero pivot, DGEFA returns INFO=',I6)", info);
    ierror = 3;
    return;
  }
  double d[2] = {1.0, 0.0};
  // Job 10 asks for the determinant only, so no work vector is needed. d[0] is the mantissa and
  // carries the sign; the exponent in d[1] is not used.
  dgedi(a_, nvar, nvar, ipvt, d, nullptr, 10);
  det = sign_of(d[0]);
  if (job == 2) return;
  iw(21) += 1;
  dgesl(a_, nvar, nvar, ipvt, wk, 0);
}

// Keeps the matrix as a band block of order nvar-1, border column b and border row c, and solves
// by block elimination. Job 1 relies on b and c as the factoring call left them, so it must be
// given the same ipc, because the two cases store different things there.
void banslv(double& det, PcFx fx, PcDf df, double* fpar, int& ierror, int ipc, int* ipar, int* iwork, int liw, int job,
            int nvar, double* rwork, int lrw, double* xr, double* wk_) {
  Vec1<int> iw(iwork);
  Vec1<double> rw(rwork), wk(wk_);
  const int lunit = iw(8);
  const int neqn = nvar - 1;
  const int ml = ipar[0], mu = ipar[1];
  ierror = 0;
  if (ml < 0 || ml > neqn) {
    ierror = 1;
    recio::write(lunit, "(' BANSLV - Illegal ML=',I6)", ml);
    return;
  }
  if (mu < 0 || mu > neqn) {
    ierror = 1;
    recio::write(lunit, "(' BANSLV - Illegal MU=',I6)", mu);
    return;
  }
  // The extra ml rows hold the fill-in that row exchanges create in dgbfa.
  const int nband = 2 * ml + mu + 1;
  const int l0 = iw(15);
  const int lblock = nband * neqn;
  const int needi = iw(13) + neqn - 1;
  const bool differences = iw(9) != 0 || job == 3;
  // b and c take 2*nvar beyond the block; differences need three more vectors, w1, w2 and xw, in
  // that order.
  const int needr = l0 + lblock + (differences ? 5 : 2) * nvar - 1;
  if (liw < needi || lrw < needr) {
    ierror = 1;
    space_lines(lunit, "BANSLV", needi, liw, needr, lrw);
    return;
  }
  double* a_ = rw.ptr(l0);
  Mat1<double> a(a_, nband);
  Vec1<double> b(rw.ptr(l0 + lblock)), c(rw.ptr(l0 + lblock + nvar));
  int* ipvt = iw.ptr(iw(13));
  auto block_solve = [&](double* v) {
    iw(21) += 1;
    dgbsl(a_, nband, neqn, ml, mu, ipvt, v, 0);
  };

  if (job != 1) {
    const int nstore = lblock + nvar + neqn;  // band block, B and C(1..NEQN)
    std::fill(a_, a_ + nstore, 0.0);
    if (iw(9) == 0) {
      iw(19) += 1;
      df(nvar, fpar, ipar, xr, a_, ierror);
      if (ierror != 0) return;
      c(ipc) = 1.0;
    }
    if (differences) {
      double* w = rw.ptr(l0 + lblock + 2 * nvar);
      const double eps = std::pow(rw(8), 0.25);
      const int method = job == 3 ? 2 : iw(9);
      if (job == 3) {
        for (int k = 0; k < nstore; ++k) a_[k] = -a_[k];
      }
      banjac(eps, b.ptr(), fpar, a_, c.ptr(), fx, ierror, ipar, ipc, iwork, method, liw, lunit, nband, neqn, nvar, xr,
             w + 2 * nvar, w, w + nvar);
      if (job == 3) {
        for (int k = 0; k < nstore; ++k) a_[k] = -a_[k];
      }
      if (ierror != 0) return;
    }
    if (job == 3) {
      const int k = largest(nstore, a_);
      int row, col;
      if (k <= lblock) {
        // Inverse of the band index. With ml = mu = 1, nband is 4, and k = 7 gives column 2, band
        // row 3 and thus row 2 + 3 - 3 = 2, the diagonal.
        col = (k - 1) / nband + 1;
        row = col + ((k - 1) % nband + 1) - ml - mu - 1;
      } else if (k <= lblock + nvar) {
        row = k - lblock;
        col = nvar;
      } else {
        row = nvar;
        col = k - lblock - nvar;
      }
      report_max(lunit, "BANSLV", a_[k - 1], row, col);
      if (iw(1) == -2) {
        recio::write_list(lunit);
        recio::write_list(lunit, "BANSLV - Entire difference matrix:");
        recio::write_list(lunit);
        for (int i = 1; i <= nvar; ++i) {
          for (int j = 1; j <= nvar; ++j) {
            if (j == nvar) {
              entry_line(lunit, b(i), i, j);
            } else if (j - i >= -ml && j - i <= mu) {
              entry_line(lunit, a(ml + mu + 1 + i - j, j), i, j);
            }
          }
          recio::write_list(lunit);
        }
      }
      return;
    }
    // Without this exchange the block could be singular at a limit point although the full matrix
    // is not. Both rows fit: the unit row has only a diagonal entry in the block, and row ipc has
    // no entries outside the band.
    if (ipc != nvar) {
      // The block takes the unit row, C the equation ipc.
      for (int j = std::max(1, ipc - ml); j <= std::min(neqn, ipc + mu); ++j) {
        std::swap(a(ml + mu + 1 + ipc - j, j), c(j));
      }
    }
    int info = 0;
    iw(20) += 1;
    dgbfa(a_, nband, neqn, ml, mu, ipvt, info);
    if (info != 0) {
      recio::write(lunit, "(' BANSLV - Zero pivot, DGBFA returns INFO=',I6,' IPC=',I6)", info, ipc);
      ierror = 3;
      return;
    }
    double d[2] = {1.0, 0.0};
    dgbdi(a_, nband, neqn, ml, mu, ipvt, d);
    det = sign_of(d[0]);
    if (ipc != nvar) {
      // Exchanging two rows flips the sign of the determinant.
      det = -det;
      const double bipc = b(ipc);
      b(ipc) = b(nvar);
      // b(nvar) is kept as the corner element minus 1. After the elimination below, b(nvar) + 1 is
      // the Schur complement of the block, whose sign completes the determinant.
      b(nvar) = bipc - 1.0;
      block_solve(b.ptr());
      for (int i = 1; i <= neqn; ++i) b(nvar) -= c(i) * b(i);
      const double denom = b(nvar) + 1.0;
      if (denom == 0.0) {
        ierror = 3;
        recio::write_list(lunit, "BANSLV - Algorithm fails, DENOM=0.0");
        return;
      }
      if (denom < 0.0) det = -det;
    }
    if (job == 2) return;
  }

  // The unit row gives x(nvar) = wk(nvar) directly, so its share is moved to the right side before
  // the block is solved.
  if (ipc == nvar) {
    for (int i = 1; i <= neqn; ++i) wk(i) -= wk(nvar) * b(i);
    block_solve(wk.ptr());
  } else {
    // The right side must follow the row exchange made when factoring.
    std::swap(wk(ipc), wk(nvar));
    block_solve(wk.ptr());
    for (int i = 1; i <= neqn; ++i) wk(nvar) -= c(i) * wk(i);
    const double t = wk(nvar) / (b(nvar) + 1.0);
    // Running to nvar also yields the last unknown, thanks to the stored minus 1. With b(nvar) = 3
    // and wk(nvar) = 8, t = 8/4 = 2 and wk(nvar) becomes 8 - 2*3 = 2 = t.
    for (int i = 1; i <= nvar; ++i) wk(i) -= t * b(i);
  }
}

}  // namespace pub
