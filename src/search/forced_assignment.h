#pragma once

// Instances whose period models have one solution only for a permutation row: every product has
// exactly one capable machine and every machine at most one product (one period of such an
// instance is a quadratic assignment problem). A machine then serves the one product it can
// make, and every unit of transfer travels between the two machines of its products, so a
// period costs the sum over ordered machine pairs of the flow between their products times the
// distance between their locations, and swapping two machines changes it in O(N).

#include <optional>
#include <vector>

#include "data/instance.h"
#include "plan/plan.h"

class ForcedAssignment {
 public:
  // The forced assignment of `instance`, or none when a product has no capable machine or
  // several, a machine can make several products, or a machine's forced workload does not fit
  // its capacities in some period (that period then has no solution for any plan).
  static std::optional<ForcedAssignment> of(const Instance& instance);

  // The optimum of period `period`'s model for the permutation row `row`, as the evaluator
  // finds it.
  long long periodCost(const PlanRow& row, int period) const;

  // The cost of a permutation plan: its rearrangement cost plus every period's optimum.
  long long planCost(const LayoutPlan& plan) const;

  // How much the cost of permutation plan `plan` changes when, in every period from `first` to
  // `last`, locations `a` and `b` (a != b) exchange their machines; O(N) per period.
  long long swapChange(const LayoutPlan& plan, int first, int last, int a, int b) const;

 private:
  explicit ForcedAssignment(const Instance& instance) : instance_(&instance) {}
  // How much period `period`'s cost changes when locations a and b of `row` exchange machines.
  long long periodSwapChange(const PlanRow& row, int period, int a, int b) const;

  const Instance* instance_;
  // flow_[period][machine i][machine k]: the transfer from i's product to k's (0 for i == k or a
  // machine without a product).
  std::vector<std::vector<std::vector<long long>>> flow_;
};
