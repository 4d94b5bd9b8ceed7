// The machine-dependent corner: CPU timer, floating-point and clock hooks, a date hook,
// the time-and-date line and a string-append helper. The timer measures the processor time of
// the process (all its threads); the date hook returns constants: every date field 0.
#pragma once

#include <string>
#include <string_view>

namespace pub {

// Timer state: the clock reading at the last start; the second word is not used.
struct Bcpu {
  double tstart = 0.0;
  double unused = 0.0;
};
extern Bcpu bcpu;

// iflag = 0: start the measurement; otherwise t := processor seconds since the last start (since
// the process began without one).
void timer(int iflag, double& t);
// The processor time of the process so far, every thread's, in seconds.
double processor_seconds();
// Hook for switching off underflow traps; does nothing.
void nouflo();
// Empty hook.
void noufl();
// Empty hook for time initialisation.
void timint();
// Empty hook.
void settim();
// Date hook: all seven fields are 0.
void vmdate(int& iyear, int& imonth, int& iday, int& ihour, int& imin, int& isec, int& iwday);
// string(ipos : ipos+len-1) := sub(1:len) (sub padded with blanks), then ipos += len.
// Nothing is written outside positions 1..lsmax; the string grows with blanks up to the
// last position written when it is shorter.
void addstr(int lsmax, int& ipos, std::string& string, int len, std::string_view sub);
// Composes the time-and-date line in the 80 characters of `string` and writes it to unit 6.
void date(std::string& string);

}  // namespace pub
