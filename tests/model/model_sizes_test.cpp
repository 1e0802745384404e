// The model texts at other sizes than the classic one: their line counts as functions of N, P
// and T, every line in one of the model's formats, and the texts read back by the program's LP
// reader as the programme they stand for (the variables of the sizes, the rows of every block,
// the objective of the plan, the model of a whole plan as its period models side by side).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/instance_generator.h"
#include "model/model_test_support.h"
#include "model/model_text.h"
#include "solver/lp/lp_reader.h"

namespace {

struct Sizes {
  int machines, products, periods;
};

std::string sizesName(const Sizes& sizes) {
  return std::to_string(sizes.machines) + " x " + std::to_string(sizes.products) + " x " +
         std::to_string(sizes.periods);
}

// The generated instance of `sizes` and `seed`.
Instance generatedInstance(const Sizes& sizes, uint32_t seed) {
  GeneratorSettings settings;
  settings.machines = sizes.machines;
  settings.products = sizes.products;
  settings.periods = sizes.periods;
  settings.seed = seed;
  return generateInstance(settings);
}

// The counts of the period model of a plan with permutation rows and no zero distance, block by
// block. Q = P(P - 1) ordered pairs of different products. With one product there is no pair:
// the row that routes all of the period's transfer would have no term and is not written.
struct PeriodCounts {
  long long objectiveLines;   // between "MINIMIZE" and "SUBJECT TO"
  long long constraintLines;  // between "SUBJECT TO" and "BINARIES"
  long long constraints;
  long long binaries;
  long long generals;
  long long lineEnds;  // of the whole text ("END" has none)
};

PeriodCounts periodCounts(const Sizes& sizes) {
  const long long n = sizes.machines, p = sizes.products, q = p * (p - 1), n2 = n * n;
  const long long allRouted = q > 0 ? 1 : 0;
  PeriodCounts c{};
  c.objectiveLines = n * (n - 1);
  c.constraintLines = p * (n + 1)                 // every product served
                      + 2 * n * p                 // capability bounds
                      + 4 * 2 * q * n2            // transfer needs the pair, the three pair rows
                      + allRouted * (q * n2 + 1)  // all transfer routed
                      + n2 * (q + 2)              // flow definitions
                      + q * (n2 + 1)              // each pair routed in full
                      + (n + 1)                   // total workload
                      + 2 * n * p                 // assignment implies use
                      + n * (p + 2)               // workload covers the assigned demand
                      + 2 * 2 * n                 // upper and lower capacity
                      + 3 * 2 * n * p             // the three rows of the share ZZ
                      + p * (n + 1);              // demand met
  c.constraints = p                               // every product served
                  + n * p                         // capability bounds
                  + 4 * q * n2                    // transfer needs the pair, the three pair rows
                  + allRouted + n2 + q            // all routed, flow definitions, each pair routed
                  + 1 + n * p + n                 // total workload, use, assigned demand
                  + 2 * n                         // upper and lower capacity
                  + 3 * n * p + p;                // the share ZZ, demand met
  c.binaries = n * p + n + n2 * p * p;
  c.generals = n2 + n + n * p + n2 * p * p;
  c.lineEnds = 1 + c.objectiveLines + 1 + c.constraintLines + 1 + c.binaries + 1 + c.generals;
  return c;
}

// The model of a whole plan: every block for period 0 to T - 1, the objective of every period
// and the rearrangement constant with the empty line after it.
long long planLineEnds(const Sizes& sizes) {
  const PeriodCounts c = periodCounts(sizes);
  const long long t = sizes.periods;
  return 1 + t * c.objectiveLines + 2 + 1 + t * c.constraintLines + 1 + t * c.binaries + 1 +
         t * c.generals;
}

// Writes into `shape` the line with every number replaced by '#' (the big-M constant by 'M');
// a number with a leading zero is kept as it is, so that it matches no format.
void shapeOf(std::string_view line, std::string& shape) {
  shape.clear();
  for (size_t at = 0; at < line.size();) {
    if (!std::isdigit(static_cast<unsigned char>(line[at]))) {
      shape += line[at++];
      continue;
    }
    size_t end = at;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    const std::string_view number = line.substr(at, end - at);
    if (number.size() > 1 && number[0] == '0') {
      shape += number;
    } else {
      shape += number == "2147483647" ? 'M' : '#';
    }
    at = end;
  }
}

// Every line format of the period model, numbers as '#'.
const std::vector<std::string> kPeriodShapes = {
    // the sections and the closing lines of the constraints
    "MINIMIZE", "SUBJECT TO", "BINARIES", "GENERALS", "END", ">=#", "<=#", "=#", ">=-M",
    // the objective, the service and capability rows
    "+#F(#,#)", "+#Y(#,#)", "Y(#,#)",
    // the rows of the product pairs
    "W(#,#,#,#) - #Z(#,#,#,#)", "Z(#,#,#,#) - Y(#,#)", "Y(#,#) + Y(#,#) - Z(#,#,#,#)",
    // routing and flows
    "+W(#,#,#,#)", "F(#,#)", "-W(#,#,#,#)",
    // workloads, use and capacities
    "+H(#)", "US(#) -Y(#,#)", "H(#)", "-#Y(#,#)", "H(#) -#US(#)",
    // the share ZZ and the demand
    "ZZ(#,#) - MY(#,#)", "ZZ(#,#) - H(#)", "ZZ(#,#) - H(#) - MY(#,#)", "+ZZ(#,#)",
    // declarations not written elsewhere
    "US(#)", "Z(#,#,#,#)", "ZZ(#,#)", "W(#,#,#,#)"};

// The same formats with the period as a last index of every name, the constant and the empty
// line after it.
std::unordered_set<std::string> planShapes() {
  std::unordered_set<std::string> shapes = {"+#", ""};
  for (std::string shape : kPeriodShapes) {
    for (size_t at = shape.find(')'); at != std::string::npos; at = shape.find(')', at + 3))
      shape.replace(at, 1, ",#)");
    shapes.insert(shape);
  }
  return shapes;
}

// The lines whose shape is no format of the model, at most a few.
std::vector<std::string> linesOfNoFormat(const std::string& text,
                                         const std::unordered_set<std::string>& shapes) {
  std::vector<std::string> strays;
  const std::string_view all(text);
  std::string shape;
  size_t start = 0;
  while (start <= all.size() && strays.size() < 5) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    shapeOf(line, shape);
    if (shapes.count(shape) == 0) strays.emplace_back(line);
    start = end + 1;
  }
  return strays;
}

