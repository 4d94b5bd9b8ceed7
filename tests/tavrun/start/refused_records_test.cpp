// The run-file reader refuses what it cannot run with: one case per class of fault, each built by
// editing a run file of the preprocessor, with the message naming the record. Every refusal ends
// with the reader's framed error block, the "ABNORMAL END" record and exit status 3.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "runfile.hpp"
#include "testdir.hpp"

namespace {

using Lines = std::vector<std::string>;

// Right-aligns `text` in the `width` columns of `line` that start at column `col` (from 0).
void put(std::string& line, std::size_t col, std::size_t width, const std::string& text) {
  // A line that ends before the field is first filled up with blanks, since std::string::replace
  // throws when the start column lies beyond the end.
  if (line.size() < col + width) line.resize(col + width, ' ');
  // The field keeps its width when the text fits: "NaN" in 11 columns becomes eight blanks and the
  // three letters, so the fields behind it stay in their columns. A text longer than the width
  // goes in whole and shifts the rest of the line to the right.
  line.replace(col, width, std::string(width - std::min(width, text.size()), ' ') + text);
}

// Value k (from 0) of a condition record "(23X,4(E11.4,1X))".
void condition(Lines& l, const std::string& label, int k, const std::string& text) {
  // A field of 11 columns and one blank make the step of 12 after the 23 columns of the label:
  // value 2 stands in columns 47 to 57, counted from 0.
  put(l[runtest::find(l, label)], 23 + 12 * static_cast<std::size_t>(k), 11, text);
}

// Value k (from 0) of the first line of the n-th (from 0) boundary-state record.
void state(Lines& l, int n, int k, const std::string& text) {
  // Both boundary states have the same label, and this search gives the first of them, the left
  // state. In the table below k = 0 is the temperature, k = 2 the pressure and k = 4 the mole
  // fraction of species 2.
  std::size_t at = runtest::find(l, " T ,P ,X ");
  // The second search runs on a copy that starts one line behind the first hit, else it would stop
  // at the same line again. Its result counts from the start of that copy, so at + 1 is added to
  // get back to an index of l.
  if (n == 1) at = runtest::find(Lines(l.begin() + static_cast<long>(at) + 1, l.end()), " T ,P ,X ") + at + 1;
  put(l[at], 12 + 12 * static_cast<std::size_t>(k), 11, text);
}

// Temperature m (from 0) of the range of the thermochemistry fit of species i: the 1PE10.3 fields
// that end the record's third line.
void fit_temperature(Lines& l, int i, int m, const std::string& text) {
  // The label line is the first of the record, so + 2 reaches its third line. The fields are 10
  // wide with one blank between them: m = 1 starts at column 59. The reader's messages count from
  // 1 and call that one "temperature 2".
  put(l[runtest::find(l, recio::fmt("(' HL,HH(',I4,')')", i)) + 2], 48 + 11 * static_cast<std::size_t>(m), 10, text);
}

// A droplet (configuration -5, its surface of the wall energy balance) of H2O whose volume
// fraction is `xpa`.
Lines droplet(const Lines& base, const std::string& xpa) {
  // The edits go into a copy, so the caller's base lines stay as they are for the next case.
  Lines l = base;
  auto raw = runtest::base_options();
  // The options are held from index 0 while the named option numbers count from 1, which is why
  // kTInner below is used with - 1.
  raw[1] = -5;
  raw[pub::option::kTInner - 1] = pub::temperature_bc::kWallBalance;
  runtest::set_options(l, raw);
  Lines sec = runtest::particle_section("H2O");
  // The fraction is set in the section before it is joined to the file, so the search for the
  // label sees the lines of the section alone. With the one species H2O, a fraction of 0 makes the
  // sum of the fractions 0, which is what the droplet case of the table is refused for.
  put(sec[runtest::find(sec, " XPA")], 12, 11, xpa);
  l.insert(l.end(), sec.begin(), sec.end());
  return l;
}

Lines split(const std::string& text) { return runtest::lines_of(text + "\n"); }

// Replaces line `at` by `with`.
void replace(Lines& l, std::size_t at, const Lines& with) {
  // After the erase, index `at` names the line that followed the old one, or the end, and the
  // insert puts the new lines in front of it. Lines further down move by with.size() - 1, so an
  // index found before the call no longer holds for them.
  l.erase(l.begin() + static_cast<long>(at));
  l.insert(l.begin() + static_cast<long>(at), with.begin(), with.end());
}

// One complex reaction with species numbers `nums`.
void complex_reaction(Lines& l, std::array<int, 6> nums) {
  // The count line changes from 0 to 1 together with the records that follow it. The coefficients
  // 1 stand in places 1, 2 and 4, so `nums` carries species in those places and 0 in the others,
  // as in {11, 2, 0, 3, 0, 0}, where 11 is the one number outside 1 .. 10.
  replace(l, runtest::find(l, "    0 COMPLEX REACTIONS"),
          {"    1 COMPLEX REACTIONS", recio::fmt("(' STOBR',6X,8(F6.3,1X))", 1.0, 1.0, 0.0, 1.0, 0.0, 0.0),
           recio::fmt("(' NUMS ',6X,8(2X,I2,3X))", std::span<const int>(nums)),
           recio::fmt("(' ORD  ',6X,8(F6.3,1X))", 1.0, 1.0, 0.0, 0.0, 0.0, 0.0),
           recio::fmt("(' ABR,TBR,EBR',5(1PE11.4,1X))", 1.0e10, 0.0, 0.0)});
}

// The inert surface run file with one surface reaction O2 + 2 SI(S) -> 2 O(S) (gas species 1..3,
// surface species 4 and 5): its species numbers, sticking and coverage species and triples.
Lines surface_run_file(std::array<int, 6> reactants, int stick, int covsp, std::array<int, 9> triples) {
  Lines l = split(testsupport::slurp(std::filesystem::path(RF_TAVRUN_DATA_DIR) / "inert-surface.fort3"));
  // The second mechanism section is the surface one.
  std::size_t at = runtest::find(l, "    0 ELEMENTARY REACTIONS");
  // The first hit belongs to the other mechanism section; the search goes on one line behind it,
  // and + at + 1 turns the result back into an index of the whole file.
  at = runtest::find(Lines(l.begin() + static_cast<long>(at) + 1, l.end()), "    0 ELEMENTARY REACTIONS") + at + 1;
  // A coefficient of 2 is written as the species number given twice, and 0 fills the unused
  // places; the reactants follow the same rule.
  const std::array<int, 6> products = {5, 5, 0, 0, 0, 0};
  recio::OutList reaction;
  // The values are taken by the format in the order they are added: the 12 species numbers fill
  // the first record, the three reals the second, then three integers and three reals the third.
  // Adding them in another order would put them into fields of the wrong kind.
  reaction.add(std::span<const int>(reactants)).add(std::span<const int>(products)).add(1.0e10).add(0.0).add(0.0);
  // `stick` and `covsp` are the second and third integers of the third record. A 0 is accepted for
  // both, as the valid case below shows; the largest numbers taken are 3, the last gas species,
  // and 5, the last species.
  reaction.add(0).add(stick).add(covsp).add(0.0).add(0.0).add(0.0);
  Lines section = {"    1 ELEMENTARY REACTIONS", "    2 THIRD BODIES "};
  for (const std::string& r : recio::format_records(
           "(12(1X,I5),/,36X,3X,3(1PE11.4,1X),/,3(1X,I5),18X,3X,3(1PE11.4,1X))", reaction))
    section.push_back(r);
  // The count 3 is fixed and must agree with the nine numbers of `triples`. The format has room
  // for four triples in a record, so the three of them stay on one line.
  section.push_back("    3 REACTION POINTERS   ");
  section.push_back(recio::fmt("(4(2X,3I5))", std::span<const int>(triples)));
  section.push_back(" IREVER      1");
  // The empty section takes five lines, its count line included. They are removed before the new
  // lines go in at the same index, which stays valid because nothing before it changes.
  l.erase(l.begin() + static_cast<long>(at), l.begin() + static_cast<long>(at) + 5);
  l.insert(l.begin() + static_cast<long>(at), section.begin(), section.end());
  return l;
}

// O2 is species 1 and SI(S) species 4, given twice for its coefficient 2.
const std::array<int, 6> kReactants = {1, 4, 4, 0, 0, 0};
// A triple holds a species, the number 1 of the one reaction and the net change of the species in
// it: -1 for O2, -2 for SI(S), +2 for O(S). A case that plants a wrong species replaces the first
// number of a triple.
const std::array<int, 9> kTriples = {1, 1, -1, 4, 1, -2, 5, 1, 2};

// The run file and the listing are the link between a test and the reader: `read` writes the one,
// runs the reader and hands back the other, also when the reader ended in a child process.
class RefusedRecords : public testsupport::InTempDir {
 protected:
  // Reads `lines` as fort.3; returns the listing.
  std::string read(const Lines& lines, int status) {
    testsupport::spit("fort.3", runtest::joined(lines));
    // The listing of the case before is removed, so that its messages cannot be found in place of
    // those of this case.
    std::remove("listing.txt");
    // Status 0 means that the reader returns, not that it exits. It then runs in the test's own
    // process, because `counts` has to outlive the call, and unit 3 is closed before another
    // fort.3 is written.
    if (status == 0) {
      counts = runtest::read_runfile();
      recio::close(3);
    } else {
      // The reader ends its process here, so it runs in the child of a death test. What it changes
      // in memory is lost with the child and the next case starts from the same state, while the
      // listing stays on disk. The empty pattern accepts any text on stderr.
      EXPECT_EXIT(runtest::read_runfile(), ::testing::ExitedWithCode(status), "");
    }
    return testsupport::slurp("listing.txt");
  }
  // Set by a read with status 0 alone; after a refusal it still holds what it held before.
  runtest::Counts counts;
};

// The counterpart of the surface cases in the table: the same builder with valid numbers is read,
// so a refusal there comes from the one number that the case changes. The two surface species
// counted are 4 and 5.
TEST_F(RefusedRecords, ValidSurfaceReactionIsRead) {
  read(surface_run_file(kReactants, 0, 0, kTriples), 0);
  EXPECT_EQ(counts.iflag, 1);
  EXPECT_EQ(counts.nsspec, 2);
}

TEST_F(RefusedRecords, Table) {
  // The fast style forks the child at the death test itself. The threadsafe style would start the
  // program anew and run this test from its beginning for each case.
  GTEST_FLAG_SET(death_test_style, "fast");
  const Lines base = runtest::base_lines();
  // Each edit works on a fresh copy of the base lines, so no case carries the fault of another.
  // The edits run while the table is being built, before the first file is read.
  auto edited = [&](const std::function<void(Lines&)>& edit) {
    Lines l = base;
    edit(l);
    return l;
  };
  // Both texts are compared literally. `record` is searched with its quotes, so trailing blanks
  // count, as in "T0,TEND,NTSTEPS, NMAX  ". The blanks before a number in `message` belong to its
  // right-aligned field.
  struct Case {
    const char* what;
    Lines lines;
    std::string record;   // the record the message names
    std::string message;  // what it says of the value
  };
  // Each of these texts fits the 11 columns of a condition or state field, the longest having 9
  // characters, so planting it leaves the neighbouring values in place.
  const std::string nan = "NaN", inf = "Infinity", minus_inf = "-Infinity";
  const std::vector<Case> cases = {
      // 1. Indices beyond their counts.
      {"surface reactant beyond the species", surface_run_file({1, 6, 4, 0, 0, 0}, 0, 0, kTriples),
       "SURFACE REACTIONS", "Surface reaction 1, reactant 2 =          6 OUTSIDE      0 ..      5"},
      {"surface species as the sticking species", surface_run_file(kReactants, 4, 0, kTriples), "SURFACE REACTIONS",
       "Surface reaction 1, sticking species =          4 OUTSIDE      0 ..      3"},
      {"coverage species beyond the species", surface_run_file(kReactants, 0, 6, kTriples), "SURFACE REACTIONS",
       "Surface reaction 1, coverage species =          6 OUTSIDE      0 ..      5"},
      {"reaction pointer beyond the species", surface_run_file(kReactants, 0, 0, {1, 1, -1, 4, 1, -2, 9, 1, 2}),
       "REACTION POINTERS", "Reaction pointer 3, species =          9 OUTSIDE      1 ..      5"},
      {"complex reaction of species 11", edited([](Lines& l) { complex_reaction(l, {11, 2, 0, 3, 0, 0}); }),
       " NUMS ", "Complex reaction 1, species 1 =         11 OUTSIDE      1 ..     10"},
      {"photo reaction of species 11",
       edited([](Lines& l) {
         // The count becomes 1 and one record follows: reactant 11 before the '>' and product 4
         // behind it. Species 4 is within 1 .. 10, so the reactant is the number refused.
         replace(l, runtest::find(l, "    0 PHOTO REACTIONS"),
                 {"    1 PHOTO REACTIONS", recio::fmt("(' NUMS: ',I3,'>',3(I3,1X),2X,1PE11.4)", 11, 4, 0, 0, 1.0)});
       }),
       " NUMS: ", "Photo reaction 1, reactant =         11 OUTSIDE      1 ..     10"},
      {"coordinates fixed by species 11",
       edited([](Lines& l) {
         // Index 26 is option 27 counted from 1; the other options keep their base values.
         auto raw = runtest::base_options();
         raw[26] = 11;
         runtest::set_options(l, raw);
       }),
       " OPTIONS :", "Species of the coordinate fixing (Fix) =         11 OUTSIDE      1 ..     10"},
      // 2. Values that are not finite, or not physical.
      {"NaN pressure of the left state", edited([&](Lines& l) { state(l, 0, 2, nan); }), " T ,P ,X  (LEFT)",
       "Pressure P =        NaN not a finite number"},
      {"negative pressure of the right state", edited([](Lines& l) { state(l, 1, 2, "-1.0000E+05"); }),
       " T ,P ,X  (RIGHT)", "Pressure P =-1.0000E+05 below 0"},
      {"left pressure 0", edited([](Lines& l) { state(l, 0, 2, "0.0000E+00"); }), " T ,P ,X  (LEFT)",
       "Pressure P = 0.0000E+00 not above 0"},
      {"left temperature 0", edited([](Lines& l) { state(l, 0, 0, "0.0000E+00"); }), " T ,P ,X  (LEFT)",
       "Temperature T = 0.0000E+00 not above 0"},
      {"left temperature 1E-10 K", edited([](Lines& l) { state(l, 0, 0, "1.0000E-10"); }), " T ,P ,X  (LEFT)",
       "Temperature T = 1.0000E-10 outside 2.6600E+02 .. 3.5000E+03 K, the range of the thermodynamic data"},
      {"right temperature 1E+6 K", edited([](Lines& l) { state(l, 1, 0, "1.0000E+06"); }), " T ,P ,X  (RIGHT)",
       "Temperature T = 1.0000E+06 outside 2.6600E+02 .. 3.5000E+03 K, the range of the thermodynamic data"},
      {"left pressure 1E+9 Pa", edited([](Lines& l) { state(l, 0, 2, "1.0000E+09"); }), " T ,P ,X  (LEFT)",
       "Pressure P = 1.0000E+09 above 1.0000E+08 Pa"},
      {"wall temperature 1E+6 K",
       [] {
         // The wall temperature is changed in the inert surface run file, not in the base lines,
         // so this case cannot use `edited` and builds its lines in a lambda called on the spot.
         Lines l = split(testsupport::slurp(std::filesystem::path(RF_TAVRUN_DATA_DIR) / "inert-surface.fort3"));
         // The label with its colon takes columns 0 to 8, and the value starts right behind it.
         put(l[runtest::find(l, "TW      :")], 9, 11, "1.0000E+06");
         return l;
       }(),
       "TW", "Wall temperature = 1.0000E+06 outside 2.6600E+02 .. 3.5000E+03 K, the range of the thermodynamic data"},
      {"negative mole fraction", edited([](Lines& l) { state(l, 0, 4, "-1.0000E-02"); }), " T ,P ,X  (LEFT)",
       "Mole fraction of species 2 =-1.0000E-02 below 0"},
      {"NaN in an element composition", edited([&](Lines& l) { put(l[runtest::find(l, " XE  ")], 33, 20, nan); }),
       " XE  ", "Element 2 in species 1 (H2) =        NaN not a finite number"},
      {"molar mass 0", edited([](Lines& l) { put(l[runtest::find(l, " XMOL")], 12, 20, "0.0000000000000E+00"); }),
       " XMOL", "Molar mass of species 1 (H2) = 0.0000E+00 not above 0"},
      {"second temperature of a fit's range 0", edited([](Lines& l) { fit_temperature(l, 2, 1, "0.000E+00"); }),
       " HL,HH(", "Thermochemistry of species 2 (O2), temperature 2 = 0.0000E+00 not above 0"},
      {"negative third temperature of a fit's range",
       edited([](Lines& l) { fit_temperature(l, 3, 2, "-3.500E+03"); }), " HL,HH(",
       "Thermochemistry of species 3 (H2O), temperature 3 =-3.5000E+03 not above 0"},
      {"-Inf in a transport fit", edited([&](Lines& l) { put(l[runtest::find(l, " XLAM(   2)")], 24, 11, minus_inf); }),
       " XLAM(", "Fit of species 2 (O2), value 2 =  -Infinity not a finite number"},
      {"NaN as the source time", edited([&](Lines& l) { condition(l, "SOURCE ENE", 2, nan); }),
       "SOURCE ENE,WIDTH,T,GRA ", "Source duration ST =        NaN not a finite number"},
      {"absolute tolerance 0", edited([](Lines& l) { condition(l, "STEP,ATOL", 1, "0.0000E+00"); }),
       "STEP,ATOL,RTOL,RSTEP   ", "Absolute tolerance ATOL = 0.0000E+00 not above 0"},
      {"droplet volume fractions summing to 0", droplet(base, "0.0000E+00"), " XPA",
       "Sum of the volume fractions = 0.0000E+00 not above 0"},
      // 3. Time controls that are not finite or not ordered.
      {"end time Inf", edited([&](Lines& l) { condition(l, "T0,TEND", 1, inf); }), "T0,TEND,NTSTEPS, NMAX  ",
       "End time TE =   Infinity not a finite number"},
      {"end time -Inf", edited([&](Lines& l) { condition(l, "T0,TEND", 1, minus_inf); }),
       "T0,TEND,NTSTEPS, NMAX  ", "End time TE =  -Infinity not a finite number"},
      {"end time NaN", edited([&](Lines& l) { condition(l, "T0,TEND", 1, nan); }), "T0,TEND,NTSTEPS, NMAX  ",
       "End time TE =        NaN not a finite number"},
      {"end time 1e30", edited([](Lines& l) { condition(l, "T0,TEND", 1, "1.0000E+30"); }), "T0,TEND,NTSTEPS, NMAX  ",
       "End time TE = 1.0000E+30 beyond 1.0E+04 s (longer than any flame takes)"},
      {"end time 0", edited([](Lines& l) { condition(l, "T0,TEND", 1, "0.0000E+00"); }), "T0,TEND,NTSTEPS, NMAX  ",
       "End time TE = 0.0000E+00 equal to the start time TSTA (nothing would be computed)"},
      {"first step -Inf", edited([&](Lines& l) { condition(l, "STEP,ATOL", 0, minus_inf); }),
       "STEP,ATOL,RTOL,RSTEP   ", "Initial step STEP =  -Infinity not a finite number"},
      {"first step 1e30", edited([](Lines& l) { condition(l, "STEP,ATOL", 0, "1.0000E+30"); }),
       "STEP,ATOL,RTOL,RSTEP   ", "Initial step STEP = 1.0000E+30 beyond the end time |TE|"},
      {"step after regridding -1e-7", edited([](Lines& l) { condition(l, "STEP,ATOL", 3, "-1.0000E-07"); }),
       "STEP,ATOL,RTOL,RSTEP   ", "Step after regridding RS =-1.0000E-07 below 0"},
      {"start time after the end time", edited([](Lines& l) { condition(l, "T0,TEND", 0, "1.0000E+00"); }),
       "T0,TEND,NTSTEPS, NMAX  ", "Start time TSTA = 1.0000E+00 beyond the end time |TE|"},
      // 4. Output counts.
      {"output count 1e-300", edited([](Lines& l) { condition(l, "T0,TEND", 2, "1.0000-300"); }),
       "T0,TEND,NTSTEPS, NMAX  ", "Output count NT = 1.0000-300 below 2"},
      {"output count 0.02", edited([](Lines& l) { condition(l, "T0,TEND", 2, "2.0000E-02"); }),
       "T0,TEND,NTSTEPS, NMAX  ", "Output count NT = 2.0000E-02 below 2"},
      {"output count 2e9", edited([](Lines& l) { condition(l, "T0,TEND", 2, "2.0000E+09"); }),
       "T0,TEND,NTSTEPS, NMAX  ", "Output count NT = 2.0000E+09 above 10000"},
      {"output interval 1e-9 s", edited([](Lines& l) { condition(l, "T0,TEND", 2, "-1.0000E-09"); }),
       "T0,TEND,NTSTEPS, NMAX  ",
       "Output count NT =-1.0000E-09 (an output interval -NT) gives more than 10000 outputs up to |TE|"},
      {"output limit 0", edited([](Lines& l) { condition(l, "T0,TEND", 3, "0.0000E+00"); }),
       "T0,TEND,NTSTEPS, NMAX  ", "Output limit Nmax = 0.0000E+00 below 1"},
      // 5. Grid counts below their least value.
      {"two grid points", edited([](Lines& l) { l[runtest::find(l, "   61 GRIDP.")] = "    2 GRIDP.      0"; }),
       "GRIDP.", "Number of grid points NG = 2.0000E+00 below 3 (two boundary points and one between them)"},
      {"one grid point", edited([](Lines& l) { l[runtest::find(l, "   61 GRIDP.")] = "    1 GRIDP.      0"; }),
       "GRIDP.", "Number of grid points NG = 1.0000E+00 below 3 (two boundary points and one between them)"},
      {"no grid point", edited([](Lines& l) { l[runtest::find(l, "   61 GRIDP.")] = "    0 GRIDP.      0"; }),
       "GRIDP.", "Number of grid points NG = 0.0000E+00 not above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A wrong exit status is reported inside `read` without ending the test, so the listing is
    // still examined.
    const std::string listing = read(c.lines, 3);
    const std::size_t at = listing.find("    RECORD \"" + c.record + "\"");
    // This has to end the test: with no record found, the report of the next check would call
    // substr with npos, which throws.
    ASSERT_NE(at, std::string::npos) << testsupport::tail(listing, 3000);
    // Each search starts where the one before it hit, so the message must come after its record,
    // and the framed block and the end record after the message. A message found elsewhere in the
    // listing, before the record, does not count.
    const std::size_t said = listing.find(c.message, at);
    EXPECT_NE(said, std::string::npos) << listing.substr(at);
    // If the message was not found, `said` is npos and this search and the next fail as well,
    // without an exception.
    EXPECT_NE(listing.find(runtest::kFramed, said), std::string::npos);
    EXPECT_NE(listing.find(" ABNORMAL END ", said), std::string::npos);
  }
}

}  // namespace
