/*
 * Converts between the single command-line text and an argument vector. Quote and SplitCommandLine
 * use matching escape rules, so a quoted argument splits back unchanged. JoinArguments and
 * SplitOnBlanks form the blank-only pair used for browser lines.
 */
#include "app/command_line.h"

namespace Lumoba::App {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Worked example: a\"b becomes "a\\\"b". The one backslash before the quote is doubled and one
// more escapes the quote, which SplitCommandLine reads back as a\"b.
std::string Quote(std::string_view arg) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');  // they precede the closing quote
    out.push_back('"');
    return out;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view s) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        if (i >= s.size()) break;
        std::string arg;
        bool quoted = false;
        // A blank ends the argument only outside a group. An unclosed quote runs to the end of the
        // text. A lone "" still yields an empty argument at the push below.
        while (i < s.size() && (quoted || !IsBlank(s[i]))) {
            if (s[i] == '\\') {
                std::size_t n = 0;
                while (i < s.size() && s[i] == '\\') ++n, ++i;
                // For example, \\" gives n = 2: one backslash is kept and the quote is left to
                // toggle grouping. \\\" gives n = 3: one backslash plus a literal quote.
                if (i < s.size() && s[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg.push_back('"');
                        ++i;
                    }
                    // an even count leaves the quote to the branch below
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (s[i] == '"') {
                if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(s[i++]);
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string JoinArguments(int argc, const char* const* argv, int first) {
    // In raw mode nothing is quoted, so an empty argument becomes two adjacent blanks, which
    // SplitOnBlanks keeps as an empty piece.
    const bool raw = first < argc && argv[first] && std::string_view(argv[first]) == "--browser";
    std::string out;
    for (int i = first; i < argc; ++i) {
        if (i > first) out.push_back(' ');
        std::string_view arg = argv[i] ? argv[i] : "";
        if (!raw && arg.find_first_of(" \t\"") != std::string_view::npos) {
            out += Quote(arg);
        } else {
            out += arg;
        }
    }
    return out;
}

// For example, "a  b" gives "a", "", "b", and an empty text gives one empty piece, so joining with
// single blanks restores the text exactly.
std::vector<std::string> SplitOnBlanks(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace Lumoba::App
