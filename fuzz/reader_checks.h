#pragma once

// Properties of the two text readers that must hold for any input bytes. The fuzz targets run
// them on generated inputs; the replay test runs them on every file kept in fuzz/corpus/.
// Each check returns "" when every property holds, else one line naming the first that broke.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/instance.h"
#include "io/io.h"
#include "solver/lp/lp_reader.h"
#include "solver/milp/milp_solve.h"
#include "solver/milp/solution_check.h"

namespace reader_checks {

inline bool isOneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == std::string::npos;
}

// The data file form of an instance of any size: the same sections and header lines a user
// writes, each row on a line of its own.
inline std::string instanceText(const Instance& in) {
  std::string text;
  auto row = [&text](int label, const std::vector<int32_t>& values) {
    text += std::to_string(label);
    for (int32_t value : values) text += "\t" + std::to_string(value);
    text += "\n";
  };
  const int n = in.machines, p = in.products, t = in.periods;
  text += "distances\nLOC\n";
  for (int u = 0; u < n; ++u) row(u + 1, in.distance[u]);
  text += "capabilities\nMACH\n";
  for (int i = 0; i < n; ++i) row(i + 1, in.capable[i]);
  text += "transfers\nROW\n";
  for (int j = 0; j < t * p; ++j) row(j + 1, in.transfer[j / p][j % p]);
  text += "demands\nPROD\n";
  for (int q = 0; q < p; ++q) row(q + 1, in.demand[q]);
  text += "rearrangement costs\n";
  for (int u = 0; u < n; ++u) row(u + 1, {in.rearrangementCost[u]});
  text += "upper capacities\n";
  for (int i = 0; i < n; ++i) row(i + 1, {in.capacityMax[i]});
  text += "lower capacities\n";
  for (int i = 0; i < n; ++i) row(i + 1, {in.capacityMin[i]});
  return text;
}

// Whether the instance's sections all have the sizes it gives, and those sizes are within the
// limits the program takes.
inline bool hasInstanceShape(const Instance& in) {
  const int n = in.machines, p = in.products, t = in.periods;
  if (n < kMinMachines || n > kMaxMachines || p < kMinProducts || p > kMaxProducts ||
      t < kMinPeriods || t > kMaxPeriods)
    return false;
  auto isMatrix = [](const IntMatrix& matrix, int rows, int columns) {
    if (matrix.size() != static_cast<size_t>(rows)) return false;
    for (const auto& row : matrix)
      if (row.size() != static_cast<size_t>(columns)) return false;
    return true;
  };
  if (!isMatrix(in.distance, n, n) || !isMatrix(in.capable, n, p) || !isMatrix(in.demand, p, t))
    return false;
  if (in.transfer.size() != static_cast<size_t>(t)) return false;
  for (const IntMatrix& period : in.transfer)
    if (!isMatrix(period, p, p)) return false;
  const size_t machines = static_cast<size_t>(n);
  return in.rearrangementCost.size() == machines && in.capacityMax.size() == machines &&
         in.capacityMin.size() == machines;
}

// "" when `message` is one printable line "fuzz.txt:LINE: what", LINE a line of `text`; else
// what is wrong with it, for a message of the kind `kind`.
inline std::string lineMessageFault(const std::string& message, const std::string& text,
                                    const std::string& kind) {
  size_t digits = 9;
  while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9') ++digits;
  if (!isOneLine(message) || message.rfind("fuzz.txt:", 0) != 0 || digits == 9 ||
      message.compare(digits, 2, ": ") != 0)
    return kind + " is not one 'FILE:LINE: what' line: '" + printableText(message) + "'";
  const long line = std::strtol(message.c_str() + 9, nullptr, 10);
  // A file without a line feed may end its lines in a carriage return alone.
  const char lineEnd = text.find('\n') == std::string::npos ? '\r' : '\n';
  const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), lineEnd));
  if (line < 1 || line > lines)
    return kind + " names line " + std::to_string(line) + " of " + std::to_string(lines) + ": '" +
           message + "'";
  if (printableText(message) != message)
    return kind + " holds bytes that are not printable: '" + printableText(message) + "'";
  return "";
}

