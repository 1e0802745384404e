#pragma once

#include <cstddef>
#include <string>

// The program's one funnel for messages on standard error, and the bounded reading of input
// files.

// Flushes standard output, then writes the printf-style message and a line end on standard
// error, so that the order of output and errors never depends on buffering.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What readFileBounded found.
enum class FileReadStatus { ok, cannotOpen, tooLarge, readFailed };

// Reads the whole file at `path` into `bytes` (replacing what it held), reading at most
// `limit` + 1 bytes, so an endless device or pipe ends the read too. Returns ok; cannotOpen
// for a file that cannot be opened or is a folder, tooLarge for more than `limit` bytes,
// readFailed for a failed read; on failure `bytes` is empty and `why` says what went wrong
// (the system's reason, or "larger than N bytes"). Never throws.
FileReadStatus readFileBounded(const std::string& path, size_t limit, std::string& bytes,
                               std::string& why);

// `text` as it may appear in a one-line message: printable ASCII and well-formed UTF-8
// characters as they are, every other byte (controls, line ends, stray bytes) as \xHH.
std::string printableText(const std::string& text);
