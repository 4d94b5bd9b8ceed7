// Data blocks of the gas-phase residual and of the boundary equations: the per-point property
// cache, the reconstructed full state, the fixing value, the boundary start values and the
// small switches. One instance each.
#pragma once

#include <vector>

#include "blocks/blocks.hpp"
#include "physchem/rates.hpp"
#include "physchem/transport.hpp"

namespace tavrun {

// Quantities of one gas grid point as the gas-phase residual keeps them in its three-point
// window and in its cache, in SI units (alpha the geometry exponent, locs word 14):
//   r, ril        coordinate r (m) and s = r^alpha (m^alpha)
//   p, t, u, rho  pressure (Pa), temperature (K), velocity u or v (m/s; 0 without one), density
//                 (kg/m^3)
//   vx, vy, vz    the variables at locs words 6 to 8: rho*v (units beside Locs) or the pressure
//                 eigenvalue J (Pa/m^2); the radial velocity gradient G (1/s); the tangential
//                 velocity vt (m/s)
//   xmmm, ctot    mean molar mass (kg/mol), total concentration (mol/m^3)
//   xla, vis      conductivity (W/(m K)), viscosity (kg/(m s))
//   htot, cp      mixture enthalpy (J/kg), heat capacity (J/(kg K))
//   dee           conductive coefficient of the heat flux, sum h_k*DT_k - lambda (W/(m K))
//   dep           0 (returned by the transport routines, not used)
//   soterm        power density of the artificial source (W/m^3)
//   trcl          m = rho*s (kg m^(alpha-3)); rho*u*s for pipe flow, 1 for counterflow
//   trtl, cf      transport velocity and convecting velocity (m/s)
//   iex           the species of the largest mass fraction (from 1)
// Vectors of NSPEC values unless said:
//   w, x          mass and mole fractions
//   c             concentrations (mol/m^3; NSPEC + third bodies + 1 values)
//   ddf           rho times the scaled diffusion coefficients, rho*D_k*M_k/M (kg/(m s))
//   dtf, dt       -DT and the thermal-diffusion coefficients DT (kg/(m s K))
//   hi, cpi       species enthalpies (J/kg) and heat capacities (J/(kg K))
//   rate          mass production rates (kg/(m^3 s))
//   dm            diffusion matrix (NSPEC x NSPEC, kg/(m s)): the diffusion mass flux of species
//                 k (kg/(m^2 s)) is dm times the mole-fraction gradient plus dt times the
//                 temperature gradient; formed by reduced points only (detailed chemistry takes
//                 its closed form from ddf and w)
//   v1            spare species vector (0)
//   qw            heat-flux coefficients of the mole-fraction gradients, dm^T*hi (W/m); formed
//                 by reduced points only, as dm
//   dxdy, dtdy    dX/dy (NSPEC x NPDE) and dT/dy (NPDE), per unit of each variable of the point
//   rred, proj    with reduced chemistry: the source terms of the reduced coordinates per volume
//                 and their projection matrix (NSR x (NSPEC + 2)), in the units of the table
struct PointData {
  double r = 0.0, ril = 0.0, p = 0.0, t = 0.0, u = 0.0, rho = 0.0, vx = 0.0, vy = 0.0, vz = 0.0;
  double xmmm = 0.0, ctot = 0.0, xla = 0.0, vis = 0.0, htot = 0.0, cp = 0.0, dee = 0.0, dep = 0.0;
  double soterm = 0.0, trcl = 0.0, trtl = 0.0, cf = 0.0;
  int iex = 1;
  std::vector<double> w, x, c, ddf, dtf, hi, cpi, rate, dm, dt, v1, qw, dxdy, dtdy, rred, proj;
  // Weights of the exponentially fitted convection terms of the point (species, then heat;
  // dimensionless) for the spacings fit_hm, fit_hp of the mass coordinate (units beside
  // Mesh::kPsi); valid until the point's properties are computed anew.
  std::vector<double> fitw;
  double fit_hm = 0.0, fit_hp = 0.0;
  bool fit_valid = false;
  // Sizes the vectors for nspec species, npde variables and nc concentrations; the matrices and
  // values only reduced chemistry forms (dm, qw, dxdy, rred, proj) stay empty unless `reduced`.
  void resize(int nspec, int npde, int nc, bool reduced = true);
  // Exchanges the contents with another point (no copying of the vectors).
  void swap(PointData& o) noexcept;
};

// Property cache of the gas-phase residual: entry l + 1 holds the point of window position l
// as computed by the last evaluation with IFCN = 0 (NGRID + 1 entries, so that the cyclic wrap
// has its entry). Sized for a run's NSPEC and NPDE; it grows with the grid.
struct Bsave {
  std::vector<PointData> entry;
  int nspec = -1, npde = -1, nc = -1;
  bool reduced = true;
  PointData& operator()(int i) { return entry[static_cast<std::size_t>(i - 1)]; }
  // Makes room for the given counts and at least `entries` points (the reduced-chemistry values
  // as PointData::resize); the contents are kept when the counts do not change.
  void size(int nspec_, int npde_, int nc_, int entries, bool reduced_ = true);
};

// Point properties that depend on temperature and pressure alone: the rate coefficients and the
// species transport values, per (T, p) evaluated since the table was last emptied. A point
// evaluated again at the same T and p (the difference quotients of every other variable) takes
// them from here: the same numbers as computed afresh.
struct Btemp {
  struct Entry {
    double t = 0.0, p = 0.0;
    bool has_rates = false, has_fits = false;
    pub::RateCoefficients rates;
    pub::TransportFits fits;
  };
  // Entries before the table is emptied: two per grid point (a Jacobian's base state and its
  // temperature columns), for at least MNGRI points.
  static constexpr int kMinSlots = 2 * (MNGRI + 1);
  int slots = kMinSlots;
  // Positions of the open-addressed index: a power of two, at least twice the entries.
  int position_bits = 11;
  std::vector<Entry> entry;  // room for the slots, so entries never move; kept when the table is emptied
  std::vector<int> index;    // entry number + 1 at the position of its (T, p), 0 where free
  int used = 0;
  // Room for a grid of ngrid points: more slots (and an empty table) when it has grown beyond them.
  void room(int ngrid);
  // The entry of (t, p); a new one (nothing filled) when (t, p) has none.
  Entry& at(double t, double p);
  // The entry of (t, p), or none; the table is not changed.
  const Entry* find(double t, double p) const;