// A rejected data file gives one line "FILE:LINE: what", LINE within the file, or the one
// message about the bound on a plan's cost; its bytes are all printable, and the instance is
// untouched. An accepted one has sizes within the limits and sections of those sizes, each of
// its warnings is one "FILE:LINE: ... warning: ..." line, and it reads back the same from its
// written-out form.
inline std::string checkInstanceText(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // No accepted file gives this instance (a lower capacity is negative): any change shows.
  Instance untouched = makeInstance(3, 2, 1);
  untouched.distance[1][2] = 0x5a5a5a5a;
  untouched.capacityMin[2] = -0x5a5a5a5a;
  Instance in = untouched;
  std::string error;
  std::vector<std::string> warnings;
  if (!parseInstance(text, "fuzz.txt", in, error, warnings)) {
    const bool aboutTheBound =
        error.rfind("fuzz.txt: a plan's cost could exceed 2147483647: ", 0) == 0;
    if (aboutTheBound) {
      if (!isOneLine(error) || printableText(error) != error)
        return "a rejected file's message is not one printable line: '" + printableText(error) +
               "'";
    } else {
      const std::string fault = lineMessageFault(error, text, "a rejected file's message");
      if (!fault.empty()) return fault;
    }
    if (in != untouched) return "a rejected file changed the instance";
    return "";
  }
  if (!error.empty()) return "an accepted file left a message: '" + error + "'";
  if (!hasInstanceShape(in)) return "an accepted file gave an instance of no valid shape";
  for (const std::string& warning : warnings) {
    const std::string fault = lineMessageFault(warning, text, "a warning");
    if (!fault.empty()) return fault;
    if (warning.find(": warning: ") == std::string::npos)
      return "a warning does not say it is one: '" + warning + "'";
  }
  Instance again;
  std::string againError;
  if (!parseInstance(instanceText(in), "again.txt", again, againError))
    return "the written-out form of an accepted file is rejected: " + againError;
  if (in != again) return "the written-out form of an accepted file reads back different numbers";
  return "";
}

// The model's arrays have the sizes and ranges the solver relies on.
inline std::string checkLpShape(const LpModel& m) {
  const size_t columns = m.columnNames.size();
  if (m.objective.size() != columns || m.lower.size() != columns || m.upper.size() != columns ||
      m.kind.size() != columns)
    return "a column array does not have one entry per column";
  const size_t rows = m.rowSense.size();
  if (m.rhs.size() != rows || m.rowNames.size() != rows || m.rowStart.size() != rows + 1)
    return "a row array does not have one entry per row";
  if (m.rowStart.front() != 0 || static_cast<size_t>(m.rowStart.back()) != m.termColumn.size() ||
      m.termValue.size() != m.termColumn.size())
    return "the row starts do not cover the terms";
  std::vector<int> seenInRow(columns, -1);
  for (size_t r = 0; r < rows; ++r) {
    if (m.rowStart[r] >= m.rowStart[r + 1]) return "row " + std::to_string(r) + " has no term";
    if (m.rowSense[r] != 'L' && m.rowSense[r] != 'G' && m.rowSense[r] != 'E')
      return "row " + std::to_string(r) + " has sense code " + std::to_string(m.rowSense[r]);
    if (!std::isfinite(m.rhs[r])) return "row " + std::to_string(r) + " has no finite bound";
    for (int t = m.rowStart[r]; t < m.rowStart[r + 1]; ++t) {
      const int c = m.termColumn[t];
      if (c < 0 || static_cast<size_t>(c) >= columns)
        return "row " + std::to_string(r) + " names column " + std::to_string(c);
      if (seenInRow[c] == static_cast<int>(r))
        return "row " + std::to_string(r) + " holds column " + std::to_string(c) + " twice";
      seenInRow[c] = static_cast<int>(r);
      if (!std::isfinite(m.termValue[t])) return "a coefficient is not finite";
    }
  }
  if (!std::isfinite(m.objectiveConstant)) return "the objective constant is not finite";
  for (size_t c = 0; c < columns; ++c) {
    const std::string& name = m.columnNames[c];
    if (name.empty()) return "column " + std::to_string(c) + " has no name";
    if (lpColumnIndex(m, name) != static_cast<int>(c))
      return "column '" + name + "' is not found under its own name";
    if (!std::isfinite(m.objective[c])) return "an objective coefficient is not finite";
    if (m.kind[c] != 'C' && m.kind[c] != 'I' && m.kind[c] != 'B')
      return "column '" + name + "' has kind code " + std::to_string(m.kind[c]);
    if (std::isnan(m.lower[c]) || std::isnan(m.upper[c]) || m.lower[c] == HUGE_VAL ||
        m.upper[c] == -HUGE_VAL)
      return "column '" + name + "' has an impossible bound";
  }
  return "";
}

