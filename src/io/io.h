#pragma once

// The program's one funnel for messages on standard error.

// Flushes standard output, then writes the printf-style message and a line end on standard
// error, so that the order of output and errors never depends on buffering.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