// A variable name split into its stem and indices: "W(12,3,1,0)" gives W and 12, 3, 1, 0.
struct Name {
  std::string stem;
  std::vector<int> indices;
};

Name splitName(const std::string& name) {
  Name split;
  const size_t open = name.find('(');
  split.stem = name.substr(0, open);
  if (open == std::string::npos) return split;
  size_t at = open + 1;
  while (at < name.size()) {
    size_t end = at;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
    split.indices.push_back(end > at ? std::stoi(name.substr(at, end - at)) : -1);
    at = end + 1;
  }
  return split;
}

// What each index of a stem counts: m machines, p products; kind B binary, I general integer.
struct Family {
  const char* indexKinds;
  char kind;
};
const std::map<std::string, Family> kFamilies = {
    {"Y", {"mp", 'B'}}, {"US", {"m", 'B'}},  {"Z", {"mmpp", 'B'}}, {"F", {"mm", 'I'}},
    {"H", {"m", 'I'}},  {"ZZ", {"mp", 'I'}}, {"W", {"mmpp", 'I'}}};

// The variables of a model read back are those of the sizes: each family with every index in
// its range (the period last in the model of a whole plan) and of its kind. With the counts
// checked against the formulas, every combination is there exactly once.
void expectVariablesOfTheSizes(const LpModel& model, const Sizes& sizes, bool periodIndex) {
  int strays = 0;
  for (size_t c = 0; c < model.columnNames.size() && strays < 5; ++c) {
    const Name name = splitName(model.columnNames[c]);
    const auto family = kFamilies.find(name.stem);
    bool fits = family != kFamilies.end();
    if (fits) {
      std::string kinds = family->second.indexKinds;
      if (periodIndex) kinds += 't';
      fits = name.indices.size() == kinds.size() && model.kind[c] == family->second.kind;
      for (size_t j = 0; fits && j < kinds.size(); ++j) {
        const int range = kinds[j] == 'm'   ? sizes.machines
                          : kinds[j] == 'p' ? sizes.products
                                            : sizes.periods;
        fits = name.indices[j] >= 0 && name.indices[j] < range;
      }
    }
    if (!fits) {
      ADD_FAILURE() << "column " << model.columnNames[c] << " (kind " << model.kind[c]
                    << ") is no variable of the sizes";
      ++strays;
    }
  }
}

