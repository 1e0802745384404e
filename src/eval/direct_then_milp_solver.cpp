#include <memory>
#include <string>

#include "eval/period_solver.h"

namespace {

// The direct search settles what it can, exactly and without a model file; the MILP solves the
// rest from the written model, with nothing to check its verdicts: the direct search has left
// those models open already.
class DirectThenMilpSolver : public PeriodSolver {
 public:
  DirectThenMilpSolver(const Instance& instance, ModelTexts& texts, SolverSession& session,
                       const PeriodSolverSettings& settings)
      : direct_(makeDirectSolver(instance, settings)),
        milp_(makeMilpSolver(texts, session, nullptr)) {}

  PeriodAnswer solve(const PeriodModel& model) override {
    PeriodAnswer answer = direct_->solve(model);
    return answer.decided ? answer : milp_->solve(model);
  }

  PeriodAnswer solveBelow(const PeriodModel& model, int64_t cutoff) override {
    PeriodAnswer answer = direct_->solveBelow(model, cutoff);
    return answer.decided ? answer : milp_->solve(model);
  }

  bool cutsOff() const override { return direct_->cutsOff(); }

  bool solveWithValues(const PeriodModel& model, int64_t& objective,
                       PeriodValues& values) override {
    return direct_->solveWithValues(model, objective, values);
  }

  bool lowerBound(const PeriodModel& model, int64_t& bound) override {
    return direct_->lowerBound(model, bound) || milp_->lowerBound(model, bound);
  }

  PeriodSolver* quickPart() override { return direct_.get(); }

  bool worthSolvingAhead(bool answersKept) const override {
    return direct_->worthSolvingAhead(answersKept);
  }

  std::string statsLine() const override { return direct_->statsLine(); }

 private:
  std::unique_ptr<PeriodSolver> direct_;
  std::unique_ptr<PeriodSolver> milp_;
};

}  // namespace

std::unique_ptr<PeriodSolver> makeDirectThenMilpSolver(const Instance& instance, ModelTexts& texts,
                                                       SolverSession& session,
                                                       const PeriodSolverSettings& settings) {
  return std::make_unique<DirectThenMilpSolver>(instance, texts, session, settings);
}
