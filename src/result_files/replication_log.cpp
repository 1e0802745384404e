/*
 * Reads the replication log into records and picks the best of them. The number of periods is not
 * passed in: it is counted from the first record's plan listing, and each later record must have
 * as many rows. The parser fills one record at a time, first its plan rows and then its closing
 * line, and starts afresh after each. The caller's records are replaced only when the whole text
 * has parsed.
 */
#include "result_files/result_files.h"
#include "result_files/result_lines.h"

using namespace results_detail;

bool parseReplicationLog(const std::string& text, const std::string& fileName,
                         std::vector<ReplicationRecord>& records, std::string& error) {
  // A record is three plan lines and one line "cost\t seconds\t evaluations\t"; blank lines
  // stand between them.
  std::vector<ReplicationRecord> parsed;
  ReplicationRecord record;
  int planLines = 0;
  int lastLine = 0;
  const std::vector<TextLine> lines = splitLines(text);
  // The first record's listing gives the plans' periods, its first row their machines.
  const int periods = planListingAt(lines, 0).rows;
  // Stays 0 until the first row is read, which lets that row choose the width; from then on each
  // row of each record must have the same one.
  int machines = 0;
  for (const TextLine& line : lines) {
    lastLine = line.number;
    if (isBlankLine(line.text)) continue;
    std::string what;
    if (planLines < periods) {
      record.plan.resize(static_cast<size_t>(periods));
      if (!parsePlanRow(line.text, machines, record.plan[static_cast<size_t>(planLines)], what)) {
        error = located(fileName, line.number,
                        "record " + std::to_string(parsed.size() + 1) + ", period " +
                            std::to_string(planLines) + ": " + what);
        return false;
      }
      machines = static_cast<int>(record.plan[0].size());
      ++planLines;
      continue;
    }
    const std::vector<std::string> fields = splitFields(line.text);
    const std::string recordLabel = "record " + std::to_string(parsed.size() + 1) + ": ";
    if (fields.size() != 3) {
      error = located(
          fileName, line.number,
          recordLabel + "expected cost, seconds and evaluations, found " + shown(line.text));
      return false;
    }
    if (!parseInt(fields[0], record.cost)) {
      error = located(fileName, line.number,
                      recordLabel + "expected a cost, found " + shown(fields[0]));
      return false;
    }
    if (!parseDecimal(fields[1], record.seconds) || record.seconds < 0.0) {
      error = located(fileName, line.number,
                      recordLabel + "expected seconds, found " + shown(fields[1]));
      return false;
    }
    if (!parseInt(fields[2], record.evaluations) || record.evaluations < 0) {
      error = located(fileName, line.number,
                      recordLabel + "expected a number of evaluations, found " + shown(fields[2]));
      return false;
    }
    parsed.push_back(record);
    // Clearing planLines along with the record makes the next non-blank line the first row of a
    // new plan.
    record = ReplicationRecord{};
    planLines = 0;
  }
  // A planLines above 0 means that the text stopped after some rows but before their closing line.
  // Whole records before that point do not save the log: it is refused.
  if (parsed.empty() || planLines != 0) {
    const std::string complete =
        std::to_string(parsed.size()) + " complete record" + (parsed.size() == 1 ? "" : "s");
    error = located(fileName, lastLine + 1,
                    parsed.empty() ? std::string("the file holds no complete record")
                                   : "the file ends inside the record after " + complete);
    return false;
  }
  records = parsed;
  return true;
}

ResultStatus readReplicationLog(const std::string& path, std::vector<ReplicationRecord>& records,
                                std::string& error) {
  return readParsed(path, records, error, parseReplicationLog);
}

// The strict comparison keeps the earliest of equal costs: 90, 80, 80 gives index 1.
// reportMatchesRecords relies on this choice when it names the replication.
int bestRecordIndex(const std::vector<ReplicationRecord>& records) {
  int best = -1;
  for (size_t n = 0; n < records.size(); ++n) {
    if (best < 0 || records[n].cost < records[best].cost) best = static_cast<int>(n);
  }
  return best;
}
