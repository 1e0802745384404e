#pragma once

// What the MILP solves follow and what they count, and the two handed down to every step of a
// solve.

// How presolved models are solved; each step can be switched off (for measurements).
struct SolveSettings {
  bool warm = true;        // keep blocks and solve their models warm
  bool incumbents = true;  // hand earlier solutions to branch and cut
  int nodeCap = 200;       // warm searches past this many nodes go cold (0: no cap)
  // Cold solves without GLPK's presolve, the LP with the dual simplex, and branching on the
  // first fractional column (false: GLPK's presolve and its default branching).
  bool tunedCold = true;
  // The memory one GLPK run may take beyond what GLPK holds already (0: no limit); a run that
  // needs more fails instead of ending the process.
  int memoryLimitMegabytes = 0;
};

struct MilpCounters {
  long long repaired = 0;       // solutions refused by the check and repaired
  long long retried = 0;        // refused by the check, not repaired, and solved the other way
  long long warm = 0;           // models solved warm to the end
  long long provenByBound = 0;  // of them: the earlier solution was optimal by the LP bound
  long long coldFallbacks = 0;  // warm solves dropped (node cap, or no trusted answer)
  // Of models with large numbers: answers above the LP bound replaced by a repaired rounding
  // of the LP solution that reaches it, and answers solved once more with GLPK's presolve.
  long long lpRounded = 0;
  long long secondOpinions = 0;
  long long cold = 0;  // models solved cold with the stand-in's presolve
};

// What one solve of a model works with: the settings it follows, the counters it adds to, and
// whether GLPK writes its output on the screen.
struct SolveContext {
  const SolveSettings& settings;
  MilpCounters& counters;
  bool screenOutput;
};
