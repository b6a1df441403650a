#pragma once
// A cheap, non-recursive look at XML text before it reaches the recursive tree
// reader: how deeply elements nest and whether the text holds anything at all.
// A file nested deeper than any store writes is refused unread, so no file can
// exhaust the reader's stack.
#include <cstddef>
#include <string_view>

namespace Lumoba::Utils {

// Deepest element nesting a store file may have; the stores write at most four.
inline constexpr std::size_t kMaxStoreNesting = 64;

struct MarkupScan {
    // Deepest element nesting seen (start tags minus end tags, self-closing tags
    // counted while they are open). Never less than the real depth: quoted
    // attribute values, comments, processing instructions and CDATA are skipped.
    std::size_t maxDepth = 0;
    // True when there is anything besides white space, the XML declaration,
    // processing instructions and comments.
    bool hasContent = false;
};

// Scans `text` once; stops early when the depth passes `stopAfterDepth`.
MarkupScan ScanMarkup(std::string_view text, std::size_t stopAfterDepth = kMaxStoreNesting);

}  // namespace Lumoba::Utils
