// Parsed record formats and the engine that writes and reads records by them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "recio/recio.hpp"

namespace recio::detail {

// One edit descriptor or control item of a parsed format.
struct Token {
  enum class Type : unsigned char { Lit, X, Slash, Colon, Scale, I, F, E, D, G, A, Open, Close };
  Type type = Type::Lit;
  int rep = 1;         // repeat count (data items, groups, slashes)
  int w = 0;           // field width; for X the column count
  int d = 0;           // digits after the point; for I the minimum digit count m
  int e = 0;           // exponent digits (0: default); for I: 1 when .m was given
  int k = 0;           // scale factor of a Scale token
  bool has_w = true;   // false for A without a width
  int match = -1;      // index of the matching Open/Close
  std::string text;    // literal text
};

struct Format {
  std::vector<Token> toks;
  int revert = 0;        // where a reverted format resumes: the last top-level group, or 0
  bool has_data = false; // holds at least one data edit descriptor
};

// The cached parse of a format text (throws std::invalid_argument when malformed).
const Format& parsed(std::string_view text);

// Writes the values by the format; each finished record is handed to `emit`.
void write_format(const Format& f, const OutList& values, const std::function<void(std::string&&)>& emit);

// Reads targets by the format; `next` supplies the next record (false at end of file).
// Returns kOk, kEnd or kError; *msg receives a short reason on failure.
int read_format(const Format& f, const InList& targets, const std::function<bool(std::string&)>& next,
                std::string* msg);

// List-directed read of targets from records supplied by `next`.
int read_list(const InList& targets, const std::function<bool(std::string&)>& next, std::string* msg);

// Field renderers (exposed for the benchmark and tests).
void put_int(std::string& out, long long v, int w, int m, bool has_m);
void put_f(std::string& out, double v, int w, int d, int scale);
void put_e(std::string& out, double v, int w, int d, int e, int scale, char letter);
void put_g(std::string& out, double v, int w, int d, int e, int scale);

}  // namespace recio::detail
