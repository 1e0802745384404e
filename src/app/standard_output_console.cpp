#include "app/standard_output_console.h"

#include <cstdio>

#include "io/io.h"

void StandardOutputConsole::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

bool StandardOutputConsole::showsDetail() const { return consoleShowsDetail(); }
