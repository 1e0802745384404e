#include "solver/solver_session.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data/instance.h"
#include "model/model_file.h"
#include "model/model_text.h"
#include "plan/plan.h"
#include "random/random.h"
#include "solver/glpk/glpk_run.h"
#include "solver/lp/lp_reader.h"
#include "solver/milp/milp_solve.h"
#include "solver/milp/solution_check.h"
#include "support/test_files.h"

namespace {

// Every test has a solver session of its own.
class CheckValues : public ::testing::Test {
 protected:
  StandInSession solver;
};

class ResultCache : public ::testing::Test {
 protected:
  StandInSession solver;
};

class SolutionCheck : public ::testing::Test {
 protected:
  StandInSession solver;
};

class SolvedAhead : public ::testing::Test {
 protected:
  StandInSession solver;
};

class Solver : public ::testing::Test {
 protected:
  StandInSession solver;
};

class WarmSolve : public ::testing::Test {
 protected:
  StandInSession solver;
};

// The suite's tests run as processes of their own side by side: each writes its files in a
// folder of its own, removed when the process ends.
std::string tempPath(const std::string& name) {
  static const struct Folder {
    std::filesystem::path path = makeScratchFolder("solver");
    ~Folder() { removeScratchFolder(path); }
  } folder;
  return (folder.path / name).string();
}

// Writes `text` to the temporary file `name`; returns the file's path.
std::string writeTemp(const std::string& name, const std::string& text) {
  std::string path = tempPath(name);
  writeFile(path, text);
  return path;
}

// Limits the memory of each GLPK run of the session's solves (0: no limit).
void setMemoryLimit(StandInSession& solver, int megabytes) {
  SolveSettings settings = solver.milp().settings();
  settings.memoryLimitMegabytes = megabytes;
  solver.milp().setSettings(settings);
}

// One model read and solved the way an evaluation does it, with everything it gave.
struct Solve {
  int read = -1;
  int mipopt = -1;
  int objectiveStatus = -1;
  double objective = NAN;
  std::vector<double> x;  // all columns, when there is a solution
  std::string errors;     // what went to standard error
};

Solve solveFile(StandInSession& solver, const std::string& path, int presolve = 1) {
  Solve solve;
  int status = 1;
  ::testing::internal::CaptureStderr();
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(solver.CPXsetintparam(env, CPX_PARAM_SCRIND, 0), 0);
  EXPECT_EQ(solver.CPXsetintparam(env, CPX_PARAM_THREADS, 0), 0);
  EXPECT_EQ(solver.CPXsetintparam(env, CPX_PARAM_PREIND, presolve), 0);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  EXPECT_EQ(status, 0);
  solve.read = solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr);
  solve.mipopt = solver.CPXmipopt(env, lp);
  solve.objectiveStatus = solver.CPXgetobjval(env, lp, &solve.objective);
  if (solve.objectiveStatus == 0) {
    // Columns are counted by probing CPXgetx, which refuses a range past the last column.
    double value;
    int columns = 0;
    while (solver.CPXgetx(env, lp, &value, columns, columns) == 0) ++columns;
    solve.x.assign(columns, NAN);
    if (columns > 0) {
      EXPECT_EQ(solver.CPXgetx(env, lp, solve.x.data(), 0, columns - 1), 0);
    }
  }
  EXPECT_EQ(solver.CPXfreeprob(env, &lp), 0);
  EXPECT_EQ(lp, nullptr);
  EXPECT_EQ(solver.CPXcloseCPLEX(&env), 0);
  EXPECT_EQ(env, nullptr);
  solve.errors = ::testing::internal::GetCapturedStderr();
  return solve;
}

struct KnownOptimum {
  const char* what;
  const char* text;
  bool feasible;
  double objective;
};

const KnownOptimum kKnownOptima[] = {
    {"LP with bounds", "MAX\n3x + 2y\nST\nx + y <= 4\nx + 3y <= 6\nBOUNDS\nx <= 3\nEND", true, 11},
    {"integer optimum below the relaxation", "MAX\nx + y\nST\n2x + 2y <= 3\nGENERALS\nx y\nEND",
     true, 1},
    {"binaries", "MAX\nx + y + 2z\nST\nx + y <= 1\nx + z <= 1.5\nBINARIES\nx y z\nEND", true, 3},
    {"infeasible rows", "MIN\nx\nST\nx >= 2\nx <= 1\nEND", false, 0},
    {"integer infeasible", "MIN\nx\nST\n2x = 1\nGENERALS\nx\nEND", false, 0},
    {"integer bounds admit no integer", "MIN\nx\nST\nx >= 0\nBOUNDS\n1.2 <= x <= 1.8\nGEN\nx\nEND",
     false, 0},
    {"unbounded", "MIN\nx\nST\nx + y >= 1\nBOUNDS\nx free\nEND", false, 0},
    {"constant in the objective", "MIN\nx + 7\nST\nx >= 2\nEND", true, 9},
    {"only a constant", "MINIMIZE\n+42\n\nSUBJECT TO\nx >= 1\nEND", true, 42},
    {"repeated objective terms", "MIN\n+10F\n+20F\nST\nF >= 1\nEND", true, 30},
    {"repeated row terms", "MIN\nx\nST\nx - 0.5x >= 2\nEND", true, 4},
    {"empty objective", "MINIMIZE\nSUBJECT TO\nx + y >= 1\nEND", true, 0},
    {"free and upper bound", "MIN\nx\nST\nx + y >= -10\nBOUNDS\nx free\ny <= 3\nEND", true, -13},
    {"double and fixed bounds", "MIN\nx - y\nST\nx + y >= 0\nBOUNDS\n-5 <= x <= 5\ny = 2\nEND",
     true, -4},
    {"negative upper bound after a free lower one",
     "MAX\nx\nST\nx + y >= -20\nBOUNDS\n-inf <= x\nx <= -4\ny = 0\nEND", true, -4},
    {"integer lower bound rounded up", "MIN\nx\nST\nx >= 0\nBOUNDS\nx >= 1.5\nGENERALS\nx\nEND",
     true, 2},
    {"comments and keyword cases",
     "\\ head\nminimize\n 2 x \\ two\nsubject to\n x >= 3 \\ three\nend", true, 6},
    {"no constraints", "MIN\nx\nST\nBOUNDS\nx >= 2\nEND", true, 2},
    {"no variables", "MIN\n5\nST\nEND", true, 5},
};

TEST_F(Solver, KnownOptimaWithAndWithoutPresolve) {
  for (const KnownOptimum& c : kKnownOptima) {
    for (int presolve : {1, 0}) {
      SCOPED_TRACE(std::string(c.what) + (presolve ? ", presolve on" : ", presolve off"));
      solver.solverSetCacheEnabled(false);
      Solve solve = solveFile(solver, writeTemp("known.lp", c.text), presolve);
      EXPECT_EQ(solve.read, 0);
      EXPECT_EQ(solve.mipopt, 0);  // the solve ran, whatever it found
      if (c.feasible) {
        EXPECT_EQ(solve.objectiveStatus, 0);
        EXPECT_EQ(solve.objective, c.objective);
      } else {
        EXPECT_NE(solve.objectiveStatus, 0);
        EXPECT_TRUE(std::isnan(solve.objective));  // left untouched
      }
      EXPECT_EQ(solve.errors, "");
    }
  }
}

TEST_F(Solver, FixtureModelWithEveryFeature) {
  std::string path = std::string(MLAYOUT_FIXTURES) + "/lp/production.lp";
  Solve solve = solveFile(solver, path);
  ASSERT_EQ(solve.objectiveStatus, 0) << solve.errors;
  EXPECT_EQ(solve.objective, 460.0);
  int status;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  ASSERT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), "LP"), 0);
  ASSERT_EQ(solver.CPXmipopt(env, lp), 0);
  struct Value {
    const char* name;
    double value;
  };
  const Value values[] = {{"a", 40}, {"c", 0},         {"setupA", 1}, {"setupC", 0},
                          {"d", 25}, {"crates(a)", 4}, {"f", 3}};
  for (const Value& v : values) {
    SCOPED_TRACE(v.name);
    int index = -1;
    ASSERT_EQ(solver.CPXgetcolindex(env, lp, v.name, &index), 0);
    double x = NAN;
    ASSERT_EQ(solver.CPXgetx(env, lp, &x, index, index), 0);
    EXPECT_EQ(x, v.value);
  }
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
}

