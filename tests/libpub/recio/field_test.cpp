// The column check of fixed-column records: a value that leaves its field, or a field that does
// not hold one number, is named with its columns; sound records pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recio/recio.hpp"

namespace {

constexpr const char* kEntry = "(2A4,1X,E10.2,14X,E10.2)";  // a boundary entry: value in columns 10-19
constexpr const char* kCondition = "(A4,1X,E10.3)";         // a condition: value in columns 6-15
constexpr const char* kOptions = "(7(A6,I3,1X))";           // seven option cards

TEST(FieldFault, RecordsAndTheirColumns) {
  const struct {
    const char* fmt;
    std::size_t count;
    std::string record;
    int first, last;  // 0: sound
    const char* what;
  } cases[] = {
      // Boundary entries as written by hand and by the front end (":" in column 9).
      {kEntry, 4, "T             298.0", 0, 0, ""},
      {kEntry, 4, "T       :     298.0 ", 0, 0, ""},
      {kEntry, 4, "N2             3.76", 0, 0, ""},
      {kEntry, 4, "H2O        0.324459", 0, 0, ""},
      {kEntry, 4, "T        -1.0E+03", 0, 0, ""},
      {kEntry, 4, "T       " + std::string(72, ' '), 0, 0, ""},  // a blank value
      {kEntry, 4, "T             NaN", 0, 0, ""},                // left to the finite-number check
      // The sign, a digit or an exponent outside the field.
      {kEntry, 4, "T       -500.0", 9, 9, "Characters outside the value's field"},
      {kEntry, 4, "T       1350.0", 9, 9, "Characters outside the value's field"},
      {kEntry, 4, "P            1.0E-30", 20, 20, "Characters outside the value's field"},
      {kEntry, 4, "T             298.0  K", 0, 0, ""},  // a word after the field
      {kEntry, 4, "T             298.0  +1", 22, 23, "Characters outside the value's field"},
      // Not one number.
      {kEntry, 4, "T          1 350.0", 12, 18, "Field holds more than one number or blanks inside a number"},
      {kEntry, 4, "T         1.0  2.0", 11, 18, "Field holds more than one number or blanks inside a number"},
      {kEntry, 4, "T             298", 0, 0, ""},  // implied decimals: 2.98, as the field says
      // The unused second value is a field too.
      {kEntry, 4, "T             298.0" + std::string(19, ' ') + "1.0", 0, 0, ""},
      {kEntry, 4, "T             298.0" + std::string(19, ' ') + "1 0", 39, 41,
       "Field holds more than one number or blanks inside a number"},
      // Conditions ("=" in column 5 from the front end).
      {kCondition, 2, "NG         100.", 0, 0, ""},
      {kCondition, 2, "TE  =  4.0E-3 ", 0, 0, ""},
      {kCondition, 2, "TE    -6.0E-2", 0, 0, ""},
      {kCondition, 2, "TE  -6.0E-2", 5, 5, "Characters outside the value's field"},
      {kCondition, 2, "NG         1000.", 16, 16, "Characters outside the value's field"},
      {kCondition, 2, "STEPX    1.0E-6", 0, 0, ""},  // a longer keyword
      // Option cards ("/" in column 10 from the front end); an eighth card has no field.
      {kOptions, 14, "Impuls -1 Profil  1 Fix    -1 ReGrid  1 PCon    1 Extr    2 T_in    1 ", 0, 0, ""},
      {kOptions, 14, "Impuls -1/Store   1/         /", 0, 0, ""},
      {kOptions, 14, "Convec 10 ", 0, 0, ""},
      {kOptions, 14, "Convec 100", 10, 10, "Characters outside the value's field"},
      {kOptions, 14, "Convec 1 0", 10, 10, "Characters outside the value's field"},
      {kOptions, 14, "Convec1 0 ", 7, 9, "Field holds more than one number or blanks inside a number"},
      {kOptions, 14, std::string(70, ' ') + "Store   1", 79, 79, "Characters outside the value's field"},
  };
  for (const auto& c : cases) {
    const recio::FieldFault f = recio::field_fault(c.fmt, c.count, c.record);
    EXPECT_EQ(f.first, c.first) << "'" << c.record << "'";
    EXPECT_EQ(f.last, c.last) << "'" << c.record << "'";
    EXPECT_EQ(f.what, c.what) << "'" << c.record << "'";
    EXPECT_EQ(static_cast<bool>(f), c.first > 0);
  }
}

// What the check accepts is read as it shows; what it refuses would not have been.
TEST(FieldFault, AcceptedRecordsReadAsTheyShow) {
  const struct {
    std::string record;
    double shown;
  } cases[] = {{"T             298.0", 298.0}, {"T       -500.0", -500.0}, {"T       1350.0", 1350.0},
               {"P            1.0E-30", 1.0e-30}};
  for (const auto& c : cases) {
    std::string n1, n2;
    double v = 0.0, unused = 0.0;
    ASSERT_EQ(recio::read_str(c.record, kEntry, n1, n2, v, unused), recio::kOk) << c.record;
    EXPECT_EQ(static_cast<bool>(recio::field_fault(kEntry, 4, c.record)), v != c.shown) << c.record << " read " << v;
  }
}

}  // namespace
