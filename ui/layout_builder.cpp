/*
 * Turns a parsed layout into controls. BuildFile loads the file, and ControlRoot picks the element
 * to build. Build then makes each control (built-in first, then the factory), applies its
 * attributes and attaches its children, recursing. Every failure throws LayoutError with a Where
 * location. The control being built is held in a unique_ptr, so it is freed when a throw leaves
 * Build.
 */
#include "ui/layout_builder.h"

#include "ui/animation.h"
#include "ui/attribute_value.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/container.h"
#include "ui/edit.h"
#include "ui/horizontal_layout.h"
#include "ui/icon.h"
#include "ui/label.h"
#include "ui/layout_error.h"
#include "ui/list.h"
#include "ui/option.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"
#include "ui/vertical_layout.h"

namespace Lumoba::UI {
namespace {

std::string Where(const LayoutNode& node, const std::string& origin) {
    std::string where = origin + " line " + std::to_string(node.line) + ", <" + node.tag;
    if (const std::string* name = node.Find("name")) where += " name=\"" + *name + "\"";
    return where + ">";
}

// These tags are valid only directly under the top <Window>; ControlRoot skips them there, and
// Build rejects them anywhere else.
bool IsWindowElement(const LayoutNode& node) {
    return EqualsNoCase(node.tag, "Window") || EqualsNoCase(node.tag, "Font") ||
           EqualsNoCase(node.tag, "Default");
}

}  // namespace

// Case-insensitive. CheckBox and Gif are aliases of Option and Animation. The caller owns the
// returned control.
Control* LayoutBuilder::CreateBuiltin(std::string_view c) {
    auto is = [&](std::string_view n) { return EqualsNoCase(c, n); };
    if (is("Control")) return new Control;
    if (is("Container")) return new Container;
    if (is("VerticalLayout")) return new VerticalLayout;
    if (is("HorizontalLayout")) return new HorizontalLayout;
    if (is("TabLayout")) return new TabLayout;
    if (is("Label")) return new Label;
    if (is("Text")) return new Text;
    if (is("Button")) return new Button;
    if (is("Option") || is("CheckBox")) return new Option;
    if (is("Edit")) return new Edit;
    if (is("List")) return new List;
    if (is("ListContainerElement")) return new ListContainerElement;
    if (is("Combo")) return new Combo;
    if (is("Progress")) return new Progress;
    if (is("Animation") || is("Gif")) return new Animation;
    if (is("Icon")) return new Icon;
    return nullptr;
}

std::unique_ptr<Control> LayoutBuilder::Build(const LayoutNode& node, const Factory& factory,
                                              const std::string& origin) {
    if (IsWindowElement(node))
        throw LayoutError("layout file " + origin + ": <" + node.tag +
                          "> is only allowed at the top, " + Where(node, origin));
    // A built-in class always wins, so the factory is asked only for tags no built-in claims and
    // cannot replace one.
    std::unique_ptr<Control> control(CreateBuiltin(node.tag));
    if (!control && factory) control.reset(factory(node.tag));
    if (!control)
        throw LayoutError("unknown control class \"" + node.tag + "\" in " + Where(node, origin));
    // In file order, so a later attribute that touches the same state as an earlier one wins, such
    // as multiline followed by wordbreak.
    for (const auto& [key, value] : node.attributes) {
        const AttributeStatus status = control->SetAttribute(key, value);
        if (status == AttributeStatus::Invalid)
            throw LayoutError("invalid value \"" + value + "\" of attribute \"" + key + "\" in " +
                              Where(node, origin));
        if (status == AttributeStatus::Unknown)
            g_warning("%s: unknown attribute \"%s\" ignored", Where(node, origin).c_str(),
                      key.c_str());
    }
    // Tested before Container. A Combo's children become items: only their "text" is read, and
    // their other attributes and nested elements are not used.
    if (auto* combo = dynamic_cast<Combo*>(control.get())) {
        for (const LayoutNode& child : node.children) {
            const std::string* text = child.Find("text");
            if (!text) throw LayoutError("combo item without a text in " + Where(child, origin));
            combo->AddItem(*text);
        }
        return control;
    }
    auto* container = dynamic_cast<Container*>(control.get());
    // This throw is what keeps the loop below from using a null container: without it, a childless
    // non-container would fall through with an empty loop.
    if (!container && !node.children.empty())
        throw LayoutError("control \"" + node.tag + "\" cannot hold children, " +
                          Where(node, origin));
    // Each child is built recursively before it is added. A failure deep in the tree propagates
    // up, and the partly built parent is freed with it.
    for (const LayoutNode& child : node.children) container->Add(Build(child, factory, origin));
    return control;
}

const LayoutNode& LayoutBuilder::ControlRoot(const LayoutNode& root, const std::string& origin) {
    if (!EqualsNoCase(root.tag, "Window")) return root;
    const LayoutNode* found = nullptr;
    for (const LayoutNode& child : root.children) {
        // Font and Default children are skipped. A second control child throws at once, and no
        // control child throws after the loop.
        if (EqualsNoCase(child.tag, "Font") || EqualsNoCase(child.tag, "Default")) continue;
        if (found)
            throw LayoutError("layout file " + origin +
                              ": <Window> must hold exactly one root control");
        found = &child;
    }
    if (!found) throw LayoutError("layout file " + origin + ": <Window> holds no control");
    return *found;
}

std::unique_ptr<Control> LayoutBuilder::BuildFile(const std::string& path, const Factory& factory) {
    // ControlRoot returns a reference into `root`, which lives until BuildFile returns, so it
    // outlasts Build's use of it.
    const LayoutNode root = LoadLayoutFile(path);
    return Build(ControlRoot(root, path), factory, path);
}

}  // namespace Lumoba::UI
