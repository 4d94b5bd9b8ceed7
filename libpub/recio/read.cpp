// Reading records by format and list-directed reading.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "recio/format.hpp"

namespace recio {

// The list keeps the address of the variable, not its value, so the variable must live until the
// read is done.
InList& InList::add(int& v) {
  InItem it;
  it.kind = InItem::Kind::Int;
  it.ip = &v;
  items_.push_back(it);
  return *this;
}

InList& InList::add(double& v) {
  InItem it;
  it.kind = InItem::Kind::Real;
  it.rp = &v;
  items_.push_back(it);
  return *this;
}

InList& InList::add(float& v) {
  InItem it;
  it.kind = InItem::Kind::Single;
  it.fp = &v;
  items_.push_back(it);
  return *this;
}

// len stays 0, which later tells the readers to store the text without fitting it to a length.
InList& InList::add(std::string& s) {
  InItem it;
  it.kind = InItem::Kind::Text;
  it.sp = &s;
  items_.push_back(it);
  return *this;
}

// The address is that of the caller's string behind the reference in Chars, so it stays good after
// c is gone.
InList& InList::add(Chars c) {
  InItem it;
  it.kind = InItem::Kind::Text;
  it.sp = &c.s;
  it.len = c.len;
  items_.push_back(it);
  return *this;
}

// Adds one target per element by address; the array must not be reallocated before the read.
InList& InList::add(std::span<int> v) {
  for (int& x : v) add(x);
  return *this;
}

InList& InList::add(std::span<double> v) {
  for (double& x : v) add(x);
  return *this;
}

InList& InList::add(std::span<float> v) {
  for (float& x : v) add(x);
  return *this;
}

InList& InList::add(std::span<std::string> v) {
  for (std::string& x : v) add(x);
  return *this;
}

namespace detail {

namespace {

using T = Token::Type;

// Blanks inside the field go too, so "1 2" becomes "12".
std::string strip_blanks(std::string_view f) {
  std::string s;
  s.reserve(f.size());
  for (char c : f)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

// An all-blank field is 0. On failure out is left as it was. The callers check the range of int
// themselves.
bool parse_int(std::string_view field, long long& out) {
  std::string s = strip_blanks(field);
  if (s.empty()) {
    out = 0;
    return true;
  }
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  // A sign with no digit after it is refused.
  if (i >= s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    // Tested before the multiplication, so that v * 10 plus a digit cannot overflow long long.
    if (v > (LLONG_MAX - 9) / 10) return false;
    v = v * 10 + (s[i] - '0');
  }
  out = neg ? -v : v;
  return true;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A real field: blanks ignored, all-blank is 0, no point means d implied decimals,
// the scale factor applies only when no exponent is given. Into a double or, rounded
// once from the decimal text, into a float.
template <class R>
bool parse_real(std::string_view field, int d, int scale, R& out) {
  // The number is rebuilt as a string of digits and one power of ten, which the C library converts
  // in a single step. "-1.5E2" gives the digits 15, exp_adj -1 and ex 2, so "-15e1".
  std::string s = strip_blanks(field);
  if (s.empty()) {
    out = 0;
    return true;
  }
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  std::string_view rest(s.data() + i, s.size() - i);
  // These words are matched before the digits are scanned, since the scan would refuse them. A
  // sign is accepted before NAN but has no effect.
  if (equal_nocase(rest, "NAN")) {
    out = std::numeric_limits<R>::quiet_NaN();
    return true;
  }
  if (equal_nocase(rest, "INF") || equal_nocase(rest, "INFINITY")) {
    out = neg ? -std::numeric_limits<R>::infinity() : std::numeric_limits<R>::infinity();
    return true;
  }
  std::string digits;
  long long exp_adj = 0;
  bool point = false, any = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      any = true;
      // The point is dropped from the digits, so each digit after it lowers the power by one:
      // "1.25" becomes 125 with exp_adj -2.
      if (point) --exp_adj;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any && !(point && i < s.size())) {
    if (!any) return false;
  }
  bool has_exp = false;
  long long ex = 0;
  if (i < s.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    // The exponent may start with a letter or directly with its sign: "1.5+3" reads as 1500.
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
      // The value stops growing once it has reached 100000, so a long exponent cannot overflow;
      // its further characters are still checked to be digits.
      if (ex < 100000) ex = ex * 10 + (s[i] - '0');
    }
    if (eneg) ex = -ex;
    has_exp = true;
  }
  if (!any) return false;
  // With d = 2, "125" becomes 125e-2, which is 1.25. A written point overrides d.
  if (!point) exp_adj -= d;
  // With a scale of 1, "12.5" becomes 125e-2, which is 1.25; "12.5E0" stays 12.5.
  if (!has_exp) exp_adj -= scale;
  std::string num = (neg ? "-" : "") + digits + "e" + std::to_string(ex + exp_adj);
  if constexpr (std::is_same_v<R, float>)
    out = std::strtof(num.c_str(), nullptr);
  else
    out = std::strtod(num.c_str(), nullptr);
  return true;
}

// Input state of one read statement: the visitor of the format walk that takes fields from records.
class Reader {
 public:
  // The format, the targets and the record source are kept by reference, so the reader must not
  // outlive the call that made it.
  Reader(const Format& f, const InList& t, const std::function<bool(std::string&)>& next, std::string* msg)
      : f_(f), items_(t.items()), next_rec_(next), msg_(msg) {}

