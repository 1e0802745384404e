#pragma once

// Parses the arguments (argv[0] is the program) and runs the command they name. --help and
// --version print on standard output and return 0; a usage error prints the command's name, the
// problem and its usage on standard error and returns 2. The run, model and cost, and the
// report when it writes in the working folder (reportWritesInWorkingFolder), first take the
// working folder (lockWorkingFolder): when it cannot be taken, one line on standard error names
// the folder and the holder, nothing is read or written, and the result is 1.
int runCommandLine(int argc, const char* const* argv);
