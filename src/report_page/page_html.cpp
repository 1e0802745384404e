/*
 * Builds the whole HTML report on a layout plan as one string, from inputs that are already
 * loaded. buildReportPage is the entry point: it finds the best record, places the locations,
 * collects the notes, then joins the sections from top to bottom. The helpers keep no state
 * between calls; they read the same ReportInputs and return finished HTML, so free text such as
 * file names is escaped where it is inserted. Notes have to be complete before the summary is
 * built, because they are printed there, and the trace note also decides whether the convergence
 * plot is drawn.
 */
#include <algorithm>
#include <cmath>

#include "plan/plan.h"
#include "report_page/page_parts.h"

using namespace page_detail;

namespace {

// The narrowest column of the drawings (.periods in report_page.css) and the least scale of a
// drawing: the one a drawing of about 500 units has in that column.
constexpr int kNarrowestColumn = 300;
constexpr double kLeastPixelsPerUnit = 0.6;

// Replications whose plans have more periods than this show them folded.
constexpr size_t kMostPlanRowsShown = 6;

// Colours of the cost parts (the rearrangement, then each period), light enough apart to stay
// distinct in greyscale: for up to three periods these shades, for more evenly spread.
double partShade(int part, int periods) {
  // Part 0 is the rearrangement and part s + 1 is period s, so `part` must lie in 0 to `periods`.
  // With three periods the last part is 3, the end of this table; a longer plan must not reach it.
  static const double kShades[] = {0.0, 0.33, 0.62, 0.9};
  if (periods <= 3) return kShades[part];
  // The division is never by zero, as more than three periods remain here. Six periods give 0.0
  // for part 0, 0.3 for part 2 and 0.9 for part 6, so the range ends where the fixed shades end.
  return 0.9 * part / periods;
}

// `value` right-aligned in `width` characters.
std::string padded(long long value, size_t width) {
  std::string text = std::to_string(value);
  // A number longer than `width` is returned whole, not cut; the check also keeps the unsigned
  // subtraction from wrapping round.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The machine numbers of a plan row, each as wide as the largest, so that the rows of a plan
// stand in columns.
std::string planLine(const PlanRow& row) {
  // The width comes from the row's size, not from its contents: machines are numbered from 0, so
  // the largest number is size - 1. A row of 12 has width 2 and prints machines 3 and 11 as " 3
  // 11". The test for an empty row keeps size() - 1 from wrapping to a huge value; such a row
  // gives an empty string.
  const size_t width = std::to_string(row.empty() ? 0 : row.size() - 1).size();
  std::string text;
  for (size_t u = 0; u < row.size(); ++u) text += (u ? " " : "") + padded(row[u], width);
  return text;
}

std::string costText(long long value) { return std::to_string(value); }

// "0, 1, 2" for three periods, "0 to 5" for six.
std::string periodList(int periods) {
  if (periods > 3) return "0 to " + std::to_string(periods - 1);
  std::string text;
  for (int s = 0; s < periods; ++s) text += (s ? ", " : "") + std::to_string(s);
  return text;
}

// The stacked bar of the cost parts; empty unless every part is known and none is negative.
std::string breakdownBar(const ReportInputs& inputs) {
  const PlanCost& cost = inputs.cost;
  if (!cost.complete) return std::string();
  const int periods = static_cast<int>(cost.period.size());
  // Every slot starts as the rearrangement cost, slot 0 keeps it and the loop overwrites the
  // others. Index n therefore means the same part here as in partShade.
  std::vector<double> parts(1 + cost.period.size(), double(cost.rearrangement));
  double total = parts[0];
  for (int s = 0; s < periods; ++s) {
    parts[1 + s] = cost.period[s];
    total += parts[1 + s];
  }
  // One negative part drops the whole bar, because the other widths would no longer fit: parts of
  // -100 and 500 have total 400, and the second would be 400 units wide in a box of 320.
  for (double part : parts) {
    if (part < 0) return std::string();
  }
  // When all parts are zero there is nothing to share out, and the widths below would divide by
  // zero.
  if (!(total > 0)) return std::string();
  constexpr double kBarWidth = 320.0;
  std::string svg =
      "<svg class=\"breakdown-bar\" viewBox=\"0 0 320 24\" role=\"img\" aria-label=\"Cost "
      "parts\">";
  double x = 0.0;
  for (int n = 0; n <= periods; ++n) {
    // Widths are shares of the 320 units of the viewBox. Parts 100, 300 and 400 have total 800 and
    // become 40, 120 and 160 wide, starting at 0, 40 and 160.
    const double width = kBarWidth * parts[n] / total;
    // A zero part leaves no rectangle and does not move x, but n still advances, so the later
    // parts keep their own colours and labels.
    if (width <= 0) continue;
    svg += "<rect x=\"" + coordinate(x) + "\" y=\"0\" width=\"" + coordinate(width) +
           "\" height=\"24\" fill=\"" + sequentialColour(partShade(n, periods)) +
           "\" stroke=\"#fff\" stroke-width=\"2\"/>";
    const std::string label = n == 0 ? "R" : "P" + std::to_string(n - 1);
    // The label is left out of a segment narrower than 24 units; the table beside the bar still
    // names the part. Where it is drawn, its colour turns from white to near black at shade 0.5,
    // because the palette runs from dark to light.
    if (width >= 24) {
      svg += "<text x=\"" + coordinate(x + width / 2) +
             "\" y=\"16.5\" text-anchor=\"middle\" fill=\"" +
             (partShade(n, periods) < 0.5 ? "#fff" : "#111") + "\">" + label + "</text>";
    }
    x += width;
  }
  return svg + "</svg>";
}

// The data file's name as the page shows it.
std::string dataFileCode(const ReportInputs& inputs) {
  // The result is ready HTML with the name already escaped, so callers insert it as it is;
  // escaping it again would show the tags as text.
  return "<code>" + escapeHtml(inputs.dataFileName) + "</code>";
}

// The evaluations and search seconds of all replications.
struct RunTotals {
  long long evaluations = 0;
  double seconds = 0.0;
};
// Used for both the checks table and the foot of the replications table, so the two show the same
// totals. No records give zeros.
RunTotals runTotals(const std::vector<ReplicationRecord>& records) {
  RunTotals totals;
  for (const ReplicationRecord& record : records) {
    totals.evaluations += record.evaluations;
    totals.seconds += record.seconds;
  }
  return totals;
}

// What the reader should know about the files before trusting the drawing (the trace aside:
// traceNote).
std::vector<std::string> fileNotes(const ReportInputs& inputs, int bestIndex,
                                   const LocationPlacement& placement) {
  // Each note is HTML, not plain text, since notesList inserts it unchanged. Any text from the
  // inputs has to be escaped before it is pushed here.
  std::vector<std::string> notes;
  const PlanCost& cost = inputs.cost;
  const std::string data = dataFileCode(inputs);
  if (!inputs.best.solved)
    notes.push_back("The final " + periodsAdjective(inputs.data.periods) +
                    " solve of the best plan gave no solution, so "
                    "Best_results.xls names no products and no flows.");
  // The condition matches the one in checksPanel that prints "(differs, see the note)". Change
  // both together, or that cell points to a note that is not there.
  if (inputs.best.solved && cost.complete && double(cost.total) != inputs.best.objective)
    notes.push_back(
        format("The final %s solve gave %.0f, the period models of the "
               "same plan %d: the costs above are the period models' (as mlayout "
               "cost computes them).",
               periodsAdjective(inputs.data.periods).c_str(), inputs.best.objective, cost.total));
  // Reads one entry of cost.solved for each period of the data, so that list must be at least that
  // long.
  for (int s = 0; s < inputs.data.periods; ++s) {
    if (!cost.solved[s])
      notes.push_back("The period " + std::to_string(s) +
                      " model of the best plan has no solution.");
  }
  // A negative bestIndex means no record can be compared, and the test must come first because the
  // index is used right after it.
  if (bestIndex >= 0 && inputs.records[bestIndex].plan != inputs.best.plan)
    notes.push_back(
        "The best plan of Best_results.xls is not the plan of the best record of "
        "Replication_Seq_Cost.xls (replication " +
        std::to_string(bestIndex + 1) + "): the two files may come from different runs.");
  // Costs are compared only when the two plans are equal, so this note and the one before it never
  // appear together: different plans may well have different costs, while one plan with two costs
  // points to the data.
  if (bestIndex >= 0 && cost.complete && inputs.records[bestIndex].plan == inputs.best.plan &&
      inputs.records[bestIndex].cost != cost.total)
    notes.push_back("The best record's cost (" + std::to_string(inputs.records[bestIndex].cost) +
                    ") differs from the cost of its plan on " + data + " (" +
                    std::to_string(cost.total) + "): the data file may not be the run's.");
  if (!inputs.optimumRefused.empty())
    notes.push_back(escapeHtml(inputs.optimumFileName) + " does not prove an optimum of " + data +
                    ": " + escapeHtml(inputs.optimumRefused) + ". No gap is given.");
  if (inputs.optimum && cost.complete && *inputs.optimum > cost.total)
    notes.push_back("The proven optimum in " + escapeHtml(inputs.optimumFileName) + " (" +
                    std::to_string(*inputs.optimum) +
                    ") is above the best cost: it may belong to other data.");
  if (inputs.bestKnown && cost.complete && cost.total < *inputs.bestKnown)
    notes.push_back("The best cost is below the best-known value " +
                    std::to_string(*inputs.bestKnown) + " (" + escapeHtml(inputs.bestKnownSource) +
                    "): it is the best known now.");
  if (!placement.fromDistances)
    notes.push_back(
        "The distances do not set the locations apart in the plane, so the "
        "locations are drawn on a circle in their order.");
  return notes;
}

// Why the trace is not this run's, or empty when it is (or there is none). It is this run's
// with one replication per record, each ending at its record's cost.
std::string traceNote(const ReportInputs& inputs) {
  // Having no trace at all is no fault and gives no note; convergenceSection explains that case in
  // its own words. A trace that is present but empty does get a note.
  if (!inputs.haveTrace) return std::string();
  if (inputs.trace.empty()) return "Search_trace.tsv holds no iterations.";
  int replications = 0;
  for (size_t n = 0; n < inputs.trace.size(); ++n) {
    const TraceLine& line = inputs.trace[n];
    replications = line.replication;
    // Lines of one replication are expected to stand together: a line is the last of its
    // replication when the trace ends or the next line has another number. Only these lines are
    // compared, as their `best` is the replication's final one.
    const bool lastOfReplication =
        n + 1 == inputs.trace.size() || inputs.trace[n + 1].replication != line.replication;
    if (!lastOfReplication) continue;
    // Replication numbers start at 1 and records at 0. A replication 0 becomes -1 and wraps to a
    // very large size_t, so the single upper bound test below rejects it as well as numbers that
    // are too high.
    const size_t index = static_cast<size_t>(line.replication - 1);
    if (index >= inputs.records.size() || inputs.records[index].cost != line.best)
      return format(
                 "Search_trace.tsv does not belong to this run: its replication %d "
                 "ends with best cost %d, ",
                 line.replication, line.best) +
             (index < inputs.records.size()
                  ? "the record says " + std::to_string(inputs.records[index].cost)
                  : std::string("which has no record")) +
             ". The convergence is not drawn.";
  }
  // After the loop `replications` holds the number on the trace's last line. A trace that ends at
  // replication 8 beside 10 records is refused here even though its own ends all matched.
  if (replications != static_cast<int>(inputs.records.size()))
    return "Search_trace.tsv holds " + std::to_string(replications) +
           " replications, Replication_Seq_Cost.xls " + std::to_string(inputs.records.size()) +
           ". The convergence is not drawn.";
  return std::string();
}

// From the doctype to the end of <head>: the title and the style sheet.
std::string pageHead(const ReportInputs& inputs) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  // The bytes \xc2\xb7 are a middle dot in UTF-8, which fits the charset declared above. The space
  // after them matters when editing: a hexadecimal digit placed there would be read as part of the
  // escape.
  html += "<title>Best layout plan" +
          (inputs.cost.complete ? ", cost " + costText(inputs.cost.total) : std::string()) +
          " \xc2\xb7 mlayout report</title>";
  return html + "<style>\n" + kReportPageStyle + "</style></head>";
}

std::string pageHeader(const ReportInputs& inputs) {
  return "<header><h1>Best layout plan</h1><p class=\"lede\">Run on " + dataFileCode(inputs) +
         ": " + std::to_string(inputs.records.size()) +
         " replications of the great deluge search, then the best plan solved as one " +
         periodsAdjective(inputs.data.periods) + " model.</p></header>";
}

// The best cost in large and the best plan under it, one line per period.
std::string bestCostPanel(const ReportInputs& inputs) {
  const PlanCost& cost = inputs.cost;
  std::string html = "<div class=\"best-cost\"><span class=\"label\">Best cost</span>";
  // Without a complete cost the page says "none" and leaves out the data-cost attribute, so
  // anything reading that attribute must allow for its absence.
  if (cost.complete) {
    html += "<span class=\"value\" data-cost=\"" + costText(cost.total) + "\">" +
            costText(cost.total) + "</span>";
  } else {
    html += "<span class=\"value\">none</span>";
  }
  html +=
      "<div class=\"best-plan\"><span class=\"label\">Best plan (machine per location "
      "L0 to L" +
      std::to_string(inputs.data.machines - 1) + ")</span>";
  const int periods = inputs.data.periods;
  // Period numbers are padded to the width of the last one, so that plan rows stay aligned past
  // ten periods. best.plan needs a row for every period of the data.
  for (int s = 0; s < periods; ++s)
    html += "<code>period " + padded(s, std::to_string(periods - 1).size()) + ": " +
            planLine(inputs.best.plan[s]) + "</code>";
  return html + "</div></div>";
}

// The cost parts as a table with their shares, and as a bar.
std::string breakdownPanel(const ReportInputs& inputs) {
  const PlanCost& cost = inputs.cost;
  const int periods = inputs.data.periods;
  std::string html =
      "<div class=\"breakdown\"><table class=\"breakdown-table\"><thead><tr><th>Part</th>"
      "<th>Cost</th><th>Share</th></tr></thead><tbody>";
  // Shares are taken of the sum of the parts, as in breakdownBar, not of cost.total. Parts 100,
  // 300 and 400 show 12.5 %, 37.5 % and 50.0 %.
  double total = cost.rearrangement;
  for (int s = 0; s < periods; ++s) total += cost.period[s];
  // Appends one row to `html`, which it captures by reference. `n` is the part index of partShade,
  // so a swatch has the colour of its bar segment; this holds while cost.period has one entry per
  // period of the data, since the bar counts its periods from that list.
  auto partRow = [&](int n, const std::string& name, bool known, long long value) {
    html += "<tr class=\"part\"><td><span class=\"swatch\" style=\"background:" +
            sequentialColour(partShade(n, periods)) + "\"></span>" + name + "</td><td>" +
            (known ? costText(value) : std::string("no solution")) + "</td><td>";
    // The share stays empty unless the cost is complete, as a share of a partial sum would
    // mislead; the test on `total` also prevents a division by zero.
    if (known && cost.complete && total > 0 && value >= 0)
      html += format("%.1f %%", 100.0 * double(value) / total);
    html += "</td></tr>";
  };
  partRow(0, "Rearrangement", true, cost.rearrangement);
  for (int s = 0; s < periods; ++s)
    partRow(1 + s, "Period " + std::to_string(s), cost.solved[s], cost.period[s]);
  html += "<tr class=\"total\"><td>Total</td><td>" +
          (cost.complete ? costText(cost.total) : std::string("none")) + "</td><td></td></tr>";
  return html + "</tbody></table>" + breakdownBar(inputs) + "</div>";
}

// The final solve against the cost, the optimum and its gap, and the search's totals.
std::string checksPanel(const ReportInputs& inputs) {
  const PlanCost& cost = inputs.cost;
  std::string html = "<div class=\"checks\"><table class=\"checks-table\"><tbody>";
  html += "<tr><td>Final " + periodsAdjective(inputs.data.periods) + " solve</td><td>";
  if (!inputs.best.solved) {
    html += "no solution";
  } else {
    html += format("%.0f", inputs.best.objective);
    if (cost.complete)
      html +=
          double(cost.total) == inputs.best.objective ? " (agrees)" : " (differs, see the note)";
  }
  html += "</td></tr>";
  // The gap is the excess over the optimum relative to the optimum: a cost of 1050 against 1000
  // gives 5.00 %, and an equal cost gives 0.00 %. An optimum of zero is shown without a gap, since
  // it would be the divisor.
  if (inputs.optimum) {
    html += "<tr><td>Proven optimum</td><td>" + costText(*inputs.optimum) + "</td></tr>";
    // A best cost below a proven optimum is no gap: the note says what is wrong.
    if (cost.complete && *inputs.optimum > 0 && cost.total >= *inputs.optimum)
      html += format("<tr><td>Gap to the optimum</td><td>%.2f %%</td></tr>",
                     100.0 * double(cost.total - *inputs.optimum) / double(*inputs.optimum));
  }
  if (inputs.bestKnown) {
    html += "<tr><td>Best-known value</td><td>" + costText(*inputs.bestKnown) + "</td></tr>";
    // Beside a proven optimum the gap is the optimum's; a best cost below the value is a note.
    if (!inputs.optimum && cost.complete && *inputs.bestKnown > 0 &&
        cost.total >= *inputs.bestKnown)
      html += format("<tr><td>Gap to the best-known value</td><td>%.2f %%</td></tr>",
                     100.0 * double(cost.total - *inputs.bestKnown) / double(*inputs.bestKnown));
  }
  const RunTotals totals = runTotals(inputs.records);
  html += "<tr><td>Replications</td><td>" + std::to_string(inputs.records.size()) + "</td></tr>";
  html += "<tr><td>Evaluations</td><td>" + std::to_string(totals.evaluations) + "</td></tr>";
  html += "<tr><td>Search time</td><td>" + format("%.2f s", totals.seconds) + "</td></tr>";
  return html + "</tbody></table></div>";
}

// Inserts the notes without escaping, because they may contain tags such as the <code> round the
// data file's name. An empty list gives no <ul> at all.
std::string notesList(const std::vector<std::string>& notes) {
  if (notes.empty()) return std::string();
  std::string html = "<ul class=\"notes\">";
  for (const std::string& note : notes) html += "<li class=\"note\">" + note + "</li>";
  return html + "</ul>";
}

std::string summarySection(const ReportInputs& inputs, const std::vector<std::string>& notes) {
  return "<section class=\"summary\" id=\"cost\"><h2>Cost</h2><div class=\"cost-grid\">" +
         bestCostPanel(inputs) + breakdownPanel(inputs) + checksPanel(inputs) + "</div>" +
         notesList(notes) + "</section>";
}

// What the drawings show; `someNotDrawn`: a period has more flows than are drawn.
std::string layoutsLegend(const ReportInputs& inputs, const LayoutFrame& frame, bool someNotDrawn) {
  return "<p class=\"legend\">Each block is a location (L0 to L" +
         std::to_string(inputs.data.machines - 1) + "), " +
         (frame.onGrid ? "set on a grid in the arrangement the data's distance matrix gives "
                         "the locations (those near each other in the data stand near each "
                         "other)"
                       : "placed so that the drawn distances follow the data's distance "
                         "matrix") +
         "; it shows the machine standing there (M) "
         "and the products it serves (P). Arrows are the flows between machines, wider for "
         "more flow, labelled with the amount" +
         (someNotDrawn ? "; of a period with more than " + std::to_string(kMostDrawnFlows) +
                             " flows the " + std::to_string(kMostDrawnFlows) + " largest are drawn"
                       : std::string()) +
         ". A dashed outline and a dark band mark a location whose "
         "machine changed since the period before: the band gives the rearrangement cost paid "
         "and the machine that stood there before.</p>";
}

// One period's drawing under its caption: its cost, its flows and what changed since the
// period before.
std::string periodFigure(const ReportInputs& inputs, const LayoutFrame& frame, int period,
                         double widestFlow) {
  // A location counts as changed when its machine differs from the period before, and it adds its
  // own rearrangement cost. Going from 0 1 2 to 1 0 2 changes two locations and pays the costs of
  // locations 0 and 1. Period 0 has no predecessor, so the guard keeps the index from reaching -1.
  int changed = 0;
  long long paid = 0;
  if (period > 0) {
    for (int u = 0; u < inputs.data.machines; ++u) {
      if (inputs.best.plan[period][u] != inputs.best.plan[period - 1][u]) {
        ++changed;
        paid += inputs.data.rearrangementCost[u];
      }
    }
  }
  // Counts all flows of the period, not just the drawn ones, so the caption can give the true
  // number beside the limit.
  const size_t flows = periodFlows(inputs.best, period).size();
  std::string html =
      "<figure class=\"period\"><figcaption><strong>Period " + std::to_string(period) +
      "</strong> <span class=\"facts\">cost " +
      (inputs.cost.solved[period] ? costText(inputs.cost.period[period]) : std::string("none")) +
      " \xc2\xb7 " + std::to_string(flows) + (flows == 1 ? " flow" : " flows");
  if (flows > kMostDrawnFlows)
    html += ", the " + std::to_string(kMostDrawnFlows) + " largest drawn";
  html += " \xc2\xb7 ";
  if (period == 0)
    html += "first period";
  else if (changed == 0)
    html += "no machine moved";
  else
    html += std::to_string(changed) + (changed == 1 ? " location" : " locations") +
            " changed, rearrangement " + costText(paid);
  return html + "</span></figcaption>" + layoutSvg(inputs, frame, period, widestFlow) + "</figure>";
}

std::string layoutsSection(const ReportInputs& inputs, const LayoutFrame& frame) {
  // The arrows of all periods share one width scale.
  double widestFlow = 0.0;
  bool someNotDrawn = false;
  const int periods = inputs.data.periods;
  // This pass over all periods has to finish before the first figure is made: the legend needs
  // someNotDrawn, and each drawing needs the final widestFlow, or equal amounts would get arrows
  // of different widths in different periods.
  for (int s = 0; s < periods; ++s) {
    const std::vector<Flow> flows = periodFlows(inputs.best, s);
    for (const Flow& flow : flows) widestFlow = std::max(widestFlow, flow.amount);
    someNotDrawn = someNotDrawn || flows.size() > kMostDrawnFlows;
  }
  std::string html = "<section class=\"layouts\" id=\"layouts\"><h2>Layouts by period</h2>" +
                     layoutsLegend(inputs, frame, someNotDrawn);
  // A drawing is never shown smaller than kLeastPixelsPerUnit: a wider one gets columns wide
  // enough for it, and scrolls in a window narrower than that.
  const int leastWidth = static_cast<int>(std::floor(frame.width * kLeastPixelsPerUnit));
  // A frame 800 units wide needs 480 pixels, which is passed to the style sheet as
  // --drawing-width. A frame of 500 units needs no more than 300, so the ordinary columns do.
  if (leastWidth > kNarrowestColumn)
    html += format("<div class=\"periods large\" style=\"--drawing-width:%dpx\">", leastWidth);
  else
    html += "<div class=\"periods\">";
  for (int s = 0; s < periods; ++s) html += periodFigure(inputs, frame, s, widestFlow);
  return html + "</div></section>";
}

// A heading with a short form for narrow windows.
std::string replicationHeading(const std::string& full, const char* brief) {
  // Both forms are always in the page, and the style sheet has to hide one of them. Neither is
  // escaped here, so pass only fixed text or numbers.
  return "<th><span class=\"full\">" + full + "</span><span class=\"brief\">" + brief +
         "</span></th>";
}

// Replication `n` (from 0) of the table: its plan, cost, seconds and evaluations.
std::string replicationRow(const ReplicationRecord& record, size_t n, bool best) {
  std::string html = std::string("<tr") + (best ? " class=\"best\"" : "") + " data-replication=\"" +
                     std::to_string(n + 1) + "\"><td>" + std::to_string(n + 1) +
                     (best ? "<span class=\"mark\">best</span>" : "") + "</td><td class=\"plan\">";
  // A plan of many periods is folded away; the best one stands in full under Cost.
  const bool folded = record.plan.size() > kMostPlanRowsShown;
  // Six periods are still shown open and seven are folded. The same flag closes the element after
  // the rows, which keeps the tags balanced.
  if (folded)
    html += "<details><summary>" + std::to_string(record.plan.size()) + " periods</summary>";
  for (const PlanRow& row : record.plan) html += "<code>" + planLine(row) + "</code>";
  if (folded) html += "</details>";
  return html + "</td><td>" + costText(record.cost) + "</td><td>" + format("%.2f", record.seconds) +
         "</td><td>" + std::to_string(record.evaluations) + "</td></tr>";
}

std::string replicationsSection(const ReportInputs& inputs, int bestIndex) {
  std::string html =
      "<section class=\"replications\" id=\"replications\"><h2>Replications</h2><div "
      "class=\"scroll\">";
  html += "<table class=\"replications-table\"><thead><tr>" +
          replicationHeading("Replication", "Rep.") +
          replicationHeading("Best plan (periods " + periodList(inputs.data.periods) + ")",
                             "Best plan") +
          replicationHeading("Cost", "Cost") + replicationHeading("Seconds", "Sec.") +
          replicationHeading("Evaluations", "Evals.") + "</tr></thead><tbody>";
  // When bestIndex is negative no row equals it, so none is marked as best.
  for (size_t n = 0; n < inputs.records.size(); ++n)
    html += replicationRow(inputs.records[n], n, static_cast<int>(n) == bestIndex);
  const RunTotals totals = runTotals(inputs.records);
  return html + "</tbody><tfoot><tr class=\"total\"><td>All</td><td></td><td></td><td>" +
         format("%.2f", totals.seconds) + "</td><td>" + std::to_string(totals.evaluations) +
         "</td></tr></tfoot></table></div></section>";
}

// The plot of the trace when `drawn`, otherwise why there is none.
std::string convergenceSection(const ReportInputs& inputs, int bestIndex, bool drawn) {
  std::string html =
      "<section class=\"convergence-section\" id=\"convergence\"><h2>Convergence</h2>";
  // `drawn` has to imply that a trace exists and passed traceNote. The other two branches separate
  // a missing trace, which is explained here, from a rejected one.
  if (drawn) {
    html +=
        "<p class=\"legend\">Current cost against iteration, one line per replication (the "
        "best replication thicker), with its water level as a thin dashed line of the same "
        "colour" +
        std::string(inputs.optimum ? " and the proven optimum as a black dashed line" : "") +
        ". Iteration 0 is the initial plan.</p>";
    // bestIndex counts from 0 while the trace numbers its replications from 1, hence the added
    // one.
    html += convergenceFigure(inputs, bestIndex + 1);
  } else if (!inputs.haveTrace) {
    html +=
        "<p class=\"legend\">No Search_trace.tsv in the run folder: a run with --trace "
        "writes one, and the page then draws the convergence.</p>";
  } else {
    // This text relies on buildReportPage having added the trace note to the list under Cost; an
    // empty trace also ends up here.
    html += "<p class=\"legend\">Not drawn: see the note under Cost.</p>";
  }
  return html + "</section>";
}

// The files the page was made from and how.
std::string pageFooter(const ReportInputs& inputs, const LayoutFrame& frame) {
  // The optional files are named only when they were used, so this sentence follows the same flags
  // as the sections above.
  return "<footer>Made by mlayout report from " + dataFileCode(inputs) +
         ", Best_results.xls, Replication_Seq_Cost.xls" +
         (inputs.haveTrace ? std::string(", Search_trace.tsv") : std::string()) +
         (inputs.optimum ? ", " + escapeHtml(inputs.optimumFileName) : std::string()) +
         ". Costs are recomputed from the data and the best plan as mlayout cost does. "
         "Locations are placed by classical multidimensional scaling of the distance "
         "matrix" +
         std::string(frame.onGrid ? ", then set on the nearest cells of a grid" : "") +
         ".</footer>";
}

}  // namespace

std::string buildReportPage(const ReportInputs& inputs) {
  const int bestIndex = bestRecordIndex(inputs.records);
  const LocationPlacement placement = placeLocations(inputs.data.distance);
  // The placement and its frame are worked out once and shared, so every period's drawing puts a
  // location in the same spot and the legend and footer describe that same frame.
  const LayoutFrame frame = layoutFrame(placement);
  std::vector<std::string> notes = fileNotes(inputs, bestIndex, placement);
  const std::string traceFault = traceNote(inputs);
  // Must come before summarySection is called, which prints the list; a fault added later would
  // leave the convergence section pointing to a missing note.
  if (!traceFault.empty()) notes.push_back(traceFault);
  const bool convergenceDrawn = inputs.haveTrace && traceFault.empty();
  return pageHead(inputs) + "<body><main>" + pageHeader(inputs) + summarySection(inputs, notes) +
         layoutsSection(inputs, frame) + replicationsSection(inputs, bestIndex) +
         convergenceSection(inputs, bestIndex, convergenceDrawn) + pageFooter(inputs, frame) +
         "</main></body></html>\n";
}