  // The first record is fetched before the walk begins, so a read with no targets uses up a record
  // too, and a source with no records gives kEnd.
  int run() {
    if (!fetch()) return kEnd;
    return walk(f_, items_.size(), *this);
  }

  // Steps of the walk.
  void text(std::string_view s) { col_ += s.size(); }
  void skip(int w) { col_ += static_cast<std::size_t>(w); }
  bool next_record() { return fetch(); }
  // The scale is kept in scale_ because field passes it on to parse_real.
  int item(const Token& t, std::size_t i, int scale) {
    scale_ = scale;
    return field(t, items_[i]) ? kOk : kError;
  }

 private:
  // The column goes back to the start with each record, also when the source has no more.
  bool fetch() {
    col_ = 0;
    return next_rec_(rec_);
  }

  // Moves on by the full width even where the record is shorter, so later fields keep their
  // columns. At column 4 of a 6-character record, take(5) returns 2 characters and leaves col_ at
  // 9. The view points into rec_ and ends with the next fetch.
  std::string_view take(int w) {
    std::size_t c = col_;
    col_ += static_cast<std::size_t>(w);
    if (c >= rec_.size()) return {};
    return std::string_view(rec_).substr(c, static_cast<std::size_t>(w));
  }

  // Returns false in every case, so that field can report and leave in one statement. The message
  // is optional.
  bool fail(const char* what, std::string_view field) {
    if (msg_) *msg_ = std::string(what) + " '" + std::string(field) + "'";
    return false;
  }

  // Reads one field into its target. A descriptor that does not suit the kind of the target
  // throws, since that is a mistake in the call and not in the data; a numeric field that cannot
  // be read returns false and leaves its target unchanged.
  bool field(const Token& t, const InItem& it) {
    using K = InItem::Kind;
    if (t.type == T::A) {
      if (it.kind != K::Text) throw std::invalid_argument("A edit descriptor for a numeric target");
      std::string& s = *it.sp;
      if (it.len > 0) {
        int w = t.has_w ? t.w : it.len;
        std::string f(take(w));
        // Pads a field cut off by the record's end, so that w characters are there for the steps
        // below. With len 4, A6 on "ABCDEF" gives "CDEF", and A2 on "AB" gives "AB" and two
        // blanks.
        f.resize(static_cast<std::size_t>(w), ' ');
        if (w >= it.len)
          s = f.substr(static_cast<std::size_t>(w - it.len));
        else
          s = f + std::string(static_cast<std::size_t>(it.len - w), ' ');
      } else if (t.has_w) {
        std::string f(take(t.w));
        f.resize(static_cast<std::size_t>(t.w), ' ');
        s = f;
      } else {
        // Takes the rest of the record, or an empty text when the column is already past the end.
        s = col_ < rec_.size() ? rec_.substr(col_) : std::string();
        col_ = rec_.size();
      }
      return true;
    }
    if (it.kind == K::Text) throw std::invalid_argument("numeric edit descriptor for a text target");
    std::string_view f = take(t.w);
    // G follows the kind of its target: an integer target is read as by I, a real one as by F or
    // E.
    if (t.type == T::I || (t.type == T::G && it.kind == K::Int)) {
      if (it.kind != K::Int) throw std::invalid_argument("I edit descriptor for a real target");
      long long v;
      // v has a value only when parse_int succeeds, so the range tests must come after it. They
      // keep the narrowing to int exact.
      if (!parse_int(f, v) || v < INT_MIN || v > INT_MAX) return fail("bad integer", f);
      *it.ip = static_cast<int>(v);
      return true;
    }
    if (it.kind == K::Int) throw std::invalid_argument("real edit descriptor for an integer target");
    // A float target is parsed as a float directly, because going through a double would round
    // twice.
    bool ok = it.kind == K::Real ? parse_real(f, t.d, scale_, *it.rp) : parse_real(f, t.d, scale_, *it.fp);
    if (!ok) return fail("bad real number", f);
    return true;
  }

