// Input the preprocessor cannot process is refused: a message that names the value and its
// record, the three ABNORMAL END lines, and a run file without its end line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "prep_run.hpp"

namespace {

using preptest::pad;
using preptest::right;

// A boundary entry: name in columns 1-8, value in columns 10-19.
std::string entry(const std::string& name, const std::string& value) {
  return pad(name, 8) + ' ' + right(value, 10) + '\n';
}

// A condition line: keyword in columns 1-4, value in columns 6-15.
std::string cond(const std::string& key, const std::string& value) {
  return pad(key, 4) + ' ' + right(value, 10) + '\n';
}

// A one-line reaction card of two educts and two products with A, b and E.
std::string card(const std::string& e1, const std::string& e2, const std::string& p1, const std::string& p2,
                 const std::string& a) {
  return pad(e1, 8) + '+' + pad(e2, 8) + '>' + pad(p1, 8) + '+' + pad(p2, 8) + std::string(10, ' ') + right(a, 10) +
         right("0.0", 7) + right("0.0", 10) + '\n';
}

// A MOLNEW record of argon with the dipole moment and the rotational relaxation number given.
std::string argon_molnew(const std::string& dip, const std::string& zrot, const std::string& eps = "136.500") {
  return "AR       0" + right("39.948", 10) + right(eps, 10) + right("3.330", 10) + right(dip, 10) +
         right("0.000", 10) + right(zrot, 10) + '\n';
}

// A THERMO record of argon with the limits and the first coefficient given.
std::string argon_thermo(const std::string& tlow, const std::string& thigh, const std::string& a1) {
  return pad("AR", 24) + pad("AR  1", 22) + right(tlow, 10) + right(thigh, 10) + " 1000.00      1\n" + right(a1, 15) +
         " 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00    2\n"
         "-7.45375000E+02 4.36600000E+00 2.50000000E+00 0.00000000E+00 0.00000000E+00    3\n"
         " 0.00000000E+00 0.00000000E+00-7.45375000E+02 4.36600000E+00                   4\n";
}

const std::string kThermliq =
    "H2O(L)\n"
    " 1.8015E-02  1.0000E-03  5.6000E-01  3.4000E-01  2.2064E+07  6.4710E+02\n"
    " 3.7315E+02 -7.7645E+00  1.4584E+00 -2.7758E+00 -1.2330E+00  2.7637E+05\n"
    "-2.0901E+03  8.1250E+00 -1.4116E-02  2.5000E-05  1.1000E+00  2.2000E+00\n"
    " 3.3000E+00  2.0000E+01  2.1000E+01  2.2000E+01  2.3000E+01  2.4000E+01\n";

// The run file of an earlier run: a refused run leaves it whole.
const std::string kEarlier = "an earlier run file\n<   \n>DATA\n<\n";

class Refusal : public preptest::PrepRun {};

// Each case changes the inert run of O2, N2 and AR minimally. The keyword copy fort.10 holds INP
// line by line: options 1-3, species 4-6, "Left" 7-12 (P 8, T 9, O2 10), "Right" 13-17 (P 14),
// conditions 18-25 (GE 19, NG 20, RI 21, RO 22); blocks added after them begin at 26.
TEST_F(Refusal, WholeRunsTable) {
  struct Case {
    const char* what;
    std::function<void(Refusal&)> change;
    std::string message;
  };
  auto replace = [](std::string& s, const std::string& from, const std::string& to) {
    const std::size_t p = s.find(from);
    ASSERT_NE(p, std::string::npos) << from;
    s.replace(p, from.size(), to);
  };
  const std::vector<Case> cases = {
      // Numbers that are none.
      {"NaN boundary fraction", [&](Refusal& t) { replace(t.inp, entry("O2", "0.21"), entry("O2", "NaN")); },
       "0     ERROR - Value not a finite number: NaN in record    10 of unit 10 (fort.10)\n"
       "      O2              NaN\n      ERROR - Wrong operation of CHICON in the block Left boundary\n"},
      {"overflowing condition", [&](Refusal& t) { replace(t.inp, cond("RO", "1.0E-2"), cond("RO", "1.0E+999")); },
       "0     ERROR - Value not a finite number: Infinity in record    22 of unit 10 (fort.10)\n"
       "      RO     1.0E+999\n"},
      {"infinite rate constant",
       [&](Refusal& t) { t.mec = "MECHANISM\n" + card("O2", "AR", "O2", "AR", "-Inf") + "END\nCOLL\nEND\n"; },
       "0     ERROR - Value not a finite number: -Infinity in record     2 of unit 11 (fort.11)\n"},
      {"NaN in THERMO",
       [&](Refusal& t) { t.thermo.insert(t.thermo.rfind(" END"), argon_thermo("300.000", "5000.000", "NaN")); },
       "0     ERROR - Value not a finite number: NaN in record   214 of unit  9 (THERMO)\n"},
      // Values that leave their field, or fields that do not hold one number.
      {"sign of T in column 9", [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), "T       -500.0\n"); },
       "0     ERROR - Characters outside the value's field in columns  9 -  9 of record     9 of unit 10 (fort.10)\n"
       "      T       -500.0\n      ERROR - Wrong operation of CHICON in the block Left boundary\n"},
      {"first digit of T in column 9", [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), "T       1350.0\n"); },
       "0     ERROR - Characters outside the value's field in columns  9 -  9 of record     9 of unit 10 (fort.10)\n"},
      {"last digit of P in column 20",
       [&](Refusal& t) {
         replace(t.inp, "Right boundary\n" + entry("P", "1.0"), "Right boundary\nP            1.0E-30\n");
       },
       "0     ERROR - Characters outside the value's field in columns 20 - 20 of record    14 of unit 10 (fort.10)\n"
       "      P            1.0E-30\n"},
      {"two numbers in the field of T", [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), entry("T", "1 350.0")); },
       "0     ERROR - Field holds more than one number or blanks inside a number in columns 13 - 19 of record     9 of "
       "unit 10 (fort.10)\n"},
      {"condition NG one column too far", [&](Refusal& t) { replace(t.inp, cond("NG", "11."), "NG          110.\n"); },
       "0     ERROR - Characters outside the value's field in columns 16 - 16 of record    20 of unit 10 (fort.10)\n"
       "      NG          110.\n"},
      {"option value one column too far",
       [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 Convec 1 0\n"); },
       "0     ERROR - Characters outside the value's field in columns 20 - 20 of record     2 of unit 10 (fort.10)\n"
       "      Energy  1 Convec 1 0\n"},
      // Option values outside the shared table.
      {"Convec 3", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 Convec  3\n"); },
       "0     ERROR - Option Convect = 3 not allowed (the programs take 0 to 2) in record     2 of unit 10 (fort.10)\n"
       "      Energy  1 Convec  3\n"},
      {"PCon -1", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 PCon   -1\n"); },
       "0     ERROR - Option PConst. = -1 not allowed (the programs take 0 to 3) in record     2 of unit 10 (fort.10)\n"},
      {"Analys -1", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 Analys -1\n"); },
       "0     ERROR - Option Analyse = -1 not allowed (the programs take 0 to 5) in record     2 of unit 10 (fort.10)\n"},
      {"Source 99", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 Source 99\n"); },
       "0     ERROR - Option Source = 99 not allowed (the programs take 0 to 6 or 9) in record     2 of unit 10 "
       "(fort.10)\n"},
      {"a placeholder named", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 ----    1\n"); },
       "0     ERROR - Option -------- = 1 not allowed (the programs take 0 (a placeholder, no option)) in record"},
      // Names hold names only: a sign or digit in the name's columns is no part of the name.
      {"sign in the name's columns of an option", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 Fix  -1\n"); },
       "0     ERROR - A digit, sign or point that is no part of the name in columns 16 - 16 of record     2 of unit 10 "
       "(fort.10)\n      Energy  1 Fix  -1\n"},
      {"sign glued to an option's name", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 Impul-1\n"); },
       "0     ERROR - A digit, sign or point that is no part of the name in columns 16 - 16 of record     2"},
      {"digit in an option's name", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1 Sourc6\n"); },
       "0     ERROR - A digit, sign or point that is no part of the name in columns 16 - 16 of record     2"},
      {"option value without a name", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy  1        1\n"); },
       "0     ERROR - A value without an option name in columns 18 - 18 of record     2"},
      {"tab in an option card", [&](Refusal& t) { replace(t.inp, "Impuls  2 Energy  1 \n", "Energy\t1 \n"); },
       "0     ERROR - Tab character (the columns count characters: write blanks) in columns  7 -  7 of record     2"},
      {"tab in the species list", [&](Refusal& t) { replace(t.inp, "O2       N2 ", "O2\tN2 "); },
       "0     ERROR - Tab character (the columns count characters: write blanks) in columns  3 -  3 of record     5"},
      {"digit after a boundary keyword", [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), "T   5        300.0\n"); },
       "0     ERROR - A digit, sign or point that is no part of the name in columns  5 -  5 of record     9"},
      {"number after a species name", [&](Refusal& t) { replace(t.inp, entry("O2", "0.21"), "O2  0.21      0.21\n"); },
       "0     ERROR - A digit, sign or point that is no part of the name in columns  5 -  8 of record    10"},
      {"number in the keyword of a surface condition",
       [&](Refusal& t) {
         t.inp = preptest::inert_inp(
             "Solid   1 ", "Surface species\nEND\nSURFACE COND\n" + pad("TW", 9) + right("300.", 11) + "\nCWIR  1.E30\nEND\n");
       },
       "0     ERROR - A digit, sign or point that is no part of the name in columns  7 -  8 of record    30"},
      {"tab in a surface condition",
       [&](Refusal& t) {
         t.inp = preptest::inert_inp(
             "Solid   1 ", "Surface species\nEND\nSURFACE COND\n" + pad("TW", 9) + right("300.", 11) + "\nSITE\t2.7E-5\nEND\n");
       },
       "0     ERROR - Tab character (the columns count characters: write blanks) in columns  5 -  5 of record    30"},
      // Physically impossible values.
      {"temperature 0 or below", [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), entry("T", "-300.")); },
       "0     ERROR - Temperature T not above 0: -3.0000E+02 in record     9 of unit 10 (fort.10)\n"
       "      T             -300.\n      ERROR - Wrong operation of CHICON in the block Left boundary\n"},
      {"pressure 0 or below",
       [&](Refusal& t) {
         replace(t.inp, "Right boundary\n" + entry("P", "1.0"), "Right boundary\n" + entry("P", "0."));
       },
       "0     ERROR - Pressure P not above 0: 0.0000E+00 in record    14 of unit 10 (fort.10)\n"},
      {"no grid point (implied decimals)", [&](Refusal& t) { replace(t.inp, cond("NG", "11."), cond("NG", "101")); },
       "0     ERROR - Number of grid points NG not above 0: 1.0100E-01 in record    20 of unit 10 (fort.10)\n"},
      {"RO below RI", [&](Refusal& t) { replace(t.inp, cond("RI", "0."), cond("RI", "0.5")); },
       "0     ERROR - Outer radius RO below the inner radius RI: 1.0000E-02 in record    22 of unit 10 (fort.10)\n"},
      // Temperatures beyond the range of the thermodynamic fits, pressures beyond 1000 bar.
      {"boundary temperature 1E-10 K", [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), entry("T", "1.0E-10")); },
       "1     ERROR - Temperature T of the Left boundary state outside 2.6600E+02 .. 3.5000E+03 K, the range of the "
       "thermodynamic data: 1.0000E-10\n"},
      {"boundary temperature 1E+6 K",
       [&](Refusal& t) {
         replace(t.inp, "Right boundary\n" + entry("P", "1.0") + entry("T", "300.0"),
                 "Right boundary\n" + entry("P", "1.0") + entry("T", "1.0E+6"));
       },
       "1     ERROR - Temperature T of the Right boundary state outside 2.6600E+02 .. 3.5000E+03 K, the range of the "
       "thermodynamic data: 1.0000E+06\n"},
      {"boundary temperature 7000 K, twice the upper bound of the fits",
       [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), entry("T", "7000.")); },
       "1     ERROR - Temperature T of the Left boundary state outside 2.6600E+02 .. 3.5000E+03 K, the range of the "
       "thermodynamic data: 7.0000E+03\n"},
      {"boundary temperature just above the fits", [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), entry("T", "3501.")); },
       "1     ERROR - Temperature T of the Left boundary state outside 2.6600E+02 .. 3.5000E+03 K"},
      {"boundary temperature below 0.95 times the lower bound of the fits",
       [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), entry("T", "265.")); },
       "1     ERROR - Temperature T of the Left boundary state outside 2.6600E+02 .. 3.5000E+03 K"},
      {"pressure 10,000 bar", [&](Refusal& t) { replace(t.inp, entry("P", "1.0"), entry("P", "1.0E+4")); },
       "1     ERROR - Pressure P of the Left boundary state above 1.0000E+08 Pa: 1.0000E+09\n"},
      {"wall temperature 1E+6 K",
       [&](Refusal& t) {
         t.inp = preptest::inert_inp(
             "Solid   1 ", "Surface species\nEND\nSURFACE COND\n" + pad("TW", 9) + right("1.0E+6", 11) + "\nEND\n");
       },
       "1     ERROR - Wall temperature TW of the surface conditions outside 2.6600E+02 .. 3.5000E+03 K, the range of the "
       "thermodynamic data: 1.0000E+06\n"},
      {"boundary temperature without a finite enthalpy",
       [&](Refusal& t) { replace(t.inp, entry("T", "300.0"), entry("T", "1E300")); },
       "1     ERROR - Enthalpy H of the Left boundary state not a finite number:  -Infinity\n"},
      {"output count below 2", [&](Refusal& t) { replace(t.inp, cond("NT", "5."), cond("NT", "0.02")); },
       "0     ERROR - Output count NT below 2: 2.0000E-02 in record    24 of unit 10 (fort.10)\n"},
      {"geometry outside 0..2", [&](Refusal& t) { replace(t.inp, cond("GE", "0."), cond("GE", "3.")); },
       "0     ERROR - Geometry GE not 0, 1 or 2: 3.0000E+00 in record    19 of unit 10 (fort.10)\n"},
      {"negative rate constant",
       [&](Refusal& t) { t.mec = "MECHANISM\n" + card("O2", "AR", "O2", "AR", "-1.0E+13") + "END\nCOLL\nEND\n"; },
       "0     ERROR - Negative rate constant A: -1.0000E+13 in record     2 of unit 11 (fort.11)\n"},
      {"negative low-pressure rate constant",
       [&](Refusal& t) {
         t.mec = "MECHANISM\n" + card("O2", "AR", "O2", "AR", "1.0E+13") + "#     " + right("-1.0E+16", 10) + "  " +
                 right("0.0", 6) + "  " + right("0.0", 10) + "\n#\nEND\nCOLL\nEND\n";
       },
       "0     ERROR - Negative low-pressure rate constant A0: -1.0000E+16 in record     3 of unit 11 (fort.11)\n"},
      {"negative rate of a complex reaction",
       [&](Refusal& t) {
         const std::string group = " 1.0 " + pad("O2", 8) + " 1.0 ";
         t.mec += "COMP\n   1\n" + group + std::string(38, ' ') + right("-1.0E+10", 10) + "\n" + group +
                  std::string(38, ' ') + "  0.0  0.0\n";
       },
       "0     ERROR - Negative rate constant A: -1.0000E+10 in record     7 of unit 11 (fort.11)\n"},
      {"negative rate of a photo reaction",
       [&](Refusal& t) {
         t.mec += "PHOT\n  1\n" + pad("O2", 8) + '>' + pad("O2", 8) + std::string(18, ' ') + right("-1.0", 10) + "\n";
       },
       "0     ERROR - Negative rate of a photo reaction: -1.0000E+00 in record     7 of unit 11 (fort.11)\n"},
      {"negative efficiency",
       [&](Refusal& t) {
         t.mec = "MECHANISM\n" + card("O2", "M'", "O2", "M'", "1.0E+13") + "END\nCOLL\n" + pad("M'", 9) + pad("AR", 8) +
                 "\n" + std::string(9, ' ') + right("-1.0", 8) + "\nEND\n";
       },
       "0     ERROR - Negative collision efficiency: -1.0000E+00 in record     6 of unit 11 (fort.11)\n"},
      {"THERMO lower limit above the upper one",
       [&](Refusal& t) { t.thermo.insert(t.thermo.rfind(" END"), argon_thermo("6000.000", "5000.000", "2.5")); },
       "0     ERROR - Lower temperature limit above the upper one: 6.0000E+03 in record   213 of unit  9 (THERMO)\n"},
      {"wall temperature 0",
       [&](Refusal& t) {
         t.inp = preptest::inert_inp(
             "Solid   1 ", "Surface species\nEND\nSURFACE COND\n" + pad("TW", 9) + right("0.", 11) + "\nEND\n");
       },
       "0     ERROR - Wall temperature TW not above 0: 0.0000E+00 in record    29 of unit 10 (fort.10)\n"},
      // Counts.
      {"100,000 grid points", [&](Refusal& t) { replace(t.inp, cond("NG", "11."), cond("NG", "1.0E+5")); },
       "0     ERROR - Number of grid points NG above 99999: 1.0000E+05 in record    20 of unit 10 (fort.10)\n"},
      {"photochemical count -1", [&](Refusal& t) { t.mec += "PHOT\n -1\n"; },
       "0     ERROR - Negative number of photo reactions: -1 in record     6 of unit 11 (fort.11)\n"},
      {"particle grid beyond the solver's 50",
       [&](Refusal& t) {
         t.inp = preptest::inert_inp("Impuls -5 T_in    4 ", "PART\nNRGP    100\nPASPECIES\nH2O(L)\nEND\nPARi\nEND\n");
         testsupport::spit("THERMLIQ", kThermliq);
       },
       "0     ERROR - Particle grid points NRGP outside 2..50: 100 in record    27 of unit 10 (fort.10)\n"},
      // Blocks.
      {"surface species list without END", [&](Refusal& t) { t.inp += "Surface species\n" + pad("PT(S)", 9) + "\n"; },
       "0     ERROR - Species list of record    26 on unit 10 (fort.10) has no end line\n      Surface species\n"},
      {"unknown keyword in the 2-D parameters",
       [&](Refusal& t) {
         t.inp = preptest::inert_inp("FLA2D   1 ", "2DOP\nEND\n2DIN\n" + cond("TMIN", "1.") + "END\n");
       },
       "     ERROR IN INPUT OF 2D-CONDITIONS : TMIN\n"},
      // Later steps that fail: the run file stays as it was.
      {"particle step fails",
       [&](Refusal& t) {
         t.inp = preptest::inert_inp("Impuls -5 T_in    4 ", "PART\nNRGP     10\nPASPECIES\nH2O(L)\nEND\nPARi\nEND\n");
         testsupport::spit("THERMLIQ", "");
       },
       "*!* ERROR WHILE PROCESSING PARTICLE SPECIES DATA\n"},
      {"2-D step fails", [&](Refusal& t) { t.inp = preptest::inert_inp("FLA2D   1 ", "2DOP\nEND\n"); },
       "*!* ERROR WHILE SCANNING FOR HEADING OF 2D-OPTIONS!\n"},
  };
  const std::string reference_inp = preptest::inert_inp("");
  int n = 0;
  for (const auto& c : cases) {
    // Each case in a folder of its own.
    const std::filesystem::path sub = dir() / ("case" + std::to_string(++n));
    std::filesystem::create_directory(sub);
    std::filesystem::current_path(sub);
    inp = reference_inp;
    mec = "MECHANISM\nEND\nCOLL\nEND\n";
    thermo = testsupport::slurp(RF_DATA_DIR "/THERMO");
    molnew = testsupport::slurp(RF_DATA_DIR "/MOLNEW");
    c.change(*this);
    testsupport::spit("fort.3", kEarlier);
    run();
    EXPECT_EQ(result, 0) << c.what;
    const std::size_t at = listing.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.what << "\n" << listing;
    EXPECT_NE(listing.find(preptest::kAbnormal, at), std::string::npos) << c.what;
    EXPECT_EQ(runfile, kEarlier) << c.what;
    std::filesystem::current_path(dir());
  }
}

