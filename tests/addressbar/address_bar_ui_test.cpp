// The address bar and its suggestion pop-up on a real display: rows and heights,
// keys that do and do not query, selection, opening, deleting, game rows and
// text from outside shown as plain text.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>

#include "addressbar/address_list_items.h"
#include "addressbar/c_address_drop_down_wnd.h"
#include "addressbar/c_address_edit_ui.h"
#include "addressbar/url_history.h"
#include "platform/json_text.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"
#include "ui/attribute_value.h"
#include "ui/label.h"
#include "ui/list.h"

namespace Lumoba::AddressBar {
namespace {

// A window with nothing but the address bar in a box, as in the toolbar.
class HostWindow : public UI::WindowImplBase {
  public:
    explicit HostWindow(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::string GetWindowClassName() const override { return "AddressHost"; }
    std::filesystem::path GetSkinFolder() const override { return folder_; }
    std::string GetSkinFile() const override { return "host.xml"; }
    UI::Control* CreateControl(std::string_view c) override {
        return UI::EqualsNoCase(c, "AddressEditUI") ? new CAddressEditUI : nullptr;
    }
    void Notify(UI::Notification& n) override {
        if (n.type == UI::NotifyType::kReturn) returned.push_back(n.sender->GetText());
        if (n.type == UI::NotifyType::kTextChanged) ++textChanged;
    }
    std::vector<std::string> returned;
    int textChanged = 0;

  private:
    std::filesystem::path folder_;
};

class AddressBarUiTest : public Testing::TempXdgFolder {
  protected:
    static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

    void SetUp() override {
        Testing::TempXdgFolder::SetUp();
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
        std::ofstream(root_ / "host.xml") << R"(<Window size="700,500">
  <VerticalLayout>
    <HorizontalLayout name="box" height="44" inset="8,8,8,8">
      <AddressEditUI name="editAddress1" height="28"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";
        host_ = std::make_unique<HostWindow>(root_);
        host_->Create(nullptr, "address bar test");
        host_->MoveWindow(50, 50, 700, 500);
        host_->ShowWindow(true);
        Testing::RunUntil([&] { return host_->IsWindowVisible(); });
        bar_ = &host_->RequireControl<CAddressEditUI>("editAddress1");
        bar_->SetHooks({.gamesSearch = [this] { ++gamesSearches_; },
                        .requestGames =
                            [this](std::int32_t number, const std::string& text) {
                                requests_.emplace_back(number, text);
                                return true;
                            }});
        host_->SetFocus(bar_);
        Testing::RunFor(50);
        ASSERT_NE(bar_->DropDown(), nullptr);
        drop_ = bar_->DropDown();
    }

    void TearDown() override {
        host_.reset();
        Testing::TempXdgFolder::TearDown();
    }

    // Typing at the end of the field, as the user does.
    void Type(const std::string& text) {
        GtkEditable* e = GTK_EDITABLE(bar_->GetEntry());
        gint pos = gtk_entry_get_text_length(bar_->GetEntry());
        gtk_editable_set_position(e, pos);
        gtk_editable_insert_text(e, text.c_str(), -1, &pos);
        gtk_editable_set_position(e, pos);
        Testing::RunFor(10);
    }

    void Press(guint keyval, GdkModifierType state = GdkModifierType(0)) {
        GtkWidget* entry = GTK_WIDGET(bar_->GetEntry());
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
        ev->key.send_event = TRUE;
        ev->key.time = GDK_CURRENT_TIME;
        ev->key.keyval = keyval;
        ev->key.state = state;
        GdkDisplay* display = gdk_display_get_default();
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                              &n) &&
            n > 0)
            ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
        gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_widget_event(entry, ev);
        gdk_event_free(ev);
        Testing::RunFor(10);
    }

    std::vector<std::string> ShownUrls() {
        std::vector<std::string> urls;
        UI::List* list = drop_->GetList();
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* row = dynamic_cast<CAddrListItem*>(list->GetItemAt(i));
                row && row->IsVisible())
                urls.push_back(row->GetUrl());
        return urls;
    }

    Json::Value Games(int count) {
        Json::Value reply;
        reply["appNames"] = Json::arrayValue;
        for (int i = 0; i < count; ++i) {
            Json::Value row(Json::arrayValue);
            for (const std::string& v : {std::to_string(100 + i), "游戏" + std::to_string(i),
                                         std::string(), std::string("休闲"), std::string("描述")})
                row.append(v);
            reply["appNames"].append(row);
        }
        return reply;
    }

    std::unique_ptr<HostWindow> host_;
    CAddressEditUI* bar_ = nullptr;
    CAddressDropDownWnd* drop_ = nullptr;
    std::vector<std::pair<std::int32_t, std::string>> requests_;
    int gamesSearches_ = 0;
};

