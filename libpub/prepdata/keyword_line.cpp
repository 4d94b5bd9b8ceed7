#include "prepdata/keyword_line.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "physchem/runfile.hpp"
#include "recio/recio.hpp"

namespace pub {

namespace {

// A character that belongs to a number: a digit, a sign or a decimal point.
bool number_char(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// The columns [from, from + n) of the line, blank beyond its end.
std::string columns(std::string_view line, std::size_t from, std::size_t n) {
  std::string s = from < line.size() ? std::string(line.substr(from, n)) : std::string();
  s.resize(n, ' ');
  return s;
}

// The keywords of a boundary block, compared on their four columns as they stand (the rest of the
// eight name columns is not read for them); any other name is a species, compared on all eight.
constexpr std::string_view kBoundaryKeys[] = {"RHO ", "P   ", "T   ", "H(T0", "PHI ", "G   ", "v   ", "FREQ",
                                              "FAC ", "OMEG"};

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

recio::FieldFault fault_at(std::size_t first, std::size_t last, std::string what) {
  return {static_cast<int>(first + 1), static_cast<int>(last + 1), std::move(what)};
}

// The run of non-blank characters from column c of the line (to show the whole stray text).
std::size_t word_end(std::string_view line, std::size_t c, std::size_t limit) {
  while (c + 1 < limit && c + 1 < line.size() && line[c + 1] != ' ') ++c;
  return c;
}

// The first character of a number in the name columns [from, from + width) of the line that is
// no part of the name. `own`: the name as the keyword it selects holds it (characters of a number
// there belong to it); characters after the name and a blank never do.
recio::FieldFault name_fault(std::string_view line, std::size_t from, std::size_t width, std::size_t key,
                             std::string_view own, bool keyword) {
  const std::string name = columns(line, from, width);
  bool apart = false;  // past a blank that follows the name
  for (std::size_t c = 0; c < width; ++c) {
    const char ch = name[c];
    if (ch == ' ') {
      apart = apart || c > 0;
      continue;
    }
    if (!number_char(ch)) continue;
    const bool part = !apart && (!keyword || c < key || (c < own.size() && own[c] == ch));
    if (!part) return fault_at(from + c, word_end(line, from + c, from + width), std::string(kNameFault));
  }
  return {};
}

recio::FieldFault option_names(std::string_view line, const KeywordLayout& l) {
  for (int f = 0; f < l.entries; ++f) {
    const std::size_t at = static_cast<std::size_t>(f * l.entry_width);
    if (at >= line.size()) break;
    const std::string name = columns(line, at, static_cast<std::size_t>(l.name_width));
    const std::string value = columns(line, at + static_cast<std::size_t>(l.value_from),
                                      static_cast<std::size_t>(l.value_width));
    if (blank(name.substr(0, 4))) {
      // A field without a name is skipped: a number in it would be lost.
      const std::string field = name + value;
      for (std::size_t c = 0; c < field.size(); ++c)
        if (number_char(field[c]))
          return fault_at(at + c, word_end(line, at + c, at + field.size()), std::string(kNamelessFault));
      continue;
    }
    const auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    if (up(name[0]) == 'E' && up(name[1]) == 'N' && up(name[2]) == 'D') break;
    const int word = option_word(name);
    const std::string_view own = word > 0 ? std::string_view(option_values()[static_cast<std::size_t>(word - 1)].name)
                                          : std::string_view();
    // Characters of a number belong to a name only where the option's own name has them (an
    // unknown name has none).
    if (recio::FieldFault e = name_fault(line, at, static_cast<std::size_t>(l.name_width), 0, own, true)) return e;
  }
  return {};
}

}  // namespace

const KeywordLayout& keyword_layout(KeywordLine kind) {
  static constexpr KeywordLayout options{"(7(A6,I3,1X))", 10, 7, 6, 4, 6, 3, -1};
  static constexpr KeywordLayout boundary{"(2A4,1X,E10.2,14X,E10.2)", 0, 1, 8, 4, 9, 10, 2};
  static constexpr KeywordLayout conditions{"(A4,1X,E10.3)", 0, 1, 4, 4, 5, 10, 3};
  static constexpr KeywordLayout surface{"(A8,1X,E11.4)", 0, 1, 8, 4, 9, 11, 4};
  switch (kind) {
    case KeywordLine::kOptions: return options;
    case KeywordLine::kBoundary: return boundary;
    case KeywordLine::kConditions: return conditions;
    case KeywordLine::kSurface: break;
  }
  return surface;
}

std::vector<KeywordEntry> keyword_entries(std::string_view line, KeywordLine kind) {
  const KeywordLayout& l = keyword_layout(kind);
  std::vector<KeywordEntry> out;
  const std::size_t width = l.entry_width > 0 ? static_cast<std::size_t>(l.entry_width)
                                              : std::max<std::size_t>(line.size(), 1);
  for (int k = 0; k < l.entries && static_cast<std::size_t>(k) * width < line.size(); ++k) {
    const std::size_t at = static_cast<std::size_t>(k) * width;
    const std::string_view piece = line.substr(at, std::min(width, line.size() - at));
    const auto part = [&](std::size_t from, std::size_t n = std::string_view::npos) {
      return from < piece.size() ? trimmed(piece.substr(from, n)) : std::string();
    };
    KeywordEntry e;
    e.name = piece.substr(0, std::min<std::size_t>(piece.size(), static_cast<std::size_t>(l.name_width)));
    e.name = e.name.substr(0, e.name.find_last_not_of(' ') + 1);
    if (e.name.find_first_not_of(' ') == std::string::npos) e.name.clear();
    const auto from = static_cast<std::size_t>(l.value_from);
    e.value = part(from, static_cast<std::size_t>(l.value_width));
    e.spill = part(from + static_cast<std::size_t>(l.value_width));
    e.text = part(from);
    e.column = static_cast<int>(at);
    if (trimmed(e.name).empty() && e.value.empty()) continue;
    out.push_back(std::move(e));
  }
  return out;
}

recio::FieldFault keyword_line_fault(std::string_view line, KeywordLine kind) {
  if (const std::size_t tab = line.find('\t'); tab != std::string_view::npos)
    return fault_at(tab, tab, std::string(kTabFault));
  const KeywordLayout& l = keyword_layout(kind);
  recio::FieldFault f;
  switch (kind) {
    case KeywordLine::kOptions: f = option_names(line, l); break;
    case KeywordLine::kBoundary: {
      const std::string key = columns(line, 0, 4);
      const bool keyword = std::find(std::begin(kBoundaryKeys), std::end(kBoundaryKeys), key) != std::end(kBoundaryKeys);
      f = name_fault(line, 0, static_cast<std::size_t>(l.name_width), keyword ? 4 : 8, key, keyword);
      break;
    }
    case KeywordLine::kConditions:
    case KeywordLine::kSurface:
      // No keyword of these lines holds a character of a number.
      f = name_fault(line, 0, static_cast<std::size_t>(l.name_width), 0, {}, true);
      break;
  }
  if (f) return f;
  return recio::field_fault(l.format, kind == KeywordLine::kBoundary ? 4 : static_cast<std::size_t>(2 * l.entries),
                            line);
}

bool keyword_value(std::string_view field, KeywordLine kind, double* value) {
  const KeywordLayout& l = keyword_layout(kind);
  std::string text = trimmed(field);
  if (text.size() < static_cast<std::size_t>(l.value_width))
    text.insert(0, static_cast<std::size_t>(l.value_width) - text.size(), ' ');
  if (l.decimals < 0) {
    int n = 0;
    if (recio::read_str(text, "(I" + std::to_string(l.value_width) + ")", n) != recio::kOk) return false;
    if (value) *value = n;
    return true;
  }
  const std::string format = "(E" + std::to_string(l.value_width) + "." + std::to_string(l.decimals) + ")";
  double d = 0.0;
  if (recio::read_str(text, format, d) != recio::kOk || !std::isfinite(d)) return false;
  if (value) *value = d;
  return true;
}

namespace {

// The fault of a record on the listing: what, where, and the record.
void report_fault(int msgfil, int unit, std::string_view record, const recio::FieldFault& f, long nrec) {
  recio::write(msgfil, "(1H0,5X,'ERROR - ',A,' in columns',I3,' -',I3,' of record',I6,' of unit',I3,' (',A,')')",
               f.what, f.first, f.last, nrec > 0 ? nrec : recio::record_number(unit), unit, recio::unit_file(unit));
  const std::size_t last = record.find_last_not_of(' ');
  if (last != std::string_view::npos) recio::write(msgfil, "(6X,A)", record.substr(0, last + 1));
}

}  // namespace

bool keyword_line_ok(int msgfil, int unit, std::string_view record, KeywordLine kind, long nrec) {
  const recio::FieldFault f = keyword_line_fault(record, kind);
  if (!f) return true;
  report_fault(msgfil, unit, record, f, nrec);
  return false;
}

void warn_implied_decimals(int msgfil, int unit, std::string_view record, std::string_view format, std::size_t count,
                           long nrec) {
  const auto number = [](double v) {
    const std::string s = recio::fmt("(1PE11.4)", v);
    return s.substr(s.find_first_not_of(' '));
  };
  for (const recio::ImpliedPoint& p : recio::implied_decimals(format, count, record)) {
    recio::write(msgfil,
                 "(1H0,5X,'WARNING - ',A,' in columns',I3,' -',I3,' of record',I6,' of unit',I3,' (',A,')',"
                 "' has no decimal point: read as ',A,' (its last',I2,' digits as decimals; ',A,' is ',A,')')",
                 p.text, p.first, p.last, nrec > 0 ? nrec : recio::record_number(unit), unit, recio::unit_file(unit),
                 number(p.read), p.decimals, p.pointed, number(p.meant));
    const std::size_t last = record.find_last_not_of(' ');
    if (last != std::string_view::npos) recio::write(msgfil, "(6X,A)", record.substr(0, last + 1));
  }
}

bool tab_free_line_ok(int msgfil, int unit, std::string_view record, long nrec) {
  const std::size_t tab = record.find('\t');
  if (tab == std::string_view::npos) return true;
  report_fault(msgfil, unit, record, fault_at(tab, tab, std::string(kTabFault)), nrec);
  return false;
}

}  // namespace pub
