/*
 * Turns the text of QAPLIB instance and solution files into checked structures, and those into the
 * instance, plan row and cost the rest of the program works with. Both parsers draw words from one
 * Words cursor through readNumber, which checks the range and words the error, and finish with
 * atEnd, so a file is accepted only when its numbers run out exactly where expected. The functions
 * after the parsers check nothing themselves: they index straight through locationOf and so need a
 * permutation from 0, as parseQaplibSolution produces.
 */
#include "data/qaplib.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "io/io.h"

namespace {

// The words of a QAPLIB file one at a time, each with its line, for messages that point at it.
class Words {
 public:
  Words(const std::string& text, bool commaSeparates)
      : text_(text), commaSeparates_(commaSeparates) {}

  // The next word; false at the end of the text.
  bool next(std::string& word, int& line) {
    while (at_ < text_.size() && separates(text_[at_])) {
      // A carriage return followed by a line feed is left for the line feed to count, so "\r\n" is
      // one line end, while a lone "\r" counts as one itself.
      if (text_[at_] == '\n' || (text_[at_] == '\r' && !followedByLineFeed())) ++line_;
      ++at_;
    }
    if (at_ == text_.size()) return false;
    const size_t start = at_;
    while (at_ < text_.size() && !separates(text_[at_])) ++at_;
    word = text_.substr(start, at_ - start);
    line = wordLine_ = line_;
    return true;
  }

  // The line of the last word read (1 before any): where a file that ends early ends.
  int lastLine() const { return wordLine_; }

 private:
  bool separates(char c) const {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
           (commaSeparates_ && c == ',');
  }
  bool followedByLineFeed() const { return at_ + 1 < text_.size() && text_[at_ + 1] == '\n'; }

  // Held by reference, so the text must outlive the reader.
  const std::string& text_;
  bool commaSeparates_;
  size_t at_ = 0;
  int line_ = 1;
  int wordLine_ = 1;
};

// `word` as a whole number from `least` to `most`.
bool wholeNumber(const std::string& word, long long least, long long most, long long& value) {
  // The longest 64-bit value, -9223372036854775808, has 20 characters; longer words are refused
  // unparsed, even when they are only padded with zeros.
  if (word.empty() || word.size() > 20) return false;
  const char* start = word.c_str();
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(start, &end, 10);
  // errno catches overflow, and the end pointer catches a tail that is no digit, as in "12x" or
  // "3.5".
  if (errno != 0 || end != start + word.size() ||
      !(word[0] == '-' || word[0] == '+' || (word[0] >= '0' && word[0] <= '9')))
    return false;
  if (parsed < least || parsed > most) return false;
  value = parsed;
  return true;
}

std::string located(const std::string& fileName, int line, const std::string& what) {
  return printableText(fileName) + ":" + std::to_string(line) + ": " + what;
}

// The next word of `words` as a whole number from `least` to `most`, or a message saying what
// `what` was expected to be.
bool readNumber(Words& words, const std::string& fileName, const std::string& what, long long least,
                long long most, long long& value, std::string& error) {
  std::string word;
  int line = 0;
  if (!words.next(word, line)) {
    error = located(fileName, words.lastLine(), what + ": the file ends early");
    return false;
  }
  if (wholeNumber(word, least, most, value)) return true;
  error = located(fileName, line,
                  what + ": expected a whole number " + std::to_string(least) + " to " +
                      std::to_string(most) + ", found '" + printableText(word) + "'");
  return false;
}

// Text after what a file holds is refused: it is another file's, or a matrix is longer than n.
bool atEnd(Words& words, const std::string& fileName, const std::string& what, std::string& error) {
  std::string word;
  int line = 0;
  if (!words.next(word, line)) return true;
  error = located(fileName, line, "'" + printableText(word) + "' after " + what);
  return false;
}

bool readMatrix(Words& words, const std::string& fileName, const char* name, int size,
                IntMatrix& matrix, std::string& error) {
  matrix.assign(size, std::vector<int32_t>(size, 0));
  // Words are counted, not lines: for n = 3 the fifth number is row 2, column 2, wherever the file
  // breaks its lines.
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) {
      long long value = 0;
      // Negative flows or distances have no meaning in a layout; QAPLIB has none.
      if (!readNumber(words, fileName,
                      std::string(name) + " matrix, row " + std::to_string(i + 1) + ", column " +
                          std::to_string(j + 1),
                      0, INT32_MAX, value, error))
        return false;
      matrix[i][j] = static_cast<int32_t>(value);
    }
  return true;
}

}  // namespace

