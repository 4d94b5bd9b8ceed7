// Block products.
#include "linalg/block_products.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "linalg/blas.hpp"
#include "linalg/blas_buffer.hpp"
#include "linalg/target_copies.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

constexpr int kOne = 1;

// Work space for one product: on the stack up to the size of a 64 x 64 block.
class Scratch {
 public:
  explicit Scratch(std::size_t n) {
    if (n > stack_.size()) heap_.resize(n);
    p_ = heap_.empty() ? stack_.data() : heap_.data();
  }
  double* data() { return p_; }

 private:
  std::array<double, 4096> stack_;
  std::vector<double> heap_;
  double* p_;
};

bool overlaps(const double* p, std::size_t np, const double* q, std::size_t nq) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const auto b = reinterpret_cast<std::uintptr_t>(q);
  return a < b + nq * sizeof(double) && b < a + np * sizeof(double);
}

// y := p (flag 0), y + p (flag > 0) or y - p (flag < 0).
void store(int n, const double* p, double* y, int flag) {
  if (flag == 0) {
    for (int i = 0; i < n; ++i) y[i] = p[i];
  } else if (flag > 0) {
    for (int i = 0; i < n; ++i) y[i] += p[i];
  } else {
    for (int i = 0; i < n; ++i) y[i] -= p[i];
  }
}

void gemv(int n, const double* a, const double* x, double* y) {
  const double one = 1.0, zero = 0.0;
  dgemv_("N", &n, &n, &one, a, &n, x, &kOne, &zero, y, &kOne, 1);
}

// The block-tridiagonal elimination from both ends forms products on two threads at once.
void gemm(int n, const double* a, const double* b, double* c) {
  const double one = 1.0, zero = 0.0;
  const BlasTurn turn;
  dgemm_("N", "N", &n, &n, &n, &one, a, &n, b, &n, &zero, c, &n, 1, 1);
}

// Products of small blocks without a library call: column i of P = A * B is the sum over j of
// A's column j times B(j, i), j in order (no fused multiply-add: the same values on every
// processor). A column of N >= 4 rows goes in vectors of four rows, the last one ending at row
// N (overlapping the one before: its rows get the same values twice).
typedef double V4 __attribute__((vector_size(32), aligned(8), may_alias));
constexpr int kLanes = 4;
constexpr int kSmallOrder = 32;  // largest order multiplied here; OpenBLAS above

// Start of vector v of a column of n rows (NV vectors).
template <int NV>
__attribute__((always_inline)) inline int vec_row(int v, int n) {
  return v == NV - 1 ? n - kLanes : v * kLanes;
}

// y := p (flag 0), y + p (flag > 0) or y - p (flag < 0) for p = A * x, A n x n with NV vectors
// per column; x and A are read before y is written.
template <int NV>
__attribute__((always_inline)) inline void small_mv(int n, const double* a, const double* x, double* y, int flag) {
  V4 acc[NV];
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) {
    const double x0 = x[0];
    acc[v] = *reinterpret_cast<const V4*>(a + vec_row<NV>(v, n)) * V4{x0, x0, x0, x0};
  }
  for (int j = 1; j < n; ++j) {
    const double* col = a + static_cast<std::ptrdiff_t>(j) * n;
    const V4 xj = {x[j], x[j], x[j], x[j]};
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) acc[v] += *reinterpret_cast<const V4*>(col + vec_row<NV>(v, n)) * xj;
  }
  V4 out[NV];
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) {
    const V4 old = *reinterpret_cast<const V4*>(y + vec_row<NV>(v, n));
    out[v] = flag == 0 ? acc[v] : flag > 0 ? old + acc[v] : old - acc[v];
  }
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) *reinterpret_cast<V4*>(y + vec_row<NV>(v, n)) = out[v];
}

// small_mv with its vector count taken from n.
__attribute__((always_inline)) inline void small_mv_any(int n, const double* a, const double* x, double* y, int flag) {
  switch ((n + kLanes - 1) / kLanes) {
    case 1: small_mv<1>(n, a, x, y, flag); break;
    case 2: small_mv<2>(n, a, x, y, flag); break;
    case 3: small_mv<3>(n, a, x, y, flag); break;
    case 4: small_mv<4>(n, a, x, y, flag); break;
    case 5: small_mv<5>(n, a, x, y, flag); break;
    case 6: small_mv<6>(n, a, x, y, flag); break;
    case 7: small_mv<7>(n, a, x, y, flag); break;
    default: small_mv<8>(n, a, x, y, flag); break;
  }
}