LpModel readBack(const std::string& text) {
  LpModel model;
  std::string error;
  EXPECT_TRUE(parseLpText(text.data(), text.size(), "model.lp", model, error)) << error;
  return model;
}

// Every constraint has a term: a row with none cannot be written in the format.
int rowsWithoutTerms(const LpModel& model) {
  int empty = 0;
  for (int r = 0; r < lpRowCount(model); ++r) empty += model.rowStart[r + 1] == model.rowStart[r];
  return empty;
}

// A digest of a row that does not depend on the order of its terms: its sense, its right-hand
// side and its terms, each term as the number of its column in `columnOf` and its coefficient.
uint64_t rowDigest(const LpModel& model, int row, const std::vector<int>& columnOf) {
  std::vector<std::pair<int, double>> terms;
  for (int n = model.rowStart[row]; n < model.rowStart[row + 1]; ++n)
    terms.emplace_back(columnOf[static_cast<size_t>(model.termColumn[n])], model.termValue[n]);
  std::sort(terms.begin(), terms.end());
  uint64_t digest = 0xcbf29ce484222325ull;
  const auto mix = [&digest](uint64_t value) { digest = (digest ^ value) * 0x100000001b3ull; };
  mix(static_cast<uint64_t>(model.rowSense[row]));
  mix(static_cast<uint64_t>(static_cast<int64_t>(model.rhs[row])));
  for (const auto& [column, value] : terms) {
    mix(static_cast<uint64_t>(column));
    mix(static_cast<uint64_t>(static_cast<int64_t>(value)));
  }
  return digest;
}

// The columns of the model of a whole plan: the period of each (its last index) and the
// number of its name without that index, the same number in every period; the period is -1
// for a column without a period index.
struct WholeColumns {
  std::vector<int> period;
  std::vector<int> periodName;
  std::unordered_map<std::string, int> numberOf;  // by the name without the period index
};

WholeColumns wholeColumns(const LpModel& whole, int periods) {
  WholeColumns columns;
  for (const std::string& name : whole.columnNames) {
    const size_t comma = name.rfind(',');
    int s = -1;
    int number = -1;
    if (comma != std::string::npos && name.back() == ')') {
      s = std::stoi(name.substr(comma + 1));
      const auto added =
          columns.numberOf.emplace(name.substr(0, comma) + ")", columns.numberOf.size());
      number = added.first->second;
    }
    columns.period.push_back(s >= 0 && s < periods ? s : -1);
    columns.periodName.push_back(number);
  }
  return columns;
}

