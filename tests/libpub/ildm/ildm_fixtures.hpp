// Matrices with known eigenvalues, products, and a linear source for the eigen and manifold
// routines.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "ildm/eigen.hpp"
#include "linalg/blas.hpp"
#include "linalg/linpac.hpp"
#include "recio/recio.hpp"
#include "testdir.hpp"

namespace ildmtest {

using Mat = std::vector<double>;  // column-major, n x n

inline double& at(Mat& a, int n, int i, int j) { return a[static_cast<std::size_t>((i - 1) + n * (j - 1))]; }
inline double at(const Mat& a, int n, int i, int j) { return a[static_cast<std::size_t>((i - 1) + n * (j - 1))]; }

inline Mat identity(int n) {
  Mat a(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 1; i <= n; ++i) at(a, n, i, i) = 1.0;
  return a;
}

inline Mat multiply(int n, const Mat& a, const Mat& b) {
  Mat c(static_cast<std::size_t>(n * n), 0.0);
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= n; ++i) at(c, n, i, j) += at(a, n, i, k) * at(b, n, k, j);
  return c;
}

inline Mat inverse(int n, Mat a) {
  std::vector<double> work(static_cast<std::size_t>(n));
  std::vector<int> ip(static_cast<std::size_t>(n));
  int info = 0;
  pub::dgeinv(n, a.data(), work.data(), ip.data(), info);
  EXPECT_EQ(info, 0);
  return a;
}

// A random matrix with entries in (-1, 1) plus shift on the diagonal.
inline Mat random_matrix(int n, unsigned seed, double shift = 0.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Mat a(static_cast<std::size_t>(n * n));
  for (double& v : a) v = u(gen);
  for (int i = 1; i <= n; ++i) at(a, n, i, i) += shift;
  return a;
}

// s * b * s^-1 for a block-diagonal b, with a fixed well-conditioned similarity s.
inline Mat similar(int n, const Mat& b, unsigned seed = 7) {
  const Mat s = random_matrix(n, seed, 3.0);
  return multiply(n, multiply(n, s, b), inverse(n, s));
}

// Largest |entry| of a.
inline double maxabs(const Mat& a) {
  double m = 0.0;
  for (double v : a) m = std::max(m, std::fabs(v));
  return m;
}

// The lines of a file.
inline std::vector<std::string> lines(const std::string& path) {
  std::vector<std::string> out;
  std::string text = testsupport::slurp(path), l;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(l);
      l.clear();
    } else {
      l += c;
    }
  }
  if (!l.empty()) out.push_back(l);
  return out;
}

// Linear source f = A*y with A (n x n) in rpar.
inline void linear_source(int n, double, const double* y, double* f, const double* rpar, const int*, int& ifail) {
  ifail = 0;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += rpar[i + n * j] * y[j];
    f[i] = s;
  }
}

// Workspace of the driver and of the basis routines.
struct Work {
  std::vector<double> work;
  std::vector<int> iwork;
  std::vector<pub::Logical> bwork;
  explicit Work(int n)
      : work(static_cast<std::size_t>(20 * n * n + 100)), iwork(2000), bwork(static_cast<std::size_t>(n + 1)) {}
  int lwork() const { return static_cast<int>(work.size()); }
};

}  // namespace ildmtest
