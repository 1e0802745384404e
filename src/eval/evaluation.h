#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/constants.h"
#include "data/instance.h"
#include "eval/evaluation_observer.h"
#include "eval/evaluators.h"
#include "eval/period_answers.h"
#include "eval/period_solver.h"
#include "eval/solve_model.h"
#include "model/model_text.h"
#include "plan/cost_bound.h"
#include "plan/plan.h"
#include "solver/solver.h"

// The cost of a plan: its rearrangement cost plus the truncated optimum of each period's model,
// with the counters of the run; the run's records of its evaluations (the best plan ever seen,
// the time log) are observers of it (evaluation_records.h).

// What every evaluation of a run reads and advances. The driver resets the counters per
// replication and prints them; the best-ever plan spans the whole run. The evaluation counts;
// the run's observers log the durations (TimeLog) and keep the best-ever plan (BestEverRecord).
struct EvaluationState {
  int evaluationCount = 0;
  int milpSolveCount = 0;    // evaluations whose duration was logged
  double milpSeconds = 0.0;  // their durations, added up
  int bestEverCost = kMaxCost;
  LayoutPlan bestEverPlan;  // the zero plan until the first evaluation records a best
  // Set by an evaluation whose model file could not be created or written in full: the search
  // cannot go on. Never reset by the program.
  bool modelFileFailed = false;
  // Set by the TimeLog when an evaluation's duration could not be written to the time log: the
  // run cannot keep its record, and stops. Never reset by the program.
  bool timeLogFailed = false;

  // The search cannot go on: an evaluation could not write its model file or its time log.
  bool stopped() const { return modelFileFailed || timeLogFailed; }
};

// What the search needs of the evaluation: a plan's cost with its bookkeeping, and the plans
// it is about to cost. The program's Evaluation is one; a test hands in its own.
class PlanEvaluator {
 public:
  virtual ~PlanEvaluator() = default;
  // The cost of the plan; advances `state`. Once state.stopped(), returns kMaxCost at once and
  // does nothing else.
  virtual int evaluatePlan(const LayoutPlan& plan) = 0;
  // The same for a caller that needs the cost only below `cutoff`: the cost when it is below
  // `cutoff` or below the best-ever cost; otherwise a value of at least `cutoff` and of the
  // best-ever cost, which may be below the plan's cost. Counts, logs and prints as evaluatePlan.
  // An evaluation that cannot cut its solves off gives the cost.
  virtual int evaluatePlanBelow(const LayoutPlan& plan, int cutoff) {
    (void)cutoff;
    return evaluatePlan(plan);
  }
  // Announces plans that are about to be evaluated (`plans`) and some that may be (`spare`), so
  // that their models can be solved ahead. Changes nothing that a caller can see: costs, output,
  // result files and random draws are the same with or without it.
  virtual void solvePlansAhead(const std::vector<LayoutPlan>& plans,
                               const std::vector<LayoutPlan>& spare) = 0;
  // From now on announced plans may be solved ahead by `jobs` worker processes (none for 1 or
  // less), for groups of at most `largestGroup` plans; until endSolvingAhead.
  virtual void beginSolvingAhead(int jobs, int largestGroup) = 0;
  virtual void endSolvingAhead() = 0;

  EvaluationState state;
};

// What solving the period models of one plan gave.
struct PlanCost {
  int total = kMaxCost;      // rearrangement + the period optima, at most kMaxCost; kMaxCost
                             // unless complete
  int rearrangement = 0;     // the plan's rearrangement cost
  std::vector<int> period;   // truncated optimum of each period, at most kMaxCost (0 if unsolved)
  std::vector<bool> solved;  // the period's model gave an objective value
  bool complete = false;     // every period gave one
  bool modelNotWritten = false;  // a period's model file could not be written
  // Of a cost below a cutoff: the plan costs at least `total`, which is no cost; the unsolved
  // periods are those whose models were left at a bound.
  bool atLeast = false;
};

// What evaluations below a cutoff did: how many there were, how many gave the plan's cost, and
// how many proved it at or above the cutoff, by the cheap bounds of its unsolved periods alone
// or with solves stopped at a cutoff.
struct LazyCounts {
  long long candidates = 0;
  long long exact = 0;
  long long rejectedOnCheapBound = 0;
  long long rejectedOnCutoff = 0;
};

