/*
 * Parses an image-reference attribute into an ImageRef. A text with no '=' is taken as a bare file
 * name; any other text is read as a key='value' list, and each known key is checked and stored in
 * the spec. On failure the parser returns nullopt and, when a buffer is given, writes a message to
 * it.
 */
#include "ui/image_ref.h"

#include "ui/attribute_list.h"
#include "ui/attribute_value.h"

namespace Lumoba::UI {

std::optional<ImageRef> ParseImageRef(std::string_view text, std::string* error) {
    ImageRef spec;
    // Writes the message only when the caller passed a buffer, and returns nullopt so that each
    // check can simply `return fail(...)`.
    auto fail = [&](const std::string& what) -> std::optional<ImageRef> {
        if (error) *error = what;
        return std::nullopt;
    };
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    // Only leading spaces are stripped here, so an empty or all-space text gives a default spec
    // with an empty file (no image) rather than a failure.
    if (trimmed.empty()) return spec;
    // Any '=' at all selects the list form, so a bare name that contains '=' is read as an
    // attribute list.
    if (trimmed.find('=') == std::string_view::npos) {
        spec.file = std::string(trimmed);
        while (!spec.file.empty() && spec.file.back() == ' ') spec.file.pop_back();
        return spec;
    }
    std::string listError;
    const auto list = ParseAttributeList(trimmed, &listError);
    if (!list) return fail("malformed image reference: " + listError);
    // Keys are applied in list order, and each one assigns its field, so a repeated key keeps its
    // last value; "file" and "res" write the same field.
    for (const auto& [key, value] : *list) {
        if (EqualsNoCase(key, "file") || EqualsNoCase(key, "res")) {
            spec.file = value;
        } else if (EqualsNoCase(key, "source")) {
            const auto r = ParseRect(value);
            // A source must have some area. A corner only needs non-negative sides, since each
            // side is a border width. Any dest rectangle is accepted, even an empty one.
            if (!r || r->IsEmpty()) return fail("bad source rectangle '" + value + "'");
            spec.source = *r;
        } else if (EqualsNoCase(key, "corner")) {
            const auto r = ParseRect(value);
            if (!r || r->left < 0 || r->top < 0 || r->right < 0 || r->bottom < 0)
                return fail("bad corner '" + value + "'");
            spec.corner = *r;
        } else if (EqualsNoCase(key, "dest")) {
            const auto r = ParseRect(value);
            if (!r) return fail("bad dest rectangle '" + value + "'");
            spec.dest = *r;
        } else if (EqualsNoCase(key, "fade")) {
            const auto v = ParseInt(value);
            if (!v || *v < 0 || *v > 255) return fail("bad fade '" + value + "'");
            spec.fade = *v;
        } else if (EqualsNoCase(key, "hole") || EqualsNoCase(key, "xtiled") ||
                   EqualsNoCase(key, "ytiled") || EqualsNoCase(key, "mask")) {
            // Accepted for compatibility of skins; drawing always stretches.
        } else {
            return fail("unknown image key '" + key + "'");
        }
    }
    // Checked after the loop, so a list with a source or corner but no file is rejected.
    if (spec.file.empty()) return fail("image reference without a file");
    return spec;
}

}  // namespace Lumoba::UI
