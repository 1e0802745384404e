/*
 * Sets the default and the largest job count from the cores: 8 cores give 8 and 32.
 */
#include <climits>
#include <thread>

#include "app/default_jobs.h"

int defaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 && cores <= INT_MAX ? static_cast<int>(cores) : 1;
}

int mostJobs() { return 4 * defaultJobs(); }
