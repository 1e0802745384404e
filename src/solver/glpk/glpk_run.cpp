#include "solver/glpk/glpk_run.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <glpk.h>

#include "solver/glpk/kept_problem.h"

namespace {

// The simplex gets this many iterations per row and column of the problem, and at least
// kMinSimplexIterations. An LP relaxation takes well under one per row and column, and one
// solved again from a kept basis far fewer; with coefficients near 2^31 the primal simplex can
// stall at the edge of its feasibility tolerance and never end, and the limit ends it instead.
constexpr int kSimplexIterationsPerLine = 20;
constexpr int kMinSimplexIterations = 10000;
// A bound by weak duality this much (relative) below the LP's own objective is made exact.
constexpr double kBoundSlack = 1e-9;

// A model in the arrays GLPK takes: 1-based matrix triplets without zeros, integer bounds
// rounded inwards, binaries within [0, 1]. GLPK wants at least one row and one column: an
// unused free row and a column fixed at 0 change nothing.
struct GlpkArrays {
  int rows = 0;
  int columns = 0;
  std::vector<int> rowType;
  std::vector<double> rowLower;
  std::vector<double> rowUpper;
  std::vector<int> columnType;
  std::vector<double> columnLower;
  std::vector<double> columnUpper;
  std::vector<char> columnInteger;
  std::vector<int> ia{0};
  std::vector<int> ja{0};
  std::vector<double> ar{0.0};
};

// Fills `a` from `model`. Returns false when a column's bounds admit no value.
bool buildArrays(const LpModel& model, GlpkArrays& a) {
  int rows = lpRowCount(model);
  int columns = lpColumnCount(model);
  a.columns = columns > 0 ? columns : 1;
  a.rows = rows > 0 ? rows : 1;
  a.columnType.assign(a.columns, GLP_FX);
  a.columnLower.assign(a.columns, 0.0);
  a.columnUpper.assign(a.columns, 0.0);
  a.columnInteger.assign(a.columns, 0);
  for (int j = 0; j < columns; ++j) {
    double lower = model.lower[j];
    double upper = model.upper[j];
    if (model.kind[j] != 'C') {
      if (model.kind[j] == 'B') {
        lower = std::fmax(lower, 0.0);
        upper = std::fmin(upper, 1.0);
      }
      if (std::isfinite(lower)) lower = std::ceil(lower - 1e-9);
      if (std::isfinite(upper)) upper = std::floor(upper + 1e-9);
      a.columnInteger[j] = 1;
    }
    if (lower > upper) return false;
    bool hasLower = std::isfinite(lower);
    bool hasUpper = std::isfinite(upper);
    a.columnType[j] = hasLower && hasUpper ? (lower == upper ? GLP_FX : GLP_DB)
                      : hasLower           ? GLP_LO
                      : hasUpper           ? GLP_UP
                                           : GLP_FR;
    a.columnLower[j] = hasLower ? lower : 0.0;
    a.columnUpper[j] = hasUpper ? upper : 0.0;
  }
  a.rowType.assign(a.rows, GLP_FR);
  a.rowLower.assign(a.rows, 0.0);
  a.rowUpper.assign(a.rows, 0.0);
  for (int i = 0; i < rows; ++i) {
    double rhs = model.rhs[i];
    char sense = model.rowSense[i];
    a.rowType[i] = sense == 'L' ? GLP_UP : sense == 'G' ? GLP_LO : GLP_FX;
    a.rowLower[i] = sense == 'L' ? 0.0 : rhs;
    a.rowUpper[i] = sense == 'G' ? 0.0 : rhs;
  }
  a.ia.reserve(model.termColumn.size() + 1);
  a.ja.reserve(model.termColumn.size() + 1);
  a.ar.reserve(model.termColumn.size() + 1);
  for (int i = 0; i < rows; ++i) {
    for (int t = model.rowStart[i]; t < model.rowStart[i + 1]; ++t) {
      if (model.termValue[t] == 0.0) continue;
      a.ia.push_back(i + 1);
      a.ja.push_back(model.termColumn[t] + 1);
      a.ar.push_back(model.termValue[t]);
    }
  }
  return true;
}

// The last two lines GLPK wrote: when it raises an error, its message and then the line that
// names its source file. Fixed buffers: the hook runs inside GLPK and must not allocate.
struct TerminalLine {
  char text[160];
  size_t length;
};

// What GLPK's terminal and error hooks of one run work with, handed to them as their `info`.
struct GlpkGuard {
  std::jmp_buf errorJump;
  bool active;  // an error now jumps back to the run
  bool screenOutput;
  TerminalLine lines[2];  // [0]: the line before the last, [1]: the last or current one
  bool lineComplete;
};

// Everything one GLPK run needs and gives, in plain pointers owned by the caller, so that the
// code between setjmp and a longjmp from GLPK's error hook holds no object with a destructor.
struct GlpkJob {
  // The problem: built from `arrays` when null (and left here when `keep`), else a kept one
  // whose objective is replaced.
  glp_prob* problem;
  bool keep;
  bool onlyBuild;
  const GlpkArrays* arrays;
  const double* objective;  // objective[0 .. columns - 1]
  double objectiveConstant;
  bool maximize;
  bool presolve;  // GLPK's MIP presolve; without it the LP relaxation is solved first
  bool dualSimplex;
  bool firstFractional;  // branch on the first fractional column
  bool screenOutput;
  int memoryLimitMegabytes;  // 0: no limit
  const double* incumbent;   // incumbent[1 .. columns], or null
  double incumbentObjective;
  bool integralObjective;
  int nodeCap;
  // With dualBound: the LP bound by weak duality (see dualBound), rowDuals[0 .. rows - 1] and
  // reducedCosts[0 .. columns - 1] its scratch.
  bool dualBound;
  double* rowDuals;
  long double* reducedCosts;
  // Results.
  int simplexReturn;
  int simplexStatus;
  double lpObjective;
  double lpBound;  // the LP objective, or with dualBound the bound by weak duality
  int intoptReturn;
  int mipStatus;
  bool provenByBound;
  bool incumbentGiven;
  bool incumbentAccepted;
  bool capped;
  int nodes;
  double* values;    // values[0 .. columns - 1]
  double* lpValues;  // the LP relaxation's, lpValues[0 .. columns - 1], or null
  GlpkGuard guard;
};

// The one state of the solver that belongs to the process rather than to a session: GLPK keeps
// a single environment (its memory, its hooks), and an error inside GLPK is recovered from only
// by releasing that environment with every object in it, the problems kept by every session
// included. This counts those releases: a kept problem built under an older count is gone.
unsigned glpkGeneration = 0;

int glpkTerminalHook(void* info, const char* text) {
  GlpkGuard& guard = *static_cast<GlpkGuard*>(info);
  TerminalLine* lines = guard.lines;
  for (; *text; ++text) {
    if (guard.lineComplete) {
      lines[0] = lines[1];
      lines[1].length = 0;
      lines[1].text[0] = '\0';
      guard.lineComplete = false;
    }
    if (*text == '\n') {
      guard.lineComplete = true;
    } else if (lines[1].length + 1 < sizeof lines[1].text) {
      lines[1].text[lines[1].length++] = *text;
      lines[1].text[lines[1].length] = '\0';
    }
  }
  return guard.screenOutput ? 0 : 1;  // nonzero: GLPK writes nothing itself
}

void glpkErrorHook(void* info) {
  GlpkGuard& guard = *static_cast<GlpkGuard*>(info);
  if (guard.active) {
    guard.active = false;
    std::longjmp(guard.errorJump, 1);
  }
}

// Branch and cut calls this at every step: it stops the search past the node cap and hands
// over the incumbent at the first chance.
void branchCallback(glp_tree* tree, void* info) {
  GlpkJob* job = static_cast<GlpkJob*>(info);
  int active = 0, live = 0, total = 0;
  glp_ios_tree_size(tree, &active, &live, &total);
  if (total > job->nodes) job->nodes = total;
  if (job->nodeCap > 0 && total > job->nodeCap) {
    job->capped = true;
    glp_ios_terminate(tree);
    return;
  }
  if (glp_ios_reason(tree) == GLP_IHEUR && job->incumbent && !job->incumbentGiven) {
    job->incumbentGiven = true;
    job->incumbentAccepted = glp_ios_heur_sol(tree, job->incumbent) == 0;
  }
}

// A lower bound on the objective over every point within the rows and bounds of `a`, from the
// row duals y of an LP solution by weak duality: c x = y (A x) + d x with d = c - y A, and
// each term is bounded over its row's or column's range. It holds whatever the duals are
// worth (a dual without the row side its sign needs counts as 0; a column term without the
// bound its reduced cost needs makes the bound -inf), so that an LP the simplex took as
// optimal within its tolerances can only weaken it. Sums in long double.
double dualBound(const GlpkArrays& a, const double* objective, double constant, double* duals,
                 long double* reducedCosts) {
  for (int j = 0; j < a.columns; ++j) reducedCosts[j] = objective[j];
  long double bound = constant;
  for (int i = 0; i < a.rows; ++i) {
    int type = a.rowType[i];
    double y = duals[i];
    if (y > 0.0 && (type == GLP_FR || type == GLP_UP)) y = 0.0;
    if (y < 0.0 && (type == GLP_FR || type == GLP_LO)) y = 0.0;
    duals[i] = y;
    if (y > 0.0) bound += static_cast<long double>(y) * a.rowLower[i];
    if (y < 0.0) bound += static_cast<long double>(y) * a.rowUpper[i];
  }
  for (size_t t = 1; t < a.ia.size(); ++t) {
    reducedCosts[a.ja[t] - 1] -= static_cast<long double>(duals[a.ia[t] - 1]) * a.ar[t];
  }
  for (int j = 0; j < a.columns; ++j) {
    long double d = reducedCosts[j];
    int type = a.columnType[j];
    if (d > 0) {
      if (type == GLP_FR || type == GLP_UP) return -HUGE_VAL;
      bound += d * a.columnLower[j];
    } else if (d < 0) {
      if (type == GLP_FR || type == GLP_LO) return -HUGE_VAL;
      bound += d * a.columnUpper[j];
    }
  }
  return static_cast<double>(bound);
}

void buildProblem(GlpkJob* job) {
  const GlpkArrays* a = job->arrays;
  glp_prob* lp = glp_create_prob();
  job->problem = lp;
  glp_set_obj_dir(lp, job->maximize ? GLP_MAX : GLP_MIN);
  glp_add_rows(lp, a->rows);
  glp_add_cols(lp, a->columns);
  for (int i = 0; i < a->rows; ++i) {
    glp_set_row_bnds(lp, i + 1, a->rowType[i], a->rowLower[i], a->rowUpper[i]);
  }
  for (int j = 0; j < a->columns; ++j) {
    glp_set_col_bnds(lp, j + 1, a->columnType[j], a->columnLower[j], a->columnUpper[j]);
    if (a->columnInteger[j]) glp_set_col_kind(lp, j + 1, GLP_IV);
  }
  int terms = static_cast<int>(a->ia.size()) - 1;
  if (terms > 0) glp_load_matrix(lp, terms, a->ia.data(), a->ja.data(), a->ar.data());
  // Without the MIP presolver, branch and cut starts from an LP relaxation solved here.
  if (!job->presolve) glp_scale_prob(lp, GLP_SF_AUTO);
}

void glpkRun(GlpkJob* job) {
  // GLPK writes its error messages whatever glp_term_out says; the hook keeps them off the
  // screen too unless output was asked for.
  job->guard.screenOutput = job->screenOutput;
  job->guard.lines[0] = TerminalLine{};
  job->guard.lines[1] = TerminalLine{};
  job->guard.lineComplete = false;
  glp_term_hook(glpkTerminalHook, &job->guard);
  glp_term_out(job->screenOutput ? GLP_ON : GLP_OFF);
  // The limit counts from what GLPK holds already (kept problems): GLPK compares it with its
  // whole use, and takes no limit at all once its use is above it.
  int heldMegabytes = 0;
  const int memoryLimitMegabytes = job->memoryLimitMegabytes;
  if (memoryLimitMegabytes > 0) {
    size_t held = 0;
    glp_mem_usage(nullptr, nullptr, &held, nullptr);
    heldMegabytes = static_cast<int>((held + (1u << 20) - 1) >> 20);
  }
  glp_mem_limit(memoryLimitMegabytes > 0 ? heldMegabytes + memoryLimitMegabytes
                                         : 1 << 20);  // 1 TiB
  if (!job->problem) buildProblem(job);
  if (job->onlyBuild) return;
  glp_prob* lp = job->problem;
  int columns = glp_get_num_cols(lp);
  for (int j = 0; j < columns; ++j) glp_set_obj_coef(lp, j + 1, job->objective[j]);
  glp_set_obj_coef(lp, 0, job->objectiveConstant);

  int messages = job->screenOutput ? GLP_MSG_ON : GLP_MSG_OFF;
  job->simplexReturn = 0;
  job->simplexStatus = GLP_OPT;
  if (!job->presolve) {
    // From the basis the problem holds: a kept problem's last one, which stays primal
    // feasible when only the objective changes.
    glp_smcp simplex;
    glp_init_smcp(&simplex);
    simplex.msg_lev = messages;
    if (job->dualSimplex) simplex.meth = GLP_DUALP;
    simplex.it_lim = std::max(kMinSimplexIterations,
                              kSimplexIterationsPerLine * (glp_get_num_rows(lp) + columns));
    job->simplexReturn = glp_simplex(lp, &simplex);
    job->simplexStatus = glp_get_status(lp);
    job->lpObjective = glp_get_obj_val(lp);
    job->lpBound = job->lpObjective;
    if (job->simplexReturn == 0 && job->simplexStatus == GLP_OPT) {
      if (job->lpValues) {
        for (int j = 0; j < columns; ++j) job->lpValues[j] = glp_get_col_prim(lp, j + 1);
      }
      if (job->dualBound) {
        int rows = glp_get_num_rows(lp);
        for (int i = 0; i < rows; ++i) job->rowDuals[i] = glp_get_row_dual(lp, i + 1);
        job->lpBound = dualBound(*job->arrays, job->objective, job->objectiveConstant,
                                 job->rowDuals, job->reducedCosts);
        // Duals within the simplex's tolerance times bounds near 2^31 can weaken the bound by
        // whole units; the exact simplex, from the basis at hand, makes them exact.
        if (!(job->lpBound >=
              job->lpObjective - kBoundSlack * (1.0 + std::fabs(job->lpObjective))) &&
            glp_exact(lp, &simplex) == 0 && glp_get_status(lp) == GLP_OPT) {
          for (int i = 0; i < rows; ++i) job->rowDuals[i] = glp_get_row_dual(lp, i + 1);
          job->lpBound = dualBound(*job->arrays, job->objective, job->objectiveConstant,
                                   job->rowDuals, job->reducedCosts);
          if (job->lpValues) {
            for (int j = 0; j < columns; ++j) job->lpValues[j] = glp_get_col_prim(lp, j + 1);
          }
        }
      }
    }
  }
  job->intoptReturn = -1;
  job->mipStatus = GLP_UNDEF;
  if (job->simplexReturn == 0 && job->simplexStatus == GLP_OPT) {
    // An integer objective value cannot lie between the LP bound and the next integer.
    double bound = job->integralObjective && std::isfinite(job->lpBound)
                       ? std::ceil(job->lpBound - 1e-6 * (1.0 + std::fabs(job->lpBound)))
                       : -HUGE_VAL;
    if (job->incumbent && job->incumbentObjective <= bound) {
      job->provenByBound = true;
      job->mipStatus = GLP_OPT;
      for (int j = 0; j < columns; ++j) job->values[j] = job->incumbent[j + 1];
    } else {
      glp_iocp branchAndCut;
      glp_init_iocp(&branchAndCut);
      branchAndCut.msg_lev = messages;
      branchAndCut.presolve = job->presolve ? GLP_ON : GLP_OFF;
      branchAndCut.mir_cuts = GLP_ON;
      if (job->firstFractional) branchAndCut.br_tech = GLP_BR_FFV;
      if (job->incumbent || job->nodeCap > 0) {
        branchAndCut.cb_func = branchCallback;
        branchAndCut.cb_info = job;
      }
      job->intoptReturn = glp_intopt(lp, &branchAndCut);
      job->mipStatus = glp_mip_status(lp);
      if (job->mipStatus == GLP_OPT || job->mipStatus == GLP_FEAS) {
        for (int j = 0; j < columns; ++j) job->values[j] = glp_mip_col_val(lp, j + 1);
      }
    }
  }
  if (!job->keep) {
    glp_delete_prob(lp);
    job->problem = nullptr;
  }
}

// Runs one job; returns false when GLPK raised an error (its environment is then released,
// with every object in it, kept problems included, and set up afresh by the next call).
bool runGlpkJob(GlpkJob* job) {
  if (setjmp(job->guard.errorJump) != 0) {
    job->guard.active = false;
    glp_free_env();
    ++glpkGeneration;
    job->problem = nullptr;
    return false;
  }
  job->guard.active = true;
  glp_error_hook(glpkErrorHook, &job->guard);
  glpkRun(job);
  job->guard.active = false;
  glp_error_hook(nullptr, nullptr);
  glp_term_hook(nullptr, nullptr);
  return true;
}

GlpkJob emptyJob() {
  GlpkJob job{};
  job.presolve = true;
  return job;
}

// What a finished job means.
GlpkOutcome outcomeOf(const GlpkJob& job, bool ran) {
  GlpkOutcome outcome;
  outcome.nodes = job.nodes;
  outcome.incumbentAccepted = job.incumbentAccepted;
  if (!ran) {
    const TerminalLine* lines = job.guard.lines;
    const TerminalLine& message = lines[0].length > 0 ? lines[0] : lines[1];
    outcome.message =
        std::string("the MILP solver stopped on an internal error (") + message.text + ")";
    return outcome;
  }
  if (job.simplexReturn == GLP_EITLIM) {
    outcome.message = "the LP relaxation was not solved within its iteration limit";
    return outcome;
  }
  if (job.simplexReturn != 0) {
    outcome.message = "the LP relaxation could not be solved (GLPK code " +
                      std::to_string(job.simplexReturn) + ")";
    return outcome;
  }
  if (job.simplexStatus == GLP_NOFEAS || job.simplexStatus == GLP_UNBND) {
    outcome.end = GlpkEnd::noSolution;
    return outcome;
  }
  if (job.simplexStatus != GLP_OPT) {
    outcome.message = "the LP relaxation ended without an optimum (GLPK status " +
                      std::to_string(job.simplexStatus) + ")";
    return outcome;
  }
  if (!job.presolve) outcome.lpBound = job.lpBound;
  if (job.provenByBound) {
    outcome.provenByBound = true;
    outcome.end = GlpkEnd::optimal;
    return outcome;
  }
  if (job.capped || job.intoptReturn == GLP_ESTOP) {
    outcome.end = GlpkEnd::stopped;
    return outcome;
  }
  // No primal or no dual feasible relaxation: the solve ran and the model has no optimum.
  if (job.intoptReturn == GLP_ENOPFS || job.intoptReturn == GLP_ENODFS) {
    outcome.end = GlpkEnd::noSolution;
    return outcome;
  }
  if (job.intoptReturn != 0) {
    outcome.message =
        "the MILP solver could not run (GLPK code " + std::to_string(job.intoptReturn) + ")";
    return outcome;
  }
  outcome.end = job.mipStatus == GLP_OPT ? GlpkEnd::optimal : GlpkEnd::noSolution;
  return outcome;
}

}  // namespace