TEST_F(Solver, ReadFaultsWriteOneLineWithFileAndLine) {
  struct Case {
    const char* what;
    std::string path;
    const char* filetype;
    std::string start;  // how the one line starts
    std::string line;   // the whole line
  };
  std::string bad = writeTemp("bad.lp", "MINIMIZE\n+F(0,1)\nSUBJECT TO\nF(0,1) >=> 1\nEND");
  std::string missing = tempPath("does_not_exist.lp");
  std::string folder = tempPath("folder.lp");
  ::mkdir(folder.c_str(), 0755);
  // Sparse: above the limit without taking the room.
  std::string large = writeTemp("large.lp", "");
  ASSERT_EQ(::truncate(large.c_str(), (off_t(1) << 30) + 1), 0);
  const Case cases[] = {
      {"syntax", bad, nullptr,
       bad + ":4: ", bad + ":4: expected a number as right-hand side, found '>='\n"},
      {"missing file", missing, nullptr, missing + ": cannot open",
       missing + ": cannot open the file (" + std::strerror(ENOENT) + ")\n"},
      {"directory", folder, nullptr, folder + ": is a directory",
       folder + ": is a directory, not a model file\n"},
      {"larger than 1 GiB", large, nullptr, large + ": the file is larger",
       large + ": the file is larger than 1 GiB\n"},
      {"other file type", bad, "MPS", bad + ": file type 'MPS'",
       bad + ": file type 'MPS' is not read, only LP\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status;
    CPXENVptr env = solver.CPXopenCPLEX(&status);
    CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
    ::testing::internal::CaptureStderr();
    int read = solver.CPXreadcopyprob(env, lp, c.path.c_str(), c.filetype);
    int mipopt = solver.CPXmipopt(env, lp);
    double objective = 17.0;
    int objectiveStatus = solver.CPXgetobjval(env, lp, &objective);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(read, 0);
    EXPECT_NE(mipopt, 0);  // nothing to solve
    EXPECT_NE(objectiveStatus, 0);
    EXPECT_EQ(objective, 17.0);
    EXPECT_EQ(errors.compare(0, c.start.size(), c.start), 0) << errors;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_EQ(errors, c.line);
    solver.CPXfreeprob(env, &lp);
    solver.CPXcloseCPLEX(&env);
  }
  std::remove(large.c_str());
}

// The file type is LP, in any case; every other is refused with its line.
TEST_F(Solver, TheFileTypeIsLpInAnyCase) {
  const std::string path = writeTemp("typed.lp", "MIN\nx\nST\nx >= 1\nEND");
  struct Case {
    const char* filetype;
    bool read;
  };
  const Case cases[] = {{"LP", true}, {"lp", true}, {"lP", true},  {"LPX", false},
                        {"L", false}, {"", false},  {"MPS", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.filetype + "'");
    int status;
    CPXENVptr env = solver.CPXopenCPLEX(&status);
    CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
    ::testing::internal::CaptureStderr();
    int read = solver.CPXreadcopyprob(env, lp, path.c_str(), c.filetype);
    std::string errors = ::testing::internal::GetCapturedStderr();
    if (c.read) {
      EXPECT_EQ(read, 0);
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(read, 0);
      EXPECT_EQ(errors, path + ": file type '" + c.filetype + "' is not read, only LP\n");
    }
    solver.CPXfreeprob(env, &lp);
    solver.CPXcloseCPLEX(&env);
  }
}

// Runs `body` in a child whose standard output and standard error share one pipe (standard
// output fully buffered, as when both go to one file) and returns what the pipe received.
std::string sharedPipeOutput(const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[1]);
    static char buffer[4096];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    body();
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char chunk[256];
  ssize_t got;
  while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

// The solver's messages go through the program's one funnel: what was written to standard
// output before a message comes out before it.
TEST_F(Solver, MessagesComeAfterTheOutputWrittenBeforeThem) {
  const std::string missing = tempPath("not_there.lp");
  const std::string bad = writeTemp("funnel.lp", "MIN\nx\nST\nx >=\nEND");
  const std::string text = sharedPipeOutput([this] {
    int status;
    CPXENVptr env = solver.CPXopenCPLEX(&status);
    CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
    std::printf("before\n");
    solver.CPXreadcopyprob(env, lp, tempPath("not_there.lp").c_str(), nullptr);
    std::printf("between\n");
    solver.CPXreadcopyprob(env, lp, tempPath("funnel.lp").c_str(), nullptr);
    std::printf("after\n");
    solver.CPXfreeprob(env, &lp);
    solver.CPXcloseCPLEX(&env);
  });
  EXPECT_EQ(text, "before\n" + missing + ": cannot open the file (" + std::strerror(ENOENT) +
                      ")\nbetween\n" + bad +
                      ":5: expected a number as right-hand side, found 'END'\nafter\n");
}

TEST_F(Solver, AFailedReadDropsTheModelReadBefore) {
  int status;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  ASSERT_EQ(solver.CPXreadcopyprob(env, lp, writeTemp("good.lp", "MIN\nx\nST\nx>=1\nEND").c_str(),
                                   nullptr),
            0);
  ::testing::internal::CaptureStderr();
  EXPECT_NE(
      solver.CPXreadcopyprob(env, lp, writeTemp("cut.lp", "MIN\nx\nST\nx>=").c_str(), nullptr), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(solver.CPXmipopt(env, lp), 0);
  int index;
  EXPECT_NE(solver.CPXgetcolindex(env, lp, "x", &index), 0);
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
}

TEST_F(Solver, ScreenOutputOnlyWhenAskedFor) {
  std::string path = writeTemp("screen.lp", "MAX\nx + y\nST\n2x + 2y <= 3\nGENERALS\nx y\nEND");
  for (int screen : {0, 1}) {
    SCOPED_TRACE(screen);
    solver.solverSetCacheEnabled(false);
    int status;
    CPXENVptr env = solver.CPXopenCPLEX(&status);
    solver.CPXsetintparam(env, CPX_PARAM_SCRIND, screen);
    CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
    ::testing::internal::CaptureStdout();
    solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr);
    EXPECT_EQ(solver.CPXmipopt(env, lp), 0);
    std::fflush(stdout);
    std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.empty(), screen == 0) << output;
    solver.CPXfreeprob(env, &lp);
    solver.CPXcloseCPLEX(&env);
  }
}

// The calls on environments, problems, parameters, reads and solution queries refuse what
// they cannot take: a missing or released handle, a value out of range, a query with nothing
// to answer; none of them follows a pointer it was not given.

TEST_F(Solver, EnvironmentsOpenAndCloseOnce) {
  int status = 5;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(status, 0);
  CPXENVptr unseen = solver.CPXopenCPLEX(nullptr);  // the status may be left out
  EXPECT_NE(unseen, nullptr);
  EXPECT_EQ(solver.CPXcloseCPLEX(&unseen), 0);

  // Closing an environment releases the problems still in it.
  CPXENVptr other = solver.CPXopenCPLEX(&status);
  CPXLPptr open = solver.CPXcreateprob(other, &status, "open");
  CPXENVptr closed = other;
  EXPECT_EQ(solver.CPXcloseCPLEX(&other), 0);
  EXPECT_EQ(other, nullptr);
  EXPECT_NE(solver.CPXcloseCPLEX(&other), 0);
  EXPECT_NE(solver.CPXcloseCPLEX(&closed), 0);
  EXPECT_NE(solver.CPXcloseCPLEX(nullptr), 0);
  EXPECT_NE(solver.CPXmipopt(closed, open), 0);
  EXPECT_NE(solver.CPXsetintparam(closed, CPX_PARAM_SCRIND, 0), 0);
  EXPECT_EQ(solver.CPXcloseCPLEX(&env), 0);
}

TEST_F(Solver, ParametersOutsideTheirRangeAreRefused) {
  struct Case {
    const char* what;
    int param;
    int value;
    bool accepted;
  };
  const Case cases[] = {
      {"unknown parameter", 9999, 0, false},        {"screen output 2", CPX_PARAM_SCRIND, 2, false},
      {"presolve -1", CPX_PARAM_PREIND, -1, false}, {"threads -1", CPX_PARAM_THREADS, -1, false},
      {"threads 8", CPX_PARAM_THREADS, 8, true},
  };
  int status = 1;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  ASSERT_NE(env, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.accepted) {
      EXPECT_EQ(solver.CPXsetintparam(env, c.param, c.value), 0);
    } else {
      EXPECT_NE(solver.CPXsetintparam(env, c.param, c.value), 0);
    }
  }
  EXPECT_NE(solver.CPXsetintparam(nullptr, CPX_PARAM_SCRIND, 0), 0);
  EXPECT_EQ(solver.CPXcloseCPLEX(&env), 0);
}

TEST_F(Solver, AProblemBelongsToTheEnvironmentItWasCreatedIn) {
  int status = 1;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, nullptr);  // a problem needs no name
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(solver.CPXcreateprob(nullptr, &status, "x"), nullptr);
  EXPECT_NE(status, 0);
  ASSERT_EQ(solver.CPXreadcopyprob(
                env, lp, writeTemp("owned.lp", "MIN\nx\nST\nx >= 1\nEND").c_str(), nullptr),
            0);

  CPXENVptr other = solver.CPXopenCPLEX(&status);
  EXPECT_NE(solver.CPXmipopt(other, lp), 0);
  EXPECT_NE(solver.CPXfreeprob(other, &lp), 0);
  EXPECT_NE(lp, nullptr);

  // Released handles are refused, not followed.
  double objective = 3.0;
  CPXLPptr released = lp;
  EXPECT_EQ(solver.CPXfreeprob(env, &lp), 0);
  EXPECT_EQ(lp, nullptr);
  EXPECT_NE(solver.CPXfreeprob(env, &lp), 0);
  EXPECT_NE(solver.CPXfreeprob(env, &released), 0);
  EXPECT_NE(solver.CPXfreeprob(env, nullptr), 0);
  EXPECT_NE(solver.CPXmipopt(env, released), 0);
  EXPECT_NE(solver.CPXgetobjval(env, released, &objective), 0);
  EXPECT_EQ(objective, 3.0);
  EXPECT_EQ(solver.CPXcloseCPLEX(&other), 0);
  EXPECT_EQ(solver.CPXcloseCPLEX(&env), 0);
}

