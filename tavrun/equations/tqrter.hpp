// Artificial ignition source; photochemical and global (complex) reaction rates.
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

// Mass production rates wp(1..nspec) (kg/(m^3 s)) of the photochemical reactions of bnumph and
// bapho at the concentrations c (mol/m^3) and the source intensity soterm; wp is left as it was
// when there is no such reaction. iflag = 1; more than 10 reactions, or nspec above MNSPE, stop
// the program after their message. ctot is not read.
void tqrpho(int nspec, double ctot, const double* c, double soterm, double* wp, int& iflag);

// Mass production rates wr(1..nspec) (kg/(m^2 s)) of the global surface reactions of bnums,
// bstobr, bord, babru, btbru and bebru at the concentrations c (mol/m^3) and temperature t (K):
// Arrhenius coefficients for solid particles (INFO(Binfo::kSolid) > 0), otherwise collision
// rates of the first reactant. iflag = 1; wr is left as it was without reactions; more than 10
// reactions, or nspec above MNSPE, stop the program after their message. ctot and p are not read.
void tqrcre(int nspec, double ctot, const double* c, double t, double p, double* wr, int& iflag);

}  // namespace tavrun