// y := p, y + p or y - p for p = A * x, 4 <= n <= kSmallOrder.
RF_AVX2_COPY void small_gemv(int n, const double* a, const double* x, double* y, int flag) {
  small_mv_any(n, a, x, y, flag);
}

// C := P, C + P or C - P for P = A * B column by column; C overlaps neither A nor B.
RF_AVX2_COPY void small_gemm(int n, const double* a, const double* b, double* c, int flag) {
  for (int i = 0; i < n; ++i) {
    const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(i) * n;
    small_mv_any(n, a, b + off, c + off, flag);
  }
}

bool small(int n) { return n >= kLanes && n <= kSmallOrder; }

int sign_of(int flag) { return flag < 0 ? -1 : 1; }

void zero(std::size_t n, double* y) {
  for (std::size_t i = 0; i < n; ++i) y[i] = 0.0;
}

std::size_t sz(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// Block k (1-based) of layer t of a block-tridiagonal array T(NB,NB,NBLK,3).
const double* tblk(const double* t, int nb, int nblk, int k, int layer) {
  return t + sz(nb) * sz(nb) * (sz(k - 1) + sz(nblk) * sz(layer - 1));
}

// Sizes the grid products serve: the inner tridiagonal products need L >= 3, and the
// couplings run over the M-1 gaps between lines.
bool grid_sizes_ok(int l, int m, int mm1) { return m >= 2 && l >= 3 && mm1 == m - 1; }

}  // namespace

void dgqmmv(int n, const double* a, const double* x, double* y, int flag) {
  if (n <= 0) return;
  if (small(n)) {
    small_gemv(n, a, x, y, flag);
    return;
  }
  const std::size_t nn = sz(n);
  if (flag == 0 && !overlaps(y, nn, x, nn) && !overlaps(y, nn, a, nn * nn)) {
    gemv(n, a, x, y);
    return;
  }
  Scratch p(nn);
  gemv(n, a, x, p.data());
  store(n, p.data(), y, flag);
}

void dtqmmv(int n, const double* a, const double* x, double* y, int flag) {
  for (int i = 0; i < n; ++i) {
    const double* col = a + sz(i) * sz(n);
    double t = flag != 0 ? y[i] : 0.0;
    if (flag < 0) {
      for (int j = 0; j < n; ++j) t -= col[j] * x[j];
    } else {
      for (int j = 0; j < n; ++j) t += col[j] * x[j];
    }
    y[i] = t;
  }
}

void dgqmmm(int n, const double* a, const double* b, double* c, int flag) {
  if (n <= 0) return;
  const std::size_t nn = sz(n) * sz(n);
  const bool apart = !overlaps(c, nn, a, nn) && !overlaps(c, nn, b, nn);
  if (small(n) && apart) {
    small_gemm(n, a, b, c, flag);
    return;
  }
  if (flag == 0 && apart) {
    gemm(n, a, b, c);
    return;
  }
  Scratch p(nn);
  if (small(n)) {
    small_gemm(n, a, b, p.data(), 0);
  } else {
    gemm(n, a, b, p.data());
  }
  const int len = static_cast<int>(nn);
  store(len, p.data(), c, flag);
}

void dgqmeq(int n, const double* a, double* b) {
  if (n <= 0) return;
  const int len = n * n;
  dcopy_(&len, a, &kOne, b, &kOne);
}

void qmatpo(int n, double* a, int lda) {
  if (lda < n) {
    recio::write_list(units::kListing, "QMATPO: LEADING DIMENSION", lda, "LESS THAN ORDER", n);
    recio::stop(recio::kExitFault);
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i <= j; ++i) {
      const double t = a[i + sz(j) * sz(lda)];
      a[i + sz(j) * sz(lda)] = a[j + sz(i) * sz(lda)];
      a[j + sz(i) * sz(lda)] = t;
    }
  }
}

void monmul(int nb, int nblk, const double* c, const double* v, double* y, int flag) {
  if (flag == 0) zero(sz(nb) * sz(nblk), y);
  const int s = sign_of(flag);
  for (int k = 0; k < nblk; ++k) {
    dgqmmv(nb, c + sz(k) * sz(nb) * sz(nb), v + sz(k) * sz(nb), y + sz(k) * sz(nb), s);
  }
}

