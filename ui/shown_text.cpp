#include "ui/shown_text.h"

#include <string_view>

namespace Lumoba::UI {
namespace {

constexpr std::string_view kEllipsis = "…";

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string CutShownText(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    if (maxBytes < kEllipsis.size()) return std::string();
    std::size_t cut = maxBytes - kEllipsis.size();
    // Back to the first byte of the character that would be split.
    while (cut > 0 && IsContinuationByte(text[cut])) --cut;
    text.resize(cut);
    text += kEllipsis;
    return text;
}

}  // namespace Lumoba::UI
