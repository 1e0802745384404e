#pragma once

#include <string>

#include "io/console.h"

// The program's console: standard output, showing its detail as the process's console detail
// says (setConsoleDetail). Its lines go through the C stream, so that reportError's flush keeps
// them in order with the messages on standard error.
class StandardOutputConsole : public Console {
 public:
  void write(const std::string& text) override;
  bool showsDetail() const override;
};

// The end of a run on the console: checks that standard output was written
// (standardOutputWritten, "mlayout"), so that a console that cannot be written is told before
// the wait, not after the key; then waits for one character on standard input. With standard
// input a terminal the wait is said, "Press Enter to end." on standard output when that is a
// terminal, otherwise on standard error when that is one; from a file or a pipe nothing is said,
// and the end of input counts as the key. Returns whether standard output was written.
bool waitForEndOfRunKey();