// The molecular data base is read inside the transport fitting, which ends the program itself
// after its own banner: the program is run as a separate process here.
TEST_F(Refusal, MolecularDataBaseTable) {
  const std::string exe = RF_BIN_DIR "/tavinp/tavinp";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << "program not built: " << exe;
  const struct {
    const char* what;
    std::string record;
    std::string message;
  } cases[] = {
      {"NaN", argon_molnew("0.000", "0.000", "NaN"),
       "0     ERROR - Value not a finite number: NaN in record    68 of unit  1 (MOLNEW)\n"},
      {"negative rotational relaxation number", argon_molnew("0.000", "-1.0"),
       "0     ERROR - Negative rotational relaxation number: -1.0000E+00 in record    68 of unit  1 (MOLNEW)\n"},
      {"negative dipole moment", argon_molnew("-0.5", "0.000"),
       "0     ERROR - Negative dipole moment: -5.0000E-01 in record    68 of unit  1 (MOLNEW)\n"},
  };
  for (const auto& c : cases) {
    testsupport::spit("INP", preptest::inert_inp(""));
    testsupport::spit("MEC", mec);
    testsupport::spit("THERMO", thermo);
    testsupport::spit("MOLNEW", molnew + c.record);
    testsupport::spit("fort.3", kEarlier);
    const int status = std::system((exe + " > out.txt 2> err.txt").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), recio::kExitRefused) << c.what;
    const std::string out = testsupport::trimmed(testsupport::slurp("out.txt"));
    const std::size_t at = out.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(out.find("ABNORMAL END IN GENSPD", at), std::string::npos) << c.what;
    EXPECT_EQ(testsupport::slurp("fort.3"), kEarlier) << c.what;
  }
}

