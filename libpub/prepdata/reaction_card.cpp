/*
 * Decodes the fixed-column cards of a mechanism block into rate parameters and species slots, and
 * scans a block held in memory for names that the decoding would refuse. inimin takes one reaction
 * per call: marker cards, the card itself, its continuation lines, then the species lookup, the
 * sticking conversion and the slots. Between calls only the position of the unit carries over, so
 * a record read ahead in vain has to be put back. unknown_species walks the same sequence of cards
 * through the same Card type; a change to the card grammar in one must be made in the other.
 */
#include "prepdata/reaction_card.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "linalg/vecutil.hpp"
#include "physchem/reaction_type.hpp"
#include "prepdata/fixed_text.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/mechanism.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

namespace {

namespace rt = pub::reaction_type;

// Five names with separators fill columns 1-45; A, b and E follow in 46-55, 56-62 and 63-72. In
// the two-line form the numbers stand in the same columns of the second record.
constexpr std::string_view kOneLine = "(5(A8,A1),E10.3,F7.1,F10.1)";
constexpr std::string_view kTwoLines = "(5(A8,A1),/,5(A8,A1),E10.3,F7.1,F10.1)";

// The fields of a card as read: ten species fields, ten separators, A, b, E.
struct Card {
  std::array<std::string, 10> fld;
  std::array<std::string, 10> sep;
  double a = 0.0, b = 0.0, e = 0.0;
  bool two_lines = false;

  void clear() {
    for (auto& f : fld) f.assign(8, ' ');
    for (auto& s : sep) s.assign(1, ' ');
    a = b = e = 0.0;
    two_lines = false;
  }
  // Reads the card from its records; on an unreadable number the name fields are still taken.
  int parse(std::span<const std::string> recs) {
    // The card object is reused after a marker card, so old fields must go first. A one-line card
    // fills five fields, and the other five stay blank for the loops that run over ten.
    clear();
    two_lines = recs.size() == 2;
    const int nf = two_lines ? 10 : 5;
    recio::InList in;
    for (int k = 0; k < nf; ++k) in.add(fld[k]).add(sep[k]);
    in.add(a).add(b).add(e);
    int st = recio::parse_records(two_lines ? kTwoLines : kOneLine, recs, in);
    for (int k = 0; k < nf; ++k) {
      // The fixed width matters to the callers: they compare the first four characters with keys
      // such as "END ", which includes a blank.
      fld[k] = padded(fld[k], 8);
      sep[k] = padded(sep[k], 1);
    }
    if (st != recio::kOk) {
      recio::InList names;
      for (int k = 0; k < 5; ++k) names.add(fld[k]).add(sep[k]);
      (void)recio::parse_records("(5(A8,A1))", recs.first(1), names);
      for (int k = 0; k < 5; ++k) {
        fld[k] = padded(fld[k], 8);
        sep[k] = padded(sep[k], 1);
      }
      // Values converted before the faulty one are dropped, so the framed card does not show a
      // half-read set.
      a = b = e = 0.0;
    }
    return st;
  }
};

// The card framed by two lines of '=' (E shown in kJ/mol).
void frame(int nfiout, const Card& c) {
  // Expects e in J/mol: the -3P factor prints a thousandth of it, so 50000.0 appears as 50.0.
  recio::OutList out;
  for (int k = 0; k < 5; ++k) out.add(c.fld[k]).add(c.sep[k]);
  out.add(c.a).add(c.b).add(c.e);
  recio::write_items(nfiout, "(1X,79('='),/,1X,5(A8,A1),E10.3,F7.1,-3PF10.1,/,79('='))", out);
}

bool same_name(std::string_view a, std::string_view b) {
  return equsym(8, padded(a, 8), padded(b, 8));
}

}  // namespace

