/*
 * Reads one record into the caller's variables and, when echo is set, collects the same targets by
 * kind into an output list and writes that, so the listing shows the values as stored, not the
 * record's text.
 */
#include "physchem/reader_echo.hpp"

namespace pub {

void read_echoed(int nin, int necho, bool echo, std::string_view format, const recio::InList& targets,
                 std::string_view echo_format) {
  recio::read_required(nin, format, targets);
  if (!echo) return;
  recio::OutList values;
  for (const recio::InItem& it : targets.items()) {
    switch (it.kind) {
      case recio::InItem::Kind::Int: values.add(*it.ip); break;
      case recio::InItem::Kind::Real: values.add(*it.rp); break;
      case recio::InItem::Kind::Single: values.add(*it.fp); break;
      case recio::InItem::Kind::Text: values.add(*it.sp); break;
    }
  }
  recio::write_items(necho, echo_format.empty() ? format : echo_format, values);
}

}  // namespace pub
