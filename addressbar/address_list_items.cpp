/*
 * Builds the three kinds of suggestion rows and fills their named sub-controls with outside text,
 * always passed through PlainLabelText first. Each row keeps the values it was last filled from
 * (address and title, keyword and target, game id, name and icon file), and the pop-up reads a
 * row's target back from these. History and search rows show their labels as plain text. Only the
 * game title turns markup on, and its service text goes through MarkupSafe first. The pop-up's
 * SetEntry, SetKeyword and SetGame calls may fill the same row again and again.
 */
#include "addressbar/address_list_items.h"

#include <glib.h>

#include "ui/attribute_value.h"
#include "ui/icon.h"
#include "ui/label.h"
#include "ui/window_impl_base.h"

namespace Lumoba::AddressBar {

namespace {

constexpr std::string_view kGamesSearchPrefix = "lumoba://games/s?wd=";
constexpr std::size_t kMaxShownBytes = 2048;

// Null when the row's layout has no control of that name, so every caller checks the result.
UI::Control* Sub(UI::Control* row, std::string_view name) {
    return UI::WindowImplBase::FindSubControl(row, name);
}

// With markup off, a title such as "<b>x" shows its angle brackets instead of being read as a tag.
void SetLabel(UI::Control* row, std::string_view name, const std::string& text) {
    if (auto* label = dynamic_cast<UI::Label*>(Sub(row, name))) {
        label->SetShowHtml(false);
        label->SetText(text);
    }
}

// The game title's markup: service text may hold "<" and ">", which would open
// tags of its own; they are shown as their full-width forms instead.
std::string MarkupSafe(std::string_view text) {
    std::string out;
    // A walk by bytes is enough here: '<' and '>' are single bytes and never occur inside a
    // multi-byte UTF-8 sequence.
    for (char c : PlainLabelText(text)) {
        if (c == '<')
            out += "＜";
        else if (c == '>')
            out += "＞";
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace

std::string PlainLabelText(std::string_view text) {
    // For example, a 3000-byte reply is cut to its first 2048 bytes. A character split by the cut
    // is then replaced by g_utf8_make_valid rather than left as broken UTF-8.
    if (text.size() > kMaxShownBytes) text = text.substr(0, kMaxShownBytes);
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out = valid;
    // Line breaks and tabs become spaces so the label stays on one line.
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return out;
}

void* CAddrListItem::GetInterface(std::string_view name) {
    if (UI::EqualsNoCase(name, "AddressListItem")) return this;
    return UI::ListContainerElement::GetInterface(name);
}

void CAddrListItem::SetEntry(const Url& row, const std::string& iconFile) {
    url_ = row.url;
    title_ = row.title;
    if (auto* icon = dynamic_cast<UI::Icon*>(Sub(this, "icon"))) icon->SetIconFile(iconFile);
    // An untitled page shows its address in both labels.
    SetLabel(this, "title", PlainLabelText(row.title.empty() ? row.url : row.title));
    SetLabel(this, "url", PlainLabelText(row.url));
    SetToolTip(PlainLabelText(row.url));
    // A refilled row starts with its delete button hidden. DoEvent shows the button again on the
    // next pointer entry.
    ShowDeleteButton(false);
}

void CAddrListItem::ShowDeleteButton(bool show) {
    if (UI::Control* layout = Sub(this, "layout")) layout->SetVisible(show);
}

void CAddrListItem::DoEvent(UI::UIEvent& event) {
    if (event.type == UI::UIEventType::MouseEnter) ShowDeleteButton(true);
    // Moving onto the delete button leaves the row for the button, not the row's
    // rectangle.
    if (event.type == UI::UIEventType::MouseLeave && !GetPos().Contains(event.pt))
        ShowDeleteButton(false);
    UI::ListContainerElement::DoEvent(event);
}

void* CSearchItem::GetInterface(std::string_view name) {
    if (UI::EqualsNoCase(name, "SearchItem")) return this;
    return UI::ListContainerElement::GetInterface(name);
}

void CSearchItem::SetKeyword(const std::string& keyword, const std::string& engineName,
                             const std::string& searchTarget) {
    keyword_ = keyword;
    target_ = searchTarget;
    SetLabel(this, "title", PlainLabelText(keyword) + "  " + PlainLabelText(engineName) + "搜索");
}

void* CGameItem::GetInterface(std::string_view name) {
    if (UI::EqualsNoCase(name, "GameItem")) return this;
    return UI::ListContainerElement::GetInterface(name);
}

void CGameItem::DoInit() {
    UI::ListContainerElement::DoInit();
    // A row without any of its parts is of no use.
    if (!Sub(this, "img") && !Sub(this, "title") && !Sub(this, "desc")) SetVisible(false);
}

void CGameItem::SetGame(const GameSuggestion& game, const std::string& iconFile) {
    id_ = game.id;
    name_ = game.name;
    iconFile_ = iconFile;
    if (auto* title = dynamic_cast<UI::Label*>(Sub(this, "title"))) {
        title->SetShowHtml(true);
        // Only the fixed font and colour tags come from here. The name and the second text are
        // escaped by MarkupSafe.
        title->SetText("<f 1><c #333333>" + MarkupSafe(game.name) + "</c><c #666666>(" +
                       MarkupSafe(game.secondText) + ")</c></f>");
    }
    if (UI::Control* desc = Sub(this, "desc")) {
        SetLabel(this, "desc", PlainLabelText(game.description));
        desc->SetToolTip(PlainLabelText(game.description));
    }
    RefreshIcon();
}

void CGameItem::RefreshIcon() {
    auto* img = dynamic_cast<UI::Icon*>(Sub(this, "img"));
    if (!img) return;
    // Removing the manager's cached image for this path makes the next draw load the file again,
    // so a freshly downloaded icon replaces the old picture.
    if (GetManager() && !iconFile_.empty()) GetManager()->RemoveImage(iconFile_);
    std::error_code ec;
    // A missing file (download not finished or failed) clears the image. The error_code overload
    // keeps is_regular_file from throwing.
    img->SetIconFile(!iconFile_.empty() && std::filesystem::is_regular_file(iconFile_, ec)
                         ? iconFile_
                         : std::string());
    img->Invalidate();
}

// The name is appended as it stands.
std::string CGameItem::GetTarget() const { return std::string(kGamesSearchPrefix) + name_; }

}  // namespace Lumoba::AddressBar
