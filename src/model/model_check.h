#pragma once

// A solution checked against the text of one of the program's model files as the text is
// written, part after part, without the text being held or read back.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_text.h"

// Reads a model text in the program's LP form (MINIMIZE, SUBJECT TO, BINARIES, GENERALS, END;
// no BOUNDS section, so every variable lies in [0, infinity), a binary in [0, 1]) and checks a
// solution given by the value of each variable against every line of it: each row holds (exactly
// where the row and the values are integers, with the solver's relative tolerance otherwise),
// each value is finite and within its bounds, each declared variable has an integer value. The
// objective is summed on the way, its constant included.
class ModelTextCheck {
 public:
  // The value of a variable by its name's stem (the letters before '(') and its indices; false
  // when the solution has no such variable.
  using Values =
      std::function<bool(std::string_view stem, const std::vector<int>& at, double& value)>;

  // `start`: the section the first line belongs to, for a part of a text checked on its own
  // (see appendPlanConstraintPart); a whole text starts outside every section.
  explicit ModelTextCheck(Values values, ModelSection start = ModelSection::none);

  // The next part of the text; parts may end anywhere, lines are joined across them.
  void read(const std::string& part);

  // After the last part: true, with the objective's value, when the solution holds in the whole
  // text; false with the first thing that does not hold. `whole` false: the text is a part of
  // a model, which need not end with END.
  bool finish(double& objective, std::string& why, bool whole = true);

  // Whether the text read so far has reached END.
  bool ended() const { return section_ == Section::end; }

 private:
  using Section = ModelSection;
  void readLine(std::string_view line);
  // Adds the terms of `text` to the row or objective under way; false on a failure.
  bool readTerms(std::string_view text);
  bool valueOf(std::string_view name, double& value);
  void endRow(char sense, std::string_view rhsText);
  void declare(std::string_view names, bool binary);
  void fail(std::string why);

  Values values_;
  Section section_;
  std::string pending_;  // the start of a line that a part did not end
  std::vector<int> at_;
  double objective_ = 0.0;
  // The row under way.
  double activity_ = 0.0;
  double scale_ = 0.0;
  bool exact_ = true;
  bool rowHasTerms_ = false;
  std::string rowStart_;  // the first variable of the row under way, to name the row
  std::string why_;
};
