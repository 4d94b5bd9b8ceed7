/*
 * Reads one species list from the keyword file into an array of names and a parallel array of
 * flags. gensym finds the heading, then splits each record after it into seven pairs of name and
 * flag until the end line. When the arrays are full, a helper reads the rest of the list just to
 * count it, so that the message can tell how much room is needed.
 */
#include "prepdata/species.hpp"

#include <array>
#include <span>
#include <vector>

#include "linalg/vecutil.hpp"
#include "prepdata/keyword_block.hpp"
#include "prepdata/keyword_line.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

int flag_value(const std::string& c) {
  switch (c.empty() ? ' ' : c[0]) {
    case '*':
      return 1;
    case '+':
      return 2;
    case '>':
      return 3;
    case '$':
      return 4;
    default:
      return 0;
  }
}

}  // namespace

namespace {

// The names of the list after field `from` of the line `rec` up to its end line, read on without
// storing them; -1 when the list has no end line.
int names_left(int nfil10, std::string rec, int from) {
  // The record is a private copy, but the unit is shared: counting moves its position on to the
  // end line or the end of the data.
  int left = 0;
  for (bool first = true;; first = false) {
    if (!first && recio::read_record(nfil10, rec) != recio::kOk) return -1;
    std::array<std::string, 7> name, flag;
    recio::InList targets;
    for (int f = 0; f < 7; ++f) targets.add(name[f]).add(flag[f]);
    (void)recio::parse_records("(7(A8,A1))", std::span<const std::string>(&rec, 1), targets);
    for (auto& s : name) s.resize(8, ' ');
    if (!first && equsym(3, name[0], "END")) return left;
    for (int f = first ? from : 0; f < 7; ++f)
      if (name[f].find_first_not_of(' ') != std::string::npos) ++left;
  }
}

}  // namespace

void gensym(std::string_view head, int nfil10, int msgfil, int& ns, int nsmax, std::string* nsymb, int* ispflg,
            int& ierr) {
  ierr = 0;
  ns = 0;

  std::string rec;
  const bool found = find_heading(nfil10, head, 4, &rec);
  // Number and text are kept because the loop overwrites rec, and a missing end line is reported
  // with its heading.
  const long heading = recio::record_number(nfil10);
  const std::string heading_text = rec;
  while (found) {
    if (recio::read_record(nfil10, rec) != recio::kOk) {
      // A list that was begun must be ended: its names are not dropped silently.
      recio::write(msgfil, "(1H0,5X,'ERROR - Species list of record',I6,' on unit',I3,' (',A,') has no end line')",
                   heading, nfil10, recio::unit_file(nfil10));
      recio::write(msgfil, "(6X,A)", heading_text.substr(0, heading_text.find_last_not_of(' ') + 1));
      ierr = 3;
      return;
    }
    if (!tab_free_line_ok(msgfil, nfil10, rec)) {
      ierr = 4;
      return;
    }
    std::array<std::string, 7> name, flag;
    recio::InList targets;
    for (int f = 0; f < 7; ++f) targets.add(name[f]).add(flag[f]);
    (void)recio::parse_records("(7(A8,A1))", std::span<const std::string>(&rec, 1), targets);
    for (auto& s : name) s.resize(8, ' ');
    // Only the first field is tested, so END in a later field is stored as a name.
    if (equsym(3, name[0], "END")) {
      recio::write(msgfil, "(1H ,7X,'List of Species, NS =',I4)", ns);
      recio::write(msgfil, "(8X,'Species : ',5(A8,4X),/,1(18X,5(A8,4X)))",
                   std::span<const std::string>(nsymb, static_cast<std::size_t>(ns)));
      return;
    }
    for (int f = 0; f < 7; ++f) {
      if (name[f].find_first_not_of(' ') == std::string::npos) continue;
      ++ns;
      // ns is already one too high here and stays so on return, while nsmax entries are filled.
      if (ns > nsmax) {
        recio::write(msgfil, "('0',2X,'ERROR in GENSYM - Too many species:',' NS(',I4,') > NSMAX(',I4,')')", ns, nsmax);
        // With nsmax 10, the eleventh name in the third field and two more names up to the end
        // line give 11 + 2 = 13. Without an end line the sum is 11 - 1 = 10, below ns, and the
        // second message is left out.
        const int named = ns + names_left(nfil10, rec, f + 1);
        if (named >= ns)
          recio::write(msgfil, "(3X,'The list names',I6,' species; room for',I4)", named, nsmax);
        ierr = 2;
        return;
      }
      nsymb[ns - 1] = name[f];
      ispflg[ns - 1] = flag_value(flag[f]);
    }
  }
  recio::write(msgfil, "(1H1,5X,'ERROR - In species input: No heading, ','no end card, or missing data')");
  ierr = 1;
}

}  // namespace pub
