/*
 * Refuses input that cannot be processed, and prints where it stands. whole_fields judges the text
 * of a record and so can run before the record is read, while finite_values looks at numbers
 * already stored and must run after. The badval overloads and badrec differ only in how they turn
 * the value into text; refusal prints for them.
 */
#include "prepdata/input_check.hpp"

#include <cmath>
#include <string>

namespace pub {

namespace {

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// An empty value selects the message without one, which is how badrec uses it. A record that is
// empty or all blanks is not echoed.
void refusal(int msgfil, int unit, long nrec, std::string_view what, const std::string& value,
             std::string_view record) {
  if (value.empty())
    recio::write(msgfil, "(1H0,5X,'ERROR - ',A,' in record',I6,' of unit',I3,' (',A,')')", what, nrec, unit,
                 recio::unit_file(unit));
  else
    recio::write(msgfil, "(1H0,5X,'ERROR - ',A,1X,A,' in record',I6,' of unit',I3,' (',A,')')", what, value, nrec,
                 unit, recio::unit_file(unit));
  const std::size_t last = record.find_last_not_of(' ');
  if (last != std::string_view::npos) recio::write(msgfil, "(6X,A)", record.substr(0, last + 1));
}

}  // namespace

void badval(int msgfil, int unit, long nrec, std::string_view what, double value, std::string_view record) {
  // The fixed-width edit pads with blanks on the left; trimming leaves the single blank that the
  // message format sets.
  refusal(msgfil, unit, nrec, what, trimmed(recio::fmt("(1PE11.4)", value)), record);
}

void badrec(int msgfil, int unit, long nrec, std::string_view what, std::string_view record) {
  refusal(msgfil, unit, nrec, what, std::string(), record);
}

void badval(int msgfil, int unit, long nrec, std::string_view what, int value, std::string_view record) {
  refusal(msgfil, unit, nrec, what, std::to_string(value), record);
}

// Reads through the pointers of the list, so the targets must have been filled from this record
// beforehand. Items of other kinds than Real and Single are skipped, and checking stops at the
// first bad value.
bool finite_values(int msgfil, int unit, std::string_view record, const recio::InList& targets, long nrec) {
  for (const recio::InItem& it : targets.items()) {
    double v = 0.0;
    if (it.kind == recio::InItem::Kind::Real)
      v = *it.rp;
    else if (it.kind == recio::InItem::Kind::Single)
      v = static_cast<double>(*it.fp);
    else
      continue;
    if (std::isfinite(v)) continue;
    // An nrec of 0 or less means the record last read on the unit, so the unit must not have been
    // read further by then.
    badval(msgfil, unit, nrec > 0 ? nrec : recio::record_number(unit), "Value not a finite number:", v, record);
    return false;
  }
  return true;
}

bool finite_values(int msgfil, int unit, std::string_view record, std::span<const double> values, long nrec) {
  for (double v : values) {
    if (std::isfinite(v)) continue;
    badval(msgfil, unit, nrec > 0 ? nrec : recio::record_number(unit), "Value not a finite number:", v, record);
    return false;
  }
  return true;
}

bool whole_fields(int msgfil, int unit, std::string_view record, std::string_view fmt, std::size_t count,
                  long nrec) {
  // The fault converts to true when there is one. Its columns go into the message, which is why
  // refusal is not used here.
  const recio::FieldFault f = recio::field_fault(fmt, count, record);
  if (!f) return true;
  recio::write(msgfil, "(1H0,5X,'ERROR - ',A,' in columns',I3,' -',I3,' of record',I6,' of unit',I3,' (',A,')')",
               f.what, f.first, f.last, nrec > 0 ? nrec : recio::record_number(unit), unit, recio::unit_file(unit));
  const std::size_t last = record.find_last_not_of(' ');
  if (last != std::string_view::npos) recio::write(msgfil, "(6X,A)", record.substr(0, last + 1));
  return false;
}

}  // namespace pub
