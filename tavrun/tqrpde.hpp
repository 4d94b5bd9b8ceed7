// Gas-phase residual and the boundary equations of the gas grid.
#pragma once

namespace tavrun {

// Right-hand side F of B*y' = F(t, y) of the gas grid and its boundaries.
//
// | arg   | meaning                                                                      |
// |-------|------------------------------------------------------------------------------|
// | npde  | variables per grid point (NPDEG + NSPEC, or fewer with reduced coordinates)  |
// | neqg  | length of the gas block; not read                                            |
// | nspec | gas species                                                                  |
// | t     | time (s)                                                                     |
// | y, f  | gas state and residual, npde x NGRID (NGRID = ipar(2))                       |
// | ysi, fsi, yso, fso | surface-species values and residuals of the inner/outer side    |
// | rpar, ipar | integrator parameters (ipar 2 NGRID, 5 and 6 surface counts, 9 NSR)     |
// | ifcn  | in 0 ordinary evaluation, 1 difference quotient under way; out 9 when a point |
// |       | cannot be evaluated (its temperature is not positive or its state fails)     |
// | imark | npde x NGRID marks of the perturbed variables (read with the banded integrator)|
//
// Writes the window, the property cache bsave, bsred, the per-point arrays of mesh and the
// energy-analysis arrays of banal. Contradictory options stop the program with their message.
void tqrpde(int npde, int neqg, int nspec, double t, const double* y, double* f, const double* ysi, double* fsi,
            const double* yso, double* fso, const double* rpar, const int* ipar, int& ifcn, const int* imark);

// Flow-variable rows of the outer boundary (the last grid point b, its neighbour 1) into
// fbou(1..npde): pressure, velocity, density and the counterflow variables. Pipe flow with an
// open outer end stops with "NOT YET ALLOWED".
void tqrobo(int npdd, double t, double* fbou, double tb, double t1, double pb, double p1, double ub, double u1,
            double rhob, double rho1, double rb, double r1, double sb, double s1, double mb, double m1, double vxb,
            double vx1, double vyb, double vy1, double vzb, double vz1, double ctotb, double xmb, double dpsip);

// Flow-variable rows of the inner boundary (the first grid point b, its neighbour 1) into
// fbou(1..npde); stef is the Stefan mass flux of the inner surface. Pipe flow with an inner
// boundary other than a symmetry stops with "NOT YET ALLOWED".
void tqribo(int npdd, double t, double* fbou, int flag, double tb, double t1, double pb, double p1, double ub,
            double u1, double rhob, double rho1, double rb, double r1, double sb, double s1, double mb, double m1,
            double vxb, double vx1, double vyb, double vy1, double vzb, double vz1, double stef, double qface,
            double hb, double ctotb, double xmb, double dpsim);

// Temperature (enthalpy) and species rows of one boundary point b with neighbour 1, the side
// acting as a surface of temperature kind item and species kind ispe; writes fbou, the
// surface-species residual fz (ispe = 3), the Stefan flux stef, parin words 6 and 7 and outw1.
//
// | args        | content                                                              |
// |-------------|----------------------------------------------------------------------|
// | 1-3         | item, ispe, multip (1 for the droplet configuration)                 |
// | 4-8         | wg mass fractions of the boundary state, element fractions (not read), Tg, hg, GRA |
// | 9-12        | nspec, nsspec of this side, npdd (not read), t                       |
// | 13-14       | fbou, imax of point b                                                |
// | 15-27       | T, p (p1 not read), convecting velocity, rho (rho1 not read), r, r^alpha (not read), m |
// | 28-33       | W, X of both points, CTOT and C of point b                           |
// | 34-37       | conductivity of b, heat flux of the boundary face, rho*D and -DT of b |
// | 38          | jd: species diffusion fluxes of the boundary face (changed here)     |
// | 39-41       | species enthalpies of b, mixture enthalpies of b and 1               |
// | 42-44       | surface-species values z and their residual fz, stef (out)           |
// | 45-50       | mean molar mass (not read), dpsi, FREQ_i, FREQ_o, FAC_i, FAC_o       |
void tqrsbo(int item, int ispe, int multip, const double* wg, const double* elem, double tg, double hg, double gra,
            int nspec, int nsspec, int npdd, double t, double* fbou, int imaxb, double tb, double t1, double pb,
            double p1, double vconv, double rhob, double rho1, double rb, double r1, double sb, double s1, double mb,
            double m1, const double* wb, const double* w1, const double* xb, const double* x1, double ctotb,
            const double* cb, double xlab, double qface, const double* rhodb, const double* dtnb, double* jd,
            const double* hib, double hb, double h1, const double* z, double* fz, double& stef, double xmb, double dpsi,
            double freqi, double freqo, double faci, double faco);

}  // namespace tavrun