// Handles belong to the session that gave them out: another session refuses them as it refuses
// no handle at all, and leaves them working in their own.
TEST_F(Solver, AHandleOfAnotherSessionIsRefused) {
  int status = 1;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "owned");
  const std::string path = writeTemp("other_session.lp", "MIN\nx\nST\nx >= 2\nEND");
  ASSERT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(solver.CPXmipopt(env, lp), 0);

  StandInSession other;
  CPXENVptr otherEnv = other.CPXopenCPLEX(&status);
  double value = -1.0;
  int index = -1;
  std::string text;
  struct Case {
    const char* call;
    int status;
  };
  ::testing::internal::CaptureStderr();
  const Case cases[] = {
      {"CPXsetintparam", other.CPXsetintparam(env, CPX_PARAM_PREIND, 0)},
      {"CPXreadcopyprob", other.CPXreadcopyprob(otherEnv, lp, path.c_str(), nullptr)},
      {"CPXmipopt", other.CPXmipopt(env, lp)},
      {"CPXgetobjval", other.CPXgetobjval(env, lp, &value)},
      {"CPXgetx", other.CPXgetx(env, lp, &value, 0, 0)},
      {"CPXgetcolindex", other.CPXgetcolindex(env, lp, "x", &index)},
      {"solverExportAnswer", other.solverExportAnswer(env, lp, text)},
      {"CPXfreeprob", other.CPXfreeprob(otherEnv, &lp)},
      {"CPXcloseCPLEX", other.CPXcloseCPLEX(&env)},
  };
  const std::string errors = ::testing::internal::GetCapturedStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_NE(c.status, 0);
  }
  EXPECT_EQ(errors, path + ": no valid solver environment and problem to read into\n");
  EXPECT_EQ(other.CPXgetnumcols(env, lp), 0);
  EXPECT_EQ(value, -1.0);
  EXPECT_EQ(index, -1);
  ASSERT_NE(lp, nullptr);
  ASSERT_NE(env, nullptr);

  // In their own session they still answer.
  EXPECT_EQ(solver.CPXgetobjval(env, lp, &value), 0);
  EXPECT_EQ(value, 2.0);
  EXPECT_EQ(other.CPXcloseCPLEX(&otherEnv), 0);
  EXPECT_EQ(solver.CPXfreeprob(env, &lp), 0);
  EXPECT_EQ(solver.CPXcloseCPLEX(&env), 0);
}

// Each session has its result cache, its switch and its counts: what one solved, another
// solves again.
TEST_F(ResultCache, EachSessionAnswersFromItsOwnCache) {
  const std::string text = "MIN\nx + y\nST\nx + y >= 3\nGENERALS\nx y\nEND";
  const std::string path = writeTemp("own_cache.lp", text);
  StandInSession other;
  other.solverSetCacheEnabled(false);
  EXPECT_TRUE(solver.solverCacheEnabled());

  EXPECT_EQ(solveFile(solver, path).objective, 3.0);
  EXPECT_EQ(solver.solverAnswersFor(text, 1), INT_MAX);
  EXPECT_EQ(other.solverAnswersFor(text, 1), 0);

  StandInSession third;
  EXPECT_EQ(solveFile(third, path).objective, 3.0);
  EXPECT_EQ(solveFile(solver, path).objective, 3.0);
  struct Case {
    const char* session;
    StandInSession& solver;
    long long solved;
    long long cached;
  };
  const Case cases[] = {{"first", solver, 1, 1}, {"other", other, 0, 0}, {"third", third, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session);
    EXPECT_EQ(c.solver.solverStats().solved, c.solved);
    EXPECT_EQ(c.solver.solverStats().cached, c.cached);
  }
}

TEST_F(Solver, NothingIsAnsweredBeforeASolve) {
  int status = 1;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  ASSERT_NE(lp, nullptr);
  double objective = 3.0;
  double x[2] = {7.0, 7.0};
  int index = 11;
  // Nothing read yet, nothing solved.
  EXPECT_NE(solver.CPXmipopt(env, lp), 0);
  EXPECT_NE(solver.CPXgetobjval(env, lp, &objective), 0);
  EXPECT_NE(solver.CPXgetx(env, lp, x, 0, 0), 0);
  EXPECT_NE(solver.CPXgetcolindex(env, lp, "x", &index), 0);
  ASSERT_EQ(solver.CPXreadcopyprob(
                env, lp, writeTemp("unsolved.lp", "MIN\nx\nST\nx >= 1\nEND").c_str(), nullptr),
            0);
  EXPECT_NE(solver.CPXgetobjval(env, lp, &objective), 0);  // read but not solved
  EXPECT_EQ(objective, 3.0);
  EXPECT_EQ(x[0], 7.0);
  EXPECT_EQ(index, 11);
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
}

