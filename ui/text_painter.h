#pragma once
// Draws and measures control texts with Pango: plain or with the inline markup
// (markup.h), on one line (optionally ending in an ellipsis) or wrapped.
#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>

#include "platform/gobject_ptr.h"
#include "ui/rect.h"
#include "ui/vertical_layout.h"

namespace Lumoba::UI {

class WindowImplBase;

struct TextStyle {
    int font = -1;
    std::uint32_t colour = 0xFF333333;
    bool markup = false;
    bool endEllipsis = false;
    bool wrap = false;
    Align align = Align::Start;
    Align valign = Align::Center;
};

void PaintString(cairo_t* cr, const WindowImplBase* window, const Rect& rect,
                 const std::string& text, const TextStyle& style);
// The size the text needs; `maxWidth` > 0 wraps (when style.wrap) at that width.
Size MeasureString(const WindowImplBase* window, const std::string& text, const TextStyle& style,
                   int maxWidth = 0);
// A text drawn many times: laid out once, and again only when the text, its
// style, its fonts or the width it is laid out in change.
class CachedTextLayout {
  public:
    void Paint(cairo_t* cr, const WindowImplBase* window, const Rect& rect, const std::string& text,
               const TextStyle& style);
    void Clear();

  private:
    struct Key {
        const WindowImplBase* window = nullptr;
        std::string text;
        std::string font;
        bool markup = false, endEllipsis = false, wrap = false;
        Align align = Align::Start;
        int width = 0;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    Platform::GObjectPtr<PangoLayout> layout_;
};

// Text layouts made since the program started (each costs time in proportion to
// its text), for tests and benchmarks.
std::uint64_t TextLayoutsMade();

// The characters the text shows once laid out (markup resolved), as Pango holds them.
std::string DrawnString(const WindowImplBase* window, const std::string& text,
                        const TextStyle& style);

}  // namespace Lumoba::UI
