#pragma once

// The bundled example (examples/DATA32_1.txt) as the tests use it: its data and model texts,
// read and built once per test program, and plans of it whose models or costs are known.

#include "data/instance.h"
#include "model/model_text.h"
#include "plan/plan.h"

// The bundled example read from its file, with the model texts of its data. Its tests leave it
// as it is; a test that changes the data changes a copy of `data`.
struct BundledExample {
  BundledExample() : status(readInstanceFile(MLAYOUT_EXAMPLE, data)), texts(data) {}
  BundledExample(const BundledExample&) = delete;
  BundledExample& operator=(const BundledExample&) = delete;

  Instance data;
  ReadStatus status;  // ok, or why the file was not read (its message is on standard error)
  ModelTexts texts;   // of `data`
};

// The bundled example, read on first use and kept for the test program.
inline BundledExample& bundledExample() {
  static BundledExample example;
  return example;
}

// Three different permutations of the six machines, one per period.
inline const LayoutPlan kThreeRowsPlan{PlanRow{3, 0, 5, 1, 4, 2}, PlanRow{2, 4, 1, 0, 5, 3},
                                       PlanRow{0, 1, 2, 3, 4, 5}};

// The plan whose whole models the model tests pin: the first two rows differ in the last two
// locations, the last puts machine 0 on two locations and machine 5 on none.
inline const LayoutPlan kModelDigestPlan{PlanRow{3, 1, 5, 0, 2, 4}, PlanRow{3, 1, 5, 0, 4, 2},
                                         PlanRow{0, 0, 1, 2, 3, 4}};

// The bundled example's proven optimum: rearrangement 153, periods 3700, 6420 and 3310, 13583
// in all.
inline const LayoutPlan kExampleOptimumPlan{PlanRow{3, 2, 4, 0, 1, 5}, PlanRow{3, 5, 4, 0, 1, 2},
                                            PlanRow{3, 5, 4, 1, 0, 2}};