// The separators that the front end writes between name and value (":" in a boundary entry, "="
// in a condition, "/" after an option card) and words after a field are no part of a number: the run file is that of the plain lines.
TEST_F(Refusal, SeparatorsAndWordsBesideTheFieldsAreAccepted) {
  inp = preptest::inert_inp("");
  run();
  ASSERT_EQ(result, 1) << listing;
  const std::string plain = runfile;
  inp = preptest::inert_inp("");
  inp.replace(inp.find("Energy  1 "), 10, "Energy  1/");
  inp.replace(inp.find(entry("T", "300.0")), 20, "T       :     300.0 K\n");
  inp.replace(inp.find(cond("NG", "11.")), 16, "NG  =       11. points\n");
  run();
  ASSERT_EQ(result, 1) << listing;
  EXPECT_EQ(runfile, plain);
}

// The same inputs corrected run to the end: the refusals above come from the values alone.
TEST_F(Refusal, LimitsThemselvesAreAccepted) {
  inp = preptest::inert_inp("");
  inp.replace(inp.find(cond("NG", "11.")), 16, cond("NG", "99999."));
  inp.replace(inp.find(cond("RI", "0.")), 16, cond("RI", "9.9999E-3"));  // RO just above RI
  molnew += argon_molnew("0.000", "0.000");
  thermo.insert(thermo.rfind(" END"), argon_thermo("3000.000", "5000.000", "2.5"));
  // Boundary temperatures a little below a fit of argon from 3000 K (from 2850 K), and the upper
  // bound of the other fits (3500 K).
  inp.replace(inp.find(entry("T", "300.0")), 20, entry("T", "2850.0"));
  inp.replace(inp.find(entry("T", "300.0")), 20, entry("T", "3500.0"));
  mec = "MECHANISM\n" + card("O2", "AR", "O2", "AR", "0.0") + "END\nCOLL\nEND\nPHOT\n  0\n";
  run();
  ASSERT_EQ(result, 1) << listing;
  EXPECT_EQ(lines.back(), "<   ");
  EXPECT_NE(find_line("99999 GRIDP.      0"), lines.size());
}