TEST_F(Solver, AReadWithoutAFileOrAProblemIsRefusedWithOneLine) {
  int status = 1;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  ASSERT_NE(lp, nullptr);
  const std::string path = writeTemp("args.lp", "MIN\nx + y\nST\nx + y >= 1\nx - y = 0\nEND");
  struct Case {
    const char* what;
    CPXENVptr env;
    CPXLPptr lp;
    const char* filename;
    std::string line;  // the whole message
  };
  const Case cases[] = {
      {"no file name", env, lp, nullptr, "(no file name): no model file named\n"},
      {"empty file name", env, lp, "", "(no file name): no model file named\n"},
      {"no environment", nullptr, lp, path.c_str(),
       path + ": no valid solver environment and problem to read into\n"},
      {"no problem", env, nullptr, path.c_str(),
       path + ": no valid solver environment and problem to read into\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::internal::CaptureStderr();
    EXPECT_NE(solver.CPXreadcopyprob(c.env, c.lp, c.filename, nullptr), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
}

TEST_F(Solver, SolutionQueriesCheckTheirArguments) {
  int status = 1;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  ASSERT_NE(lp, nullptr);
  std::string path = writeTemp("args.lp", "MIN\nx + y\nST\nx + y >= 1\nx - y = 0\nEND");
  ASSERT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(solver.CPXmipopt(env, lp), 0);

  double objective = 3.0;
  double x[2] = {7.0, 7.0};
  int index = 11;
  EXPECT_NE(solver.CPXgetobjval(env, lp, nullptr), 0);
  EXPECT_NE(solver.CPXgetobjval(nullptr, lp, &objective), 0);
  EXPECT_EQ(objective, 3.0);
  EXPECT_NE(solver.CPXgetx(env, lp, nullptr, 0, 1), 0);
  EXPECT_NE(solver.CPXgetx(env, lp, x, -1, 0), 0);
  EXPECT_NE(solver.CPXgetx(env, lp, x, 1, 0), 0);
  EXPECT_NE(solver.CPXgetx(env, lp, x, 0, 2), 0);
  EXPECT_EQ(x[0], 7.0);
  EXPECT_EQ(x[1], 7.0);
  EXPECT_EQ(solver.CPXgetx(env, lp, x, 0, 1), 0);
  EXPECT_EQ(x[0], 0.5);
  EXPECT_EQ(x[1], 0.5);
  EXPECT_NE(solver.CPXgetcolindex(env, lp, nullptr, &index), 0);
  EXPECT_NE(solver.CPXgetcolindex(env, lp, "x", nullptr), 0);
  EXPECT_NE(solver.CPXgetcolindex(env, lp, "z", &index), 0);
  EXPECT_EQ(index, 11);
  EXPECT_EQ(solver.CPXgetcolindex(env, lp, "y", &index), 0);
  EXPECT_EQ(index, 1);
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
}

// The checked objective is that of the rounded solution: a whole number with integer data, so
// that truncating it never loses one. Only values within GLPK's integrality tolerance are
// rounded; one further off is not an integer.
TEST_F(SolutionCheck, RoundsIntegerColumnsBeforeChecking) {
  LpModel model;
  std::string error;
  const std::string text =
      "MIN\n1234F + 0.5c\nST\nZZ - 2147483647Y <= 0\nF >= 1\nc >= 0\n"
      "BINARIES\nY\nGENERALS\nZZ F\nEND";
  ASSERT_TRUE(parseLpText(text.data(), text.size(), "t.lp", model, error)) << error;
  // Columns: F, c, ZZ, Y.
  struct Case {
    const char* what;
    std::vector<double> values;
    bool holds;
    double objective;
    const char* words;
  };
  const Case cases[] = {
      {"near-integers",
       {1.0000000001, 1.9999999998, 7.0000001, 0.99999999},
       true,
       1234 + 0.9999999999,
       ""},
      {"a binary at 1e-9 does not switch a big-M row on",
       {1, 0, 2, 1e-9},
       false,
       0,
       "constraint 1 is broken"},
      {"out of bounds after rounding",
       {1, 0, 0, 2.000001},
       false,
       0,
       "'Y' = 2 is outside its bounds"},
      {"a fractional integer", {1, 0, 0, 0.5}, false, 0, "'Y' = 0.5 is not an integer"},
      {"an integer further off than GLPK's tolerance",
       {1, 0, 3.00002, 1},
       false,
       0,
       "'ZZ' = 3.0000200000000001 is not an integer"},
      {"row broken",
       {0, 0, 0, 0},
       false,
       0,
       "constraint 2 is broken: left-hand side 0, needs >= 1"},
      {"no number", {1, NAN, 0, 0}, false, 0, "'c' has no finite value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> values = c.values;
    double objective = -1.0;
    std::string failure = checkLpSolution(model, values, objective);
    if (c.holds) {
      EXPECT_EQ(failure, "");
      EXPECT_DOUBLE_EQ(objective, c.objective);
      EXPECT_EQ(values[0], 1.0);
      EXPECT_EQ(values[2], 7.0);
      EXPECT_EQ(values[3], 1.0);
    } else {
      EXPECT_NE(failure.find(c.words), std::string::npos) << failure;
    }
  }
  std::vector<double> integral = {3.0000000002, 0, 0, 0};
  double objective = 0;
  ASSERT_EQ(checkLpSolution(model, integral, objective), "");
  EXPECT_EQ(objective, 3702.0);
  EXPECT_EQ(static_cast<int>(objective), 3702);
}

// A small instance whose period-0 optimum is worked out by hand. Machine i serves only product
// i, except that machine 0 can also serve product 5. Period 0 moves 10 units from product 0 to
// 1, 4 from 1 to 5 and 3 from 5 to 2; each flow between products on different machines pays
// the distance of the machines' locations. Product 5 may stand on machine 0 and on machine 5 at
// once (capacities allow it), so each flow that touches it takes the nearer of the two:
//   cost = 10 d(0,1) + 4 min(d(1,0), d(1,5)) + 3 min(d(5,2), d(0,2)) in machine locations.
// Period 1 moves nothing and costs 0 whatever the plan.
Instance handInstance() {
  Instance data = makeDesignInstance();
  data.distance = {{0, 10, 20, 10, 20, 30}, {10, 0, 10, 20, 10, 20}, {20, 10, 0, 30, 20, 10},
                   {10, 20, 30, 0, 10, 20}, {20, 10, 20, 10, 0, 10}, {30, 20, 10, 20, 10, 0}};
  for (int i = 0; i < data.machines; ++i) data.capable[i][i] = 1;
  data.capable[0][5] = 1;
  data.transfer[0][0][1] = 10;
  data.transfer[0][1][5] = 4;
  data.transfer[0][5][2] = 3;
  for (int q = 0; q < data.products; ++q)
    for (int s = 0; s < data.periods; ++s) data.demand[q][s] = 10;
  for (int i = 0; i < data.machines; ++i) {
    data.capacityMax[i] = 100;
    data.capacityMin[i] = 1;
  }
  return data;
}

double columnValue(StandInSession& solver, CPXENVptr env, CPXLPptr lp, const char* name) {
  int index = -1;
  if (solver.CPXgetcolindex(env, lp, name, &index) != 0) return NAN;
  double x = NAN;
  if (solver.CPXgetx(env, lp, &x, index, index) != 0) return NAN;
  return x;
}

TEST_F(Solver, PeriodModelOfAHandSolvedInstance) {
  const Instance hand = handInstance();
  ModelTexts texts(hand);
  struct Case {
    PlanRow row;
    int period;
    double optimum;
    std::vector<std::pair<const char*, double>> values;
  };
  const Case cases[] = {
      // 10*d(0,1) + 4*min(d(1,0), d(1,5)) + 3*min(d(5,2), d(0,2)) = 10*10 + 4*10 + 3*10
      {{0, 1, 2, 3, 4, 5},
       0,
       170,
       {{"F(0,1)", 10},
        {"F(1,0)", 4},
        {"F(5,2)", 3},
        {"F(1,5)", 0},
        {"Y(0,5)", 1},
        {"Y(5,5)", 1},
        {"Y(1,5)", 0},
        {"W(0,1,0,1)", 10},
        {"W(1,0,1,5)", 4},
        {"W(5,2,5,2)", 3},
        {"US(3)", 1}}},
      // Machine 5 on location 0 and machine 0 on location 5:
      // 10*d(5,1) + 4*min(d(1,0), d(1,5)) + 3*min(d(0,2), d(5,2)) = 200 + 40 + 30
      {{5, 1, 2, 3, 4, 0}, 0, 270, {{"F(0,1)", 10}, {"F(1,5)", 4}, {"F(0,2)", 3}}},
      {{3, 5, 0, 2, 4, 1}, 1, 0, {{"F(0,1)", 0}, {"Y(0,0)", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "period " << c.period << ", row starting " << c.row[0]);
    LayoutPlan plan{c.row, c.row, c.row};
    std::string path = writeTemp("hand.lp", periodModelText(texts, plan, c.period));
    for (bool cached : {false, true}) {
      solver.solverSetCacheEnabled(cached);
      int status;
      CPXENVptr env = solver.CPXopenCPLEX(&status);
      solver.CPXsetintparam(env, CPX_PARAM_SCRIND, 0);
      solver.CPXsetintparam(env, CPX_PARAM_THREADS, 0);
      solver.CPXsetintparam(env, CPX_PARAM_PREIND, 1);
      CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
      ASSERT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
      ASSERT_EQ(solver.CPXmipopt(env, lp), 0);
      double objective = NAN;
      ASSERT_EQ(solver.CPXgetobjval(env, lp, &objective), 0);
      EXPECT_EQ(objective, c.optimum);
      for (const auto& [name, value] : c.values)
        EXPECT_EQ(columnValue(solver, env, lp, name), value) << name;
      solver.CPXfreeprob(env, &lp);
      solver.CPXcloseCPLEX(&env);
    }
  }
}

// The whole-plan model of the same instance: the period optima plus the rearrangement
// cost, which the model carries as the constant of its objective.
TEST_F(Solver, PlanModelOfAHandSolvedInstance) {
  Instance hand = handInstance();
  for (int u = 0; u < hand.machines; ++u) hand.rearrangementCost[u] = u + 1;
  ModelTexts texts(hand);
  // Period 0 as above (170), periods 1 and 2 move nothing; locations 0 and 5 change machines
  // twice: 2 * (1 + 6).
  LayoutPlan plan{PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{5, 1, 2, 3, 4, 0}, PlanRow{0, 1, 2, 3, 4, 5}};
  std::string path = writeTemp("hand3.lp", planModelText(texts, plan));
  int status;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  ASSERT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(solver.CPXmipopt(env, lp), 0);
  double objective = NAN;
  ASSERT_EQ(solver.CPXgetobjval(env, lp, &objective), 0);
  EXPECT_EQ(objective, 184.0);
  EXPECT_EQ(columnValue(solver, env, lp, "F(0,1,0)"), 10.0);
  EXPECT_EQ(columnValue(solver, env, lp, "W(5,2,5,2,0)"), 3.0);
  EXPECT_EQ(columnValue(solver, env, lp, "F(0,1,1)"), 0.0);
  EXPECT_EQ(columnValue(solver, env, lp, "Y(0,0,2)"), 1.0);
  EXPECT_TRUE(std::isnan(columnValue(solver, env, lp, "F(0,1)")));
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
}

// An instance of three machines, two products and two periods, so that no loop can take one
// size for another. Machine 0 serves product 0, machines 1 and 2 serve product 1. Period 0
// moves 10 units from product 0 to 1, period 1 moves 4 from product 1 to 0; each flow takes
// the nearer of machines 1 and 2:
//   period 0: 10 min(d(0,1), d(0,2)), period 1: 4 min(d(1,0), d(2,0)) in machine locations.
// Locations 0, 1, 2: d(0,1) = 5, d(1,2) = 7, d(0,2) = 20.
Instance unevenInstance() {
  Instance data = makeInstance(3, 2, 2);
  data.distance = {{0, 5, 20}, {5, 0, 7}, {20, 7, 0}};
  data.capable = {{1, 0}, {0, 1}, {0, 1}};
  data.transfer[0][0][1] = 10;
  data.transfer[1][1][0] = 4;
  data.demand = {{10, 10}, {10, 10}};
  data.rearrangementCost = {1, 2, 4};
  data.capacityMax = {100, 100, 100};
  data.capacityMin = {1, 1, 1};
  return data;
}

TEST_F(Solver, ModelsOfAHandSolvedInstanceOfOtherSizes) {
  const Instance uneven = unevenInstance();
  ModelTexts texts(uneven);
  struct Case {
    const char* name;
    LayoutPlan plan;
    int period;  // -1: the model of the whole plan
    double optimum;
  };
  const Case cases[] = {
      // machine 0 on location 0, machine 1 on 1: 10 d(0,1)
      {"period 0, machines in order", {PlanRow{0, 1, 2}, PlanRow{0, 1, 2}}, 0, 50},
      // machine 2 on location 1 takes the flow that machine 1 on location 2 would: 10 d(0,1)
      {"period 0, machines 1 and 2 swapped", {PlanRow{0, 2, 1}, PlanRow{0, 1, 2}}, 0, 50},
      // machine 0 on location 2, machine 2 on location 1: 10 d(2,1)
      {"period 0, machine 0 last", {PlanRow{1, 2, 0}, PlanRow{0, 1, 2}}, 0, 70},
      // machine 0 on location 1, machine 1 on location 0: 4 d(0,1)
      {"period 1, machine 0 in the middle", {PlanRow{0, 1, 2}, PlanRow{1, 0, 2}}, 1, 20},
      // machine 0 on location 2, machine 1 on location 1: 4 d(1,2)
      {"period 1, machine 0 last", {PlanRow{0, 1, 2}, PlanRow{2, 1, 0}}, 1, 28},
      // 70 + 28, and locations 0 and 1 change their machines: 1 + 2
      {"the whole plan", {PlanRow{1, 2, 0}, PlanRow{2, 1, 0}}, -1, 101},
  };
  solver.solverSetCacheEnabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        c.period < 0 ? planModelText(texts, c.plan) : periodModelText(texts, c.plan, c.period);
    const Solve solve = solveFile(solver, writeTemp("uneven.lp", text));
    ASSERT_EQ(solve.objectiveStatus, 0) << solve.errors;
    EXPECT_EQ(solve.objective, c.optimum);
  }
}

// The bundled example: the reader and the solve agree with GLPK's own program, which reads
// these files too (they hold no constant and no repeated term for a permutation row).
TEST_F(Solver, ExamplePeriodModelsAgreeWithGlpsol) {
  if (std::system("glpsol --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "glpsol not installed";
  Instance example;
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, example), ReadStatus::ok);
  ModelTexts texts(example);
  LayoutPlan plan{PlanRow{3, 0, 5, 1, 4, 2}, PlanRow{2, 4, 1, 0, 5, 3}, PlanRow{0, 1, 2, 3, 4, 5}};
  for (int period = 0; period < example.periods; ++period) {
    SCOPED_TRACE(period);
    std::string path = writeTemp("example.lp", periodModelText(texts, plan, period));
    std::string report = tempPath("glpsol.txt");
    std::string command = "glpsol --lp '" + path + "' -o '" + report + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string text = readFile(report);
    size_t at = text.find("obj = ");
    ASSERT_NE(at, std::string::npos) << text;
    double expected = std::atof(text.c_str() + at + 6);
    solver.solverSetCacheEnabled(false);
    Solve solve = solveFile(solver, path);
    ASSERT_EQ(solve.objectiveStatus, 0) << solve.errors;
    EXPECT_EQ(solve.objective, expected);
    EXPECT_EQ(solve.objective, std::floor(solve.objective));
  }
}

TEST_F(ResultCache, AnswersARepeatedFileAsAFreshSolveDoes) {
  Instance example;
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, example), ReadStatus::ok);
  ModelTexts texts(example);
  LayoutPlan plan{PlanRow{4, 2, 0, 5, 1, 3}, PlanRow{4, 2, 0, 5, 1, 3}, PlanRow{4, 2, 0, 5, 1, 3}};
  std::string text = periodModelText(texts, plan, 1);
  std::string path = writeTemp("cache.lp", text);

  solver.solverSetCacheEnabled(false);
  SolverStats before = solver.solverStats();
  Solve fresh = solveFile(solver, path);
  SolverStats after = solver.solverStats();
  EXPECT_EQ(after.solved - before.solved, 1);
  EXPECT_EQ(after.cached - before.cached, 0);
  ASSERT_EQ(fresh.objectiveStatus, 0) << fresh.errors;
  ASSERT_FALSE(fresh.x.empty());

  solver.solverSetCacheEnabled(true);
  Solve first = solveFile(solver, path);
  Solve repeated = solveFile(solver, path);
  SolverStats end = solver.solverStats();
  EXPECT_EQ(end.solved - after.solved, 1);
  EXPECT_EQ(end.cached - after.cached, 1);
  for (const Solve* solve : {&first, &repeated}) {
    EXPECT_EQ(solve->read, 0);
    EXPECT_EQ(solve->mipopt, 0);
    EXPECT_EQ(solve->objectiveStatus, 0);
    EXPECT_EQ(solve->objective, fresh.objective);
    EXPECT_EQ(solve->x, fresh.x);
    EXPECT_EQ(solve->errors, "");
  }

  // Names are looked up in a repeated file as in a fresh one.
  int status;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  ASSERT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ASSERT_EQ(solver.CPXmipopt(env, lp), 0);
  LpModel model;
  std::string error;
  ASSERT_TRUE(parseLpText(text.data(), text.size(), "t.lp", model, error));
  for (const char* name : {"F(0,1)", "W(5,5,5,5)", "Y(2,3)", "US(0)", "Z(1,2,3,4)", "H(5)"}) {
    SCOPED_TRACE(name);
    int index = -1;
    ASSERT_EQ(solver.CPXgetcolindex(env, lp, name, &index), 0);
    EXPECT_EQ(index, lpColumnIndex(model, name));
    EXPECT_EQ(columnValue(solver, env, lp, name), fresh.x[index]);
  }
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
  EXPECT_EQ(solver.solverStats().cached - end.cached, 1);

  // Other bytes are another model, even when they mean the same; so is another presolve setting.
  Solve commented = solveFile(solver, writeTemp("cache_comment.lp", text + "\n\\ same model"));
  EXPECT_EQ(commented.objective, fresh.objective);
  Solve noPresolve = solveFile(solver, path, 0);
  EXPECT_EQ(noPresolve.objective, fresh.objective);
  EXPECT_EQ(solver.solverStats().solved - end.solved, 2);
}

TEST_F(ResultCache, AnswersAnInfeasibleFileWithoutASolution) {
  std::string path = writeTemp("cache_infeasible.lp", "MIN\nx\nST\nx >= 2\nx <= 1\nEND\n\\ cache");
  Solve first = solveFile(solver, path);
  SolverStats before = solver.solverStats();
  Solve repeated = solveFile(solver, path);
  EXPECT_EQ(solver.solverStats().cached - before.cached, 1);
  EXPECT_EQ(solver.solverStats().solved - before.solved, 0);
  for (const Solve* solve : {&first, &repeated}) {
    EXPECT_EQ(solve->read, 0);
    EXPECT_EQ(solve->mipopt, 0);
    EXPECT_NE(solve->objectiveStatus, 0);
  }
}

// The answer of one solve of the file at `path`, exported as a worker does it: read, optimise,
// export; none before the model is read and optimised.
std::string exportedAnswer(StandInSession& solver, const std::string& path) {
  int status = 1;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  solver.CPXsetintparam(env, CPX_PARAM_PREIND, 1);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  std::string answer = "left over";
  EXPECT_NE(solver.solverExportAnswer(env, lp, answer), 0);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  EXPECT_NE(solver.solverExportAnswer(env, lp, answer), 0);
  EXPECT_EQ(solver.CPXmipopt(env, lp), 0);
  EXPECT_EQ(solver.solverExportAnswer(env, lp, answer), 0);
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
  return answer;
}

TEST_F(SolvedAhead, AnAnswerTakenInAnswersItsModelAsASolveWould) {
  Instance example;
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, example), ReadStatus::ok);
  ModelTexts texts(example);
  const LayoutPlan plan{PlanRow{5, 3, 1, 0, 2, 4}, PlanRow{1, 5, 3, 0, 4, 2},
                        PlanRow{3, 0, 4, 1, 2, 5}};
  const std::string oneUse = periodModelText(texts, plan, 0);
  const std::string kept = periodModelText(texts, plan, 2);
  const std::string oneUsePath = writeTemp("ahead_one_use.lp", oneUse);
  const std::string keptPath = writeTemp("ahead_kept.lp", kept);

  // Solved elsewhere, and here for reference, with the cache off: nothing is kept of either.
  solver.solverSetCacheEnabled(false);
  const std::string oneUseAnswer = exportedAnswer(solver, oneUsePath);
  const std::string keptAnswer = exportedAnswer(solver, keptPath);
  const Solve oneUseFresh = solveFile(solver, oneUsePath);
  const Solve keptFresh = solveFile(solver, keptPath);
  ASSERT_EQ(oneUseFresh.objectiveStatus, 0) << oneUseFresh.errors;
  ASSERT_EQ(keptFresh.objectiveStatus, 0) << keptFresh.errors;
  EXPECT_EQ(solver.solverAnswersFor(oneUse, 1), 0);

  // Without the cache each answer taken in answers one read of exactly those bytes.
  SolverStats before = solver.solverStats();
  ASSERT_EQ(solver.solverImportAnswer(oneUse, oneUseAnswer), 0);
  ASSERT_EQ(solver.solverImportAnswer(oneUse, oneUseAnswer), 0);
  EXPECT_EQ(solver.solverAnswersFor(oneUse, 1), 2);
  EXPECT_EQ(solver.solverAnswersFor(oneUse, 0), 0);  // another presolve setting is another model
  std::vector<Solve> reads;
  for (int n = 0; n < 3; ++n) reads.push_back(solveFile(solver, oneUsePath));
  SolverStats after = solver.solverStats();
  EXPECT_EQ(after.ahead - before.ahead, 2);
  EXPECT_EQ(after.cached - before.cached, 2);
  EXPECT_EQ(after.solved - before.solved, 1);  // the third read found no answer left
  EXPECT_EQ(solver.solverAnswersFor(oneUse, 1), 0);
  for (const Solve& read : reads) {
    EXPECT_EQ(read.mipopt, 0);
    EXPECT_EQ(read.objective, oneUseFresh.objective);
    EXPECT_EQ(read.x, oneUseFresh.x);
    EXPECT_EQ(read.errors, "");
  }

  // With the cache on an answer taken in is kept for every later read.
  solver.solverSetCacheEnabled(true);
  EXPECT_EQ(solver.solverAnswersFor(kept, 1), 0);
  ASSERT_EQ(solver.solverImportAnswer(kept, keptAnswer), 0);
  EXPECT_EQ(solver.solverAnswersFor(kept, 1), INT_MAX);
  before = solver.solverStats();
  for (int n = 0; n < 2; ++n) {
    const Solve read = solveFile(solver, keptPath);
    EXPECT_EQ(read.objective, keptFresh.objective);
    EXPECT_EQ(read.x, keptFresh.x);
  }
  after = solver.solverStats();
  EXPECT_EQ(after.solved - before.solved, 0);
  EXPECT_EQ(after.cached - before.cached, 2);
}

TEST_F(SolvedAhead, AnAnswerForOtherBytesOrDamagedIsRefused) {
  const std::string model = "MIN\nx + y\nST\nx + y >= 3\nBOUNDS\nx <= 2\nGENERAL\nx\nEND\n";
  const std::string path = writeTemp("ahead_refused.lp", model);
  solver.solverSetCacheEnabled(false);
  const std::string answer = exportedAnswer(solver, path);
  ASSERT_FALSE(answer.empty());
  std::string wrongTag = answer;
  wrongTag[0] = 'X';
  struct Case {
    const char* name;
    std::string bytes;  // the model the answer is offered for
    std::string answer;
  };
  const Case cases[] = {
      {"another model's bytes", model + "\\ another", answer},
      {"cut short", model, answer.substr(0, answer.size() - 1)},
      {"a byte too many", model, answer + "x"},
      {"not an answer", model, wrongTag},
      {"empty", model, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SolverStats before = solver.solverStats();
    EXPECT_NE(solver.solverImportAnswer(c.bytes, c.answer), 0);
    EXPECT_EQ(solver.solverAnswersFor(c.bytes, 1), 0);
    EXPECT_EQ(solver.solverStats().ahead, before.ahead);
  }
  // Nothing was kept: the model is solved when it is read.
  const SolverStats before = solver.solverStats();
  const Solve read = solveFile(solver, path);
  EXPECT_EQ(read.objective, 3.0);
  EXPECT_EQ(solver.solverStats().solved - before.solved, 1);
}

// The period model texts of `plans` on the instance of `texts`, in evaluation order.
std::vector<std::string> periodModels(ModelTexts& texts, const std::vector<LayoutPlan>& plans) {
  std::vector<std::string> models;
  for (const LayoutPlan& plan : plans) {
    for (int period = 0; period < texts.instance().periods; ++period) {
      models.push_back(periodModelText(texts, plan, period));
    }
  }
  return models;
}

// The objective of each model, solved from the temporary file `name` (one per test: the
// tests may run side by side).
std::vector<double> objectives(StandInSession& solver, const std::vector<std::string>& texts,
                               const std::string& name) {
  std::vector<double> values;
  for (const std::string& text : texts) {
    Solve solve = solveFile(solver, writeTemp(name, text));
    EXPECT_EQ(solve.errors, "");
    values.push_back(solve.objective);
  }
  return values;
}

// `count` plans of the sizes of `data` from the generator seeded with `seed`: an initial plan
// whose rows 1 and 2 are shuffled again.
std::vector<LayoutPlan> randomPlans(const Instance& data, uint32_t seed, int count) {
  RandomGenerator random(seed);
  std::vector<LayoutPlan> plans;
  for (int n = 0; n < count; ++n) {
    LayoutPlan plan = makeInitialPlan(random, data.machines, data.periods);
    shuffleRow(random, plan[1]);
    shuffleRow(random, plan[2]);
    plans.push_back(plan);
  }
  return plans;
}

// Models that share their rows with earlier ones start from those: the answer is the one a
// cold solve gives, and the one the cache gives back.
TEST_F(WarmSolve, GivesTheObjectiveOfAColdSolve) {
  Instance example;
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, example), ReadStatus::ok);
  ModelTexts texts(example);
  std::vector<std::string> models = periodModels(texts, randomPlans(example, 77, 6));
  solver.solverSetCacheEnabled(false);
  solver.milp().releaseKeptBlocks();
  MilpCounters start = solver.milp().counters();
  std::vector<double> warm = objectives(solver, models, "warm_cold.lp");
  MilpCounters afterWarm = solver.milp().counters();
  solver.solverSetWarmStart(false);
  std::vector<double> cold = objectives(solver, models, "warm_cold.lp");
  MilpCounters afterCold = solver.milp().counters();
  solver.solverSetWarmStart(true);
  solver.solverSetCacheEnabled(true);
  objectives(solver, models, "warm_cold.lp");  // stores them
  std::vector<double> cached = objectives(solver, models, "warm_cold.lp");
  EXPECT_EQ(warm, cold);
  EXPECT_EQ(cached, cold);
  // The first model of each period is cold, every later one warm.
  EXPECT_EQ(afterWarm.cold - start.cold, example.periods);
  EXPECT_EQ(afterWarm.warm - start.warm, static_cast<long long>(models.size()) - example.periods);
  EXPECT_EQ(afterCold.warm - afterWarm.warm, 0);
  EXPECT_EQ(afterCold.cold - afterWarm.cold, static_cast<long long>(models.size()));
  for (double objective : cold) EXPECT_EQ(objective, std::floor(objective));
}

