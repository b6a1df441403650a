#include "ui/markup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

namespace Lumoba::UI {
namespace {

enum class TagKind { Colour, Bold, Italic, Underline, Font, LineBreak };
constexpr std::size_t kTagKinds = 6;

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

// One piece of the markup: text to show as it is, or one of our tags.
struct MarkupPiece {
    std::string_view text;  // the text (a lone "<" or a tag we do not know included)
    std::optional<Tag> tag;
};

// Cuts the markup into pieces in one pass, in time linear in its length: a "<"
// starts a tag when a ">" follows before the next "<"; anything else is text.
class MarkupScanner {
  public:
    explicit MarkupScanner(std::string_view markup) : markup_(markup) {}

    bool Next(MarkupPiece& piece) {
        piece.tag.reset();
        if (pos_ >= markup_.size()) return false;
        const std::size_t lt = markup_.find('<', pos_);
        if (lt != pos_) {
            const std::size_t end = lt == std::string_view::npos ? markup_.size() : lt;
            piece.text = markup_.substr(pos_, end - pos_);
            pos_ = end;
            return true;
        }
        // The first ">" after this "<", found again only once the scan has passed
        // it, so text without any ">" is not searched over and over.
        if (gt_ != std::string_view::npos && gt_ <= lt) gt_ = markup_.find('>', lt + 1);
        const bool closed =
            gt_ != std::string_view::npos &&
            markup_.substr(lt + 1, gt_ - lt - 1).find('<') == std::string_view::npos;
        if (!closed) {
            piece.text = markup_.substr(lt, 1);  // a lone "<" is text
            pos_ = lt + 1;
            return true;
        }
        piece.text = markup_.substr(lt, gt_ - lt + 1);
        piece.tag = ParseTag(markup_.substr(lt + 1, gt_ - lt - 1));
        pos_ = gt_ + 1;
        return true;
    }

  private:
    std::string_view markup_;
    std::size_t pos_ = 0;
    std::size_t gt_ = 0;  // npos once there is no ">" left
};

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
    out.reserve(markup.size() + markup.size() / 4);
    std::vector<TagKind> open;
    // Opening tags past the depth limit, by kind: they are left out, and so are
    // the closing tags that match them.
    std::array<std::size_t, kTagKinds> dropped{};
    MarkupScanner scanner(markup);
    MarkupPiece piece;
    while (scanner.Next(piece)) {
        if (!piece.tag) {
            out += EscapePangoText(piece.text);
            continue;
        }
        const Tag& tag = *piece.tag;
        if (tag.kind == TagKind::LineBreak) {
            out += '\n';
            continue;
        }
        std::size_t& droppedOfKind = dropped[static_cast<std::size_t>(tag.kind)];
        if (tag.closing) {
            if (droppedOfKind > 0) {
                --droppedOfKind;
                continue;
            }
            // Close up to and including the most recent tag of this kind; a
            // closing tag with nothing to close is dropped.
            auto it = std::find(open.rbegin(), open.rend(), tag.kind);
            if (it == open.rend()) continue;
            const std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1;
            while (open.size() > keep) {
                out += CloseTagOf(open.back());
                open.pop_back();
            }
            continue;
        }
        if (open.size() >= kMaxMarkupDepth) {
            ++droppedOfKind;
            continue;
        }
        switch (tag.kind) {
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
                const std::string colour = NormaliseColour(Trim(tag.argument));
                out += colour.empty() ? "<span>" : "<span foreground=\"" + colour + "\">";
                break;
            }
            case TagKind::Font: {
                std::string desc;
                int id = 0;
                const std::string_view arg = Trim(tag.argument);
                const auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), id);
                if (ec == std::errc() && p == arg.data() + arg.size() && fonts) desc = fonts(id);
                out +=
                    desc.empty() ? "<span>" : "<span font_desc=\"" + EscapePangoText(desc) + "\">";
                break;
            }
            case TagKind::LineBreak:
                break;
        }
        open.push_back(tag.kind);
    }
    while (!open.empty()) {
        out += CloseTagOf(open.back());
        open.pop_back();
    }
    return out;
}

std::string MarkupToPlainText(std::string_view markup) {
    std::string out;
    MarkupScanner scanner(markup);
    MarkupPiece piece;
    while (scanner.Next(piece)) {
        if (!piece.tag)
            out += piece.text;
        else if (piece.tag->kind == TagKind::LineBreak)
            out += '\n';
    }
    return out;
}

}  // namespace Lumoba::UI
