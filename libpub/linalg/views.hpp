// Small 1-based views over caller-owned arrays, so formulas read as written.
#pragma once

#include <cstddef>

namespace pub {

// Vector view: v(1) .. v(n) over p[0] .. p[n-1].
template <class T>
class Vec1 {
 public:
  Vec1() = default;
  explicit Vec1(T* p) : p_(p) {}
  T& operator()(std::ptrdiff_t i) const { return p_[i - 1]; }
  T* ptr(std::ptrdiff_t i = 1) const { return p_ + (i - 1); }

 private:
  T* p_ = nullptr;
};

// Column-major matrix view with leading dimension ld: a(i, j), 1-based.
template <class T>
class Mat1 {
 public:
  Mat1() = default;
  Mat1(T* p, std::ptrdiff_t ld) : p_(p), ld_(ld) {}
  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const { return p_[(i - 1) + (j - 1) * ld_]; }
  T* ptr(std::ptrdiff_t i, std::ptrdiff_t j) const { return &(*this)(i, j); }
  std::ptrdiff_t ld() const { return ld_; }

 private:
  T* p_ = nullptr;
  std::ptrdiff_t ld_ = 0;
};

// Column-major 3-index view a(i, j, k) with extents n1, n2 for the first two.
template <class T>
class Arr3 {
 public:
  Arr3() = default;
  Arr3(T* p, std::ptrdiff_t n1, std::ptrdiff_t n2) : p_(p), n1_(n1), n2_(n2) {}
  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t k) const {
    return p_[(i - 1) + n1_ * ((j - 1) + n2_ * (k - 1))];
  }
  T* ptr(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t k) const { return &(*this)(i, j, k); }

 private:
  T* p_ = nullptr;
  std::ptrdiff_t n1_ = 0, n2_ = 0;
};

// Column-major 4-index view a(i, j, k, l).
template <class T>
class Arr4 {
 public:
  Arr4() = default;
  Arr4(T* p, std::ptrdiff_t n1, std::ptrdiff_t n2, std::ptrdiff_t n3) : p_(p), n1_(n1), n2_(n2), n3_(n3) {}
  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t k, std::ptrdiff_t l) const {
    return p_[(i - 1) + n1_ * ((j - 1) + n2_ * ((k - 1) + n3_ * (l - 1)))];
  }
  T* ptr(std::ptrdiff_t i, std::ptrdiff_t j, std::ptrdiff_t k, std::ptrdiff_t l) const {
    return &(*this)(i, j, k, l);
  }

 private:
  T* p_ = nullptr;
  std::ptrdiff_t n1_ = 0, n2_ = 0, n3_ = 0;
};

}  // namespace pub
