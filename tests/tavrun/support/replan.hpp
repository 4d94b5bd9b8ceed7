// The plan of the run rebuilt from the option words as a test sets them.
#pragma once

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "start/run_plan.hpp"

namespace plan_testing {

inline void replan() { tavrun::run_plan() = tavrun::plan_run(tavrun::binfo, tavrun::boco, tavrun::bint, tavrun::bgrid); }

}  // namespace plan_testing
