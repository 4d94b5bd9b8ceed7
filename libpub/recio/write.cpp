// Writing records by format: the output state of a write statement, the item lists and the
// list-directed record.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "recio/format.hpp"

namespace recio::detail {

namespace {

using T = Token::Type;

}  // namespace

namespace {

// Output state of one write statement: the visitor of the format walk that builds records.
// The record is built in the first len_ characters of a buffer that keeps its size between
// records and writes, so a field goes straight into its place.
class Writer {
 public:
  Writer(const Format& f, const OutList& v, const std::function<void(std::string_view)>& emit, bool wide,
         std::string& buffer)
      : f_(f), items_(v.items()), emit_(emit), buf_(buffer), wide_(wide) {}

  void run() {
    walk(f_, items_.size(), *this);
    end_record();
  }

  // Steps of the walk.
  void text(std::string_view s) { put_text(s); }
  void skip(int w) { col_ += w; }
  bool next_record() {
    end_record();
    return true;
  }
  int item(const Token& t, std::size_t i, int scale) {
    scale_ = scale;
    field(t, items_[i]);
    return kOk;
  }

 private:
  // Room for n more characters after the record, and kSlack beyond them (a field's editor may
  // write kFieldSlack past its field); their first.
  static constexpr std::size_t kSlack = kFieldSlack;
  char* room(std::size_t n) {
    if (buf_.size() < len_ + n + kSlack) buf_.resize(std::max(2 * buf_.size(), len_ + n + kSlack + 256));
    return buf_.data() + len_;
  }
  void pad_to_col() {
    const auto col = static_cast<std::size_t>(col_);
    if (len_ >= col) return;
    char* p = room(col - len_);
    if (col - len_ <= kSlack)
      std::memset(p, ' ', kSlack);  // a few blanks (nX before a field): one store
    else
      std::memset(p, ' ', col - len_);
    len_ = col;
  }
  void put_text(std::string_view s) {
    pad_to_col();
    const auto col = static_cast<std::size_t>(col_);
    if (col + s.size() > len_) {
      room(col + s.size() - len_);
      std::memcpy(buf_.data() + col, s.data(), s.size());
      len_ = col + s.size();
    } else {  // writing over earlier text
      std::memcpy(buf_.data() + col, s.data(), s.size());
    }
    col_ += static_cast<int>(s.size());
  }
  void end_record() {
    pad_to_col();  // blanks of a trailing nX are part of the record
    emit_(std::string_view(buf_.data(), len_));
    len_ = 0;
    col_ = 0;
  }
  void field(const Token& t, const OutItem& it) {
    pad_to_col();
    if (len_ != static_cast<std::size_t>(col_)) {  // writing over earlier text: edit in a scratch string
      std::string tmp;
      edit(tmp, t, it);
      put_text(tmp);
      return;
    }
    const std::size_t w = width(t, it);
    edit(room(w), t, it, static_cast<int>(w));
    len_ += w;
    col_ += static_cast<int>(w);
  }
  // Characters that item `it` takes under descriptor t.
  std::size_t width(const Token& t, const OutItem& it) const {
    if (t.type == T::A) return t.has_w ? static_cast<std::size_t>(t.w) : it.s.size();
    if (wide_ && it.kind == OutItem::Kind::Int && (t.type == T::I || t.type == T::G))
      return static_cast<std::size_t>(std::max(t.w, int_length(it.i, t.d, t.type == T::I && t.e == 1)));
    return static_cast<std::size_t>(t.w);
  }
  void edit(std::string& out, const Token& t, const OutItem& it) {
    const std::size_t w = width(t, it);
    edit(grow(out, static_cast<int>(w)), t, it, static_cast<int>(w));
    shrink(out);
  }
  // The field of w characters at p.
  void edit(char* p, const Token& t, const OutItem& it, int w) { edit_item(p, t, it, w, scale_); }