// Grids finer than the point count with which the hydrogen/air flame runs on its own first step
// are written as asked, with a warning that names the step.
TEST_F(Refusal, FineGridsAreWarnedAbout) {
  for (const char* ng : {"15000.", "15001."}) {
    SCOPED_TRACE(ng);
    inp = preptest::inert_inp("");
    inp.replace(inp.find(cond("NG", "11.")), 16, cond("NG", ng));
    run();
    ASSERT_EQ(result, 1) << listing;
    EXPECT_EQ(lines.back(), "<   ");
    const bool warned = listing.find("WARNING - NG 15001 above 15000 grid points: the first step after a regrid, "
                                     "STEP (or RS), may fail (\"PROBLEM NOT SOLVABLE WITH EXINT\"); a smaller STEP "
                                     "helps") != std::string::npos;
    EXPECT_EQ(warned, std::string(ng) == "15001.") << listing;
  }
}

// 2,900 identical cards: one warning per card, against the first of them (before, one per pair:
// about four million lines).
TEST_F(Refusal, IdenticalCardsWarnOncePerCard) {
  inp = preptest::inert_inp("");
  mec = "MECHANISM\n";
  const int n = 2900;
  for (int i = 0; i < n; ++i) mec += card("O2", "AR", "O2", "AR", "1.0E+13");
  mec += "END\nCOLL\nEND\n";
  run();
  ASSERT_EQ(result, 1) << listing.substr(0, 2000);
  std::size_t warnings = 0, against_first = 0;
  for (std::size_t p = 0; (p = listing.find("WARNING:    REACTION", p)) != std::string::npos; ++p) {
    ++warnings;
    const std::size_t eol = listing.find('\n', p);
    if (listing.compare(eol - 26, 26, "IS EQUAL TO REACTION     1") == 0) ++against_first;
  }
  EXPECT_EQ(warnings, static_cast<std::size_t>(n - 1));
  EXPECT_EQ(against_first, static_cast<std::size_t>(n - 1));
}

