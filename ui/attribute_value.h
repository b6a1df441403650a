#pragma once
// Parsers for single attribute values of layout files. Each returns nullopt for
// a value it cannot read, so the caller can report the attribute by name.
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/rect.h"

namespace Lumoba::UI {

[[nodiscard]] std::optional<int> ParseInt(std::string_view text);
// "true"/"false" (also "1"/"0", any case).
[[nodiscard]] std::optional<bool> ParseBool(std::string_view text);
// "l,t,r,b" (missing trailing fields are 0: "5" is 5,0,0,0).
[[nodiscard]] std::optional<Rect> ParseRect(std::string_view text);
// "cx,cy".
[[nodiscard]] std::optional<Size> ParseSize(std::string_view text);
// "#RRGGBB", "#AARRGGBB", "0xRRGGBB", "0xAARRGGBB" (6 digits are opaque). Returns ARGB.
[[nodiscard]] std::optional<std::uint32_t> ParseColour(std::string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace Lumoba::UI