TEST_F(AddressBarUiTest, TypingListsHistoryInRankingOrderAndSizesThePopUp) {
    Type("lumoba");
    EXPECT_TRUE(bar_->IsDropDownShown());
    EXPECT_EQ(ShownUrls(),
              (std::vector<std::string>{"lumoba://id", "lumoba://home", "lumoba://zone",
                                        "lumoba://protocol", "lumoba://settings"}));
    EXPECT_EQ(drop_->ContentHeight(), 5 * 47 + 34);
    Testing::RunFor(100);
    // The area really has that size, with its rows laid out in it.
    EXPECT_EQ(drop_->GetRoot()->GetPos().Height(), 5 * 47 + 34);
    EXPECT_EQ(host_->textChanged, 1);
    // No history match: only the search row.
    Type("zzz");
    EXPECT_TRUE(ShownUrls().empty());
    EXPECT_EQ(drop_->ContentHeight(), 34);
    // The search row names the keyword and the engine.
    auto* search = dynamic_cast<CSearchItem*>(drop_->GetList()->GetItemAt(9));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetKeyword(), "lumobazzz");
    EXPECT_NE(search->GetTarget().find("wd=lumobazzz"), std::string::npos);
    auto* title = dynamic_cast<UI::Label*>(UI::WindowImplBase::FindSubControl(search, "title"));
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->GetText().find("搜索"), std::string::npos);
}

TEST_F(AddressBarUiTest, BackspaceDoesNotQueryTypingDoes) {
    Type("lumoba://i");
    ASSERT_EQ(ShownUrls(), std::vector<std::string>{"lumoba://id"});
    Press(GDK_KEY_BackSpace);
    EXPECT_EQ(bar_->GetText(), "lumoba://");
    EXPECT_EQ(ShownUrls(), std::vector<std::string>{"lumoba://id"});  // unchanged
    Type("x");
    EXPECT_TRUE(ShownUrls().empty());
}

TEST_F(AddressBarUiTest, DownSelectsWithoutQueryingAndEnterOpens) {
    Type("lumoba");
    const auto before = ShownUrls();
    Press(GDK_KEY_Down);
    EXPECT_EQ(bar_->GetText(), "lumoba://id");
    EXPECT_EQ(ShownUrls(), before);  // no new query for the written text
    Press(GDK_KEY_Down);
    EXPECT_EQ(bar_->GetText(), "lumoba://home");
    Press(GDK_KEY_Up);
    EXPECT_EQ(bar_->GetText(), "lumoba://id");
    // Hidden rows are skipped: past the last history row comes the search row.
    for (int i = 0; i < 5; ++i) Press(GDK_KEY_Down);
    EXPECT_EQ(drop_->GetList()->GetCurSel(), 9);
    Press(GDK_KEY_Down);  // no game rows shown: stays
    EXPECT_EQ(drop_->GetList()->GetCurSel(), 9);
    Press(GDK_KEY_Up);
    EXPECT_EQ(bar_->GetText(), "lumoba://settings");
    Press(GDK_KEY_Return);
    EXPECT_EQ(host_->returned, std::vector<std::string>{"lumoba://settings"});
    EXPECT_FALSE(bar_->IsDropDownShown());
}

TEST_F(AddressBarUiTest, DeleteButtonRemovesTheRowAndRequeries) {
    ASSERT_TRUE(bar_->History()->RecordVisit(6, "http://gone.example/a", "Gone A"));
    ASSERT_TRUE(bar_->History()->RecordVisit(7, "http://gone.example/bb", "Gone B"));
    Type("gone");
    ASSERT_EQ(ShownUrls().size(), 2u);
    auto* row = dynamic_cast<CAddrListItem*>(drop_->GetList()->GetItemAt(0));
    UI::Control* button = UI::WindowImplBase::FindSubControl(row, "btnDeleteUrl");
    ASSERT_NE(button, nullptr);
    drop_->SendNotify(button, UI::NotifyType::kClick);
    EXPECT_EQ(ShownUrls(), std::vector<std::string>{"http://gone.example/bb"});
    const auto left = bar_->History()->QueryPlain("gone.example/a");
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->empty());
}

TEST_F(AddressBarUiTest, TitlesFromPagesAreShownAsPlainText) {
    ASSERT_TRUE(bar_->History()->RecordVisit(6, "http://markup.example/", "<b>bold</b> & \xFF"));
    Type("markup");
    auto* row = dynamic_cast<CAddrListItem*>(drop_->GetList()->GetItemAt(0));
    auto* title = dynamic_cast<UI::Label*>(UI::WindowImplBase::FindSubControl(row, "title"));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->IsShowHtml());
    EXPECT_EQ(title->GetText().rfind("<b>bold</b> & ", 0), 0u);
    EXPECT_TRUE(g_utf8_validate(title->GetText().c_str(), -1, nullptr));
}

