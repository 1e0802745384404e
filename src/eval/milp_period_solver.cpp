#include <memory>

#include "eval/period_solver.h"
#include "eval/solve_model.h"
#include "model/model_writer.h"

namespace {

// Every model is written to its path and solved there: the design's evaluation.
class MilpPeriodSolver : public PeriodSolver {
 public:
  explicit MilpPeriodSolver(ModelTexts& texts) : texts_(texts) {}

  PeriodAnswer solve(const PeriodModel& model) override {
    PeriodAnswer answer;
    answer.outcome = solveModelFile(
        [this, &model] {
          return writePeriodModel(texts_, model.plan, model.placement, model.period,
                                  model.modelPath);
        },
        {}, model.modelPath);
    return answer;
  }

  bool readsModelFiles() const override { return true; }

 private:
  ModelTexts& texts_;
};

}  // namespace

std::unique_ptr<PeriodSolver> makeMilpSolver(ModelTexts& texts) {
  return std::make_unique<MilpPeriodSolver>(texts);
}