 private:
  // Position of the index that holds (t, p), or the free one where it would go.
  std::size_t probe(double t, double p) const;
};

// The temperature tables of the worker threads that evaluate points beside the calling thread
// (which keeps btemp): one each, so that no table is written by two threads.
struct Bwtemp {
  std::vector<Btemp> table;
  // Those of the threads that evaluate the difference quotients of a Jacobian side by side.
  std::vector<Btemp> quotient;
};

// The table of the thread that evaluates: btemp, or a worker's own (set by the worker).
inline thread_local Btemp* tls_point_table = nullptr;
// Tables a thread evaluating beside others may read but never writes, for (T, p) its own table
// does not hold: the tables of the ordinary evaluations, which no thread writes meanwhile.
inline thread_local const std::vector<const Btemp*>* tls_read_tables = nullptr;

// false: every evaluation computes its temperature values afresh (the flame benchmark's
// comparison; not reset with the blocks).
inline bool keep_temperature_table = true;

// Value of the fixing variable at the fixing point, and the switch that imposes it (1).
struct Bbgg {
  double vfix = 0.0;
  int impose = 0;
};

// The blocks every evaluation of the residual writes: the mesh arrays and the surface fluxes of
// parin. A thread that evaluates beside others has its own copies (tls_residual_out).
struct ResidualOut {
  Mesh mesh;
  Parin parin;
};
inline thread_local ResidualOut* tls_residual_out = nullptr;
inline Mesh& residual_mesh() { return tls_residual_out != nullptr ? tls_residual_out->mesh : mesh; }
inline Parin& residual_parin() { return tls_residual_out != nullptr ? tls_residual_out->parin : parin; }

// True on a thread that evaluates difference quotients beside others: the evaluation then keeps
// to the calling thread and leaves the shared state as it found it.
inline thread_local bool quotients_apart = false;

// True while an ordinary evaluation's marks say which variables moved since the last ordinary
// evaluation (a Newton iterate that moves only some unknowns): a point whose position or
// velocities alone moved keeps that evaluation's properties.
inline thread_local bool ordinary_marks_moved = false;

extern Bsave bsave;
extern Btemp btemp;
extern Bwtemp bwtemp;
// The temperature table of the calling thread.
inline Btemp& point_table() { return tls_point_table != nullptr ? *tls_point_table : btemp; }
extern std::vector<double> bsred;  // full gas-block state from a reduced state, NPDD per point
extern Bbgg bbgg;
extern Words<double, 2 * MNPDE> bbova;  // integration state at the first (1..) and last (209..) point
extern Words<int, 1> binfev;            // 1 while the surface eigen-analysis runs
extern Words<int, 1> bnman;             // copy of IPAR(9)
extern Words<double, 1> brelax;         // factor of the relaxed boundary rows

}  // namespace tavrun
