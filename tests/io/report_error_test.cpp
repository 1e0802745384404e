#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "io/io.h"

namespace {

// Runs `body` in a child whose standard output and standard error share one pipe (stdout fully
// buffered, as when a user redirects both to a file) and returns what the pipe received.
std::string sharedPipeOutput(void (*body)()) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    static char buffer[4096];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char chunk[256];
  ssize_t got;
  while ((got = read(fds[0], chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

TEST(ReportError, KeepsTheOrderOfOutputAndErrorsAndEndsTheLine) {
  const std::string text = sharedPipeOutput([] {
    std::printf("before\n");
    reportError("%s: row %d: what", "DATA32_1.txt", 7);
    std::printf("after\n");
  });
  EXPECT_EQ(text, "before\nDATA32_1.txt: row 7: what\nafter\n");
}

TEST(RowNoteText, GivesTheFirstEightMachineNumbersOfARow) {
  const struct {
    std::vector<int> row;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{3}, "3"},
      {{1, 2, 3, 4, 5, 7, 0, 0}, "1 2 3 4 5 7 0 0"},
      {{20, 12, 1, 9, 24, 0, 27, 25, 21, 29}, "20 12 1 9 24 0 27 25 ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(rowNoteText(c.row), c.expected);
  }
}

}  // namespace
