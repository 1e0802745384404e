#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "report_page/report_page.h"

namespace {

using Matrix = Eigen::MatrixXd;

// Locations on a circle in location order, the first at the top left.
LocationPlacement circlePlacement(int locations) {
  LocationPlacement placement;
  placement.fromDistances = false;
  placement.points.resize(static_cast<size_t>(locations));
  const double pi = std::acos(-1.0);
  for (int u = 0; u < locations; ++u) {
    const double angle = pi + pi / 4 + 2 * pi * u / locations;
    placement.points[u] = {std::cos(angle), std::sin(angle)};
  }
  return placement;
}

}  // namespace

LocationPlacement placeLocations(const IntMatrix& distance) {
  const int n = static_cast<int>(distance.size());
  Matrix squared(n, n);
  for (int u = 0; u < n; ++u) {
    for (int v = 0; v < n; ++v) {
      // A distance matrix read "from row to column" need not be symmetric; the drawing uses
      // the mean of both directions.
      const double d = u == v ? 0.0 : (double(distance[u][v]) + double(distance[v][u])) / 2.0;
      squared(u, v) = d * d;
    }
  }
  const Matrix centring = Matrix::Identity(n, n) - Matrix::Constant(n, n, 1.0 / n);
  const Matrix gram = -0.5 * centring * squared * centring;
  const Eigen::SelfAdjointEigenSolver<Matrix> solver(gram);
  if (solver.info() != Eigen::Success) return circlePlacement(n);

  // Eigenvalues come in increasing order: the last two give the plane.
  const auto& values = solver.eigenvalues();
  const auto& vectors = solver.eigenvectors();
  LocationPlacement placement;
  placement.points.resize(static_cast<size_t>(n));
  for (int axis = 0; axis < 2; ++axis) {
    const int column = n - 1 - axis;
    const double scale = values(column) > 0.0 ? std::sqrt(values(column)) : 0.0;
    double sign = 1.0;
    for (int u = 0; u < n; ++u) {
      // The first location off the axis' centre decides its direction.
      if (std::fabs(vectors(u, column)) > 1e-9) {
        sign = vectors(u, column) > 0.0 ? -1.0 : 1.0;
        break;
      }
    }
    for (int u = 0; u < n; ++u) {
      double& coordinate = axis == 0 ? placement.points[u].x : placement.points[u].y;
      coordinate = sign * scale * vectors(u, column);
    }
  }

  // Locations that the plane cannot tell apart (distance 0 between different locations, or
  // a few far outliers) would be drawn on top of each other.
  double largest = 0.0;
  double smallest = -1.0;
  for (int u = 0; u < n; ++u) {
    for (int v = u + 1; v < n; ++v) {
      const double d = std::hypot(placement.points[u].x - placement.points[v].x,
                                  placement.points[u].y - placement.points[v].y);
      largest = std::max(largest, d);
      smallest = smallest < 0.0 ? d : std::min(smallest, d);
    }
  }
  // The nearest pairs of n locations spread over the plane lie about 1 / sqrt(n) of the
  // largest distance apart: the bound is 1/8 for six locations and shrinks so with more.
  const double apart = 8.0 * std::max(1.0, std::sqrt(n / 6.0));
  if (!(largest > 0.0) || smallest < largest / apart) return circlePlacement(n);
  return placement;
}
