/*
 * Splits the span between clock readings among numbered, nested measurements and prints a table of
 * the shares. One shared TimeMonitor holds a stack of open measurements, and each reading charges
 * the interval since the previous one to the measurement on top, or to the remainder sec0 when
 * none is open. The expected order is monini, mondef for each index, monsrt, then properly nested
 * pairs of monon and monoff, and finally monend. Misuse is reported on the monitor's unit and ends
 * in recio::stop. The machine constants and integer packing at the end are independent of this
 * state.
 */
#include "nonlin/monitor.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

// Constructed on the first call and shared by every caller. Its updates take no lock, so
// measurements from several threads would mix.
TimeMonitor& time_monitor() {
  static TimeMonitor m;
  return m;
}

namespace {

constexpr int kMaxInd = TimeMonitor::kMaxInd;

// First len characters of s, blank-padded.
std::string fixed(std::string_view s, std::size_t len) {
  std::string r(s.substr(0, len));
  r.resize(len, ' ');
  return r;
}

float clock_now() {
  float t;
  secon(t);
  return t;
}

void check_range(int i) {
  TimeMonitor& m = time_monitor();
  if (i > m.maxind || i < 1) {
    recio::write(m.moni, "(/,' error in subroutine monon or monoff',/,'   indx out of range    indx=',I4)", i);
    recio::stop(recio::kExitFault);
  }
}

}  // namespace

// Clears totals, counts and the stack but does not set time1, so monsrt has to follow before the
// first monon.
void monini(std::string_view cident, int iounit) {
  TimeMonitor& m = time_monitor();
  m.moni = iounit;
  m.maxind = 0;
  m.text = fixed(cident, 20);
  m.sec0 = 0.0f;
  m.sec.fill(0.0f);
  m.asec.fill(0.0f);
  m.count.fill(0);
  m.qon.fill(false);
  m.indact.fill(0);
  m.ioncnt = 0;
}

void mondef(int i, std::string_view text) {
  TimeMonitor& m = time_monitor();
  if (i > kMaxInd || i < 0) {
    recio::write(m.moni, "(/,' error in subroutine mondef',/,'   indx gt ',I4,/,'   indx=',I4)", kMaxInd, i);
    recio::stop(recio::kExitFault);
  }
  // Raising maxind is what makes an index acceptable to check_range. Defining only 5 also admits 1
  // to 4, and they appear in the table.
  if (i > m.maxind) m.maxind = i;
  // Index 0 only names the remainder row; it cannot be started or stopped.
  if (i == 0) {
    m.name0 = fixed(text, 15);
    return;
  }
  if (m.count[i] > 0) {
    recio::write(m.moni, "(/,' error in subroutine mondef',/,'   indx = ',I4,'   already in use')", i);
    recio::stop(recio::kExitFault);
  }
  m.name[i] = fixed(text, 15);
}

void monsrt() { time_monitor().time1 = clock_now(); }

// If the clock read 0 at monsrt, 2 and 5 at monon(1) and monon(2), 6 and 10 at monoff(2) and
// monoff(1), and 11 at monend, then sec0 = 3, sec[1] = 7 and sec[2] = 1, which add up to 11.
void monon(int i) {
  TimeMonitor& m = time_monitor();
  check_range(i);
  // An index can be open only once, which also keeps the depth of indact within maxind.
  if (m.qon[i]) {
    recio::write(m.moni, "(/,' error in subroutine monon',/,'   measurement is already running for ','   indx=',I4)",
                 i);
    recio::stop(recio::kExitFault);
  }
  m.asec[i] = clock_now();
  m.qon[i] = true;
  if (m.ioncnt == 0) {
    m.sec0 += m.asec[i] - m.time1;
  } else {
    // The enclosing measurement is paused: it is credited up to now, so inner time is not counted
    // twice.
    int j = m.indact[m.ioncnt];
    m.sec[j] += m.asec[i] - m.asec[j];
  }
  m.ioncnt += 1;
  m.indact[m.ioncnt] = i;
}

void monoff(int i) {
  TimeMonitor& m = time_monitor();
  check_range(i);
  if (!m.qon[i]) {
    recio::write(m.moni,
                 "(/,' error in subroutine monoff',/,'   measurement has never been activated for ','   indx=',I4)",
                 i);
    recio::stop(recio::kExitFault);
  }
  float t = clock_now();
  m.qon[i] = false;
  m.sec[i] += t - m.asec[i];
  m.count[i] += 1;
  // Only the depth drops here, so i must be the measurement opened last; closing out of order
  // would resume the wrong one.
  m.ioncnt -= 1;
  if (m.ioncnt == 0) {
    m.time1 = t;
  } else {
    // Restarting the enclosing measurement at the same reading t leaves neither gap nor overlap.
    m.asec[m.indact[m.ioncnt]] = t;
  }
}

