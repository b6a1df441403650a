#pragma once
// Conversion between the program's narrow text (UTF-8) and UTF-16, used where a
// record or a length limit is defined in UTF-16 units. Invalid input never fails:
// a malformed UTF-8 sequence or a lone surrogate becomes U+FFFD.
#include <string>
#include <string_view>

namespace Lumoba::App {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace Lumoba::App
