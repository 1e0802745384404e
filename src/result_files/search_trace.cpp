/*
 * Turns the text of a search trace into a list of entries, and refuses it at the first line that
 * breaks a rule. The header has to match exactly; each later line then passes the field count, the
 * number parsing, the 0 or 1 flag and the numbering check, in that order. Entries gather in a
 * local list that reaches the caller only after the last line has passed. The level and cost
 * columns need only be integers and are not compared with one another.
 */
#include "formats/result_formats.h"
#include "result_files/result_files.h"
#include "result_files/result_lines.h"

using namespace results_detail;

bool parseSearchTrace(const std::string& text, const std::string& fileName,
                      std::vector<TraceLine>& lines, std::string& error) {
  const std::vector<TextLine> textLines = splitLines(text);
  if (textLines.empty() || textLines[0].text != kSearchTraceHeader) {
    error =
        located(fileName, 1,
                "expected the header line '" + std::string(kSearchTraceHeader) + "', found " +
                    (textLines.empty() ? std::string("an empty file") : shown(textLines[0].text)));
    return false;
  }
  static const char* const kColumns[] = {"replication", "iteration", "level", "current",
                                         "neighbour",   "accepted",  "best"};
  std::vector<TraceLine> parsed;
  // Starts after the header, so a trace holding nothing but its header succeeds with no entries.
  for (size_t n = 1; n < textLines.size(); ++n) {
    const TextLine& line = textLines[n];
    const std::vector<std::string> fields = splitFields(line.text);
    if (fields.size() != 7) {
      error = located(fileName, line.number,
                      "expected 7 tab-separated numbers, found " + shown(line.text));
      return false;
    }
    // Filled in the order of kColumns, whose names label the errors; the indexes used below depend
    // on that order.
    int values[7];
    for (int c = 0; c < 7; ++c) {
      if (!parseInt(fields[c], values[c])) {
        error =
            located(fileName, line.number,
                    std::string(kColumns[c]) + ": expected a number, found " + shown(fields[c]));
        return false;
      }
    }
    TraceLine entry;
    entry.replication = values[0];
    entry.iteration = values[1];
    entry.level = values[2];
    entry.current = values[3];
    entry.neighbour = values[4];
    entry.accepted = values[5] == 1;
    entry.best = values[6];
    // The assignment above turns every value except 1 into false, so a 2 would pass as a rejection
    // without this test on the raw number.
    if (values[5] != 0 && values[5] != 1) {
      error =
          located(fileName, line.number, "accepted: expected 0 or 1, found " + shown(fields[5]));
      return false;
    }
    // Replications follow one another from 1, and each counts its iterations from 0.
    const TraceLine* previous = parsed.empty() ? nullptr : &parsed.back();
    // After replication 2, iteration 40, only replication 2, iteration 41 or replication 3,
    // iteration 0 gets through; a repeated or skipped line fails both tests. With no previous
    // entry only `starts` can hold.
    const bool continues = previous != nullptr && entry.replication == previous->replication &&
                           entry.iteration == previous->iteration + 1;
    const bool starts = entry.iteration == 0 &&
                        entry.replication == (previous == nullptr ? 1 : previous->replication + 1);
    if (!continues && !starts) {
      const std::string expected =
          previous == nullptr
              ? std::string("replication 1, iteration 0")
              : "replication " + std::to_string(previous->replication) + ", iteration " +
                    std::to_string(previous->iteration + 1) + " or replication " +
                    std::to_string(previous->replication + 1) + ", iteration 0";
      error = located(fileName, line.number,
                      "expected " + expected + ", found replication " +
                          std::to_string(entry.replication) + ", iteration " +
                          std::to_string(entry.iteration));
      return false;
    }
    parsed.push_back(entry);
  }
  // Reached only when every line passed: on failure the caller's list keeps what it held.
  lines = parsed;
  return true;
}

ResultStatus readSearchTrace(const std::string& path, std::vector<TraceLine>& lines,
                             std::string& error) {
  return readParsed(path, lines, error, parseSearchTrace);
}
