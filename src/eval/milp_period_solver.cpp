/*
 * Solves a period model with the MILP and settles the verdicts of no solution that large numbers
 * make unreliable. An optimum, or a solve that did not run, goes back untouched; otherwise
 * milpNoSolutionInDoubt decides whether the check solver is asked. Its optimum replaces the MILP's
 * verdict in the same answer, while its own "no solution" leaves that verdict as it was. Two
 * counters kept across solves feed the statistics line.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "eval/milp_doubt.h"
#include "eval/period_solver.h"
#include "eval/solve_model.h"
#include "model/model_file.h"
#include "model/model_text.h"

namespace {

// Every model is written to its path and solved there: the design's evaluation. A verdict of no
// solution that GLPK's tolerances leave in doubt goes to the check solver, when there is one.
class MilpPeriodSolver : public PeriodSolver {
 public:
  MilpPeriodSolver(ModelTexts& texts, SolverSession& session, std::unique_ptr<PeriodSolver> check)
      : texts_(texts), session_(session), check_(std::move(check)) {}

  PeriodAnswer solve(const PeriodModel& model) override {
    PeriodAnswer answer;
    answer.outcome = solveModelFile(
        session_,
        [this, &model] {
          return writePeriodModel(texts_, model.plan, model.period, model.modelPath);
        },
        {}, model.modelPath);
    // A reference, so the changes below reach the returned answer.
    SolveOutcome& outcome = answer.outcome;
    // Two demands of 600000 are enough for doubt: their sum, 1200000, exceeds 1000000.
    if (outcome.found || outcome.run != SolveRun::ran ||
        !milpNoSolutionInDoubt(texts_.instance(), model.period))
      return answer;
    PeriodAnswer checked;
    // PeriodAnswer starts as decided, so without this a missing check solver would pass for a
    // confirmed "no solution".
    checked.decided = false;
    if (check_) checked = check_->solve(model);
    if (!checked.decided) {
      outcome.message +=
          " (unproven: the model has numbers above 1e6, where the MILP's tolerances are worth "
          "whole units, and the direct evaluator did not settle it)";
      return answer;
    }
    // Counts confirmed and overturned verdicts alike, so overturned_ never exceeds checked_.
    ++checked_;
    if (!checked.outcome.found) return answer;
    ++overturned_;
    outcome.found = true;
    outcome.objective = checked.outcome.objective;
    outcome.message.clear();
    char note[256];
    std::snprintf(note, sizeof note,
                  "period %d: the MILP found no solution, which its tolerances leave unproven "
                  "with numbers above 1e6; the direct evaluator's exact optimum %d is taken",
                  model.period, truncateObjective(outcome.objective));
    // A worker process sends no cost for an answer with a note, so the evaluation solves that
    // model itself and can tell it.
    answer.note = note;
    return answer;
  }

  bool readsModelFiles() const override { return true; }

  std::string statsLine() const override {
    if (checked_ == 0) return std::string();
    char line[160];
    std::snprintf(line, sizeof line,
                  "direct stats: MILP verdicts of no solution checked %lld overturned %lld",
                  checked_, overturned_);
    return line;
  }

 private:
  ModelTexts& texts_;
  SolverSession& session_;
  std::unique_ptr<PeriodSolver> check_;
  long long checked_ = 0;     // verdicts in doubt that the check solver decided
  long long overturned_ = 0;  // of them, those whose model has a solution
};

}  // namespace

std::unique_ptr<PeriodSolver> makeMilpSolver(ModelTexts& texts, SolverSession& session,
                                             std::unique_ptr<PeriodSolver> check) {
  return std::make_unique<MilpPeriodSolver>(texts, session, std::move(check));
}
