/*
 * Splits an attribute string into ordered name/value pairs in one forward pass over a single
 * index. The fail lambda reports the offset that index has reached.
 */
#include "ui/attribute_list.h"

#include <cctype>

namespace Lumoba::UI {

std::optional<AttributeList> ParseAttributeList(std::string_view text, std::string* error) {
    AttributeList out;
    std::size_t i = 0;
    auto fail = [&](const std::string& what) -> std::optional<AttributeList> {
        if (error)
            *error = what + " at offset " + std::to_string(i) + " of \"" + std::string(text) + "\"";
        return std::nullopt;
    };
    auto skipSpace = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    for (;;) {
        skipSpace();
        if (i >= text.size()) break;
        const std::size_t nameStart = i;
        // A name ends at '=', white space or a quote. For a"b" the name is a, and the parse then
        // fails because '=' is missing.
        while (i < text.size() && text[i] != '=' &&
               !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '"' &&
               text[i] != '\'')
            ++i;
        if (i == nameStart) return fail("expected an attribute name");
        std::string name(text.substr(nameStart, i - nameStart));
        skipSpace();
        if (i >= text.size() || text[i] != '=') return fail("expected '=' after \"" + name + "\"");
        ++i;
        skipSpace();
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return fail("expected a quoted value for \"" + name + "\"");
        const char quote = text[i++];
        // There is no escaping. The value runs to the next quote of the same kind, so the other
        // kind can appear inside, as in "file='X.png'".
        const std::size_t end = text.find(quote, i);
        if (end == std::string_view::npos) return fail("unterminated value of \"" + name + "\"");
        // Duplicate names are kept in order. Empty or all-space text gives an empty list.
        out.emplace_back(std::move(name), std::string(text.substr(i, end - i)));
        i = end + 1;
    }
    return out;
}

}  // namespace Lumoba::UI
