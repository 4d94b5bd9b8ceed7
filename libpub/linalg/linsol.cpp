// Linear-system entry, matrix norms and the diagnostic dump.
#include "linalg/linsol.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "linalg/block_tridiag.hpp"
#include "linalg/cyclic.hpp"
#include "linalg/grid5.hpp"
#include "linalg/grid9.hpp"
#include "linalg/iterate.hpp"
#include "linalg/linpac.hpp"
#include "linalg/precond.hpp"
#include "linalg/spread.hpp"
#include "linalg/views.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

IterativeState& iterative_state() {
  static IterativeState state;
  return state;
}

namespace {

// Status for a structure that linsol does not serve: positive for every value, so that
// callers testing ifail > 0 never take it for a success.
int unknown_type(int type) {
  if (type > 0) return type;
  return type == INT_MIN ? INT_MAX : -type;
}

// Block-tridiagonal matrices whose work, NB^3 * NBLK, pays for eliminating from both ends side by
// side: below it a hand-off between threads costs what the second thread saves.
constexpr double kBothEndsWork = 1.0e6;

// The block row where a block-tridiagonal factorisation from both ends meets (the last row
// eliminated downwards), 0 for the elimination from the first row: from both ends when the
// program offers a second thread and the matrix is large enough.
int both_ends_split(int nblk, int nb) {
  if (nblk < 5 || spread_threads() < 2) return 0;
  if (static_cast<double>(nb) * nb * nb * nblk < kBothEndsWork) return 0;
  return (nblk - 1) / 2;
}

// Status of an iterative structure whose sizes do not fit the arrays described.
constexpr int kBadSizes = 9;
// Status of the preconditioned iteration asked for an unknown preconditioner kind.
constexpr int kUnknownPreconditioner = 8;

long long words(int nb) { return static_cast<long long>(nb) * nb; }

// Points of a grid of nd2 lines of nd1 points; 0 when the count is not a positive int.
int grid_points(int nd1, int nd2) {
  const long long np = static_cast<long long>(nd1) * nd2;
  return np > 0 && np <= INT_MAX ? static_cast<int>(np) : 0;
}

// Five-point block grid: line relaxation, factorising with flag 1, reusing the factors with 3.
void grid5(bool factorise, const int* matdes, int n, double satol, double srtol, int maxit, double* x, double* w,
           int la, double* a, double* b, int& ifail) {
  const int nb = matdes[2], l = matdes[3], m = matdes[4];
  const int mm1 = std::max(m - 1, 1);
  if (nb < 1 || l < 2 || m < 1 || static_cast<long long>(nb) * l * m != n ||
      la < words(nb) * (3LL * l * m + 2LL * l * mm1)) {
    ifail = kBadSizes;
    return;
  }
  const std::size_t line = static_cast<std::size_t>(words(nb) * l);
  double* s = a;
  double* d = s + line * static_cast<std::size_t>(m - 1);
  double* u = d + 3 * line * static_cast<std::size_t>(m);
  dpitsl(n, nb, l, m, mm1, s, d, u, b, x, w, srtol, satol, maxit, factorise ? 1 : 3, ifail);
}

// Nine-point block grid: incomplete factorisation and splitting iteration.
void grid9(bool factorise, const int* matdes, int n, double satol, double srtol, int maxit, double* x, double* w,
           int la, double* a, double* b, int& ifail) {
  const int nb = matdes[2], nx = matdes[3];
  const Grid9 g(nb, nx, grid_points(nx, matdes[4]));
  if (!g.valid() || static_cast<long long>(nb) * g.np != n || la < g.blocks() * words(nb)) {
    ifail = kBadSizes;
    return;
  }
  nlusl(n, nb, nx, g.np, a, b, x, w, srtol, satol, maxit, factorise ? 1 : 3, ifail);
}

// The preconditioned iteration for the nine-point grid (type 4) and the cyclic matrix (type 5);
// the preconditioner is built in RW by a factorising call, its length kept in MATDES(10).
void preconditioned(bool factorise, int type, int* matdes, int n, double srtol, int& maxit, double* x, double* w,
                    int lrw, double* rw, int* ipvt, int& la, double* a, double* b, int& ifail) {
  const int kprec = matdes[8], nb = matdes[2], nd1 = matdes[3];
  const Grid9 g(nb, nd1, grid_points(nd1, matdes[4]));
  const bool sizes_ok =
      type == 4 ? g.valid() && static_cast<long long>(nb) * g.np == n && la >= g.blocks() * words(nb)
                : nb >= 1 && nd1 >= 3 && static_cast<long long>(nb) * nd1 == n && la >= words(nb) * (3LL * nd1 + 6);
  if (!sizes_ok || (!factorise && matdes[9] < 0)) {
    ifail = kBadSizes;
    return;
  }
  int start = 0;
  if (factorise) {
    if (type == 4) {
      dnprei(kprec, nb, nd1, g.np, n, la, a, lrw, start, rw, ipvt, ifail);
    } else {
      dtprei(kprec, nb, nd1, n, static_cast<int>(3 * words(nb) * nd1), a, lrw, start, rw, ipvt, ifail);
    }
    if (ifail != 0) recio::write_list(units::kListing, " PPP IFAIL", ifail);
    matdes[9] = start;
  } else {
    start = matdes[9];
  }
  // Without a preconditioner the iteration would run on stale work space and could report
  // a wrong vector as a solution.
  if (kprec < 1 || kprec > (type == 4 ? 5 : 4)) {
    ifail = kUnknownPreconditioner;
    return;
  }
  const int lp = type == 4 ? la : static_cast<int>(3 * words(nb) * nd1);
  if (type == 5) la = static_cast<int>(words(nb) * (3LL * nd1 + 6));
  IterativeState& st = iterative_state();
  double tol = srtol, del = 0.0, solq = 0.0, cor = 0.0;
  int lrwmin = 0, ierr = 0;
  double* own = start <= lrw ? rw + start : rw;  // the iteration's space lies after the preconditioner
  itsol2(0, n, maxit, tol, st.wgt, type == 4 ? nmulti : cmulti, type == 4 ? npreco : tpreco, la, a, matdes, x, w, b,
         st.iopt, lrw - start, own, lrwmin, st.liw, &st.iw, st.liwmin[0], n, ipvt, lp, rw, del, solq, cor, ierr);
  ifail = -ierr;
  if (ifail <= 0) std::copy(x, x + n, b);
}

// Accumulates |v| into a norm of the given kind; row sums are closed by end_row.
class NormAcc {
 public:
  explicit NormAcc(int kind) : kind_(kind) {}
  void add(double v) {
    const double av = std::fabs(v);
    if (kind_ == 2) {
      norm_ = std::max(norm_, av);
    } else if (kind_ == 3) {
      row_ += av;
    } else {
      norm_ += v * v;
    }
  }
  void end_row() {
    if (kind_ == 3) {
      norm_ = std::max(norm_, row_);
      row_ = 0.0;
    }
  }
  double result() const { return kind_ == 2 || kind_ == 3 ? norm_ : std::sqrt(norm_); }

