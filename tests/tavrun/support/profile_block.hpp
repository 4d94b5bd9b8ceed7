// Profile blocks as text in end-to-end tests: the last block of a file, its records by name, and a
// run file as profiles alone.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testdir.hpp"

namespace runtest {

// The run file without the lines the run stores about itself (the line of its end, and in the
// earlier form its state before each block): without the state file "fort.30" beside it, its blocks
// are then profiles a run starts from, each checked whole.
inline std::string profiles_only(const std::string& text) {
  std::string out;
  bool state = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(at, 10, "#RUN STATE") == 0) state = true;
    if (text.compare(at, 5, ">DATA") == 0) state = false;
    if (!state && text.compare(at, 10, "#RUN ENDED") != 0) out.append(text, at, next - at);
    at = next;
  }
  return out;
}

// The records of the last complete profile block of a file's text, from ">DATA" to "<".
inline std::vector<std::string> last_block(const std::string& text) {
  const std::vector<std::string> l = testsupport::lines_of(text);
  std::vector<std::string> block;
  for (std::size_t k = 0; k < l.size(); ++k) {
    if (l[k].rfind(">DATA", 0) != 0) continue;
    for (std::size_t m = k; m < l.size(); ++m) {
      if (l[m].rfind("<", 0) == 0) {
        block.assign(l.begin() + static_cast<std::ptrdiff_t>(k), l.begin() + static_cast<std::ptrdiff_t>(m) + 1);
        break;
      }
    }
  }
  return block;
}

// The gas part of a block (from its last "> GRIDS:" record on, so without a droplet interior) by
// name: each heading ("> ..." record or a name of eight characters) with the number records that
// follow it, in their order; the time record is kept under "> TIME".
inline std::map<std::string, std::vector<std::string>> gas_records(const std::vector<std::string>& block) {
  std::size_t from = 0;
  for (std::size_t k = 0; k < block.size(); ++k)
    if (block[k].rfind("> GRIDS:", 0) == 0) from = k;
  std::map<std::string, std::vector<std::string>> out;
  for (const std::string& line : block)
    if (line.rfind("> TIME", 0) == 0) out["> TIME"].push_back(line);
  std::string name;
  for (std::size_t k = from; k < block.size(); ++k) {
    const std::string& line = block[k];
    if (line.rfind(">", 0) == 0 || line.rfind("<", 0) == 0 || line.size() == 8) {
      name = line;
      out[name];
    } else {
      out[name].push_back(line);
    }
  }
  return out;
}

}  // namespace runtest