// A warm search that passes the node cap is dropped; the cold solve gives the same answer.
TEST_F(WarmSolve, ASearchPastTheNodeCapIsSolvedCold) {
  Instance example;
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, example), ReadStatus::ok);
  ModelTexts texts(example);
  std::vector<std::string> models = periodModels(texts, randomPlans(example, 78, 3));
  solver.solverSetCacheEnabled(false);
  solver.solverSetWarmStart(false);
  std::vector<double> cold = objectives(solver, models, "node_cap.lp");
  solver.solverSetWarmStart(true);
  SolveSettings usual = solver.milp().settings();
  SolveSettings capped = usual;
  capped.incumbents = false;
  capped.nodeCap = 1;
  solver.milp().setSettings(capped);
  solver.milp().releaseKeptBlocks();
  MilpCounters start = solver.milp().counters();
  std::vector<double> warm = objectives(solver, models, "node_cap.lp");
  MilpCounters end = solver.milp().counters();
  EXPECT_EQ(warm, cold);
  EXPECT_GT(end.coldFallbacks - start.coldFallbacks, 0);
}

// A few constraint blocks are kept; the one used least recently goes first.
TEST_F(WarmSolve, KeepsAFewBlocksTheLeastRecentlyUsedGoesFirst) {
  solver.solverSetCacheEnabled(false);
  solver.milp().releaseKeptBlocks();
  // Block b: its rows differ by the right-hand side; objective n makes the file new.
  auto solveBlock = [this](int b, int n) {
    std::string text = "MINIMIZE\n" + std::to_string(n + 1) +
                       "x + y\nSUBJECT TO\nx + 2y >= " + std::to_string(b + 3) +
                       "\nx - y <= 4\nGENERALS\nx y\nEND";
    MilpCounters before = solver.milp().counters();
    Solve solve = solveFile(solver, writeTemp("blocks.lp", text));
    EXPECT_EQ(solve.objectiveStatus, 0);
    return solver.milp().counters().warm - before.warm == 1 ? 'w' : 'c';
  };
  std::string seen;
  seen += solveBlock(0, 0);                               // A
  seen += solveBlock(0, 1);                               // A again: warm
  for (int b = 1; b <= 3; ++b) seen += solveBlock(b, 0);  // B, C, D
  seen += solveBlock(0, 2);                               // A: warm, and now the most recently used
  seen += solveBlock(4, 0);                               // E: one block too many, B goes
  seen += solveBlock(0, 3);                               // A: still kept
  seen += solveBlock(1, 1);                               // B: gone, cold
  EXPECT_EQ(seen, "cwcccwcwc");
}

