#pragma once

// The pieces the page is assembled from (internal to src/report_page).

#include <string>
#include <vector>

#include "report_page/report_page.h"

namespace page_detail {

// The page's style sheet: the text of report_page.css, built into the program.
extern const char kReportPageStyle[];

// Text made safe for HTML content and attribute values.
std::string escapeHtml(const std::string& text);

// printf into a std::string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// A number for SVG coordinates: one decimal, no "-0.0".
std::string coordinate(double value);

// A colour of a sequential palette that keeps its order in greyscale: t = 0 dark violet,
// t = 1 light yellow-green (the viridis scale).
std::string sequentialColour(double t);

// The flows of one period between different machines: F(i,k,s) rows with a positive value.
struct Flow {
  int from = 0;
  int to = 0;
  double amount = 0.0;
};
std::vector<Flow> periodFlows(const BestResults& best, int period);

// The products machine `machine` serves in `period`, from the Y rows.
std::vector<int> servedProducts(const BestResults& best, int machine, int period);

// The flows of a period that its drawing shows: all of them up to kMostDrawnFlows, otherwise
// the kMostDrawnFlows largest (the first ones listed among equal amounts), in the order listed.
constexpr size_t kMostDrawnFlows = 30;
std::vector<Flow> drawnFlows(const BestResults& best, int period);

// A cell of a grid: its column and row from 0, the first row at the top.
struct GridCell {
  int column = 0;
  int row = 0;
};

// One cell of a `columns` x `rows` grid for each point, no two alike, that keeps the points'
// arrangement: their extent is spread over the grid and the sum of squared distances between
// points and cells (in cells, into `misfit` when given) is the least there is. All cells are 0
// when there are more points than cells.
std::vector<GridCell> gridCells(const std::vector<PlanePoint>& points, int columns, int rows,
                                double* misfit = nullptr);

// The points on the cells of a grid shaped like them (its columns to its rows as their width to
// their height), turned first by the whole number of degrees up to 45 either way at which they
// fit their cells best (the least turn among equals): a scaling of locations that stand on a
// square grid can give them turned.
struct GridArrangement {
  int columns = 0;
  int rows = 0;
  std::vector<GridCell> cells;  // one per point
};
GridArrangement arrangeOnGrid(const std::vector<PlanePoint>& points);

// Where the drawings of every period put the blocks, in drawing units.
struct LayoutFrame {
  std::vector<PlanePoint> centre;  // one block centre per location
  double width = 0.0;
  double height = 0.0;
  // The locations stand on the cells of a grid in the arrangement of the placement: placed by
  // their distances they would take more than half as much room again.
  bool onGrid = false;
};
LayoutFrame layoutFrame(const LocationPlacement& placement);

// The drawing of one period: `<svg class="layout" data-period="S">`. `widestFlow` sets the
// arrow width scale, shared by the periods.
std::string layoutSvg(const ReportInputs& inputs, const LayoutFrame& frame, int period,
                      double widestFlow);

// The cost against iteration plot of a trace: `<svg class="convergence">` and its legend.
std::string convergenceFigure(const ReportInputs& inputs, int bestReplication);

}  // namespace page_detail
