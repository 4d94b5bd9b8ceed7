#include "linalg/blas_buffer.hpp"

#include <dlfcn.h>

#include <vector>

#include "linalg/blas.hpp"

namespace pub {

namespace {

// OpenBLAS names itself by this routine; the reference BLAS has none.
bool openblas() { return dlsym(RTLD_DEFAULT, "openblas_get_config") != nullptr; }

thread_local bool taken = false;

}  // namespace

long long blas_buffer_bytes() { return !taken && openblas() ? kOpenblasBuffer : 0; }

void take_blas_buffer() {
  if (taken || !openblas()) return;
  constexpr int n = 160;
  const std::vector<double> a(static_cast<std::size_t>(n) * n, 1.0);
  std::vector<double> c(a.size());
  const double one = 1.0, zero = 0.0;
  dgemm_("N", "N", &n, &n, &n, &one, a.data(), &n, a.data(), &n, &zero, c.data(), &n, 1, 1);
  taken = true;
}

}  // namespace pub