// The bundled example's proven optimum plan: its period models, warm or cold, and its
// whole-plan model, whose constraint block no period model shares, so that it is solved cold
// after any history of period solves.
TEST_F(Solver, ExampleOptimumPlanCostsWhatItIsProvenToCost) {
  Instance example;
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, example), ReadStatus::ok);
  ModelTexts texts(example);
  LayoutPlan plan{PlanRow{3, 2, 4, 0, 1, 5}, PlanRow{3, 5, 4, 0, 1, 2}, PlanRow{3, 5, 4, 1, 0, 2}};
  EXPECT_EQ(rearrangementConstant(example, plan), 153);
  std::vector<std::string> models = periodModels(texts, randomPlans(example, 79, 2));
  std::vector<std::string> own = periodModels(texts, {plan});
  models.insert(models.end(), own.begin(), own.end());
  solver.solverSetCacheEnabled(false);
  std::vector<double> periods =
      objectives(solver, models, "optimum_plan.lp");  // its own last, warm
  EXPECT_EQ(std::vector<double>(periods.end() - 3, periods.end()),
            (std::vector<double>{3700, 6420, 3310}));
  MilpCounters before = solver.milp().counters();
  Solve whole = solveFile(solver, writeTemp("three.lp", planModelText(texts, plan)));
  MilpCounters after = solver.milp().counters();
  EXPECT_EQ(whole.objective, 13583);
  EXPECT_EQ(after.cold - before.cold, 1);
  EXPECT_EQ(after.warm - before.warm, 0);
}

}  // namespace

// A dense LP with one integer column that no presolve reduces: GLPK needs more than 1 MB
// for it. Its objective depends on `variant`, its rows on `rhs`.
std::string denseModel(int variant, int rhs) {
  const int size = 200;
  std::string text = "MINIMIZE\n";
  for (int j = 0; j < size; ++j) {
    text += "+" + std::to_string(1 + (j * (7 + variant)) % 9) + "x" + std::to_string(j) + "\n";
  }
  text += "SUBJECT TO\n";
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      text += "+" + std::to_string(1 + (i * 31 + j * 17) % 9) + "x" + std::to_string(j) + "\n";
    }
    text += ">=" + std::to_string(rhs) + "\n";
  }
  return text + "GENERALS\nx0\nEND";
}

// GLPK ends the process on an error of its own (here: its memory running out); the stand-in
// turns that into a solve that could not run, and the next solve works as before. The error
// takes the problems kept for warm solves with it; a later model of their rows is solved warm
// on a problem built afresh.
TEST_F(Solver, AnErrorInsideGlpkFailsOnlyThatSolve) {
  solver.solverSetCacheEnabled(false);
  std::string kept = writeTemp("kept.lp", denseModel(0, 100));
  ASSERT_EQ(solveFile(solver, kept).objectiveStatus, 0);
  ASSERT_EQ(solveFile(solver, kept).objectiveStatus, 0);  // warm: its rows were seen
  for (int presolve : {1, 0}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      SCOPED_TRACE(::testing::Message() << "presolve " << presolve << ", attempt " << attempt);
      // Rows not seen before: the first solve is cold.
      std::string path = writeTemp("memory.lp", denseModel(attempt, 200 + 10 * presolve + attempt));
      setMemoryLimit(solver, 1);
      ::testing::internal::CaptureStdout();
      Solve failed = solveFile(solver, path, presolve);
      std::string output = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(failed.read, 0);
      EXPECT_NE(failed.mipopt, 0);
      EXPECT_NE(failed.objectiveStatus, 0);
      EXPECT_EQ(failed.errors.compare(0, path.size() + 2, path + ": "), 0) << failed.errors;
      EXPECT_NE(failed.errors.find("internal error"), std::string::npos) << failed.errors;
      EXPECT_EQ(failed.errors.find('\n'), failed.errors.size() - 1) << failed.errors;
      EXPECT_EQ(output, "");
      setMemoryLimit(solver, 0);
      Solve solved = solveFile(solver, path, presolve);
      EXPECT_EQ(solved.objectiveStatus, 0) << solved.errors;
      EXPECT_EQ(solved.errors, "");
    }
  }
  MilpCounters before = solver.milp().counters();
  Solve again = solveFile(solver, writeTemp("kept.lp", denseModel(1, 100)));
  EXPECT_EQ(again.objectiveStatus, 0) << again.errors;
  EXPECT_EQ(solver.milp().counters().warm - before.warm, 1);
  EXPECT_EQ(solver.milp().counters().coldFallbacks - before.coldFallbacks, 0);
}