  const Format& f_;
  const std::vector<InItem>& items_;
  const std::function<bool(std::string&)>& next_rec_;
  std::string* msg_;
  std::string rec_;
  std::size_t col_ = 0;  // 64 bits: repeated skips cannot overflow
  int scale_ = 0;
};

// Splits list-directed input into values; null values come back as empty optionals.
class ListScanner {
 public:
  // Keeps a reference to the source, and the state between calls, so one scanner must serve all
  // the targets of a read.
  ListScanner(const std::function<bool(std::string&)>& next) : next_rec_(next) {}

  // 1 value, 0 null value, -1 slash (end of list), -2 end of file
  int next(std::string& out, bool& quoted) {
    // The copies of a repeat come before any further input. For "3*7" the first call returns 7 and
    // sets repeat_left_ to 2; the next two calls are answered here.
    if (repeat_left_ > 0) {
      --repeat_left_;
      out = repeat_val_;
      quoted = repeat_quoted_;
      return repeat_null_ ? 0 : 1;
    }
    while (true) {
      // Records are fetched only when a value is wanted, and the loop passes over blank ones.
      if (!have_) {
        if (!next_rec_(rec_)) return -2;
        have_ = true;
        i_ = 0;  // the end of a record is a blank: a comma after it still follows the value
      }
      while (i_ < rec_.size() && (rec_[i_] == ' ' || rec_[i_] == '\t')) ++i_;
      if (i_ >= rec_.size()) {
        have_ = false;
        continue;
      }
      char c = rec_[i_];
      if (c == ',') {
        ++i_;
        // The first comma after a value only closes it; a comma with no value before it stands for
        // a null value. In "1,,2" the first comma is passed over and the second gives the null
        // between 1 and 2.
        if (after_value_) {
          after_value_ = false;
          continue;
        }
        return 0;
      }
      // The slash is not consumed, so a further call would meet it again and give the same answer.
      if (c == '/') return -1;
      quoted = false;
      std::string tok;
      if (c == '\'' || c == '"') {
        quoted = true;
        tok = read_quoted(c);
      } else {
        while (i_ < rec_.size() && rec_[i_] != ' ' && rec_[i_] != ',' && rec_[i_] != '/' && rec_[i_] != '\t')
          tok += rec_[i_++];
      }
      after_value_ = true;
      if (!quoted) {
        auto star = tok.find('*');
        // A repeat needs digits, and nothing else, before the star. Tokens such as "*5" or "a*5"
        // are taken as plain values.
        if (star != std::string::npos && star > 0 && tok.find_first_not_of("0123456789") == star) {
          long r = std::strtol(tok.substr(0, star).c_str(), nullptr, 10);
          std::string v = tok.substr(star + 1);
          bool null = v.empty();
          // The token was cut at the first blank, comma or slash, which may lie inside the quotes.
          // For 2*'A B' v is 'A, so i_ goes back by its 2 characters to the quote and the text is
          // read again whole.
          if (!null && (v[0] == '\'' || v[0] == '"')) {
            // r*'text' : the quoted text follows the star
            i_ -= v.size();
            v = read_quoted(v[0]);
            quoted = true;
          }
          if (r < 1 || r > INT_MAX) r = 1;
          // One copy is returned by this call, so one fewer is left. "2*" with nothing after the
          // star gives two null values.
          repeat_left_ = static_cast<int>(r) - 1;
          repeat_val_ = v;
          repeat_quoted_ = quoted;
          repeat_null_ = null;
          out = v;
          return null ? 0 : 1;
        }
      }
      out = tok;
      return 1;
    }
  }

