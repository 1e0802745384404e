/*
 * Draws the cost of each replication against the iteration as one SVG string, followed by an HTML
 * legend. One pass over the trace groups its lines by replication and finds the value ranges,
 * which are then widened to round axis ends. Two scale functions built on those ends place
 * everything that depends on an iteration or a cost. The string is built back to front, because
 * later SVG elements paint over earlier ones: grid, frame, water levels, current costs, optimum,
 * end labels.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "page/page_parts.h"

namespace page_detail {

namespace {

// The size and margins are in viewBox units and leave a plot area of 832 by 362. The right margin
// holds the replication labels, the left and bottom ones the axis numbers and titles.
constexpr double kWidth = 960.0;
constexpr double kHeight = 440.0;
constexpr double kLeft = 76.0;
constexpr double kRight = 52.0;
constexpr double kTop = 24.0;
constexpr double kBottom = 54.0;

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about `parts` pieces.
double niceStep(double range, int parts) {
  // An empty, negative or NaN range has no usable logarithm, so the step falls back to 1.
  if (!(range > 0.0)) return 1.0;
  const double raw = range / parts;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normal = raw / magnitude;
  // Example: a range of 100 in 6 parts gives raw 16.7, magnitude 10 and normal 1.67, so the factor
  // is 2 and the step 20.
  const double factor = normal < 1.5 ? 1.0 : normal < 3.0 ? 2.0 : normal < 7.0 ? 5.0 : 10.0;
  return factor * magnitude;
}

// The colour of replication r of n: spread over the dark two thirds of the sequential scale,
// which stay readable on white.
std::string replicationColour(int r, int n) {
  // Replications count from 1, so the first gets 0 and the last 0.82; the third of five gets 0.41.
  // A single replication takes 0, which avoids dividing by zero.
  return sequentialColour(n > 1 ? 0.82 * (r - 1) / (n - 1) : 0.0);
}

}  // namespace

std::string convergenceFigure(const ReportInputs& inputs, int bestReplication) {
  // The map is ordered by replication number, which fixes the order of the lines and the legend.
  // It holds pointers into the trace, so the trace must stay unchanged while they are in use.
  std::map<int, std::vector<const TraceLine*>> byReplication;
  int lastIteration = 1;
  // The trace must hold at least one line, since both bounds start from its first current cost.
  double low = inputs.trace.front().current, high = low;
  for (const TraceLine& line : inputs.trace) {
    byReplication[line.replication].push_back(&line);
    lastIteration = std::max(lastIteration, line.iteration);
    // The level counts only towards the upper bound. A level below every cost therefore does not
    // stretch the axis; the clip path cuts its line off at the frame.
    low = std::min({low, double(line.current), double(line.best)});
    high = std::max({high, double(line.current), double(line.level)});
  }
  // The optimum line is drawn outside the clipped groups, so the range has to include it to keep
  // it within the frame.
  if (inputs.optimum) {
    low = std::min(low, double(*inputs.optimum));
    high = std::max(high, double(*inputs.optimum));
  }
  // A flat trace would make the cost range zero, and the vertical scale divides by that range. A
  // constant cost of 500 gets the range 499 to 501.
  if (high <= low) {
    high += 1.0;
    low -= 1.0;
  }
  const double yStep = niceStep(high - low, 6);
  // Both ends move outwards to multiples of the step: costs from 1030 to 1130 with step 20 give an
  // axis from 1020 to 1140.
  const double yLow = std::floor(low / yStep) * yStep;
  const double yHigh = std::ceil(high / yStep) * yStep;
  // Iterations are whole numbers, so the step never falls below 1. With 250 as the last iteration
  // the step is 20 and the axis ends at 260.
  const double xStep = std::max(1.0, niceStep(lastIteration, 10));
  const double xHigh = std::ceil(lastIteration / xStep) * xStep;

  const double plotWidth = kWidth - kLeft - kRight;
  const double plotHeight = kHeight - kTop - kBottom;
  auto xAt = [&](double iteration) { return kLeft + plotWidth * iteration / xHigh; };
  // SVG y grows downwards, so the highest cost maps to the top margin.
  auto yAt = [&](double cost) { return kTop + plotHeight * (yHigh - cost) / (yHigh - yLow); };

  std::string svg = format(
      "<svg class=\"convergence\" viewBox=\"0 0 %s %s\" role=\"img\" aria-label=\"Cost against "
      "iteration, one line per replication\">",
      coordinate(kWidth).c_str(), coordinate(kHeight).c_str());
  svg += "<defs><clipPath id=\"convergence-area\"><rect x=\"" + coordinate(kLeft) + "\" y=\"" +
         coordinate(kTop) + "\" width=\"" + coordinate(plotWidth) + "\" height=\"" +
         coordinate(plotHeight) + "\"/></clipPath></defs>";

  // Grid and axes.
  svg += "<g class=\"axis y-axis\">";
  // The extra half step keeps the last grid line when repeated addition lands slightly above the
  // upper end.
  for (double value = yLow; value <= yHigh + yStep / 2; value += yStep) {
    const std::string y = coordinate(yAt(value));
    svg += "<line class=\"grid\" x1=\"" + coordinate(kLeft) + "\" x2=\"" +
           coordinate(kLeft + plotWidth) + "\" y1=\"" + y + "\" y2=\"" + y + "\"/>";
    svg += "<text x=\"" + coordinate(kLeft - 8) + "\" y=\"" + coordinate(yAt(value) + 4) + "\">" +
           format("%.0f", value) + "</text>";
  }
  svg += "<text class=\"axis-title\" transform=\"translate(16 " +
         coordinate(kTop + plotHeight / 2) + ") rotate(-90)\">cost</text></g>";
  svg += "<g class=\"axis x-axis\">";
  for (double value = 0; value <= xHigh + xStep / 2; value += xStep) {
    const std::string x = coordinate(xAt(value));
    svg += "<line class=\"tick\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" +
           coordinate(kTop + plotHeight) + "\" y2=\"" + coordinate(kTop + plotHeight + 5) + "\"/>";
    svg += "<text x=\"" + x + "\" y=\"" + coordinate(kTop + plotHeight + 20) + "\">" +
           format("%.0f", value) + "</text>";
  }
  svg += "<text class=\"axis-title\" x=\"" + coordinate(kLeft + plotWidth / 2) + "\" y=\"" +
         coordinate(kHeight - 8) + "\">iteration</text></g>";
  svg += "<rect class=\"frame\" x=\"" + coordinate(kLeft) + "\" y=\"" + coordinate(kTop) +
         "\" width=\"" + coordinate(plotWidth) + "\" height=\"" + coordinate(plotHeight) + "\"/>";

  // The lines: the water level thin and dashed under the current cost.
  const int count = static_cast<int>(byReplication.size());
  struct EndLabel {
    int replication;
    double x, y;
  };
  std::vector<EndLabel> labels;
  std::string levels = "<g class=\"levels\" clip-path=\"url(#convergence-area)\">";
  std::string currents = "<g class=\"currents\" clip-path=\"url(#convergence-area)\">";
  // Levels and currents collect in separate strings, so that no level line covers the current cost
  // of another replication.
  for (const auto& [replication, lines] : byReplication) {
    const std::string colour = replicationColour(replication, count);
    std::string levelPoints, currentPoints;
    // Points keep the order of the trace and are not sorted by iteration, so the last one is where
    // the end label goes.
    for (const TraceLine* line : lines) {
      const std::string x = coordinate(xAt(line->iteration));
      levelPoints += (levelPoints.empty() ? "" : " ") + x + "," + coordinate(yAt(line->level));
      currentPoints +=
          (currentPoints.empty() ? "" : " ") + x + "," + coordinate(yAt(line->current));
    }
    const bool best = replication == bestReplication;
    levels += format("<polyline class=\"level\" data-replication=\"%d\" stroke=\"%s\" points=\"",
                     replication, colour.c_str()) +
              levelPoints + "\"/>";
    currents +=
        format("<polyline class=\"current%s\" data-replication=\"%d\" stroke=\"%s\" points=\"",
               best ? " best" : "", replication, colour.c_str()) +
        currentPoints + "\"><title>" +
        format("Replication %d%s: current cost", replication, best ? " (best)" : "") +
        "</title></polyline>";
    labels.push_back(
        {replication, xAt(lines.back()->iteration) + 5, yAt(lines.back()->current) + 4});
  }
  svg += levels + "</g>" + currents + "</g>";

  if (inputs.optimum) {
    const std::string y = coordinate(yAt(double(*inputs.optimum)));
    svg += "<g class=\"optimum\" data-optimum=\"" + std::to_string(*inputs.optimum) +
           "\"><line x1=\"" + coordinate(kLeft) + "\" x2=\"" + coordinate(kLeft + plotWidth) +
           "\" y1=\"" + y + "\" y2=\"" + y + "\"/><text x=\"" + coordinate(kLeft + plotWidth - 6) +
           "\" y=\"" + coordinate(yAt(double(*inputs.optimum)) - 6) + "\">proven optimum " +
           std::to_string(*inputs.optimum) + "</text></g>";
  }

  // Replication labels at the ends of their lines, moved apart where they would overlap.
  std::sort(labels.begin(), labels.end(),
            [](const EndLabel& a, const EndLabel& b) { return a.y < b.y; });
  // Works downwards through the sorted labels and compares each with those already placed. Labels
  // less than 30 apart horizontally need 13 units between them: heights 100, 105 and 108 become
  // 100, 113 and 126. The sort must come first, because a label is only ever pushed down.
  for (size_t n = 0; n < labels.size(); ++n) {
    for (size_t m = 0; m < n; ++m) {
      if (std::fabs(labels[m].x - labels[n].x) < 30 && labels[n].y - labels[m].y < 13)
        labels[n].y = labels[m].y + 13;
    }
  }
  svg += "<g class=\"end-labels\">";
  for (const EndLabel& label : labels) {
    svg += format("<text x=\"%s\" y=\"%s\"%s>R%d</text>", coordinate(label.x).c_str(),
                  coordinate(label.y).c_str(),
                  label.replication == bestReplication ? " class=\"best\"" : "", label.replication);
  }
  svg += "</g></svg>";

  std::string legend = "<ul class=\"series-legend\">";
  legend += "<li><span class=\"key key-current\"></span>current cost</li>";
  legend += "<li><span class=\"key key-level\"></span>water level</li>";
  if (inputs.optimum) legend += "<li><span class=\"key key-optimum\"></span>proven optimum</li>";
  // Passes the same count to the colour function as the lines did, so each key matches its line.
  for (const auto& entry : byReplication) {
    const int replication = entry.first;
    legend += format(
        "<li><span class=\"key key-replication%s\" style=\"border-color:%s\"></span>R%d%s</li>",
        replication == bestReplication ? " best" : "",
        replicationColour(replication, count).c_str(), replication,
        replication == bestReplication ? " (best)" : "");
  }
  legend += "</ul>";
  return "<div class=\"plot\">" + svg + "</div>" + legend;
}

}  // namespace page_detail
