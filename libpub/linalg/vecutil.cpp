/*
 * Loops over strided arrays that find extremes, copy, fill, sum and measure distances, along with
 * a few matrix, rounding-unit and keyword helpers. Four templates carry the repeated work: the
 * public extreme, copy and fill functions fix the element type and, for extremes, pass in the
 * comparison. Vectors with an increment are walked by a running long offset, and the norms without
 * one read consecutive elements. Nothing is allocated and no state is kept between calls, so
 * callers own all arrays and must size them for the increments they pass.
 */
#include "linalg/vecutil.hpp"

#include <cmath>

#include "linalg/blas.hpp"

namespace pub {

namespace {

// 0-based offset of the first visited element (BLAS convention for negative increments).
inline long start(int n, int inc) { return inc < 0 ? static_cast<long>(1 - n) * inc : 0; }

// Both comparisons passed in are strict, so an equal later element does not replace the earlier
// one: for 3, 7, 7 with greater the result is 2. A NaN in first place stays the winner because
// each comparison with it is false; a later NaN is passed over.
template <class T, class Better>
int extreme_pos(int n, const T* x, int incx, Better better) {
  if (n < 1 || incx < 1) return 0;
  int best = 1;
  T v = x[0];
  long ix = incx;
  for (int i = 2; i <= n; ++i, ix += incx) {
    if (better(x[ix], v)) {
      v = x[ix];
      best = i;
    }
  }
  return best;
}

template <class T, class Better>
T extreme_val(int n, const T* x, int incx, Better better) {
  // The 0 for an empty vector looks the same as a real extreme of 0, so callers that must tell
  // them apart check n first.
  if (n < 1 || incx < 1) return T(0);
  T v = x[0];
  long ix = incx;
  for (int i = 2; i <= n; ++i, ix += incx)
    if (better(x[ix], v)) v = x[ix];
  return v;
}

template <class From, class To>
void copy_conv(int n, const From* x, int incx, To* y, int incy) {
  if (n < 1) return;
  // Each side gets its own start, so increments of opposite sign copy in reverse. For n = 3 and an
  // increment of -2, start gives (1-3)*(-2) = 4 and the offsets are 4, 2, 0.
  long ix = start(n, incx), iy = start(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) y[iy] = static_cast<To>(x[ix]);
}

// T is deduced from both s and x, so the value must already have the element type of the array.
template <class T>
void fill(int n, T s, T* x, int incx) {
  if (n < 1) return;
  long ix = start(n, incx);
  for (int i = 0; i < n; ++i, ix += incx) x[ix] = s;
}

const auto greater = [](auto a, auto b) { return a > b; };
const auto less = [](auto a, auto b) { return a < b; };

// The capital of an ASCII lower-case letter; every other character unchanged. Independent of
// the locale and of the BLAS library's own letter comparison.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int indmax(int n, const double* x, int incx) { return extreme_pos(n, x, incx, greater); }
int indmin(int n, const double* x, int incx) { return extreme_pos(n, x, incx, less); }
int idmax(int n, const double* x, int incx) { return extreme_pos(n, x, incx, greater); }
int idmin(int n, const double* x, int incx) { return extreme_pos(n, x, incx, less); }
double dvamax(int n, const double* x, int incx) { return extreme_val(n, x, incx, greater); }
double dvamin(int n, const double* x, int incx) { return extreme_val(n, x, incx, less); }
float vamax(int n, const float* x, int incx) { return extreme_val(n, x, incx, greater); }
float vamin(int n, const float* x, int incx) { return extreme_val(n, x, incx, less); }

void icopy(int n, const int* ix, int incx, int* iy, int incy) { copy_conv(n, ix, incx, iy, incy); }
void idcopy(int n, const int* ix, int incx, double* dy, int incy) { copy_conv(n, ix, incx, dy, incy); }
void sdcopy(int n, const float* sx, int incx, double* dy, int incy) { copy_conv(n, sx, incx, dy, incy); }
void dscopy(int n, const double* dx, int incx, float* sy, int incy) { copy_conv(n, dx, incx, sy, incy); }
void scavec(int n, double s, double* x, int incx) { fill(n, s, x, incx); }
void iinive(int n, int is, int* ix, int incx) { fill(n, is, ix, incx); }
void vfill(int n, double* x, double a) { fill(n, a, x, 1); }

double difno(int n, const double* x, int incx, const double* y, int incy) {
  double s = 0.0;
  if (n < 1) return s;
  long ix = start(n, incx), iy = start(n, incy);
  for (int i = 0; i < n; ++i, ix += incx, iy += incy) {
    const double d = x[ix] - y[iy];
    s += d * d;
  }
  return s;
}

double dsum(int n, const double* x, int incx) {
  double s = 0.0;
  if (n < 1 || incx < 1) return s;
  long ix = 0;
  for (int i = 0; i < n; ++i, ix += incx) s += x[ix];
  return s;
}

double ovnorm(int n, const double* x) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  // With n = 0 this is 0/0 and gives NaN, not 0.
  return std::sqrt(s / n);
}

double wvnorm(int n, const double* x, const double* w) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double q = x[i] / w[i];
    s += q * q;
  }
  return std::sqrt(s / n);
}

