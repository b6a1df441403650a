#pragma once
// The inline text markup of the program's messages and labels, turned into Pango
// markup:
//   <c #RRGGBB> ... </c>   text colour (also #AARRGGBB and 0xRRGGBB)
//   <b> ... </b>           bold
//   <i> ... </i>, <u> ... </u>  italic, underline
//   <f N> ... </f>         font N of the window's font table
//   <n>                    line break
// Everything else, including a stray "<" or ">" and tags this markup does not
// know, is shown as literal text. Unclosed tags are closed at the end, closing
// tags without an opening one are dropped, so the result is always well-formed
// Pango markup. Tags nest at most kMaxMarkupDepth deep: deeper ones (and their
// closing tags) are left out. Both conversions take time linear in the length.
#include <functional>
#include <string>
#include <string_view>

namespace Lumoba::UI {

inline constexpr std::size_t kMaxMarkupDepth = 16;

// Returns the Pango font description ("Noto Sans CJK SC Bold 14px") for font id
// N, or an empty string when the id is unknown (the text then keeps its font).
using FontResolver = std::function<std::string(int id)>;

std::string MarkupToPango(std::string_view markup, const FontResolver& fonts = {});

// The visible text of the markup, without any tags (for tool tips and tests).
std::string MarkupToPlainText(std::string_view markup);

// `text` as it reads, for a place inside the markup: every "<" is followed by a
// word joiner (U+2060), which is not seen and keeps it from opening a tag.
std::string MarkupLiteral(std::string_view text);

// Escapes &, <, >, ' and " for Pango markup.
std::string EscapePangoText(std::string_view text);

}  // namespace Lumoba::UI
