/*
 * Holds the command-line help as one constant text, covering the default search and the model,
 * cost and optimum commands.
 */
#include "app/commands.h"

// The adjacent literals join into one string, so each line carries its own \n. PLAN's 18 numbers
// are 3 periods times 6 locations.
const char* const kUsage =
    "usage: mlayout [--seed N] [--no-cache]\n"
    "         run the great deluge search on DATA32_1.txt in the working directory\n"
    "       mlayout model [--data FILE] [--period S] PLAN\n"
    "         write model.lp for period S (0 to 2), or the three-period model\n"
    "       mlayout cost [--data FILE] [--no-cache] PLAN\n"
    "         print the cost of a plan, its rearrangement cost and each period's optimum\n"
    "       mlayout optimum [--data FILE] [--jobs N]\n"
    "         compute the best plan over all permutation plans\n"
    "       mlayout --help | --version\n"
    "PLAN is 18 machine numbers 0 to 5, period 0 first, as separate arguments or one string;\n"
    "'/' or ',' may separate them.\n";