void inimin(int ns, int ntb, std::span<const std::string> names, int nfil11, int nfiout, double& a,
            double& b, double& e, std::span<double, 3> aux, int& iarrh, int& istic, int& icov,
            std::span<int, 12> kslot, std::span<double, 8> fall, int& istat, int& irev, int& isens,
            int& iend, int isurf) {
  // These outputs have values on every return. a, b, e and kslot are not written when an end card
  // or an early failure ends the call, so test iend and istat before using them.
  istat = 1;
  irev = 0;
  iend = 0;
  isens = 0;
  icov = 0;
  istic = 0;
  iarrh = rt::kArrhenius;
  bool sticking = false;
  // Slots are split by side: a gas reaction uses 0-2 for educts and 3-5 for products, a surface
  // reaction 0-5 and 6-11.
  const int nside = isurf == 1 ? 6 : 3;
  const int nfields = isurf == 1 ? 10 : 5;
  const int nlook = std::min<int>(ns + ntb, static_cast<int>(names.size()));

  Card card;
  // The messages are written before this is called, so that they stand above the framed card.
  auto fail = [&] {
    frame(nfiout, card);
    istat = 0;
  };

  std::string rec;
  std::string values;  // the record that holds A, b and E
  for (;;) {
    std::fill(aux.begin(), aux.end(), 0.0);
    std::fill(fall.begin(), fall.end(), 0.0);
    if (recio::read_record(nfil11, rec) != recio::kOk) {
      // The block has no end card.
      recio::write(nfiout, "('0',5X,'ERROR - END OF FILE: END CARD OF THE MECHANISM BLOCK MISSING')");
      istat = 0;
      return;
    }
    // The conversion comes before the test for marker and end cards, so these too need blank or
    // readable number columns.
    if (card.parse(std::span<const std::string>(&rec, 1)) != recio::kOk) {
      recio::write(nfiout, "('0',5X,'ERROR - INCORRECT INPUT OF REACTION ')");
      return fail();
    }
    values = rec;
    // A view into the first field, valid only until the card is parsed again; the MAXI branch does
    // that, so head must not be used after it.
    const std::string_view head = std::string_view(card.fld[0]).substr(0, 4);
    if (head == "000 ") {
      recio::OutList out;
      for (int k = 0; k < 5; ++k) out.add(card.fld[k]).add(card.sep[k]);
      recio::write_items(nfiout, "(' ',7X,5(A8,A1))", out);
      iend = 1;
      return;
    }
    if (head == "END ") {
      iend = 1;
      return;
    }
    if (head == "STIC") {
      // The flag outlives the loop and applies to the reaction read next in this same call.
      sticking = true;
      continue;
    }
    if (head == "MAXI") {
      std::array<std::string, 2> two;
      bool complete = recio::read_record(nfil11, two[0]) == recio::kOk &&
                      recio::read_record(nfil11, two[1]) == recio::kOk;
      if (!complete) {
        recio::write(nfiout, "('0',5X,'ERROR - END OF FILE: END CARD OF THE MECHANISM BLOCK MISSING')");
        return fail();
      }
      if (card.parse(two) != recio::kOk) {
        recio::write(nfiout, "('0',5X,'ERROR - INCORRECT INPUT OF REACTION ')");
        return fail();
      }
      // The numbers of a two-line card stand in its second record, so that is the one the error
      // messages must show.
      values = two[1];
    }
    break;
  }
  // Numbers the rate cannot be computed from.
  const std::array<double, 3> abe = {card.a, card.b, card.e};
  // These checks must precede the look at the next record, because record_number still refers to
  // the record that holds the numbers.
  if (!finite_values(nfiout, nfil11, values, abe)) return fail();
  if (card.a < 0.0) {
    badval(nfiout, nfil11, recio::record_number(nfil11), "Negative rate constant A:", card.a, values);
    return fail();
  }
  a = card.a;
  b = card.b;
  e = card.e * 1000.0;
  // From here on the framed card needs J/mol, as the scale factor in frame expects.
  card.e = e;

  // Continuation lines.
  std::string next;
  if (recio::read_record(nfil11, next) == recio::kOk) {
    const char c1 = next.empty() ? ' ' : next[0];
    // The record belongs to the next reaction or is an end card, so it is put back for the next
    // call. At the end of the file there is nothing to put back, and the next call reports the
    // missing end card.
    if (c1 != '$' && c1 != '#' && c1 != '@') recio::backspace(nfil11);
    if (c1 == '$') {
      std::string mark, name;
      double v1 = 0.0, v2 = 0.0, v3 = 0.0;
      const recio::InList targets(mark, name, v1, v2, v3);
      // 1 + 8 + 36 = 45 columns come before the numbers, which places them under those of the
      // card.
      int st = recio::parse_records("(A1,A8,36X,E10.3,F7.1,F10.1)", std::span<const std::string>(&next, 1), targets);
      if (st == recio::kOk && !finite_values(nfiout, nfil11, next, targets)) return fail();
      name = padded(name, 8);
      int found = 0;
      if (st == recio::kOk && !is_blank(name)) {
        // Only the first ns names are searched, so a third body cannot serve here. An unreadable
        // line, a blank name and an unknown one all leave found at 0 and share one message.
        for (int k = 0; k < ns && k < static_cast<int>(names.size()); ++k) {
          if (padded(names[k], 8) == name) {
            found = k + 1;
            break;
          }
        }
      }
      if (found == 0) {
        recio::write(nfiout, "('1',5X,'Error in input of non-arrhenius rate coefficients')");
        return fail();
      }
      icov = found;
      aux[0] = v1;
      aux[1] = v2;
      aux[2] = v3 * 1000.0;
      iarrh = isurf == 1 ? rt::kCoverage : rt::kRelaxation;
    } else if (c1 == '#') {
      std::string mark;
      const recio::InList low(mark, fall[0], fall[1], fall[2]);
      int st = recio::parse_records("(A1,5X,E10.3,2X,F6.2,2X,F10.2)", std::span<const std::string>(&next, 1), low);
      if (st == recio::kOk && !finite_values(nfiout, nfil11, next, low)) return fail();
      if (st == recio::kOk && fall[0] < 0.0) {
        badval(nfiout, nfil11, recio::record_number(nfil11), "Negative low-pressure rate constant A0:", fall[0], next);
        return fail();
      }
      std::string second;
      // The second line is read only if the first one converted, and it must itself begin with
      // '#'. The first line fills fall[0] to fall[2], the second fall[3] to fall[7].
      bool ok = st == recio::kOk && recio::read_record(nfil11, second) == recio::kOk && !second.empty() &&
                second[0] == '#';
      const recio::InList troe(mark, fall[3], fall[4], fall[5], fall[6], fall[7]);
      if (ok) {
        ok = recio::parse_records("(A1,5X,4(E10.3,2X),F6.2)", std::span<const std::string>(&second, 1), troe) ==
             recio::kOk;
        if (ok && !finite_values(nfiout, nfil11, second, troe)) return fail();
      }
      if (!ok) {
        recio::write(nfiout, "('1',5X,'Error in input of falloff rate coefficients')");
        return fail();
      }
      fall[2] *= 1000.0;
      iarrh = rt::kFallOff;
    } else if (c1 == '@') {
      std::string mark;
      // The third value is kept as read, whereas on a "$" line it is multiplied by 1000.
      const recio::InList relax(mark, aux[0], aux[1], aux[2]);
      if (recio::parse_records("(A1,5X,E10.3,2X,F6.2,2X,F10.2)", std::span<const std::string>(&next, 1), relax) !=
          recio::kOk) {
        recio::write(nfiout, "('0',5X,'ERROR - INCORRECT INPUT OF REACTION ')");
        return fail();
      }
      if (!finite_values(nfiout, nfil11, next, relax)) return fail();
      // Must be set before the separators are examined below, since "=" is refused for this rate
      // type.
      iarrh = rt::kScaled;
      recio::write_list(units::kListing, "*###+++#### IARRH changed to four #####");
      recio::write_list(units::kListing, "CHAR1: ", std::string(1, '@'), " -- VT4: ", aux[0], " -- VT5: ", aux[1]);
      recio::write_list(units::kListing, "und natuerlich VT6: ", aux[2]);
      recio::write_list(units::kListing, "IREV ist in INIMIN gesetzt auf: ", irev);
      recio::write_list(units::kListing, "IARRH ist in INIMIN gesetzt auf: ", iarrh);
    }
  }

  // The mark sits in the separator after the last name field: column 45 of the card, or of the
  // second record of a two-line card.
  isens = (card.two_lines ? card.sep[9] : card.sep[4]) == "*" ? 1 : 0;

  // Species of the ten fields: negative while educts, positive once products begin.
  std::array<int, 10> num{};
  bool products = false;
  for (int k = 0; k < 10; ++k) {
    if (k >= 1) {
      // Separator k-1 stands in front of field k, so the side changes before the field gets its
      // sign. In "A + B = C" the "=" is sep[1], which makes fields 0 and 1 negative and field 2
      // positive. Separators other than "=" and ">" have no effect here.
      const std::string& s = card.sep[k - 1];
      if (s == "=") {
        irev = 1;
        products = true;
        if (iarrh == rt::kScaled) {
          recio::write_list(units::kListing, " REVERSE REACTION NOT ALLOWED FOR IARRH=4");
          return fail();
        }
      } else if (s == ">") {
        products = true;
      }
    }
    if (is_blank(card.fld[k])) continue;
    int found = 0;
    for (int j = 0; j < nlook; ++j) {
      if (same_name(card.fld[k], names[j])) {
        found = j + 1;
        break;
      }
    }
    if (found == 0) {
      recio::write(nfiout, "('0',5X,A)", unknown_species_line(card.fld[k]));
      return fail();
    }
    // The sign can carry the side because the indices count from 1; 0 is left for an empty field.
    // An index above ns is a third body.
    num[k] = products ? found : -found;
  }

  if (sticking) {
    // The b and E of the card are discarded for a sticking reaction.
    e = 0.0;
    b = 0.5;
    istic = 1;
    for (int j = 0; j < ns && j < static_cast<int>(names.size()); ++j) {
      // The sticking species is the one in the first field of the card; istic stays 1 if that
      // field matches none of the first ns names.
      if (same_name(card.fld[0], names[j])) istic = j + 1;
    }
    if (1.0 - a / 2.0 == 0.0) {
      recio::write(nfiout, "('0',5X,'ERROR - STICKING COEFFICIENT 2 IN THE FOLLOWING REACTION')");
      return fail();
    }
    // The coefficient is corrected, not just copied: 0.5 becomes 0.5 / 0.75 = 0.667, and 1 becomes
    // 2. The test above keeps a = 2 from dividing by zero.
    a = a / (1.0 - a / 2.0);
  }

  std::fill(kslot.begin(), kslot.end(), 0);
  int ne = 0, np = 0;
  for (int k = 0; k < nfields; ++k) {
    if (num[k] < 0) ++ne;
    if (num[k] > 0) ++np;
  }
  if (ne == 0) {
    recio::write(nfiout, "('1',5X,'NO EDUCTS IN THE FOLLOWING REACTION:')");
    return fail();
  }
  if (ne > nside) {
    recio::write(nfiout, "('1',5X,'MORE THAN 3 EDUCTS IN THE FOLLOWING REACTION:')");
    return fail();
  }
  if (np == 0) {
    recio::write(nfiout, "('1',5X,'NO PRODUCTS IN THE FOLLOWING REACTION:')");
    return fail();
  }
  if (np > nside) {
    recio::write(nfiout, "('1',5X,'MORE THAN 3 PRODUCTS IN THE FOLLOWING REACTION:')");
    return fail();
  }
  // The counts had to pass first: a fourth gas educt would run into the product slots, and a
  // seventh surface product past the end of kslot. Gas fields -2, -5, 3 give slots 2, 5, 0, 3, 0,
  // 0.
  int ie = 0, ip = nside;
  for (int k = 0; k < nfields; ++k) {
    if (num[k] < 0) kslot[ie++] = -num[k];
    if (num[k] > 0) kslot[ip++] = num[k];
  }
}

