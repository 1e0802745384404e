/*
 * Packs a period and its row into a byte-string key.
 */
#include "eval/period_answers.h"

std::string PeriodAnswers::key(const PlanRow& row, int period) {
  std::string key(1, static_cast<char>(period));
  // Numbers must fit one byte, or different rows share a key.
  for (int machine : row) key += static_cast<char>(machine);
  return key;
}