// How an evaluation is made.
struct EvaluationSettings {
  // true: a period whose cost was found before is answered by its period and row, without a
  // model (the result cache of the evaluation's solver session stays on too); false: every
  // evaluation writes and solves every period's model (the session's cache off).
  bool cache = true;
  // With the cache on: false keeps the literal sequence anyway (every period's model written
  // and read, the solver answering those it solved before), as for one plan's cost: "model.lp"
  // is left holding its last period's model.
  bool answerByKey = true;
  // Where the period models are written and read ("model.lp" in the working folder).
  std::string modelPath = kModelFileName;
  // true: in a temporary folder of the evaluation's own instead (under TMPDIR, removed with the
  // evaluation), so that nothing is written in the working folder.
  bool scratchModels = false;
  Evaluator evaluator{};  // what solves the period models
  // The solver session the evaluation solves its models in, its result cache set as `cache`
  // says; nullptr: a session of the evaluation's own, on the program's solver.
  SolverSession* solver = nullptr;
  // When 0 or more, every worker that solves ahead ends itself (exit status 3) when it is handed
  // its model number workerTaskLimit + 1, as a worker that dies mid-run; -1: never.
  long workerTaskLimit = -1;
};

// What the MILP's model of one period takes: about 215 x N^2 x P^2 bytes of "model.lp" (its
// Z and W terms; `mlayout model` at N = P = 8 to 24 writes 0.73 to 72 MB), and about six times
// that in memory while the solver reads and solves it (0.46 GB at 24 x 24, 2.9 GB at 40 x 40).
struct MilpModelSize {
  double fileBytes = 0;    // one period's model
  double memoryBytes = 0;  // to read and solve it
};
MilpModelSize milpModelSize(int machines, int products);

// The most bytes of one period's model the program writes and solves: 28 x 28 and beyond are
// refused (24 x 24 writes 72 MB, 27 x 27 117 MB), 40 x 40 would write about 550 MB.
constexpr double kMostMilpModelBytes = 128e6;

// Whether the MILP's period models of `data` are within what the program writes and solves;
// otherwise `why` says so, with the sizes and the figures: "the MILP's model of one period of
// 40 machines x 40 products is about 550 MB of model.lp (at most 128 MB) and 3.3 GB of memory
// to solve".
bool milpModelWithinReach(const Instance& data, std::string& why);

class SolveAhead;
struct AheadCounts;
class StandInSession;

// The evaluation of the plans of one instance: every period model solved by the period solver of
// settings.evaluator (the MILP's written to "model.lp"), models solved ahead by worker processes
// when asked.
class Evaluation : public PlanEvaluator {
 public:
  explicit Evaluation(const Instance& instance, EvaluationSettings settings = {});
  ~Evaluation() override;
  Evaluation(const Evaluation&) = delete;
  Evaluation& operator=(const Evaluation&) = delete;

  const Instance& instance() const { return instance_; }
  const EvaluationSettings& settings() const { return settings_; }
  // The solver session of the evaluation's models; a whole-plan solve of the run uses it too.
  SolverSession& solver() const { return *solver_; }
  ModelTexts& modelTexts() { return texts_; }
  // What solves its period models, as settings().evaluator makes it.
  const PeriodSolver& periodSolver() const { return *periodSolver_; }

  // Periods answered by their period and row, without a model; answers of worker processes
  // taken in (by period and row, or for the solver by their bytes).
  long long periodsAnswered() const { return periodsAnswered_; }
  long long answersAhead() const;
  // What the workers did so far.
  const AheadCounts& aheadCounts() const;
  // The evaluations below a cutoff so far.
  const LazyCounts& lazyCounts() const { return lazy_; }

  // Solves the period models of the plan ("model.lp" is left holding the last period), counts
  // it and tells the observers of the plan, its cost and the seconds it took. A period without
  // an objective value makes the cost kMaxCost. A plan whose own cost bound (plan/cost_bound.h)
  // passes kMaxCost, as a row that repeats machines can give, is solved no further: it costs
  // kMaxCost as a plan without solution, without a message. A model file that cannot be
  // written ends the evaluation at that period, its writer's message the only one:
  // state.modelFileFailed is set and kMaxCost returned, no observer told. An observer that stops
  // the run (the TimeLog's state.timeLogFailed) leaves the cost returned all the same.
  int evaluatePlan(const LayoutPlan& plan) override;

  // From now on `observer` is told of every plan evaluatePlan costs, after the observers added
  // before it. It must outlive the evaluations.
  void addObserver(EvaluationObserver& observer);