std::string unknown_species_line(std::string_view name) {
  return "UNKNOWN SPECIES -" + padded(name, 8) + "-IN THE FOLLOWING REACTION";
}

UnknownSpecies unknown_species(std::span<const std::string> lines, std::span<const std::string> names, bool surface) {
  // The lines as the preprocessor's comment-free copy holds them.
  std::vector<std::string> recs;
  // The padding to 80 columns makes recs[i][0] valid for an empty line too.
  for (const std::string& line : lines)
    if (line.compare(0, 4, "****") != 0 && line.compare(0, 4, "----") != 0) recs.push_back(padded(line, 80));
  std::vector<std::string> known;
  for (const std::string& n : names) known.push_back(padded(n, 8));
  // The third bodies come from the fixed table here, while inimin expects them behind the species
  // in names.
  for (std::string_view m : mcolli) known.push_back(padded(m, 8));
  const std::string_view key = surface ? "SURF" : "MECH";
  std::size_t i = 0;
  while (i < recs.size() && !equsym(4, recs[i], key)) ++i;
  // Steps over the heading. Without a heading i is already past the end, the loop does not run and
  // the result is empty.
  ++i;
  Card card;
  while (i < recs.size()) {
    std::string shown = recs[i];
    if (card.parse(std::span<const std::string>(&recs[i], 1)) != recio::kOk) return {};
    ++i;
    const std::string_view head = std::string_view(card.fld[0]).substr(0, 4);
    if (head == "000 " || head == "END ") return {};
    if (head == "STIC") continue;
    if (head == "MAXI") {
      // Both records of the long form must exist before the span of two is formed.
      if (i + 2 > recs.size() || card.parse(std::span<const std::string>(&recs[i], 2)) != recio::kOk) return {};
      shown = recs[i] + "\n" + recs[i + 1];
      i += 2;
    }
    // Continuation lines: "$" and "@" one, "#" two.
    if (i < recs.size()) {
      const char c1 = recs[i][0];
      if (c1 == '$' || c1 == '@') ++i;
      // This may step past the end when the second line is missing; the loop condition then ends
      // the scan.
      if (c1 == '#') i += 2;
    }
    for (const std::string& f : card.fld) {
      if (is_blank(f)) continue;
      bool found = false;
      for (const std::string& n : known) found = found || same_name(f, n);
      if (!found) return {f, shown};
    }
  }
  return {};
}

}  // namespace pub
