// The builder of the plan of the run (blocks/run_plan.hpp).
#pragma once

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"

namespace tavrun {

// The plan that the option array INFO (as tqropt builds it), the integration conditions and the
// grid's words (the asked grid error) give.
RunPlan plan_run(const Binfo& info, const Bint& conditions, const Bgrid& grid);

}  // namespace tavrun
