// The inline markup of messages and labels (<c #RRGGBB>, <b>, <f N>, <n>, ...),
// which service replies and pages fill with their own text.
#include "ui/markup.h"

#include <pango/pango.h>

#include "fuzz/support/fuzz_support.h"

using namespace Lumoba;

namespace {

// Font ids as a window's font table gives them, one with characters to escape.
std::string Fonts(int id) {
    switch (id) {
        case 1:
            return "Noto Sans CJK SC Bold 14px";
        case 2:
            return "Odd \"<Font>\" & 'Co' 9px";
        default:
            return {};
    }
}

// The text without line ends: Pango's markup reader turns CR LF and a lone CR into
// LF, and so joins or splits line ends that tags separate or not.
std::string WithoutLineEnds(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = Fuzz::AsText(data, size);
    const std::string pango = UI::MarkupToPango(input, Fonts);
    const std::string plain = UI::MarkupToPlainText(input);
    // Pango reads valid UTF-8 up to the first NUL; other text never reaches it.
    if (!Fuzz::IsUtf8(input) || input.find('\0') != std::string_view::npos) return 0;
    g_autoptr(GError) error = nullptr;
    g_autofree char* shown = nullptr;
    const bool parsed = pango_parse_markup(pango.c_str(), -1, 0, nullptr, &shown, nullptr, &error);
    Fuzz::Require(parsed, "the markup becomes well-formed Pango markup");
    Fuzz::Require(WithoutLineEnds(plain) == WithoutLineEnds(shown),
                  "the plain text is the text Pango shows");
    return 0;
}