// The digests of the rows of the whole model, by period, sorted; rows whose columns are of
// several periods (or of none) are counted in `mixed`.
std::vector<std::vector<uint64_t>> wholeRowsByPeriod(const LpModel& whole,
                                                     const WholeColumns& columns, int periods,
                                                     int& mixed) {
  std::vector<std::vector<uint64_t>> rows(static_cast<size_t>(periods));
  mixed = 0;
  for (int r = 0; r < lpRowCount(whole); ++r) {
    int s = -2;
    for (int n = whole.rowStart[r]; n < whole.rowStart[r + 1]; ++n) {
      const int period = columns.period[static_cast<size_t>(whole.termColumn[n])];
      s = s == -2 || s == period ? period : -1;
    }
    if (s < 0) {
      ++mixed;
      continue;
    }
    rows[static_cast<size_t>(s)].push_back(rowDigest(whole, r, columns.periodName));
  }
  for (std::vector<uint64_t>& period : rows) std::sort(period.begin(), period.end());
  return rows;
}

// The digests of the rows of a period model, sorted, its columns numbered by their names as
// in `columns`; a name the whole model does not have is counted in `unknown`.
std::vector<uint64_t> periodRows(const LpModel& period, const WholeColumns& columns, int& unknown) {
  std::vector<int> numbers;
  unknown = 0;
  for (const std::string& name : period.columnNames) {
    const auto found = columns.numberOf.find(name);
    unknown += found == columns.numberOf.end();
    numbers.push_back(found == columns.numberOf.end() ? -1 : found->second);
  }
  std::vector<uint64_t> rows;
  for (int r = 0; r < lpRowCount(period); ++r) rows.push_back(rowDigest(period, r, numbers));
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A plan of permutation rows that differ from period to period: the identity rotated by the
// period, every other row reversed.
LayoutPlan shiftedPlan(const Sizes& sizes) {
  LayoutPlan plan;
  for (int s = 0; s < sizes.periods; ++s) {
    PlanRow row(static_cast<size_t>(sizes.machines));
    std::iota(row.begin(), row.end(), 0);
    std::rotate(row.begin(), row.begin() + s % sizes.machines, row.end());
    if (s % 2 == 1) std::reverse(row.begin(), row.end());
    plan.push_back(row);
  }
  return plan;
}

// The rearrangement cost of a plan, by the rule: every location whose machine differs from the
// period before.
long long rearrangementOf(const Instance& data, const LayoutPlan& plan) {
  long long total = 0;
  for (size_t s = 1; s < plan.size(); ++s)
    for (size_t u = 0; u < plan[s].size(); ++u)
      if (plan[s][u] != plan[s - 1][u]) total += data.rearrangementCost[u];
  return total;
}

// 40 x 40 x 24 is left out: one period model of 40 machines and 40 products has about twenty
// million lines. 40 x 1 x 24 has the most machines and periods, and no pair of products;
// 10 x 12 x 5 has two-digit products.
const Sizes kSizes[] = {{2, 1, 1}, {4, 5, 2}, {6, 6, 3}, {7, 6, 3}, {10, 12, 5}, {40, 1, 24}};

TEST(ModelTextAtOtherSizes, CountsAndFormatsOfThePeriodModels) {
  const std::unordered_set<std::string> shapes(kPeriodShapes.begin(), kPeriodShapes.end());
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(sizesName(sizes));
    const Instance data = generatedInstance(sizes, 7);
    ModelTexts texts(data);
    const LayoutPlan plan = shiftedPlan(sizes);
    const PeriodCounts counts = periodCounts(sizes);
    if (sizes.machines == 6 && sizes.products == 6) {
      // The classic counts: 30 objective lines, 4,598 constraints, 15,252 line ends.
      EXPECT_EQ(counts.objectiveLines, 30);
      EXPECT_EQ(counts.constraints, 4598);
      EXPECT_EQ(counts.lineEnds, 15252);
    }
    for (int s = 0; s < sizes.periods; ++s) {
      SCOPED_TRACE("period " + std::to_string(s));
      const std::string text = periodModelText(texts, plan, s);
      EXPECT_EQ(static_cast<long long>(lineEnds(text)), counts.lineEnds);
      ASSERT_GE(text.size(), 4u);
      EXPECT_EQ(text.substr(text.size() - 4), "\nEND");
      // The first and the last period are read in full; the others differ only in numbers.
      if (s != 0 && s != sizes.periods - 1) continue;
      EXPECT_EQ(linesOfNoFormat(text, shapes), std::vector<std::string>{});

      const LpModel model = readBack(text);
      EXPECT_EQ(lpRowCount(model), counts.constraints);
      EXPECT_EQ(rowsWithoutTerms(model), 0);
      EXPECT_EQ(lpColumnCount(model), counts.binaries + counts.generals);
      EXPECT_EQ(std::count(model.kind.begin(), model.kind.end(), 'B'), counts.binaries);
      expectVariablesOfTheSizes(model, sizes, false);
      // The objective: the flow between every two machines at the distance of their locations.
      long long objectiveTerms = 0;
      for (int u = 0; u < sizes.machines; ++u)
        for (int v = 0; v < sizes.machines; ++v) {
          if (u == v) continue;
          const std::string name =
              "F(" + std::to_string(plan[s][u]) + "," + std::to_string(plan[s][v]) + ")";
          const int column = lpColumnIndex(model, name);
          ASSERT_GE(column, 0) << name;
          EXPECT_EQ(model.objective[static_cast<size_t>(column)], data.distance[u][v]) << name;
        }
      for (double coefficient : model.objective) objectiveTerms += coefficient != 0;
      EXPECT_EQ(objectiveTerms, counts.objectiveLines);
    }
  }
}