// The LP text of a model, written so that it reads back as the same model: every column in
// the objective (so that columns keep their order), every bound as a double bound, and every
// name after a sign or a number, never first on a line, where it could be taken for a keyword.
inline void appendNumber(std::string& out, double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", std::fabs(value));
  out += std::signbit(value) ? " - " : " + ";
  out += buffer;
}

inline void appendBound(std::string& out, double value) {
  if (std::isinf(value)) {
    out += value < 0 ? " -inf" : " +inf";
  } else {
    appendNumber(out, value);
  }
}

inline std::string lpText(const LpModel& m) {
  std::string out = m.maximize ? "MAXIMIZE\n" : "MINIMIZE\n";
  for (size_t c = 0; c < m.columnNames.size(); ++c) {
    appendNumber(out, m.objective[c]);
    out += " " + m.columnNames[c] + "\n";
  }
  appendNumber(out, m.objectiveConstant);
  out += "\nSUBJECT TO\n";
  for (size_t r = 0; r < m.rowSense.size(); ++r) {
    if (!m.rowNames[r].empty()) out += m.rowNames[r] + ":";
    for (int t = m.rowStart[r]; t < m.rowStart[r + 1]; ++t) {
      appendNumber(out, m.termValue[t]);
      out += " " + m.columnNames[m.termColumn[t]];
    }
    out += m.rowSense[r] == 'L' ? " <=" : m.rowSense[r] == 'G' ? " >=" : " =";
    appendNumber(out, m.rhs[r]);
    out += "\n";
  }
  out += "BOUNDS\n";
  for (size_t c = 0; c < m.columnNames.size(); ++c) {
    appendBound(out, m.lower[c]);
    out += " <= " + m.columnNames[c] + " <=";
    appendBound(out, m.upper[c]);
    out += "\n";
  }
  for (char kind : {'I', 'B'}) {
    out += kind == 'I' ? "GENERALS" : "BINARIES";
    for (size_t c = 0; c < m.columnNames.size(); ++c)
      if (m.kind[c] == kind) out += " " + m.columnNames[c];
    out += "\n";
  }
  out += "END\n";
  return out;
}

inline bool sameModel(const LpModel& a, const LpModel& b) {
  return a.maximize == b.maximize && a.objectiveConstant == b.objectiveConstant &&
         a.columnNames == b.columnNames && a.objective == b.objective && a.lower == b.lower &&
         a.upper == b.upper && a.kind == b.kind && a.rowStart == b.rowStart &&
         a.termColumn == b.termColumn && a.termValue == b.termValue && a.rowSense == b.rowSense &&
         a.rhs == b.rhs && a.rowNames == b.rowNames;
}

// Whether lpText can state the model: its numbers are within what the reader takes (sums of
// repeated terms may not be), finite bounds below the value the reader takes for infinity,
// and no column named like the infinity a bound may hold.
inline bool writableAsText(const LpModel& m) {
  auto fits = [](double v) { return std::fabs(v) <= 1e30; };
  auto boundFits = [](double v) { return std::isinf(v) || std::fabs(v) < 1e30; };
  if (!fits(m.objectiveConstant)) return false;
  for (double v : m.objective)
    if (!fits(v)) return false;
  for (double v : m.termValue)
    if (!fits(v)) return false;
  for (double v : m.rhs)
    if (!fits(v)) return false;
  for (size_t c = 0; c < m.columnNames.size(); ++c) {
    if (!boundFits(m.lower[c]) || !boundFits(m.upper[c])) return false;
    std::string lowered;
    for (char ch : m.columnNames[c]) lowered += static_cast<char>(std::tolower(ch));
    if (lowered == "inf" || lowered == "infinity") return false;
  }
  return true;
}

// A rejected text gives one "FILE:LINE: what" line and an empty model; an accepted one has a
// consistent shape and reads back as the same model from its written-out form.
inline std::string checkLpText(const uint8_t* data, size_t size, LpModel& model) {
  std::string error;
  model.columnNames.push_back("stale");  // a rejected text must leave no model behind
  if (!parseLpText(reinterpret_cast<const char*>(data), size, "fuzz.lp", model, error)) {
    size_t digits = 8;
    while (digits < error.size() && error[digits] >= '0' && error[digits] <= '9') ++digits;
    if (error.rfind("fuzz.lp:", 0) != 0 || digits == 8 || error.compare(digits, 2, ": ") != 0 ||
        !isOneLine(error))
      return "a rejected text's message is not one 'FILE:LINE: what' line: '" + error + "'";
    const long line = std::strtol(error.c_str() + 8, nullptr, 10);
    const long lines = 1 + static_cast<long>(std::count(data, data + size, '\n'));
    if (line < 1 || line > lines)
      return "a rejected text's message names line " + std::to_string(line) + " of " +
             std::to_string(lines) + ": '" + error + "'";
    if (!model.columnNames.empty() || !model.rowSense.empty())
      return "a rejected text left a model behind";
    return "";
  }
  const std::string shape = checkLpShape(model);
  if (!shape.empty()) return "accepted text: " + shape;
  if (!writableAsText(model)) return "";
  const std::string text = lpText(model);
  LpModel again;
  if (!parseLpText(text.data(), text.size(), "again.lp", again, error))
    return "the written-out form of an accepted model is rejected: " + error;
  if (!sameModel(model, again))
    return "the written-out form of an accepted model reads back different";
  return "";
}

