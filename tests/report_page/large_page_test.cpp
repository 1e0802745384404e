/*
 * Checks the markup of report pages built in memory from generated runs of two sizes, by searching
 * the page text instead of rendering it. Each test goes through the sizes, makes the run, builds
 * its page and compares what the page says with the run's own tables: the best plan, the flows,
 * the machine of each product and the total. Most expected values are worked out from the run, so
 * they follow the generator if its output changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hand_made_run.h"
#include "page_markup.h"
#include "report_page/report_page.h"

// The page of runs larger than the classic ones, from hand-made runs: 20 machines, 20 products
// and 6 periods; 40, 40 and 24, the largest sizes a data file may have.

namespace {

struct Sizes {
  int machines;
  int products;
  int periods;
};
// The two sizes stand on either side of the folding of plans: 6 periods are listed openly, 24 are
// folded.
const Sizes kSizes[] = {{20, 20, 6}, {40, 40, 24}};

// The seed is the same for both sizes; 10 is the number of replications, which the test of the
// plans counts in the page.
HandMadeRun runOf(const Sizes& sizes) {
  GeneratorSettings settings;
  settings.machines = sizes.machines;
  settings.products = sizes.products;
  settings.periods = sizes.periods;
  settings.seed = 1;
  return makeHandMadeRun(settings, 10);
}

std::string trace(const Sizes& sizes) {
  return std::to_string(sizes.machines) + " machines, " + std::to_string(sizes.periods) +
         " periods";
}

TEST(LargePage, EveryPeriodIsDrawnWithItsMachinesInRowsAndColumns) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(trace(sizes));
    const HandMadeRun run = runOf(sizes);
    const std::string page = buildReportPage(handMadeInputs(run));
    EXPECT_EQ(countOf(page, "<svg class=\"layout\""), sizes.periods);
    for (int s = 0; s < sizes.periods; ++s) {
      SCOPED_TRACE("period " + std::to_string(s));
      // The groups are location, machine, x and y. Coordinates are compared as text, so blocks of
      // one column count as one only if their x is printed alike.
      const auto blocks =
          matches(layoutOf(page, s),
                  "<g class=\"block[^\"]*\" data-location=\"(\\d+)\" data-machine=\"(\\d+)\" "
                  "transform=\"translate\\(([-0-9.]+) ([-0-9.]+)\\)\"");
      ASSERT_EQ(blocks.size(), static_cast<size_t>(sizes.machines));
      std::set<std::string> columns, rows, places;
      for (int u = 0; u < sizes.machines; ++u) {
        EXPECT_EQ(blocks[u][0], std::to_string(u));
        EXPECT_EQ(blocks[u][1], std::to_string(run.best[s][u]));
        columns.insert(blocks[u][2]);
        rows.insert(blocks[u][3]);
        places.insert(blocks[u][2] + " " + blocks[u][3]);
      }
      // One block per place, and no row of places left empty.
      EXPECT_EQ(places.size(), static_cast<size_t>(sizes.machines));
      // On 7 columns and 6 rows, 40 machines leave 42 - 40 = 2 places free, fewer than the 7 of a
      // whole row. The subtraction is unsigned: a grid too small for the machines would wrap to a
      // huge number and fail as well.
      EXPECT_LT(columns.size() * rows.size() - sizes.machines, columns.size());
    }
    EXPECT_NE(page.find("set on a grid in the arrangement the data's distance matrix gives"),
              std::string::npos);
    EXPECT_EQ(page.find("drawn on a circle"), std::string::npos);
  }
}

TEST(LargePage, ADrawingShowsAtMostThirtyFlowsTheLargestOnes) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(trace(sizes));
    const HandMadeRun run = runOf(sizes);
    const std::string page = buildReportPage(handMadeInputs(run));
    for (int s = 0; s < sizes.periods; ++s) {
      SCOPED_TRACE("period " + std::to_string(s));
      std::vector<long long> amounts;
      for (const auto& from : run.flow[s])
        for (long long amount : from)
          if (amount > 0) amounts.push_back(amount);
      std::sort(amounts.rbegin(), amounts.rend());
      // More than 30 flows are needed for some to be left out, and for the range of the first 30
      // below to exist.
      ASSERT_GT(amounts.size(), 30u);
      std::vector<long long> drawn;
      for (const auto& flow : matches(layoutOf(page, s),
                                      "<g class=\"flow\" data-from=\"(\\d+)\" data-to=\"(\\d+)\" "
                                      "data-flow=\"(\\d+)\""))
        drawn.push_back(std::stoll(flow[2]));
      // Amounts are compared, not machine pairs: with equal amounts around the thirtieth place,
      // either flow may be the one drawn.
      std::sort(drawn.rbegin(), drawn.rend());
      EXPECT_EQ(drawn, std::vector<long long>(amounts.begin(), amounts.begin() + 30));
      // Each with its label above the blocks.
      EXPECT_EQ(countOf(layoutOf(page, s), "<text data-from="), 30);
      EXPECT_NE(page.find(" \xc2\xb7 " + std::to_string(amounts.size()) +
                          " flows, the 30 largest drawn \xc2\xb7 "),
                std::string::npos);
    }
  }
}

TEST(LargePage, ABlockCountsTheProductsItHasNoRoomFor) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(trace(sizes));
    const HandMadeRun run = runOf(sizes);
    const std::string page = buildReportPage(handMadeInputs(run));
    std::vector<int> served;
    for (int q = 0; q < sizes.products; ++q)
      if (run.machineOf[0][q] == 0) served.push_back(q);
    // The two lines expected below presume more products than six.
    ASSERT_GT(served.size(), 6u);
    // The search has no bound of its own and relies on machine 0 standing in the plan's row.
    int location = 0;
    while (run.best[0][location] != 0) ++location;

    const std::string layout = layoutOf(page, 0);
    // The closing quote keeps location 1 from matching 10 to 19.
    const size_t at = layout.find("data-location=\"" + std::to_string(location) + "\"");
    ASSERT_NE(at, std::string::npos);
    const std::string block = layout.substr(at, layout.find("</g>", at) - at);
    std::string all, first, second;
    // With eight products served, the first line names three, the second two and then "+3 more",
    // as 8 - 5 = 3. The full list goes into the block's title.
    for (size_t n = 0; n < served.size(); ++n) {
      const std::string product = "P" + std::to_string(served[n]);
      all += (n ? " " : "") + product;
      if (n < 3) first += (n ? " " : "") + product;
      if (n >= 3 && n < 5) second += (n > 3 ? " " : "") + product;
    }
    second += " +" + std::to_string(served.size() - 5) + " more";
    const auto lines = matches(block, "<text class=\"products\"[^>]*>([^<]*)</text>");
    EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{{first}, {second}}));
    EXPECT_NE(block.find("<title>Location L" + std::to_string(location) + ": machine M0, serves " +
                         all + "</title>"),
              std::string::npos);
  }
}

TEST(LargePage, PlansStandInColumnsAndThoseOfManyPeriodsAreFolded) {
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(trace(sizes));
    const HandMadeRun run = runOf(sizes);
    const std::string page = buildReportPage(handMadeInputs(run));

    // The best plan: one line per period, all of one length.
    const auto lines = matches(page, "<code>(period +\\d+: [ 0-9]*)</code>");
    ASSERT_EQ(lines.size(), static_cast<size_t>(sizes.periods));
    // Equal lengths mean padded numbers: in a plan of 24 periods, period 9 takes an extra space to
    // line up with period 10.
    for (const auto& line : lines) EXPECT_EQ(line[0].size(), lines[0][0].size()) << line[0];
    EXPECT_EQ(lines.back()[0].rfind("period " + std::to_string(sizes.periods - 1) + ": ", 0), 0u);

    // Ten replications; six periods are shown as they are, 24 folded away.
    EXPECT_EQ(countOf(page, "<tr data-replication=") + countOf(page, "<tr class=\"best\""), 10);
    // One fold per replication, so ten or none.
    const bool folded = sizes.periods > 6;
    EXPECT_EQ(
        countOf(page, "<details><summary>" + std::to_string(sizes.periods) + " periods</summary>"),
        folded ? 10 : 0);
    EXPECT_NE(page.find("Best plan (periods 0 to " + std::to_string(sizes.periods - 1) + ")"),
              std::string::npos);

    // The cost in its parts: the rearrangement and every period.
    EXPECT_EQ(countOf(page, "<tr class=\"part\">"), sizes.periods + 1);
    EXPECT_NE(page.find("<td>Final " + std::to_string(sizes.periods) + "-period solve</td><td>" +
                        std::to_string(run.total()) + " (agrees)</td>"),
              std::string::npos);
  }
}

}  // namespace