TEST(ModelTextAtOtherSizes, TheModelOfAWholePlanIsItsPeriodModelsSideBySide) {
  const std::unordered_set<std::string> shapes = planShapes();
  for (const Sizes& sizes : kSizes) {
    SCOPED_TRACE(sizesName(sizes));
    const Instance data = generatedInstance(sizes, 8);
    ModelTexts texts(data);
    const LayoutPlan plan = shiftedPlan(sizes);
    const PeriodCounts counts = periodCounts(sizes);
    const std::string text = planModelText(texts, plan);
    EXPECT_EQ(static_cast<long long>(lineEnds(text)), planLineEnds(sizes));
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), "\nEND");
    EXPECT_EQ(linesOfNoFormat(text, shapes), std::vector<std::string>{});

    const LpModel whole = readBack(text);
    const long long t = sizes.periods;
    EXPECT_EQ(lpRowCount(whole), t * counts.constraints);
    EXPECT_EQ(lpColumnCount(whole), t * (counts.binaries + counts.generals));
    expectVariablesOfTheSizes(whole, sizes, true);
    EXPECT_EQ(whole.objectiveConstant, rearrangementOf(data, plan));
    EXPECT_EQ(rearrangementConstant(data, plan), rearrangementOf(data, plan));

    // Period by period: the rows whose names all end in the period are the period model's
    // rows, the objective terms of the period its objective. No row joins two periods. The
    // first two and the last period are compared.
    const WholeColumns columns = wholeColumns(whole, sizes.periods);
    EXPECT_EQ(std::count(columns.period.begin(), columns.period.end(), -1), 0);
    int mixed = 0;
    const std::vector<std::vector<uint64_t>> rows =
        wholeRowsByPeriod(whole, columns, sizes.periods, mixed);
    EXPECT_EQ(mixed, 0);
    for (int s : std::set<int>{0, std::min(1, sizes.periods - 1), sizes.periods - 1}) {
      SCOPED_TRACE("period " + std::to_string(s));
      const LpModel period = readBack(periodModelText(texts, plan, s));
      int unknown = 0;
      EXPECT_TRUE(rows[static_cast<size_t>(s)] == periodRows(period, columns, unknown));
      EXPECT_EQ(unknown, 0);
      std::vector<double> objective(columns.numberOf.size(), 0.0);
      for (size_t c = 0; c < whole.columnNames.size(); ++c)
        if (columns.period[c] == s)
          objective[static_cast<size_t>(columns.periodName[c])] = whole.objective[c];
      std::vector<double> periodObjective(columns.numberOf.size(), 0.0);
      for (size_t c = 0; c < period.columnNames.size(); ++c) {
        const auto found = columns.numberOf.find(period.columnNames[c]);
        if (found != columns.numberOf.end())
          periodObjective[static_cast<size_t>(found->second)] = period.objective[c];
      }
      EXPECT_TRUE(objective == periodObjective);
    }
  }
}

