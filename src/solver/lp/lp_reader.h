#pragma once

// The reader of LP-format model texts.

#include <cstddef>
#include <string>
#include <string_view>

#include "solver/lp/lp_model.h"

// Parses an LP-format text of `size` bytes (it need not end in a NUL) into `out`. Returns true
// when the whole text was read; otherwise false, with `error` set to one line
// "FILE:LINE: what is wrong" for the first fault found, FILE being `fileName`.
bool parseLpText(const char* text, size_t size, const char* fileName, LpModel& out,
                 std::string& error);

// Returns the index of the named column of `model`, or -1 when it has no such column.
int lpColumnIndex(const LpModel& model, std::string_view name);
