// Formats prepared for records written again and again: their layout per item count.
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "recio/format.hpp"
#include "recio/recio.hpp"

namespace recio::detail {

namespace {

using T = Token::Type;

// The visitor of the walk that lays the records out instead of writing them.
class LayoutBuilder {
 public:
  // The first record exists before the walk starts, so text and fields have a record to go to from
  // the first step.
  LayoutBuilder(Layout& l, bool wide) : l_(l), wide_(wide) { l_.records.emplace_back(); }

  void text(std::string_view s) {
    pad_to_col();
    std::string& r = l_.records.back().text;
    // The record can be longer than col_ only after col_ has moved back. The template cannot hold
    // such overlaps, so put_records then leaves the whole write to write_format.
    if (r.size() > col_) l_.fixed = false;  // text over earlier text
    r.resize(col_);
    r.append(s);
    col_ += s.size();
  }
  void skip(int w) { col_ += static_cast<std::size_t>(w); }
  bool next_record() {
    pad_to_col();
    l_.records.emplace_back();
    col_ = 0;
    return true;
  }
  int item(const Token& t, std::size_t i, int scale) {
    // Without a width the field's length depends on the value, which is unknown when the layout is
    // made.
    if (t.type == T::A && !t.has_w) l_.fixed = false;
    pad_to_col();
    if (l_.records.back().text.size() > col_) l_.fixed = false;  // a field over earlier text
    Layout::Field f;
    f.at = col_;
    f.item = i;
    // The token is kept by address, so the format must outlive its layouts.
    f.t = &t;
    f.scale = scale;
    f.short_e = (t.type == T::E || t.type == T::D) && short_e_field(t.w, t.d, t.e, scale);
    f.widens = wide_ && (t.type == T::I || t.type == T::G);
    if (f.widens) l_.widens = true;
    l_.records.back().fields.push_back(f);
    col_ += static_cast<std::size_t>(t.w);
    // The field's columns are held as blanks, which keeps the text after it at its final place.
    l_.records.back().text.resize(col_, ' ');
    return kOk;
  }
  void finish() { pad_to_col(); }

 private:
  void pad_to_col() {
    std::string& r = l_.records.back().text;
    if (r.size() < col_) r.resize(col_, ' ');
  }
  Layout& l_;
  bool wide_ = false;
  std::size_t col_ = 0;
};

}  // namespace

Layout lay_out(const Format& f, std::size_t n, bool wide) {
  Layout l;
  l.n = n;
  LayoutBuilder b(l, wide);
  walk(f, n, b);
  b.finish();
  return l;
}

// Tells whether the integers keep to their planned widths. 12345 in an I4 field of a wide format
// does not, and the columns after it would move, so put_records formats that write afresh.
bool fits(const Layout& l, const OutList& values) {
  if (!l.widens) return true;
  const std::span<const OutItem> items = values.items();
  for (const Layout::Record& r : l.records)
    for (const Layout::Field& f : r.fields) {
      const OutItem& it = items[f.item];
      if (f.widens && it.kind == OutItem::Kind::Int &&
          int_length(it.i, f.t->d, f.t->type == T::I && f.t->e == 1) > f.t->w)
        return false;
    }
  return true;
}

// Each record starts as a copy of its template and gets its fields written over the blanks. The
// view given to emit points into buffer, which the next record overwrites, so emit must use or
// copy it at once.
void write_layout(const Layout& l, const OutList& values, const std::function<void(std::string_view)>& emit,
                  std::string& buffer) {
  const std::span<const OutItem> items = values.items();
  for (const Layout::Record& r : l.records) {
    // a field's editor may write kFieldSlack characters past it: over the text after it, which
    // the template gives back
    const std::size_t len = r.text.size();
    if (buffer.size() < len + kFieldSlack) buffer.resize(len + kFieldSlack);
    char* p = buffer.data();
    std::memcpy(p, r.text.data(), len);
    for (const Layout::Field& f : r.fields) {
      const OutItem& it = items[f.item];
      if (f.short_e && it.kind == OutItem::Kind::Real &&
          edit_e_short(p + f.at, it.r, f.t->w, f.t->d, f.t->e, f.scale, f.t->type == T::E ? 'E' : 'D'))
        continue;
      edit_item(p + f.at, *f.t, it, f.t->w, f.scale);
      const std::size_t end = f.at + static_cast<std::size_t>(f.t->w);
      // Fields stand in rising columns here, so what is restored belongs to the template and not
      // to a field already written. The minimum stops the copy at the record's end.
      std::memcpy(p + end, r.text.data() + end, std::min(kFieldSlack, len - end));
    }
    emit(std::string_view(p, len));
  }
}

}  // namespace recio::detail

namespace recio {

struct PreparedFormat::Layouts {
  std::vector<std::unique_ptr<detail::Layout>> by_count;  // the latest used first
  std::string buffer;
};

PreparedFormat::PreparedFormat(std::string_view fmt, bool wide)
    : format_(&detail::parsed(fmt)), layouts_(new Layouts), wide_(wide) {}

// Defined here because unique_ptr needs the complete Layouts to delete it.
PreparedFormat::~PreparedFormat() = default;

// Looks first at the layout used last, then at the others, and makes one when the count is new.
// The layouts are held by pointer, so a reference stays valid when the vector grows or is
// reordered.
const detail::Layout& PreparedFormat::layout(std::size_t n) {
  auto& v = layouts_->by_count;
  if (!v.empty() && v.front()->n == n) return *v.front();
  auto it = std::find_if(v.begin(), v.end(), [n](const auto& l) { return l->n == n; });
  if (it == v.end()) {
    v.push_back(std::make_unique<detail::Layout>(detail::lay_out(*format_, n, wide_)));
    it = v.end() - 1;
  }
  // Moves the found layout to the front and keeps the order of the rest: with counts 3, 5, 8,
  // asking for 8 gives 8, 3, 5.
  std::rotate(v.begin(), it, it + 1);
  return *v.front();
}

void PreparedFormat::put_records(const OutList& values, const std::function<void(std::string_view)>& sink) {
  const detail::Layout& l = layout(values.size());
  if (l.fixed && detail::fits(l, values))
    detail::write_layout(l, values, sink, layouts_->buffer);
  else
    detail::write_format(*format_, values, sink, wide_);
}

std::vector<std::string> PreparedFormat::records(const OutList& values) {
  std::vector<std::string> out;
  // The copy is needed because the view does not outlast the call.
  put_records(values, [&](std::string_view r) { out.emplace_back(r); });
  return out;
}

}  // namespace recio