struct KeptProblem {
  glp_prob* lp = nullptr;
  unsigned generation = 0;
  int columns = 0;                // GLPK's columns
  int modelColumns = 0;           // the model's (GLPK may hold one more, unused)
  bool solvedOnce = false;        // it holds an LP basis of its own
  GlpkArrays arrays;              // what it was built from, for the bound by weak duality
  std::vector<double> objective;  // scratch of one run
  std::vector<double> incumbent;  // scratch of one run, 1-based
  std::vector<double> rowDuals;   // scratch of one run
  std::vector<long double> reducedCosts;
};

GlpkOutcome solveWithGlpk(const LpModel& model, const double* objective, double constant,
                          bool maximize, const GlpkSettings& settings,
                          std::vector<double>& values) {
  GlpkArrays arrays;
  if (!buildArrays(model, arrays)) {
    GlpkOutcome outcome;
    outcome.end = GlpkEnd::noSolution;  // no value fits a column: the model is infeasible
    return outcome;
  }
  std::vector<double> fullObjective(objective, objective + lpColumnCount(model));
  fullObjective.resize(static_cast<size_t>(arrays.columns), 0.0);
  values.assign(static_cast<size_t>(arrays.columns), 0.0);
  GlpkJob job = emptyJob();
  job.arrays = &arrays;
  job.objective = fullObjective.data();
  job.objectiveConstant = constant;
  job.maximize = maximize;
  job.presolve = settings.presolve;
  job.dualSimplex = settings.dualSimplex && !settings.presolve;
  job.firstFractional = settings.firstFractional;
  job.nodeCap = settings.nodeCap;
  job.screenOutput = settings.screenOutput;
  job.memoryLimitMegabytes = settings.memoryLimitMegabytes > 0 ? settings.memoryLimitMegabytes : 0;
  job.values = values.data();
  if (settings.lpValues) {
    settings.lpValues->assign(static_cast<size_t>(arrays.columns), 0.0);
    job.lpValues = settings.lpValues->data();
  }
  std::vector<double> rowDuals;
  std::vector<long double> reducedCosts;
  if (settings.dualBound && !maximize) {
    rowDuals.assign(static_cast<size_t>(arrays.rows), 0.0);
    reducedCosts.assign(static_cast<size_t>(arrays.columns), 0.0L);
    job.dualBound = true;
    job.rowDuals = rowDuals.data();
    job.reducedCosts = reducedCosts.data();
  }
  bool ran = runGlpkJob(&job);
  values.resize(static_cast<size_t>(lpColumnCount(model)));
  if (settings.lpValues) settings.lpValues->resize(static_cast<size_t>(lpColumnCount(model)));
  return outcomeOf(job, ran);
}

