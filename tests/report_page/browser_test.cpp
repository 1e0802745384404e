/*
 * Checks the written report page as a browser shows it, by geometry and by pixels. SetUp writes
 * the page, then a copy with the measuring script and a frame that shows this copy at phone width.
 * Two tests dump the DOM and read element boxes back from its attributes; the third takes a
 * screenshot of the page without the script and decodes it with libpng.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "browser.h"
#include "report_page/report_page.h"
#include "run_folder.h"
#include "support/captured_output.h"

namespace fs = std::filesystem;

// The report page of the hand-made run folder rendered by chromium, headless, at a desktop and
// a phone width.

namespace {

// One row per period, indexed by location: kBestPlan[1][0] is 1, so machine 1 stands at location 0
// in period 1.
const LayoutPlan kBestPlan = {{0, 1, 2, 3, 4, 5}, {1, 0, 2, 3, 4, 5}, {1, 0, 2, 3, 5, 4}};

// The list is pasted into a single-quoted script string, so a selector here must not contain a
// single quote.
const char* const kMeasured =
    "svg.layout, svg.layout g.block, svg.layout g.flow, svg.layout text.machine, "
    "svg.layout text.products, svg.convergence, svg.convergence polyline";

class BrowserTest : public RunFolderTest {
 protected:
  void SetUp() override {
    RunFolderTest::SetUp();
    chromium_ = findChromium();
    ASSERT_FALSE(chromium_.empty())
        << "chromium is not installed: the report page test renders the page in Debian's "
           "chromium (scripts/quickstart.sh test installs it)";
    // Holds back what writePage prints to the error stream, so that it can be shown if the status
    // is not 0.
    CapturedOutput captured(Streams::err);
    const int status = writePage(kRunPageFileName);
    const std::string errors = captured.err();
    ASSERT_EQ(status, 0) << errors;
    const std::string page = measuredPage(readFile(run_ / kRunPageFileName), kMeasured);
    ASSERT_FALSE(page.empty());
    writeFile(run_ / "measured.html", page);
    writeFile(run_ / "phone.html", kPhoneFrame);
  }

  // Runs the browser on `page` in a window of the given size with one more option.
  ProgramRun browse(const std::string& page, int width, int height, const std::string& option,
                    const std::string& name) {
    // The leading :: is needed because this member hides the free function of the same name.
    return ::browse(chromium_, root_, run_ / page, width, height, option, name);
  }

  std::string chromium_;
};

TEST_F(BrowserTest, RenderedLayoutsFlowsAndConvergence) {
  const ProgramRun run = browse("measured.html", 1280, 1000, "--dump-dom", "wide");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Element> elements = elementsWithBoxes(run.out);

  std::vector<Box> layouts;
  std::map<int, std::vector<Element>> blocks;  // by period
  std::map<int, int> flows;                    // rendered flows by period
  std::vector<Box> machineLabels, productLabels;
  // Blocks and flows are filed under the period of the last layout drawing met. This relies on the
  // elements coming in document order, where an svg's start tag precedes those of its children.
  int period = -1;
  int currents = 0;
  Box convergence;
  for (const Element& e : elements) {
    const Box box = boxOf(e.attributes.at("data-box"));
    if (e.tag == "svg" && hasClass(e, "layout")) {
      period = std::stoi(e.attributes.at("data-period"));
      layouts.push_back(box);
    } else if (hasClass(e, "block")) {
      blocks[period].push_back(e);
    } else if (hasClass(e, "flow")) {
      if (box.width > 0 && box.height > 0) ++flows[period];
    } else if (hasClass(e, "machine")) {
      machineLabels.push_back(box);
    } else if (hasClass(e, "products")) {
      productLabels.push_back(box);
    } else if (e.tag == "svg" && hasClass(e, "convergence")) {
      convergence = box;
    } else if (e.tag == "polyline" && hasClass(e, "current")) {
      // Only a width is required, so a perfectly flat cost line counts too. The convergence box is
      // already known here because its svg comes before its polylines.
      if (box.width > 0 && convergence.contains(box)) ++currents;
    }
  }

  // Three drawings side by side at this width, each with the plan's machines at their places.
  ASSERT_EQ(layouts.size(), 3u);
  for (int s = 0; s < kDesignPeriods; ++s) {
    SCOPED_TRACE("period " + std::to_string(s));
    EXPECT_GT(layouts[s].width, 300);
    if (s > 0) {
      EXPECT_NEAR(layouts[s].top, layouts[0].top, 1.0);
    }
    // An assertion that stops the test, since the checks below rely on one box for each of the six
    // locations.
    ASSERT_EQ(blocks[s].size(), 6u);
    Box at[kDesignMachines];
    for (const Element& block : blocks[s]) {
      const int u = std::stoi(block.attributes.at("data-location"));
      EXPECT_EQ(std::stoi(block.attributes.at("data-machine")), kBestPlan[s][u]);
      // Filed by location rather than by order in the page, so the grid checks below do not depend
      // on the order in which blocks are drawn.
      at[u] = boxOf(block.attributes.at("data-box"));
      EXPECT_TRUE(layouts[s].contains(at[u])) << "L" << u;
      EXPECT_GT(at[u].width, 60) << "L" << u;
    }
    for (int u = 0; u < kDesignMachines; ++u) {
      for (int v = u + 1; v < kDesignMachines; ++v)
        EXPECT_FALSE(at[u].overlaps(at[v])) << u << " " << v;
    }
    // The grid of the data: L0 L1 L2 above L3 L4 L5, left to right.
    for (int u : {0, 1, 3, 4}) EXPECT_LT(at[u].right(), at[u + 1].left) << u;
    for (int u = 0; u < 3; ++u) EXPECT_LT(at[u].bottom(), at[u + 3].top) << u;
  }
  EXPECT_EQ(flows[0], 4);
  EXPECT_EQ(flows[1], 2);
  EXPECT_EQ(flows[2], 3);

  // Every label is drawn inside its block, large enough to read.
  ASSERT_EQ(machineLabels.size(), 18u);
  ASSERT_EQ(productLabels.size(), 18u);
  // The label lists run through all periods without a break, so `n` is not reset per period: the
  // first block of period 1 is compared with label 6. This pairing needs the labels to follow the
  // same order as their blocks.
  size_t n = 0;
  for (int s = 0; s < kDesignPeriods; ++s) {
    for (const Element& block : blocks[s]) {
      const Box box = boxOf(block.attributes.at("data-box"));
      EXPECT_TRUE(box.contains(machineLabels[n])) << n;
      EXPECT_TRUE(box.contains(productLabels[n])) << n;
      EXPECT_GE(machineLabels[n].height, 20);
      EXPECT_GE(productLabels[n].height, 12);
      ++n;
    }
  }

  // One current-cost line per replication, inside the plot.
  EXPECT_GT(convergence.width, 800);
  EXPECT_EQ(currents, 10);
}

TEST_F(BrowserTest, FitsAPhoneWidthWindow) {
  // The 800 is the outer window. The page itself is laid out in the 390 pixel frame, and its boxes
  // are measured from that frame's corner, so they can be compared with `width`.
  const ProgramRun run = browse("phone.html", 800, 900, "--dump-dom", "phone");
  ASSERT_EQ(run.status, 0) << run.err;
  // Both values are 0 if the script left no measurement; the check for 390 then fails, where the
  // scroll width check alone would pass.
  const auto [width, scrollWidth] = viewportOf(run.out);
  EXPECT_EQ(width, 390);
  EXPECT_LE(scrollWidth, width) << "the page is wider than the window";
  int layouts = 0;
  double lastTop = -1;
  for (const Element& e : elementsWithBoxes(run.out)) {
    const Box box = boxOf(e.attributes.at("data-box"));
    if (e.tag == "svg" && hasClass(e, "layout")) {
      ++layouts;
      EXPECT_LE(box.right(), width);
      EXPECT_GT(box.top, lastTop) << "layouts stand one under the other";
      // Leaves one pixel of tolerance: after a drawing that ends at 300, the next must start below
      // 299.
      lastTop = box.bottom() - 1;
    }
    if (hasClass(e, "machine")) {
      EXPECT_GE(box.height, 16);
    }
    if (hasClass(e, "products")) {
      EXPECT_GE(box.height, 9);
    }
  }
  EXPECT_EQ(layouts, 3);
}

TEST_F(BrowserTest, AScreenshotIsNotBlank) {
  const fs::path shot = root_ / "page.png";
  // The option goes into the shell command as it stands, so the path has to be quoted here.
  const ProgramRun run =
      browse(kRunPageFileName, 1280, 1600, "--screenshot=" + shellQuoted(shot.string()), "shot");
  ASSERT_EQ(run.status, 0) << run.err;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str())) << image.message;
  // Must be set between the two read calls: the buffer size is computed from it, and the second
  // call converts the pixels to it.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, which is why the loop below can step through the
  // whole buffer three bytes at a time.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(image.width, 1280u);
  EXPECT_EQ(image.height, 1600u);

  std::set<unsigned> colours;
  size_t inked = 0;
  for (size_t p = 0; p + 2 < pixels.size(); p += 3) {
    colours.insert(pixels[p] << 16 | pixels[p + 1] << 8 | pixels[p + 2]);
    // One channel below 200 is enough: (255, 255, 180) counts as inked, (240, 240, 240) does not.
    // At 1280 by 1600 there are 2048000 pixels, so the last check asks for more than 40960 inked
    // ones, a fiftieth of the picture.
    if (pixels[p] < 200 || pixels[p + 1] < 200 || pixels[p + 2] < 200) ++inked;
  }
  EXPECT_GT(colours.size(), 100u);
  // Text, blocks, arrows and tables cover a fair part of the window.
  EXPECT_GT(inked, pixels.size() / 3 / 50);
}

}  // namespace
