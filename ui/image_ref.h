#pragma once
// An image reference of a layout attribute (bkimage, normalimage, ...):
//   "X.png"                                   the whole file, stretched
//   "file='X.png' source='0,0,17,18'"         one cell of the file
//   "file='X.png' corner='5,50,5,5'"          nine-slice: the corners keep their
//                                             size, edges and centre stretch
//   "... dest='0,0,16,16'"                    drawn into this part of the control
//   "... fade='128'"                          drawn with this opacity (0..255)
#include <optional>
#include <string>
#include <string_view>

#include "ui/rect.h"

namespace Lumoba::UI {

struct ImageRef {
    std::string file;
    std::optional<Rect> source;  // cell of the file; whole file when absent
    Rect corner;                 // nine-slice borders, in source pixels
    std::optional<Rect> dest;    // relative to the control's rectangle
    int fade = 255;

    bool IsEmpty() const { return file.empty(); }
    bool operator==(const ImageRef&) const = default;
};

// nullopt for a malformed reference (unknown key, bad rectangle, missing file);
// an empty string gives an empty spec (no image).
[[nodiscard]] std::optional<ImageRef> ParseImageRef(std::string_view text,
                                                    std::string* error = nullptr);

}  // namespace Lumoba::UI