// Without any presolve GLPK hands this model back with binaries a hair off 1, so that a
// big-M row of the rounded solution is broken (checked: this is so with GLPK 5.0). The
// stand-in does not hand that out; it repairs it, and the optimum is the one found with
// presolve in the first place (where the tightened big-M rows leave nothing to repair).
TEST_F(Solver, ASolutionThatBreaksARowIsNotHandedOut) {
  Instance example;
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, example), ReadStatus::ok);
  ModelTexts texts(example);
  LayoutPlan plan{PlanRow{0, 2, 1, 3, 5, 4}, PlanRow{0, 2, 1, 3, 5, 4}, PlanRow{0, 2, 1, 3, 5, 4}};
  std::string path = writeTemp("big_m.lp", periodModelText(texts, plan, 0));
  solver.solverSetCacheEnabled(false);
  SolverStats start = solver.solverStats();
  Solve withPresolve = solveFile(solver, path, 1);
  SolverStats between = solver.solverStats();
  Solve withoutPresolve = solveFile(solver, path, 0);
  SolverStats end = solver.solverStats();
  ASSERT_EQ(withPresolve.objectiveStatus, 0) << withPresolve.errors;
  ASSERT_EQ(withoutPresolve.objectiveStatus, 0) << withoutPresolve.errors;
  EXPECT_EQ(between.repaired - start.repaired, 0);
  EXPECT_EQ(end.repaired - between.repaired, 1);  // the path under test was taken
  EXPECT_EQ(end.retried - start.retried, 0);
  EXPECT_EQ(withoutPresolve.objective, withPresolve.objective);
  EXPECT_EQ(withoutPresolve.errors, "");
}

