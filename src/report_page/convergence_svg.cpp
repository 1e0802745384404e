#include <algorithm>
#include <cmath>
#include <map>

#include "report_page/page_parts.h"

namespace page_detail {

namespace {

constexpr double kWidth = 960.0;
constexpr double kHeight = 440.0;
constexpr double kLeft = 76.0;
constexpr double kRight = 52.0;
constexpr double kTop = 24.0;
constexpr double kBottom = 54.0;

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about `parts` pieces.
double niceStep(double range, int parts) {
  if (!(range > 0.0)) return 1.0;
  const double raw = range / parts;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normal = raw / magnitude;
  const double factor = normal < 1.5 ? 1.0 : normal < 3.0 ? 2.0 : normal < 7.0 ? 5.0 : 10.0;
  return factor * magnitude;
}

// The colour of replication r of n: spread over the dark two thirds of the sequential scale,
// which stay readable on white.
std::string replicationColour(int r, int n) {
  return sequentialColour(n > 1 ? 0.82 * (r - 1) / (n - 1) : 0.0);
}

constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;

// The trace's lines of each replication, in replication order.
using TraceSeries = std::map<int, std::vector<const TraceLine*>>;

TraceSeries traceSeries(const std::vector<TraceLine>& trace) {
  TraceSeries series;
  for (const TraceLine& line : trace) series[line.replication].push_back(&line);
  return series;
}

// The axes' ranges and steps, and where a value stands in the drawing.
struct PlotScale {
  double yLow = 0.0, yHigh = 1.0, yStep = 1.0;
  double xHigh = 1.0, xStep = 1.0;
  double x(double iteration) const { return kLeft + kPlotWidth * iteration / xHigh; }
  double y(double cost) const { return kTop + kPlotHeight * (yHigh - cost) / (yHigh - yLow); }
};

// Iterations from 0 to the last; costs over every current cost, best cost, water level and the
// optimum, widened when they are all one value. Both end on a step.
PlotScale plotScale(const ReportInputs& inputs) {
  int lastIteration = 1;
  double low = inputs.trace.front().current, high = low;
  for (const TraceLine& line : inputs.trace) {
    lastIteration = std::max(lastIteration, line.iteration);
    low = std::min({low, double(line.current), double(line.best)});
    high = std::max({high, double(line.current), double(line.level)});
  }
  if (inputs.optimum) {
    low = std::min(low, double(*inputs.optimum));
    high = std::max(high, double(*inputs.optimum));
  }
  if (high <= low) {
    high += 1.0;
    low -= 1.0;
  }
  PlotScale scale;
  scale.yStep = niceStep(high - low, 6);
  scale.yLow = std::floor(low / scale.yStep) * scale.yStep;
  scale.yHigh = std::ceil(high / scale.yStep) * scale.yStep;
  scale.xStep = std::max(1.0, niceStep(lastIteration, 10));
  scale.xHigh = std::ceil(lastIteration / scale.xStep) * scale.xStep;
  return scale;
}

// The cost axis with its grid lines, the iteration axis with its ticks, and the frame.
std::string plotAxes(const PlotScale& scale) {
  std::string svg = "<g class=\"axis y-axis\">";
  for (double value = scale.yLow; value <= scale.yHigh + scale.yStep / 2; value += scale.yStep) {
    const std::string y = coordinate(scale.y(value));
    svg += "<line class=\"grid\" x1=\"" + coordinate(kLeft) + "\" x2=\"" +
           coordinate(kLeft + kPlotWidth) + "\" y1=\"" + y + "\" y2=\"" + y + "\"/>";
    svg += "<text x=\"" + coordinate(kLeft - 8) + "\" y=\"" + coordinate(scale.y(value) + 4) +
           "\">" + format("%.0f", value) + "</text>";
  }
  svg += "<text class=\"axis-title\" transform=\"translate(16 " +
         coordinate(kTop + kPlotHeight / 2) + ") rotate(-90)\">cost</text></g>";
  svg += "<g class=\"axis x-axis\">";
  for (double value = 0; value <= scale.xHigh + scale.xStep / 2; value += scale.xStep) {
    const std::string x = coordinate(scale.x(value));
    svg += "<line class=\"tick\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" +
           coordinate(kTop + kPlotHeight) + "\" y2=\"" + coordinate(kTop + kPlotHeight + 5) +
           "\"/>";
    svg += "<text x=\"" + x + "\" y=\"" + coordinate(kTop + kPlotHeight + 20) + "\">" +
           format("%.0f", value) + "</text>";
  }
  svg += "<text class=\"axis-title\" x=\"" + coordinate(kLeft + kPlotWidth / 2) + "\" y=\"" +
         coordinate(kHeight - 8) + "\">iteration</text></g>";
  return svg + "<rect class=\"frame\" x=\"" + coordinate(kLeft) + "\" y=\"" + coordinate(kTop) +
         "\" width=\"" + coordinate(kPlotWidth) + "\" height=\"" + coordinate(kPlotHeight) + "\"/>";
}

// The points of a polyline: each line's iteration against its `cost` (level or current).
std::string polylinePoints(const std::vector<const TraceLine*>& lines, const PlotScale& scale,
                           int TraceLine::*cost) {
  std::string points;
  for (const TraceLine* line : lines)
    points += (points.empty() ? "" : " ") + coordinate(scale.x(line->iteration)) + "," +
              coordinate(scale.y(line->*cost));
  return points;
}

// Each replication's water level, thin and dashed, under all the current costs, the best
// replication's thicker; both clipped to the plot.
std::string seriesLines(const TraceSeries& series, const PlotScale& scale, int bestReplication) {
  const int count = static_cast<int>(series.size());
  std::string levels = "<g class=\"levels\" clip-path=\"url(#convergence-area)\">";
  std::string currents = "<g class=\"currents\" clip-path=\"url(#convergence-area)\">";
  for (const auto& [replication, lines] : series) {
    const std::string colour = replicationColour(replication, count);
    const bool best = replication == bestReplication;
    levels += format("<polyline class=\"level\" data-replication=\"%d\" stroke=\"%s\" points=\"",
                     replication, colour.c_str()) +
              polylinePoints(lines, scale, &TraceLine::level) + "\"/>";
    currents +=
        format("<polyline class=\"current%s\" data-replication=\"%d\" stroke=\"%s\" points=\"",
               best ? " best" : "", replication, colour.c_str()) +
        polylinePoints(lines, scale, &TraceLine::current) + "\"><title>" +
        format("Replication %d%s: current cost", replication, best ? " (best)" : "") +
        "</title></polyline>";
  }
  return levels + "</g>" + currents + "</g>";
}

// The proven optimum across the plot, labelled at its right end.
std::string optimumLine(long long optimum, const PlotScale& scale) {
  const std::string y = coordinate(scale.y(double(optimum)));
  return "<g class=\"optimum\" data-optimum=\"" + std::to_string(optimum) + "\"><line x1=\"" +
         coordinate(kLeft) + "\" x2=\"" + coordinate(kLeft + kPlotWidth) + "\" y1=\"" + y +
         "\" y2=\"" + y + "\"/><text x=\"" + coordinate(kLeft + kPlotWidth - 6) + "\" y=\"" +
         coordinate(scale.y(double(optimum)) - 6) + "\">proven optimum " + std::to_string(optimum) +
         "</text></g>";
}

// Replication labels at the ends of their current-cost lines, moved down apart where they
// would overlap.
std::string endLabels(const TraceSeries& series, const PlotScale& scale, int bestReplication) {
  struct EndLabel {
    int replication;
    double x, y;
  };
  std::vector<EndLabel> labels;
  for (const auto& [replication, lines] : series)
    labels.push_back(
        {replication, scale.x(lines.back()->iteration) + 5, scale.y(lines.back()->current) + 4});
  std::sort(labels.begin(), labels.end(),
            [](const EndLabel& a, const EndLabel& b) { return a.y < b.y; });
  for (size_t n = 0; n < labels.size(); ++n) {
    for (size_t m = 0; m < n; ++m) {
      if (std::fabs(labels[m].x - labels[n].x) < 30 && labels[n].y - labels[m].y < 13)
        labels[n].y = labels[m].y + 13;
    }
  }
  std::string svg = "<g class=\"end-labels\">";
  for (const EndLabel& label : labels) {
    svg += format("<text x=\"%s\" y=\"%s\"%s>R%d</text>", coordinate(label.x).c_str(),
                  coordinate(label.y).c_str(),
                  label.replication == bestReplication ? " class=\"best\"" : "", label.replication);
  }
  return svg + "</g>";
}

// The keys of the line kinds, then one per replication in its colour.
std::string seriesLegend(const ReportInputs& inputs, const TraceSeries& series,
                         int bestReplication) {
  const int count = static_cast<int>(series.size());
  std::string legend = "<ul class=\"series-legend\">";
  legend += "<li><span class=\"key key-current\"></span>current cost</li>";
  legend += "<li><span class=\"key key-level\"></span>water level</li>";
  if (inputs.optimum) legend += "<li><span class=\"key key-optimum\"></span>proven optimum</li>";
  for (const auto& entry : series) {
    const int replication = entry.first;
    legend += format(
        "<li><span class=\"key key-replication%s\" style=\"border-color:%s\"></span>R%d%s</li>",
        replication == bestReplication ? " best" : "",
        replicationColour(replication, count).c_str(), replication,
        replication == bestReplication ? " (best)" : "");
  }
  return legend + "</ul>";
}

}  // namespace

std::string convergenceFigure(const ReportInputs& inputs, int bestReplication) {
  const TraceSeries series = traceSeries(inputs.trace);
  const PlotScale scale = plotScale(inputs);
  std::string svg = format(
      "<svg class=\"convergence\" viewBox=\"0 0 %s %s\" role=\"img\" aria-label=\"Cost against "
      "iteration, one line per replication\">",
      coordinate(kWidth).c_str(), coordinate(kHeight).c_str());
  svg += "<defs><clipPath id=\"convergence-area\"><rect x=\"" + coordinate(kLeft) + "\" y=\"" +
         coordinate(kTop) + "\" width=\"" + coordinate(kPlotWidth) + "\" height=\"" +
         coordinate(kPlotHeight) + "\"/></clipPath></defs>";
  svg += plotAxes(scale) + seriesLines(series, scale, bestReplication);
  if (inputs.optimum) svg += optimumLine(*inputs.optimum, scale);
  svg += endLabels(series, scale, bestReplication) + "</svg>";
  return "<div class=\"plot\">" + svg + "</div>" + seriesLegend(inputs, series, bestReplication);
}

}  // namespace page_detail