// Indices of two digits are written as the other numbers are, in the formats of the classic
// model: machine 12, product 11, period 4 and beyond.
TEST(ModelTextAtOtherSizes, TwoDigitIndicesInTheLineFormats) {
  struct Case {
    Sizes sizes;
    int period;  // -1: the model of the whole plan
    // Lines built from the instance: each must be a line of the text.
    std::vector<std::string> (*lines)(const Instance& data, const LayoutPlan& plan);
  };
  const Case cases[] = {
      {{10, 12, 5},
       4,
       [](const Instance& d, const LayoutPlan&) -> std::vector<std::string> {
         return {"+" + std::to_string(d.capable[9][11]) + "Y(9,11)",
                 "W(9,3,11,10) - " + std::to_string(d.transfer[4][11][10]) + "Z(9,3,11,10)",
                 "Z(9,3,10,11) - Y(3,11)",
                 "Y(9,10) + Y(3,11) - Z(9,3,10,11)",
                 "-W(9,3,11,10)",
                 "-" + std::to_string(d.demand[11][4]) + "Y(9,11)",
                 "ZZ(9,11) - H(9) - 2147483647Y(9,11)",
                 "=" + std::to_string(d.transfer[4][11][10])};
       }},
      {{10, 12, 5},
       -1,
       [](const Instance& d, const LayoutPlan&) -> std::vector<std::string> {
         return {"W(9,3,11,10,4) - " + std::to_string(d.transfer[4][11][10]) + "Z(9,3,11,10,4)",
                 "US(9,4) -Y(9,11,4)", "+ZZ(9,11,4)", "Z(9,9,11,11,4)", "W(9,9,11,11,4)"};
       }},
      {{40, 1, 24},
       -1,
       [](const Instance& d, const LayoutPlan& plan) -> std::vector<std::string> {
         const PlanRow& last = plan[23];
         const auto location = [&last](int machine) {
           return std::find(last.begin(), last.end(), machine) - last.begin();
         };
         return {"+" + std::to_string(d.distance[location(12)][location(30)]) + "F(12,30,23)",
                 "+" + std::to_string(rearrangementOf(d, plan)),
                 "H(12,4) -" + std::to_string(d.capacityMax[12]) + "US(12,4)",
                 "H(39,23) -" + std::to_string(d.capacityMin[39]) + "US(39,23)",
                 "ZZ(12,0,4) - H(12,4) - 2147483647Y(12,0,4)",
                 "W(39,12,0,0,17)",
                 "Z(39,12,0,0,17)",
                 "F(39,12,17)",
                 "+H(12,10)",
                 "ZZ(39,0,23)",
                 "Y(12,0,4)"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sizesName(c.sizes) + ", period " + std::to_string(c.period));
    const Instance data = generatedInstance(c.sizes, 9);
    ModelTexts texts(data);
    const LayoutPlan plan = shiftedPlan(c.sizes);
    const std::string text =
        "\n" +
        (c.period < 0 ? planModelText(texts, plan) : periodModelText(texts, plan, c.period)) + "\n";
    for (const std::string& line : c.lines(data, plan))
      EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
  }
}

}  // namespace
