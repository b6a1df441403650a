#include "ui/markup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

namespace Lumoba::UI {
namespace {

enum class TagKind { Colour, Bold, Italic, Underline, Font, LineBreak };

struct Tag {
    TagKind kind = TagKind::Bold;
    bool closing = false;
    std::string argument;  // colour or font id text
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Recognises the body of one tag ("c #666666", "/b", "n"); nullopt for anything
// that is not markup of ours.
std::optional<Tag> ParseTag(std::string_view body) {
    body = Trim(body);
    Tag tag;
    tag.kind = TagKind::Bold;
    if (!body.empty() && body.front() == '/') {
        tag.closing = true;
        body = Trim(body.substr(1));
    }
    if (body.empty()) return std::nullopt;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(body.front())));
    std::string_view rest = body.substr(1);
    if (!rest.empty() && !std::isspace(static_cast<unsigned char>(rest.front())))
        return std::nullopt;
    rest = Trim(rest);
    switch (letter) {
        case 'c':
            tag.kind = TagKind::Colour;
            break;
        case 'b':
            tag.kind = TagKind::Bold;
            break;
        case 'i':
            tag.kind = TagKind::Italic;
            break;
        case 'u':
            tag.kind = TagKind::Underline;
            break;
        case 'f':
            tag.kind = TagKind::Font;
            break;
        case 'n':
            tag.kind = TagKind::LineBreak;
            break;
        default:
            return std::nullopt;
    }
    if (tag.kind == TagKind::Colour || tag.kind == TagKind::Font) {
        if (!tag.closing) tag.argument = std::string(rest);
    } else if (!rest.empty()) {
        return std::nullopt;
    }
    return tag;
}

// "#RRGGBB", "#AARRGGBB", "0xRRGGBB" or "RRGGBB" -> "#RRGGBB"; empty when invalid.
std::string NormaliseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.size() != 6 && text.size() != 8) return {};
    for (char ch : text)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return {};
    if (text.size() == 8) text.remove_prefix(2);  // the alpha byte is not used for text
    return "#" + std::string(text);
}

const char* CloseTagOf(TagKind kind) {
    switch (kind) {
        case TagKind::Bold:
            return "</b>";
        case TagKind::Italic:
            return "</i>";
        case TagKind::Underline:
            return "</u>";
        default:
            return "</span>";
    }
}

}  // namespace

std::string MarkupLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '<') out += "\u2060";
    }
    return out;
}

std::string EscapePangoText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

std::string MarkupToPango(std::string_view markup, const FontResolver& fonts) {
    std::string out;
    std::vector<TagKind> open;
    std::size_t i = 0;
    while (i < markup.size()) {
        const std::size_t lt = markup.find('<', i);
        if (lt == std::string_view::npos) {
            out += EscapePangoText(markup.substr(i));
            break;
        }
        out += EscapePangoText(markup.substr(i, lt - i));
        const std::size_t gt = markup.find('>', lt + 1);
        const std::size_t nextLt = markup.find('<', lt + 1);
        if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
            out += "&lt;";  // a lone "<" is text
            i = lt + 1;
            continue;
        }
        const auto tag = ParseTag(markup.substr(lt + 1, gt - lt - 1));
        if (!tag) {
            out += EscapePangoText(markup.substr(lt, gt - lt + 1));
            i = gt + 1;
            continue;
        }
        i = gt + 1;
        if (tag->kind == TagKind::LineBreak) {
            out += '\n';
            continue;
        }
        if (tag->closing) {
            // Close up to and including the most recent tag of this kind; a
            // closing tag with nothing to close is dropped.
            auto it = std::find(open.rbegin(), open.rend(), tag->kind);
            if (it == open.rend()) continue;
            const std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1;
            while (open.size() > keep) {
                out += CloseTagOf(open.back());
                open.pop_back();
            }
            continue;
        }
        switch (tag->kind) {
            case TagKind::Bold:
                out += "<b>";
                break;
            case TagKind::Italic:
                out += "<i>";
                break;
            case TagKind::Underline:
                out += "<u>";
                break;
            case TagKind::Colour: {
                const std::string colour = NormaliseColour(Trim(tag->argument));
                out += colour.empty() ? "<span>" : "<span foreground=\"" + colour + "\">";
                break;
            }
            case TagKind::Font: {
                std::string desc;
                int id = 0;
                const std::string_view arg = Trim(tag->argument);
                const auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), id);
                if (ec == std::errc() && p == arg.data() + arg.size() && fonts) desc = fonts(id);
                out +=
                    desc.empty() ? "<span>" : "<span font_desc=\"" + EscapePangoText(desc) + "\">";
                break;
            }
            case TagKind::LineBreak:
                break;
        }
        open.push_back(tag->kind);
    }
    while (!open.empty()) {
        out += CloseTagOf(open.back());
        open.pop_back();
    }
    return out;
}

std::string MarkupToPlainText(std::string_view markup) {
    std::string out;
    std::size_t i = 0;
    while (i < markup.size()) {
        const std::size_t lt = markup.find('<', i);
        if (lt == std::string_view::npos) {
            out += markup.substr(i);
            break;
        }
        out += markup.substr(i, lt - i);
        const std::size_t gt = markup.find('>', lt + 1);
        const std::size_t nextLt = markup.find('<', lt + 1);
        if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
            out += '<';
            i = lt + 1;
            continue;
        }
        const auto tag = ParseTag(markup.substr(lt + 1, gt - lt - 1));
        if (!tag)
            out += markup.substr(lt, gt - lt + 1);
        else if (tag->kind == TagKind::LineBreak)
            out += '\n';
        i = gt + 1;
    }
    return out;
}

}  // namespace Lumoba::UI
