#pragma once

// A run folder of any size made by hand, for the report page at sizes the search cannot reach
// in a test: the generator's data file, a best plan whose machines move from period to period,
// the products of each period on the machines that can serve them (machine 0 able to serve every
// other product and taking all it can, so that one block has a long list) and the flows those
// products' transfers make between machines.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/instance_generator.h"
#include "data/instance_text.h"
#include "end_of_run/end_of_run.h"
#include "plan/plan.h"
#include "report_page/report_page.h"
#include "result_files/result_files.h"

struct HandMadeRun {
  Instance data;
  LayoutPlan best;                          // the best plan, also the best record's
  std::vector<std::vector<int>> machineOf;  // [period][product]: the machine that serves it
  // [period][machine][machine]: the flow from one machine to another
  std::vector<std::vector<std::vector<long long>>> flow;
  std::vector<int> periodCost;  // what the final solve gives each period
  int rearrangement = 0;        // the best plan's rearrangement cost
  int replications = 0;
  std::string dataText;          // DATA32_1.txt
  std::string bestResultsText;   // Best_results.xls
  std::string replicationsText;  // Replication_Seq_Cost.xls
  int total() const {
    int sum = rearrangement;
    for (int cost : periodCost) sum += cost;
    return sum;
  }
};

namespace hand_made_detail {

// A small fixed generator (the same run on every platform).
inline uint32_t nextDraw(uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<uint32_t>(state >> 33);
}

inline std::string planListing(const LayoutPlan& plan) {
  std::string text;
  for (const PlanRow& row : plan) {
    for (int machine : row) text += std::to_string(machine) + "\t";
    text += "\n";
  }
  return text;
}

}  // namespace hand_made_detail

