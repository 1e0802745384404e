#pragma once

#include <memory>

#include "solver/lp/lp_model.h"
#include "solver/lp/model_key.h"
#include "solver/milp/block_pool.h"
#include "solver/milp/solve_result.h"
#include "solver/milp/solve_settings.h"

// Warm solves: a model of a constraint block seen before, from what its earlier models left
// (internal to src/solver/milp).

namespace milp_detail {

// A model with its block: warm when the block was seen before, else (and when a warm solve
// gives up) cold; every solution found joins the block's pool.
// `key` identifies the model's text after its objective; `untrustworthy` tells whether the cold
// solve's answer broke the check beyond repair.
std::shared_ptr<SolveResult> solveInBlock(SolveContext& context, BlockPool& pool,
                                          const LpModel& model, const ModelKey& key,
                                          bool& untrustworthy);

}  // namespace milp_detail
