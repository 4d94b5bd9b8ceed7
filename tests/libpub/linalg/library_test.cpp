// The programs load BLAS and LAPACK from the folders they were linked against, whatever
// library the system selects for libblas.so.3 and liblapack.so.3.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "linalg/vecutil.hpp"

namespace {

// Folder from which the already loaded object with this soname came; empty when none is loaded.
std::filesystem::path loaded_from(const char* soname) {
  void* h = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (h == nullptr) return {};
  link_map* map = nullptr;
  const int rc = dlinfo(h, RTLD_DI_LINKMAP, &map);
  const std::string name = rc == 0 && map != nullptr ? map->l_name : "";
  dlclose(h);
  return std::filesystem::path(name).parent_path().lexically_normal();
}

TEST(LinearAlgebraLibrary, LoadedFromTheLinkedFolders) {
  // Keep the libraries in use: pub::dround alone would not need them.
  double c[1] = {0.0};
  const double a[1] = {2.0}, b[1] = {3.0};
  pub::drmmrm(1, 1, 1, a, b, c, 0);
  EXPECT_EQ(c[0], 6.0);
  EXPECT_EQ(loaded_from("libblas.so.3"), std::filesystem::path(RF_BLAS_DIR).lexically_normal());
  EXPECT_EQ(loaded_from("liblapack.so.3"), std::filesystem::path(RF_LAPACK_DIR).lexically_normal());
}

}  // namespace
