/*
 * Creates zero-filled instances, compares them and words their sizes for messages. The reader and
 * the generator index straight into the tables sized here, so each dimension must agree with the
 * index order noted at its field.
 */
#include "data/instance.h"

#include <string>
#include <vector>

Instance makeInstance(int machines, int products, int periods) {
  Instance data;
  data.machines = machines;
  data.products = products;
  data.periods = periods;
  data.distance.assign(machines, std::vector<int32_t>(machines, 0));
  data.capable.assign(machines, std::vector<int32_t>(products, 0));
  data.transfer.assign(periods, IntMatrix(products, std::vector<int32_t>(products, 0)));
  // Product comes first here, whereas transfer has the period first.
  data.demand.assign(products, std::vector<int32_t>(periods, 0));
  data.rearrangementCost.assign(machines, 0);
  data.capacityMax.assign(machines, 0);
  data.capacityMin.assign(machines, 0);
  return data;
}

bool operator==(const Instance& a, const Instance& b) {
  // A field added to Instance must be added here too, or instances differing only in it compare
  // equal.
  return a.machines == b.machines && a.products == b.products && a.periods == b.periods &&
         a.distance == b.distance && a.capable == b.capable && a.transfer == b.transfer &&
         a.demand == b.demand && a.rearrangementCost == b.rearrangementCost &&
         a.capacityMax == b.capacityMax && a.capacityMin == b.capacityMin;
}

std::string sizesText(int machines, int products, int periods) {
  const auto counted = [](int count, const char* one, const char* many) {
    // Only 1 takes the singular: sizes 6, 1, 3 give "6 machines, 1 product, 3 periods".
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  return counted(machines, "machine", "machines") + ", " +
         counted(products, "product", "products") + ", " + counted(periods, "period", "periods");
}
