// Capacities from the run: the grid blocks sized for the run's grid, the property cache and the
// temperature table that grow with the grid, and the end of a run that needs more memory than
// the machine gives.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <thread>

#include "blocks/blocks.hpp"
#include "blocks/blocks_layout.hpp"
#include "blocks/blocks_residual.hpp"
#include "blocks/tqrend.hpp"
#include "linalg/blas_buffer.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "reset.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun;

class Capacity : public testsupport::InTempDir {
 protected:
  void SetUp() override {
    testsupport::InTempDir::SetUp();
    reset_blocks();
  }
  void TearDown() override {
    reset_blocks();
    testsupport::InTempDir::TearDown();
  }
};

TEST_F(Capacity, GridBlocksHoldTheRunsGrid) {
  EXPECT_EQ(mesh.points(), MNGRI);
  EXPECT_EQ(banal.points(), MNGRI);
  const int n = 2500;
  mesh.size(n);
  banal.size(n);
  ASSERT_EQ(mesh.points(), n);
  // Seven arrays of n values each, one after the other.
  EXPECT_EQ(mesh.w.size(), 7u * n);
  mesh.psi(n) = 1.5;
  mesh.e(1) = 2.5;
  EXPECT_EQ(mesh.w[static_cast<std::size_t>(Mesh::kPsi) * n + n - 1], 1.5);
  EXPECT_EQ(mesh.at(Mesh::kE)[0], 2.5);
  banal(Banal::kViscosity, n) = 3.5;
  EXPECT_EQ(banal.w.back(), 3.5);
  // reset_blocks gives the fixed capacity again.
  reset_blocks();
  EXPECT_EQ(mesh.points(), MNGRI);
}

TEST_F(Capacity, CacheAndTemperatureTableGrowWithTheGrid) {
  bsave.size(9, 12, 15, 302);
  ASSERT_GE(bsave.entry.size(), 302u);
  bsave(302).t = 1234.0;
  bsave.size(9, 12, 15, 2001);
  ASSERT_GE(bsave.entry.size(), 2001u);
  EXPECT_EQ(bsave(302).t, 1234.0);  // kept while the counts stay
  EXPECT_EQ(bsave(2001).w.size(), 9u);
  bsave.size(10, 12, 15, 100);  // other counts: built anew
  EXPECT_EQ(bsave(302).t, 0.0);
  EXPECT_EQ(bsave(1).w.size(), 10u);

  Btemp table;
  EXPECT_EQ(table.slots, Btemp::kMinSlots);
  table.room(100);
  EXPECT_EQ(table.slots, Btemp::kMinSlots);
  table.at(1000.0, 1.0e5).has_fits = true;
  table.room(2000);
  EXPECT_EQ(table.slots, 2 * 2001);
  EXPECT_GE(1 << table.position_bits, 2 * table.slots);
  // Emptied: the entry is new again, and the table holds its slots before it empties.
  EXPECT_FALSE(table.at(1000.0, 1.0e5).has_fits);
  for (int k = 1; k < table.slots; ++k) table.at(1000.0 + k, 1.0e5);
  EXPECT_EQ(table.used, table.slots);
  EXPECT_TRUE(table.at(1000.0 + 1, 1.0e5).t == 1001.0);
}

TEST_F(Capacity, MoreMemoryThanTheMachineGivesEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "fast");
  constexpr long long mb = 1024 * 1024;
  // Enough memory: nothing happens.
  claim_memory(10 * mb, 11 * mb);
  EXPECT_GT(memory_available(), 0);
  EXPECT_EXIT(
      {
        recio::open(units::kListing, "listing.txt");
        claim_memory(2048 * mb + 1, 1536 * mb);
      },
      ::testing::ExitedWithCode(recio::kExitNoMemory), "");
  const std::string listing = testsupport::slurp("listing.txt");
  EXPECT_NE(listing.find("NOT ENOUGH MEMORY: THE RUN NEEDS    2049 MB MORE, THE MACHINE GIVES    1536 MB"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("++++++++++ ABNORMAL END ++++"), std::string::npos);
  // Counts beyond the field are printed in full.
  EXPECT_EXIT(
      {
        recio::open(units::kListing, "wide.txt");
        out_of_memory(123456789 * mb, 0);
      },
      ::testing::ExitedWithCode(recio::kExitNoMemory), "");
  EXPECT_NE(testsupport::slurp("wide.txt").find("THE RUN NEEDS123456789 MB MORE, THE MACHINE GIVES       0 MB"),
            std::string::npos);
}

// An allocation that fails anywhere in the run (the routine that operator new calls then) ends the
// run with its message, the banner and status 6, not with an exception that nothing catches.
TEST_F(Capacity, AFailedAllocationEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        recio::open(units::kListing, "listing.txt");
        end_on_failed_allocation();
        std::new_handler failed = std::get_new_handler();
        if (failed) failed();
      },
      ::testing::ExitedWithCode(recio::kExitNoMemory), "");
  const std::string listing = testsupport::slurp("listing.txt");
  EXPECT_NE(listing.find("NOT ENOUGH MEMORY: AN ALLOCATION OF THE RUN FAILED, THE MACHINE GIVES NO MORE"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("++++++++++ ABNORMAL END ++++"), std::string::npos);
}

// The BLAS library's buffer counts in the address space the run claims until the library has
// mapped it: OpenBLAS maps 128 MiB, the reference BLAS none.
TEST(BlasBuffer, CountedUntilMapped) {
  const bool openblas = std::string(RF_BLAS_DIR).find("openblas") != std::string::npos;
  std::thread([openblas] {
    EXPECT_EQ(pub::blas_buffer_bytes(), openblas ? pub::kOpenblasBuffer : 0);
    pub::take_blas_buffer();
    EXPECT_EQ(pub::blas_buffer_bytes(), 0);
  }).join();
}

// A mapping of fresh address space can fail under a limit of the address space or of the data
// (then the BLAS buffer is mapped at once), and otherwise only with the kernel's strict accounting.
TEST(BlasBuffer, MappingsMayFailUnderALimitOrStrictAccounting) {
  rlimit as{}, data{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &as), 0);
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &data), 0);
  if (as.rlim_cur == RLIM_INFINITY && data.rlim_cur == RLIM_INFINITY) {
    int mode = 0;
    std::ifstream("/proc/sys/vm/overcommit_memory") >> mode;
    EXPECT_EQ(mappings_may_fail(), mode == 2);
  }
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    // A limit far above what the process holds: nothing fails, but the limit is there.
    EXPECT_EXIT(
        {
          rlimit r{};
          getrlimit(resource, &r);
          r.rlim_cur = rlim_t{1} << 60;
          if (r.rlim_max != RLIM_INFINITY && r.rlim_max < r.rlim_cur) r.rlim_cur = r.rlim_max;
          setrlimit(resource, &r);
          std::_Exit(mappings_may_fail() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (resource == RLIMIT_AS ? "RLIMIT_AS" : "RLIMIT_DATA");
  }
}

}  // namespace
