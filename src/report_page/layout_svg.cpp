#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "report_page/page_parts.h"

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
constexpr double kMostBend = 160.0;  // and at most this, so that long flows keep near their line
constexpr double kThinnestFlow = 1.5;
constexpr double kWidestFlow = 11.0;

struct Vec {
  double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double length(Vec a) { return std::hypot(a.x, a.y); }

Vec centreOf(const LayoutFrame& frame, int u) { return {frame.centre[u].x, frame.centre[u].y}; }

// A flow's curve from location u to location v: a quadratic Bezier bent to the right of its
// direction, so that the two directions between one pair of blocks do not overlap.
struct Curve {
  Vec start, control, end;
  Vec at(double t) const {
    const double s = 1.0 - t;
    return s * s * start + 2.0 * s * t * control + t * t * end;
  }
};

Curve flowCurve(const LayoutFrame& frame, int u, int v) {
  const Vec a = centreOf(frame, u);
  const Vec b = centreOf(frame, v);
  const Vec d = b - a;
  const double len = length(d);
  const Vec normal = len > 0.0 ? Vec{-d.y / len, d.x / len} : Vec{0.0, 0.0};
  return {a, 0.5 * (a + b) + std::min(kBend * len, kMostBend) * normal, b};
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

// The frame of blocks centred at `centres`: moved so that the blocks and every curve a flow
// could take keep the margin from the top left, and sized to hold them.
LayoutFrame boundedFrame(const std::vector<Vec>& centres) {
  const int locations = static_cast<int>(centres.size());
  LayoutFrame frame;
  frame.centre.resize(static_cast<size_t>(locations));
  for (int u = 0; u < locations; ++u) frame.centre[u] = {centres[u].x, centres[u].y};

  double left = std::numeric_limits<double>::infinity(), top = left;
  double right = -left, bottom = -left;
  auto include = [&](Vec p, double halfWidth, double halfHeight) {
    left = std::min(left, p.x - halfWidth);
    right = std::max(right, p.x + halfWidth);
    top = std::min(top, p.y - halfHeight);
    bottom = std::max(bottom, p.y + halfHeight);
  };
  for (int u = 0; u < locations; ++u) include(centres[u], kBlockWidth / 2, kBlockHeight / 2);
  for (int u = 0; u < locations; ++u) {
    for (int v = 0; v < locations; ++v) {
      if (u != v) include(flowCurve(frame, u, v).at(0.5), 14.0, 14.0);
    }
  }
  for (int u = 0; u < locations; ++u)
    frame.centre[u] = {centres[u].x + (kMargin - left), centres[u].y + (kMargin - top)};
  frame.width = right - left + 2 * kMargin;
  frame.height = bottom - top + 2 * kMargin;
  return frame;
}

// The blocks at the placement's points, at the smallest scale at which no two overlap (with
// room for arrows between them).
LayoutFrame frameByDistances(const LocationPlacement& placement) {
  const int locations = static_cast<int>(placement.points.size());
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
  std::vector<Vec> centres(static_cast<size_t>(locations));
  for (int u = 0; u < locations; ++u)
    centres[u] = {scale * placement.points[u].x, scale * placement.points[u].y};
  return boundedFrame(centres);
}

// The blocks on the cells of a grid in the arrangement of the placement.
LayoutFrame frameOnGrid(const LocationPlacement& placement) {
  const GridArrangement grid = arrangeOnGrid(placement.points);
  std::vector<Vec> centres(grid.cells.size());
  for (size_t u = 0; u < grid.cells.size(); ++u)
    centres[u] = {grid.cells[u].column * (kBlockWidth + kBlockGap),
                  grid.cells[u].row * (kBlockHeight + kBlockGap)};
  LayoutFrame frame = boundedFrame(centres);
  frame.onGrid = true;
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

std::string block(const ReportInputs& inputs, const LayoutFrame& frame, int period, int u) {
  const LayoutPlan& plan = inputs.best.plan;
  const int machine = plan[period][u];
  const bool changed = period > 0 && plan[period - 1][u] != machine;
  const std::vector<int> products = servedProducts(inputs.best, machine, period);
  const Vec c = centreOf(frame, u);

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
  } else if (products.size() <= 6) {
    svg += "<text class=\"products\" x=\"0\" y=\"9\">" + productList(products, 0, 3) + "</text>";
    svg += "<text class=\"products\" x=\"0\" y=\"23\">" + productList(products, 3, 3) + "</text>";
  } else {
    // Two lines hold six products; for more the second line counts the rest, which the
    // block's title lists.
    svg += "<text class=\"products\" x=\"0\" y=\"9\">" + productList(products, 0, 3) + "</text>";
    svg += "<text class=\"products\" x=\"0\" y=\"23\">" + productList(products, 3, 2) +
           format(" +%zu more", products.size() - 5) + "</text>";
  }
  if (changed) svg += changeTag(inputs, period, u);
  svg += "</g>";
  return svg;
}

// The arrow of a flow, but for its label, and where along its curve a label may go.
struct Arrow {
  std::string shape;  // the flow's group, open: its title, shaft and head
  Curve curve;
  double t0 = 0.0;    // where the shaft leaves its block
  double tipT = 1.0;  // where the head touches the other block
  std::string amount;
  Vec labelAt(double fraction) const { return curve.at(t0 + fraction * (tipT - t0)); }
};

Arrow flowArrow(const LayoutFrame& frame, const Flow& flow, int fromLocation, int toLocation,
                double widestFlow) {
  Arrow arrow;
  arrow.curve = flowCurve(frame, fromLocation, toLocation);
  const Curve& curve = arrow.curve;
  const double width = kThinnestFlow + (kWidestFlow - kThinnestFlow) *
                                           (widestFlow > 0 ? flow.amount / widestFlow : 0);
  const double headLength = 8.0 + 1.6 * width;
  const double headHalfWidth = 4.0 + 0.9 * width;

  const Vec from = centreOf(frame, fromLocation);
  const Vec to = centreOf(frame, toLocation);
  const double t0 =
      crossing(0.0, 0.5, true, [&](double t) { return insideBlock(curve.at(t), from, 3.0); });
  const double tipT =
      crossing(0.5, 1.0, false, [&](double t) { return insideBlock(curve.at(t), to, 3.0); });
  arrow.t0 = t0;
  arrow.tipT = tipT;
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

  arrow.amount = format("%.0f", flow.amount);
  const char* amount = arrow.amount.c_str();
  std::string& svg = arrow.shape;
  svg = format("<g class=\"flow\" data-from=\"%d\" data-to=\"%d\" data-flow=\"%s\">", flow.from,
               flow.to, amount);
  svg += format("<title>M%d \xe2\x86\x92 M%d: flow %s</title>", flow.from, flow.to, amount);
  svg += "<path d=\"M" + coordinate(shaftStart.x) + " " + coordinate(shaftStart.y) + " Q" +
         coordinate(control.x) + " " + coordinate(control.y) + " " + coordinate(shaftEnd.x) + " " +
         coordinate(shaftEnd.y) + "\" stroke-width=\"" + coordinate(width) + "\"/>";
  svg += "<polygon points=\"" + coordinate(tip.x) + "," + coordinate(tip.y) + " " +
         coordinate(left.x) + "," + coordinate(left.y) + " " + coordinate(right.x) + "," +
         coordinate(right.y) + "\"/>";
  return arrow;
}

// The text of a flow's label centred at `at`.
std::string labelText(Vec at, const std::string& amount, const std::string& attributes = "") {
  return "<text" + attributes + " x=\"" + coordinate(at.x) + "\" y=\"" + coordinate(at.y + 4) +
         "\">" + amount + "</text>";
}

// Room a label takes around its centre, and whether two such rooms meet.
struct LabelRoom {
  Vec centre;
  double halfWidth, halfHeight;
  bool meets(Vec c, double w, double h) const {
    return std::fabs(c.x - centre.x) < halfWidth + w && std::fabs(c.y - centre.y) < halfHeight + h;
  }
};

// Where along its arrow a label of a drawing on a grid goes: before the middle, where
// crossing flows are apart, unless a block or a label placed before is there; then the nearest
// place along the arrow that is free of both, or else free of blocks. `taken` gains its room.
Vec gridLabelPlace(const Arrow& arrow, const LayoutFrame& frame, std::vector<LabelRoom>& taken) {
  const double halfWidth = 4.2 * arrow.amount.size() + 4.0;
  const double halfHeight = 9.0;
  const double fractions[] = {0.42, 0.32, 0.52, 0.22, 0.62, 0.12, 0.72, 0.82};
  auto onBlock = [&](Vec at) {
    for (const PlanePoint& c : frame.centre) {
      if (LabelRoom{{c.x, c.y}, kBlockWidth / 2, kBlockHeight / 2}.meets(at, halfWidth, halfHeight))
        return true;
    }
    return false;
  };
  auto onLabel = [&](Vec at) {
    for (const LabelRoom& room : taken) {
      if (room.meets(at, halfWidth, halfHeight)) return true;
    }
    return false;
  };
  Vec chosen = arrow.labelAt(fractions[0]);
  bool found = false;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (double fraction : fractions) {
      const Vec at = arrow.labelAt(fraction);
      if (onBlock(at) || (pass == 0 && onLabel(at))) continue;
      chosen = at;
      found = true;
      break;
    }
  }
  taken.push_back({chosen, halfWidth, halfHeight});
  return chosen;
}

}  // namespace

