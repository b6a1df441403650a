/*
 * Folds case with GLib for both lists; SearchKey also trims spaces and tabs from both ends, so "
 * Foo " gives "foo" and an all-blank entry gives an empty key.
 */
#include "frame/folder_search.h"

#include <glib.h>

namespace Lumoba::Frame {

std::string CaseFold(std::string_view text) {
    g_autofree char* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    return folded ? std::string(folded) : std::string();
}

std::string SearchKey(std::string_view typed) {
    const std::string folded = CaseFold(typed);
    const auto first = folded.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return folded.substr(first, folded.find_last_not_of(" \t") - first + 1);
}

}  // namespace Lumoba::Frame
