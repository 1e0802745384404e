#pragma once

// The written period model beside the direct evaluator: its text for an instance, period and
// row, its solve by the program's MILP solver, and an exact check of a direct solution against
// every row and bound of the parsed model.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/instance.h"
#include "direct/direct_solve.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "solver/lp/lp_reader.h"
#include "solver/milp/milp_solve.h"

// The text of the period-`period` model of `row` for the instance of `texts`: the model of a
// plan with `row` in every period.
inline std::string periodModelOf(ModelTexts& texts, int period, const PlanRow& row) {
  const LayoutPlan plan(static_cast<size_t>(texts.instance().periods), row);
  return periodModelText(texts, plan, period);
}

// The row as text, its machines separated by spaces ("3 0 5 1 2 4").
inline std::string rowText(const PlanRow& row) {
  std::string text;
  for (int machine : row) text += (text.empty() ? "" : " ") + std::to_string(machine);
  return text;
}

inline LpModel parsedModel(const std::string& text) {
  LpModel model;
  std::string error;
  EXPECT_TRUE(parseLpText(text.data(), text.size(), "model.lp", model, error)) << error;
  return model;
}

// What the MILP solver gave for a model.
struct MilpAnswer {
  bool ran = false;     // the solve ran
  bool solved = false;  // it gave a checked solution
  double objective = 0.0;
  std::string warning;  // what the solve said went wrong, if anything
};

// Solves the model as the program's solver does (its own presolve; warm when a model of the
// same constraint block was solved before in `session`).
inline MilpAnswer solveWithMilp(MilpSession& session, const std::string& text) {
  const LpModel model = parsedModel(text);
  const ModelKey block =
      modelKey(text.data() + model.objectiveEnd, text.size() - model.objectiveEnd);
  const std::shared_ptr<SolveResult> result = solveLpModel(session, model, true, false, &block);
  MilpAnswer answer;
  answer.ran = result->mipoptStatus == 0;
  answer.solved = result->hasSolution;
  answer.objective = result->objective;
  answer.warning = result->warning;
  return answer;
}

// The value of a model column in a direct solution, from its name: Y(i,q), US(i), H(i),
// ZZ(i,q), Z(i,k,q,r), W(i,k,q,r) or F(i,k). Sets `known` false for any other name.
inline int64_t directValue(const DirectSolution& solution, const std::string& name, bool& known) {
  known = true;
  const size_t open = name.find('(');
  const std::string stem = name.substr(0, open);
  std::vector<int> index;
  for (size_t at = open + 1; at < name.size();) {
    char* end = nullptr;
    index.push_back(static_cast<int>(std::strtol(name.c_str() + at, &end, 10)));
    at = static_cast<size_t>(end - name.c_str()) + 1;
  }
  if (stem == "Y" && index.size() == 2) return solution.serves(index[0], index[1]);
  if (stem == "US" && index.size() == 1) return solution.inUse(index[0]);
  if (stem == "H" && index.size() == 1) return solution.workload(index[0]);
  if (stem == "ZZ" && index.size() == 2) return solution.share(index[0], index[1]);
  if (stem == "F" && index.size() == 2) return solution.flow(index[0], index[1]);
  if (stem == "Z" && index.size() == 4)
    return solution.pairServes(index[0], index[1], index[2], index[3]);
  if (stem == "W" && index.size() == 4)
    return solution.routed(index[0], index[1], index[2], index[3]);
  known = false;
  return 0;
}

// Checks the direct solution against every bound, kind and row of the model, in exact
// integer arithmetic, and its objective value against `objective`. Returns "" when all hold,
// else the first that fails.
inline std::string checkDirectSolution(const LpModel& model, const DirectSolution& solution,
                                       int64_t objective) {
  const int columns = lpColumnCount(model);
  std::vector<int64_t> value(columns);
  __int128 cost = 0;
  for (int c = 0; c < columns; ++c) {
    bool known = false;
    value[c] = directValue(solution, model.columnNames[c], known);
    const std::string& name = model.columnNames[c];
    if (!known) return "unknown column " + name;
    if (value[c] < model.lower[c] || value[c] > model.upper[c])
      return name + " = " + std::to_string(value[c]) + " is outside its bounds";
    if (model.kind[c] == 'B' && value[c] != 0 && value[c] != 1)
      return name + " = " + std::to_string(value[c]) + " is not 0 or 1";
    cost += static_cast<__int128>(static_cast<int64_t>(model.objective[c])) * value[c];
  }
  for (int row = 0; row < lpRowCount(model); ++row) {
    __int128 sum = 0;
    for (int t = model.rowStart[row]; t < model.rowStart[row + 1]; ++t)
      sum += static_cast<__int128>(static_cast<int64_t>(model.termValue[t])) *
             value[model.termColumn[t]];
    const __int128 rhs = static_cast<int64_t>(model.rhs[row]);
    const char sense = model.rowSense[row];
    const bool holds = sense == 'L' ? sum <= rhs : sense == 'G' ? sum >= rhs : sum == rhs;
    if (!holds) {
      std::string terms;
      for (int t = model.rowStart[row]; t < model.rowStart[row + 1] && t < model.rowStart[row] + 4;
           ++t)
        terms += " " + model.columnNames[model.termColumn[t]] + "=" +
                 std::to_string(value[model.termColumn[t]]);
      return "row " + std::to_string(row + 1) + " (" + sense + " " +
             std::to_string(static_cast<int64_t>(rhs)) + ") fails:" + terms;
    }
  }
  if (cost != objective)
    return "the values cost " + std::to_string(static_cast<int64_t>(cost)) + ", not " +
           std::to_string(objective);
  return "";
}
