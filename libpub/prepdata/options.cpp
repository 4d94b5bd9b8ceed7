/*
 * Turns option cards into an integer vector in which an option is known by its position alone.
 * genopt passes over comment cards to the heading, takes seven name and value pairs from a card at
 * a time, finds each name in the table it is given and checks the value. At the end it writes the
 * vector to the listing and to the run file. A failed read or a refused value ends the call at
 * once, while an unknown name only lowers ierr. inperr words the read errors and is used by the
 * data base reader too.
 */
#include "prepdata/options.hpp"

#include <algorithm>
#include <vector>

#include "linalg/vecutil.hpp"
#include "physchem/runfile.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/keyword_line.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

bool blank(std::string_view s, std::size_t n) {
  for (std::size_t i = 0; i < n && i < s.size(); ++i)
    if (s[i] != ' ') return false;
  return true;
}

// Gives exactly n characters from the zero-based position first. The size test is needed because
// substr throws when it starts beyond the end of a short record.
std::string columns(const std::string& rec, std::size_t first, std::size_t n) {
  std::string s = first < rec.size() ? rec.substr(first, n) : std::string();
  s.resize(n, ' ');
  return s;
}

}  // namespace

const std::array<std::string, numopt>& ntopt() {
  static const std::array<std::string, numopt> names = [] {
    std::array<std::string, numopt> n;
    // word counts from 1, hence the shift. An entry that no option value names stays an empty
    // string.
    for (const OptionValues& v : option_values()) n[static_cast<std::size_t>(v.word - 1)] = v.name;
    return n;
  }();
  return names;
}

void inperr(int msgfil, int unit, int iostat, std::string_view record) {
  const std::string file = recio::unit_file(unit);
  const long nrec = recio::record_number(unit);
  if (iostat < 0) {
    recio::write(msgfil, "(1H0,5X,'ERROR - End of file on unit',I3,' (',A,') after record',I6)", unit, file, nrec);
    return;
  }
  recio::write(msgfil, "(1H0,5X,'ERROR - Data not readable on unit',I3,' (',A,'), record',I6)", unit, file, nrec);
  std::size_t n = record.find_last_not_of(' ');
  recio::write(msgfil, "(6X,A)", record.substr(0, n == std::string_view::npos ? 0 : n + 1));
}

void genopt(int numopt, int nfil10, int msgfil, int nfisto, std::span<const std::string> ntopt, int* iopt, int& ierr) {
  // The clamp keeps the lookups in ntopt inside the span; iopt needs room for the clamped count.
  numopt = std::min(numopt, static_cast<int>(ntopt.size()));
  for (int j = 0; j < numopt; ++j) iopt[j] = 0;
  ierr = 1;

  // Comment cards, then the heading.
  std::string last;
  bool heading = false;
  for (;;) {
    std::string rec;
    if (recio::read_record(nfil10, rec) != recio::kOk) break;
    last = rec;
    if (equsym(4, rec, "COMM")) {
      std::vector<std::string> text;
      // Seven pieces of 8 cover card columns 17 to 72. With the blank eighth piece the framed line
      // is 1 + 4 + 64 + 4 + 1 = 74 wide, like the rows of stars.
      for (int f = 0; f < 7; ++f) text.push_back(columns(rec, 16 + 8 * f, 8));
      text.push_back(std::string(8, ' '));
      recio::write(msgfil, "(' ',74('*'),/,' ','*',4X,8A8,4X,'*',/,' ',74('*'),/,'0')", text);
      continue;
    }
    heading = equsym(4, rec, "OPTI");
    break;
  }
  if (!heading) {
    recio::write(msgfil, "(1H1,5X,'ERROR - Wrong heading of options : ',A8,'...')", columns(last, 0, 8));
    recio::write(msgfil, "(3(' ','+++ Error in GENOPT +++',/))");
    ierr = 0;
    return;
  }

  // Option cards.
  for (bool done = false; !done;) {
    std::string rec;
    int st = recio::read_record(nfil10, rec);
    if (st != recio::kOk) {
      inperr(msgfil, nfil10, st, rec);
      ierr = 0;
      return;
    }
    std::array<std::string, 7> name;
    std::array<int, 7> val{};
    recio::InList targets;
    for (int f = 0; f < 7; ++f) targets.add(name[f]).add(val[f]);
    const std::string_view cards = keyword_layout(KeywordLine::kOptions).format;
    if (!keyword_line_ok(msgfil, nfil10, rec, KeywordLine::kOptions)) {
      ierr = 0;
      return;
    }
    st = recio::parse_records(cards, std::span<const std::string>(&rec, 1), targets);
    if (st != recio::kOk) {
      inperr(msgfil, nfil10, st, rec);
      ierr = 0;
      return;
    }
    for (int f = 0; f < 7 && !done; ++f) {
      name[f].resize(6, ' ');
      if (blank(name[f], 4)) continue;
      // END is tested before the lookup and ends the block in mid-card; fields after it are
      // ignored.
      if (equsym(3, name[f], "END")) {
        done = true;
        break;
      }
      int j = 0;
      while (j < numopt && !equsym(4, name[f], ntopt[j])) ++j;
      if (j < numopt) {
        // A name without a value reads as 0 and means 1, so a card cannot set an option to 0; a
        // value of 3 stays 3.
        iopt[j] = val[f] == 0 ? 1 : val[f];
        if (!option_allowed(j + 1, iopt[j])) {
          badrec(msgfil, nfil10, recio::record_number(nfil10), option_refusal(j + 1, iopt[j]), rec);
          ierr = 0;
          return;
        }
      } else {
        recio::write(msgfil, "(1H1,5X,'ERROR - Option ',A6,I3,' is incorrect')", name[f], val[f]);
        // No return here, so further unknown names are reported in the same run.
        ierr = 0;
      }
    }
  }

  // Listing of the options set, five to a line, and the option lines of the run file.
  recio::write(msgfil, "(3X,'Options : ')");
  recio::OutList line;
  int inline_count = 0;
  for (int j = 0; j < numopt; ++j) {
    if (iopt[j] == 0) continue;
    line.add(std::string_view(ntopt[j])).add(iopt[j]);
    if (++inline_count == 5) {
      recio::write_items(msgfil, "(1(13X,5(A8,I3,2X)))", line);
      line = recio::OutList();
      inline_count = 0;
    }
  }
  // Writes what the loop has not flushed: with seven options set, five went out above and two
  // remain.
  recio::write_items(msgfil, "(1(13X,5(A8,I3,2X)))", line);
  recio::write(nfisto, "(1(' OPTIONS :',2X,20I3))", std::span<const int>(iopt, numopt));
}

}  // namespace pub