KeptProblem* keepGlpkProblem(const LpModel& model, int memoryLimitMegabytes) {
  GlpkArrays arrays;
  if (!buildArrays(model, arrays)) return nullptr;
  GlpkJob job = emptyJob();
  job.arrays = &arrays;
  job.keep = true;
  job.onlyBuild = true;
  job.presolve = false;
  job.memoryLimitMegabytes = memoryLimitMegabytes > 0 ? memoryLimitMegabytes : 0;
  if (!runGlpkJob(&job)) return nullptr;
  KeptProblem* kept = new KeptProblem();
  kept->lp = job.problem;
  kept->generation = glpkGeneration;
  kept->columns = arrays.columns;
  kept->modelColumns = lpColumnCount(model);
  kept->arrays = std::move(arrays);
  return kept;
}

GlpkOutcome solveKeptProblem(KeptProblem* problem, const double* objective,
                             const GlpkSettings& settings, std::vector<double>& values) {
  GlpkOutcome lost;
  if (!problem || !problem->lp || problem->generation != glpkGeneration) {
    lost.message = "the kept problem was released";
    return lost;
  }
  problem->objective.assign(objective, objective + problem->modelColumns);
  problem->objective.resize(static_cast<size_t>(problem->columns), 0.0);
  values.assign(static_cast<size_t>(problem->columns), 0.0);
  GlpkJob job = emptyJob();
  job.problem = problem->lp;
  job.keep = true;
  job.objective = problem->objective.data();
  job.presolve = false;
  job.dualSimplex = !problem->solvedOnce;
  job.firstFractional = settings.firstFractional;
  job.screenOutput = settings.screenOutput;
  job.memoryLimitMegabytes = settings.memoryLimitMegabytes > 0 ? settings.memoryLimitMegabytes : 0;
  job.nodeCap = settings.nodeCap;
  job.integralObjective = settings.integralObjective;
  if (settings.incumbent) {
    problem->incumbent.assign(1, 0.0);
    problem->incumbent.insert(problem->incumbent.end(), settings.incumbent->begin(),
                              settings.incumbent->end());
    problem->incumbent.resize(static_cast<size_t>(problem->columns) + 1, 0.0);
    job.incumbent = problem->incumbent.data();
    job.incumbentObjective = settings.incumbentObjective;
  }
  job.values = values.data();
  if (settings.lpValues) {
    settings.lpValues->assign(static_cast<size_t>(problem->columns), 0.0);
    job.lpValues = settings.lpValues->data();
  }
  if (settings.dualBound) {
    problem->rowDuals.assign(static_cast<size_t>(problem->arrays.rows), 0.0);
    problem->reducedCosts.assign(static_cast<size_t>(problem->columns), 0.0L);
    job.arrays = &problem->arrays;
    job.dualBound = true;
    job.rowDuals = problem->rowDuals.data();
    job.reducedCosts = problem->reducedCosts.data();
  }
  bool ran = runGlpkJob(&job);
  if (!ran) problem->lp = nullptr;
  problem->solvedOnce = ran && job.simplexReturn == 0;
  values.resize(static_cast<size_t>(problem->modelColumns));
  if (settings.lpValues) settings.lpValues->resize(static_cast<size_t>(problem->modelColumns));
  return outcomeOf(job, ran);
}

bool keptProblemAlive(const KeptProblem* problem) {
  return problem && problem->lp && problem->generation == glpkGeneration;
}

void releaseKeptProblem(KeptProblem* problem) {
  if (!problem) return;
  if (problem->lp && problem->generation == glpkGeneration) glp_delete_prob(problem->lp);
  delete problem;
}
