#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/constants.h"

class Console;

// The sizes of the classic instances: six machines on six locations, six products, three
// periods. A data file of these sizes is read as such files always were, token by token.
constexpr int kDesignMachines = 6;
constexpr int kDesignProducts = 6;
constexpr int kDesignPeriods = 3;

// The sizes a data file may have. Machines: at least two, so that a machine can move; at most
// 40, which keeps every plan of the search and the drawings of the report page workable.
// Products: at least one; at most 40. Periods: at least one; at most 24 (two years of months).
constexpr int kMinMachines = 2;
constexpr int kMaxMachines = 40;
constexpr int kMinProducts = 1;
constexpr int kMaxProducts = 40;
constexpr int kMinPeriods = 1;
constexpr int kMaxPeriods = 24;

using IntMatrix = std::vector<std::vector<int32_t>>;

// The problem data, read once from the data file and only read afterwards. N machines stand on
// N locations; P products; T periods. Machines, locations, products and periods are numbered
// from 0.
struct Instance {
  int machines = 0;                        // N, also the number of locations
  int products = 0;                        // P
  int periods = 0;                         // T
  IntMatrix distance;                      // [location u][location v], N x N
  IntMatrix capable;                       // [machine][product], N x P, 1 or 0
  std::vector<IntMatrix> transfer;         // [period][product q][product r], T x P x P
  IntMatrix demand;                        // [product][period], P x T
  std::vector<int32_t> rearrangementCost;  // [location], N
  std::vector<int32_t> capacityMax;        // [machine], N
  std::vector<int32_t> capacityMin;        // [machine], N
};

// An instance of the given sizes with every value 0.
Instance makeInstance(int machines, int products, int periods);

// An instance of the classic sizes with every value 0.
inline Instance makeDesignInstance() {
  return makeInstance(kDesignMachines, kDesignProducts, kDesignPeriods);
}

bool operator==(const Instance& a, const Instance& b);
inline bool operator!=(const Instance& a, const Instance& b) { return !(a == b); }

// "N machines, P products, T periods", for messages.
std::string sizesText(int machines, int products, int periods);

// The parts of the bounds on a plan's cost. A period's objective is the sum over ordered
// pairs of different machines i, k of F(i,k), the flow from i to k, times its price, the sum of
// the distances from the locations of i to those of k. The flows carry the period's transfer
// between different products, and F(i,k) only the transfers from a product that i can make to
// another that k can make.

// The period's total transfer between different products (negative values taken as 0).
long long periodTotalTransfer(const Instance& data, int period);
// The most F(i,k) can carry in the period: the largest, over pairs of different machines, of
// the transfers from a product that i can make to another that k can make.
long long largestMachinePairFlow(const Instance& data, int period);
// The sum of |distance| over the ordered pairs of different locations.
long long distanceSum(const Instance& data);

// The decimal digits of `value`, a minus sign first when negative: the reader's bounds on a
// plan's cost, which may pass 64 bits.
std::string decimalText(__int128 value);

// cannotOpen: missing, a folder, or not openable; malformed: opened but refused (larger than
// kMaxDataFileBytes, a failed read, or data that is not a valid instance).
enum class ReadStatus { ok, cannotOpen, malformed };

// Parses the text of a data file into `out`. The sizes come from the file: a file whose first
// rows give the classic sizes is read token by token, rows split over lines included; any
// other is read row by row, N from the first distance row and P from the first capability row,
// each a row on one line, T from the number of transfer rows (P per period), and every row of
// every section checked against them. On a refused file returns false, leaves `out` unchanged and
// sets `error` to one line "FILE:LINE: section, row N: what is wrong" (FILE being `fileName`, LINE
// the line of the token at fault or of the end of the file, N the data row from 1), or
// "FILE: a plan's cost could exceed 2147483647: ..." with the bound and its parts when the data
// lets the cost of a permutation plan (every row a permutation of the machines) leave the
// 32-bit range.
//
// Values that have no meaning are refused the same way: capabilities other than 0 and 1,
// negative transfers, demands and capacities. What may be meant is read, with one line in
// `warnings` per kind ("FILE:LINE: section, row N: warning: ..."): negative distances or
// rearrangement costs, a lower capacity above the upper one, row labels out of sequence, text
// after the last section.
bool parseInstance(const std::string& text, const std::string& fileName, Instance& out,
                   std::string& error, std::vector<std::string>& warnings);
bool parseInstance(const std::string& text, const std::string& fileName, Instance& out,
                   std::string& error);

// Reads the data file at `path` (at most kMaxDataFileBytes) into `out`. A file that cannot be
// opened writes "error in reading" on `console` and one line naming the file and the reason on
// standard error; a refused one prints its one line on standard error. Either way `out` is left
// unchanged. The warnings of a file that is read go to standard error.
ReadStatus readInstanceFile(const std::string& path, Instance& out, Console& console);
// The same for a caller without a console: a file that cannot be opened has its line on standard
// error alone.
ReadStatus readInstanceFile(const std::string& path, Instance& out);
