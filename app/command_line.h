#pragma once
// Splitting and joining command lines. The program reads its command line as one
// text (the arguments after the program name, joined by blanks), the way the
// process-role grammar is defined; these helpers convert between that text and
// an argument vector.
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::App {

// Splits a command line with the shell rules of the platform the grammar comes
// from: blanks and tabs separate arguments; double quotes group; 2n backslashes
// before a quote give n backslashes and the quote toggles grouping; 2n+1 give n
// backslashes and a literal quote; other backslashes are literal; "" inside a
// group is a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Joins argv[first..argc) with single blanks into the text SplitCommandLine
// splits back into the same arguments: an argument holding a blank, a tab or a
// quote is quoted and escaped, others are copied unchanged. A browser process's
// arguments (argv[first] is "--browser") are joined raw, empty ones included:
// its grammar reads the blank-separated text it was started with, which then
// comes back exactly.
std::string JoinArguments(int argc, const char* const* argv, int first = 1);

// Splits a composed browser command line on single blanks, keeping empty
// pieces, so that JoinArguments of the result gives back the same text.
std::vector<std::string> SplitOnBlanks(std::string_view text);

}  // namespace Lumoba::App
