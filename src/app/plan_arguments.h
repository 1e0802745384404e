#pragma once

#include <string>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"

// Parses the N x T machine numbers of a plan of `instance` (period 0 first) given as separate
// arguments or in one string, separated by blanks, '/' or ','. Every number must be a machine
// number, 0 to N - 1. Returns false and sets `error` otherwise.
bool parsePlanArguments(const std::vector<std::string>& words, const Instance& instance,
                        LayoutPlan& plan, std::string& error);
