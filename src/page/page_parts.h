#pragma once

// The pieces the page is assembled from (internal to src/page).

#include <string>
#include <vector>

#include "page/page.h"

namespace page_detail {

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

// The drawing of one period: `<svg class="layout" data-period="S">`. `widestFlow` sets the
// arrow width scale, shared by the three periods.
std::string layoutSvg(const ReportInputs& inputs, const LocationPlacement& placement, int period,
                      double widestFlow);

// The cost against iteration plot of a trace: `<svg class="convergence">` and its legend.
std::string convergenceFigure(const ReportInputs& inputs, int bestReplication);

}  // namespace page_detail
