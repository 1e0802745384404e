#include "app/standard_output_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "io/io.h"
#include "support/captured_output.h"
#include "support/test_files.h"

namespace {

// The program's console writes its lines on standard output as they are, and shows detail as
// the process's console detail says.
TEST(StandardOutputConsole, WritesItsLinesOnStandardOutputWithTheProcessDetail) {
  StandardOutputConsole console;
  CapturedOutput captured(Streams::out);
  console.write("error in reading");
  console.print("\nBest Cost= %4d\n%s", 850, "CODE TERMINATED CHECK THE RESULTS\n");
  EXPECT_EQ(captured.out(),
            "error in reading\nBest Cost=  850\nCODE TERMINATED CHECK THE RESULTS\n");

  struct Case {
    ConsoleDetail detail;
    bool shown;
  };
  const Case cases[] = {{ConsoleDetail::quiet, false}, {ConsoleDetail::full, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown ? "full" : "quiet");
    setConsoleDetail(c.detail);
    EXPECT_EQ(console.showsDetail(), c.shown);
  }
}

// The end of a run takes exactly one character of standard input; the end of input counts as
// the key.
TEST(EndOfRunKey, TakesOneCharacterOfStandardInput) {
  struct Case {
    const char* name;
    const char* input;
  };
  const Case cases[] = {{"a key", "xy"}, {"end of input counts as the key", ""}};
  const ScratchWorkingFolder folder("mlayout-end-key");
  ASSERT_FALSE(folder.path().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("input.txt", c.input);
    const ScopedStandardInput input("input.txt");
    ASSERT_TRUE(input.opened());
    EXPECT_TRUE(waitForEndOfRunKey());
    if (c.input[0] != '\0') {
      EXPECT_EQ(std::getchar(), 'y');
    }
    EXPECT_EQ(std::getchar(), EOF);
  }
}

// Standard output on a full device: the end of the run says so on standard error while it waits
// for the key, not after it, and tells that the console was not written. Run in a child whose
// standard output is /dev/full and whose input is a pipe that the test writes only once the
// message came.
TEST(EndOfRunKey, TellsOfAConsoleThatCannotBeWrittenBeforeItWaits) {
  int errors[2], input[2];
  ASSERT_EQ(pipe(errors), 0);
  ASSERT_EQ(pipe(input), 0);
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, STDOUT_FILENO) < 0 || dup2(errors[1], STDERR_FILENO) < 0 ||
        dup2(input[0], STDIN_FILENO) < 0)
      _exit(120);
    close(errors[0]);
    close(input[1]);
    StandardOutputConsole console;
    console.write("CODE TERMINATED CHECK THE RESULTS\n");
    _exit(waitForEndOfRunKey() ? 0 : 1);
  }
  close(errors[1]);
  close(input[0]);
  const std::string expected = "mlayout: cannot write standard output: No space left on device\n";
  std::string message;
  pollfd wait{errors[0], POLLIN, 0};
  while (message.size() < expected.size() && poll(&wait, 1, 10000) > 0) {
    char chunk[256];
    const ssize_t got = read(errors[0], chunk, sizeof chunk);
    if (got <= 0) break;
    message.append(chunk, static_cast<size_t>(got));
  }
  // The child has not had its key yet.
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);
  EXPECT_EQ(message, expected);
  EXPECT_EQ(write(input[1], "k", 1), 1);
  close(input[1]);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(errors[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
