// The head records of stored profile blocks read without the format (block_time, grid_head): the
// same values, bit for bit, and the same failures as the format reads.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "start/tqrinp.hpp"
#include "testdir.hpp"

namespace {

using namespace tavrun;

constexpr const char* kTimeFormat = "(A4,21X,1PE25.18)";
constexpr const char* kGridFormat = "(A4,7X,I10,11X,I10)";
// As the solver writes them.
constexpr const char* kTimeWritten = "('> TIME (S) ',1PE10.3,4X,1PE25.18)";
constexpr const char* kGridWritten = "('> GRIDS:   ',I10,'> NPDE     ',I10)";

// The time record of a block with the field text in its columns 26-50 (right-aligned).
std::string time_record(const std::string& field) {
  return "> TIME (S)  1.000E-03    " + std::string(25 - std::min<std::size_t>(25, field.size()), ' ') + field;
}

// block_time against the format: the same success and the same bits.
void expect_time_as_format(const std::string& rec) {
  SCOPED_TRACE("\"" + rec + "\"");
  double fast = -7.0, read = -7.0;
  std::string a4;
  const bool read_ok = recio::read_str(rec, kTimeFormat, a4, read) == recio::kOk;
  const bool fast_ok = block_time(rec, fast);
  ASSERT_EQ(fast_ok, read_ok);
  if (read_ok)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(read)) << fast << " " << read;
  else
    EXPECT_EQ(fast, 0.0);
}

void expect_grid_as_format(const std::string& rec) {
  SCOPED_TRACE("\"" + rec + "\"");
  int points = -7, vars = -7, read_points = -1, read_vars = 0;
  std::string a4;
  const bool read_ok = recio::read_str(rec, kGridFormat, a4, read_points, read_vars) == recio::kOk;
  ASSERT_EQ(grid_head(rec, points, vars), read_ok);
  if (read_ok) {
    EXPECT_EQ(points, read_points);
    EXPECT_EQ(vars, read_vars);
  } else {
    EXPECT_EQ(points, -1);
  }
}

// Fields of every form the format takes or refuses: as written, signs, exponents at the ends of
// the range and beyond it, implied decimals, other exponent letters, blanks within, not numbers.
TEST(BlockHeads, TimeFieldsOfEveryFormReadAsTheFormatReadsThem) {
  const char* const fields[] = {
      "0.000000000000000000E+00", "-0.000000000000000000E+00", "1.000000000000000000E-03",
      "9.999999999999999999E-01", "1.234567890123456789E+00", "-4.940656458412465442E-324",
      "2.225073858507201136E-308", "2.470328229206232721E-324", "2.470328229206232720E-324",
      "1.797693134862315708E+308", "1.797693134862315809E+308", "9.000000000000000000E+999",
      "1.000000000000000000E-999", "+1.000000000000000000E-03", "1.0E-3", "1.000000000000000000D-03",
      "1.000000000000000000e-03", "1.000000000000000000-003", "1000000000000000000", "1.5",
      "1.0 E-03", "1. 0E-03", ".5E+00", "5.E+00", "E+00", "-.E+00", "NaN", "-Infinity", "1.0E-03x",
      "1.0E--3", "1.0E", "", "-", "1.000000000000000000E+0000000000"};
  for (const char* f : fields) expect_time_as_format(time_record(f));
  // Records that end within the field or before it, and one with more after it.
  expect_time_as_format("> TIME (S)  1.000E-03     1.000000000000000000E-0");
  expect_time_as_format("> TIME (S)");
  expect_time_as_format(time_record("1.000000000000000000E-03") + "   ");
  expect_time_as_format(time_record("1.000000000000000000E-03") + " 7");
}

// A grid head with the two field texts in their columns (right-aligned, ten each).
std::string grid_record(const std::string& points, const std::string& vars) {
  const auto field = [](const std::string& f) { return std::string(10 - std::min<std::size_t>(10, f.size()), ' ') + f; };
  return "> GRIDS:   " + field(points) + "> NPDE     " + field(vars);
}

