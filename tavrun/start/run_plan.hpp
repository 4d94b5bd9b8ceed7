// The builder of the plan of the run (blocks/run_plan.hpp).
#pragma once

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"

namespace tavrun {

// The plan that the option array INFO (as tqropt builds it), the boundary values, the integration
// conditions and the grid's words (the asked grid error) give.
RunPlan plan_run(const Binfo& info, const Boco& ends, const Bint& conditions, const Bgrid& grid);

// The cell kinds of the ends of a counterflow from the option words and the outer velocity given
// (v_outer 1 with a velocity of 0 makes the outer end a wall).
CounterflowCells counterflow_cells(const Binfo& info, double outer_velocity);

}  // namespace tavrun
