// Format parsing, caching and the field editing of output records.
#include "recio/format.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace recio::detail {

namespace {

using T = Token::Type;

[[noreturn]] void bad(std::string_view text, std::size_t at, const char* what) {
  throw std::invalid_argument("format " + std::string(text) + ": " + what + " at column " + std::to_string(at + 1));
}

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  Format run() {
    skip_blanks();
    if (i_ >= s_.size() || s_[i_] != '(') bad(s_, i_, "missing opening parenthesis");
    ++i_;
    Format f;
    std::vector<int> opens;
    int last_top_open = -1;
    bool closed = false;
    while (true) {
      skip_blanks();
      if (i_ >= s_.size()) bad(s_, i_, "missing closing parenthesis");
      char c = s_[i_];
      if (c == ',') {
        ++i_;
        continue;
      }
      if (c == ')') {
        ++i_;
        if (opens.empty()) {
          closed = true;
          break;
        }
        Token t;
        t.type = T::Close;
        t.match = opens.back();
        f.toks[opens.back()].match = static_cast<int>(f.toks.size());
        opens.pop_back();
        f.toks.push_back(t);
        continue;
      }
      if (c == '\'' || c == '"') {
        Token t;
        t.type = T::Lit;
        t.text = quoted(c);
        f.toks.push_back(std::move(t));
        continue;
      }
      if (c == '/') {
        ++i_;
        Token t;
        t.type = T::Slash;
        f.toks.push_back(t);
        continue;
      }
      if (c == ':') {
        ++i_;
        Token t;
        t.type = T::Colon;
        f.toks.push_back(t);
        continue;
      }
      // optional sign and number: a repeat count, a scale factor, nX or nH
      bool neg = false, has_num = false;
      if (c == '-' || c == '+') {
        neg = c == '-';
        ++i_;
        skip_blanks();
      }
      int num = 0;
      if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
        num = number();
        has_num = true;
      }
      skip_blanks();
      if (i_ >= s_.size()) bad(s_, i_, "unexpected end");
      char u = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_])));
      if (u == 'P') {
        if (!has_num) bad(s_, i_, "scale factor without a number");
        ++i_;
        Token t;
        t.type = T::Scale;
        t.k = neg ? -num : num;
        f.toks.push_back(t);
        continue;
      }
      if (neg) bad(s_, i_, "sign without a scale factor");
      if (u == '(') {
        ++i_;
        Token t;
        t.type = T::Open;
        t.rep = has_num ? num : 1;
        if (t.rep < 1) bad(s_, i_, "zero repeat count");
        if (opens.empty()) last_top_open = static_cast<int>(f.toks.size());
        opens.push_back(static_cast<int>(f.toks.size()));
        f.toks.push_back(t);
        continue;
      }
      if (u == '/') {
        ++i_;
        Token t;
        t.type = T::Slash;
        t.rep = has_num ? num : 1;
        f.toks.push_back(t);
        continue;
      }
      if (u == 'X') {
        ++i_;
        Token t;
        t.type = T::X;
        t.w = has_num ? num : 1;
        f.toks.push_back(t);
        continue;
      }
      if (u == 'H') {
        if (!has_num || num < 1) bad(s_, i_, "H without a count");
        ++i_;
        if (i_ + num > s_.size()) bad(s_, i_, "H text runs past the end");
        Token t;
        t.type = T::Lit;
        t.text = std::string(s_.substr(i_, num));
        i_ += num;
        f.toks.push_back(std::move(t));
        continue;
      }
      Token t;
      t.rep = has_num ? num : 1;
      if (t.rep < 1) bad(s_, i_, "zero repeat count");
      ++i_;
      switch (u) {
        case 'I': t.type = T::I; break;
        case 'F': t.type = T::F; break;
        case 'E': t.type = T::E; break;
        case 'D': t.type = T::D; break;
        case 'G': t.type = T::G; break;
        case 'A': t.type = T::A; break;
        default: bad(s_, i_ - 1, "unknown edit descriptor");
      }
      f.has_data = true;
      skip_blanks();
      if (t.type == T::A) {
        if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
          t.w = number();
          if (t.w < 1) bad(s_, i_, "zero width");
        } else {
          t.has_w = false;
        }
        f.toks.push_back(std::move(t));
        continue;
      }
      if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) bad(s_, i_, "missing field width");
      t.w = number();
      if (t.w < 1) bad(s_, i_, "zero width");
      skip_blanks();
      if (i_ < s_.size() && s_[i_] == '.') {
        ++i_;
        skip_blanks();
        if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) bad(s_, i_, "missing digits");
        t.d = number();
        if (t.type == T::I) t.e = 1;  // .m given
        skip_blanks();
        if (i_ < s_.size() && std::toupper(static_cast<unsigned char>(s_[i_])) == 'E' &&
            (t.type == T::E || t.type == T::G || t.type == T::D)) {
          ++i_;
          skip_blanks();
          if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) bad(s_, i_, "missing exponent digits");
          t.e = number();
          if (t.e < 1) bad(s_, i_, "zero exponent digits");
        }
      } else if (t.type != T::I) {
        bad(s_, i_, "missing decimal digits");
      }
      f.toks.push_back(std::move(t));
    }
    if (!closed) bad(s_, i_, "missing closing parenthesis");
    f.revert = last_top_open >= 0 ? last_top_open : 0;
    return f;
  }

 private:
  void skip_blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  int number() {
    long v = 0;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
      v = v * 10 + (s_[i_] - '0');
      if (v > 1000000) bad(s_, i_, "number too large");
      ++i_;
    }
    return static_cast<int>(v);
  }
  std::string quoted(char q) {
    std::string out;
    ++i_;
    while (true) {
      if (i_ >= s_.size()) bad(s_, i_, "unterminated text");
      if (s_[i_] == q) {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
          out += q;
          i_ += 2;
          continue;
        }
        ++i_;
        return out;
      }
      out += s_[i_++];
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Cache {
  std::mutex m;
  std::unordered_map<std::string, std::unique_ptr<Format>, Hash, std::equal_to<>> map;
};

Cache& cache() {
  static Cache c;
  return c;
}

void stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

void right(std::string& out, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w) - s.size(), ' ');
  out.append(s);
}

}  // namespace

