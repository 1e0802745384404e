#include "solver/milp/milp_solve.h"

#include "solver/milp/block_pool.h"
#include "solver/milp/cold_solve.h"
#include "solver/milp/warm_solve.h"

using milp_detail::solveAsRead;
using milp_detail::solveInBlock;
using milp_detail::solvePresolvedCold;

void MilpSession::setSettings(const SolveSettings& settings) {
  settings_ = settings;
  if (!settings_.warm) releaseKeptBlocks();
}

std::shared_ptr<SolveResult> solveLpModel(MilpSession& session, const LpModel& model, bool presolve,
                                          bool screenOutput, const ModelKey* blockKey) {
  const SolveSettings& settings = session.settings_;
  MilpCounters& counters = session.counters_;
  SolveContext context{settings, counters, screenOutput};
  bool untrustworthy = false;
  std::shared_ptr<SolveResult> result;
  if (!presolve) {
    result = solveAsRead(context, model, false, untrustworthy);
  } else if (settings.warm && blockKey) {
    result = solveInBlock(context, session.keptBlocks_, model, *blockKey, untrustworthy);
  } else {
    result = solvePresolvedCold(context, model, untrustworthy, nullptr);
  }
  if (!untrustworthy) return result;
  // GLPK takes a binary within its integrality tolerance of 0 or 1 as integral, and a big-M
  // row then lets the solution through with its other columns off by up to M times that
  // tolerance. The other way through (with the stand-in's presolve, which tightens big-M
  // rows, or without it, GLPK's presolve on) takes a different path through branch and cut;
  // its answer is used only when it too passes the check.
  ++counters.retried;
  bool againUntrustworthy = false;
  std::shared_ptr<SolveResult> again =
      presolve ? solveAsRead(context, model, true, againUntrustworthy)
               : solvePresolvedCold(context, model, againUntrustworthy, nullptr);
  return again->hasSolution ? again : result;
}
