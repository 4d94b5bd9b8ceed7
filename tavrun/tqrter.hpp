// Artificial ignition source.
#pragma once

namespace tavrun {

// Places the source of shape ishape (1..6, 9) at r_i (and r_o), computes its largest power
// density laser(Laser::kQmax) in J/(s m^3) from the energy, width and duration of the block
// laser and reports it on the listing; ishape = 0 when there is no source (energy 0). iord is
// the geometry exponent; an unknown shape, or two sources outside planar geometry, stops the
// program after a framed message. unused1 and unused2 are not read.
void tqrsou(int& ishape, double unused1, int unused2, double ri, double ro, int iord);

// Power density q(r, t) of the source of shape ishape (J/(s m^3)): a rectangular pulse in time,
// on up to and including its duration. An unknown shape stops the program with its message.
double source(int ishape, double t, double r);

}  // namespace tavrun