const Format& parsed(std::string_view text) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.m);
  auto it = c.map.find(text);
  if (it != c.map.end()) return *it->second;
  auto f = std::make_unique<Format>(Parser(text).run());
  const Format& ref = *f;
  c.map.emplace(std::string(text), std::move(f));
  return ref;
}

void put_int(std::string& out, long long v, int w, int m, bool has_m) {
  char buf[32];
  unsigned long long a = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  auto r = std::to_chars(buf, buf + sizeof buf, a);
  std::string_view digits(buf, static_cast<std::size_t>(r.ptr - buf));
  if (has_m && m == 0 && v == 0) {
    out.append(static_cast<std::size_t>(w), ' ');
    return;
  }
  int nd = static_cast<int>(digits.size());
  int zeros = has_m && m > nd ? m - nd : 0;
  int len = (v < 0 ? 1 : 0) + zeros + nd;
  if (len > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (v < 0) out += '-';
  out.append(static_cast<std::size_t>(zeros), '0');
  out.append(digits);
}

std::string nonfinite_text(double v, int w) {
  if (std::isnan(v)) return "NaN";
  bool neg = v < 0;
  if (w >= (neg ? 9 : 8)) return neg ? "-Infinity" : "Infinity";
  return neg ? "-Inf" : "Inf";
}

void put_f(std::string& out, double v, int w, int d, int scale) {
  if (!std::isfinite(v)) {
    right(out, nonfinite_text(v, w), w);
    return;
  }
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  if (scale != 0) a *= std::pow(10.0, scale);
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.*f", d, a);
  if (n < 0 || n >= static_cast<int>(sizeof buf) - 2) {
    stars(out, w);
    return;
  }
  std::string_view s(buf, static_cast<std::size_t>(n));
  if (d == 0) {
    buf[n++] = '.';
    s = std::string_view(buf, static_cast<std::size_t>(n));
  }
  int len = (neg ? 1 : 0) + n;
  bool drop_zero = false;
  if (len > w && s.size() > 1 && s[0] == '0' && s[1] == '.') {
    drop_zero = true;
    --len;
  }
  if (len > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (neg) out += '-';
  out.append(drop_zero ? s.substr(1) : s);
}

void put_e(std::string& out, double v, int w, int d, int e, int scale, char letter) {
  if (!std::isfinite(v)) {
    right(out, nonfinite_text(v, w), w);
    return;
  }
  // digits before the point: k > 0; leading zeros after it: -k
  if (scale <= -d || scale > d + 1) {
    stars(out, w);
    return;
  }
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  int sig = scale <= 0 ? d + scale : d + 1;
  char digits[64];
  int exp10 = 0;
  if (a == 0.0) {
    std::memset(digits, '0', static_cast<std::size_t>(sig));
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", sig - 1, a);
    // buf: d.ddddde+XX
    int j = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
      if (*p != '.') digits[j++] = *p;
    exp10 = std::atoi(p + 1);
    exp10 = exp10 + 1 - scale;
  }
  if (a == 0.0) exp10 = 0;
  char m[80];
  int ml = 0;
  bool lead_zero = false;
  if (scale <= 0) {
    lead_zero = true;
    m[ml++] = '0';
    m[ml++] = '.';
    for (int z = 0; z < -scale; ++z) m[ml++] = '0';
    for (int z = 0; z < sig; ++z) m[ml++] = digits[z];
  } else {
    for (int z = 0; z < scale; ++z) m[ml++] = digits[z];
    m[ml++] = '.';
    for (int z = scale; z < sig; ++z) m[ml++] = digits[z];
  }
  char ex[16];
  int el = 0;
  int ax = exp10 < 0 ? -exp10 : exp10;
  if (e > 0) {
    int lim = 1;
    for (int z = 0; z < e; ++z) lim *= 10;
    if (ax >= lim) {
      stars(out, w);
      return;
    }
    ex[el++] = letter;
    ex[el++] = exp10 < 0 ? '-' : '+';
    el += std::snprintf(ex + el, sizeof ex - static_cast<std::size_t>(el), "%0*d", e, ax);
  } else if (ax <= 99) {
    ex[el++] = letter;
    ex[el++] = exp10 < 0 ? '-' : '+';
    el += std::snprintf(ex + el, sizeof ex - static_cast<std::size_t>(el), "%02d", ax);
  } else if (ax <= 999) {
    ex[el++] = exp10 < 0 ? '-' : '+';
    el += std::snprintf(ex + el, sizeof ex - static_cast<std::size_t>(el), "%03d", ax);
  } else {
    stars(out, w);
    return;
  }
  int len = (neg ? 1 : 0) + ml + el;
  int skip = 0;
  if (len > w && lead_zero) {
    skip = 1;
    --len;
  }
  if (len > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (neg) out += '-';
  out.append(m + skip, static_cast<std::size_t>(ml - skip));
  out.append(ex, static_cast<std::size_t>(el));
}

void put_g(std::string& out, double v, int w, int d, int e, int scale) {
  if (!std::isfinite(v)) {
    right(out, nonfinite_text(v, w), w);
    return;
  }
  int n = e > 0 ? e + 2 : 4;
  double a = std::fabs(v);
  if (a == 0.0) {
    if (w - n < 1 || d < 1) {
      put_e(out, v, w, d, e, scale, 'E');
      return;
    }
    put_f(out, v, w - n, d - 1, 0);
    out.append(static_cast<std::size_t>(n), ' ');
    return;
  }
  if (d >= 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, a);
    const char* p = std::strchr(buf, 'e');
    int e10 = std::atoi(p + 1);
    if (e10 >= -1 && e10 < d && w - n >= 1) {
      int decimals = d - (e10 + 1);
      put_f(out, v, w - n, decimals, 0);
      out.append(static_cast<std::size_t>(n), ' ');
      return;
    }
  }
  put_e(out, v, w, d, e, scale, 'E');
}

namespace {

// Output state of one write statement.
class Writer {
 public:
  Writer(const Format& f, const OutList& v, const std::function<void(std::string&&)>& emit)
      : f_(f), items_(v.items()), emit_(emit) {}

  void run() {
    if (!items_.empty() && !f_.has_data) throw std::invalid_argument("format has no data edit descriptor for the values");
    std::size_t pos = 0;
    struct Level {
      int open;
      int left;
    };
    std::vector<Level> stack;
    const auto& toks = f_.toks;
    while (true) {
      if (pos >= toks.size()) {
        if (next_ >= items_.size()) break;
        if (next_ == at_revert_) throw std::invalid_argument("format reverts to a part without data edit descriptors");
        at_revert_ = next_;
        end_record();
        pos = static_cast<std::size_t>(f_.revert);
        stack.clear();
        continue;
      }
      const Token& t = toks[pos];
      switch (t.type) {
        case T::Lit: put_text(t.text); ++pos; break;
        case T::X: col_ += t.w; ++pos; break;
        case T::Slash:
          for (int r = 0; r < t.rep; ++r) end_record();
          ++pos;
          break;
        case T::Colon:
          if (next_ >= items_.size()) {
            finish();
            return;
          }
          ++pos;
          break;
        case T::Scale: scale_ = t.k; ++pos; break;
        case T::Open: stack.push_back({static_cast<int>(pos), t.rep}); ++pos; break;
        case T::Close:
          if (--stack.back().left > 0) {
            pos = static_cast<std::size_t>(stack.back().open) + 1;
          } else {
            stack.pop_back();
            ++pos;
          }
          break;
        default:
          for (int r = 0; r < t.rep; ++r) {
            if (next_ >= items_.size()) {
              finish();
              return;
            }
            field(t, items_[next_++]);
          }
          ++pos;
          break;
      }
    }
    finish();
  }

 private:
  void pad_to_col() {
    if (static_cast<int>(rec_.size()) < col_) rec_.append(static_cast<std::size_t>(col_) - rec_.size(), ' ');
  }
  void put_text(std::string_view s) {
    pad_to_col();
    rec_.replace(static_cast<std::size_t>(col_), std::min(s.size(), rec_.size() - static_cast<std::size_t>(col_)), s);
    col_ += static_cast<int>(s.size());
  }
  void end_record() {
    pad_to_col();  // blanks of a trailing nX are part of the record
    emit_(std::move(rec_));
    rec_.clear();
    col_ = 0;
  }
  void finish() { end_record(); }

  void field(const Token& t, const OutItem& it) {
    pad_to_col();
    std::size_t before = rec_.size();
    if (static_cast<int>(before) != col_) {  // writing over earlier text: edit in a scratch string
      std::string tmp;
      edit(tmp, t, it);
      put_text(tmp);
      return;
    }
    edit(rec_, t, it);
    col_ += static_cast<int>(rec_.size() - before);
  }

  void edit(std::string& out, const Token& t, const OutItem& it) {
    using K = OutItem::Kind;
    if (t.type == T::A) {
      if (it.kind != K::Text) throw std::invalid_argument("A edit descriptor for a number");
      if (!t.has_w) {
        out.append(it.s);
      } else if (static_cast<int>(it.s.size()) >= t.w) {
        out.append(it.s.substr(0, static_cast<std::size_t>(t.w)));
      } else {  // a text is a blank-padded variable: shorter ones are filled with blanks
        out.append(it.s);
        out.append(static_cast<std::size_t>(t.w) - it.s.size(), ' ');
      }
      return;
    }
    if (it.kind == K::Text) throw std::invalid_argument("numeric edit descriptor for a text: " + std::string(it.s));
    if (t.type == T::I || (t.type == T::G && it.kind == K::Int)) {
      if (it.kind != K::Int) throw std::invalid_argument("I edit descriptor for a real");
      put_int(out, it.i, t.w, t.d, t.type == T::I && t.e == 1);
      return;
    }
    double v = it.kind == K::Int ? static_cast<double>(it.i) : it.r;
    switch (t.type) {
      case T::F: put_f(out, v, t.w, t.d, scale_); break;
      case T::E: put_e(out, v, t.w, t.d, t.e, scale_, 'E'); break;
      case T::D: put_e(out, v, t.w, t.d, t.e, scale_, 'D'); break;
      case T::G: put_g(out, v, t.w, t.d, t.e, scale_); break;
      default: break;
    }
  }

  const Format& f_;
  const std::vector<OutItem>& items_;
  const std::function<void(std::string&&)>& emit_;
  std::size_t next_ = 0;
  std::size_t at_revert_ = static_cast<std::size_t>(-1);
  std::string rec_;
  int col_ = 0;
  int scale_ = 0;
};

}  // namespace

void write_format(const Format& f, const OutList& values, const std::function<void(std::string&&)>& emit) {
  Writer(f, values, emit).run();
}

}  // namespace recio::detail

namespace recio {

void check_format(std::string_view fmt) { (void)detail::parsed(fmt); }

std::vector<std::string> format_records(std::string_view fmt, const OutList& values) {
  std::vector<std::string> out;
  detail::write_format(detail::parsed(fmt), values, [&](std::string&& r) { out.push_back(std::move(r)); });
  return out;
}

std::string nonfinite_field(double v, int w) {
  std::string out;
  detail::put_f(out, v, w, 0, 0);
  return out;
}

OutList& OutList::push_int(long long v) {
  OutItem it;
  it.kind = OutItem::Kind::Int;
  it.i = v;
  items_.push_back(it);
  return *this;
}

OutList& OutList::add(double v) {
  OutItem it;
  it.kind = OutItem::Kind::Real;
  it.r = v;
  items_.push_back(it);
  return *this;
}

OutList& OutList::add(std::string_view s) {
  OutItem it;
  it.kind = OutItem::Kind::Text;
  it.s = s;
  items_.push_back(it);
  return *this;
}

OutList& OutList::add(std::span<const int> v) {
  for (int x : v) push_int(x);
  return *this;
}

OutList& OutList::add(std::span<const double> v) {
  for (double x : v) add(x);
  return *this;
}

OutList& OutList::add(std::span<const std::string> v) {
  for (const std::string& x : v) add(std::string_view(x));
  return *this;
}

OutList& OutList::add(const OutList& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
  return *this;
}

std::string list_record(const OutList& values) {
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