// Beside surface species the solver keeps the gas species, the third bodies and a blank name in
// 205 names: the platinum-wall example (10 gas species, 5 surface species, third bodies up to
// M(5), the 20th label) with inert copies of N2 up to 184 gas species (184 + 20 + 1) is taken;
// with one more the preprocessor refuses it, naming both numbers (before, the solver did).
TEST_F(Refusal, NamesBesideSurfaceSpecies) {
  const std::filesystem::path wall = std::filesystem::path(RF_DATA_DIR).parent_path() / "h2-pt-wall";
  const std::string n2_thermo = [&] {
    const std::string t = testsupport::slurp(wall / "THERMO");
    const std::size_t at = t.find("\nN2 ") + 1;
    std::size_t end = at;
    for (int k = 0; k < 4; ++k) end = t.find('\n', end) + 1;
    return t.substr(at, end - at);
  }();
  const std::string n2_molecule = [&] {
    const std::string m = testsupport::slurp(wall / "MOLNEW");
    const std::size_t at = m.find("\nN2 ") + 1;
    return m.substr(at, m.find('\n', at) + 1 - at);
  }();
  for (const int gas : {184, 185}) {
    SCOPED_TRACE(gas);
    const std::filesystem::path sub = dir() / std::to_string(gas);
    std::filesystem::create_directory(sub);
    std::filesystem::current_path(sub);
    inp = testsupport::slurp(wall / "INP");
    mec = testsupport::slurp(wall / "MEC");
    thermo = testsupport::slurp(wall / "THERMO");
    molnew = testsupport::slurp(wall / "MOLNEW");
    std::string names, records, molecules;
    for (int i = 1; i <= gas - 10; ++i) {
      const std::string name = "N2C" + std::to_string(1000 + i).substr(1);
      names += pad(name, 9) + (i % 7 == 0 ? "\n" : "");
      records += pad(name, 18) + n2_thermo.substr(18);
      molecules += pad(name, 8) + n2_molecule.substr(8);
    }
    const std::string list_end = "N2       \nEND\n";
    ASSERT_NE(inp.find(list_end), std::string::npos);
    inp.replace(inp.find(list_end), list_end.size(), "N2       \n" + names + "\nEND\n");
    thermo.insert(thermo.rfind(" END"), records);
    molnew.insert(molnew.rfind("-\nEnd"), molecules);
    run();
    const std::string refusal = "ERROR - " + right(std::to_string(gas), 4) +
                                " gas species and 20 third bodies beside surface species need " +
                                std::to_string(gas + 21) + " names with the blank one: the solver holds 205";
    if (gas + 21 <= 205) {
      EXPECT_EQ(result, 1) << listing.substr(listing.size() > 3000 ? listing.size() - 3000 : 0);
      EXPECT_EQ(listing.find("names with the blank one"), std::string::npos);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_NE(listing.find(refusal), std::string::npos)
          << listing.substr(listing.size() > 3000 ? listing.size() - 3000 : 0);
    }
  }
}

}  // namespace
