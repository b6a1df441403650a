#pragma once
// Builds a control tree from a parsed layout.
//
// Element names are control classes, compared case-insensitively: Control,
// Container, VerticalLayout, HorizontalLayout, TabLayout, Label, Text, Button,
// Option (CheckBox), Edit, List, ListContainerElement, Combo, Progress,
// Animation (Gif), Icon. Any other class is asked of the factory; when the
// factory has none either, building fails. Attributes are applied in file
// order; an attribute with a value that cannot be read fails the build, an
// unknown attribute is logged and skipped. Children of a Combo are its items.
// Failures throw LayoutError naming the file, the line and the element.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/control.h"
#include "ui/layout_node.h"

namespace Lumoba::UI {

class LayoutBuilder {
  public:
    // Makes a control for a class the layer does not know, or returns nullptr.
    using Factory = std::function<Control*(std::string_view className)>;

    // Builds the control of `node` and its children. `origin` names the file.
    static std::unique_ptr<Control> Build(const LayoutNode& node, const Factory& factory,
                                          const std::string& origin);
    // Builds the control tree of a layout file; a root <Window> element yields
    // its single control child.
    static std::unique_ptr<Control> BuildFile(const std::string& path, const Factory& factory);
    // The built-in control for a class name, or nullptr.
    static Control* CreateBuiltin(std::string_view className);
    // The control element of a layout root (the root itself unless it is a
    // <Window>, whose one control child is returned). Throws LayoutError.
    static const LayoutNode& ControlRoot(const LayoutNode& root, const std::string& origin);
};

}  // namespace Lumoba::UI
