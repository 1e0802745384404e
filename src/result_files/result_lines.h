#pragma once

// The line and field reading shared by the result file readers (internal to src/result_files).

#include <string>
#include <vector>

#include "plan/plan.h"
#include "result_files/result_files.h"

namespace results_detail {

// The lines of a text with their numbers from 1. A line end is "\n"; a "\r" before it is
// dropped. A text that ends with a line end has no empty line after it.
struct TextLine {
  int number;
  std::string text;
};
std::vector<TextLine> splitLines(const std::string& text);

// The tab-separated fields of a line, each without the blanks around it. One empty field after
// the last tab is dropped: the writers end their fields with a tab.
std::vector<std::string> splitFields(const std::string& line);

// True when the line holds nothing but blanks.
bool isBlankLine(const std::string& line);

// Parses a whole 32-bit number in "%d" form (an optional minus sign, then digits).
bool parseInt(const std::string& field, int& value);
// Parses a number written with "%.f" (an optional minus sign, then digits).
bool parseWholeDouble(const std::string& field, double& value);
// Parses a number written with "%.2f" (an optional minus sign, digits, optionally a point and
// digits).
bool parseDecimal(const std::string& field, double& value);

// A field shown in a message: quoted, a tab written as \\t, cut short when long.
std::string shown(const std::string& field);

// "FILE:LINE: what".
std::string located(const std::string& fileName, int line, const std::string& what);

// Parses one plan listing line (`machines` machine numbers, each followed by a tab; for 0 or
// less, as many as the line holds, 2 to 40) into `row`; on failure sets `what` to the reason,
// without file and line.
bool parsePlanRow(const std::string& line, int machines, PlanRow& row, std::string& what);

// The plan listing that starts at line `first`: its rows are the non-blank lines that hold only
// what a listing holds (digits and tabs; a minus sign, so that a negative machine number is
// read as a bad row), blank lines between them skipped, up to the first line that holds
// anything else: a heading, or a record's closing line. `closed` is false when the text ends
// before such a line.
struct PlanListing {
  int rows = 0;
  bool closed = false;
};
PlanListing planListingAt(const std::vector<TextLine>& lines, size_t first);

// Reads the file at `path` and parses it with `parse(text, path, out, error)`.
template <typename Result, typename Parse>
ResultStatus readParsed(const std::string& path, Result& out, std::string& error, Parse parse) {
  std::string text;
  const ResultStatus status = readResultFile(path, text, error);
  if (status != ResultStatus::ok) return status;
  return parse(text, path, out, error) ? ResultStatus::ok : ResultStatus::malformed;
}

}  // namespace results_detail
