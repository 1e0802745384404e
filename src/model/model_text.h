#pragma once

// The text of the models of a plan: the plan-independent constraint texts of an instance, kept
// for its plans, and the plan-dependent heads that go before them.

#include <functional>
#include <string>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"

// The plan-independent texts of one instance's models (from "SUBJECT TO" to "END"), built on
// first use and kept: every period model of a plan repeats them. The instance must outlive the
// object and stay unchanged. Not for concurrent use from several threads.
class ModelTexts {
 public:
  explicit ModelTexts(const Instance& data);
  const Instance& instance() const { return data_; }
  // periodConstraintText of the instance; empty for a period outside 0..T-1.
  const std::string& periodConstraints(int period);
  // planConstraintText of the instance.
  const std::string& planConstraints();
  // Whether planConstraints() has been built (and is held).
  bool planConstraintsHeld() const { return planConstraintsBuilt_; }
  // A buffer for the plan-dependent head of a period model, emptied by the caller: kept so that
  // the many writes of a run allocate nothing for it.
  std::string& headBuffer() { return head_; }

 private:
  const Instance& data_;
  std::vector<std::string> period_;
  std::vector<bool> periodBuilt_;
  std::string planConstraints_;
  bool planConstraintsBuilt_ = false;
  std::string head_;
};

// The rearrangement cost of the plan: transitionCost of the instance over every change of
// period (0 to 1, 1 to 2, ...); saturates at the 32-bit limits.
int rearrangementConstant(const Instance& data, const LayoutPlan& plan);

// Returns the exact text of the period-s model of the plan (the bytes writePeriodModel writes):
// "MINIMIZE" and the flow cost lines of the plan's row s, then periodConstraintText of the
// instance. Plans with the same row s have the same period-s model.
std::string periodModelText(ModelTexts& texts, const LayoutPlan& plan, int period);

// Returns the exact text of the model of the whole plan, every period in one model.
std::string planModelText(ModelTexts& texts, const LayoutPlan& plan);

// The plan-independent text of the period-s model ("SUBJECT TO" to "END") for `data`, built
// afresh; empty for a period outside 0..T-1.
std::string periodConstraintText(const Instance& data, int period);

// The plan-independent text of the model of a whole plan for `data` (from the empty line after
// the constant to "END"), built afresh.
std::string planConstraintText(const Instance& data);

// The section of a model text a line belongs to.
enum class ModelSection { none, objective, rows, binaries, generals, end };

// planConstraintText in parts that can be built independently of each other (at once on several
// threads): their texts one after the other are the whole text. The number of parts (0 without
// periods), and part `part` appended to `out`, with the section its first line belongs to (its
// heading, when it starts one, goes before it).
int planConstraintPartCount(const Instance& data);
ModelSection appendPlanConstraintPart(std::string& out, const Instance& data, int part);

// Hands the text of planConstraintText to `take` in consecutive parts, each built in `buffer`
// (emptied first and between parts) and made of whole lines but the last, so that the text of a
// large instance is never held whole; stops at the first part that `take` refuses (false).
// Returns whether every part was taken.
bool forEachPlanConstraintPart(const Instance& data, std::string& buffer,
                               const std::function<bool(const std::string&)>& take);

// Appends the plan-dependent head of the period-s model to `out`: "MINIMIZE" and the flow cost
// lines. Followed by periodConstraintText of the period it is the whole model text.
void appendPeriodObjectiveText(std::string& out, const Instance& data, const LayoutPlan& plan,
                               int period);

// Appends the plan-dependent head of the model of a whole plan to `out`: "MINIMIZE", the flow
// cost lines of all periods and the rearrangement constant line.
void appendPlanObjectiveText(std::string& out, const Instance& data, const LayoutPlan& plan);
