#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "browser.h"
#include "hand_made_run.h"
#include "report_page/report_page.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

// The report page of a hand-made run of 20 machines, 20 products and 6 periods rendered by
// chromium at a desktop and a phone width: what a reader needs of every drawing and table.

namespace {

constexpr int kMachines = 20;
constexpr int kPeriods = 6;

const char* const kMeasured =
    "svg.layout, svg.layout g.block, svg.layout g.block text, svg.layout g.flow, "
    "svg.layout .flow-labels text, .periods figure, .replications .scroll, "
    ".replications-table, .breakdown-table tr.part, svg.breakdown-bar rect";

class LargePageBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = findChromium();
    ASSERT_FALSE(chromium_.empty())
        << "chromium is not installed: the report page test renders the page in Debian's "
           "chromium (scripts/quickstart.sh test installs it)";
    root_ = makeScratchFolder("mlayout-large-page");
    ASSERT_FALSE(root_.empty());

    GeneratorSettings settings;
    settings.machines = kMachines;
    settings.products = 20;
    settings.periods = kPeriods;
    settings.seed = 1;
    run_ = makeHandMadeRun(settings, 10);
    // The page of the run's result files, the best plan costing what the final solve gave:
    // the solver stand-in would take minutes over its period models at this size.
    page_ = buildReportPage(handMadeInputs(run_));
    writeFile(root_ / kRunPageFileName, page_);
    const std::string measured = measuredPage(page_, kMeasured);
    ASSERT_FALSE(measured.empty());
    writeFile(root_ / "measured.html", measured);
    writeFile(root_ / "phone.html", kPhoneFrame);
  }
  void TearDown() override { removeScratchFolder(root_); }

  std::vector<Element> render(const std::string& page, int width, const std::string& name,
                              std::pair<int, int>& viewport) {
    const ProgramRun run = browse(chromium_, root_, root_ / page, width, 1000, "--dump-dom", name);
    EXPECT_EQ(run.status, 0) << run.err;
    viewport = viewportOf(run.out);
    return elementsWithBoxes(run.out);
  }

  // What a reader needs of the drawings, whatever the window: all periods there, each block
  // at its machine's location, apart from the others and inside its drawing, its text inside it
  // and no smaller than `leastMachine` and `leastText` pixels high; flows and their labels in
  // the drawing. Returns the boxes of the drawings.
  std::vector<Box> checkLayouts(const std::vector<Element>& elements, double leastMachine,
                                double leastText) {
    std::vector<Box> layouts;
    std::map<int, std::vector<Box>> blocks;  // by period
    std::map<int, int> flows, labels;        // rendered, by period
    int period = -1;
    Box block;
    int location = -1;
    for (const Element& e : elements) {
      const Box box = e.box();
      if (e.tag == "svg" && hasClass(e, "layout")) {
        period = std::stoi(e.attributes.at("data-period"));
        EXPECT_EQ(period, static_cast<int>(layouts.size()));
        layouts.push_back(box);
      } else if (e.tag == "g" && hasClass(e, "block")) {
        block = box;
        location = std::stoi(e.attributes.at("data-location"));
        EXPECT_EQ(std::stoi(e.attributes.at("data-machine")), run_.best[period][location]);
        EXPECT_TRUE(layouts.back().contains(box)) << "period " << period << " L" << location;
        blocks[period].push_back(box);
      } else if (e.tag == "text" && e.attributes.count("data-from") == 0 && period >= 0 &&
                 location >= 0) {
        // A block's own text: its location, machine, products and change band.
        EXPECT_TRUE(block.contains(box)) << "period " << period << " L" << location;
        EXPECT_GE(box.height, hasClass(e, "machine") ? leastMachine : leastText)
            << "period " << period << " L" << location;
      } else if (hasClass(e, "flow")) {
        if (box.width > 0 && box.height > 0) ++flows[period];
        EXPECT_TRUE(layouts.back().contains(box)) << "period " << period;
      } else if (e.tag == "text") {
        ++labels[period];
        EXPECT_TRUE(layouts.back().contains(box)) << "period " << period;
      }
    }
    EXPECT_EQ(layouts.size(), static_cast<size_t>(kPeriods));
    for (int s = 0; s < kPeriods; ++s) {
      SCOPED_TRACE("period " + std::to_string(s));
      EXPECT_EQ(blocks[s].size(), static_cast<size_t>(kMachines));
      for (size_t u = 0; u < blocks[s].size(); ++u) {
        for (size_t v = u + 1; v < blocks[s].size(); ++v)
          EXPECT_FALSE(blocks[s][u].overlaps(blocks[s][v])) << "L" << u << " L" << v;
      }
      EXPECT_EQ(flows[s], 30);
      EXPECT_EQ(labels[s], 30);
    }
    return layouts;
  }

  std::string chromium_;
  fs::path root_;
  HandMadeRun run_;
  std::string page_;
};

TEST_F(LargePageBrowserTest, AtADesktopWidthTheDrawingsStandTwoARowAndTheTablesFit) {
  std::pair<int, int> viewport;
  const std::vector<Element> elements = render("measured.html", 1280, "wide", viewport);
  EXPECT_EQ(viewport.first, 1280);
  EXPECT_LE(viewport.second, viewport.first) << "the page is wider than the window";

  const std::vector<Box> layouts = checkLayouts(elements, 14, 7);
  ASSERT_EQ(layouts.size(), static_cast<size_t>(kPeriods));
  for (int s = 0; s < kPeriods; ++s) {
    SCOPED_TRACE("period " + std::to_string(s));
    EXPECT_GT(layouts[s].width, 500);
    EXPECT_NEAR(layouts[s].top, layouts[s - s % 2].top, 1.0);
    if (s % 2 == 1) {
      EXPECT_LT(layouts[s - 1].right(), layouts[s].left);
    }
  }

  // The replications' plans need no scrolling; the cost has one part per period and the
  // rearrangement, in the table and in the bar.
  Box scroll, table;
  int parts = 0, bars = 0;
  for (const Element& e : elements) {
    if (hasClass(e, "scroll")) scroll = e.box();
    if (hasClass(e, "replications-table")) table = e.box();
    if (hasClass(e, "part") && e.box().height > 0) ++parts;
    if (e.tag == "rect" && e.box().width > 0) ++bars;
  }
  EXPECT_TRUE(scroll.contains(table));
  EXPECT_EQ(parts, kPeriods + 1);
  EXPECT_EQ(bars, kPeriods + 1);
}

TEST_F(LargePageBrowserTest, AtAPhoneWidthTheDrawingsScrollAndKeepTheirSize) {
  std::pair<int, int> viewport;
  const std::vector<Element> elements = render("phone.html", 800, "phone", viewport);
  EXPECT_EQ(viewport.first, 390);
  EXPECT_LE(viewport.second, viewport.first) << "the page is wider than the window";

  const std::vector<Box> layouts = checkLayouts(elements, 14, 7);
  std::vector<Box> figures;
  for (const Element& e : elements)
    if (e.tag == "figure") figures.push_back(e.box());
  ASSERT_EQ(figures.size(), static_cast<size_t>(kPeriods));
  for (int s = 0; s < kPeriods && s < static_cast<int>(layouts.size()); ++s) {
    SCOPED_TRACE("period " + std::to_string(s));
    // Each drawing wider than its figure, which scrolls and stays in the window.
    EXPECT_GT(layouts[s].width, figures[s].width);
    EXPECT_LE(figures[s].right(), viewport.first);
    if (s > 0) {
      EXPECT_GT(layouts[s].top, layouts[s - 1].bottom() - 1) << "one under the other";
    }
  }
}

}  // namespace
