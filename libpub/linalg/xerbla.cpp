// The library's BLAS/LAPACK error handler: names the routine and the parameter, then stops.
#include <string>
#include <string_view>

#include "linalg/blas.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

extern "C" void xerbla_(const char* srname, const int* info, std::size_t len) {
  std::string name(srname, len);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  recio::write(units::kListing, "(' ** On entry to ',A,' parameter number ',I2,' had an illegal value')", name, *info);
  recio::stop(recio::kExitFault);
}
