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
#include "linalg/linpack.hpp"
#include "linalg/views.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// Status for a structure that linsol does not serve: positive for every value, so that
// callers testing ifail > 0 never take it for a success.
int unknown_type(int type) {
  if (type > 0) return type;
  return type == INT_MIN ? INT_MAX : -type;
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
  (void)lrw;
  (void)rw;
  (void)leniw;
  (void)iwork;
  (void)la;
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
      if (factorise) {
        dgbfa(a, lda, n, ml, mu, ipvt, ifail);
        if (ifail > 0) return;
      }
      dgbsl(a, lda, n, ml, mu, ipvt, b, 0);
      return;
    }
    case 2: {
      const int nb = matdes[2], nblk = matdes[3];
      if (factorise) {
        dgtfa(nblk, nb, a, ifail);
        if (ifail > 0) return;
      }
      dgtsl(nblk, nb, a, b);
      return;
    }
    case 5: {
      maxit = 500;
      if (matdes[8] != 0) break;  // the preconditioned iteration is not served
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
