#pragma once

#include "data/instance.h"

// Two machines, two products, two periods: machine 0 alone makes product 0 and machine 1 alone
// product 1, so the transfer from product 0 to 1 goes from machine 0 to machine 1 and the one
// back from machine 1 to machine 0. Distances 3 (location 0 to 1) and 4 (1 to 0). Period 0
// sends 5 and 2 back, period 1 sends 1 and 7 back. Rearrangement costs 10 and 20; every number
// small.
inline Instance twoByTwoByTwo() {
  Instance data = makeInstance(2, 2, 2);
  data.distance = {{0, 3}, {4, 0}};
  data.capable = {{1, 0}, {0, 1}};
  data.transfer = {{{0, 5}, {2, 0}}, {{0, 1}, {7, 0}}};
  data.demand = {{1, 1}, {1, 1}};
  data.rearrangementCost = {10, 20};
  data.capacityMax = {100, 100};
  data.capacityMin = {0, 0};
  return data;
}
