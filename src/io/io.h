#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// The program's one funnel for messages on standard error, the bounded reading of input files
// and the ways it opens the files it writes in the working folder.

// Flushes standard output and erases the progress line, then writes the printf-style message and
// a line end on standard error, so that the order of output and errors never depends on
// buffering.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// How much of a run the console shows. full: every line; quiet: per replication its start, its
// initial cost and its closing block, then the end of the run without the final variable values.
enum class ConsoleDetail { full, quiet };

// Sets the console detail for the rest of the process. quiet also turns the progress line on
// when standard error is a terminal.
void setConsoleDetail(ConsoleDetail detail);

// True when the console shows every line: the evaluations' lines, the moves' lines, the
// per-iteration lines, the best-ever listings and the final variable values.
bool consoleShowsDetail();

// True when a progress line is kept on standard error (a quiet run, standard error a terminal).
bool progressLineWanted();

// Draws `text` as the progress line on standard error, over the one before (\r); does nothing
// unless progressLineWanted().
void showProgressLine(const std::string& text);

// One piece of work that may run long (a period model's solve, a wait for the worker
// processes), named on the progress line of a quiet run while it lasts: from its third second
// on, tick() draws the line last shown with "  |  WHAT for N s" after it, at most once a
// second. Does nothing unless progressLineWanted(); the next showProgressLine draws over it.
class LongWorkNote {
 public:
  explicit LongWorkNote(std::string what);
  void tick();

 private:
  std::string what_;
  double start_;
  double lastShown_ = -1.0;
};

// The machine numbers of a row for such a note: "1 2 3 4 5 7 0 0", the first eight and "..."
// for a longer one.
template <typename Row>
std::string rowNoteText(const Row& row) {
  std::string text;
  for (size_t k = 0; k < row.size() && k < 8; ++k)
    text += (k == 0 ? "" : " ") + std::to_string(row[k]);
  if (row.size() > 8) text += " ...";
  return text;
}

// Draws `text` as the progress line whatever the console detail (the caller knows standard
// error is a terminal): the progress bar of a command that is not a run.
void drawProgressLine(const std::string& text);

// Erases the progress line, so that what follows starts at the beginning of an empty line; does
// nothing when none is shown.
void clearProgressLine();

// Ends the progress line where it stands, so that it stays on the terminal and what follows
// starts on a line of its own; does nothing when none is shown.
void keepProgressLine();

// Opens `name` for writing ("w"/"wt": created or emptied; "a"/"at": created or appended to)
// without ever following a symbolic link in its place; a file that another name shares (a hard
// link) is not emptied but replaced by a new one (see openOutputDescriptor). Returns the
// stream, or nullptr with `why` saying what went wrong.
FILE* openOutputFile(const char* name, const char* mode, std::string& why);

// The same for code that writes through a descriptor: opens `name` write-only, created if
// missing, appending or truncating as asked, never through a symbolic link. Unless appending,
// a regular file that another name shares is left to that name and a new empty file, renamed
// into place, is opened instead. Returns the descriptor, or -1 with `why` set.
int openOutputDescriptor(const char* name, bool append, bool truncate, std::string& why);

// Puts a new empty file with `permissions` in the place of `name` (created beside it under a
// hidden name, then renamed over it), so that another name of the file there keeps its bytes.
// Returns its descriptor, open for writing, or -1 with `why` set and nothing left behind.
int newFileInPlace(const char* name, mode_t permissions, std::string& why);

// What replaceFileText did.
enum class FileWrite { written, notCreated, notWritten };

// Whether a replaced file is flushed to the disk before it takes the old one's place.
enum class FileSync { none, toDisk };

// What replaceFileText does with a symbolic link in the file's place: never writes through it;
// refuses it, or puts the file in its place (the link's target untouched).
enum class LinkInPlace { refused, replaced };

// Writes `text` to `path` so that nothing another name holds is lost: a regular file (or none)
// is replaced, the text written to a new file beside it that is then renamed into place (the
// old file's permissions kept), so that a hard link keeps the old bytes and a failure leaves
// the old file whole and nothing new; a device or a pipe takes the text in place and stays; a
// folder is refused, a symbolic link as `link` says. Returns written, or what failed with `why`
// set.
FileWrite replaceFileText(const std::string& path, const std::string& text, FileSync sync,
                          LinkInPlace link, std::string& why);

// True when `path` names the file `kept`: the same file (through a link, a hard link or any
// other path to it), or, when `kept` is not there, the same name in the same folder.
bool namesFile(const std::string& path, const std::string& kept);

// Text for an errno value of a failed open, naming a refused symbolic link as such.
std::string openFailureText(int error);

// Opens the result file `name` through openOutputFile ("wt": created or emptied; "at": opened
// for appending). When it cannot be opened, reports "Okuma Hatasi" (not created) or "Yazma
// Hatasi" (not opened for appending), then one line naming the file and the reason, and returns
// nullptr.
FILE* openResultFile(const char* name, const char* mode);

// Closes a result file opened by openResultFile. Returns true when everything written to it
// reached the file; otherwise reports "Yazma Hatasi" and a line naming the file and the reason,
// and returns false.
bool closeResultFile(FILE* file, const char* name);

// From now on standard output goes out line by line through a stream of its own, also when it is
// a file or a pipe (as it does on a terminal), and the reason of a write that fails is kept for
// standardOutputWritten.
void writeStandardOutputByLines();

// Flushes standard output. Returns true when everything written to it so far has gone out;
// otherwise, the first time, reports "COMMAND: cannot write standard output: REASON" and
// returns false. `command` is the name for the message, such as "mlayout cost".
bool standardOutputWritten(const char* command);

// Name of the lock file every writing command holds in its working folder.
constexpr const char* kFolderLockFileName = ".mlayout.lock";

// Takes the working folder for this process until it ends (an advisory lock on
// kFolderLockFileName, dropped by the kernel when the process dies); called once, at the start
// of a command. Returns true; or false with `error` naming the folder (and the holder's pid when
// known) when another process holds it or the lock file cannot be made.
bool lockWorkingFolder(std::string& error);

// What readFileBounded found.
enum class FileReadStatus {
  ok,
  missing,     // no file of that name
  folder,      // a folder in the file's place
  cannotOpen,  // any other reason the file cannot be opened
  tooLarge,
  readFailed,
};

// Whether opening a named pipe waits until a writer opens it too, as readers of pipes do.
enum class PipeOpen { waitForWriter, noWait };

// Reads the whole file at `path` into `bytes` (replacing what it held), reading at most
// `limit` + 1 bytes, so an endless device or pipe ends the read too. Returns ok, or the status
// of what went wrong with `bytes` empty and `why` saying it (the system's reason, or "larger
// than N bytes"). With PipeOpen::noWait a pipe that nobody writes to reads as empty. Never
// throws.
FileReadStatus readFileBounded(const std::string& path, size_t limit, std::string& bytes,
                               std::string& why, PipeOpen pipeOpen = PipeOpen::waitForWriter);

// `text` as it may appear in a one-line message: printable ASCII and well-formed UTF-8
// characters as they are, every other byte (controls, line ends, stray bytes) as \xHH.
std::string printableText(const std::string& text);
