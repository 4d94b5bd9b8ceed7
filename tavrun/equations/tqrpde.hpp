// Gas-phase residual and the boundary equations of the gas grid.
#pragma once

#include <span>

#include "blocks/run_plan.hpp"
#include "equations/tqrpde_window.hpp"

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

// Whether difference quotients of tqrpde may run on several threads at once now (integrator
// parameters ipar): detailed chemistry of a gas grid without surface or droplet unknowns, marked
// quotients, and the ordinary evaluation they rest on kept for this grid.
bool residual_side_by_side(const int* ipar);

// The switches of a residual call from the run plan (the flow configuration, the residual's
// options), the few words it does not hold (the analysis pass, the inlet flow) and the integrator
// parameters ipar (nullptr: none): the fitted convection of Convec 1 and 2 unless ipar asks for
// upwind terms (word kIparUpwind), the faces' balance of Convec 2. The residual reads them once per call and hands them to the
// boundary rows.
ResidualSwitches residual_switches(int npde, int nspec, const int* ipar);

// The flow state of a boundary point or of its neighbour, as the boundary rows read it (the
// point's values of PointData).
struct EndState {
  double t = 0.0, p = 0.0;  // temperature (K), pressure (Pa)
  double u = 0.0;           // velocity u or v (m/s)
  double rho = 0.0;         // density (kg/m^3)
  double r = 0.0, s = 0.0;  // coordinate r (m) and s = r^alpha
  double m = 0.0;           // m = rho*s (rho*u*s for pipe flow, 1 for counterflow)
  double vx = 0.0, vy = 0.0, vz = 0.0;  // the variables at locs words 6 to 8
  double xm = 0.0;          // mean molar mass (kg/mol)
};
// The state of a point of the residual as the boundary rows take it.
EndState end_state(const PointData& d);

// Flow-variable rows of the outer boundary (the last grid point b, its neighbour n) into
// fbou(1..npde) at time t: pressure, velocity, density and the counterflow variables, for the flow
// configuration and the convection form of the residual's switches sw; dpsip is the last interval
// of the mass coordinate. Pipe flow with an open outer end stops with "NOT YET ALLOWED".
void tqrobo(double t, double* fbou, const EndState& b, const EndState& n, double dpsip, const ResidualSwitches& sw);

// The radial momentum of the symmetry cell is differential where the interior's is (a G unknown,
// no fixing variable).
bool symmetry_cell_momentum(const CounterflowCells& cells);
// J of the last point follows the outer velocity: its one entry of B (set by tqrlef, counted by setpar).
inline constexpr int kOuterEigenvalueEntries = 1;

// Flow-variable rows of the inner boundary (the first grid point b, its neighbour n) into
// fbou(1..npde) at time t, for the flow configuration of the residual's switches sw; stef is the
// Stefan mass flux of the inner surface. Pipe flow with an inner boundary other than a symmetry
// stops with "NOT YET ALLOWED".
void tqribo(double t, double* fbou, const EndState& b, const EndState& n, double stef, const ResidualSwitches& sw);

// What the surface boundary keeps between calls: whether the inner (0) and the outer (1) side
// has reported a wall temperature that differs from its boundary temperature.
struct SurfaceState {
  bool warned[2] = {false, false};
};
// The single state of the surface boundary.
SurfaceState& surface_state();

// Temperature (enthalpy) and species rows of one boundary point b with neighbour 1, the side
// acting as a surface of temperature kind item and species kind ispe; writes fbou, the
// surface-species residual fz (rows of the surface mechanism), the Stefan flux stef, parin words 6
// and 7 and outw1. The kinds' rows (boundary table) decide: the global surface reactions take
// tqrcre, the surface mechanism calsme with the coverages z, the wall balance tqrcrt.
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
// | 51          | sw: the residual's switches (the flow configuration)                 |
void tqrsbo(int item, int ispe, int multip, const double* wg, const double* elem, double tg, double hg, double gra,
            int nspec, int nsspec, int npdd, double t, double* fbou, int imaxb, double tb, double t1, double pb,
            double p1, double vconv, double rhob, double rho1, double rb, double r1, double sb, double s1, double mb,
            double m1, const double* wb, const double* w1, const double* xb, const double* x1, double ctotb,
            const double* cb, double xlab, double qface, const double* rhodb, const double* dtnb, double* jd,
            const double* hib, double hb, double h1, const double* z, double* fz, double& stef, double xmb, double dpsi,
            double freqi, double freqo, double faci, double faco, const ResidualSwitches& sw);

// Energy balance of a reacting wall at the boundary point b with neighbour 1: the temperature
// row ft, the heating rate of the wall (F / CWIR / r_b / 2) or, for a droplet, the balance of
// the droplet surface (parin word 2 written). Writes outw1 words 1..8 (loss, conduction,
// diffusion, reaction heat (listed only), radiation, surface species, POW, ft); for a droplet
// POW becomes 0.
//
// | args        | content                                                              |
// |-------------|----------------------------------------------------------------------|
// | 1-2         | nspec, nsspec (surface species of this side)                         |
// | 3-5         | r_b, r_1 and the block initw (not read)                              |
// | 6-9         | T_b, T_1, T_g and the sum of W_b (the last two not read)             |
// | 10-12       | species enthalpies HI_b (J/kg), conductivity of b, mixture enthalpy H_b |
// | 13-14       | coverages z, molar rates srate(nspec + nsspec) of all species (mol/(m^2 s)) |
// | 15-16       | Stefan flux stef (kg/(m^2 s)), m_b                                   |
// | 17-18       | convecting velocity (not read), heat flux of the boundary face        |
// | 19-20       | gas mass rates grate, diffusion fluxes jd towards the surface (kg/(m^2 s)) |
// | 21-22       | dpsi between b and 1, the row ft (out)                               |
// | 23          | sw: the residual's switches (the flow configuration)                 |
void tqrcrt(int nspec, int nsspec, double rb, double r1, const double* initw, double tb, double t1, double tg,
            double sumw, const double* hib, double xlab, double hb, const double* z, const double* srate,
            double stef, double mb, double vconv, double qface, const double* grate, const double* jd, double dpsi,
            double& ft, const ResidualSwitches& sw);

}  // namespace tavrun
