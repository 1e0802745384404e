#pragma once

#include <CLI/CLI.hpp>

#include <string>

// The checks of the command line's argument texts. Each validator takes the text as CLI11 hands
// it over and returns "" when it is good, otherwise the problem with it, which CLI11 prefixes
// with the option's name: "--seed: expected a whole number 0 to 4294967295, found '0x10'".

// True when `text` is a whole number from `least` to `most` in plain decimal digits; `value`
// is then the number it shows.
bool parseWholeNumber(const std::string& text, long long least, long long most, long long& value);

// A whole number from `least` to `most` in plain decimal digits, `range` naming them in the
// message; the text is left as the number without leading zeros.
CLI::Validator wholeNumber(long long least, long long most, const std::string& range);

// "on" or "off", left as 1 or 0.
CLI::Validator onOrOff();

// A seed: a whole number 0 to 4294967295.
CLI::Validator seedNumber();

// A number of jobs: a whole number of at least 1; a number past mostJobs() is left as mostJobs().
CLI::Validator jobsNumber();

// A number of seconds above 0 and at most `most`, in plain decimal digits with an optional
// fraction ("600", "0.5", "2.25").
CLI::Validator positiveSeconds(double most);

// A file name: any text but the empty one.
CLI::Validator fileName();
