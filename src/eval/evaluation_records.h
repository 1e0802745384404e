#pragma once

// The records a run keeps of its evaluations, as observers of the evaluation (add them with
// Evaluation::addObserver, the best-ever record first): the time log and the best-ever plan.

#include "eval/evaluation.h"
#include "eval/evaluation_observer.h"
#include "io/console.h"

// The time log: appends each evaluation's duration to "Fitness_Time.xls" ("%.2f\t\n ") and,
// once it is written, shows it on a detailed console ("\n A sinle fitness evaluation = %.3f
// seconds\n") and adds it to state.milpSeconds and state.milpSolveCount. A log that cannot be
// written ("Yazma Hatasi" and one line naming the file) sets state.timeLogFailed instead: the
// run cannot keep its record, and stops.
class TimeLog : public EvaluationObserver {
 public:
  explicit TimeLog(Console& console) : console_(console) {}
  void planCosted(const LayoutPlan& plan, int cost, double seconds,
                  EvaluationState& state) override;

 private:
  Console& console_;
};

// The best plan of the whole run: a plan that costs less than state.bestEverCost becomes
// state.bestEverPlan (the first of equal costs stays), shown on a detailed console as
// "alg_best_fitness = COST", "Alg_Best Sequence =" and its listing.
class BestEverRecord : public EvaluationObserver {
 public:
  explicit BestEverRecord(Console& console) : console_(console) {}
  void planCosted(const LayoutPlan& plan, int cost, double seconds,
                  EvaluationState& state) override;

 private:
  Console& console_;
};