 private:
  int kind_;
  double norm_ = 0.0;
  double row_ = 0.0;
};

// One unformatted sequential record: length marker, payload, length marker.
void put_record(std::ofstream& out, const std::vector<char>& payload) {
  const std::int32_t len = static_cast<std::int32_t>(payload.size());
  out.write(reinterpret_cast<const char*>(&len), sizeof len);
  out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
  out.write(reinterpret_cast<const char*>(&len), sizeof len);
}

template <class T>
void append(std::vector<char>& rec, const T* p, int n) {
  if (n <= 0) return;
  const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(n);
  const std::size_t at = rec.size();
  rec.resize(at + bytes);
  std::memcpy(rec.data() + at, p, bytes);
}

template <class T>
std::vector<char> record_of(const T* p, int n) {
  std::vector<char> rec;
  append(rec, p, n);
  return rec;
}

}  // namespace

void linsol(int mode, int* matdes, int n, double satol, double srtol, int& maxit, double* x, double* w, int lrw,
            double* rw, int leniw, int* iwork, int* ipvt, int& la, double* a, double* b, int& ifail) {
  (void)leniw;
  (void)iwork;
  ifail = 0;
  const int type = matdes[0];
  const bool factorise = mode != 1 && mode != 2;
  switch (type) {
    case 0:
      if (factorise) {
        lingl(n, a, ipvt, b, ifail);
      } else {
        subst(n, a, ipvt, b);
      }
      return;
    case 1: {
      const int ml = matdes[2], mu = matdes[3], lda = matdes[4];
      // The integrators' bands are small (their columns shorter than a BLAS call pays for):
      // LINPACK's band routines with their vector operations as loops.
      if (factorise) {
        dgbfa_loops(a, lda, n, ml, mu, ipvt, ifail);
        if (ifail > 0) return;
      }
      dgbsl_loops(a, lda, n, ml, mu, ipvt, b, 0);
      return;
    }
    case 2: {
      // MATDES(10): where the factorisation from both ends met, 0 when it went from the first row.
      const int nb = matdes[2], nblk = matdes[3];
      if (factorise) {
        matdes[9] = both_ends_split(nblk, nb);
        if (matdes[9] > 0) {
          dgtfa_both_ends(nblk, nb, matdes[9], a, ifail, ipvt);
        } else {
          dgtfa(nblk, nb, a, ifail, ipvt);
        }
        if (ifail > 0) return;
      }
      if (matdes[9] > 0) {
        dgtsl_both_ends(nblk, nb, matdes[9], a, b, ipvt);
      } else {
        dgtsl(nblk, nb, a, b, ipvt);
      }
      return;
    }
    case 3:
      grid5(factorise, matdes, n, satol, srtol, maxit, x, w, la, a, b, ifail);
      return;
    case 4:
      maxit = factorise ? 50 : 100;
      if (matdes[8] != 0) {
        preconditioned(factorise, 4, matdes, n, srtol, maxit, x, w, lrw, rw, ipvt, la, a, b, ifail);
      } else {
        grid9(factorise, matdes, n, satol, srtol, maxit, x, w, la, a, b, ifail);
      }
      return;
    case 5: {
      maxit = 500;
      if (matdes[8] != 0) {
        preconditioned(factorise, 5, matdes, n, srtol, maxit, x, w, lrw, rw, ipvt, la, a, b, ifail);
        return;
      }
      const int nb = matdes[2], nblk = matdes[3];
      const int flag = factorise ? 1 : (mode == 1 ? 3 : 4);
      const std::size_t off = 3 * static_cast<std::size_t>(std::max(nb, 0)) *
                              static_cast<std::size_t>(std::max(nb, 0)) * static_cast<std::size_t>(std::max(nblk, 0));
      dcitsl(n, nb, nblk, a, a + off, b, x, w, srtol, satol, maxit, flag, ifail);
      return;
    }
    default:
      break;
  }
  ifail = unknown_type(type);
}