LayoutFrame layoutFrame(const LocationPlacement& placement) {
  LayoutFrame frame = frameByDistances(placement);
  const LayoutFrame grid = frameOnGrid(placement);
  // Locations that stand on a grid in the data (the classic six on two rows of three) come out
  // of the scaling nearly as compact as on the grid; many locations, or distances far from a
  // plane, leave wide gaps that shrink the drawing on the page.
  if (frame.width * frame.height > 1.5 * grid.width * grid.height) return grid;
  return frame;
}

std::string layoutSvg(const ReportInputs& inputs, const LayoutFrame& frame, int period,
                      double widestFlow) {
  const PlanRow& row = inputs.best.plan[period];
  std::vector<int> locationOf(row.size(), 0);
  for (size_t u = 0; u < row.size(); ++u)
    locationOf[static_cast<size_t>(row[u])] = static_cast<int>(u);

  std::string svg = format(
      "<svg class=\"layout\" data-period=\"%d\" viewBox=\"0 0 %s %s\" role=\"img\" "
      "aria-label=\"Layout of period %d\">",
      period, coordinate(frame.width).c_str(), coordinate(frame.height).c_str(), period);
  std::string blocks = "<g class=\"blocks\">";
  for (int u = 0; u < static_cast<int>(row.size()); ++u) blocks += block(inputs, frame, period, u);
  blocks += "</g>";
  std::string flows = "<g class=\"flows\">";
  std::string labels;
  std::vector<LabelRoom> taken;
  for (const Flow& flow : drawnFlows(inputs.best, period)) {
    const Arrow arrow =
        flowArrow(frame, flow, locationOf[flow.from], locationOf[flow.to], widestFlow);
    if (!frame.onGrid) {
      // Labels sit before the middle, where crossing flows are apart.
      flows += arrow.shape + labelText(arrow.labelAt(0.42), arrow.amount) + "</g>";
      continue;
    }
    flows += arrow.shape + "</g>";
    labels += labelText(gridLabelPlace(arrow, frame, taken), arrow.amount,
                        format(" data-from=\"%d\" data-to=\"%d\"", flow.from, flow.to));
  }
  flows += "</g>";
  // On a grid, flows between blocks of one row or column pass the blocks between them: they
  // go under the blocks, and their labels above everything, beside the blocks.
  if (frame.onGrid)
    svg += flows + blocks + "<g class=\"flow-labels\">" + labels + "</g>";
  else
    svg += blocks + flows;
  svg += "</svg>";
  return svg;
}

}  // namespace page_detail
