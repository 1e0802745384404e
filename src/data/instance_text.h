#pragma once

#include <string>

#include "data/instance.h"

// The data file of an instance, in the layout of the bundled example: each section's header
// lines (a title and, for the matrices, a line naming the columns), then one row per line, its
// label (from 1) and its values separated by tabs. parseInstance reads it back to the same
// instance.
std::string instanceText(const Instance& data);