 private:
  // Expects i_ on the opening quote and leaves it after the closing one. A doubled quote stands
  // for one: 'it''s' gives it's. Without a closing quote the text ends with the record.
  std::string read_quoted(char q) {
    std::string tok;
    ++i_;
    while (i_ < rec_.size()) {
      if (rec_[i_] == q) {
        if (i_ + 1 < rec_.size() && rec_[i_ + 1] == q) {
          tok += q;
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      tok += rec_[i_++];
    }
    return tok;
  }

  const std::function<bool(std::string&)>& next_rec_;
  std::string rec_;
  std::size_t i_ = 0;
  bool have_ = false;
  bool after_value_ = false;
  int repeat_left_ = 0;
  std::string repeat_val_;
  bool repeat_quoted_ = false;
  bool repeat_null_ = false;
};

}  // namespace

int read_format(const Format& f, const InList& targets, const std::function<bool(std::string&)>& next,
                std::string* msg) {
  return Reader(f, targets, next, msg).run();
}

// Takes one scanned value per target, in order. Targets filled before an end of file or an error
// keep their new values.
int read_list(const InList& targets, const std::function<bool(std::string&)>& next, std::string* msg) {
  ListScanner sc(next);
  for (const InItem& it : targets.items()) {
    std::string v;
    bool quoted = false;
    int r = sc.next(v, quoted);
    if (r == -2) {
      if (msg) *msg = "end of file in a list-directed read";
      return kEnd;
    }
    // A slash is a normal end: this target and those after it keep what they held.
    if (r == -1) return kOk;
    // A null value uses up its target without changing it.
    if (r == 0) continue;
    switch (it.kind) {
      case InItem::Kind::Text:
        // Cuts or pads on the right, so a text that is too long keeps its first len characters,
        // where a formatted Aw keeps the last ones.
        if (it.len > 0) {
          v.resize(static_cast<std::size_t>(it.len), ' ');
        }
        *it.sp = v;
        break;
      case InItem::Kind::Int: {
        long long x;
        // Text in quotes is not taken as a number, even when it holds only digits.
        if (quoted || !parse_int(v, x) || x < INT_MIN || x > INT_MAX) {
          if (msg) *msg = "bad integer '" + v + "'";
          return kError;
        }
        *it.ip = static_cast<int>(x);
        break;
      }
      default: {
        // No implied decimals or scale apply here, so "10" reads as 10.
        bool ok = !quoted && (it.kind == InItem::Kind::Real ? parse_real(v, 0, 0, *it.rp) : parse_real(v, 0, 0, *it.fp));
        if (!ok) {
          if (msg) *msg = "bad real number '" + v + "'";
          return kError;
        }
        break;
      }
    }
  }
  return kOk;
}

}  // namespace detail

int parse_records(std::string_view fmt, std::span<const std::string> records, const InList& targets,
                  std::size_t* used) {
  std::size_t k = 0;
  auto next = [&](std::string& r) {
    // k does not move when the records have run out, so *used cannot exceed their number.
    if (k >= records.size()) return false;
    r = records[k++];
    return true;
  };
  // The lambda becomes a temporary std::function that lives until read_format returns, as long as
  // the reader refers to it.
  int st = detail::read_format(detail::parsed(fmt), targets, next, nullptr);
  if (used) *used = k;
  return st;
}

namespace {

// The columns that a read takes from one record: numeric fields and text fields, in order.
struct FieldSpan {
  std::size_t first = 0;  // 0-based
  std::size_t width = 0;
  bool numeric = false;
  int decimals = 0;  // the digits after the point of a real field (F, E, D, G)
};

// A visitor for the same walk as Reader that notes which columns the fields take, without reading
// values. It needs the record's length for an A without a width.
class FieldWalk {
 public:
  explicit FieldWalk(std::size_t record_size) : size_(record_size) {}
  void text(std::string_view s) { col_ += s.size(); }
  void skip(int w) { col_ += static_cast<std::size_t>(w); }
  // Refuses to go on to a second record, since the checks below look at a single one.
  bool next_record() { return false; }
  int item(const detail::Token& t, std::size_t, int) {
    using T = detail::Token::Type;
    const bool real = t.type == T::F || t.type == T::E || t.type == T::D || t.type == T::G;
    FieldSpan f{col_, static_cast<std::size_t>(t.w), t.type != T::A, real ? t.d : 0};
    // Such a field runs to the end of the record, and is empty when it starts past it.
    if (t.type == T::A && !t.has_w) f.width = col_ < size_ ? size_ - col_ : 0;
    col_ += f.width;
    spans.push_back(f);
    return kOk;
  }
  std::vector<FieldSpan> spans;