  // evaluatePlan, the periods solved only as far as `cutoff` needs where the period solver cuts
  // its solves off (PeriodSolver::cutsOff) and the plan's cost is not known at once: when the
  // known periods and the unsolved periods' lower bounds (the cheap bound, a bound proven
  // before) reach the cutoff, no model is solved; otherwise each unsolved period is solved with
  // a share of the slack as its cutoff, in proportion to how far its last optimum lay above its
  // bound, until the cost is known or the bounds reach the cutoff.
  int evaluatePlanBelow(const LayoutPlan& plan, int cutoff) override;

  // Writes and solves the period models of `plan` and returns their costs. For a period
  // without an objective value prints one line on standard error naming the period and the
  // reason; a note of the solver's on an answer (a MILP verdict of no solution that the direct
  // search overturned) is told there too, once a period in this evaluation. A plan whose own
  // cost bound passes kMaxCost is not solved: one line on standard error gives the bound, and
  // the cost is incomplete, every period unsolved. Touches no counter, best-ever state or time
  // log.
  PlanCost costPlan(const LayoutPlan& plan);

  // From now on groups are solved by `jobs` worker processes (none for 1 or less), at most as
  // many as the models of `largestGroup` plans; they start with the first group that has a
  // model to solve. A stop signal ends the process at once, the workers and their folders with
  // it.
  void beginSolvingAhead(int jobs, int largestGroup) override;

  // Ends the workers and removes their folders; groups announced later are not solved ahead.
  void endSolvingAhead() override;

  // Has the period models of `plans` that the solver cannot answer yet solved by the workers
  // (the same model once, or once per evaluation when the result cache is off) and waits for
  // them. `spare`: plans that may be evaluated after these, whose models (with the result cache
  // on) go to the workers that are free meanwhile; they are not waited for, and their answers
  // are taken in when they come, at a later group at the latest. Does nothing without workers
  // or once state.stopped(). Draws no random number and prints nothing, but for one
  // line on standard error for a worker that was lost (its model is then solved by the
  // evaluation as usual) or for workers that could not go on (from then on every model is
  // solved in this process).
  void solvePlansAhead(const std::vector<LayoutPlan>& plans,
                       const std::vector<LayoutPlan>& spare) override;

 private:
  PlanCost costPeriods(const LayoutPlan& plan, bool stopWhenNotWritten);
  // costPeriods(plan, true) for a cost needed only below `cutoff`.
  PlanCost costBelow(const LayoutPlan& plan, int64_t cutoff);
  // Takes in the answer of a solve of period `period` whose key is `key`; false when it gave no
  // cost (the plan is then costed in full, with its messages).
  bool takeAnswer(const PeriodAnswer& answer, int period, const std::string& key, int& cost);
  // Periods are answered by their period and row.
  bool keyed() const { return settings_.cache && settings_.answerByKey; }

  const Instance& instance_;
  EvaluationSettings settings_;
  ModelTexts texts_;
  std::unique_ptr<StandInSession> ownSolver_;  // without settings.solver
  SolverSession* solver_;
  std::string scratchFolder_;  // with settings_.scratchModels, once made
  PeriodAnswers answers_;      // with the cache on
  std::unique_ptr<PeriodSolver> periodSolver_;
  std::vector<bool> noteTold_;  // per period: a note of the solver's was told
  bool modelWritten_ = false;   // a model file was written once
  // Every plan of the instance, rows that repeat machines included, has a cost bound within
  // kMaxCost: no plan's own bound needs to be looked at.
  bool everyPlanFits_ = false;
  PlanCostBound dataBound_;  // the parts of a plan's bound that depend on the data alone
  long long periodsAnswered_ = 0;
  std::unique_ptr<SolveAhead> ahead_;
  std::vector<EvaluationObserver*> observers_;
  // While an evaluation below a cutoff is made: its cutoff; none otherwise.
  int64_t cutoff_ = kNoCutoff;
  std::vector<int64_t> lastOptimum_;  // per period, the last cost solved (-1: none yet)
  LazyCounts lazy_;
};

// How one plan is costed apart from a search (`mlayout cost`, a plan a result file names): every
// period's model written and read, the solver answering those it solved before, "model.lp" left
// holding the last period's; `evaluator` solves them.
EvaluationSettings onePlanSettings(Evaluator evaluator);

// The cost of `plan` by Evaluator::checking(), with nothing written in the working folder: a
// model it leaves to the MILP is written in a temporary folder. For checking a plan that a
// result file names.
PlanCost checkedPlanCost(const Instance& instance, const LayoutPlan& plan);
