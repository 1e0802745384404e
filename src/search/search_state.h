#pragma once

#include <cstdint>

#include "data/constants.h"
#include "plan/plan.h"

// What the search carries from one replication to the next.
struct RunState {
  int overallBestCost = kMaxCost;     // lowest replication best cost so far
  LayoutPlan overallBestPlan;         // its plan (the zero plan before); the earliest replication
                                      // wins ties
  int replicationNumber = 1;          // the running replication, from 1
  bool trace = false;                 // every iteration is appended to "Search_trace.tsv"
  int32_t replicationStartTicks = 0;  // clock reading at the start of the running replication
  double elapsedSeconds = 0.0;        // seconds since then at the last check
};

// Where a running replication stands: the plan the search is on and the replication's best.
struct ReplicationState {
  LayoutPlan currentPlan;
  int currentCost = 0;
  LayoutPlan bestPlan;  // the replication's best so far
  int bestCost = 0;
  int iteration = 0;        // completed iterations
  int stagnationCount = 0;  // neighbours rejected in a row
};
