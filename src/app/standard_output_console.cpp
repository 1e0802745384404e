/*
 * Passes console text to the C output stream and holds the end of a run until a character or the
 * end of input arrives.
 */
#include "app/standard_output_console.h"

#include <unistd.h>

#include <cstdio>

#include "io/io.h"

void StandardOutputConsole::write(const std::string& text) {
  // The explicit length writes text containing a zero byte whole.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

bool StandardOutputConsole::showsDetail() const { return consoleShowsDetail(); }

bool waitForEndOfRunKey() {
  const bool written = standardOutputWritten("mlayout");
  if (isatty(STDIN_FILENO) == 1) {
    if (isatty(STDOUT_FILENO) == 1) {
      std::fputs("Press Enter to end.\n", stdout);
      std::fflush(stdout);
    } else if (isatty(STDERR_FILENO) == 1) {
      std::fputs("Press Enter to end.\n", stderr);
    }
  }
  std::getchar();
  return written;
}
