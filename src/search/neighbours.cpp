/*
 * Builds the neighbour plans of two kinds of move as new plans, leaving the plan passed in as it
 * was. One kind shifts the machine at a position of every selected row, going through the row
 * helper once per target and period. The other extends a partly filled plan by one location and
 * swaps the new machine with an earlier one.
 */
#include "search/neighbours.h"

#include <cstddef>
#include <utility>

PlanRow reinsertMachine(const PlanRow& row, int from, int to) {
  PlanRow target(row.size(), 0);
  target[static_cast<size_t>(to)] = row[static_cast<size_t>(from)];
  // The others keep their order and step over the slot taken at `to`.
  int k = 0;
  for (int l = 0; l < static_cast<int>(row.size()); ++l) {
    if (l == from) continue;
    // k is the next free slot. With row 1 2 3 4, from 0 and to 2, machines 2 and 3 fill slots 0
    // and 1; then k meets 2 and machine 4 goes to slot 3, giving 2 3 1 4.
    if (k == to) {
      target[static_cast<size_t>(k + 1)] = row[static_cast<size_t>(l)];
      k += 2;
    } else {
      target[static_cast<size_t>(k)] = row[static_cast<size_t>(l)];
      k += 1;
    }
  }
  return target;
}

std::vector<LayoutPlan> reinsertionCandidates(const LayoutPlan& plan,
                                              const std::vector<int>& periods, int from) {
  const int machines = planMachines(plan);
  std::vector<LayoutPlan> candidates;
  candidates.reserve(static_cast<size_t>(machines - 1));
  for (int to = 0; to < machines; ++to) {
    if (to == from) continue;
    LayoutPlan candidate = plan;
    for (int period : periods) {
      const size_t s = static_cast<size_t>(period);
      candidate[s] = reinsertMachine(plan[s], from, to);
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::vector<LayoutPlan> stageTrialsOf(const LayoutPlan& plan, const LayoutPlan& entryPlan,
                                      const std::vector<int>& selectedPeriods, int stage) {
  std::vector<LayoutPlan> trials;
  trials.reserve(static_cast<size_t>(stage));
  const size_t machines = static_cast<size_t>(planMachines(plan));
  for (int trial = 0; trial < stage; ++trial) {
    LayoutPlan candidatePlan = entryPlan;
    for (int period : selectedPeriods) {
      const size_t s = static_cast<size_t>(period);
      // At stage 2, plan row 5 3 0 0 and entry machine 4 at location 2 make 5 3 4 0; trial 0 then
      // gives 4 3 5 0 and trial 1 gives 5 4 3 0.
      PlanRow work(machines, 0);
      for (int u = 0; u < stage; ++u)
        work[static_cast<size_t>(u)] = plan[s][static_cast<size_t>(u)];
      work[static_cast<size_t>(stage)] = entryPlan[s][static_cast<size_t>(stage)];
      std::swap(work[static_cast<size_t>(stage)], work[static_cast<size_t>(trial)]);
      candidatePlan[s] = std::move(work);
    }
    trials.push_back(std::move(candidatePlan));
  }
  return trials;
}
