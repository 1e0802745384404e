#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/instance.h"
#include "page/page.h"
#include "support/test_files.h"

namespace {

using Distances = int32_t[kMachines][kMachines];

double drawn(const LocationPlacement& placement, int u, int v) {
  return std::hypot(placement.points[u].x - placement.points[v].x,
                    placement.points[u].y - placement.points[v].y);
}

TEST(Placement, TheExampleComesBackAsItsTwoByThreeGrid) {
  Instance example{};
  std::string error;
  ASSERT_TRUE(parseInstance(readFile(MLAYOUT_EXAMPLE), "DATA32_1.txt", example, error)) << error;
  const LocationPlacement placement = placeLocations(example.distance);
  ASSERT_TRUE(placement.fromDistances);

  // The example's locations form a grid of two rows, L0 L1 L2 over L3 L4 L5, ten apart: the
  // drawing must keep the order of the grid's straight-line distances between every two pairs
  // of locations, whatever it turned or mirrored.
  const double gridX[kMachines] = {0, 1, 2, 0, 1, 2};
  const double gridY[kMachines] = {0, 0, 0, 1, 1, 1};
  auto grid = [&](int u, int v) { return std::hypot(gridX[u] - gridX[v], gridY[u] - gridY[v]); };
  for (int a = 0; a < kMachines; ++a) {
    for (int b = a + 1; b < kMachines; ++b) {
      for (int c = 0; c < kMachines; ++c) {
        for (int d = c + 1; d < kMachines; ++d) {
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
  // Six points of the plane (a 3-4-5 triangle and more), distances rounded to whole numbers.
  const double x[kMachines] = {0, 30, 60, 0, 30, 75};
  const double y[kMachines] = {0, 0, 0, 40, 40, 20};
  Distances distance;
  for (int u = 0; u < kMachines; ++u) {
    for (int v = 0; v < kMachines; ++v)
      distance[u][v] = static_cast<int32_t>(std::lround(std::hypot(x[u] - x[v], y[u] - y[v])));
  }
  const LocationPlacement placement = placeLocations(distance);
  ASSERT_TRUE(placement.fromDistances);
  for (int u = 0; u < kMachines; ++u) {
    for (int v = u + 1; v < kMachines; ++v)
      EXPECT_NEAR(drawn(placement, u, v), std::hypot(x[u] - x[v], y[u] - y[v]), 0.6)
          << u << "-" << v;
  }

  // Distances read "from row to column" that differ by direction are drawn by their mean.
  Distances lopsided;
  for (int u = 0; u < kMachines; ++u) {
    for (int v = 0; v < kMachines; ++v) lopsided[u][v] = u < v ? 2 * distance[u][v] : 0;
  }
  const LocationPlacement meaned = placeLocations(lopsided);
  for (int u = 0; u < kMachines; ++u) {
    EXPECT_NEAR(meaned.points[u].x, placement.points[u].x, 1e-6);
    EXPECT_NEAR(meaned.points[u].y, placement.points[u].y, 1e-6);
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
    Distances distance;
    for (int u = 0; u < kMachines; ++u) {
      for (int v = 0; v < kMachines; ++v) distance[u][v] = u == v ? 0 : c.far;
    }
    distance[0][1] = distance[1][0] = c.near;
    const LocationPlacement placement = placeLocations(distance);
    EXPECT_FALSE(placement.fromDistances);
    for (int u = 0; u < kMachines; ++u) {
      for (int v = u + 1; v < kMachines; ++v) EXPECT_GT(drawn(placement, u, v), 0.5);
    }
  }
}

}  // namespace
