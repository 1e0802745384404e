/*
 * Puts points on the cells of a small grid, one point to a cell, keeping their arrangement as well
 * as it can. arrangeOnGrid turns the points by whole degrees, picks a grid shape for each turn and
 * hands the turned points to gridCells. That stretches them over the grid and finds the assignment
 * with the least sum of squared offsets, which it reports through misfit. The turn with the
 * smallest misfit wins, and its cells stay in the order of the input points.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "report_page/page_parts.h"

namespace page_detail {

std::vector<GridCell> gridCells(const std::vector<PlanePoint>& points, int columns, int rows,
                                double* misfit) {
  const int n = static_cast<int>(points.size());
  const int m = columns * rows;
  std::vector<GridCell> cells(static_cast<size_t>(n));
  // Written before the early return, so the caller reads 0 even when nothing is assigned.
  if (misfit != nullptr) *misfit = 0.0;
  if (n == 0 || m < n) return cells;

  // The points spread over the grid: their extent mapped onto columns 0 to C - 1 and rows 0
  // to R - 1.
  double left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (const PlanePoint& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  auto spread = [](double value, double low, double high, int count) {
    // With 3 columns, a value halfway along the extent lands on 1.0. An extent of zero would
    // divide by zero, so its points go to the middle of the grid.
    return high > low ? (value - low) / (high - low) * (count - 1) : (count - 1) / 2.0;
  };
  auto cost = [&](int point, int cell) {
    const double dx = spread(points[point].x, left, right, columns) - cell % columns;
    const double dy = spread(points[point].y, top, bottom, rows) - cell / columns;
    return dx * dx + dy * dy;
  };

  // The assignment of least cost by the Hungarian method (Kuhn and Munkres, with the
  // potentials of Jonker and Volgenant): points are rows, cells columns, both from 1 here.
  const double inf = std::numeric_limits<double>::infinity();
  // The potentials keep every reduced cost at zero or above. Index 0 is no real cell: it holds the
  // point being placed.
  std::vector<double> rowPotential(n + 1, 0.0), cellPotential(m + 1, 0.0);
  std::vector<int> pointOfCell(m + 1, 0), previous(m + 1, 0);
  for (int point = 1; point <= n; ++point) {
    pointOfCell[0] = point;
    int cell = 0;
    std::vector<double> least(m + 1, inf);
    std::vector<bool> reached(m + 1, false);
    do {
      reached[cell] = true;
      const int from = pointOfCell[cell];
      double delta = inf;
      int next = 0;
      for (int c = 1; c <= m; ++c) {
        if (reached[c]) continue;
        const double reduced = cost(from - 1, c - 1) - rowPotential[from] - cellPotential[c];
        if (reduced < least[c]) {
          least[c] = reduced;
          previous[c] = cell;
        }
        if (least[c] < delta) {
          delta = least[c];
          next = c;
        }
      }
      // Shifting by delta keeps the pairs already matched at reduced cost zero and brings cell
      // `next` to zero, so the path can go on through it.
      for (int c = 0; c <= m; ++c) {
        if (reached[c]) {
          rowPotential[pointOfCell[c]] += delta;
          cellPotential[c] -= delta;
        } else {
          least[c] -= delta;
        }
      }
      cell = next;
    } while (pointOfCell[cell] != 0);
    // The augmenting path, back to its start.
    do {
      // Each cell on the path takes the point of the cell before it, which ends with the new
      // point, parked at cell 0, in a real cell.
      const int before = previous[cell];
      pointOfCell[cell] = pointOfCell[before];
      cell = before;
    } while (cell != 0);
  }
  for (int c = 1; c <= m; ++c) {
    if (pointOfCell[c] == 0) continue;
    // Cells count along the rows: with 3 columns, c = 5 is index 4, so column 1, row 1.
    cells[pointOfCell[c] - 1] = {(c - 1) % columns, (c - 1) / columns};
    if (misfit != nullptr) *misfit += cost(pointOfCell[c] - 1, c - 1);
  }
  return cells;
}

GridArrangement arrangeOnGrid(const std::vector<PlanePoint>& points) {
  const int n = static_cast<int>(points.size());
  GridArrangement best;
  if (n == 0) return best;
  const double pi = std::acos(-1.0);
  double bestMisfit = std::numeric_limits<double>::infinity();
  // Turns of 0, 1, -1, 2, -2, ... degrees up to 45 either way: the smallest of the best.
  for (int step = 0; step < 90; ++step) {
    // Step 1 gives 1, step 2 gives -1 and the last, step 89, gives 45.
    const int degrees = step % 2 == 1 ? (step + 1) / 2 : -(step / 2);
    const double angle = degrees * pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<PlanePoint> turned(points.size());
    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom = -left;
    for (size_t u = 0; u < points.size(); ++u) {
      turned[u] = {c * points[u].x - s * points[u].y, s * points[u].x + c * points[u].y};
      left = std::min(left, turned[u].x);
      right = std::max(right, turned[u].x);
      top = std::min(top, turned[u].y);
      bottom = std::max(bottom, turned[u].y);
    }
    // Columns to rows as the points' width to their height.
    const double aspect = bottom > top ? (right - left) / (bottom - top) : n;
    GridArrangement arrangement;
    // Six points 1.5 times as wide as high give sqrt(9) = 3 columns and 2 rows. Rows are rounded
    // up, so there are at least as many cells as points.
    arrangement.columns = std::clamp(static_cast<int>(std::lround(std::sqrt(n * aspect))), 1, n);
    arrangement.rows = (n + arrangement.columns - 1) / arrangement.columns;
    double misfit = 0.0;
    arrangement.cells = gridCells(turned, arrangement.columns, arrangement.rows, &misfit);
    // The tolerance keeps rounding noise from replacing a smaller turn with a larger one that fits
    // equally well.
    if (misfit < bestMisfit - 1e-9) {
      bestMisfit = misfit;
      best = arrangement;
    }
  }
  return best;
}

}  // namespace page_detail
