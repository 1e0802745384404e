#pragma once

// A bound on the absolute value of one plan's cost, from the plan's own rows: what the reader's
// check of a data file leaves to the plan, as the file's bound holds for permutation plans only.

#include <string>

#include "data/instance.h"
#include "plan/plan.h"

struct PlanCostBound {
  long long totalTransfer = 0;  // the periods' total transfers
  long long unitFlowCost = 0;   // the largest |cost per unit of flow| that a row of the plan gives
  long long pairFlow = 0;       // the periods' largest flows between two machines, summed
  long long distances = 0;      // the sum of |distance| over the pairs of different locations
  long long rearrangement = 0;  // |the plan's rearrangement cost|

  // The smaller of totalTransfer x unitFlowCost and pairFlow x distances, plus rearrangement;
  // past 64 bits.
  __int128 value() const;
  // True when the bound is at most kMaxCost: every period optimum and the plan's cost are then
  // exact 32-bit numbers.
  bool fits() const;
  // "its bound is B = T (total transfer) x U (largest cost per unit of flow of its rows) + R
  // (its rearrangement cost)", or with the flow and the distances when that product is smaller.
  std::string text() const;
};

// The largest |price| of a unit of flow from one machine to another in a period with `row`:
// the sum of the distances from the locations of the one to those of the other. In a row that
// is a permutation each machine has one location, and the price is one distance.
long long rowUnitFlowCost(const Instance& data, const PlanRow& row);

// The bound of `plan`, a plan of `data`'s shape with machine numbers only. A period's
// objective is at most its total transfer times the largest price in its row, as its flows
// carry that transfer; and, as every pair of locations adds its distance to the price of one
// pair of machines at most, at most the largest flow of one pair of machines times the sum of
// the distances, whatever the row.
PlanCostBound planCostBound(const Instance& data, const LayoutPlan& plan);
// The same from `ofData`, the parts that depend on the data alone (dataCostBound's), so that
// an evaluation reckons them once.
PlanCostBound planCostBound(const Instance& data, const LayoutPlan& plan,
                            const PlanCostBound& ofData);
// The parts of every plan's bound that depend on the data alone: the transfers, the flows
// between machines and the distances; no unit cost nor rearrangement.
PlanCostBound dataCostBound(const Instance& data);

// Empty when the bound of `plan` fits; otherwise the one line that `command` ("mlayout cost")
// refuses the plan with: "COMMAND: the plan's cost could exceed 2147483647: its bound is ...".
// On data the reader took, only a plan whose rows repeat machines can be refused.
std::string planCostRefusal(const Instance& data, const LayoutPlan& plan, const char* command);

// True when every plan of `data`, rows that repeat machines included, has a bound within
// kMaxCost: the largest price of a unit of flow is at most the sum over the pairs of locations
// of the larger distance of the two directions (each sign taken apart), and every location
// changes its machine at most T - 1 times.
bool everyPlanCostFits(const Instance& data);
