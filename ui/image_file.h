#pragma once
// Reads a picture file with bounds checked before any pixel is decoded: the
// picture's size comes from its header, and a picture too large (or a file too
// long) is refused without decoding it. Pictures that come from outside the
// program (avatars, page and game icons) are decoded at the size they are shown.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/gobject_ptr.h"

namespace Lumoba::UI {

// Largest picture decoded: at most this many pixels on a side...
inline constexpr int kMaxImageSide = 4096;
// ...and at most this many pixels in all (16 MB once decoded).
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{2048} * 2048;
// Longest picture file read.
inline constexpr std::uintmax_t kMaxImageFileBytes = 8u << 20;

struct ImageFit {
    // A picture larger than this box is decoded scaled down into it, keeping its
    // proportions; 0 (either) decodes at the picture's own size.
    int width = 0;
    int height = 0;
};

// The decoded picture, or nullptr with `why` (when given) saying what was refused:
// a missing or too long file, a header giving a size over the limits, or data that
// does not decode.
Platform::GObjectPtr<GdkPixbuf> LoadImageFile(const std::filesystem::path& path, ImageFit fit = {},
                                              std::string* why = nullptr);

// True when a picture of `width` x `height` stays within the limits above.
bool ImageSizeAllowed(int width, int height);

}  // namespace Lumoba::UI
