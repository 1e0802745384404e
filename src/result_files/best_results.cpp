/*
 * Parses a best plan report line by line against a fixed list of headings: the plan rows, the
 * binary and integer variable sections, then the objective value. The last heading met decides how
 * a line is read, and headings must come in order with none left out. The plan comes first because
 * its size limits the machine and period indices of the variable rows after it. The result is
 * built in a local object and handed over only when the whole text has passed. A separate check
 * ties a report to the replication log by comparing plans.
 */
#include <algorithm>
#include <cstring>

#include "formats/result_formats.h"
#include "result_files/result_files.h"
#include "result_files/result_lines.h"

using namespace results_detail;

namespace {

// The headings of the report in the order it is written; a variable section's heading carries
// its family.
struct Heading {
  const char* text;
  const ReportFamily* family;  // nullptr for the headings that open no rows
};

std::vector<Heading> reportHeadings() {
  std::vector<Heading> list = {{kReportPlanHeading, nullptr}, {kReportBinaryHeading, nullptr}};
  // The reference matters: the entry keeps the address of the table's own element, whereas a loop
  // copy would be gone after its turn.
  for (const ReportFamily& family : kBinaryFamilies) list.push_back({family.heading, &family});
  list.push_back({kReportIntegerHeading, nullptr});
  for (const ReportFamily& family : kIntegerFamilies) list.push_back({family.heading, &family});
  list.push_back({kReportObjectiveHeading, nullptr});
  return list;
}

// This must stand above the constants derived from it, since objects of one file are initialised
// in the order they are defined.
const std::vector<Heading> kHeadings = reportHeadings();
const int kHeadingCount = static_cast<int>(kHeadings.size());
// This and kObjectiveValue are positions in the list reportHeadings builds: the plan's heading has
// to stay first there and the objective's last.
const int kBestSequence = 0;
const int kObjectiveValue = kHeadingCount - 1;

std::string quoted(const char* text) { return std::string("'") + text + "'"; }

// Parses one row of a variable section; on failure sets `what`.
bool parseVariableRow(const std::string& line, const ReportFamily& section, int machines,
                      int periods, ReportedVariable& variable, std::string& what) {
  const std::vector<std::string> fields = splitFields(line);
  // indexKinds has one letter per index except the period, which adds the 1. Two letters give
  // indexCount 3 and a row of 6 fields: the label at 0, indices at 1 to 3, '=' at 4 and the value
  // at 5.
  const size_t indexCount = std::strlen(section.indexKinds) + 1;
  // Returning false with `what` untouched tells the caller that the line is no row of this
  // section; the failures below set `what` because the label did match.
  if (fields.empty() || fields[0] != section.label) return false;
  if (fields.size() != indexCount + 3) {
    what = std::string(section.label) + " row: expected " + std::to_string(indexCount) +
           " indices, '=' and a value, found " + shown(line);
    return false;
  }
  variable.stem = section.stem;
  variable.indices.assign(indexCount, 0);
  for (size_t j = 0; j < indexCount; ++j) {
    const bool period = j + 1 == indexCount;
    // The number of products is the data file's; the page checks them against it.
    const int limit = period ? periods : section.indexKinds[j] == 'm' ? machines : kMaxProducts;
    int index = -1;
    if (!parseInt(fields[1 + j], index) || index < 0 || index >= limit) {
      what = std::string(section.label) + " row: expected " + (period ? "a period" : "an index") +
             " from 0 to " + std::to_string(limit - 1) + ", found " + shown(fields[1 + j]);
      return false;
    }
    variable.indices[j] = index;
  }
  if (fields[indexCount + 1] != "=") {
    what =
        std::string(section.label) + " row: expected '=', found " + shown(fields[indexCount + 1]);
    return false;
  }
  if (!parseWholeDouble(fields[indexCount + 2], variable.value)) {
    what = std::string(section.label) + " row: expected a whole number, found " +
           shown(fields[indexCount + 2]);
    return false;
  }
  return true;
}

}  // namespace

