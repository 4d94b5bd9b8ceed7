#include "model/runphase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A line of the listing is a marker when its text, after the carriage-control column and blanks,
// begins with it.
const std::string_view kEstimate = "ESTIMATE OF THE GRID ERROR";
const std::string_view kAsked = "ASKED GRID ERROR";
const std::string_view kNextRound = "NEXT ROUND ON";
const std::string_view kEnds[] = {"GRID ERROR OF THE STEADY RESULT", "NO GRID ERROR ESTIMATE",
                                  "NO RELIABLE GRID ERROR ESTIMATE"};
// "  NEXT ROUND ON <n> POINTS, UP TO TIME <t> S": the number after each of these words.
const std::string_view kRoundTime = "UP TO TIME";
// Blanks and the carriage-control column that a marker may stand behind.
const std::size_t kMarkerColumns = 4;

// The text of `line` from its first column that is no blank and no carriage control.
std::string_view text(std::string_view line) {
  std::size_t at = 0;
  if (!line.empty() && (line[0] == '0' || line[0] == '1' || line[0] == '+')) at = 1;
  while (at < line.size() && at < kMarkerColumns && line[at] == ' ') ++at;
  return line.substr(at);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

void RunPhases::reset() {
  now = Integration;
  rounds = 0;
  end = 0.0;
  points = 0;
  carry.clear();
}

bool RunPhases::feed(const char* data, int size) {
  bool changed = false;
  const char* const stop = data + size;
  while (data < stop) {
    const char* eol = static_cast<const char*>(std::memchr(data, '\n', std::size_t(stop - data)));
    if (!eol) {
      // Only a line's start can be a marker: the rest of a long line is not kept.
      const std::size_t room = 128;
      if (carry.size() < room) carry.append(data, std::min<std::size_t>(std::size_t(stop - data), room - carry.size()));
      break;
    }
    std::string_view line(data, std::size_t(eol - data));
    if (!carry.empty()) {
      carry.append(line.substr(0, 128));
      changed = _line(carry) || changed;
      carry.clear();
    } else {
      changed = _line(line) || changed;
    }
    data = eol + 1;
  }
  return changed;
}

bool RunPhases::_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string_view t = text(line);
  if (t.empty() || (t[0] != 'E' && t[0] != 'A' && t[0] != 'N' && t[0] != 'G')) return false;
  if (startsWith(t, kEstimate)) {
    if (now == Estimate) return false;
    now = Estimate;
    return true;
  }
  if (startsWith(t, kAsked)) {
    // The estimates of an asked accuracy: the first one is round 1.
    if (rounds == 0) {
      rounds = 1;
      return true;
    }
    return false;
  }
  if (startsWith(t, kNextRound)) {
    // Without a readable end time the round goes on without a measure of its progress.
    const std::string record(t);
    const std::size_t at = record.find(kRoundTime);
    const double te = at == std::string::npos ? 0.0 : std::strtod(record.c_str() + at + kRoundTime.size(), nullptr);
    now = Round;
    rounds = std::max(rounds, 1) + 1;
    end = std::isfinite(te) && te > 0.0 ? te : 0.0;
    points = int(std::strtol(record.c_str() + kNextRound.size(), nullptr, 10));
    return true;
  }
  for (std::string_view e : kEnds) {
    if (startsWith(t, e)) {
      if (now == Ending) return false;
      now = Ending;
      return true;
    }
  }
  return false;
}
