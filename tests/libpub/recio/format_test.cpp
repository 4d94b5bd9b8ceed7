#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "recio/recio.hpp"

namespace {

using recio::OutList;
using Recs = std::vector<std::string>;

struct WriteCase {
  const char* fmt;
  OutList values;
  Recs expect;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<WriteCase> write_cases() {
  std::vector<int> one_to_25;
  for (int i = 1; i <= 25; ++i) one_to_25.push_back(i);
  const std::string stars31(31, '*');
  const std::string abn = "      " + stars31 + "ABNORMAL END" + stars31;
  return {
      // texts, integers, groups of literals
      {"(1X,' GIVEN SPACE:',I8)", OutList(1234), {"  GIVEN SPACE:    1234"}},
      {"(3(6X,31('*'),'ABNORMAL END',31('*'),/))", OutList(), {abn, abn, abn, ""}},
      {"(I2,3('-'),I2)", OutList(1, 2), {" 1--- 2"}},
      {"(2(2('ab'),'c'),I1,2('-',I1))", OutList(5, 6, 7), {"ababcababc5-6-7"}},
      {"(1X,2('<'),2('>',I1))", OutList(1, 2, 3), {" <<>1>2", ">3>"}},
      {"(I2,2('x'),I3)", OutList(1, 2, 3), {" 1xx  2", "xx  3"}},
      {"('a',2('b'),'c',I1)", OutList(1, 2), {"abbc1", "bbc2"}},  // reverts to the last group
      {"(1(' OPTIONS :',2X,20I3))",
       OutList(one_to_25),
       {" OPTIONS :    1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20",
        " OPTIONS :   21 22 23 24 25"}},
      {"(I5)", OutList(-5), {"   -5"}},
      {"(I3)", OutList(1234), {"***"}},
      {"(I2)", OutList(-10), {"**"}},
      {"(I5.3)", OutList(7), {"  007"}},
      {"(I5.0)", OutList(0), {"     "}},
      {"(5HHELLO,I2)", OutList(7), {"HELLO 7"}},
      {"('IT''S',1H1)", OutList(), {"IT'S1"}},
      // F with scale factors and the optional leading zero
      {"(F10.3)", OutList(3.14159), {"     3.142"}},
      {"(F5.3)", OutList(0.5), {"0.500"}},
      {"(F4.3)", OutList(0.5), {".500"}},
      {"(F5.3)", OutList(-0.5), {"-.500"}},
      {"(F4.1)", OutList(123.45), {"****"}},
      {"(F5.0)", OutList(3.0), {"   3."}},
      {"(F5.1)", OutList(-0.01), {" -0.0"}},
      {"(2PF8.3)", OutList(1.5), {" 150.000"}},
      {"(-3PF8.3)", OutList(1234.0), {"   1.234"}},
      // E and D
      {"(E12.4)", OutList(12345.678), {"  0.1235E+05"}},
      {"(1PE16.8)", OutList(12345.678), {"  1.23456780E+04"}},
      {"(1PE15.8)", OutList(-1.0), {"-1.00000000E+00"}},
      {"(E10.3)", OutList(0.0), {" 0.000E+00"}},
      {"(E10.3)", OutList(9.9999), {" 0.100E+02"}},
      {"(1PE10.3)", OutList(1e-100), {" 1.000-100"}},
      {"(1PE10.3)", OutList(1e300), {" 1.000+300"}},
      {"(E9.2E3)", OutList(1.5e5), {"0.15E+006"}},
      {"(3PE12.4)", OutList(1.2345), {"  123.45E-02"}},
      {"(-3PE12.4)", OutList(12345.0), {"  0.0001E+08"}},
      {"(D12.4)", OutList(1.0), {"  0.1000D+01"}},
      {"(1PD25.18)", OutList(0.1), {" 1.000000000000000056D-01"}},
      {"(E8.3)", OutList(0.5), {".500E+00"}},
      {"(1PE9.3)", OutList(-1.0), {"*********"}},
      // scale factors persist until changed, also across reversion
      {"(1PE10.3,F8.3)", OutList(1.0, 2.0), {" 1.000E+00  20.000"}},
      {"(1P,E10.3,0P,F8.3)", OutList(1.0, 2.0), {" 1.000E+00   2.000"}},
      {"(1PE10.3)", OutList(1.0, 2.0), {" 1.000E+00", " 2.000E+00"}},
      // G
      {"(G14.6)", OutList(0.5), {"  0.500000    "}},
      {"(G14.6)", OutList(123456.0), {"   123456.    "}},
      {"(G14.6)", OutList(1234567.0), {"  0.123457E+07"}},
      {"(G14.6)", OutList(0.0), {"   0.00000    "}},
      {"(G14.6)", OutList(0.01), {"  0.100000E-01"}},
      {"(G13.2)", OutList(5), {"            5"}},
      // A
      {"(A4)", OutList("AB"), {"AB  "}},
      {"(A2)", OutList("ABCD"), {"AB"}},
      {"(A,A)", OutList("xy", "z"), {"xyz"}},
      {"(' XLAM(',I4,')',1X,5(1PE11.4,1X))",
       OutList(3, 1.0, 2.0, 3.0, 4.0),
       {" XLAM(   3)  1.0000E+00  2.0000E+00  3.0000E+00  4.0000E+00 "}},
      // colon, slash, reversion, nesting
      {"(I3,:,' END')", OutList(1), {"  1"}},
      {"(I3,' END')", OutList(1), {"  1 END"}},
      {"(I2,/,I2)", OutList(1, 2), {" 1", " 2"}},
      {"(I2,2/,I2)", OutList(1, 2), {" 1", "", " 2"}},
      {"(2I3)", OutList(1, 2, 3, 4, 5), {"  1  2", "  3  4", "  5"}},
      {"(' H',2(I2),3(I3))", OutList(1, 2, 3, 4, 5, 6, 7, 8), {" H 1 2  3  4  5", "  6  7  8"}},
      {"(2(I1,2(I2)))", OutList(1, 2, 3, 4, 5, 6), {"1 2 34 5 6"}},
      {"(1X,2(I2,:,','))", OutList(1, 2, 3), {"  1, 2,", " 3"}},
      {"(' A',I2,/)", OutList(1, 2), {" A 1", "", " A 2", ""}},
      // nX writes its blanks, also at the end of a record
      {"('>DATA',75X)", OutList(), {">DATA" + std::string(75, ' ')}},
      {"(5(1PE15.8,1X))", OutList(1.0, 2.0, 3.0, 4.0, 5.0, 6.0),
       {" 1.00000000E+00  2.00000000E+00  3.00000000E+00  4.00000000E+00  5.00000000E+00 ",
        " 6.00000000E+00 "}},
      {"(2X)", OutList(), {"  "}},
      {"(2X,'A')", OutList(), {"  A"}},
      // values that are not finite
      {"(F8.2)", OutList(kNaN), {"     NaN"}},
      {"(E12.4)", OutList(kInf), {"    Infinity"}},
      {"(E5.1)", OutList(-kInf), {" -Inf"}},
      {"(F3.1)", OutList(-kInf), {"***"}},
  };
}

TEST(FormatWrite, Table) {
  for (const WriteCase& c : write_cases()) {
    EXPECT_EQ(recio::format_records(c.fmt, c.values), c.expect) << c.fmt;
  }
}

// A list kept and emptied between writes (as the output routines keep theirs) takes lists longer
// and shorter than the values a list holds in itself; groups nest deeper than those the walk
// through a format holds in itself.
TEST(FormatWrite, ListsKeptBetweenWritesAndDeepGroups) {
  OutList l;
  for (int n : {3, 20, 9, 1, 12}) {
    l.clear();
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) {
      l.add(i);
      v.push_back(i);
    }
    ASSERT_EQ(l.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(recio::format_records("(20I3)", l), recio::format_records("(20I3)", OutList(v))) << n;
  }
  OutList copy = l;
  copy.add(99);
  EXPECT_EQ(recio::fmt("(13I3)", copy), recio::fmt("(13I3)", l, 99));
  std::string deep = "(";
  for (int k = 0; k < 12; ++k) deep += "1(";
  deep += "I2";
  for (int k = 0; k < 12; ++k) deep += ")";
  deep += ")";
  EXPECT_EQ(recio::format_records(deep, OutList(3, 4)), (Recs{" 3", " 4"}));
}

// Reals taken as arrays, in pieces within and across the values a list holds in itself, and in a
// list kept between writes, give the records of the same values taken one by one.
TEST(FormatWrite, RealArraysTakenWholeAsOneByOne) {
  std::vector<double> v;
  for (int i = 1; i <= 20; ++i) v.push_back(i * 0.5 - 3.0);
  OutList kept;
  for (std::size_t first : {std::size_t{0}, std::size_t{5}, std::size_t{8}, std::size_t{11}}) {
    kept.clear();
    kept.add(std::span<const double>(v.data(), first)).add(7);
    kept.add(std::span<const double>(v.data() + first, v.size() - first));
    OutList one;
    for (std::size_t i = 0; i < first; ++i) one.add(v[i]);
    one.add(7);
    for (std::size_t i = first; i < v.size(); ++i) one.add(v[i]);
    ASSERT_EQ(kept.size(), v.size() + 1) << first;
    EXPECT_EQ(recio::format_records("(50(1X,1PE10.3,:))", kept), recio::format_records("(50(1X,1PE10.3,:))", one))
        << first;
  }
  EXPECT_EQ(recio::fmt("(3(1X,1PE10.3))", std::span<const double>(v.data(), 3)), " -2.500E+00 -2.000E+00 -1.500E+00");
}

TEST(FormatWrite, InternalWriteJoinsRecords) {
  EXPECT_EQ(recio::fmt("(I2,/,A)", 4, "x"), " 4\nx");
  EXPECT_EQ(recio::fmt("(1PE20.13)", 0.0013), " 1.3000000000000E-03");
}

// Rounding at the edges of a field, exponents at their limits, the range of scale factors,
// and fields longer than any fixed buffer.
TEST(FormatWrite, FieldBoundaries) {
  const std::string z60(60, '0');
  std::vector<WriteCase> cases = {
      {"(E10.3)", OutList(9.9995), {" 0.100E+02"}},
      {"(E10.3)", OutList(-9.9995), {"-0.100E+02"}},
      {"(F7.4)", OutList(0.99995), {" 1.0000"}},
      {"(F6.4)", OutList(0.99995), {"1.0000"}},
      {"(F5.4)", OutList(0.99995), {"*****"}},
      {"(G14.6)", OutList(999999.5), {"  0.100000E+07"}},
      {"(G14.6)", OutList(999999.4), {"   999999.    "}},
      {"(F6.2)", OutList(-0.0), {" -0.00"}},
      {"(E12.5)", OutList(-0.0), {"-0.00000E+00"}},
      {"(1PE10.3)", OutList(-1e-100), {"-1.000-100"}},
      {"(E10.3)", OutList(4.9e-324), {" 0.494-323"}},
      {"(E12.3E4)", OutList(1e-100), {" 0.100E-0099"}},
      {"(E9.3E1)", OutList(1e8), {" 0.100E+9"}},
      {"(E9.3E1)", OutList(1e9), {"*********"}},
      // kP with Ew.d needs -d < k <= d+1
      {"(4PE10.3)", OutList(1.2345), {" 1234.E-03"}},
      {"(5PE10.3)", OutList(1.2345), {"**********"}},
      {"(-2PE10.3)", OutList(1.2345), {" 0.001E+03"}},
      {"(-3PE10.3)", OutList(1.2345), {"**********"}},
      // kP with F moves the decimal point of the exact value (no rounded product)
      {"(-1PF9.4)", OutList(466.3945), {"  46.6394"}},
      {"(3PF9.4)", OutList(0.06390105), {"  63.9011"}},
      {"(-3PF8.1)", OutList(950.0), {"     1.0"}},
      {"(-3PF8.1)", OutList(1234.0), {"     1.2"}},
      // the zero before the point may go, but a field keeps at least one digit
      {"(F2.0)", OutList(0.3), {"0."}},
      {"(F1.0)", OutList(0.3), {"*"}},
      // G: a value too wide for the F form fills the whole field
      {"(G5.2)", OutList(-0.5), {"*****"}},
      {"(G6.3)", OutList(-1.5), {"******"}},
      // long fields
      {"(E80.70)", OutList(0.1), {"    0.1000000000000000055511151231257827021181583404541015625" + std::string(15, '0') + "E+00"}},
      {"(G70.60)", OutList(0.5), {"    0.5" + std::string(59, '0') + "    "}},
      {"(E40.3E20)", OutList(1e8), {"             0.100E+" + std::string(19, '0') + "9"}},
      {"(1PD30.3E25)", OutList(-2.0), {"**" + std::string(28, '*')}},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(recio::format_records(c.fmt, c.values), c.expect) << c.fmt;
  }
  EXPECT_EQ(recio::fmt("(F64.60)", 0.5), "  0.5" + z60.substr(1));
}

// Counts in full: an integer too wide for its field grows the field; everything that fits, and
// every other edit descriptor, is written as by the plain write.
TEST(FormatWrite, WideCountsGrowTheirField) {
  std::vector<WriteCase> cases = {
      {"(' N =',I3,',',I3)", OutList(1234, 5), {" N =1234,  5"}},
      {"(' N =',I3,',',I3)", OutList(999, -99), {" N =999,-99"}},
      {"(I3)", OutList(-1000), {"-1000"}},
      {"(I4.3)", OutList(12345), {"12345"}},
      {"(I5.4)", OutList(7), {" 0007"}},
      {"(3(1X,I2))", OutList(1, 123, 45), {"  1 123 45"}},
      {"(I2,F5.1)", OutList(100, 1234.5), {"100*****"}},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(recio::format_records(c.fmt, c.values, true), c.expect) << c.fmt;
  }
  EXPECT_EQ(recio::format_records("(' N =',I3,',',I3)", OutList(1234, 5)), std::vector<std::string>{" N =***,  5"});
}

TEST(FormatWrite, MalformedFormatsAreRejected) {
  for (const char* f : {"I5", "(I5", "(Q5)", "(F10)", "('abc)", "(3HAB)", "(-2X)", "(0(I2))"}) {
    EXPECT_THROW(recio::check_format(f), std::invalid_argument) << f;
  }
  // values but nothing to put them in
  EXPECT_THROW(recio::format_records("('TEXT')", OutList(1)), std::invalid_argument);
  // a list that outlasts the format and would revert to a group of literals only
  EXPECT_THROW(recio::format_records("(I2,2('x'))", OutList(1, 2)), std::invalid_argument);
}

// The digits of E, F and G fields against the C library's correctly rounded conversions, on
// values of every size and on the ones that put rounding to the test: short binary fractions
// (exact ties), decimal halves and the edges of powers of ten.
TEST(FormatWrite, DigitsAsPrintfRoundsTheExactValue) {
  std::mt19937_64 rng(67);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  auto value = [&](int i) {
    switch (i % 5) {
      case 0: return unit(rng) * std::pow(10.0, static_cast<int>(rng() % 80) - 40);
      case 1: return std::ldexp(static_cast<double>(static_cast<long>(rng() % 2000001) - 1000000), -static_cast<int>(rng() % 30));
      case 2: return static_cast<double>(rng() % 100000000) * 0.5 / std::pow(10.0, static_cast<int>(rng() % 12));
      case 3: return std::nextafter(std::pow(10.0, static_cast<int>(rng() % 40) - 20), (rng() & 1) ? 0.0 : 1e300);
      default: return 9.5 * std::pow(10.0, static_cast<int>(rng() % 30) - 15) * (1.0 - 1e-16 * static_cast<int>(rng() % 3));
    }
  };
  char ref[128];
  for (int i = 0; i < 20000; ++i) {
    const double v = value(i);
    const int d = 1 + static_cast<int>(rng() % 16);
    // 1PE(d+12).dE3: the d+1 digits and the exponent of "%.*E".
    const std::string e = recio::fmt("(1PE" + std::to_string(d + 12) + "." + std::to_string(d) + "E3)", v);
    std::snprintf(ref, sizeof ref, "%.*E", d, v);
    const std::string r(ref);
    const std::size_t re = r.find('E'), ee = e.find('E');
    ASSERT_NE(ee, std::string::npos) << e;
    EXPECT_EQ(e.substr(e.find_first_not_of(' '), ee - e.find_first_not_of(' ')), r.substr(0, re)) << v << " d=" << d;
    EXPECT_EQ(std::stoi(e.substr(ee + 1)), std::stoi(r.substr(re + 1))) << v << " d=" << d;
    // E(d+12).dE3: 0.D with d digits, the exponent one more.
    const std::string e0 = recio::fmt("(E" + std::to_string(d + 12) + "." + std::to_string(d) + "E3)", v);
    std::snprintf(ref, sizeof ref, "%.*E", d - 1, v);
    const std::string r0(ref);
    std::string digits = r0.substr(0, r0.find('E'));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const std::size_t e0e = e0.find('E');
    std::string got = e0.substr(0, e0e);
    got.erase(std::remove(got.begin(), got.end(), ' '), got.end());
    got.erase(std::remove(got.begin(), got.end(), '.'), got.end());
    got.erase(got[0] == '-' ? 1 : 0, 1);  // the zero before the point
    EXPECT_EQ(got, digits) << v << " d=" << d << " " << e0;
    // F: the digits of "%.*f" (a field wide enough).
    if (std::fabs(v) < 1e15) {
      const int dec = static_cast<int>(rng() % 12);
      const std::string f = recio::fmt("(F40." + std::to_string(dec) + ")", v);
      std::snprintf(ref, sizeof ref, "%.*f", dec, v);
      std::string rf(ref);
      if (dec == 0) rf += '.';
      EXPECT_EQ(f.substr(f.find_first_not_of(' ')), rf) << v << " dec=" << dec;
    }
  }
  // Values within a rounding unit or two of a decimal tie, where the scaled value alone cannot
  // tell the side: 7.7255E-36 lies above its tie, 9.6945E-29 below.
  EXPECT_EQ(recio::fmt("(1PE11.3)", 7.7255e-36), "  7.726E-36");
  EXPECT_EQ(recio::fmt("(1PE11.3)", 9.6945e-29), "  9.694E-29");
  for (int i = 0; i < 20000; ++i) {
    const int d = 1 + static_cast<int>(rng() % 15);
    const double low = std::pow(10.0, d), digits = low + static_cast<double>(rng() % static_cast<std::uint64_t>(9.0 * low));
    const double tie = (digits + 0.5) * std::pow(10.0, static_cast<int>(rng() % 80) - 40 - d);
    for (const double v : {tie, std::nextafter(tie, (rng() & 1) ? 0.0 : 1e300)}) {
      const std::string e = recio::fmt("(1PE" + std::to_string(d + 12) + "." + std::to_string(d) + "E3)", v);
      std::snprintf(ref, sizeof ref, "%.*E", d, v);
      const std::string r(ref);
      const std::size_t lead = e.find_first_not_of(' ');
      EXPECT_EQ(e.substr(lead, e.find('E') - lead), r.substr(0, r.find('E'))) << v << " d=" << d;
    }
  }
}

struct ReadCase {
  const char* fmt;
  Recs recs;
  std::vector<double> expect;
};

TEST(FormatRead, RealsTable) {
  std::vector<ReadCase> cases = {
      {"(E10.3)", {"       101"}, {0.101}},
      {"(E10.3)", {"      101."}, {101.0}},
      {"(F10.0)", {"1.5E3"}, {1500.0}},
      {"(F10.2)", {"1 5"}, {0.15}},
      {"(2PF10.0)", {"150"}, {1.5}},
      {"(2PE10.3)", {"1.5E2"}, {150.0}},
      {"(3F10.0)", {"1.0D+03   1.0+03    -1.5e-2"}, {1000.0, 1000.0, -0.015}},
      {"(12X,5(E11.4,1X))", {" XLAM(   3)  1.0000E+00  2.0000E+00"}, {1.0, 2.0, 0.0, 0.0}},
      {"(3F4.0)", {"  1.  2.  3.", "  4.  5."}, {1, 2, 3, 4, 5}},
      {"(F5.0,/,F5.0)", {"  1.", "  2."}, {1.0, 2.0}},
      {"(F5.0)", {"  NaN"}, {kNaN}},
      // implied decimals, scale factors and exponents without a letter
      {"(2PF10.2)", {"150"}, {0.015}},
      {"(-2PF10.0)", {"1.5"}, {150.0}},
      {"(E10.3)", {"101E1"}, {1.01}},
      {"(F10.2)", {"1-3"}, {1e-5}},
      {"(2PE10.3)", {"1.0-3"}, {0.001}},
      // skips far past the record: the field is blank
      {"(50000(50000X),F5.0)", {"1."}, {0.0}},
  };
  for (const ReadCase& c : cases) {
    std::vector<double> got(c.expect.size(), -99.0);
    EXPECT_EQ(recio::parse_records(c.fmt, c.recs, recio::InList(got)), recio::kOk) << c.fmt;
    for (std::size_t k = 0; k < got.size(); ++k) {
      if (std::isnan(c.expect[k]))
        EXPECT_TRUE(std::isnan(got[k]));
      else
        EXPECT_DOUBLE_EQ(got[k], c.expect[k]) << c.fmt << " item " << k;
    }
  }
}

TEST(FormatRead, IntegersTextsAndStatus) {
  int a = -1, b = -1;
  EXPECT_EQ(recio::read_str("  1 2", "(I5)", a), recio::kOk);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(recio::read_str("", "(2I5)", a, b), recio::kOk);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(recio::read_str("  abc", "(I5)", a), recio::kError);
  EXPECT_EQ(recio::read_str("  1.5", "(I5)", a), recio::kError);
  double x = 0;
  EXPECT_EQ(recio::read_str("  1.2.3", "(F7.0)", x), recio::kError);

  std::string s8, s4, s10, raw;
  EXPECT_EQ(recio::read_str("H2", "(A8)", recio::Chars{s8, 8}), recio::kOk);
  EXPECT_EQ(s8, "H2      ");
  EXPECT_EQ(recio::read_str("ABCDEFGH", "(A8)", recio::Chars{s4, 4}), recio::kOk);
  EXPECT_EQ(s4, "EFGH");
  EXPECT_EQ(recio::read_str("ABCD", "(A4)", recio::Chars{s10, 10}), recio::kOk);
  EXPECT_EQ(s10, "ABCD      ");
  EXPECT_EQ(recio::read_str("XY", "(A5)", raw), recio::kOk);
  EXPECT_EQ(raw, "XY   ");
  EXPECT_EQ(recio::read_str("KEY rest of it", "(4X,A)", raw), recio::kOk);
  EXPECT_EQ(raw, "rest of it");

  // running out of records is the end of file
  std::vector<std::string> one = {" 1"};
  EXPECT_EQ(recio::parse_records("(I2,/,I2)", one, recio::InList(a, b)), recio::kEnd);
  EXPECT_EQ(recio::parse_records("(I2)", std::vector<std::string>{}, recio::InList(a)), recio::kEnd);
  std::size_t used = 0;
  std::vector<std::string> two = {" 1 2 3", " 4 5", " 6"};
  std::vector<int> five(5);
  EXPECT_EQ(recio::parse_records("(3I2)", two, recio::InList(five), &used), recio::kOk);
  EXPECT_EQ(five, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(used, 2u);
}

TEST(FormatRead, SinglePrecisionTargetIsRoundedOnce) {
  // just above the midpoint between 1 and the next float: through a double it would
  // land on the midpoint and round to 1
  float f = 0;
  EXPECT_EQ(recio::read_str("1.0000000596046447753906251", "(F30.0)", f), recio::kOk);
  EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
  std::vector<std::string> recs = {"1.0000000596046447753906251"};
  f = 0;
  EXPECT_EQ(recio::parse_list(recs, recio::InList(f)), recio::kOk);
  EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
}

TEST(FormatRead, RoundTripThroughWrittenRecords) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> mant(-10.0, 10.0);
  std::uniform_int_distribution<int> ex(-200, 200);
  std::vector<double> v(50);
  for (double& x : v) x = mant(rng) * std::pow(10.0, ex(rng));
  v[0] = 0.0;
  v[1] = -1.0;
  Recs recs = recio::format_records("(3(1PE25.17,1X))", OutList(v));
  EXPECT_EQ(recs.size(), 17u);
  std::vector<double> back(v.size());
  EXPECT_EQ(recio::parse_records("(3(E25.17,1X))", recs, recio::InList(back)), recio::kOk);
  EXPECT_EQ(back, v);

  std::vector<std::string> names = {"H2", "O2", "N2", "H2O", "OH", "H", "O"};
  std::vector<int> ids = {1, -20, 300, 4, 5, 6, 7};
  OutList out;
  for (std::size_t k = 0; k < names.size(); ++k) out.add(names[k]).add(ids[k]);
  Recs r2 = recio::format_records("(' NAMES',2X,3(A8,I5))", out);
  ASSERT_EQ(r2.size(), 3u);
  std::vector<std::string> nb(names.size());
  std::vector<int> ib(ids.size());
  recio::InList in;
  for (std::size_t k = 0; k < names.size(); ++k) in.add(recio::Chars{nb[k], 8}).add(ib[k]);
  EXPECT_EQ(recio::parse_records("(8X,3(A8,I5))", r2, in), recio::kOk);
  for (std::size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(nb[k], names[k] + std::string(8 - names[k].size(), ' '));
    EXPECT_EQ(ib[k], ids[k]);
  }
}

TEST(ListDirected, OutputLine) {
  EXPECT_EQ(recio::list_record(OutList("NNEXT: ", 5)), " NNEXT:  5");
  EXPECT_EQ(recio::list_record(OutList("DEL0 =", 0.25, 3.0, 1e-5)), " DEL0 = 0.25 3.0 1e-05");
  EXPECT_EQ(recio::list_record(OutList(kNaN)), " NaN");
  EXPECT_EQ(recio::list_record(OutList()), "");  // an empty list writes an empty record
}

TEST(ListDirected, Input) {
  std::vector<std::string> recs = {" 1, 2.5  'a b' ", "3*7 , ,9 / 11"};
  int i = 0;
  double r = 0;
  std::string s;
  std::vector<int> rest(6, -1);
  recio::InList in(i, r, s);
  in.add(rest);
  EXPECT_EQ(recio::parse_list(recs, in), recio::kOk);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(r, 2.5);
  EXPECT_EQ(s, "a b");
  // 3*7, a null value that keeps -1, 9, then the slash ends the list
  EXPECT_EQ(rest, (std::vector<int>{7, 7, 7, -1, 9, -1}));
  int x = 0;
  EXPECT_EQ(recio::parse_list(std::vector<std::string>{" abc"}, recio::InList(x)), recio::kError);
  EXPECT_EQ(recio::parse_list(std::vector<std::string>{"  "}, recio::InList(x)), recio::kEnd);
}

TEST(ListDirected, RecordEndIsABlank) {
  // a comma at the start of a record separates it from the value that ended the last one
  struct Case {
    std::vector<std::string> recs;
    std::vector<int> expect;
  };
  std::vector<Case> cases = {
      {{" 1", "  ,2", "3"}, {1, 2, 3}},
      {{" 1,", "2", "3"}, {1, 2, 3}},
      {{" 1,", ",2"}, {1, -1, 2}},
      {{",1", "2"}, {-1, 1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<int> got(3, -1);
    EXPECT_EQ(recio::parse_list(c.recs, recio::InList(got)), recio::kOk);
    EXPECT_EQ(got, c.expect) << c.recs[0] << "|" << c.recs[1];
  }
}

TEST(NonFinite, OneRenderingEverywhere) {
  EXPECT_EQ(recio::nonfinite_field(kNaN, 11), "        NaN");
  EXPECT_EQ(recio::nonfinite_field(-kInf, 11), "  -Infinity");
  EXPECT_EQ(recio::nonfinite_field(kInf, 4), " Inf");
  EXPECT_EQ(recio::nonfinite_field(kNaN, 2), "**");
  EXPECT_EQ(recio::fmt("(1PE11.4)", kNaN), recio::nonfinite_field(kNaN, 11));
  EXPECT_EQ(recio::fmt("(G11.4)", -kInf), recio::nonfinite_field(-kInf, 11));
}

}  // namespace

// A prepared format writes the records of the general writer, field for field, and they read back
// as the values to the digits shown.
TEST(PreparedFormat, SameRecordsAsTheGeneralWriter) {
  const double tiny = std::numeric_limits<double>::denorm_min(), inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {
      0.0, -0.0, 1.0, -1.0, 0.125, 2.5, 0.5, 9.5, 99.5, 1.5e-5, 1.25e-7, 12345.5,  // ties
      std::nextafter(0.125, 1.0), std::nextafter(0.125, 0.0), std::nextafter(9.5, 0.0), 9.9999999950000001,
      0.99999999995, 999999999.5, 1e-99, 1e-100, 1e99, 1e100, 9.99999999999e99, 9.9995e-100, 1e300, -1e-300,
      1e-310, tiny, -inf, inf, std::nan(""), 123456.789, -0.000123456789, 7.0e22, 1.0 / 3.0, -2.0 / 3.0};
  const std::vector<const char*> formats = {
      "(50000(1X,1PE16.8E3,:))", "(1H ,I5,1X,6(2X,1PE10.3))", "(1(3X,7(1PE10.3,1X)))", "(4(6(1PE12.5,1X)))",
      "(E10.3)", "(E9.3)", "(E8.3)", "(1PE8.1)", "(2PE12.3)", "(1PD12.4)", "(E12.4E2)", "(-1PE12.4)", "(F8.3)",
      "(G12.4)", "(3X,'X=',E10.3,:,' Y=',F6.1)", "(2(1X,E15.7,'|'),/,(E11.4))",
      "(1PE24.15,'|',F8.3,'|',E14.4E4,'|')"};
  for (const char* f : formats) {
    recio::PreparedFormat prepared(f);
    // lists of several lengths: reversions, colons and new records; each length twice (kept layouts)
    for (std::size_t n : {1u, 2u, 7u, 13u, 1u}) {
      for (std::size_t first = 0; first < values.size(); first += n) {
        OutList l;
        const bool counted = std::string(f).find("I5") != std::string::npos;
        if (counted) l.add(static_cast<int>(first));
        for (std::size_t i = first; i < std::min(values.size(), first + n); ++i) l.add(values[i]);
        const Recs general = recio::format_records(f, l);
        EXPECT_EQ(prepared.records(l), general) << f << " from value " << first << " n=" << n;
      }
    }
  }
  // a wide write: an integer wider than its field takes its digits, as with write_items_wide
  recio::PreparedFormat counted("('N=',I3,' T=',1PE11.4)", true);
  for (int n : {7, 999, 1000, -12345})
    EXPECT_EQ(counted.records(OutList(n, 2.5)), recio::format_records("('N=',I3,' T=',1PE11.4)", OutList(n, 2.5), true))
        << n;
}

TEST(PreparedFormat, RecordsReadBackAsTheValuesShown) {
  std::mt19937_64 rng(1967);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  recio::PreparedFormat row("(50000(1X,1PE16.8E3,:))");
  for (int k = 0; k < 200; ++k) {
    std::vector<double> v(31);
    for (double& x : v) x = unit(rng) * std::pow(10.0, static_cast<int>(rng() % 200) - 100);
    const Recs r = row.records(OutList(v));
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].size(), 17u * v.size());
    std::vector<double> back(v.size());
    ASSERT_EQ(recio::parse_records("(50000(1X,E16.8,:))", r, recio::InList(back)), recio::kOk);
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_LE(std::fabs(back[i] - v[i]), 5.0000001e-9 * std::fabs(v[i])) << r[0];
  }
  // a record over text: the general writer's
  recio::PreparedFormat named("(A,'=',1PE10.3)");
  EXPECT_EQ(named.records(OutList("T", 1500.0)), Recs{"T= 1.500E+03"});
}
