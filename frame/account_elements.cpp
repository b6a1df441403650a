#include "frame/account_elements.h"

#include <glib.h>

#include "ui/icon.h"
#include "ui/layout_error.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {

namespace {

constexpr std::array<const char*, 4> kClassNames = {"AccountGroupElement", "AccountElement",
                                                    "FavoritesGroupElement", "FavoritesElement"};
constexpr std::array<const char*, 4> kLayoutFiles = {
    "ui_account_folder_account_group.xml", "ui_account_folder_account.xml",
    "ui_account_folder_favorites_group.xml", "ui_account_folder_favorites.xml"};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string_view CFolderElement::GetClass() const {
    return kClassNames[static_cast<std::size_t>(kind_)];
}

void* CFolderElement::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "updateData") || EqualsNoCase(name, GetClass())) return this;
    return ListContainerElement::GetInterface(name);
}

UI::Control* CFolderElement::Sub(std::string_view name) {
    return UI::WindowImplBase::FindSubControl(this, name);
}

void CFolderElement::UpdateData(const Json::Value& record, const std::string& iconFile) {
    const Json::Value& title = record.isObject() ? record["title"] : Json::Value::nullSingleton();
    if (auto* label = Sub("title")) label->SetText(title.isString() ? title.asString() : "");
    if (IsGroup()) return;
    if (kind_ == FolderElementKind::Account) {
        if (auto* label = Sub("userName")) {
            const Json::Value& user =
                record.isObject() ? record["userName"] : Json::Value::nullSingleton();
            label->SetText(user.isString() ? user.asString() : "");
        }
    }
    if (auto* icon = dynamic_cast<UI::Icon*>(Sub("icon"))) {
        if (icon->GetIconFile() != iconFile) icon->SetIconFile(iconFile);
    }
}

void CFolderElement::SetExpanded(bool expanded) {
    if (!IsGroup() || expanded_ == expanded) return;
    expanded_ = expanded;
    if (auto* icon = dynamic_cast<UI::Icon*>(Sub("icon")))
        icon->SetIconFile(expanded ? kGroupExpandedImage : kGroupCollapsedImage);
}

UI::Control* AccountsBuilderCallBack(std::string_view className) {
    if (EqualsNoCase(className, kClassNames[0])) return new CAccountGroupElement;
    if (EqualsNoCase(className, kClassNames[1])) return new CAccountElement;
    if (EqualsNoCase(className, kClassNames[2])) return new CFavoritesGroupElement;
    if (EqualsNoCase(className, kClassNames[3])) return new CFavoritesElement;
    return nullptr;
}

const char* ElementLayoutFile(FolderElementKind kind) {
    return kLayoutFiles[static_cast<std::size_t>(kind)];
}

AccountElementBuilder::AccountElementBuilder(std::filesystem::path skinFolder)
    : skinFolder_(std::move(skinFolder)) {}

std::unique_ptr<CFolderElement> AccountElementBuilder::Make(FolderElementKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    const std::string path = (skinFolder_ / kLayoutFiles[index]).string();
    if (!layouts_[index]) layouts_[index] = UI::LoadLayoutFile(path);
    const UI::LayoutNode& root = UI::LayoutBuilder::ControlRoot(*layouts_[index], path);
    std::unique_ptr<UI::Control> built =
        UI::LayoutBuilder::Build(root, AccountsBuilderCallBack, path);
    auto* element = dynamic_cast<CFolderElement*>(built.get());
    if (!element || element->Kind() != kind)
        throw UI::LayoutError(path + ": the root element is not " + kClassNames[index]);
    built.release();
    return std::unique_ptr<CFolderElement>(element);
}

std::string SiteIconFile(const std::filesystem::path& iconFolder, std::string_view url) {
    if (url.empty() || iconFolder.empty()) return {};
    // The same root icon address the page icon step asks for when a page names
    // no icon of its own.
    std::string uri(url);
    if (uri.find("://") == std::string::npos) uri = "http://" + uri;
    g_autoptr(GUri) parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return {};
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    if (!scheme || !host || !*host ||
        (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0))
        return {};
    g_autoptr(GUri) root = g_uri_build(G_URI_FLAGS_NONE, scheme, nullptr, host,
                                       g_uri_get_port(parsed), "/favicon.ico", nullptr, nullptr);
    g_autofree char* address = g_uri_to_string(root);
    g_autofree char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA1, address, -1);
    const std::filesystem::path file = iconFolder / (std::string(digest) + ".ico");
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file.string() : std::string();
}

CFolderElement* OwningFolderElement(UI::Control* control) {
    for (UI::Control* at = control; at; at = at->GetParent())
        if (auto* element = dynamic_cast<CFolderElement*>(at)) return element;
    return nullptr;
}

}  // namespace Lumoba::Frame