void ddnorm(int lda, int ncol, const double* a_, double& anorm, int kind) {
  anorm = 0.0;
  NormAcc acc(kind);
  Mat1<const double> a(a_, lda);
  for (int i = 1; i <= lda; ++i) {
    for (int j = 1; j <= ncol; ++j) acc.add(a(i, j));
    acc.end_row();
  }
  anorm = acc.result();
}

void dbnorm(int n, int ldb, int ml, int mu, const double* a_, double& anorm, int kind) {
  anorm = 0.0;
  NormAcc acc(kind);
  Mat1<const double> a(a_, ldb);
  for (int i = 1; i <= n; ++i) {
    const int j0 = std::max(1, i - ml), j1 = std::min(n, i + mu);
    for (int j = j0; j <= j1; ++j) {
      const int r = i - j + mu + 1;
      if (r >= 1 && r <= ldb) acc.add(a(r, j));
    }
    acc.end_row();
  }
  anorm = acc.result();
}

void dtnorm(int nblk, int nb, const double* a_, double& anorm, int kind) {
  anorm = 0.0;
  NormAcc acc(kind);
  Arr4<const double> a(a_, nb, nb, nblk);
  for (int k = 1; k <= nblk; ++k) {
    for (int r = 1; r <= nb; ++r) {
      if (k >= 2) {
        for (int c = 1; c <= nb; ++c) acc.add(a(r, c, k, 1));
      }
      for (int c = 1; c <= nb; ++c) acc.add(a(r, c, k, 2));
      if (k <= nblk - 1) {
        for (int c = 1; c <= nb; ++c) acc.add(a(r, c, k, 3));
      }
      acc.end_row();
    }
  }
  anorm = acc.result();
}

void matnor(int kind, const int* matdes, int n, int la, const double* a, double& anorm, int& ifail) {
  (void)la;
  anorm = 0.0;
  const int type = matdes[0];
  switch (type) {
    case 0:
      ddnorm(n, n, a, anorm, kind);
      return;
    case 1: {
      const int ml = matdes[2], mu = matdes[3];
      dbnorm(n, ml + mu + 1, ml, mu, a, anorm, kind);
      return;
    }
    case 2:
      dtnorm(matdes[3], matdes[2], a, anorm, kind);
      return;
    default:
      ifail = unknown_type(type);
  }
}

void errlin(int idump, int iunit, const int* matdes, int n, double satol, double srtol, int maxit, const double* x,
            const double* w, const int* ipvt, int la, const double* a, const double* b, int ifail) {
  (void)ipvt;
  (void)ifail;
  if (idump != 1) return;
  if (recio::is_open(iunit)) recio::flush(iunit);
  std::ofstream out(recio::unit_file(iunit), std::ios::binary | std::ios::app);
  put_record(out, record_of(matdes, kMatdesLen));
  const int sizes[2] = {n, la};
  put_record(out, record_of(sizes, 2));
  std::vector<char> tol;
  const double tols[2] = {satol, srtol};
  const int lens[2] = {maxit, la};
  append(tol, tols, 2);
  append(tol, lens, 2);
  put_record(out, tol);
  put_record(out, record_of(a, la));
  put_record(out, record_of(x, n));
  put_record(out, record_of(w, n));
  put_record(out, record_of(b, n));
}

}  // namespace pub
