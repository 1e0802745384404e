/*
 * Reads an optimum file and decides whether it proves anything for given data. Parsing is lenient:
 * only the first line must be right, and a plan or digest that cannot be found is left empty.
 * optimumFileHolds then does the strict part, comparing the digest, the plan's shape and its
 * recomputed cost, so a parsed file must pass it before its optimum is used.
 */
#include "data/instance_text.h"
#include "eval/evaluation.h"
#include "formats/result_formats.h"
#include "result_files/result_files.h"
#include "result_files/result_lines.h"

using namespace results_detail;

bool parseOptimumFile(const std::string& text, const std::string& fileName, OptimumFile& file,
                      std::string& error) {
  const std::vector<TextLine> lines = splitLines(text);
  const std::string first = lines.empty() ? std::string() : lines[0].text;
  const std::string prefix = std::string(kOptimumWord) + " ";
  double value = 0.0;
  // Plan costs are sums of 32-bit costs, well inside what a double holds exactly.
  if (first.compare(0, prefix.size(), prefix) != 0 ||
      !parseWholeDouble(first.substr(prefix.size()), value) || value > 9e15 || value < -9e15) {
    error = located(fileName, 1,
                    "expected 'optimum N' as mlayout optimum prints it, found " +
                        (lines.empty() ? std::string("an empty file") : shown(first)));
    return false;
  }
  OptimumFile parsed;
  parsed.optimum = static_cast<long long>(value);
  // The plan listing follows the "rearrangement" and "period" lines, up to its empty line; a
  // file that does not hold it, or the data's digest, proves nothing beyond its first line.
  size_t at = 1;
  const std::string rearrangement = std::string(kOptimumRearrangementWord) + " ";
  const std::string period = std::string(kOptimumPeriodWord) + " ";
  while (at < lines.size() &&
         (lines[at].text.rfind(rearrangement, 0) == 0 || lines[at].text.rfind(period, 0) == 0))
    ++at;
  LayoutPlan plan;
  std::string what;
  for (; at < lines.size() && !isBlankLine(lines[at].text); ++at) {
    PlanRow row;
    if (!parsePlanRow(lines[at].text, plan.empty() ? 0 : static_cast<int>(plan[0].size()), row,
                      what)) {
      // One bad row drops the rows before it as well, since part of a plan could not be costed;
      // the parse itself still succeeds.
      plan.clear();
      break;
    }
    plan.push_back(row);
  }
  parsed.plan = plan;
  const std::string data = std::string(kOptimumDataWord) + " ";
  // The whole text is searched, not just what follows the listing, so the digest is found even
  // when the plan was dropped. If several lines carry the word, the last one counts.
  for (const TextLine& line : lines)
    if (line.text.rfind(data, 0) == 0) parsed.dataDigest = line.text.substr(data.size());
  file = parsed;
  return true;
}

ResultStatus readOptimumFile(const std::string& path, OptimumFile& file, std::string& error) {
  return readParsed(path, file, error, parseOptimumFile);
}

bool optimumFileHolds(const OptimumFile& file, const Instance& data, std::string& why) {
  if (file.dataDigest.empty()) {
    why = "it names no data (it was written by an older mlayout)";
    return false;
  }
  if (file.dataDigest != instanceDigest(data)) {
    why = "it was computed on other data";
    return false;
  }
  // Shape and permutation are checked before costing, so the evaluator gets a plan with this
  // data's numbers of machines and periods.
  if (!hasPlanShape(file.plan, data.machines, data.periods) || !isPermutationPlan(file.plan)) {
    why = "it holds no plan of this data";
    return false;
  }
  const PlanCost cost = checkedPlanCost(data, file.plan);
  // An incomplete cost is refused even if its total happens to equal the stated optimum, and the
  // message then says "nothing" in place of a number.
  if (!cost.complete || cost.total != file.optimum) {
    why = "its plan costs " +
          (cost.complete ? std::to_string(cost.total) : std::string("nothing")) +
          " on this data, not " + std::to_string(file.optimum);
    return false;
  }
  return true;
}
