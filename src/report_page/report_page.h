#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/instance.h"
#include "eval/evaluation.h"
#include "result_files/result_files.h"

// The report page of a run folder: one self-contained HTML file (inline SVG and CSS, no script)
// drawing the best plan's layouts and flows, its cost, the replications and the convergence.

struct PlanePoint {
  double x = 0.0;
  double y = 0.0;
};

// Where the drawing puts the locations.
struct LocationPlacement {
  std::vector<PlanePoint> points;  // one per location
  bool fromDistances = true;       // false: the distances could not place them apart, they stand on
                                   // a circle in location order
};

// Places the locations in the plane by classical multidimensional scaling of the (symmetrised)
// distance matrix: the two leading eigenvectors of the double-centred squared distances. The
// first coordinate has the larger spread; each axis is turned so that location 0 (or, when it
// lies on the axis' centre, the first location that does not) has a negative coordinate.
LocationPlacement placeLocations(const IntMatrix& distance);

// Everything the page shows.
struct ReportInputs {
  std::string dataFileName;  // as shown on the page
  Instance data;
  BestResults best;
  PlanCost cost;  // of best.plan, as `mlayout cost` computes it
  std::vector<ReplicationRecord> records;
  bool haveTrace = false;
  std::vector<TraceLine> trace;
  std::optional<long long> optimum;    // from an optimum file near the run folder that proves it
  std::string optimumFileName;         // where it was found, as shown on the page
  std::string optimumRefused;          // why the optimum file found proves nothing here, if so
  std::optional<long long> bestKnown;  // the data's best-known value, from a file of them
  std::string bestKnownSource;         // "FILE:LINE" of that value, as shown on the page
};

// The text of the page.
std::string buildReportPage(const ReportInputs& inputs);

// Builds the page of the run in the current folder from `data` (read from `dataPath`),
// "Best_results.xls",
// "Replication_Seq_Cost.xls", "Search_trace.tsv" when there is one and "optimum.txt" when there
// is one here or in the parent folder; costs the best plan (writes "model.lp" here) and writes
// the page to `outPath` through a temporary file renamed into place. Returns 0, or 1 after one
// message on standard error naming the file at fault (then no page is written). An optimum file
// that cannot be read as one is no fault: the page is written without the optimum and says why,
// and so does one line on standard error.
// With `bestKnownPath` (a file of best-known values, see readBestKnownFile), the data's value
// there is shown, and the gap to it where no optimum is proven; a file that cannot be read is
// a fault like the others.
int writeReportPage(const Instance& data, const std::string& dataPath, const std::string& outPath,
                    const std::string& bestKnownPath = std::string());