// The run of `replications` replications on the generator's instance of `settings`.
inline HandMadeRun makeHandMadeRun(const GeneratorSettings& settings, int replications) {
  using namespace hand_made_detail;
  HandMadeRun run;
  run.data = generateInstance(settings);
  // Machine 0 can serve every other product besides its own, whatever the generator drew.
  for (int q = 0; q < run.data.products; q += 2) run.data.capable[0][q] = 1;
  run.dataText = instanceText(run.data);
  run.replications = replications;
  const Instance& data = run.data;
  const int n = data.machines;
  uint64_t state = settings.seed;

  // Period 0 a shuffled row; each later period swaps the machines of two locations.
  PlanRow row(static_cast<size_t>(n));
  for (int u = 0; u < n; ++u) row[u] = u;
  for (int u = n - 1; u > 0; --u) std::swap(row[u], row[nextDraw(state) % (u + 1)]);
  for (int s = 0; s < data.periods; ++s) {
    if (s > 0) {
      const int a = static_cast<int>(nextDraw(state) % n);
      const int b = (a + 1 + static_cast<int>(nextDraw(state) % (n - 1))) % n;
      std::swap(row[a], row[b]);
    }
    run.best.push_back(row);
  }
  for (int s = 1; s < data.periods; ++s) {
    for (int u = 0; u < n; ++u)
      if (run.best[s][u] != run.best[s - 1][u]) run.rearrangement += data.rearrangementCost[u];
  }

  // Products: machine 0 serves all it can, the others go to the least loaded machine that can.
  run.machineOf.assign(static_cast<size_t>(data.periods),
                       std::vector<int>(static_cast<size_t>(data.products), -1));
  for (int s = 0; s < data.periods; ++s) {
    std::vector<int> load(static_cast<size_t>(n), 0);
    for (int q = 0; q < data.products; ++q) {
      int chosen = -1;
      for (int i = 0; i < n; ++i) {
        if (data.capable[i][q] != 1) continue;
        if (i == 0 || chosen < 0 || (chosen != 0 && load[i] < load[chosen])) chosen = i;
        if (chosen == 0) break;
      }
      if (chosen < 0) chosen = q % n;
      run.machineOf[s][q] = chosen;
      ++load[chosen];
    }
  }

  // The flows between machines and what they cost over the locations' distances.
  auto& flow = run.flow;
  flow.assign(static_cast<size_t>(data.periods),
              std::vector<std::vector<long long>>(
                  static_cast<size_t>(n), std::vector<long long>(static_cast<size_t>(n), 0)));
  for (int s = 0; s < data.periods; ++s) {
    std::vector<int> locationOf(static_cast<size_t>(n));
    for (int u = 0; u < n; ++u) locationOf[run.best[s][u]] = u;
    long long cost = 0;
    for (int q = 0; q < data.products; ++q) {
      for (int r = 0; r < data.products; ++r) {
        const int from = run.machineOf[s][q], to = run.machineOf[s][r];
        const int amount = data.transfer[s][q][r];
        if (q == r || amount <= 0) continue;
        if (from != to) flow[s][from][to] += amount;
        cost += static_cast<long long>(amount) * data.distance[locationOf[from]][locationOf[to]];
      }
    }
    run.periodCost.push_back(static_cast<int>(cost));
  }

  std::string& best = run.bestResultsText;
  best = std::string(kReportPlanHeading) + "\n" + planListing(run.best) + "\n" +
         kReportBinaryHeading + "\n";
  for (const ReportFamily& family : kBinaryFamilies) {
    best += std::string(family.heading) + "\n";
    if (std::string(family.stem) != "Y") continue;
    for (int s = 0; s < data.periods; ++s)
      for (int i = 0; i < n; ++i)
        for (int q = 0; q < data.products; ++q)
          if (run.machineOf[s][q] == i)
            best += std::string(family.label) + "\t" + std::to_string(i) + "\t" +
                    std::to_string(q) + "\t" + std::to_string(s) + "\t=\t1\t\n";
  }
  best += std::string("\n") + kReportIntegerHeading + "\n";
  for (const ReportFamily& family : kIntegerFamilies) {
    best += std::string(family.heading) + "\n";
    if (std::string(family.stem) != "F") continue;
    for (int s = 0; s < data.periods; ++s)
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
          if (flow[s][i][k] > 0)
            best += std::string(family.label) + "\t" + std::to_string(i) + "\t" +
                    std::to_string(k) + "\t" + std::to_string(s) + "\t=\t" +
                    std::to_string(flow[s][i][k]) + "\t\n";
  }
  best += std::string("\n") + kReportObjectiveHeading + "\n" + std::to_string(run.total()) + "\t";

  // The records: the best one in the middle, the others a little dearer with other rows.
  for (int r = 0; r < replications; ++r) {
    LayoutPlan plan = run.best;
    int cost = run.total();
    if (r != replications / 2) {
      for (PlanRow& periodRow : plan)
        std::rotate(periodRow.begin(), periodRow.begin() + 1 + r % (n - 1), periodRow.end());
      cost += 1 + 37 * (r + 1);
    }
    run.replicationsText += planListing(plan) + "\n" + std::to_string(cost) + "\t " +
                            std::to_string(10 + r) + ".25\t " + std::to_string(40 + 3 * r) +
                            "\t \n\n";
  }
  return run;
}

// What the page shows of the run: its files read back, the best plan costing what the final
// solve gave. Empty records and plan when a file does not read.
inline ReportInputs handMadeInputs(const HandMadeRun& run) {
  ReportInputs inputs;
  inputs.dataFileName = "DATA32_1.txt";
  inputs.data = run.data;
  std::string error;
  parseBestResults(run.bestResultsText, kBestResultsFileName, inputs.best, error);
  parseReplicationLog(run.replicationsText, kReplicationFileName, inputs.records, error);
  inputs.cost.rearrangement = run.rearrangement;
  inputs.cost.period = run.periodCost;
  inputs.cost.solved.assign(run.periodCost.size(), true);
  inputs.cost.complete = true;
  inputs.cost.total = run.total();
  return inputs;
}
