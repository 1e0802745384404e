#pragma once

#include <string>

#include "data/instance.h"

// The data file of an instance, in the layout of the bundled example: each section's header
// lines (a title and, for the matrices, a line naming the columns), then one row per line, its
// label (from 1) and its values separated by tabs. parseInstance reads it back to the same
// instance.
std::string instanceText(const Instance& data);

// The digest of an instance: 32 hexadecimal digits that name its sizes and values (a 128-bit
// hash of its data file as instanceText writes it), whatever the layout of the file it came
// from.
std::string instanceDigest(const Instance& data);
