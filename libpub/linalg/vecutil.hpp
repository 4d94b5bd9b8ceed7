// Small vector and matrix utilities: extremes, copies between element types, fills,
// sums, difference norms, rounding units, a diagonal matrix, a matrix product and a
// case-insensitive keyword comparison.
//
// Vectors are 1-based in the sense of the BLAS: with increment INC the N visited
// elements are X(1), X(1+INC), ... For the copies, fills, `iinive` and `difno` a negative
// increment visits the same positions in reverse order (start at (1-N)*INC+1). The
// extreme-value routines and `dsum` need INC >= 1; with a smaller INC they return 0.
// Integer results are 1-based positions in the visited sequence, 0 for an empty one.
#pragma once

#include <string_view>

namespace pub {

// Position of the largest element (first on ties); 0 when n < 1.
int indmax(int n, const double* x, int incx);
// Position of the smallest element (first on ties); 0 when n < 1.
int indmin(int n, const double* x, int incx);
// Same as indmax.
int idmax(int n, const double* x, int incx);
// Same as indmin.
int idmin(int n, const double* x, int incx);
// Largest value; 0.0 when n < 1.
double dvamax(int n, const double* x, int incx);
// Smallest value; 0.0 when n < 1.
double dvamin(int n, const double* x, int incx);
// Largest single-precision value (compared in single precision); 0.0 when n < 1.
float vamax(int n, const float* x, int incx);
// Smallest single-precision value (compared in single precision); 0.0 when n < 1.
float vamin(int n, const float* x, int incx);

// iy := ix (integers).
void icopy(int n, const int* ix, int incx, int* iy, int incy);
// dy := ix converted to double.
void idcopy(int n, const int* ix, int incx, double* dy, int incy);
// dy := sx converted to double.
void sdcopy(int n, const float* sx, int incx, double* dy, int incy);
// sy := dx rounded to single precision.
void dscopy(int n, const double* dx, int incx, float* sy, int incy);
// Every visited x := s.
void scavec(int n, double s, double* x, int incx);
// Every visited ix := is.
void iinive(int n, int is, int* ix, int incx);
// x(1..n) := a.
void vfill(int n, double* x, double a);

// Squared distance: sum of (x_i - y_i)^2 (no root); 0.0 when n < 1.
double difno(int n, const double* x, int incx, const double* y, int incy);
// Sum of the visited elements; 0.0 when n < 1.
double dsum(int n, const double* x, int incx);
// Root mean square sqrt(sum x_i^2 / n); needs n >= 1.
double ovnorm(int n, const double* x);
// Weighted root mean square sqrt(sum (x_i/w_i)^2 / n); needs n >= 1.
double wvnorm(int n, const double* x, const double* w);
// sqrt(sum ((y_i - x_i)/s_i)^2), s_i = |y_i| if |y_i| > scmin else scmin; 0.0 when n < 1.
double scadif(int n, const double* x, const double* y, double scmin);
// Relative and absolute rms and maximum differences of x against the reference y, with the
// positions of the maxima (left unchanged when no difference exceeds 0); nx, ny are not read.
void difnor(int n, const double* x, int nx, const double* y, int ny, double scmin, double& relrms, double& relmax,
            int& irelmx, double& absrms, double& absmax, int& iabsmx);

// a(1..n, 1..n) := diag(d), leading dimension lda.
void diamat(int n, const double* d, double* a, int lda);
// c := a*b (mode 0), c - a*b (mode < 0), c + a*b (mode > 0); a n-by-k, b k-by-m, c n-by-m.
void drmmrm(int n, int k, int m, const double* a, const double* b, double* c, int mode);

// Rounding unit of double precision, 2^-52.
double dround();
// Rounding unit of single precision, 2^-23.
double sround();

// True when the first n characters of a and b agree with the case of the ASCII letters ignored;
// every other character must be identical (true for n <= 0).
// Positions past the end of a view count as blanks.
bool equsym(int n, std::string_view a, std::string_view b);
// True when the first characters are equal or a's code minus 32 equals b's (one direction only).
bool olsame(std::string_view ca, std::string_view cb);

}  // namespace pub
