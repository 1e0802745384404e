#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/instance.h"
#include "data/instance_generator.h"
#include "report_page/page_parts.h"
#include "report_page/report_page.h"
#include "support/example_instance.h"
#include "support/test_files.h"

namespace {

// Six locations, as in the classic instances.
constexpr int kLocations = kDesignMachines;

IntMatrix squareMatrix() { return IntMatrix(kLocations, std::vector<int32_t>(kLocations, 0)); }

double drawn(const LocationPlacement& placement, int u, int v) {
  return std::hypot(placement.points[u].x - placement.points[v].x,
                    placement.points[u].y - placement.points[v].y);
}

TEST(Placement, TheExampleComesBackAsItsTwoByThreeGrid) {
  const BundledExample& example = bundledExample();
  ASSERT_EQ(example.status, ReadStatus::ok);
  const LocationPlacement placement = placeLocations(example.data.distance);
  ASSERT_TRUE(placement.fromDistances);
  ASSERT_EQ(placement.points.size(), static_cast<size_t>(kLocations));

  // The example's locations form a grid of two rows, L0 L1 L2 over L3 L4 L5, ten apart: the
  // drawing must keep the order of the grid's straight-line distances between every two pairs
  // of locations, whatever it turned or mirrored.
  const double gridX[kLocations] = {0, 1, 2, 0, 1, 2};
  const double gridY[kLocations] = {0, 0, 0, 1, 1, 1};
  auto grid = [&](int u, int v) { return std::hypot(gridX[u] - gridX[v], gridY[u] - gridY[v]); };
  for (int a = 0; a < kLocations; ++a) {
    for (int b = a + 1; b < kLocations; ++b) {
      for (int c = 0; c < kLocations; ++c) {
        for (int d = c + 1; d < kLocations; ++d) {
          if (grid(a, b) + 1e-9 < grid(c, d)) {
            EXPECT_LT(drawn(placement, a, b), drawn(placement, c, d))
                << "L" << a << "-L" << b << " against L" << c << "-L" << d;
          }
        }
      }
    }
  }
  // Drawn as the data lists it: the rows along the first axis, location 0 at the top left.
  for (int u : {0, 3}) {
    EXPECT_LT(placement.points[u].x, placement.points[u + 1].x);
    EXPECT_LT(placement.points[u + 1].x, placement.points[u + 2].x);
  }
  for (int u = 0; u < 3; ++u) EXPECT_LT(placement.points[u].y, placement.points[u + 3].y);
}

TEST(Placement, PlaneDistancesAreKeptExactly) {
  struct Case {
    const char* what;
    std::vector<PlanePoint> points;
  };
  const Case cases[] = {
      {"six points of the plane (a 3-4-5 triangle and more)",
       {{0, 0}, {30, 0}, {60, 0}, {0, 40}, {30, 40}, {75, 20}}},
      {"two points", {{0, 0}, {50, 0}}},
      {"a 3-4-5 triangle", {{0, 0}, {30, 0}, {0, 40}}},
      {"nine points on a 3 x 3 grid, 20 apart",
       {{0, 0}, {20, 0}, {40, 0}, {0, 20}, {20, 20}, {40, 20}, {0, 40}, {20, 40}, {40, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The distances rounded to whole numbers.
    const int n = static_cast<int>(c.points.size());
    auto exact = [&c](int u, int v) {
      return std::hypot(c.points[u].x - c.points[v].x, c.points[u].y - c.points[v].y);
    };
    IntMatrix distance(n, std::vector<int32_t>(n, 0));
    for (int u = 0; u < n; ++u) {
      for (int v = 0; v < n; ++v) distance[u][v] = static_cast<int32_t>(std::lround(exact(u, v)));
    }
    const LocationPlacement placement = placeLocations(distance);
    ASSERT_TRUE(placement.fromDistances);
    ASSERT_EQ(placement.points.size(), c.points.size());
    for (int u = 0; u < n; ++u) {
      for (int v = u + 1; v < n; ++v)
        EXPECT_NEAR(drawn(placement, u, v), exact(u, v), 0.6) << u << "-" << v;
    }

    // Distances read "from row to column" that differ by direction are drawn by their mean.
    IntMatrix lopsided(n, std::vector<int32_t>(n, 0));
    for (int u = 0; u < n; ++u) {
      for (int v = 0; v < n; ++v) lopsided[u][v] = u < v ? 2 * distance[u][v] : 0;
    }
    const LocationPlacement meaned = placeLocations(lopsided);
    ASSERT_EQ(meaned.points.size(), c.points.size());
    for (int u = 0; u < n; ++u) {
      EXPECT_NEAR(meaned.points[u].x, placement.points[u].x, 1e-6);
      EXPECT_NEAR(meaned.points[u].y, placement.points[u].y, 1e-6);
    }
  }
}

TEST(Placement, DistancesThatCannotSetLocationsApartGiveACircle) {
  struct Case {
    const char* what;
    int32_t near;  // distance between locations 0 and 1
    int32_t far;   // every other distance
  };
  const Case cases[] = {
      {"all distances zero", 0, 0},
      {"two locations in one place", 0, 10},
      {"two locations far closer than the rest", 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IntMatrix distance = squareMatrix();
    for (int u = 0; u < kLocations; ++u) {
      for (int v = 0; v < kLocations; ++v) distance[u][v] = u == v ? 0 : c.far;
    }
    distance[0][1] = distance[1][0] = c.near;
    const LocationPlacement placement = placeLocations(distance);
    EXPECT_FALSE(placement.fromDistances);
    for (int u = 0; u < kLocations; ++u) {
      for (int v = u + 1; v < kLocations; ++v) EXPECT_GT(drawn(placement, u, v), 0.5);
    }
  }
}

// The generator puts N locations on a near-square grid (4 x 4 for 16, 5 x 4 for 20, 7 x 6 for
// 40 with two cells left empty), ten apart in Manhattan distance. Placed by their distances
// and arranged on a grid, they come back on cells as far apart as the data says, whatever the
// drawing turned or mirrored.
TEST(Placement, GeneratedGridsComeBackOnTheirCells) {
  for (int locations : {12, 16, 20, 30, 36, 40}) {
    SCOPED_TRACE(std::to_string(locations) + " locations");
    GeneratorSettings settings;
    settings.machines = locations;
    settings.products = 4;
    settings.periods = 1;
    const Instance data = generateInstance(settings);
    const LocationPlacement placement = placeLocations(data.distance);
    EXPECT_TRUE(placement.fromDistances);
    const page_detail::GridArrangement grid = page_detail::arrangeOnGrid(placement.points);
    const std::vector<page_detail::GridCell>& cells = grid.cells;
    ASSERT_EQ(cells.size(), static_cast<size_t>(locations));
    EXPECT_LT(grid.columns * grid.rows - locations, grid.columns);
    for (int u = 0; u < locations; ++u) {
      for (int v = u + 1; v < locations; ++v) {
        EXPECT_EQ(10 * (std::abs(cells[u].column - cells[v].column) +
                        std::abs(cells[u].row - cells[v].row)),
                  data.distance[u][v])
            << "L" << u << " L" << v;
      }
    }
  }
}

// Every point gets a cell of its own, the one nearest where it stands when that is free.
TEST(Placement, GridCellsAreOnePerPointAndTheNearestFree) {
  // Three points near the top left corner of a 2 x 2 grid, one at its bottom right.
  const std::vector<PlanePoint> points = {{0, 0}, {0.1, 0.1}, {0.2, 0}, {1, 1}};
  const std::vector<page_detail::GridCell> cells = page_detail::gridCells(points, 2, 2);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[3].column, 1);
  EXPECT_EQ(cells[3].row, 1);
  std::vector<int> taken(4, 0);
  for (const page_detail::GridCell& cell : cells) ++taken[cell.row * 2 + cell.column];
  EXPECT_EQ(taken, (std::vector<int>{1, 1, 1, 1}));
  // The point at the corner keeps it.
  EXPECT_EQ(cells[0].column, 0);
  EXPECT_EQ(cells[0].row, 0);
}

}  // namespace
