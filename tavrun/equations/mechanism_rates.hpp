// Species and reaction rates of the gas mechanism at one state.
#pragma once

#include <cstddef>

#include "blocks/blocks_residual.hpp"

namespace tavrun {

// Reaction rates that the rr of mechanism_rates holds: the gas reactions of the run, at least one.
std::size_t reaction_room();

// Molar species rates (dc) and reaction rates (rr) of the gas mechanism at the concentrations c
// (extended by the third bodies) and t, with the rate multipliers of the sensitivity analysis;
// the rate coefficients of t are taken from coef when given (computed there first when it has none).
void mechanism_rates(int nspec, double ctot, double* c, double t, const double* rpar, double* dc, double* rr,
                     Btemp::Entry* coef = nullptr);
// As above with the rate coefficients of t given.
void mechanism_rates(int nspec, double ctot, double* c, double t, const double* rpar, double* dc, double* rr,
                     const pub::RateCoefficients& rates);

}  // namespace tavrun
