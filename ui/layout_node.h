#pragma once
// One element of a parsed layout file: its tag, its attributes in file order,
// its child elements and the line it starts on (for error messages).
#include <string>
#include <string_view>
#include <vector>

#include "ui/attribute_list.h"

namespace Lumoba::UI {

struct LayoutNode {
    std::string tag;
    AttributeList attributes;
    std::vector<LayoutNode> children;
    int line = 0;

    // The value of an attribute (case-insensitive name), or nullptr.
    const std::string* Find(std::string_view name) const;
};

// Reads and parses a layout file with GLib's markup parser. Throws LayoutError
// naming the file (and line and column) when the file is missing, is not
// well-formed XML, or does not have exactly one root element.
LayoutNode LoadLayoutFile(const std::string& path);
// The same for text in memory; `origin` names it in messages.
LayoutNode ParseLayoutText(std::string_view text, const std::string& origin);

}  // namespace Lumoba::UI
