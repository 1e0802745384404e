#include <Eigen/Dense>
#include <cmath>

#include "page/page.h"

namespace {

using Matrix6 = Eigen::Matrix<double, kMachines, kMachines>;

// Locations on a circle in location order, the first at the top left.
LocationPlacement circlePlacement() {
  LocationPlacement placement;
  placement.fromDistances = false;
  const double pi = std::acos(-1.0);
  for (int u = 0; u < kMachines; ++u) {
    const double angle = pi + pi / 4 + 2 * pi * u / kMachines;
    placement.points[u] = {std::cos(angle), std::sin(angle)};
  }
  return placement;
}

}  // namespace

LocationPlacement placeLocations(const int32_t (&distance)[kMachines][kMachines]) {
  Matrix6 squared;
  for (int u = 0; u < kMachines; ++u) {
    for (int v = 0; v < kMachines; ++v) {
      // A distance matrix read "from row to column" need not be symmetric; the drawing uses
      // the mean of both directions.
      const double d = u == v ? 0.0 : (double(distance[u][v]) + double(distance[v][u])) / 2.0;
      squared(u, v) = d * d;
    }
  }
  const Matrix6 centring = Matrix6::Identity() - Matrix6::Constant(1.0 / kMachines);
  const Matrix6 gram = -0.5 * centring * squared * centring;
  const Eigen::SelfAdjointEigenSolver<Matrix6> solver(gram);
  if (solver.info() != Eigen::Success) return circlePlacement();

  // Eigenvalues come in increasing order: the last two give the plane.
  const auto& values = solver.eigenvalues();
  const auto& vectors = solver.eigenvectors();
  LocationPlacement placement;
  for (int axis = 0; axis < 2; ++axis) {
    const int column = kMachines - 1 - axis;
    const double scale = values(column) > 0.0 ? std::sqrt(values(column)) : 0.0;
    double sign = 1.0;
    for (int u = 0; u < kMachines; ++u) {
      // The first location off the axis' centre decides its direction.
      if (std::fabs(vectors(u, column)) > 1e-9) {
        sign = vectors(u, column) > 0.0 ? -1.0 : 1.0;
        break;
      }
    }
    for (int u = 0; u < kMachines; ++u) {
      double& coordinate = axis == 0 ? placement.points[u].x : placement.points[u].y;
      coordinate = sign * scale * vectors(u, column);
    }
  }

  // Locations that the plane cannot tell apart (distance 0 between different locations, or
  // a few far outliers) would be drawn on top of each other.
  double largest = 0.0;
  double smallest = -1.0;
  for (int u = 0; u < kMachines; ++u) {
    for (int v = u + 1; v < kMachines; ++v) {
      const double d = std::hypot(placement.points[u].x - placement.points[v].x,
                                  placement.points[u].y - placement.points[v].y);
      largest = std::max(largest, d);
      smallest = smallest < 0.0 ? d : std::min(smallest, d);
    }
  }
  if (!(largest > 0.0) || smallest < largest / 8.0) return circlePlacement();
  return placement;
}
