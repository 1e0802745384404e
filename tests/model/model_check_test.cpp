/*
 * Gives ModelTextCheck a small LP text and a set of variable values, and tests its verdict: the
 * objective when the values satisfy the model, a reason when they do not. The helper answers the
 * checker's questions about values from the case's map and passes the text on in parts of a chosen
 * length. Each case runs with three lengths, so the verdict may not depend on where the text is
 * cut.
 */
#include "model/model_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A small model in the program's LP form: x(0) + x(1) >= 1, y(0) = 2 x(0), y(0) <= 4.
const char* const kModel =
    "MINIMIZE\n+3x(0)\n+5x(1)\n+7y(0)\n+10\n"
    "SUBJECT TO\n+x(0)\n+x(1)\n>=1\ny(0) - 2x(0)\n=0\ny(0)\n<=4\n"
    "BINARIES\nx(0)\nx(1)\nGENERALS\ny(0)\nEND";

struct CheckCase {
  const char* what;
  std::map<std::string, double> values;  // by the whole name; a name not here is none
  std::string text;
  bool holds;
  double objective;  // when it holds
  const char* why;   // a part of the reason when it does not
};

// Rebuilds the map's key from stem and indices: x with index 0 becomes "x(0)", and several indices
// are joined by commas without spaces. Returning false says that the solution has no such
// variable. partLength must not be 0, or the loop over the text would not end.
bool check(const CheckCase& c, size_t partLength, double& objective, std::string& why) {
  ModelTextCheck checker([&c](std::string_view stem, const std::vector<int>& at, double& value) {
    std::string name = std::string(stem) + "(";
    for (size_t j = 0; j < at.size(); ++j) name += (j ? "," : "") + std::to_string(at[j]);
    name += ")";
    const auto found = c.values.find(name);
    if (found == c.values.end()) return false;
    value = found->second;
    return true;
  });
  for (size_t start = 0; start < c.text.size(); start += partLength)
    checker.read(c.text.substr(start, partLength));
  return checker.finish(objective, why);
}

TEST(ModelTextCheck, TellsWhetherASolutionHoldsInEveryLineOfTheModel) {
  const std::string model = kModel;
  // The objective of the first case is 3*1 + 5*0 + 7*2 + 10 = 27, constant included. The two
  // binary cases satisfy all three rows, so only the integer or bound test can refuse them: with
  // x(0) = 2 and y(0) = 4 the rows give 2 >= 1, 4 - 4 = 0 and 4 <= 4.
  const CheckCase cases[] = {
      {"a solution that holds", {{"x(0)", 1}, {"x(1)", 0}, {"y(0)", 2}}, model, true, 27, ""},
      {"a row that is broken",
       {{"x(0)", 0}, {"x(1)", 0}, {"y(0)", 0}},
       model,
       false,
       0,
       "the row of x(0) is broken"},
      {"an equality that is broken",
       {{"x(0)", 1}, {"x(1)", 0}, {"y(0)", 3}},
       model,
       false,
       0,
       "the row of y(0) is broken"},
      {"a binary that is not an integer",
       {{"x(0)", 0.5}, {"x(1)", 0.5}, {"y(0)", 1}},
       model,
       false,
       0,
       "x(0) = 0.5 is not an integer"},
      {"a binary above one",
       {{"x(0)", 2}, {"x(1)", 0}, {"y(0)", 4}},
       model,
       false,
       0,
       "x(0) = 2 is outside its bounds"},
      {"a negative value",
       {{"x(0)", 1}, {"x(1)", 1}, {"y(0)", -1}},
       "MINIMIZE\n+y(0)\nSUBJECT TO\n+x(0)\n>=0\nEND",
       false,
       0,
       "y(0) = -1 is outside its bounds"},
      {"a variable the solution does not have",
       {{"x(0)", 1}, {"x(1)", 0}},
       model,
       false,
       0,
       "y(0) is not a variable of the solution"},
      {"a text that stops before its end",
       {{"x(0)", 1}, {"x(1)", 0}, {"y(0)", 2}},
       model.substr(0, model.find("GENERALS")),
       false,
       0,
       "ends before END"},
      {"a row without its sense",
       {{"x(0)", 1}, {"x(1)", 0}, {"y(0)", 2}},
       "MINIMIZE\n+x(0)\nSUBJECT TO\n+x(0)\nEND",
       false,
       0,
       "has no sense"},
  };
  for (const CheckCase& c : cases) {
    // The parts end anywhere, within a line too.
    for (size_t partLength : {c.text.size() + 1, size_t{7}, size_t{1}}) {
      // A length of size + 1 passes the text in one piece, and 1 passes it character by character.
      SCOPED_TRACE(std::string(c.what) + ", parts of " + std::to_string(partLength));
      double objective = -1;
      std::string why;
      EXPECT_EQ(check(c, partLength, objective, why), c.holds) << why;
      if (c.holds) {
        EXPECT_EQ(objective, c.objective);
      } else {
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
      }
    }
  }
}

}  // namespace
