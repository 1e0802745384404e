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
