// WindowImplBase's skin resources: the skin folder, the layout file and its
// <Window> attributes and fonts, and the image cache.
#include <mutex>

#include "platform/paths.h"
#include "ui/attribute_value.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {
namespace {

// The skin root is shared by all windows, and every read and write of it holds this mutex. Both
// statics are created on first use.
std::mutex& SkinRootMutex() {
    static std::mutex m;
    return m;
}
std::filesystem::path& SkinRootStorage() {
    static std::filesystem::path root;
    return root;
}

}  // namespace

std::filesystem::path WindowImplBase::SkinRoot() {
    std::lock_guard lock(SkinRootMutex());
    // Defaults lazily to a "skin" folder beside the executable. Setting an empty path makes the
    // next call fall back to that default again.
    if (SkinRootStorage().empty()) SkinRootStorage() = Platform::ExecutableFolder() / "skin";
    return SkinRootStorage();
}

void WindowImplBase::SetSkinRoot(std::filesystem::path folder) {
    std::lock_guard lock(SkinRootMutex());
    SkinRootStorage() = std::move(folder);
}

// Returns no control for any name.
Control* WindowImplBase::CreateControl(std::string_view) { return nullptr; }

std::filesystem::path WindowImplBase::LayoutPath() const { return GetSkinFolder() / GetSkinFile(); }

// The message names the window class, the control and the layout path.
void WindowImplBase::ThrowMissingControl(std::string_view name) const {
    throw LayoutError("window \"" + GetWindowClassName() + "\": essential control \"" +
                      std::string(name) + "\" is missing from layout file " +
                      LayoutPath().string());
}

// Attribute keys are matched case-insensitively. Size values must be non-negative and rect values
// must parse, or LayoutError reports the file and line. Unknown keys only log a warning. Each
// <Font> child then registers a font.
void WindowImplBase::LoadWindowAttributes(const LayoutNode& node) {
    const std::string origin = LayoutPath().string();
    auto bad = [&](const std::string& key, const std::string& value) {
        return LayoutError("invalid value \"" + value + "\" of attribute \"" + key + "\" in " +
                           origin + " line " + std::to_string(node.line) + ", <Window>");
    };
    for (const auto& [key, value] : node.attributes) {
        if (EqualsNoCase(key, "size") || EqualsNoCase(key, "mininfo") ||
            EqualsNoCase(key, "roundcorner")) {
            const auto s = ParseSize(value);
            if (!s || s->cx < 0 || s->cy < 0) throw bad(key, value);
            if (EqualsNoCase(key, "size"))
                initialSize_ = *s;
            else if (EqualsNoCase(key, "mininfo"))
                minSize_ = *s;
            else
                roundCorner_ = *s;
        } else if (EqualsNoCase(key, "caption") || EqualsNoCase(key, "sizebox")) {
            const auto r = ParseRect(value);
            if (!r) throw bad(key, value);
            (EqualsNoCase(key, "caption") ? caption_ : sizeBox_) = *r;
        } else {
            g_warning("%s: unknown window attribute \"%s\" ignored", origin.c_str(), key.c_str());
        }
    }
    for (const LayoutNode& child : node.children) {
        if (!EqualsNoCase(child.tag, "Font")) continue;
        const std::string* id = child.Find("id");
        const std::string* face = child.Find("name");
        const std::string* size = child.Find("size");
        const auto idValue = id ? ParseInt(*id) : std::nullopt;
        // A missing size means 12, but a size that is present and not an integer throws.
        const auto sizeValue = size ? ParseInt(*size) : std::optional<int>(12);
        if (!idValue || !sizeValue || *sizeValue <= 0)
            throw LayoutError("font without a valid id and size in " + origin + " line " +
                              std::to_string(child.line));
        // Builds "face [Bold] [Italic] Npx": name Arial with bold true and size 14 gives "Arial
        // Bold 14px".
        std::string desc = face ? *face : std::string("Noto Sans CJK SC");
        const std::string* bold = child.Find("bold");
        const std::string* italic = child.Find("italic");
        if (bold && ParseBool(*bold).value_or(false)) desc += " Bold";
        if (italic && ParseBool(*italic).value_or(false)) desc += " Italic";
        desc += " " + std::to_string(*sizeValue) + "px";
        const std::string* isDefault = child.Find("default");
        // A repeated id replaces the earlier font, and a font becomes the default only when its
        // default attribute parses true.
        AddFont(*idValue, desc, isDefault && ParseBool(*isDefault).value_or(false));
    }
}

// Absolute paths are returned unchanged and relative ones resolve under the skin folder.
// Filesystem errors are absorbed through ec. When nothing matches, the unmatched path is returned
// so the loader reports it.
std::filesystem::path WindowImplBase::ResolveSkinFile(const std::string& file) const {
    std::filesystem::path p(file);
    if (p.is_absolute()) return p;
    const std::filesystem::path full = GetSkinFolder() / p;
    std::error_code ec;
    if (std::filesystem::exists(full, ec)) return full;
    // Layouts name images in any case ("X.PNG" for "X.png").
    const std::string wanted = full.filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(full.parent_path(), ec)) {
        if (EqualsNoCase(entry.path().filename().string(), wanted)) return entry.path();
    }
    return full;
}

// The cache is keyed by the name as written, so "a.png" and "A.PNG" are cached separately. The
// returned pixbuf belongs to the cache and stays valid until RemoveImage is called for that name.
GdkPixbuf* WindowImplBase::GetImage(const std::string& file, ImageFit fit) {
    auto it = images_.find(file);
    if (it != images_.end()) return it->second.get();
    const std::string path = ResolveSkinFile(file).string();
    std::string why;
    GdkPixbuf* pixbuf = LoadImageFile(path, fit, &why).release();
    if (!pixbuf)
        g_warning("window \"%s\": cannot load image %s: %s", GetWindowClassName().c_str(),
                  path.c_str(), why.c_str());
    // A failure is cached too, so it is logged once.
    images_.emplace(file,
                    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>(pixbuf, g_object_unref));
    return pixbuf;
}

void WindowImplBase::RemoveImage(const std::string& file) {
    auto it = images_.find(file);
    if (it == images_.end()) return;
    // Erasing drops the cache's reference, so the next GetImage reloads from disk, and the queued
    // redraw makes controls fetch it again.
    images_.erase(it);
    if (surface_) gtk_widget_queue_draw(surface_);
}

void WindowImplBase::AddFont(int id, std::string description, bool isDefault) {
    // The default is the most recently registered default font.
    if (isDefault) defaultFont_ = description;
    fonts_[id] = Font{std::move(description)};
}

std::string WindowImplBase::GetFontDescription(int id) const {
    auto it = fonts_.find(id);
    // An unknown id falls back to the default description.
    return it == fonts_.end() ? defaultFont_ : it->second.description;
}

}  // namespace Lumoba::UI
