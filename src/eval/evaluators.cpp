/*
 * Turns the choice of what solves the period models into a row index, and looks up by that index
 * the solver factory, the size limit and the texts for the command line. The name table and the
 * two tables here are parallel: a row means the same evaluator in all of them. An Evaluator holds
 * just the index, so parsing a name picks the row and the later calls read it.
 */
#include "eval/evaluators.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "eval/evaluation.h"
#include "eval/period_solver.h"

namespace {

using MakeSolver = std::unique_ptr<PeriodSolver> (*)(const Instance& instance, ModelTexts& texts,
                                                     SolverSession& session,
                                                     const PeriodSolverSettings& settings);

// The MILP, its doubtful verdicts of no solution decided by the direct search.
std::unique_ptr<PeriodSolver> makeMilp(const Instance& instance, ModelTexts& texts,
                                       SolverSession& session,
                                       const PeriodSolverSettings& settings) {
  // The settings reach only the direct solver, which is handed on to the MILP solver as its
  // fallback.
  return makeMilpSolver(texts, session, makeDirectSolver(instance, settings));
}

// The solver of each line of kEvaluatorNames, in its order.
const MakeSolver kEvaluatorSolvers[] = {
    makeMilp,                  // milp
    makeDirectThenMilpSolver,  // direct
};
// The limit of each line's models, in the same order: nullptr for none.
using WithinReach = bool (*)(const Instance& data, std::string& why);
const WithinReach kEvaluatorReach[] = {
    milpModelWithinReach,  // milp
    nullptr,               // direct
};
constexpr size_t kEvaluatorCount = std::size(kEvaluatorNames);
// The asserts compare lengths, not order: two swapped rows would still compile and pair a name
// with another evaluator's solver or limit.
static_assert(std::size(kEvaluatorSolvers) == kEvaluatorCount,
              "every evaluator named has its solver");
static_assert(std::size(kEvaluatorReach) == kEvaluatorCount, "every evaluator named has its reach");

// The line of the evaluator that checks a result file's plan.
constexpr size_t kCheckingEvaluator = 1;

}  // namespace

std::unique_ptr<PeriodSolver> Evaluator::makeSolver(const Instance& instance, ModelTexts& texts,
                                                    SolverSession& session,
                                                    const PeriodSolverSettings& settings) const {
  return kEvaluatorSolvers[index_](instance, texts, session, settings);
}

bool Evaluator::withinReach(const Instance& data, std::string& why) const {
  // A row without a limit accepts any instance and leaves `why` untouched.
  return kEvaluatorReach[index_] == nullptr || kEvaluatorReach[index_](data, why);
}

// The match is exact, case included; on false `evaluator` keeps its former value.
bool Evaluator::parse(const std::string& name, Evaluator& evaluator) {
  for (size_t index = 0; index < kEvaluatorCount; ++index) {
    if (name != kEvaluatorNames[index].name) continue;
    evaluator = Evaluator(index);
    return true;
  }
  return false;
}

std::vector<std::string> Evaluator::names() {
  std::vector<std::string> names;
  for (const EvaluatorName& line : kEvaluatorNames) names.push_back(line.name);
  return names;
}

std::string Evaluator::helpText() {
  std::string text;
  for (size_t index = 0; index < kEvaluatorCount; ++index) {
    // The last name is joined by " or ", earlier ones by commas: three rows read "a (..., the
    // default), b (...) or c (...)".
    if (index > 0) text += index + 1 == kEvaluatorCount ? " or " : ", ";
    text += std::string(kEvaluatorNames[index].name) + " (" + kEvaluatorNames[index].what;
    text += index == 0 ? ", the default)" : ")";
  }
  return text;
}

std::string Evaluator::noneOfText() {
  std::string text = kEvaluatorCount == 2 ? "neither " : "none of ";
  for (size_t index = 0; index < kEvaluatorCount; ++index) {
    if (index > 0)
      text += index + 1 < kEvaluatorCount ? ", " : kEvaluatorCount == 2 ? " nor " : " or ";
    text += kEvaluatorNames[index].name;
  }
  return text;
}

// Tied to the row's position, so a row inserted before it changes which evaluator checks plans.
Evaluator Evaluator::checking() { return Evaluator(kCheckingEvaluator); }