namespace {

// The values of every column of a model, in column order, as GLPK's own program gives them.
struct GlpsolAnswer {
  bool optimal = false;  // it says it found an integer optimum
  double objective = NAN;
  std::vector<double> x;
};

bool glpsolInstalled() { return std::system("glpsol --version > /dev/null 2>&1") == 0; }

// Runs glpsol on the model file at `path`. Its reader numbers the columns as ours does, in the
// order their names first appear.
GlpsolAnswer glpsolSolve(const std::string& path) {
  GlpsolAnswer answer;
  std::string solution = path + ".glpsol";
  std::string command = "glpsol --lp '" + path + "' -w '" + solution + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return answer;
  std::istringstream lines(readFile(solution));
  std::string line;
  while (std::getline(lines, line)) {
    int rows = 0, columns = 0, index = 0;
    char status = 0;
    double value = 0.0;
    if (std::sscanf(line.c_str(), "s mip %d %d %c %lf", &rows, &columns, &status, &value) == 4) {
      answer.optimal = status == 'o';
      answer.objective = value;
      answer.x.assign(static_cast<size_t>(columns), NAN);
    } else if (std::sscanf(line.c_str(), "j %d %lf", &index, &value) == 2 && index >= 1 &&
               index <= static_cast<int>(answer.x.size())) {
      answer.x[static_cast<size_t>(index - 1)] = value;
    }
  }
  return answer;
}

// The instance the large-capacity and check tests below write their models of.
Instance testData;

std::string periodText(const LayoutPlan& plan, int period) {
  ModelTexts texts(testData);
  return periodModelText(texts, plan, period);
}

std::string wholePlanText(const LayoutPlan& plan) {
  ModelTexts texts(testData);
  return planModelText(texts, plan);
}

// The model file at `path` read into a problem (not solved), and `x` checked against it.
struct ValuesCheck {
  int status = -1;
  double objective = NAN;
  std::string failure;
};
ValuesCheck checkValues(StandInSession& solver, const std::string& path,
                        const std::vector<double>& x) {
  ValuesCheck check;
  int status = 1;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  EXPECT_EQ(solver.CPXreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  check.status = solver.solverCheckValues(env, lp, x.data(), static_cast<int>(x.size()),
                                          &check.objective, check.failure);
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
  return check;
}

// The final report's model of the hand-solved instance: its solution passes the check with
// the solve's objective; a value out of its bounds, one that breaks a row and a fractional
// integer are each named, and the objective is left alone.
TEST_F(CheckValues, NamesTheFirstBoundRowOrIntegerThatFails) {
  Instance saved = testData;
  testData = handInstance();
  for (int u = 0; u < testData.machines; ++u) testData.rearrangementCost[u] = u + 1;
  LayoutPlan plan{PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{5, 1, 2, 3, 4, 0}, PlanRow{0, 1, 2, 3, 4, 5}};
  const std::string text = wholePlanText(plan);
  const std::string path = writeTemp("check_values.lp", text);
  solver.solverSetCacheEnabled(false);
  const Solve solve = solveFile(solver, path);
  solver.solverSetCacheEnabled(true);
  ASSERT_EQ(solve.objectiveStatus, 0) << solve.errors;
  LpModel model;
  std::string error;
  ASSERT_TRUE(parseLpText(text.data(), text.size(), "model.lp", model, error)) << error;
  ASSERT_EQ(solve.x.size(), static_cast<size_t>(lpColumnCount(model)));

  const ValuesCheck passed = checkValues(solver, path, solve.x);
  EXPECT_EQ(passed.status, 0);
  EXPECT_EQ(passed.failure, "");
  EXPECT_EQ(passed.objective, 184.0);

  // F(0,1,0) = 10 stands in one row only, the one that makes it the sum of its W.
  const int flow = lpColumnIndex(model, "F(0,1,0)");
  int flowRow = -1;
  for (int r = 0; r < lpRowCount(model) && flowRow < 0; ++r) {
    for (int t = model.rowStart[r]; t < model.rowStart[r + 1]; ++t) {
      if (model.termColumn[t] == flow) flowRow = r;
    }
  }
  ASSERT_GE(flowRow, 0);
  ASSERT_EQ(solve.x[static_cast<size_t>(flow)], 10.0);
  struct Case {
    const char* what;
    const char* column;
    double value;
    std::string failure;
  };
  const Case cases[] = {
      {"a bound", "W(5,2,5,2,0)", -1, "'W(5,2,5,2,0)' = -1 is outside its bounds"},
      {"a row", "F(0,1,0)", 11,
       "constraint " + std::to_string(flowRow + 1) + " is broken: left-hand side 1, needs = 0"},
      {"a fractional integer", "Y(0,0,2)", 0.5, "'Y(0,0,2)' = 0.5 is not an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> x = solve.x;
    x[static_cast<size_t>(lpColumnIndex(model, c.column))] = c.value;
    const ValuesCheck broken = checkValues(solver, path, x);
    EXPECT_NE(broken.status, 0);
    EXPECT_EQ(broken.failure, c.failure);
    EXPECT_TRUE(std::isnan(broken.objective));
  }

  // Too few values, or no model read, is not a check.
  std::vector<double> shorter(solve.x.begin(), solve.x.end() - 1);
  EXPECT_NE(checkValues(solver, path, shorter).status, 0);
  int status;
  CPXENVptr env = solver.CPXopenCPLEX(&status);
  CPXLPptr lp = solver.CPXcreateprob(env, &status, "model.lp");
  std::string failure;
  EXPECT_NE(solver.solverCheckValues(env, lp, solve.x.data(), static_cast<int>(solve.x.size()),
                                     nullptr, failure),
            0);
  EXPECT_NE(failure, "");
  solver.CPXfreeprob(env, &lp);
  solver.CPXcloseCPLEX(&env);
  testData = saved;
}

// Large capacities. The big-M rows are ZZ(i,q) - H(i) - 2147483647 Y(i,q) >= -2147483647 and
// ZZ(i,q) - 2147483647 Y(i,q) <= 0 with H up to the upper capacity; from about 1e7 on, GLPK's
// tolerances let a binary sit a hair off its integer value and the rounded solution breaks such
// a row (so does glpsol's own solution), which the stand-in repairs. Once the upper capacity
// is above the period's whole demand, capacities change no flow: every such model has the
// optimum of capacity 1000, where the numbers are small and glpsol's answer can be checked.
// Smaller upper capacities bind, and are compared with glpsol as they are.
enum class Lower { zero, example, half };

struct Capacities {
  int upper;
  Lower lower;
};

std::string capacityName(const Capacities& capacities) {
  const char* lower[] = {"LowerZero", "LowerOfTheExample", "LowerHalf"};
  return "Upper" + std::to_string(capacities.upper) + lower[static_cast<int>(capacities.lower)];
}

std::string capacityTestName(const ::testing::TestParamInfo<Capacities>& info) {
  return capacityName(info.param);
}

void PrintTo(const Capacities& capacities, std::ostream* out) { *out << capacityName(capacities); }

// The bundled example with every machine's upper capacity `upper` and lower capacity `lower`.
void useExampleWithCapacities(int upper, Lower lower) {
  ASSERT_EQ(readInstanceFile(MLAYOUT_EXAMPLE, testData), ReadStatus::ok);
  for (int i = 0; i < testData.machines; ++i) {
    testData.capacityMax[i] = upper;
    if (lower == Lower::zero) testData.capacityMin[i] = 0;
    if (lower == Lower::half) testData.capacityMin[i] = upper / 2;
  }
}

const LayoutPlan kIdentityPlan{PlanRow{0, 1, 2, 3, 4, 5}, PlanRow{0, 1, 2, 3, 4, 5},
                               PlanRow{0, 1, 2, 3, 4, 5}};

class LargeCapacities : public ::testing::TestWithParam<Capacities> {
 protected:
  void SetUp() override { saved_ = testData; }
  void TearDown() override { testData = saved_; }
  Instance saved_;
  StandInSession solver;
};

// Each period model of the identity plan, with and without presolve: a solution that passes
// the check (also when its values are checked against the file afresh), the optimum of
// capacity 1000 (or less) as glpsol finds it there, and never worse than a solution of glpsol
// that holds.
TEST_P(LargeCapacities, PeriodModelsHaveTheOptimumOfSmallCapacities) {
  if (!glpsolInstalled()) GTEST_SKIP() << "glpsol not installed";
  const Capacities capacities = GetParam();
  useExampleWithCapacities(std::min(capacities.upper, 1000), capacities.lower);
  std::vector<double> reference;
  for (int period = 0; period < testData.periods; ++period) {
    const std::string path =
        writeTemp(capacityName(capacities) + "_small.lp", periodText(kIdentityPlan, period));
    const GlpsolAnswer glpsol = glpsolSolve(path);
    ASSERT_TRUE(glpsol.optimal);
    const ValuesCheck check = checkValues(solver, path, glpsol.x);
    ASSERT_EQ(check.failure, "");
    ASSERT_EQ(check.objective, glpsol.objective);
    reference.push_back(glpsol.objective);
  }

  useExampleWithCapacities(capacities.upper, capacities.lower);
  solver.solverSetCacheEnabled(false);
  for (int period = 0; period < testData.periods; ++period) {
    const std::string path =
        writeTemp(capacityName(capacities) + ".lp", periodText(kIdentityPlan, period));
    const GlpsolAnswer glpsol = glpsolSolve(path);
    const bool glpsolHolds = glpsol.optimal && checkValues(solver, path, glpsol.x).status == 0;
    {
      SCOPED_TRACE(::testing::Message() << "period " << period);
      const Solve solve = solveFile(solver, path);
      ASSERT_EQ(solve.objectiveStatus, 0) << solve.errors;
      EXPECT_EQ(solve.errors, "");
      EXPECT_EQ(solve.objective, reference[static_cast<size_t>(period)]);
      const ValuesCheck check = checkValues(solver, path, solve.x);
      EXPECT_EQ(check.failure, "");
      EXPECT_EQ(check.objective, solve.objective);
      if (glpsolHolds) {
        EXPECT_LE(solve.objective, glpsol.objective);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Solver, LargeCapacities,
    ::testing::Values(Capacities{100, Lower::zero}, Capacities{100, Lower::half},
                      Capacities{100000, Lower::zero}, Capacities{20000000, Lower::zero},
                      Capacities{20000000, Lower::half}, Capacities{50000000, Lower::zero},
                      Capacities{200000000, Lower::example}, Capacities{1000000000, Lower::zero},
                      Capacities{1000000000, Lower::example}, Capacities{2000000000, Lower::zero},
                      Capacities{2000000000, Lower::example}, Capacities{2000000000, Lower::half}),
    capacityTestName);

// The example's data with upper capacities 2e7 and lower ones 0: GLPK's solution of period 2
// of the identity plan breaks a big-M row, with and without the stand-in's presolve; it is
// repaired to the optimum that glpsol finds, and nothing goes to standard error.
TEST_F(Solver, ABrokenSolutionOfLargeCapacitiesIsRepaired) {
  Instance saved = testData;
  useExampleWithCapacities(20000000, Lower::zero);
  const std::string path = writeTemp("repaired.lp", periodText(kIdentityPlan, 2));
  solver.solverSetCacheEnabled(false);
  for (int presolve : {1, 0}) {
    SCOPED_TRACE(presolve);
    const SolverStats before = solver.solverStats();
    const Solve solve = solveFile(solver, path, presolve);
    const SolverStats after = solver.solverStats();
    ASSERT_EQ(solve.objectiveStatus, 0) << solve.errors;
    EXPECT_EQ(solve.objective, 1240.0);
    EXPECT_EQ(solve.errors, "");
    EXPECT_EQ(after.repaired - before.repaired, 1);
    EXPECT_EQ(after.retried - before.retried, 0);
    EXPECT_EQ(checkValues(solver, path, solve.x).failure, "");
  }
  testData = saved;
}

// Warm solves (kept problems, the cheapest earlier solution as incumbent) and cold ones of the
// period models of a few plans with large capacities give the optima of capacity 1000.
TEST_F(WarmSolve, LargeCapacitiesGiveTheOptimaOfSmallOnes) {
  Instance saved = testData;
  solver.solverSetCacheEnabled(false);
  useExampleWithCapacities(1000, Lower::zero);
  const std::vector<LayoutPlan> plans = randomPlans(testData, 80, 4);
  ModelTexts smallTexts(testData);
  const std::vector<double> reference =
      objectives(solver, periodModels(smallTexts, plans), "large_warm.lp");
  const Capacities cases[] = {{20000000, Lower::zero}, {1000000000, Lower::example}};
  const SolverStats start = solver.solverStats();
  for (const Capacities& c : cases) {
    SCOPED_TRACE(c.upper);
    useExampleWithCapacities(c.upper, c.lower);
    ModelTexts largeTexts(testData);
    const std::vector<std::string> texts = periodModels(largeTexts, plans);
    solver.milp().releaseKeptBlocks();
    const MilpCounters before = solver.milp().counters();
    const std::vector<double> warm = objectives(solver, texts, "large_warm.lp");
    const MilpCounters after = solver.milp().counters();
    solver.solverSetWarmStart(false);
    const std::vector<double> cold = objectives(solver, texts, "large_warm.lp");
    solver.solverSetWarmStart(true);
    EXPECT_EQ(warm, reference);
    EXPECT_EQ(cold, reference);
    EXPECT_EQ(after.warm - before.warm, static_cast<long long>(texts.size()) - testData.periods);
  }
  EXPECT_GT(solver.solverStats().repaired - start.repaired, 0);
  testData = saved;
}

// With upper capacities 2e9, the primal simplex that solves the LP relaxation of the eighth of
// these models again from the basis the others left stalls at the edge of its feasibility
// tolerance and never ends (checked: this is so with GLPK 5.0). Its iteration limit ends it,
// and the model is solved cold.
TEST_F(WarmSolve, AnLpThatStallsFromAKeptBasisIsSolvedCold) {
  Instance saved = testData;
  useExampleWithCapacities(2000000000, Lower::example);
  const std::pair<PlanRow, int> models[] = {{{3, 4, 1, 2, 5, 0}, 2}, {{3, 1, 2, 4, 0, 5}, 1},
                                            {{3, 1, 4, 0, 5, 2}, 1}, {{3, 1, 5, 4, 0, 2}, 1},
                                            {{2, 5, 3, 1, 0, 4}, 0}, {{1, 2, 3, 5, 0, 4}, 1},
                                            {{3, 2, 4, 5, 0, 1}, 2}, {{5, 4, 0, 1, 3, 2}, 1}};
  std::vector<std::string> texts;
  for (const auto& [row, period] : models) {
    const LayoutPlan plan{row, row, row};
    texts.push_back(periodText(plan, period));
  }
  solver.solverSetCacheEnabled(false);
  solver.solverSetWarmStart(false);
  const std::vector<double> cold = objectives(solver, texts, "stalled.lp");
  solver.solverSetWarmStart(true);
  solver.milp().releaseKeptBlocks();
  const MilpCounters before = solver.milp().counters();
  const std::vector<double> warm = objectives(solver, texts, "stalled.lp");
  const MilpCounters after = solver.milp().counters();
  EXPECT_EQ(warm, cold);
  EXPECT_EQ(after.coldFallbacks - before.coldFallbacks, 1);
  testData = saved;
}

// Upper capacities 2e9 and lower ones 1e9: on these period models GLPK's branch and cut,
// misled by its tolerances, ends above the optimum on every path of its own (and so does
// glpsol: 2290, 2590 and 2590; checked with GLPK 5.0). The LP bound, by weak duality, proves
// the answer of capacity 1000 optimal, and a search with the objective cut off at that bound
// reaches it.
TEST_F(Solver, AnswersOfLargeNumbersReachTheLpBound) {
  Instance saved = testData;
  const std::pair<PlanRow, int> models[] = {
      {{1, 2, 0, 3, 4, 5}, 0}, {{4, 5, 3, 1, 2, 0}, 1}, {{1, 4, 0, 2, 5, 3}, 1}};
  solver.solverSetCacheEnabled(false);
  solver.solverSetWarmStart(false);
  for (const auto& [row, period] : models) {
    SCOPED_TRACE(::testing::Message() << "row starting " << row[0] << ", period " << period);
    const LayoutPlan plan{row, row, row};
    useExampleWithCapacities(1000, Lower::half);
    const Solve small = solveFile(solver, writeTemp("bound_small.lp", periodText(plan, period)));
    useExampleWithCapacities(2000000000, Lower::half);
    const std::string path = writeTemp("bound_large.lp", periodText(plan, period));
    const MilpCounters before = solver.milp().counters();
    const Solve large = solveFile(solver, path);
    const MilpCounters after = solver.milp().counters();
    ASSERT_EQ(small.objectiveStatus, 0) << small.errors;
    ASSERT_EQ(large.objectiveStatus, 0) << large.errors;
    EXPECT_EQ(large.objective, small.objective);
    EXPECT_EQ(large.errors, "");
    EXPECT_EQ(checkValues(solver, path, large.x).failure, "");
    EXPECT_EQ(after.secondOpinions - before.secondOpinions, 1);
  }
  testData = saved;
}

}  // namespace
