#pragma once

// The number of jobs when none is given: the number of processor cores (1 when unknown).
int defaultJobs();

// The most jobs of any command: four per core; more processes would only crowd the cores.
int mostJobs();
