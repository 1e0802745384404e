#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/instance.h"
#include "eval/period_solver.h"
#include "model/model_file.h"
#include "model/model_text.h"

// The evaluators a user names (`--evaluator`, "Run_settings.txt", the summary's column, the
// batch): one table of their names and what each is, and beside it (eval/evaluators.cpp) the
// period solver each makes, line for line. A new way of solving period models is its solver's
// file and a line of each.

struct EvaluatorName {
  const char* name;
  const char* what;  // for the help of --evaluator
};

// The first line is the default. The names are kept apart from the solvers so that a library
// that only writes a name (the search's "Run_settings.txt") needs no solver.
inline constexpr EvaluatorName kEvaluatorNames[] = {
    {"milp", "the models written to model.lp and solved"},
    {"direct", "their structure solved exactly, without model files"},
};

// One evaluator of the table; the default one is the first, the MILP.
class Evaluator {
 public:
  Evaluator() = default;

  // Its name in kEvaluatorNames.
  const char* name() const { return kEvaluatorNames[index_].name; }
  // A period solver of this evaluator for `instance`, whose model texts are `texts`, solving
  // its MILP models in `session` (all three must outlive it).
  std::unique_ptr<PeriodSolver> makeSolver(const Instance& instance, ModelTexts& texts,
                                           SolverSession& session,
                                           const PeriodSolverSettings& settings) const;

  // The evaluator named `name`; false, `evaluator` unchanged, for a name not in the table.
  static bool parse(const std::string& name, Evaluator& evaluator);
  // The names of the table, the default first.
  static std::vector<std::string> names();
  // The table as the help of `--evaluator` gives it: "milp (WHAT, the default) or direct (WHAT)".
  static std::string helpText();
  // The table's names as a message says that a name is none of them: "neither milp nor direct"
  // ("none of A, B or C" once there are more).
  static std::string noneOfText();
  // The evaluator that checks the cost of a plan that a result file names: exact, and without a
  // model file wherever it can; the one to name when another's models of an instance are out of
  // its reach.
  static Evaluator checking();
  // Whether this evaluator's period models of `data` are within what the program writes and
  // solves; otherwise `why` says why (see milpModelWithinReach).
  bool withinReach(const Instance& data, std::string& why) const;

  bool operator==(const Evaluator& other) const { return index_ == other.index_; }
  bool operator!=(const Evaluator& other) const { return index_ != other.index_; }

 private:
  explicit Evaluator(size_t index) : index_(index) {}
  size_t index_ = 0;  // its line of the table
};
