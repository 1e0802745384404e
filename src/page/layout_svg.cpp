#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "page/page_parts.h"

namespace page_detail {

namespace {

// Sizes in the drawing's own units; a drawing of the bundled example is about 500 units wide
// and shown about 400 pixels wide.
constexpr double kBlockWidth = 116.0;
constexpr double kBlockHeight = 100.0;
constexpr double kBlockGap = 60.0;  // at least this much room between two blocks
constexpr double kMargin = 16.0;
constexpr double kTagHeight = 22.0;  // the band that marks a changed location
constexpr double kBend = 0.35;       // control point offset of a flow curve, per unit length
constexpr double kThinnestFlow = 1.5;
constexpr double kWidestFlow = 11.0;

struct Vec {
  double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double length(Vec a) { return std::hypot(a.x, a.y); }

// Block centres of the locations, in drawing units with the top left block at the margin.
struct Frame {
  std::vector<Vec> centre;  // one per location
  double width = 0.0;
  double height = 0.0;
};

// A flow's curve from location u to location v: a quadratic Bezier bent to the right of its
// direction, so that the two directions between one pair of blocks do not overlap.
struct Curve {
  Vec start, control, end;
  Vec at(double t) const {
    const double s = 1.0 - t;
    return s * s * start + 2.0 * s * t * control + t * t * end;
  }
};

Curve flowCurve(const Frame& frame, int u, int v) {
  const Vec a = frame.centre[u];
  const Vec b = frame.centre[v];
  const Vec d = b - a;
  const double len = length(d);
  const Vec normal = len > 0.0 ? Vec{-d.y / len, d.x / len} : Vec{0.0, 0.0};
  return {a, 0.5 * (a + b) + (kBend * len) * normal, b};
}

bool insideBlock(Vec p, Vec centre, double pad) {
  return std::fabs(p.x - centre.x) <= kBlockWidth / 2 + pad &&
         std::fabs(p.y - centre.y) <= kBlockHeight / 2 + pad;
}

// The parameter in [low, high] where `inside` turns from `insideAtLow` to the other answer.
template <typename Inside>
double crossing(double low, double high, bool insideAtLow, Inside inside) {
  for (int step = 0; step < 40; ++step) {
    const double middle = 0.5 * (low + high);
    if (inside(middle) == insideAtLow)
      low = middle;
    else
      high = middle;
  }
  return 0.5 * (low + high);
}

// The control point of the part of `curve` between t0 and t1.
Vec partControl(const Curve& curve, double t0, double t1) {
  return ((1 - t0) * (1 - t1)) * curve.start + ((1 - t0) * t1 + t0 * (1 - t1)) * curve.control +
         (t0 * t1) * curve.end;
}

Frame makeFrame(const LocationPlacement& placement) {
  const int locations = static_cast<int>(placement.points.size());
  // The smallest scale at which no two blocks overlap (with room for arrows between them).
  double scale = 0.0;
  for (int u = 0; u < locations; ++u) {
    for (int v = u + 1; v < locations; ++v) {
      const double dx = std::fabs(placement.points[u].x - placement.points[v].x);
      const double dy = std::fabs(placement.points[u].y - placement.points[v].y);
      const double inf = std::numeric_limits<double>::infinity();
      const double needX = dx > 0.0 ? (kBlockWidth + kBlockGap) / dx : inf;
      const double needY = dy > 0.0 ? (kBlockHeight + kBlockGap) / dy : inf;
      scale = std::max(scale, std::min(needX, needY));
    }
  }
  if (!std::isfinite(scale)) scale = 1.0;
  Frame frame;
  frame.centre.resize(static_cast<size_t>(locations));
  for (int u = 0; u < locations; ++u)
    frame.centre[u] = {scale * placement.points[u].x, scale * placement.points[u].y};

  // Bounds of the blocks and of every curve that a flow could take.
  double left = std::numeric_limits<double>::infinity(), top = left;
  double right = -left, bottom = -left;
  auto include = [&](Vec p, double halfWidth, double halfHeight) {
    left = std::min(left, p.x - halfWidth);
    right = std::max(right, p.x + halfWidth);
    top = std::min(top, p.y - halfHeight);
    bottom = std::max(bottom, p.y + halfHeight);
  };
  for (int u = 0; u < locations; ++u) include(frame.centre[u], kBlockWidth / 2, kBlockHeight / 2);
  for (int u = 0; u < locations; ++u) {
    for (int v = 0; v < locations; ++v) {
      if (u != v) include(flowCurve(frame, u, v).at(0.5), 14.0, 14.0);
    }
  }
  const Vec shift{kMargin - left, kMargin - top};
  for (int u = 0; u < locations; ++u) frame.centre[u] = frame.centre[u] + shift;
  frame.width = right - left + 2 * kMargin;
  frame.height = bottom - top + 2 * kMargin;
  return frame;
}

std::string productList(const std::vector<int>& products, size_t first, size_t count) {
  std::string text;
  for (size_t n = first; n < products.size() && n < first + count; ++n) {
    if (!text.empty()) text += " ";
    text += "P" + std::to_string(products[n]);
  }
  return text;
}

// The mark of a location whose machine changed: a dark band along the block's bottom with the
// rearrangement cost paid and the machine that stood there before.
std::string changeTag(const ReportInputs& inputs, int period, int u) {
  const LayoutPlan& plan = inputs.best.plan;
  const double top = kBlockHeight / 2 - kTagHeight - 2;
  std::string svg =
      format("<g class=\"change-tag\" data-paid=\"%d\">", inputs.data.rearrangementCost[u]);
  svg += format("<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" rx=\"4\"/>",
                coordinate(-kBlockWidth / 2 + 2).c_str(), coordinate(top).c_str(),
                coordinate(kBlockWidth - 4).c_str(), coordinate(kTagHeight).c_str());
  svg += format("<text x=\"0\" y=\"%s\">%+d \xc2\xb7 was M%d</text></g>",
                coordinate(top + kTagHeight - 6.5).c_str(), inputs.data.rearrangementCost[u],
                plan[period - 1][u]);
  return svg;
}

std::string block(const ReportInputs& inputs, const Frame& frame, int period, int u) {
  const LayoutPlan& plan = inputs.best.plan;
  const int machine = plan[period][u];
  const bool changed = period > 0 && plan[period - 1][u] != machine;
  const std::vector<int> products = servedProducts(inputs.best, machine, period);
  const Vec c = frame.centre[u];

  std::string title = format("Location L%d: machine M%d", u, machine);
  if (!products.empty()) title += ", serves " + productList(products, 0, products.size());
  if (changed)
    title += format(" (was M%d; rearrangement cost %d)", plan[period - 1][u],
                    inputs.data.rearrangementCost[u]);

  std::string svg = format("<g class=\"block%s\" data-location=\"%d\" data-machine=\"%d\"",
                           changed ? " changed" : "", u, machine);
  svg += " transform=\"translate(" + coordinate(c.x) + " " + coordinate(c.y) + ")\">";
  svg += "<title>" + escapeHtml(title) + "</title>";
  svg += format("<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" rx=\"6\"/>",
                coordinate(-kBlockWidth / 2).c_str(), coordinate(-kBlockHeight / 2).c_str(),
                coordinate(kBlockWidth).c_str(), coordinate(kBlockHeight).c_str());
  svg += format("<text class=\"location\" x=\"%s\" y=\"%s\">L%d</text>",
                coordinate(-kBlockWidth / 2 + 7).c_str(),
                coordinate(-kBlockHeight / 2 + 15).c_str(), u);
  svg += format("<text class=\"machine\" x=\"0\" y=\"-6\">M%d</text>", machine);
  if (products.empty()) {
    svg += "<text class=\"products\" x=\"0\" y=\"16\">no product</text>";
  } else if (products.size() <= 3) {
    svg += "<text class=\"products\" x=\"0\" y=\"16\">" + productList(products, 0, 3) + "</text>";
  } else {
    svg += "<text class=\"products\" x=\"0\" y=\"9\">" + productList(products, 0, 3) + "</text>";
    svg += "<text class=\"products\" x=\"0\" y=\"23\">" + productList(products, 3, 3) + "</text>";
  }
  if (changed) svg += changeTag(inputs, period, u);
  svg += "</g>";
  return svg;
}

std::string flowArrow(const Frame& frame, const Flow& flow, int fromLocation, int toLocation,
                      double widestFlow) {
  const Curve curve = flowCurve(frame, fromLocation, toLocation);
  const double width = kThinnestFlow + (kWidestFlow - kThinnestFlow) *
                                           (widestFlow > 0 ? flow.amount / widestFlow : 0);
  const double headLength = 8.0 + 1.6 * width;
  const double headHalfWidth = 4.0 + 0.9 * width;

  const Vec from = frame.centre[fromLocation];
  const Vec to = frame.centre[toLocation];
  const double t0 =
      crossing(0.0, 0.5, true, [&](double t) { return insideBlock(curve.at(t), from, 3.0); });
  const double tipT =
      crossing(0.5, 1.0, false, [&](double t) { return insideBlock(curve.at(t), to, 3.0); });
  const Vec tip = curve.at(tipT);
  // The shaft stops inside the head, so that its square end does not show past the tip.
  const double shaftT = crossing(
      t0, tipT, true, [&](double t) { return length(curve.at(t) - tip) > 0.7 * headLength; });
  const Vec shaftEnd = curve.at(shaftT);
  const Vec shaftStart = curve.at(t0);
  const Vec control = partControl(curve, t0, shaftT);

  Vec direction = tip - shaftEnd;
  const double directionLength = length(direction);
  direction = directionLength > 0 ? (1.0 / directionLength) * direction : Vec{1.0, 0.0};
  const Vec side{-direction.y, direction.x};
  const Vec base = tip - headLength * direction;
  const Vec left = base + headHalfWidth * side;
  const Vec right = base - headHalfWidth * side;
  // Labels sit before the middle, where crossing flows are apart.
  const Vec labelAt = curve.at(t0 + 0.42 * (tipT - t0));

  const std::string amount = format("%.0f", flow.amount);
  std::string svg = format("<g class=\"flow\" data-from=\"%d\" data-to=\"%d\" data-flow=\"%s\">",
                           flow.from, flow.to, amount.c_str());
  svg += format("<title>M%d \xe2\x86\x92 M%d: flow %s</title>", flow.from, flow.to, amount.c_str());
  svg += "<path d=\"M" + coordinate(shaftStart.x) + " " + coordinate(shaftStart.y) + " Q" +
         coordinate(control.x) + " " + coordinate(control.y) + " " + coordinate(shaftEnd.x) + " " +
         coordinate(shaftEnd.y) + "\" stroke-width=\"" + coordinate(width) + "\"/>";
  svg += "<polygon points=\"" + coordinate(tip.x) + "," + coordinate(tip.y) + " " +
         coordinate(left.x) + "," + coordinate(left.y) + " " + coordinate(right.x) + "," +
         coordinate(right.y) + "\"/>";
  svg += "<text x=\"" + coordinate(labelAt.x) + "\" y=\"" + coordinate(labelAt.y + 4) + "\">" +
         amount + "</text>";
  svg += "</g>";
  return svg;
}

}  // namespace

std::string layoutSvg(const ReportInputs& inputs, const LocationPlacement& placement, int period,
                      double widestFlow) {
  const Frame frame = makeFrame(placement);
  const PlanRow& row = inputs.best.plan[period];
  std::vector<int> locationOf(row.size(), 0);
  for (size_t u = 0; u < row.size(); ++u) locationOf[static_cast<size_t>(row[u])] = static_cast<int>(u);

  std::string svg = format(
      "<svg class=\"layout\" data-period=\"%d\" viewBox=\"0 0 %s %s\" role=\"img\" "
      "aria-label=\"Layout of period %d\">",
      period, coordinate(frame.width).c_str(), coordinate(frame.height).c_str(), period);
  svg += "<g class=\"blocks\">";
  for (int u = 0; u < static_cast<int>(row.size()); ++u) svg += block(inputs, frame, period, u);
  svg += "</g><g class=\"flows\">";
  for (const Flow& flow : periodFlows(inputs.best, period))
    svg += flowArrow(frame, flow, locationOf[flow.from], locationOf[flow.to], widestFlow);
  svg += "</g>";
  svg += "</svg>";
  return svg;
}

}  // namespace page_detail