namespace {

// y := y + s*op(T)*v (flag 0: y zeroed first; s the sign of flag) for a block-tridiagonal op(T),
// row by row and in each row the lower, diagonal and upper band: block(k, d) is the block that
// op(T) holds at (k, k+d), applied to v's block k+d by kernel. NBLK < 3 sets flag := -1.
template <class Block, class Kernel>
void tridiagonal_product(int nb, int nblk, const double* v, double* y, int& flag, Block block, Kernel kernel) {
  if (nblk < 3) {
    flag = -1;
    return;
  }
  if (flag == 0) zero(sz(nb) * sz(nblk), y);
  const int s = sign_of(flag);
  for (int k = 1; k <= nblk; ++k) {
    for (int d = -1; d <= 1; ++d) {
      if (k + d < 1 || k + d > nblk) continue;
      kernel(nb, block(k, d), v + sz(k + d - 1) * sz(nb), y + sz(k - 1) * sz(nb), s);
    }
  }
}

}  // namespace

void trimul(int nb, int nblk, const double* t, const double* v, double* y, int& flag) {
  // Block (k, k+d) of T is block k of layer 2+d.
  auto block = [&](int k, int d) { return tblk(t, nb, nblk, k, 2 + d); };
  tridiagonal_product(nb, nblk, v, y, flag, block, dgqmmv);
}

void dttmul(int nb, int nblk, const double* t, const double* v, double* y, int& flag) {
  // Block (k, k+d) of T' is the transpose of block (k+d, k) of T: block k+d of layer 2-d.
  auto block = [&](int k, int d) { return tblk(t, nb, nblk, k + d, 2 - d); };
  tridiagonal_product(nb, nblk, v, y, flag, block, dtqmmv);
}

void penmul(int nb, int l, int m, int mm1, const double* s, const double* d, const double* u, const double* v,
            double* y, int& flag) {
  if (!grid_sizes_ok(l, m, mm1)) {
    flag = -1;
    return;
  }
  if (flag == 0) zero(sz(nb) * sz(l) * sz(m), y);
  const int sg = sign_of(flag);
  const std::size_t line = sz(nb) * sz(l);          // one line of a vector
  const std::size_t cpl = sz(nb) * sz(nb) * sz(l);  // one line of couplings
  for (int k = 0; k < m; ++k) {
    int f = sg;
    trimul(nb, l, d + 3 * cpl * sz(k), v + line * sz(k), y + line * sz(k), f);
  }
  for (int k = 0; k < mm1; ++k) monmul(nb, l, s + cpl * sz(k), v + line * sz(k), y + line * sz(k + 1), sg);
  for (int k = 0; k < mm1; ++k) monmul(nb, l, u + cpl * sz(k), v + line * sz(k + 1), y + line * sz(k), sg);
}

namespace {

using LineProduct = void (*)(int, int, const double*, const double*, double*, int&);

// y := y ± (D_k v_k on each line k, L_k v_k into line k+1, U_k v_{k+1} into line k), the
// tridiagonal coupling blocks applied line by line through `prod`.
void grid_lines(int nb, int l, int m, int mm1, const double* diag, const double* below, const double* above,
                const double* v, double* y, int& flag, LineProduct prod) {
  if (!grid_sizes_ok(l, m, mm1)) {
    flag = -1;
    return;
  }
  if (flag == 0) zero(sz(nb) * sz(l) * sz(m), y);
  const int sg = sign_of(flag);
  const std::size_t line = sz(nb) * sz(l);
  const std::size_t tri = 3 * sz(nb) * sz(nb) * sz(l);
  for (int k = 0; k < m; ++k) {
    int f = sg;
    prod(nb, l, diag + tri * sz(k), v + line * sz(k), y + line * sz(k), f);
  }
  for (int k = 0; k < mm1; ++k) {
    int f = sg;
    prod(nb, l, below + tri * sz(k), v + line * sz(k), y + line * sz(k + 1), f);
  }
  for (int k = 0; k < mm1; ++k) {
    int f = sg;
    prod(nb, l, above + tri * sz(k), v + line * sz(k + 1), y + line * sz(k), f);
  }
}

}  // namespace

void dnmmul(int nb, int l, int m, int mm1, const double* a, const double* b, const double* c, const double* v,
            double* y, int& flag) {
  grid_lines(nb, l, m, mm1, b, a, c, v, y, flag, trimul);
}

// The transpose: the roles of the lower and upper coupling lines change.
void dntmul(int nb, int l, int m, int mm1, const double* a, const double* b, const double* c, const double* v,
            double* y, int& flag) {
  grid_lines(nb, l, m, mm1, b, c, a, v, y, flag, dttmul);
}

}  // namespace pub
