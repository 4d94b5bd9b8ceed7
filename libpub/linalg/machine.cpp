/*
 * Measures the processor time of the process and composes a time-and-date line. A start call to
 * timer stores a reading in the shared bcpu, and later calls subtract it from a fresh one. date
 * takes its fields from vmdate, turns them into text and lays the pieces down with addstr, whose
 * running position ties the calls together, so their order is the layout of the line.
 */
#include "linalg/machine.hpp"

#include <array>
#include <ctime>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace pub {

Bcpu bcpu;

namespace {

double clock_reading() { return processor_seconds(); }

constexpr int kLsmax = 80;

constexpr std::array<std::string_view, 7> kDay = {"Sunday    ", "Monday    ", "Tuesday   ", "Wednesday ",
                                                  "Thursday  ", "Friday    ", "Saturday  "};
// Name lengths without the padding blanks, in the order of kDay; date uses them so that the comma
// follows the name directly.
constexpr std::array<int, 7> kLday = {6, 6, 7, 9, 8, 6, 8};
constexpr std::array<std::string_view, 12> kMonth = {"January   ", "February  ", "March     ", "April     ",
                                                     "May       ", "June      ", "July      ", "August    ",
                                                     "September ", "October   ", "November  ", "December  "};
constexpr std::array<int, 12> kLmonth = {7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8};

}  // namespace

double processor_seconds() {
  timespec ts{};
  // A failed clock call yields 0.0 and is not reported.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
  return static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec);
}

void timer(int iflag, double& t) {
  // There is one start value per process, so a second start replaces the first and measurements
  // cannot be nested.
  if (iflag == 0)
    bcpu.tstart = clock_reading();
  else
    t = clock_reading() - bcpu.tstart;
}

void nouflo() {}
void noufl() {}
void timint() {}
void settim() {}

void vmdate(int& iyear, int& imonth, int& iday, int& ihour, int& imin, int& isec, int& iwday) {
  iyear = imonth = iday = ihour = imin = isec = iwday = 0;
}

void addstr(int lsmax, int& ipos, std::string& string, int len, std::string_view sub) {
  // Positions below 1 are skipped together with their characters: ipos = -1 and len = 4 write the
  // third and fourth character of sub to positions 1 and 2.
  const int first = ipos < 1 ? 1 : ipos;
  const int last = ipos + len - 1 < lsmax ? ipos + len - 1 : lsmax;
  if (last >= first && static_cast<int>(string.size()) < last) string.resize(last, ' ');
  for (int p = first; p <= last; ++p) {
    const std::size_t k = static_cast<std::size_t>(p - ipos);
    string[p - 1] = k < sub.size() ? sub[k] : ' ';
  }
  ipos += len;
}

void date(std::string& string) {
  int iyear, imonth, iday, ihour, imin, isec, iwday;
  vmdate(iyear, imonth, iday, ihour, imin, isec, iwday);

  const std::string cday = recio::fmt("(I2)", iday);
  const std::string cyear = recio::fmt("(I4)", iyear);
  std::string ctime = recio::fmt("(I2,':',I2,':',I2)", ihour, imin, isec);
  ctime.resize(8, ' ');
  // I2 pads with a blank, so 0, 0, 0 gives " 0: 0: 0", which becomes " 0:00:00"; the hour keeps
  // its blank.
  if (ctime[3] == ' ') ctime[3] = '0';
  if (ctime[6] == ' ') ctime[6] = '0';

  const bool dok = iwday >= 1 && iwday <= 7;
  const bool mok = imonth >= 1 && imonth <= 12;
  const std::string_view wname = dok ? kDay[iwday - 1] : std::string_view();
  const int lw = dok ? kLday[iwday - 1] : 0;
  const std::string_view mname = mok ? kMonth[imonth - 1] : std::string_view();
  const int lm = mok ? kLmonth[imonth - 1] : 0;

  if (string.size() < static_cast<std::size_t>(kLsmax)) string.resize(kLsmax, ' ');
  int ipos = 1;
  addstr(kLsmax, ipos, string, 20, "");
  addstr(kLsmax, ipos, string, 8, ctime);
  addstr(kLsmax, ipos, string, 4, " on ");
  addstr(kLsmax, ipos, string, lw, wname);
  addstr(kLsmax, ipos, string, 2, ", ");
  addstr(kLsmax, ipos, string, lm, mname);
  addstr(kLsmax, ipos, string, 1, " ");
  addstr(kLsmax, ipos, string, 2, cday);
  addstr(kLsmax, ipos, string, 2, ", ");
  addstr(kLsmax, ipos, string, 4, cyear);
  addstr(kLsmax, ipos, string, 3, "");

  recio::write_list(units::kListing, std::string_view(string).substr(0, kLsmax));
}

}  // namespace pub
