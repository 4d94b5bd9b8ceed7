// The two-dimensional variant of the run file: 2D option vector and control parameters.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "linalg/vecutil.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/keyword_block.hpp"
#include "recio/recio.hpp"
#include "tavinp2.hpp"

namespace tavinp {

// The table is built at the first call and shared afterwards. Options are numbered from 1, so
// number 50, SOLID, stands at index 49; numbers without a name hold dashes.
const std::array<std::string, 60>& n2topt() {
  static const std::array<std::string, 60> t = [] {
    std::array<std::string, 60> a;
    a.fill("------- ");
    a[29] = "--------";
    const std::pair<int, const char*> named[] = {
        {1, "EXTRAP  "},  {2, "IMPULSE "}, {4, "WALLREA "}, {6, "SOURCE  "}, {7, "REYOUT  "}, {9, "OUTERBOU"},
        {11, "REGRID  "}, {12, "FUSORET "}, {14, "VARDRO  "}, {15, "TECPLOT "}, {16, "STORE   "}, {17, "OUTPUT  "},
        {18, "TINHOM  "}, {19, "WALL    "}, {20, "PLOT    "}, {50, "SOLID   "}, {51, "FLA2D   "}};
    for (const auto& [j, n] : named) a[j - 1] = n;
    return a;
  }();
  return t;
}

namespace {

// Cards are stored whole, seven pairs each, so eight cards (56 pairs) fit and a ninth would make
// 63. The END card counts as one of them.
constexpr int maxpairs = 60;

// The position of a keyword is its index in par, and par is written four values to a line, so
// moving an entry changes the run file. Dashes hold the unused places; input cannot name them,
// since remcom drops records that begin with four dashes.
constexpr std::array<const char*, 16> parkeys = {"UINI", "VINI", "RI2 ", "DIST", "----", "TMAX", "HMAX", "REDF",
                                                 "XSOU", "YSOU", "----", "----", "GACC", "----", "----", "----"};

// A string of blanks becomes empty, as find_last_not_of then returns npos.
std::string rtrim(std::string s) {
  const std::size_t n = s.find_last_not_of(' ');
  s.erase(n == std::string::npos ? 0 : n + 1);
  return s;
}

}  // namespace

// Both blocks are read and checked in full before the run file is touched, which is why an input
// error leaves it as it was. The option block is looked for first, and without it the parameter
// block is not read at all.
void g2opt(int numopt, int nfil10, int msgfil, int nfisto, int& ierr) {
  ierr = 1;
  // The name table and the option vector both hold 60 entries, so a larger count would run past
  // their ends.
  numopt = std::clamp(numopt, 0, 60);
  const auto& table = n2topt();
  std::vector<std::string> name;
  std::vector<int> value;
  std::array<int, 60> iopt2{};
  // Values for parameters that are not given; they go into the run file as they stand.
  std::array<double, 16> par = {0, 0, 0, 0, 0, 1.0e30, 1.0e30, 1.0, 1.0e30, 1.0e30, 0, 0, 0, 0, 0, 0};

  if (!pub::find_heading(nfil10, "2DOP")) {
    recio::write(msgfil, "('*!* WARNING: NO 2D-OPTIONS-FOUND -- REALLY 2D-Problem?')");
    return;
  }
  recio::write(msgfil, "('--* 2D-OPTIONS FOUND: CALCULATING 2D-PROBLEM')");
  recio::write(msgfil, "(2X)");

  // Option cards, seven name and value fields each, up to the card that begins with END.
  for (bool done = false; !done;) {
    std::string rec;
    std::array<std::string, 7> f;
    std::array<int, 7> v{};
    int io = recio::read_record(nfil10, rec);
    if (io == recio::kOk) {
      recio::InList targets;
      for (int k = 0; k < 7; ++k) targets.add(recio::Chars{f[k], 6}).add(v[k]);
      if (!pub::whole_fields(msgfil, nfil10, rec, "(7(A6,I3,1X))", targets.size())) {
        ierr = 0;
        return;
      }
      io = recio::parse_records("(7(A6,I3,1X))", std::span<const std::string>(&rec, 1), targets);
    }
    // A card that would not fit into the list counts as unreadable.
    if (io != recio::kOk || name.size() + 7 > maxpairs) {
      recio::write(msgfil, "('*!* ERROR WHILE READING OPITONS FROM INPUT-FILE!')");
      ierr = 0;
      return;
    }
    // The END field is blanked so that it is not taken for an option name; the other six fields of
    // the card still count.
    if (pub::equsym(3, f[0], "END")) {
      f[0] = std::string(6, ' ');
      done = true;
    }
    for (int k = 0; k < 7; ++k) {
      name.push_back(f[k]);
      value.push_back(v[k]);
    }
  }

  for (const auto& n : name) {
    if (n == std::string(6, ' ')) continue;
    // An unknown name only gives a warning. Names are compared on their first four characters, as
    // the card fields are six wide and the table entries eight.
    if (std::none_of(table.begin(), table.begin() + numopt, [&](const std::string& t) { return pub::equsym(4, n, t); }))
      recio::write(msgfil, "('*!* WARNING: OPTION ',A8,'NOT FOUND IN OPTIONSLIST!')", n);
  }
  // The pairs are applied in input order, so a later card overrides an earlier one.
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (pub::equsym(4, name[i], "    ")) continue;
    for (int j = 0; j < numopt; ++j)
      if (pub::equsym(4, name[i], table[j])) iopt2[j] = value[i];
  }