 private:
  std::size_t size_;
  std::size_t col_ = 0;
};

// A character that belongs to a number: a digit, a sign or a decimal point.
bool number_char(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

// Turns 0-based columns, both inclusive, into 1-based ones. first is thus at least 1, which makes
// the result test as true.
FieldFault fault(std::size_t first, std::size_t last, std::string what) {
  return FieldFault{static_cast<int>(first + 1), static_cast<int>(last + 1), std::move(what)};
}

}  // namespace

// Looks for stray number characters outside the fields first, then for blanks inside the numeric
// fields, and returns the first fault met. Both matter because the reader would accept the record
// and give another number.
FieldFault field_fault(std::string_view fmt, std::size_t count, std::string_view record) {
  FieldWalk w(record.size());
  (void)detail::walk(detail::parsed(fmt), count, w);
  std::vector<bool> inside(record.size(), false);
  // Fields may reach past the end of a short record, so the marking stops at its last column.
  for (const FieldSpan& f : w.spans)
    for (std::size_t c = f.first; c < f.first + f.width && c < record.size(); ++c) inside[c] = true;
  for (std::size_t c = 0; c < record.size(); ++c) {
    if (inside[c] || !number_char(record[c])) continue;
    // The fault covers the run up to the next blank or field. For "1234" read by I3, the 4 lies
    // outside, so columns 4 to 4 are named.
    std::size_t e = c;
    while (e + 1 < record.size() && !inside[e + 1] && record[e + 1] != ' ') ++e;
    return fault(c, e, "Characters outside the value's field");
  }
  for (const FieldSpan& f : w.spans) {
    if (!f.numeric || f.first >= record.size()) continue;
    const std::string_view field = record.substr(f.first, f.width);
    const std::size_t a = field.find_first_not_of(' ');
    // An all-blank field is no fault; it reads as 0.
    if (a == std::string_view::npos) continue;
    const std::size_t b = field.find_last_not_of(' ');
    const std::string_view number = field.substr(a, b - a + 1);
    // "1 2" in an I5 field is refused here, because parse_int would drop the blank and read 12.
    if (number.find(' ') != std::string_view::npos)
      return fault(f.first + a, f.first + b, "Field holds more than one number or blanks inside a number");
  }
  return {};
}

std::vector<ImpliedPoint> implied_decimals(std::string_view fmt, std::size_t count, std::string_view record) {
  FieldWalk w(record.size());
  (void)detail::walk(detail::parsed(fmt), count, w);
  std::vector<ImpliedPoint> out;
  for (const FieldSpan& f : w.spans) {
    if (f.decimals <= 0 || f.first >= record.size()) continue;
    const std::string_view field = record.substr(f.first, f.width);
    const std::size_t a = field.find_first_not_of(' ');
    if (a == std::string_view::npos) continue;
    const std::string_view number = field.substr(a, field.find_last_not_of(' ') - a + 1);
    // The digits of the mantissa (up to an exponent): none, all zero or a point change nothing.
    const std::string_view mantissa = number.substr(0, number.find_first_of("EeDd"));
    // A written point overrides the implied decimals, and a mantissa without a nonzero digit is
    // zero wherever the point stands.
    if (mantissa.find('.') != std::string_view::npos || mantissa.find_first_of("123456789") == std::string_view::npos)
      continue;
    if (mantissa.find_first_not_of("+-0123456789") != std::string_view::npos) continue;  // not a number
    // Reading the field again with its own width and decimals gives the value that the record's
    // read takes, apart from any scale factor in fmt.
    const std::string real = "(E" + std::to_string(f.width) + "." + std::to_string(f.decimals) + ")";
    double read = 0.0, meant = 0.0;
    std::string pointed(mantissa);
    // The point goes between mantissa and exponent: "12E3" becomes "12.E3". For "10" in an E10.2
    // field, read is 0.10 and meant, from "10.", is 10.
    pointed += '.';
    pointed += number.substr(mantissa.size());
    if (read_str(field, real, read) != kOk || read_str(pointed, "(E" + std::to_string(pointed.size()) + ".0)", meant) != kOk)
      continue;
    // The columns cover the number without its surrounding blanks: "10" at the right of a field in
    // columns 1 to 10 gives 9 and 10.
    out.push_back({static_cast<int>(f.first + a + 1), static_cast<int>(f.first + a + number.size()), std::string(number),
                   f.decimals, read, pointed, meant});
  }
  return out;
}

int parse_list(std::span<const std::string> records, const InList& targets, std::size_t* used) {
  std::size_t k = 0;
  auto next = [&](std::string& r) {
    if (k >= records.size()) return false;
    r = records[k++];
    return true;
  };
  int st = detail::read_list(targets, next, nullptr);
  // Set whatever the status. The count includes the record where a slash ended the list, even if
  // text follows the slash.
  if (used) *used = k;
  return st;
}

}  // namespace recio
