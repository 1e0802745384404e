#pragma once

#include <string>
#include <vector>

#include "plan/plan.h"

// Each command takes the arguments after its name and returns the process exit status:
// 0 done, 1 a run that could not go on, 2 a usage error.

// The great deluge run (no command name): [--seed N] [--no-cache].
int runCommand(const std::vector<std::string>& args);
// mlayout model [--data FILE] [--period S] PLAN
int modelCommand(const std::vector<std::string>& args);
// mlayout cost [--data FILE] [--no-cache] PLAN
int costCommand(const std::vector<std::string>& args);
// mlayout optimum [--data FILE] [--jobs N]
int optimumCommand(const std::vector<std::string>& args);

// The usage text printed by --help and after a usage error.
extern const char* const kUsage;

// Parses 18 machine numbers (period 0 first) given as separate arguments or in one string,
// separated by blanks, '/' or ','. Every number must be 0 to 5. Returns false and sets `error`
// otherwise.
bool parsePlanArguments(const std::vector<std::string>& words, LayoutPlan& plan,
                        std::string& error);
