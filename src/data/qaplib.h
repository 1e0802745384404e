#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/instance.h"

// A quadratic assignment problem as QAPLIB's instance files write it: the size n, then two
// n x n matrices A and B of whole numbers, each row of either matrix free to run over several
// lines. A permutation p, which puts facility i on location p(i), costs
// sum over i, j of A[i][j] x B[p(i)][p(j)].
struct QaplibProblem {
  int size = 0;      // n
  IntMatrix first;   // A, [facility i][facility j]
  IntMatrix second;  // B, [location u][location v]
};

// A published solution, as QAPLIB's solution files write it: n, the cost, then the
// permutation (the location of each facility, from 1), separated by blanks, line ends or commas.
struct QaplibSolution {
  int size = 0;
  long long cost = 0;
  std::vector<int> locationOf;  // [facility], from 0
};

// Parses the text of an instance file. On a refused file returns false, leaves `out` unchanged
// and sets `error` to one line "FILE:LINE: what is wrong" (FILE being `fileName`).
bool parseQaplibProblem(const std::string& text, const std::string& fileName, QaplibProblem& out,
                        std::string& error);

// Parses the text of a solution file of a problem of `size` facilities: its size must be
// `size` and its permutation one of 1 to `size`. Errors as parseQaplibProblem's.
bool parseQaplibSolution(const std::string& text, const std::string& fileName, int size,
                         QaplibSolution& out, std::string& error);

// The problem as an instance of one period: machine i, the only one capable of product i,
// stands for facility i; the transfer from product i to product j is A[i][j], the distance from
// location u to v is B[u][v]; every product has demand 1 and every machine capacities 0 to 1;
// no rearrangement cost. A permutation plan then costs what the permutation costs in QAPLIB,
// whichever of the two matrices the instance's authors call the flows.
Instance qaplibInstance(const QaplibProblem& problem);

// What the permutation `locationOf` (the location of each facility, from 0) costs in QAPLIB's
// objective.
long long qaplibCost(const QaplibProblem& problem, const std::vector<int>& locationOf);

// The solution read the other way: the facility at each location taken as the location of each
// facility (the inverse permutation), as a solution of the problem with its two matrices'
// roles exchanged is.
QaplibSolution inverseSolution(const QaplibSolution& solution);

// The period row of the solution's permutation: the machine at each location.
std::vector<int> qaplibPlanRow(const QaplibSolution& solution);
