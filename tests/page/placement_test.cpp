#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/instance.h"
#include "page/page.h"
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
  Instance example;
  std::string error;
  ASSERT_TRUE(parseInstance(readFile(MLAYOUT_EXAMPLE), "DATA32_1.txt", example, error)) << error;
  const LocationPlacement placement = placeLocations(example.distance);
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

}  // namespace
