// Time monitor of the damped Newton method and its machine constants.
#pragma once

#include <string_view>

namespace pub {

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