  const Format& f_;
  std::span<const OutItem> items_;
  const std::function<void(std::string_view)>& emit_;
  std::string& buf_;    // the storage of the record
  std::size_t len_ = 0;  // the record: its first len_ characters
  int col_ = 0;
  int scale_ = 0;
  bool wide_ = false;
};

}  // namespace

void write_format(const Format& f, const OutList& values, const std::function<void(std::string_view)>& emit,
                  bool wide) {
  // The record buffer of the thread, kept with its capacity; a write that starts while another
  // is under way on the thread (a sink that writes) takes one of its own.
  thread_local std::string buffer;
  thread_local bool busy = false;
  if (busy) {
    std::string own;
    Writer(f, values, emit, wide, own).run();
    return;
  }
  busy = true;
  struct Release {
    ~Release() { busy = false; }
  } release;
  Writer(f, values, emit, wide, buffer).run();
}

}  // namespace recio::detail

namespace recio {

void check_format(std::string_view fmt) { (void)detail::parsed(fmt); }

std::vector<std::string> format_records(std::string_view fmt, const OutList& values, bool wide) {
  std::vector<std::string> out;
  detail::write_format(detail::parsed(fmt), values, [&](std::string_view r) { out.emplace_back(r); }, wide);
  return out;
}

std::string nonfinite_field(double v, int w) {
  std::string out;
  detail::put_f(out, v, w, 0, 0);
  return out;
}

void OutList::room(std::size_t more) {
  const std::size_t need = n_ + more;
  if (need <= kInline && !on_heap_) return;
  if (heap_.capacity() < need) heap_.reserve(std::max(need, 2 * std::max(heap_.capacity(), kInline)));
  if (!on_heap_) {
    heap_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(n_));
    on_heap_ = true;
  }
}

void OutList::store(const OutItem& it) {
  if (on_heap_)
    heap_.push_back(it);
  else
    inline_[n_] = it;
  ++n_;
}

OutList& OutList::push(const OutItem& it) {
  room(1);
  store(it);
  return *this;
}

OutList& OutList::push_int(long long v) {
  OutItem it;
  it.kind = OutItem::Kind::Int;
  it.i = v;
  return push(it);
}

OutList& OutList::add(double v) {
  OutItem it;
  it.kind = OutItem::Kind::Real;
  it.r = v;
  return push(it);
}

OutList& OutList::add(std::string_view s) {
  OutItem it;
  it.kind = OutItem::Kind::Text;
  it.s = s;
  return push(it);
}

OutList& OutList::add(std::span<const int> v) {
  room(v.size());
  for (int x : v) push_int(x);
  return *this;
}

OutList& OutList::add(std::span<const double> v) {
  room(v.size());
  OutItem it;
  it.kind = OutItem::Kind::Real;
  for (double x : v) {
    it.r = x;
    store(it);
  }
  return *this;
}

OutList& OutList::add(std::span<const std::string> v) {
  room(v.size());
  for (const std::string& x : v) add(std::string_view(x));
  return *this;
}

OutList& OutList::add(const OutList& other) {
  room(other.size());
  for (const OutItem& it : other.items()) push(it);
  return *this;
}

std::string list_record(const OutList& values) {
  if (values.size() == 0) return {};  // an empty list writes an empty record
  std::string out = " ";
  bool first = true;
  for (const OutItem& it : values.items()) {
    if (!first) out += ' ';
    first = false;
    char buf[64];
    switch (it.kind) {
      case OutItem::Kind::Text: out.append(it.s); break;
      case OutItem::Kind::Int: {
        auto r = std::to_chars(buf, buf + sizeof buf, it.i);
        out.append(buf, r.ptr);
        break;
      }
      case OutItem::Kind::Real: {
        if (!std::isfinite(it.r)) {
          out += detail::nonfinite_text(it.r, 9);
          break;
        }
        auto r = std::to_chars(buf, buf + sizeof buf, it.r);
        std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
        out.append(s);
        if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
        break;
      }
    }
  }
  return out;
}

}  // namespace recio