TEST_F(AddressBarUiTest, GameRowsFollowTheLatestReplyAndOpenTheHomeTab) {
    Type("a");
    EXPECT_TRUE(requests_.empty());  // one character: no lookup
    Type("b");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_.back().second, "ab");
    bar_->OnGameReply(requests_.back().first,
                      *Platform::ParseJson(R"({"appNames": [["", "", "", "", ""]]})"));
    Type("c");
    EXPECT_EQ(requests_.size(), 1u);  // "ab" had no game, so "abc" has none
    // An address with a scheme is never a game's name.
    gtk_entry_set_text(bar_->GetEntry(), "");
    Type("http://xy.example/");
    EXPECT_EQ(requests_.size(), 1u);
    // Another word: three games, 156 pixels.
    gtk_entry_set_text(bar_->GetEntry(), "");
    Type("游戏");
    ASSERT_EQ(requests_.size(), 2u);
    const std::int32_t older = requests_.back().first;
    Type("1");
    ASSERT_EQ(requests_.size(), 3u);
    bar_->OnGameReply(older, Games(3));  // a reply to the older text changes nothing
    EXPECT_EQ(drop_->ShownGameRows(), 0u);
    bar_->OnGameReply(requests_.back().first, Games(3));
    EXPECT_EQ(drop_->ShownGameRows(), 3u);
    EXPECT_EQ(drop_->ContentHeight(), 34 + 156);
    bar_->OnGameReply(requests_.back().first, Games(1));
    EXPECT_EQ(drop_->ContentHeight(), 34 + 52);
    // Selecting a game row writes the games search; clicking it opens home.
    Press(GDK_KEY_Down);
    Press(GDK_KEY_Down);
    EXPECT_EQ(bar_->GetText(), "lumoba://games/s?wd=游戏0");
    EXPECT_EQ(bar_->SelectedGameId(), "100");
    drop_->SendNotify(drop_->GetList()->GetItemAt(10), UI::NotifyType::kItemClick);
    EXPECT_EQ(gamesSearches_, 1);
    EXPECT_EQ(host_->returned, std::vector<std::string>{"lumoba://home"});
}

}  // namespace
}  // namespace Lumoba::AddressBar

namespace Lumoba::AddressBar {
namespace {

// Real pointer input, after the user clicked into the field: a press on a row
// selects it, the release opens it.
TEST_F(AddressBarUiTest, PointerClickOnARowOpensIt) {
    const UI::Rect window = host_->GetWindowRect();
    auto click = [&](int x, int y) {
        return std::system(("xdotool mousemove " + std::to_string(window.left + x) + " " +
                            std::to_string(window.top + y) + " click 1")
                               .c_str());
    };
    ASSERT_EQ(click(200, 20), 0);
    Testing::RunFor(200);
    // Shown, hidden and shown again, as while the user types on.
    Type("lumoba");
    Press(GDK_KEY_Escape);
    EXPECT_FALSE(bar_->IsDropDownShown());
    gtk_entry_set_text(bar_->GetEntry(), "");
    Type("lumoba");
    Testing::RunFor(200);
    ASSERT_TRUE(bar_->IsDropDownShown());
    const UI::Rect r = drop_->GetWindowRect();  // in the host window
    ASSERT_EQ(click(r.left + 100, r.top + 47 + 20), 0);
    EXPECT_TRUE(Testing::RunUntil([&] { return !host_->returned.empty(); }));
    EXPECT_EQ(host_->returned, std::vector<std::string>{"lumoba://home"});
}

}  // namespace
}  // namespace Lumoba::AddressBar

namespace Lumoba::AddressBar {
namespace {

// Typed one character at a time, hidden by Enter and typed again: the area
// follows the rows each time.
TEST_F(AddressBarUiTest, PopUpKeepsTheSizeOfItsRows) {
    for (int round = 0; round < 3; ++round) {
        gtk_entry_set_text(bar_->GetEntry(), "");
        for (char c : std::string("lumoba://")) Type(std::string(1, c));
        Testing::RunFor(50);
        EXPECT_EQ(drop_->GetWindowRect().Height(), 5 * 47 + 34) << round;
        EXPECT_EQ(drop_->GetRoot()->GetPos().Height(), 5 * 47 + 34) << round;
        Press(GDK_KEY_Return);
    }
}

}  // namespace
}  // namespace Lumoba::AddressBar
