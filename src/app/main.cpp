#include <exception>
#include <new>

#include "app/commands.h"
#include "io/io.h"

int main(int argc, char** argv) {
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