TEST(BlockHeads, GridFieldsOfEveryFormReadAsTheFormatReadsThem) {
  const char* const fields[][2] = {
      {"3", "13"}, {"2147483647", "-2147483648"}, {"2147483648", "13"}, {"+3", "+13"}, {"-3", "-0"},
      {"3  ", "13  "}, {"1 2", "13"}, {"", "13"}, {"3", ""}, {"3.0", "13"}, {"++3", "13"}, {"+-3", "13"},
      {"-+3", "13"}, {"--3", "13"}, {"3", "+"}, {"3", "-"}, {"0x3", "13"}, {"3e1", "13"}, {"0000000003", "0013"}};
  for (const auto& f : fields) expect_grid_as_format(grid_record(f[0], f[1]));
  // Records that end within a field or before it, and ones with more after them.
  const char* const records[] = {"> GRIDS:            3> NPDE            1", "> GRIDS:            3", "> GRIDS:",
                                 "> GRIDS:            3> NPDE             13   99", "> GRIDS:            3> NPDE             137"};
  for (const char* r : records) expect_grid_as_format(r);
}

// Times as the solver writes them, drawn over the whole range of doubles and as the sums of
// output steps: each read back straight gives the bits the format gives.
TEST(BlockHeads, WrittenTimesReadBackBitForBit) {
  std::mt19937_64 draw(20261217);
  std::vector<double> times;
  for (int k = 0; k < 20000; ++k) {
    double t = std::bit_cast<double>(draw());
    if (std::isfinite(t)) times.push_back(t);
  }
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 20000; ++k) times.push_back(unit(draw) * 1.0e-3);
  double t = 0.0;
  for (int k = 0; k < 5000; ++k) times.push_back(t += 2.0e-7);
  for (double v : times) {
    const std::string rec = recio::fmt(kTimeWritten, v, v);
    double fast = 0.0, read = 0.0;
    std::string a4;
    ASSERT_EQ(recio::read_str(rec, kTimeFormat, a4, read), recio::kOk) << rec;
    ASSERT_TRUE(block_time(rec, fast)) << rec;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(read)) << rec;
  }
}

// A run file of 2,000 blocks (times as sums of steps, grids of 3 to 130 points, now and then a
// droplet part first): every block found by stored_blocks holds the time and counts that the
// format reads from its head records.
class StoredHeads : public testsupport::InTempDir {
 protected:
  void TearDown() override {
    recio::close(3);
    InTempDir::TearDown();
  }
};

TEST_F(StoredHeads, EveryBlockOfAFileHoldsTheHeadsTheFormatReads) {
  constexpr int kBlocks = 2000;
  auto points = [](int b) { return 3 + (b * 37) % 128; };
  auto droplet = [](int b) { return b % 11 == 5 ? 4 + b % 9 : 0; };
  double t = 0.0;
  for (int b = 0; b < kBlocks; ++b) {
    t += 1.0e-3 / 3.0;
    recio::write(3, "('>DATA',75X)");
    recio::write(3, kTimeWritten, t, t);
    if (droplet(b) > 0) {
      recio::write(3, kGridWritten, droplet(b), 17);
      recio::write(3, "('> PSI      ')");
    }
    recio::write(3, kGridWritten, points(b), 13);
    recio::write(3, "('> PSI      ')");
    recio::write(3, "(1PE25.18,2X,1PE25.18,2X,1PE25.18)", t, 2.0 * t, 3.0 * t);
    recio::write(3, "('<    ',75X)");
  }
  ASSERT_TRUE(recio::close(3));
  recio::open(3, "fort.3", recio::OpenStatus::Old);
  const std::vector<StoredBlock> blocks = stored_blocks(3);
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kBlocks));
  // Each block's head records read by format, in turn.
  recio::rewind(3);
  std::string rec;
  for (int b = 0; b < kBlocks; ++b) {
    SCOPED_TRACE(b);
    const StoredBlock& s = blocks[static_cast<std::size_t>(b)];
    recio::position(3, s.start + 1);
    ASSERT_EQ(recio::read_record(3, rec), recio::kOk);
    double read = 0.0;
    std::string a4;
    ASSERT_EQ(recio::read_str(rec, kTimeFormat, a4, read), recio::kOk);
    EXPECT_TRUE(s.time_read);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s.time), std::bit_cast<std::uint64_t>(read));
    int gas = -1, vars = 0, first = -1, first_vars = 0;
    for (int heads = 0; recio::read_record(3, rec) == recio::kOk && !rec.starts_with("<   ");)
      if (rec.starts_with("> GR")) {
        ASSERT_EQ(recio::read_str(rec, kGridFormat, a4, gas, vars), recio::kOk);
        if (++heads == 1) {
          first = gas;
          first_vars = vars;
        }
      }
    EXPECT_EQ(s.ngrid, points(b));
    EXPECT_EQ(s.ngrid, gas);
    EXPECT_EQ(s.ngridp, droplet(b) > 0 ? first : 0);
    EXPECT_EQ(s.npdep, droplet(b) > 0 ? first_vars : 0);
  }
}

}  // namespace
