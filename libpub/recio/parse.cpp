// Format parsing and caching: a format text into its tokens, groups of literals only joined and
// the steps next to a data edit descriptor taken into it.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "recio/format.hpp"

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
    return fuse_steps(join_literals(f));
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

// The text a group of literals only writes (its repeat count times the texts inside), or false
// when the group at `open` holds anything else.
bool literal_group(const Format& f, std::size_t open, std::string& text) {
  std::string inner;
  for (std::size_t k = open + 1; k < static_cast<std::size_t>(f.toks[open].match); ++k) {
    const Token& t = f.toks[k];
    if (t.type == T::Lit) {
      inner += t.text;
    } else if (t.type == T::Open) {
      std::string nested;
      if (!literal_group(f, k, nested)) return false;
      inner += nested;
      k = static_cast<std::size_t>(t.match);
    } else {
      return false;
    }
  }
  for (int r = 0; r < f.toks[open].rep; ++r) text += inner;
  return true;
}

// Token t of a format at the end of the format g being built from it, its group's ends matched
// anew (opens: the positions in g of the groups open there).
void keep(Format& g, std::vector<std::size_t>& opens, const Token& t) {
  Token c = t;
  if (t.type == T::Open) opens.push_back(g.toks.size());
  if (t.type == T::Close) {
    c.match = static_cast<int>(opens.back());
    g.toks[opens.back()].match = static_cast<int>(g.toks.size());
    opens.pop_back();
  }
  g.toks.push_back(std::move(c));
}

}  // namespace

// The same format with every group of literals only (the 79('*') of a banner) written as its
// text, and literals in a row as one: the same records in fewer steps of the walk. A reverted
// format resumes at the literal that took the place of its group.
Format join_literals(const Format& f) {
  Format g;
  g.has_data = f.has_data;
  std::vector<std::size_t> opens;  // new positions of the open groups
  for (std::size_t k = 0; k < f.toks.size(); ++k) {
    const Token& t = f.toks[k];
    std::string text;
    const bool resumes = static_cast<int>(k) == f.revert;
    const bool joined = t.type == T::Lit || (t.type == T::Open && literal_group(f, k, text));
    if (joined) {
      if (t.type == T::Lit) text = t.text;
      if (resumes) g.revert = static_cast<int>(g.toks.size());
      if (!resumes && !g.toks.empty() && g.toks.back().type == T::Lit) {
        g.toks.back().text += text;
      } else {
        Token l;
        l.type = T::Lit;
        l.text = std::move(text);
        g.toks.push_back(std::move(l));
      }
      if (t.type == T::Open) k = static_cast<std::size_t>(t.match);
      continue;
    }
    if (resumes) g.revert = static_cast<int>(g.toks.size());
    keep(g, opens, t);
  }
  return g;
}

Format fuse_steps(const Format& f) {
  auto data = [](const Token& t) {
    return t.type == T::I || t.type == T::F || t.type == T::E || t.type == T::D || t.type == T::G || t.type == T::A;
  };
  Format g;
  g.has_data = f.has_data;
  std::vector<std::size_t> opens;  // new positions of the open groups
  const auto n = f.toks.size();
  for (std::size_t k = 0; k < n; ++k) {
    // X and P tokens in a row that end at a data edit descriptor go into it (unless the format
    // resumes at one of them).
    std::size_t e = k;
    while (e < n && (f.toks[e].type == T::X || f.toks[e].type == T::Scale) && static_cast<int>(e) != f.revert) ++e;
    if (e < n && data(f.toks[e]) && static_cast<int>(e) != f.revert && (e == k || static_cast<int>(k) != f.revert)) {
      Token d = f.toks[e];
      for (std::size_t j = k; j < e; ++j) {
        if (f.toks[j].type == T::X) d.skip += f.toks[j].w;
        if (f.toks[j].type == T::Scale) {
          d.sets_scale = true;
          d.k = f.toks[j].k;
        }
      }
      if (static_cast<int>(k) == f.revert) g.revert = static_cast<int>(g.toks.size());
      if (e + 1 < n && f.toks[e + 1].type == T::Colon && static_cast<int>(e + 1) != f.revert) {
        d.colon_after = true;
        ++e;
      }
      g.toks.push_back(std::move(d));
      k = e;
      continue;
    }
    if (static_cast<int>(k) == f.revert) g.revert = static_cast<int>(g.toks.size());
    keep(g, opens, f.toks[k]);
  }
  return g;
}

namespace {

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

const Format& parsed(std::string_view text) {
  // The formats a thread met last, by the address of their text (a format is most often a literal
  // of the program): found again without hashing or locking, the text compared to be sure.
  struct Seen {
    const char* at = nullptr;
    const std::string* text = nullptr;
    const Format* format = nullptr;
  };
  thread_local std::array<Seen, 64> seen{};
  Seen& s = seen[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % seen.size()];
  if (s.at == text.data() && s.text->size() == text.size() &&
      std::memcmp(s.text->data(), text.data(), text.size()) == 0)
    return *s.format;
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.m);
  auto it = c.map.find(text);
  if (it == c.map.end()) it = c.map.emplace(std::string(text), std::make_unique<Format>(Parser(text).run())).first;
  s = {text.data(), &it->first, it->second.get()};
  return *it->second;
}

}  // namespace recio::detail
