// Artificial ignition source.
#pragma once

namespace tavrun {

// Places the source of shape ishape at r_i (and r_o), computes its maximum power density
// from the deposited energy and reports it on the listing; ishape = 0 when there is no source.
void tqrsou(int& ishape, double unused1, int unused2, double ri, double ro, int iord);

// Power density q(r, t) of the source of shape ishape (J/(s m^3)): a rectangular pulse in time,
// on up to and including its duration. An unknown shape stops the program with its message.
double source(int ishape, double t, double r);

}  // namespace tavrun
