#pragma once
// The rows of the address bar's suggestion pop-up, made from their layout files
// by the pop-up's control factory:
//   AddressListItem  a history row: "icon" (the page's icon), "title", "url" and
//                    "layout", the container of the delete button, shown while
//                    the pointer is over the row;
//   SearchItem       the web-search row: "title" shows the keyword and the
//                    engine's name; its target is the engine's query address;
//   GameItem         a game of the service: "img", "title" (name and second text
//                    in colour markup), "desc" (description, also the tool tip);
//                    its target is the games search for the name.
// Texts from history rows and from the service are shown as plain text (made
// valid UTF-8 first); the game title's markup carries only the row's own tags.
#include <string>

#include "addressbar/game_lookup.h"
#include "addressbar/url.h"
#include "ui/list.h"

namespace Lumoba::AddressBar {

class CAddrListItem : public UI::ListContainerElement {
  public:
    std::string_view GetClass() const override { return "AddressListItem"; }
    void* GetInterface(std::string_view name) override;
    void DoEvent(UI::UIEvent& event) override;

    void SetEntry(const Url& row, const std::string& iconFile);
    const std::string& GetUrl() const { return url_; }
    const std::string& GetTitle() const { return title_; }

  private:
    void ShowDeleteButton(bool show);
    std::string url_;
    std::string title_;
};

class CSearchItem : public UI::ListContainerElement {
  public:
    std::string_view GetClass() const override { return "SearchItem"; }
    void* GetInterface(std::string_view name) override;

    // `engineName`: the search engine's display name; `searchQuery` its query
    // address, ending with the query key.
    void SetKeyword(const std::string& keyword, const std::string& engineName,
                    const std::string& searchQuery);
    const std::string& GetKeyword() const { return keyword_; }
    const std::string& GetTarget() const { return target_; }

  private:
    std::string keyword_;
    std::string target_;
};

class CGameItem : public UI::ListContainerElement {
  public:
    std::string_view GetClass() const override { return "GameItem"; }
    void* GetInterface(std::string_view name) override;
    void DoInit() override;

    void SetGame(const GameSuggestion& game, const std::string& iconFile);
    // Shows the icon file again (after its download finished).
    void RefreshIcon();
    const std::string& GetGameId() const { return id_; }
    const std::string& GetGameName() const { return name_; }
    const std::string& GetIconFile() const { return iconFile_; }
    std::string GetTarget() const;

  private:
    std::string id_;
    std::string name_;
    std::string iconFile_;
};

// Text from outside (a page title, a service reply) as a label shows it: valid
// UTF-8, one line.
std::string PlainLabelText(std::string_view text);

}  // namespace Lumoba::AddressBar