void monend() {
  TimeMonitor& m = time_monitor();
  m.time0 = clock_now();
  m.sec0 += m.time0 - m.time1;
  // The tiny start value keeps the percentages from dividing by zero when no time was recorded.
  float sum = 1.0e-10f;
  for (int i = 1; i <= m.maxind; ++i) sum += m.sec[i];
  for (int i = 1; i <= m.maxind; ++i) {
    // From here asec holds the average per call instead of a start reading, so a new round of
    // measurements should begin with monini.
    if (m.count[i] > 0) m.asec[i] = m.sec[i] / static_cast<float>(m.count[i]);
  }
  float total = m.sec0 + sum;
  for (int i = 1; i <= m.maxind; ++i) {
    m.pc1[i] = 100.0f * m.sec[i] / total;
    m.pc2[i] = 100.0f * m.sec[i] / sum;
  }
  float pc10 = 100.0f * m.sec0 / total;
  // This is relative to the parts alone and can exceed 100: sec0 = 3 with sum = 8 gives 37.5,
  // while sec0 = 9 gives 112.5.
  float pc20 = 100.0f * m.sec0 / sum;

  const int u = m.moni;
  recio::write(u, "(///)");
  recio::write(u, "(1X,75('#'))");
  recio::write(u, "(' #',73X,'#')");
  recio::write(u, "(' #',73X,'#')");
  // The 20-character text stands right-adjusted in its 29-character field.
  recio::write(u, "(' #   Results from time monitor program for: ',A29,2X,'#')", std::string(9, ' ') + m.text);
  recio::write(u, "(' #',73X,'#')");
  recio::write(u, "(' #   Total time:',F11.3,5X,'Sum of parts:',F11.3,19X,'#')", total, sum);
  recio::write(u, "(' #',73X,'#')");
  recio::write(u, "(' #   ',2X,'name',12X,'calls',7X,'time',4X,'av-time',4X,'% total',6X,'% sum   #')");
  const char* row = "(' #   ',A15,I8,F11.3,F11.4,F11.2,F11.2,'   #')";
  recio::write(u, row, m.name0, 1, m.sec0, m.sec0, pc10, pc20);
  for (int i = 1; i <= m.maxind; ++i) {
    recio::write(u, row, m.name[i], m.count[i], m.sec[i], m.asec[i], m.pc1[i], m.pc2[i]);
  }
  recio::write(u, "(' #',73X,'#')");
  recio::write(u, "(1X,75('#'))");
  recio::write(u, "(///)");
}

void montor() {}

void secon(float& t) { t = 0.0f; }

namespace {

// x1mach and y1mach admit only 1 to 6 and share this table, so changing an entry affects both.
double machine_constant(int i) {
  switch (i) {
    case 1: return 2.2250738585072014e-308;
    case 2: return 1.7976931348623157e+308;
    case 3: return 2.220446049250313e-16;
    case 4: return 4.440892098500626e-16;
    case 5: return 0.3010299956639812;
    case 6: return 4.94e-32;
    default: return 0.0;
  }
}

}  // namespace

double x1mach(int i) {
  if (i < 1 || i > 6) {
    recio::write_list(units::kListing, "I out of bounds in X1mach!");
    recio::stop(recio::kExitFault);
  }
  return machine_constant(i);
}

double y1mach(int i) {
  if (i < 1 || i > 6) {
    recio::write_list(units::kListing, "I out of range in Y1mach!");
    recio::stop(recio::kExitFault);
  }
  return machine_constant(i);
}

// The arithmetic is unsigned, so overflow wraps modulo 2^32 instead of being undefined. For b = 0,
// c = 1, d = 2, a1 is 1 and a is 16777218. Only the low 8 bits of v1 survive the second shift, so
// b influences a1 but not a.
void i1mcry(int& a, int& a1, int b, int c, int d) {
  const std::uint32_t shift = 1u << 24;
  std::uint32_t v1 = static_cast<std::uint32_t>(b) * shift + static_cast<std::uint32_t>(c);
  std::uint32_t v = v1 * shift + static_cast<std::uint32_t>(d);
  a1 = static_cast<int>(v1);
  a = static_cast<int>(v);
}

}  // namespace pub
