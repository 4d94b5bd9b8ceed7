// The preprocessor and the solver's reader together: a fresh run file of the example gives the
// blocks of the committed fixture, and a second read in one process starts from fresh blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"
#include "runfile.hpp"
#include "snapshot.hpp"
#include "tavinp.hpp"
#include "testdir.hpp"

namespace {

namespace fs = std::filesystem;

class Chain : public testsupport::InTempDir {
 protected:
  // Reads the run file `text` as fort.3 and returns the blocks.
  runtest::Snapshot read(const std::string& text) {
    testsupport::spit("fort.3", text);
    counts = runtest::read_runfile();
    recio::close(units::kRunFile);
    EXPECT_EQ(counts.iflag, 1);
    return runtest::snapshot();
  }
  runtest::Counts counts;
};

TEST_F(Chain, FreshRunFileOfTheExampleGivesTheFixtureBlocks) {
  // The fixture's keyword file is the example's first one (61 points on 2 cm); the data bases
  // and the mechanism are the example's.
  const fs::path example = fs::path(RF_DATA_DIR).parent_path() / "h2-air-flame";
  for (const char* f : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(example / f, f);
  fs::copy_file(runtest::fixture().parent_path() / "h2-air-flame.INP", "INP");
  recio::open(units::kListing, "tavinp.txt");
  const int ok = tavinp::tavinp();
  recio::close(units::kListing);
  ASSERT_EQ(ok, 1) << testsupport::slurp("tavinp.txt");
  const std::string fresh = testsupport::slurp("fort.3");

  const runtest::Snapshot got = read(fresh);
  EXPECT_EQ(counts.nspec, 10);
  EXPECT_EQ(counts.ngrid, 61);
  const runtest::Snapshot want = read(testsupport::slurp(runtest::fixture()));
  runtest::expect_same_blocks(got, want);
}

// A read of `first`, then of `second`, then of `first` again gives the blocks of the first read
// of `first`: nothing of `second` is left. (The inert surface case and the hydrogen flame fill
// different parts of the blocks; each order is a test of its own, so that under CTest the first
// read starts from the blocks of a fresh process.)
class SecondRead : public Chain {
 protected:
  static std::string flame() { return testsupport::slurp(runtest::fixture()); }
  static std::string surface() { return testsupport::slurp(runtest::fixture().parent_path() / "inert-surface.fort3"); }
  void expect_first_again(const std::string& first, const std::string& second) {
    const runtest::Snapshot once = read(first);
    read(second);
    const runtest::Snapshot again = read(first);
    runtest::expect_same_blocks(again, once);
  }
};

TEST_F(SecondRead, FlameAfterSurface) { expect_first_again(flame(), surface()); }

TEST_F(SecondRead, SurfaceAfterFlame) { expect_first_again(surface(), flame()); }

}  // namespace
