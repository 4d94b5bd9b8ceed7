// A record set of a run-file reader: read by its format and echoed to the listing as read.
#include "physchem/reader_echo.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "recio/recio.hpp"
#include "testdir.hpp"

namespace {

using ReaderEcho = testsupport::InTempDir;

// Each call takes one record from unit 3, so the four lines of the file must match the order of
// the calls.
TEST_F(ReaderEcho, EchoesTheValuesReadOnlyWhenAsked) {
  testsupport::spit("fort.3", "    5         2\n    7         9\n    1.50    -2.25\nH2      O2\n");
  recio::open(6, "listing.txt", recio::OpenStatus::Replace);
  int a = 0, b = 0;
  pub::read_echoed(3, 6, true, "(I5,9X,I5)", recio::InList(a, b));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 2);
  // With the flag false the record is still consumed, giving 7, but the listing gets no line for
  // it.
  pub::read_echoed(3, 6, false, "(I5,9X,I5)", recio::InList(a, b));
  EXPECT_EQ(a, 7);
  // Another format for the echo.
  std::array<double, 2> v{};
  pub::read_echoed(3, 6, true, "(2F9.2)", recio::InList(std::span<double>(v)), "(' ',2(1PE11.4,1X))");
  EXPECT_EQ(v[1], -2.25);
  std::array<std::string, 2> names;
  pub::read_echoed(3, 6, true, "(2A8)", recio::InList(recio::Chars{names[0], 8}, recio::Chars{names[1], 8}),
                   "(2(A8,2X))");
  recio::close(3);
  recio::close(6);
  // The echo is formatted anew from the values: the 2 stands in column 15 of the input but in
  // column 19 of the listing, right-justified in its I5 field.
  EXPECT_EQ(testsupport::slurp("listing.txt"), recio::fmt("(I5,9X,I5)", 5, 2) + "\n" +
                                                   "  1.5000E+00 -2.2500E+00 \n"
                                                   "H2        O2        \n");
}

}  // namespace