  recio::write(msgfil, "(3X,'2DOptions : ')");
  recio::OutList set;
  // Only options that are not 0 are listed; the full vector is printed further down.
  for (int j = 0; j < numopt; ++j)
    if (iopt2[j] != 0) set.add(std::string_view(table[j])).add(iopt2[j]);
  recio::write_items(msgfil, "(1(13X,5(A8,I3,2X)))", set);

  // Control parameters.
  if (!pub::find_heading(nfil10, "2DIN")) {
    recio::write(msgfil, "('*!* ERROR WHILE SCANNING FOR HEADING OF 2D-OPTIONS!')");
    ierr = 0;
    return;
  }
  // Not read_keyword_block: this block refuses a line it cannot read, an unknown keyword and a
  // value it cannot read with messages of its own, and checks the fields of known keywords only.
  for (;;) {
    std::string rec;
    if (recio::read_record(nfil10, rec) != recio::kOk) {
      recio::write(msgfil, "('*!* ERROR: COULD NOT READ 2D-OPTIONS PROPERLY!')");
      ierr = 0;
      return;
    }
    if (rec.compare(0, 4, "****") == 0) continue;
    if (pub::equsym(4, rec, "END ")) break;
    std::string key = rec.substr(0, std::min<std::size_t>(rec.size(), 4));
    // A line shorter than four characters is padded so that it can be compared with the keywords.
    key.resize(4, ' ');
    int i = 0;
    while (i < 16 && !pub::equsym(4, key, parkeys[i])) ++i;
    // As in the conditions block, a keyword that is none of the parameters is an error.
    std::string k4;
    double v = 0.0;
    const recio::InList targets(recio::Chars{k4, 4}, v);
    if (i < 16 && !pub::whole_fields(msgfil, nfil10, rec, "(A4,1X,E10.3)", targets.size())) {
      ierr = 0;
      return;
    }
    // The test for an unknown keyword comes first, so such a line is refused without its value
    // being read.
    if (i == 16 ||
        recio::parse_records("(A4,1X,E10.3)", std::span<const std::string>(&rec, 1), targets) != recio::kOk) {
      recio::write(msgfil, "(/,5X,'ERROR IN INPUT OF 2D-CONDITIONS : ',A4)", key);
      ierr = 0;
      return;
    }
    if (!pub::finite_values(msgfil, nfil10, rec, targets)) {
      ierr = 0;
      return;
    }
    pub::warn_implied_decimals(msgfil, nfil10, rec, "(A4,1X,E10.3)", targets.size());
    // A keyword given twice keeps its last value.
    par[i] = v;
  }

  // The run file, rewritten with the new option lines and the parameter lines.
  std::vector<std::string> lines;
  // The file is taken into memory whole, because it is rewritten from its start. Records behind
  // the end line, such as a particle section, are thereby kept.
  recio::rewind(nfisto);
  for (std::string rec; recio::read_record(nfisto, rec) == recio::kOk;) lines.push_back(rec);

  const char* optfmt = "(1(' OPTIONS :',2X,20I3))";
  recio::write(msgfil, "('********  NEW 2D OPTIONS VECTOR  ********')");
  // The 60 options fill three lines of 20, which replace the lines after the title: l = 2 puts
  // iopt2[40] to iopt2[59] into lines[3]. The number of lines does not change.
  for (int l = 0; l < 3; ++l) {
    const std::string s = recio::fmt(optfmt, std::span<const int>(iopt2.data() + 20 * l, 20));
    if (static_cast<std::size_t>(l + 1) < lines.size()) lines[l + 1] = s;
    recio::write(msgfil, "(A)", s);
  }

  std::size_t at = 0;
  while (at < lines.size() && !pub::equsym(8, lines[at], "INNER AN")) ++at;
  // The four lines follow the order of par, with DUMMY in the labels where parkeys has dashes.
  const std::array<std::string, 4> inserted = {
      recio::fmt("('UINI,VINI,RI2,DIST     ',4(1PE11.4,1X))", std::span<const double>(par.data(), 4)),
      recio::fmt("('DUMMY,TMAX,HMAX,REDF   ',4(1PE11.4,1X))", std::span<const double>(par.data() + 4, 4)),
      recio::fmt("('XSOU,YSOU,DUMMY,DUMMY  ',4(1PE11.4,1X))", std::span<const double>(par.data() + 8, 4)),
      recio::fmt("('GACC,DUMMY,DUMMY,DUMMY ',4(1PE11.4,1X))", std::span<const double>(par.data() + 12, 4))};
  const std::size_t pos = std::min(at + 7, lines.size());
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), inserted.begin(), inserted.end());

  recio::write(msgfil, "('********  NEW 2D CONTROL PARAMETERS  ********')");
  for (std::size_t l = at; l < std::min(at + 13, lines.size()); ++l) recio::write(msgfil, "(A)", lines[l]);

  // Without the rewind the new records would follow the old ones instead of replacing them.
  recio::rewind(nfisto);
  for (const auto& l : lines) recio::write_record(nfisto, rtrim(l));
}

}  // namespace tavinp
