#pragma once
// The bound of every text a label, message box or notice shows. Such texts may come
// from the service or a page; laying out a long text costs the window's thread time
// that grows with its length, so a longer text is cut.
#include <cstddef>
#include <string>

namespace Lumoba::UI {

// Longest text shown, in bytes: some pages of a dialog, never a megabyte.
inline constexpr std::size_t kMaxShownTextBytes = 8192;

// `text` when it is at most `maxBytes` long; otherwise its start, cut before a
// UTF-8 character (never inside one) and followed by "…", all within `maxBytes`.
std::string CutShownText(std::string text, std::size_t maxBytes = kMaxShownTextBytes);

}  // namespace Lumoba::UI
