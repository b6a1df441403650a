/*
 * Walks XML text byte by byte without recursion, tracking element depth and whether anything but
 * white space, comments and processing instructions appears. Each markup construct is skipped by
 * searching for its terminator, and an unterminated one runs to the end of the text. Start tags go
 * through SkipTag, so a '>' inside a quoted attribute value does not end the tag.
 */
#include "stores/markup_scan.h"

namespace Lumoba::Utils {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Position just after `terminator` at or after `from`; the end when it is missing.
std::size_t SkipPast(std::string_view text, std::size_t from, std::string_view terminator) {
    const std::size_t at = text.find(terminator, from);
    return at == std::string_view::npos ? text.size() : at + terminator.size();
}

// Position just after the '>' that closes the tag starting at `from`, honouring
// quoted attribute values; also tells whether the tag ends with "/>".
std::size_t SkipTag(std::string_view text, std::size_t from, bool& selfClosing) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            // The '/' must sit directly before '>': in "<br/>" the scan starts at 'b' and finds
            // '/' at i-1.
            selfClosing = i > from && text[i - 1] == '/';
            return i + 1;
        }
    }
    selfClosing = false;
    return text.size();
}

}  // namespace

MarkupScan ScanMarkup(std::string_view text, std::size_t stopAfterDepth) {
    MarkupScan scan;
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '<') {
            if (!IsSpace(c)) scan.hasContent = true;
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<?")) {
            i = SkipPast(text, i + 2, "?>");
        } else if (rest.starts_with("<!--")) {
            i = SkipPast(text, i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            scan.hasContent = true;
            i = SkipPast(text, i + 9, "]]>");
        } else if (rest.starts_with("<!")) {
            scan.hasContent = true;  // a document type declaration
            i = SkipPast(text, i + 2, ">");
        } else if (rest.starts_with("</")) {
            scan.hasContent = true;
            // A stray end tag cannot push the depth below zero, so later start tags are still
            // counted from the top level.
            if (depth > 0) --depth;
            i = SkipPast(text, i + 2, ">");
        } else {
            scan.hasContent = true;
            bool selfClosing = false;
            i = SkipTag(text, i + 1, selfClosing);
            // Example "<a><b/></a>": a raises depth to 1, b raises it to 2 (maxDepth 2) and drops
            // back to 1 because it closes itself, and "</a>" returns it to 0.
            ++depth;
            if (depth > scan.maxDepth) scan.maxDepth = depth;
            if (scan.maxDepth > stopAfterDepth) return scan;
            if (selfClosing) --depth;
        }
    }
    return scan;
}

}  // namespace Lumoba::Utils
