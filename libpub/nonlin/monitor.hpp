// Time monitor of the damped Newton method and its machine constants.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "recio/unit_numbers.hpp"

namespace pub {

// The state that the time monitor keeps between calls (one for the whole program).
struct TimeMonitor {
  static constexpr int kMaxInd = 20;  // highest index
  int moni = units::kListing;         // print unit
  std::string text = std::string(20, ' ');
  std::string name0 = std::string(15, ' ');
  std::array<std::string, kMaxInd + 1> name;  // 1-based
  std::array<float, kMaxInd + 1> sec{};
  std::array<float, kMaxInd + 1> asec{};
  std::array<int, kMaxInd + 1> count{};
  std::array<bool, kMaxInd + 1> qon{};
  // 1-based stack of running indices; an index runs at most once, so it never holds more than 20.
  std::array<int, kMaxInd + 1> indact{};
  int ioncnt = 0;
  int maxind = 0;
  float sec0 = 0.0f;
  float time0 = 0.0f;
  float time1 = 0.0f;
  std::array<float, kMaxInd + 1> pc1{};
  std::array<float, kMaxInd + 1> pc2{};

  TimeMonitor() { name.fill(std::string(15, ' ')); }
};

// The single state of the time monitor.
TimeMonitor& time_monitor();

// Starts a new monitor printing on unit iounit; names of earlier indices are kept.
void monini(std::string_view cident, int iounit);
// Names index i (0..20) with the first 15 characters of text.
void mondef(int i, std::string_view text);
// Starts timing.
void monsrt();
// Starts the measurement of index i.
void monon(int i);
// Ends the measurement of index i.
void monoff(int i);
// Ends timing and prints the framed statistics table.
void monend();
// Does nothing.
void montor();
// The monitor's clock: always 0.0.
void secon(float& t);

// Machine constant i (1..6) used by the Newton routines.
double x1mach(int i);
// Machine constant i (1..6); same table as x1mach.
double y1mach(int i);
// a1 := b*2^24 + c; a := a1*2^24 + d, in 32-bit wrap-around arithmetic.
void i1mcry(int& a, int& a1, int b, int c, int d);

}  // namespace pub