double scadif(int n, const double* x, const double* y, double scmin) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    // The floor scmin keeps small reference values from inflating the quotient. It must be
    // positive if some y[i] can be 0, otherwise the division is by zero.
    const double sc = std::fabs(y[i]) > scmin ? std::fabs(y[i]) : scmin;
    const double q = (y[i] - x[i]) / sc;
    s += q * q;
  }
  // The sum is not divided by n, so unlike the root mean squares above the result grows with the
  // length of the vector.
  return std::sqrt(s);
}

void difnor(int n, const double* x, int /*nx*/, const double* y, int /*ny*/, double scmin, double& relrms,
            double& relmax, int& irelmx, double& absrms, double& absmax, int& iabsmx) {
  relrms = relmax = absrms = absmax = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double d = std::fabs(y[i - 1] - x[i - 1]);
    const double s = std::fabs(y[i - 1]) > scmin ? std::fabs(y[i - 1]) : scmin;
    // For x = 1.5, y = 2 and scmin = 1, d is 0.5 and r is 0.25. The relative and absolute maxima
    // are tracked separately and may fall on different positions.
    const double r = d / s;
    absrms += d * d;
    relrms += r * r;
    if (r > relmax) {
      relmax = r;
      irelmx = i;
    }
    if (d > absmax) {
      absmax = d;
      iabsmx = i;
    }
  }
  relrms = std::sqrt(relrms / n);
  absrms = std::sqrt(absrms / n);
}

void diamat(int n, const double* d, double* a, int lda) {
  for (int j = 0; j < n; ++j) {
    // The column is cleared before its diagonal element is set; the reverse order would wipe it
    // out. Rows beyond n, up to lda, are left alone.
    for (int i = 0; i < n; ++i) a[i + static_cast<long>(j) * lda] = 0.0;
    a[j + static_cast<long>(j) * lda] = d[j];
  }
}

void drmmrm(int n, int k, int m, const double* a, const double* b, double* c, int mode) {
  if (n < 1 || m < 1) return;
  const double alpha = mode < 0 ? -1.0 : 1.0;
  // With beta 0, dgemm_ does not read c, so for mode 0 it may be uninitialised on entry; the other
  // modes need it filled.
  const double beta = mode == 0 ? 0.0 : 1.0;
  // BLAS demands a leading dimension of at least 1 even when k is 0, hence the floor on ldb. The
  // matrices are taken as packed, without spare rows.
  const int lda = n, ldb = k > 1 ? k : 1, ldc = n;
  dgemm_("N", "N", &n, &m, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, 1, 1);
}

double dround() {
  double r = 1.0;
  for (int i = 0; i < 53; ++i) r *= 0.5;
  // The loop ends at 2^-53, and doubling gives 2^-52.
  return 2.0 * r;
}

double sround() {
  float r = 1.0f;
  for (int i = 0; i < 24; ++i) r *= 0.5f;
  return static_cast<double>(2.0f * r);
}

bool equsym(int n, std::string_view a, std::string_view b) {
  for (int i = 0; i < n; ++i) {
    // The index is tested against the size before the view is read, so n may exceed either length:
    // "no" and "NO " agree for n = 3.
    const char ca = static_cast<std::size_t>(i) < a.size() ? a[i] : ' ';
    const char cb = static_cast<std::size_t>(i) < b.size() ? b[i] : ' ';
    if (ascii_upper(ca) != ascii_upper(cb)) return false;
  }
  return true;
}

bool olsame(std::string_view ca, std::string_view cb) {
  const int a = static_cast<unsigned char>(ca.empty() ? ' ' : ca[0]);
  const int b = static_cast<unsigned char>(cb.empty() ? ' ' : cb[0]);
  // 'a' is 97 and 97 - 32 = 65 is 'A', so a lower-case ca matches an upper-case cb but not the
  // reverse.
  return a == b || a - 32 == b;
}

}  // namespace pub