bool parseQaplibProblem(const std::string& text, const std::string& fileName, QaplibProblem& out,
                        std::string& error) {
  // Commas do not separate here, so "3,4" is one word and is refused as a number.
  Words words(text, false);
  long long size = 0;
  // The size is bounded before readMatrix allocates n x n entries from it.
  if (!readNumber(words, fileName, "the size n", kMinMachines, kMaxMachines, size, error))
    return false;
  QaplibProblem problem;
  problem.size = static_cast<int>(size);
  if (!readMatrix(words, fileName, "first", problem.size, problem.first, error) ||
      !readMatrix(words, fileName, "second", problem.size, problem.second, error) ||
      !atEnd(words, fileName, "the second matrix", error))
    return false;
  out = std::move(problem);
  return true;
}

bool parseQaplibSolution(const std::string& text, const std::string& fileName, int size,
                         QaplibSolution& out, std::string& error) {
  Words words(text, true);
  long long solutionSize = 0, cost = 0;
  // Least and most are both `size`, so a solution of any other size fails as an out-of-range
  // number.
  if (!readNumber(words, fileName, "the size n", size, size, solutionSize, error) ||
      !readNumber(words, fileName, "the cost", INT64_MIN + 1, INT64_MAX, cost, error))
    return false;
  QaplibSolution solution;
  solution.size = size;
  solution.cost = cost;
  std::vector<bool> taken(size, false);
  for (int facility = 0; facility < size; ++facility) {
    long long location = 0;
    const std::string what = "the location of facility " + std::to_string(facility + 1);
    if (!readNumber(words, fileName, what, 1, size, location, error)) return false;
    // Since each of the `size` locations lies in 1 to `size`, refusing repeats is enough to make
    // them a permutation; no search for a missing one is needed.
    if (taken[location - 1]) {
      error = located(fileName, words.lastLine(),
                      what + ": location " + std::to_string(location) +
                          " is taken twice; a solution is a permutation of 1 to " +
                          std::to_string(size));
      return false;
    }
    taken[location - 1] = true;
    solution.locationOf.push_back(static_cast<int>(location - 1));
  }
  if (!atEnd(words, fileName, "the permutation", error)) return false;
  out = std::move(solution);
  return true;
}

Instance qaplibInstance(const QaplibProblem& problem) {
  const int n = problem.size;
  Instance data = makeInstance(n, n, 1);
  // The second matrix is indexed by locations, hence the distance; the first is indexed by
  // facilities, hence the transfer between products.
  data.distance = problem.second;
  data.transfer[0] = problem.first;
  for (int i = 0; i < n; ++i) {
    data.capable[i][i] = 1;
    data.demand[i][0] = 1;
    data.capacityMax[i] = 1;
    data.capacityMin[i] = 0;
    data.rearrangementCost[i] = 0;
  }
  return data;
}

// Inverts locationOf: {2, 0, 1} puts facility 0 on location 2, 1 on 0 and 2 on 1, which gives the
// row {1, 2, 0}.
std::vector<int> qaplibPlanRow(const QaplibSolution& solution) {
  std::vector<int> row(solution.size, 0);
  for (int facility = 0; facility < solution.size; ++facility)
    row[solution.locationOf[facility]] = facility;
  return row;
}

// Sums over ordered pairs, the diagonal included. Each product is widened first, as two 32-bit
// entries can multiply past 32 bits. With locationOf {1, 0}, first[0][1] = 3 and second[1][0] = 5
// add 15.
long long qaplibCost(const QaplibProblem& problem, const std::vector<int>& locationOf) {
  long long cost = 0;
  for (int i = 0; i < problem.size; ++i)
    for (int j = 0; j < problem.size; ++j)
      cost += static_cast<long long>(problem.first[i][j]) *
              problem.second[locationOf[i]][locationOf[j]];
  return cost;
}

// The cost is carried over unchanged, because exchanging the matrices while inverting the
// permutation only reorders the terms of the sum. Reads come from `solution`, not the copy, whose
// entries are overwritten as the loop runs.
QaplibSolution inverseSolution(const QaplibSolution& solution) {
  QaplibSolution inverse = solution;
  for (int facility = 0; facility < solution.size; ++facility)
    inverse.locationOf[solution.locationOf[facility]] = facility;
  return inverse;
}