bool parseBestResults(const std::string& text, const std::string& fileName, BestResults& results,
                      std::string& error) {
  BestResults parsed;
  int nextHeading = kBestSequence;  // the heading expected next
  // Stays one behind nextHeading: -1 and 0 at the start, 0 and 1 once the plan's heading has been
  // read.
  int section = -1;                 // the heading whose rows are being read
  int planLines = 0;
  int periods = 0;
  bool haveObjective = false;
  int lastLine = 0;
  const std::vector<TextLine> lines = splitLines(text);
  for (size_t at = 0; at < lines.size(); ++at) {
    const TextLine& line = lines[at];
    lastLine = line.number;
    if (isBlankLine(line.text)) continue;
    // Blank lines were skipped above, so they may still follow the objective value.
    if (haveObjective) {
      error = located(fileName, line.number, "text after the objective value: " + shown(line.text));
      return false;
    }
    // Until all periods are read, a line goes to the plan row parser before it is compared with
    // any heading.
    if (section == kBestSequence && planLines < periods) {
      std::string what;
      parsed.plan.resize(static_cast<size_t>(periods));
      // The first row has no width to match yet and is parsed with 0; the later ones are given the
      // first row's size.
      const int machines = planLines == 0 ? 0 : static_cast<int>(parsed.plan[0].size());
      if (!parsePlanRow(line.text, machines, parsed.plan[static_cast<size_t>(planLines)], what)) {
        error = located(fileName, line.number,
                        "best plan, period " + std::to_string(planLines) + ": " + what);
        return false;
      }
      ++planLines;
      continue;
    }
    // Every path in this block continues or returns. The code below relies on that: once the
    // objective's heading is read, nextHeading equals kHeadingCount and kHeadings[nextHeading]
    // would lie past the end.
    if (section == kObjectiveValue) {
      const std::vector<std::string> fields = splitFields(line.text);
      if (fields.size() == 1 && fields[0] == kReportNoSolution) {
        parsed.solved = false;
      } else if (fields.size() == 1 && parseWholeDouble(fields[0], parsed.objective)) {
        parsed.solved = true;
      } else {
        error = located(fileName, line.number,
                        "expected the objective value or " + quoted(kReportNoSolution) +
                            ", found " + shown(line.text));
        return false;
      }
      haveObjective = true;
      continue;
    }
    // Headings are tried before variable rows, so a section without rows is accepted. The text
    // must match exactly.
    if (nextHeading < kHeadingCount && line.text == kHeadings[nextHeading].text) {
      section = nextHeading++;
      // The listing's rows give the plan's periods; a file that ends inside the listing lacks
      // at least the period after its last row.
      if (section == kBestSequence) {
        const PlanListing listing = planListingAt(lines, at + 1);
        // A closed listing of 3 rows gives 3 periods. One cut off after 3 rows gives 4, so
        // planLines stops at 3 and the message at the end names period 3 as missing. A closed
        // listing without rows counts as 1, so that a plan row is still demanded.
        periods = listing.closed ? std::max(listing.rows, 1) : listing.rows + 1;
      }
      continue;
    }
    if (section >= 0 && kHeadings[section].family != nullptr) {
      ReportedVariable variable;
      std::string what;
      if (parseVariableRow(line.text, *kHeadings[section].family, planMachines(parsed.plan),
                           periods, variable, what)) {
        parsed.variables.push_back(variable);
        continue;
      }
      // The label matched but the rest of the row did not, so the more exact message wins over the
      // general one below.
      if (!what.empty()) {
        error = located(fileName, line.number, what);
        return false;
      }
      error = located(fileName, line.number,
                      std::string("expected a ") + kHeadings[section].family->label +
                          " row or the heading " + quoted(kHeadings[nextHeading].text) +
                          ", found " + shown(line.text));
      return false;
    }
    error = located(fileName, line.number,
                    "expected the heading " + quoted(kHeadings[nextHeading].text) + ", found " +
                        shown(line.text));
    return false;
  }
  if (!haveObjective) {
    std::string missing;
    if (section == kBestSequence && planLines < periods)
      missing = "the best plan's period " + std::to_string(planLines);
    else if (section == kObjectiveValue)
      missing = "the objective value";
    else
      missing = "the heading " + quoted(kHeadings[nextHeading].text);
    error = located(fileName, lastLine + 1, "the file ends before " + missing);
    return false;
  }
  results = parsed;
  return true;
}

ResultStatus readBestResults(const std::string& path, BestResults& results, std::string& error) {
  return readParsed(path, results, error, parseBestResults);
}

bool reportMatchesRecords(const BestResults& report, const std::vector<ReplicationRecord>& records,
                          std::string& why) {
  const int best = bestRecordIndex(records);
  if (best < 0) {
    why = std::string(kReplicationFileName) + " holds no record";
    return false;
  }
  const ReplicationRecord& record = records[static_cast<size_t>(best)];
  const std::string replication = "replication " + std::to_string(best + 1);
  // Only the plans are compared, not the objective with the record's cost. Replications are
  // numbered from 1 in the message, so index 0 shows as replication 1.
  if (report.plan != record.plan) {
    why = std::string(kBestResultsFileName) +
          ": its best plan is not the plan of the lowest record of " + kReplicationFileName + " (" +
          replication +
          "): the two files are of different runs (a run stopped before its end leaves no " +
          kBestResultsFileName + ")";
    return false;
  }
  return true;
}