// Models small enough for a quick branch and cut.
constexpr int kMaxSolvedColumns = 24;
constexpr int kMaxSolvedRows = 24;

// An accepted small model goes through the MILP solver: the solve returns (GLPK never ends the
// process), a solution it hands out meets every bound and row, and both presolve settings
// agree on whether there is an optimum and on its value.
inline std::string checkLpSolve(const uint8_t* data, size_t size) {
  LpModel model;
  const std::string textFault = checkLpText(data, size, model);
  if (!textFault.empty()) return textFault;
  if (lpColumnCount(model) > kMaxSolvedColumns || lpRowCount(model) > kMaxSolvedRows) return "";
  std::shared_ptr<SolveResult> results[2];
  MilpSession session;
  for (int presolve = 0; presolve < 2; ++presolve) {
    results[presolve] = solveLpModel(session, model, presolve == 1, false);
    const SolveResult& result = *results[presolve];
    const std::string setting = presolve ? "with presolve: " : "without presolve: ";
    if (result.mipoptStatus != 0 && result.warning.empty())
      return setting + "a solve that could not run says nothing";
    if (!result.hasSolution) continue;
    if (!std::isfinite(result.objective)) return setting + "the objective is not finite";
    if (result.columnCount != lpColumnCount(model))
      return setting + "the solution has the wrong size";
    if (result.nonzeroColumns.size() != result.nonzeroValues.size())
      return setting + "the solution's columns and values differ in number";
    std::vector<double> values(static_cast<size_t>(lpColumnCount(model)), 0.0);
    for (size_t n = 0; n < result.nonzeroColumns.size(); ++n) {
      const int c = result.nonzeroColumns[n];
      if (c < 0 || c >= lpColumnCount(model) || (n > 0 && c <= result.nonzeroColumns[n - 1]))
        return setting + "the solution's columns are not ascending and in range";
      values[static_cast<size_t>(c)] = result.nonzeroValues[n];
    }
    double objective = 0.0;
    const std::string broken = checkLpSolution(model, values, objective);
    if (!broken.empty()) return setting + "the solution handed out breaks " + broken;
    if (std::fabs(objective - result.objective) > 1e-9 * (1.0 + std::fabs(objective)))
      return setting + "the objective is not that of the solution";
  }
  // Both settings solved and checked: an optimum is an optimum, with or without presolve, as
  // long as the numbers are of a size the solver's tolerances are made for.
  bool modest = std::fabs(model.objectiveConstant) <= 1e6;
  for (double v : model.objective) modest = modest && std::fabs(v) <= 1e6 && v == std::round(v);
  for (double v : model.termValue) modest = modest && std::fabs(v) <= 1e6 && v == std::round(v);
  for (double v : model.rhs) modest = modest && std::fabs(v) <= 1e6 && v == std::round(v);
  for (size_t c = 0; c < model.kind.size(); ++c) {
    modest = modest && model.kind[c] != 'C';
    for (double v : {model.lower[c], model.upper[c]})
      modest = modest && (std::isinf(v) || std::fabs(v) <= 1e6);
  }
  const SolveResult& off = *results[0];
  const SolveResult& on = *results[1];
  if (modest && off.mipoptStatus == 0 && on.mipoptStatus == 0 && off.warning.empty() &&
      on.warning.empty()) {
    if (off.hasSolution != on.hasSolution)
      return std::string("only the solve ") + (on.hasSolution ? "with" : "without") +
             " presolve finds an optimum";
    if (on.hasSolution &&
        std::fabs(on.objective - off.objective) > 1e-6 * (1.0 + std::fabs(on.objective)))
      return "the optima with and without presolve differ: " + std::to_string(on.objective) +
             " and " + std::to_string(off.objective);
  }
  return "";
}

}  // namespace reader_checks
