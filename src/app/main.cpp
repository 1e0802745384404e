#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "app/command_line.h"
#include "io/io.h"

int main(int argc, char** argv) {
  // A file that grows past the size limit of the shell (ulimit -f) makes its write fail instead
  // of ending the process: every write of the program then takes its path for a write that
  // fails, with its message. Workers inherit it.
  std::signal(SIGXFSZ, SIG_IGN);
  // The console goes out line by line also into a file or a pipe, as on a terminal: a run that
  // is watched with tail, or stopped, has every line it printed.
  if (isatty(STDOUT_FILENO) != 1) writeStandardOutputByLines();
  // The last resort: the program's own code returns statuses, but the standard library may
  // still throw (memory that runs out, above all), and no command may end by an abort.
  try {
    return runCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    reportError("mlayout: out of memory");
  } catch (const std::exception& error) {
    reportError("mlayout: %s", error.what());
  } catch (...) {
    reportError("mlayout: an unexpected error ended the command");
  }
  return 1;
}
