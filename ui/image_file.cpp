#include "ui/image_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>
#include <vector>

namespace Lumoba::UI {
namespace {

// The file is handed to the decoder in pieces this long, so a refusal at the
// header stops the reading as well.
constexpr std::size_t kChunkBytes = 64 * 1024;

struct LoadState {
    ImageFit fit;
    bool refused = false;
    int width = 0;
    int height = 0;
};

// Runs once the decoder knows the picture's size and before it has decoded a pixel.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* state = static_cast<LoadState*>(data);
    state->width = width;
    state->height = height;
    if (!ImageSizeAllowed(width, height)) {
        state->refused = true;
        // A size of 0 makes the decoder stop before it allocates the picture.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const ImageFit fit = state->fit;
    if (fit.width <= 0 || fit.height <= 0 || (width <= fit.width && height <= fit.height)) return;
    const double scale =
        std::min(static_cast<double>(fit.width) / width, static_cast<double>(fit.height) / height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                               std::max(1, static_cast<int>(std::lround(height * scale))));
}

void Say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

}  // namespace

bool ImageSizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           std::int64_t{width} * height <= kMaxImagePixels;
}

Platform::GObjectPtr<GdkPixbuf> LoadImageFile(const std::filesystem::path& path, ImageFit fit,
                                              std::string* why) {
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) {
        Say(why, "cannot read the file: " + ec.message());
        return nullptr;
    }
    if (length == 0 || length > kMaxImageFileBytes) {
        Say(why, "file of " + std::to_string(length) + " bytes refused");
        return nullptr;
    }
    // The header alone first: nothing is decoded for a picture that is too large.
    int width = 0, height = 0;
    if (!gdk_pixbuf_get_file_info(path.c_str(), &width, &height)) {
        Say(why, "not a picture");
        return nullptr;
    }
    if (!ImageSizeAllowed(width, height)) {
        Say(why, "picture of " + std::to_string(width) + "x" + std::to_string(height) +
                     " pixels refused");
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Say(why, "cannot open the file");
        return nullptr;
    }
    // The decoder checks the size again: the file may have changed since.
    LoadState state;
    state.fit = fit;
    const Platform::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &state);
    std::vector<char> chunk(kChunkBytes);
    std::uintmax_t total = 0;
    bool ok = true;
    g_autoptr(GError) error = nullptr;
    while (ok && !state.refused && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        total += got;
        if (total > kMaxImageFileBytes) {
            ok = false;
            break;
        }
        ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(chunk.data()),
                                     got, &error) != FALSE;
    }
    // Closing also ends a refused or failed load; its own error then says little.
    g_autoptr(GError) closeError = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader.get(), &closeError) != FALSE;
    if (state.refused) {
        Say(why, "picture of " + std::to_string(state.width) + "x" + std::to_string(state.height) +
                     " pixels refused");
        return nullptr;
    }
    if (!ok || !closed) {
        const GError* reason = error ? error : closeError;
        Say(why, reason ? reason->message : "does not decode");
        return nullptr;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!pixbuf) {
        Say(why, "does not decode");
        return nullptr;
    }
    return Platform::GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

}  // namespace Lumoba::UI
