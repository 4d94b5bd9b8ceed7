/*
 * Finds a block by its heading and feeds its lines, one at a time, to a caller's function. Both
 * read_keyword_block overloads share one loop and differ in the check made on the raw text and in
 * where the format comes from. The unit must stand just after the heading, as find_heading leaves
 * it on success.
 */
#include "prepdata/keyword_block.hpp"

#include <span>

#include "linalg/vecutil.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/options.hpp"

namespace pub {

namespace {

// The entry lines of a block, each checked by `check` before it is read with `format`.
bool read_entries(int unit, int msgfil, std::string_view format, BlockEnd end, const recio::InList& targets,
                  const std::function<bool(const std::string&)>& check,
                  const std::function<bool(const std::string&)>& entry) {
  for (;;) {
    std::string rec;
    int io = recio::read_record(unit, rec);
    // The end of the unit also lands here: a block has to be closed by its end line.
    if (io != recio::kOk) {
      inperr(msgfil, unit, io, rec);
      return false;
    }
    if (rec.compare(0, 4, "****") == 0) continue;
    // With three columns compared, "ENDE" closes the block; with four it is an ordinary entry
    // line.
    if (equsym(end == BlockEnd::kEndWord ? 4 : 3, rec, "END ")) return true;
    if (!check(rec)) return false;
    // Each line is read into the same targets, so entry has to take its values before it returns.
    io = recio::parse_records(format, std::span<const std::string>(&rec, 1), targets);
    if (io != recio::kOk) {
      inperr(msgfil, unit, io, rec);
      return false;
    }
    if (!finite_values(msgfil, unit, rec, targets)) return false;
    warn_implied_decimals(msgfil, unit, rec, format, targets.size());
    if (!entry(rec)) return false;
  }
}

}  // namespace

bool find_heading(int unit, std::string_view head, int width, std::string* last) {
  recio::rewind(unit);
  std::string rec;
  while (recio::read_record(unit, rec) == recio::kOk) {
    // Stored before the comparison, so the heading itself is passed back on a match. A unit
    // without records leaves it unchanged.
    if (last) *last = rec;
    if (equsym(width, rec, head)) return true;
  }
  return false;
}

bool read_keyword_block(int unit, int msgfil, KeywordLine kind, BlockEnd end, const recio::InList& targets,
                        const std::function<bool(const std::string& record)>& entry) {
  const auto check = [&](const std::string& rec) { return keyword_line_ok(msgfil, unit, rec, kind); };
  return read_entries(unit, msgfil, keyword_layout(kind).format, end, targets, check, entry);
}

bool read_keyword_block(int unit, int msgfil, std::string_view format, BlockEnd end, const recio::InList& targets,
                        const std::function<bool(const std::string& record)>& entry) {
  const auto check = [&](const std::string& rec) { return whole_fields(msgfil, unit, rec, format, targets.size()); };
  return read_entries(unit, msgfil, format, end, targets, check, entry);
}

}  // namespace pub
