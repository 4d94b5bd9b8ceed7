// The three-point window of the gas-phase residual, shared by its sweep and its rows.
#pragma once

#include <array>
#include <vector>

#include "blocks/blocks_residual.hpp"

namespace tavrun {

// Switches of one residual call, taken from the run's plan, the layout and the integrator
// parameters (residual_switches) once per call, named as the plan names them.
struct ResidualSwitches {
  int flow = 0;                       // flow configuration (pub::flow)
  bool momentum = false;              // a momentum equation (FlowPlan::momentum)
  bool compressible = false;          // the Navier-Stokes flow
  bool free_flame = false;            // the free flat flame
  bool stretched = false;             // the counterflow or the rotating plate
  bool rotating_plate = false;        // the counterflow against a rotating plate
  bool pipe = false;                  // the pipe flow
  bool droplet = false;               // the gas around a droplet
  bool held_point = false;            // a fixing variable holds a point (free flame; counterflow fixed off the first point)
  bool cyclic = false;                // cyclic boundary conditions
  bool enthalpy = false;              // the enthalpy the unknown in place of T
  bool internal_energy = false;       // the internal-energy equation
  bool artificial_source = false;     // an artificial energy source
  bool photochemical_source = false;  // a photochemical source
  bool uniform_temperature = false;   // a uniform, fixed temperature
  bool reduced = false;               // reduced chemistry with fewer unknowns than species
  bool mechanism_data = false;        // an analysis pass writes the mechanism data
  bool through_flow = false;          // gas flows through the domain (a stretched flow or an inner inflow)
  bool fitted = false;  // convection terms exponentially fitted instead of upwind (Convect 1 or 2
                        // and no upwind solve asked for by the integrator parameters)
  bool faces = false;   // fitted, and the counterflow's momentum row balanced face by face (Convect 2)
  int bath = -1;        // fitted: the species (from 0) whose weights carry the sum of the fractions (-1: none)
  int source = 0;       // the Source word (ResidualPlan::source)
  int t_inner = 0, w_inner = 0, t_outer = 0, w_outer = 0;  // the boundary conditions (ResidualPlan)
  int energy_analysis = 0;  // the energy analysis's mode, negated for the local analyses of a stored profile
  int alpha = 0;            // geometry exponent
};

// One face of the window: the gradient vector dy/dr (NPDE), the species diffusion fluxes, the
// heat flux q and its conductive part qc.
struct FaceData {
  std::vector<double> g, jk;
  double q = 0.0, qc = 0.0;
};

// The window at position l: points l-1, l, l+1 in slots 0, 1, 2 (offsets -1, 0, +1) with
// their state columns, faces l-1/2 and l+1/2 in slots 0 and 1, and the spacings.
struct Window {
  std::array<PointData*, 3> pt{};
  std::array<const double*, 3> y{};
  std::array<FaceData, 2> face;
  double dpsim = 0.0, dpsip = 0.0, dpsih = 0.0;
};

// Everything the rows of one interior point read and write.
struct RowContext {
  const ResidualSwitches* sw = nullptr;
  Window* win = nullptr;
  int npde = 0, nspec = 0, ngrid = 0, npdeg = 0;
  int l = 0;                            // grid point of the rows
  double* f = nullptr;                  // residual column of point l
  const FaceData* fm = nullptr;         // face l-1/2
  const FaceData* fp = nullptr;         // face l+1/2
  std::vector<double>* dk = nullptr;    // species diffusion terms D_k
  std::vector<double>* ck = nullptr;    // species convection terms C_k
  std::vector<double>* wdot = nullptr;  // species right-hand sides
  std::vector<double>* transport = nullptr;  // reduced chemistry: transport terms of the point
};

// Face l+1/2 between window slots 1 and 2 with spacing h: gradients and fluxes into `out`.
// gk is scratch of 3*NSPEC values. structured: the point data are those of detailed chemistry,
// whose sensitivity and diffusion matrices have closed forms that the products use.
void face_fluxes(const PointData& a, const PointData& b, const double* ya, const double* yb, double h, int npde,
                 int nspec, FaceData& out, std::vector<double>& gk, bool structured);

// The rows of interior point ctx.l in the order the later rows rely on.
void interior_rows(RowContext& ctx);

}  // namespace tavrun
