#include "ui/layout_node.h"

#include <glib.h>

#include <memory>

#include "ui/attribute_value.h"
#include "ui/callback_guard.h"
#include "ui/layout_error.h"

namespace Lumoba::UI {
namespace {

struct ParseState {
    std::vector<LayoutNode*> stack;
    LayoutNode document;  // holds the root element as its only child
};

void start_element_cb(GMarkupParseContext* context, const gchar* name, const gchar** names,
                      const gchar** values, gpointer user, GError** error) {
    const bool read = GuardCallback("layout start_element_cb", [&] {
        auto* state = static_cast<ParseState*>(user);
        LayoutNode node;
        node.tag = name;
        int line = 0;
        g_markup_parse_context_get_position(context, &line, nullptr);
        node.line = line;
        for (int i = 0; names[i]; ++i) node.attributes.emplace_back(names[i], values[i]);
        LayoutNode* parent = state->stack.back();
        parent->children.push_back(std::move(node));
        state->stack.push_back(&parent->children.back());
    });
    // The parse stops with an error rather than going on with a tree that
    // misses the element.
    if (!read)
        g_set_error(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT,
                    "element <%s> could not be stored", name);
}

void end_element_cb(GMarkupParseContext*, const gchar*, gpointer user, GError**) {
    static_cast<ParseState*>(user)->stack.pop_back();
}

}  // namespace

const std::string* LayoutNode::Find(std::string_view name) const {
    for (const auto& [key, value] : attributes)
        if (EqualsNoCase(key, name)) return &value;
    return nullptr;
}

LayoutNode ParseLayoutText(std::string_view text, const std::string& origin) {
    // The stack holds pointers into the children vectors. Only the innermost open
    // node gets new children, and a node's own address changes only when its
    // parent gets another child, which happens after the node is closed.
    ParseState state;
    state.stack.push_back(&state.document);
    GMarkupParser parser{};
    parser.start_element = start_element_cb;
    parser.end_element = end_element_cb;
    std::unique_ptr<GMarkupParseContext, decltype(&g_markup_parse_context_free)> context(
        g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &state, nullptr),
        &g_markup_parse_context_free);
    g_autoptr(GError) error = nullptr;
    if (!g_markup_parse_context_parse(context.get(), text.data(), static_cast<gssize>(text.size()),
                                      &error) ||
        !g_markup_parse_context_end_parse(context.get(), &error)) {
        throw LayoutError("malformed layout file " + origin + ": " +
                          (error ? error->message : "parse error"));
    }
    if (state.document.children.size() != 1)
        throw LayoutError("layout file " + origin + " must have exactly one root element");
    return std::move(state.document.children.front());
}

LayoutNode LoadLayoutFile(const std::string& path) {
    g_autofree gchar* contents = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error))
        throw LayoutError("cannot read layout file " + path + ": " + (error ? error->message : ""));
    return ParseLayoutText(std::string_view(contents, length), path);
}

}  // namespace Lumoba::UI
