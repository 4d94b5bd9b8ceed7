// Data blocks read or written only by the output routines. One instance each.
#pragma once

#include "blocks.hpp"

namespace tavrun {

extern Words<int, 1> bnumo;              // word 1: count of Tecplot profile blocks written
extern Words<double, 8 + MNSPE> outw1;   // QWAL, QCON, QDIF, QCHE, QRAD, QCHW, QPOW, QT; then
                                         // the surface mass rate of each gas species (kg/m2/s)

}  // namespace tavrun
