// The address bar and its suggestion pop-up on a real display: rows and heights,
// keys that do and do not query, selection, opening, deleting, game rows and
// text from outside shown as plain text.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <functional>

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
#include "ui/text_painter.h"

namespace Lumoba::AddressBar {
namespace {

// A window with nothing but the address bar in a box, as in the toolbar.
class HostWindow : public UI::WindowImplBase {
  public:
    // folder_ is the folder the skin file host.xml is read from.
    explicit HostWindow(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::string GetWindowClassName() const override { return "AddressHost"; }
    std::filesystem::path GetSkinFolder() const override { return folder_; }
    std::string GetSkinFile() const override { return "host.xml"; }
    // The skin's AddressEditUI tag matches in any case; any other name gets nullptr here.
    UI::Control* CreateControl(std::string_view c) override {
        return UI::EqualsNoCase(c, "AddressEditUI") ? new CAddressEditUI : nullptr;
    }
    // Return notifications record the text being opened, and each text change is counted, so tests
    // can check both.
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
    // GTK is set up once for the whole suite, before any window is created.
    static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

    void SetUp() override {
        Testing::TempXdgFolder::SetUp();
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
        // The host layout goes into the temporary folder. The 8-pixel inset puts the field at y 8
        // to 36, and the "other" button is a second control to move the focus to.
        std::ofstream(root_ / "host.xml") << R"(<Window size="700,500">
  <VerticalLayout>
    <HorizontalLayout name="box" height="44" inset="8,8,8,8">
      <AddressEditUI name="editAddress1" height="28"/>
    </HorizontalLayout>
    <Button name="other" height="20" text="other"/>
  </VerticalLayout>
</Window>)";
        host_ = std::make_unique<HostWindow>(root_);
        host_->Create(nullptr, "address bar test");
        host_->MoveWindow(50, 50, 700, 500);
        host_->ShowWindow(true);
        // Controls are looked up only after the window is actually shown.
        Testing::RunUntil([&] { return host_->IsWindowVisible(); });
        bar_ = &host_->RequireControl<CAddressEditUI>("editAddress1");
        // The hooks stand in for the game lookup: they count games searches and record each
        // request's number and text, always reporting that it was sent.
        bar_->SetHooks({.gamesSearch = [this] { ++gamesSearches_; },
                        .requestGames =
                            [this](std::int32_t number, const std::string& text) {
                                requests_.emplace_back(number, text);
                                return true;
                            }});
        // After focusing, the event loop runs briefly; the drop-down must exist by then.
        host_->SetFocus(bar_);
        Testing::RunFor(50);
        ASSERT_NE(bar_->DropDown(), nullptr);
        drop_ = bar_->DropDown();
    }

    void TearDown() override {
        // The window is destroyed before the base fixture removes the folders it reads from.
        host_.reset();
        Testing::TempXdgFolder::TearDown();
    }

    // Typing at the end of the field, as the user does.
    void Type(const std::string& text) {
        GtkEditable* e = GTK_EDITABLE(bar_->GetEntry());
        // The text goes in at the end of the field. insert_text moves pos past what it inserted,
        // and the caret is then put there.
        gint pos = gtk_entry_get_text_length(bar_->GetEntry());
        gtk_editable_set_position(e, pos);
        gtk_editable_insert_text(e, text.c_str(), -1, &pos);
        gtk_editable_set_position(e, pos);
        Testing::RunFor(10);
    }

    // Sends a key press straight to the entry, as if the user had pressed it.
    void Press(guint keyval, GdkModifierType state = GdkModifierType(0)) {
        GtkWidget* entry = GTK_WIDGET(bar_->GetEntry());
        GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
        // The window gets an extra reference because gdk_event_free releases the one the event
        // holds.
        ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
        ev->key.send_event = TRUE;
        ev->key.time = GDK_CURRENT_TIME;
        ev->key.keyval = keyval;
        ev->key.state = state;
        GdkDisplay* display = gdk_display_get_default();
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        // The hardware keycode comes from the keymap, so the event looks like a real key of the
        // current layout. If no key produces keyval, the field stays unset.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                              &n) &&
            n > 0)
            ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
        // The keyboard of the default seat is attached as the event's device.
        gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_widget_event(entry, ev);
        gdk_event_free(ev);
        Testing::RunFor(10);
    }

    // Only visible history rows are listed; the search row and any other row that is not a
    // CAddrListItem are left out.
    std::vector<std::string> ShownUrls() {
        std::vector<std::string> urls;
        UI::List* list = drop_->GetList();
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* row = dynamic_cast<CAddrListItem*>(list->GetItemAt(i));
                row && row->IsVisible())
                urls.push_back(row->GetUrl());
        return urls;
    }

    // Each reply row holds five strings: id 100+i first, then the name with i appended. The game
    // test below relies on that order when it expects id "100" and name index 0.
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
    // Five matches in ranking order; 5 rows of 47 pixels plus 34 for the search row give 269.
    EXPECT_EQ(ShownUrls(),
              (std::vector<std::string>{"lumoba://id", "lumoba://home", "lumoba://zone",
                                        "lumoba://protocol", "lumoba://settings"}));
    EXPECT_EQ(drop_->ContentHeight(), 5 * 47 + 34);
    Testing::RunFor(100);
    // The area really has that size, with its rows laid out in it.
    EXPECT_EQ(drop_->GetRoot()->GetPos().Height(), 5 * 47 + 34);
    // One insert of six characters gives one text-change notification.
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
    // Return reports the selected address to the host and closes the pop-up.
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
    // Clicking the delete button of row 0 (Gone A) removes it from the history, and the list is
    // queried again.
    drop_->SendNotify(button, UI::NotifyType::kClick);
    EXPECT_EQ(ShownUrls(), std::vector<std::string>{"http://gone.example/bb"});
    const auto left = bar_->History()->QueryPlain("gone.example/a");
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->empty());
}

TEST_F(AddressBarUiTest, TitlesFromPagesAreShownAsPlainText) {
    // The title holds markup, an ampersand and an invalid byte.
    ASSERT_TRUE(bar_->History()->RecordVisit(6, "http://markup.example/", "<b>bold</b> & \xFF"));
    Type("markup");
    auto* row = dynamic_cast<CAddrListItem*>(drop_->GetList()->GetItemAt(0));
    auto* title = dynamic_cast<UI::Label*>(UI::WindowImplBase::FindSubControl(row, "title"));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->IsShowHtml());
    // The markup comes through as literal text, and the whole title still validates as UTF-8.
    EXPECT_EQ(title->GetText().rfind("<b>bold</b> & ", 0), 0u);
    EXPECT_TRUE(g_utf8_validate(title->GetText().c_str(), -1, nullptr));
}

TEST_F(AddressBarUiTest, GameRowsFollowTheLatestReplyAndOpenTheHomeTab) {
    Type("a");
    EXPECT_TRUE(requests_.empty());  // one character: no lookup
    Type("b");
    // The second character brings the first lookup for "ab".
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_.back().second, "ab");
    // A reply with one empty row counts as no game for "ab".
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
    // The request number of "游戏" is kept so its reply can be delivered late.
    const std::int32_t older = requests_.back().first;
    Type("1");
    ASSERT_EQ(requests_.size(), 3u);
    // Only a reply carrying the newest request's number is applied.
    bar_->OnGameReply(older, Games(3));  // a reply to the older text changes nothing
    EXPECT_EQ(drop_->ShownGameRows(), 0u);
    bar_->OnGameReply(requests_.back().first, Games(3));
    EXPECT_EQ(drop_->ShownGameRows(), 3u);
    // Three game rows of 52 pixels give 156, plus the search row's 34.
    EXPECT_EQ(drop_->ContentHeight(), 34 + 156);
    bar_->OnGameReply(requests_.back().first, Games(1));
    // A later reply replaces the rows: one game, 52 pixels.
    EXPECT_EQ(drop_->ContentHeight(), 34 + 52);
    // Selecting a game row writes the games search; clicking it opens home.
    Press(GDK_KEY_Down);
    Press(GDK_KEY_Down);
    EXPECT_EQ(bar_->GetText(), "lumoba://games/s?wd=游戏0");
    EXPECT_EQ(bar_->SelectedGameId(), "100");
    drop_->SendNotify(drop_->GetList()->GetItemAt(10), UI::NotifyType::kItemClick);
    EXPECT_EQ(gamesSearches_, 1);
    // Clicking a game row calls the games-search hook once and opens the home address.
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
    // xdotool moves the real pointer, in screen coordinates built from the window's origin; the
    // lambda returns the command's exit status.
    auto click = [&](int x, int y) {
        return std::system(("xdotool mousemove " + std::to_string(window.left + x) + " " +
                            std::to_string(window.top + y) + " click 1")
                               .c_str());
    };
    // (200, 20) lies inside the field, which spans y 8 to 36 of the host.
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
    // Real input arrives later through the event loop, so the test waits for the Return
    // notification.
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
        // Both the pop-up window and its root area must be 269 pixels high in every round.
        EXPECT_EQ(drop_->GetWindowRect().Height(), 5 * 47 + 34) << round;
        EXPECT_EQ(drop_->GetRoot()->GetPos().Height(), 5 * 47 + 34) << round;
        // Return hides the pop-up before the next round types again.
        Press(GDK_KEY_Return);
    }
}

}  // namespace
}  // namespace Lumoba::AddressBar

namespace Lumoba::AddressBar {
namespace {

// The layout attributes, one fresh control per case.
TEST_F(AddressBarUiTest, AttributesFollowTheirValueRules) {
    {
        CAddressEditUI fresh;
        // Defaults: 4,3,4,3 padding, opaque white, a 255-character limit and '*' as the hidden
        // character.
        EXPECT_EQ(fresh.GetTextPadding(), (UI::Rect{4, 3, 4, 3}));
        EXPECT_EQ(fresh.GetBkColor(), 0xFFFFFFFFu);
        EXPECT_EQ(fresh.GetMaxChar(), 255);
        EXPECT_EQ(fresh.GetNativeBkColor(), 0xFFFFFFFFu);
        EXPECT_EQ(gtk_entry_get_invisible_char(fresh.GetEntry()), static_cast<gunichar>('*'));
        EXPECT_FALSE(fresh.IsReadOnly());
        EXPECT_FALSE(fresh.IsPasswordMode());
        EXPECT_FALSE(fresh.IsNumberOnly());
    }
    using Check = std::function<bool(const CAddressEditUI&)>;
    struct Case {
        const char* name;
        const char* value;
        UI::AttributeStatus status;
        Check check;
    };
    const auto applied = UI::AttributeStatus::Applied, invalid = UI::AttributeStatus::Invalid;
    // For the flags, only exactly "true" switches one on; "TRUE", "1", "yes" and "" are still
    // reported as applied but leave it off. maxchar takes 0 or any positive number, and "-3" or
    // "4x" are invalid and leave 255. Six hex digits get the opaque alpha FF, and an unknown image
    // property such as bogus makes the whole value invalid.
    const Case cases[] = {
        {"readonly", "true", applied, [](auto& c) { return c.IsReadOnly(); }},
        {"readonly", "TRUE", applied, [](auto& c) { return !c.IsReadOnly(); }},
        {"readonly", "1", applied, [](auto& c) { return !c.IsReadOnly(); }},
        {"numberonly", "true", applied, [](auto& c) { return c.IsNumberOnly(); }},
        {"numberonly", "yes", applied, [](auto& c) { return !c.IsNumberOnly(); }},
        {"password", "true", applied, [](auto& c) { return c.IsPasswordMode(); }},
        {"password", "", applied, [](auto& c) { return !c.IsPasswordMode(); }},
        {"maxchar", "40", applied, [](auto& c) { return c.GetMaxChar() == 40; }},
        {"maxchar", "0", applied, [](auto& c) { return c.GetMaxChar() == 0; }},
        {"maxchar", "-3", invalid, [](auto& c) { return c.GetMaxChar() == 255; }},
        {"maxchar", "4x", invalid, [](auto& c) { return c.GetMaxChar() == 255; }},
        {"nativebkcolor", "#FF112233", applied,
         [](auto& c) { return c.GetNativeBkColor() == 0xFF112233u; }},
        {"nativebkcolor", "80112233", applied,
         [](auto& c) { return c.GetNativeBkColor() == 0x80112233u; }},
        {"nativebkcolor", "#112233", applied,
         [](auto& c) { return c.GetNativeBkColor() == 0xFF112233u; }},
        {"nativebkcolor", "red", invalid,
         [](auto& c) { return c.GetNativeBkColor() == 0xFFFFFFFFu; }},
        {"normalimage", "file='n.png' corner='1,1,1,1'", applied, [](auto&) { return true; }},
        {"hotimage", "file='h.png' bogus='1'", invalid, [](auto&) { return true; }},
        {"textpadding", "2,2,2,2", applied,
         [](auto& c) {
             return c.GetTextPadding() == UI::Rect{2, 2, 2, 2};
         }},
    };
    for (const Case& c : cases) {
        // A new control for each case, so no earlier setting carries over.
        CAddressEditUI control;
        EXPECT_EQ(control.SetAttribute(c.name, c.value), c.status) << c.name << "=" << c.value;
        EXPECT_TRUE(c.check(control)) << c.name << "=" << c.value;
    }
}

// "maxchar" limits what the user types, never what the program sets; number-only
// takes digits.
TEST_F(AddressBarUiTest, TypingLimitsLeaveProgramTextWhole) {
    ASSERT_EQ(bar_->SetAttribute("maxchar", "5"), UI::AttributeStatus::Applied);
    Type("abcdefg");
    // Only the first five typed characters are kept.
    EXPECT_EQ(bar_->GetText(), "abcde");
    const std::string address = "http://long.example/" + std::string(300, 'p');
    bar_->SetText(address);
    // Text set by the program is kept whole at 320 characters, past the limit.
    EXPECT_EQ(bar_->GetText(), address);
    Type("x");
    // Typing into a field already over the limit adds nothing.
    EXPECT_EQ(bar_->GetText(), address);
    gtk_entry_set_text(bar_->GetEntry(), "");
    Type("游戏游戏游戏");
    // The limit counts characters, not bytes: five CJK characters of three bytes each are kept.
    EXPECT_EQ(bar_->GetText(), "游戏游戏游");

    gtk_entry_set_text(bar_->GetEntry(), "");
    ASSERT_EQ(bar_->SetAttribute("maxchar", "0"), UI::AttributeStatus::Applied);
    ASSERT_EQ(bar_->SetAttribute("numberonly", "true"), UI::AttributeStatus::Applied);
    // With number-only on, the letter is refused and the digit accepted; a limit of 0 does not
    // stop the digit.
    Press(GDK_KEY_a);
    Press(GDK_KEY_7);
    EXPECT_EQ(bar_->GetText(), "7");
}

TEST_F(AddressBarUiTest, HeightFollowsTheFontUnlessFixed) {
    // The skin fixes the height at 28, and the width is 0 while no fixed width is set.
    EXPECT_EQ(bar_->EstimateSize({700, 500}), (UI::Size{0, 28}));
    bar_->SetFixedHeight(0);
    bar_->SetFixedWidth(120);
    UI::TextStyle style;
    const int fontHeight = UI::MeasureString(host_.get(), "", style).cy;
    EXPECT_GT(fontHeight, 6);
    // Without a fixed height, the height is the measured font height plus 6; the fixed width 120
    // is returned as is.
    EXPECT_EQ(bar_->EstimateSize({700, 500}), (UI::Size{120, fontHeight + 6}));
}

// Paints the address bar alone and reads its pixels (ARGB).
class AddressBarPaintTest : public AddressBarUiTest {
  protected:
    void Paint() {
        // Each paint starts on a new 700×500 surface, and reset destroys the previous one. The bar
        // is drawn at its own window position, and the surface is flushed before its memory is
        // read.
        surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 700, 500));
        cairo_t* cr = cairo_create(surface_.get());
        bar_->DoPaint(cr, bar_->GetPos());
        cairo_destroy(cr);
        cairo_surface_flush(surface_.get());
    }
    std::uint32_t Pixel(int x, int y) {
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        // stride is the bytes per row and each pixel is 4 bytes. Read as a native 32-bit word,
        // ARGB32 puts alpha in the top byte, so & 0xFFFFFF leaves RGB.
        return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    }
    // Pixels of the text area that are not the white background.
    int InkInTextArea() {
        // The text area is the bar's rectangle shrunk by its text padding.
        const UI::Rect r = bar_->GetPos().Deflated(bar_->GetTextPadding());
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ink += (Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return ink;
    }
    void WriteImage(const std::string& name, std::uint32_t rgb) {
        // A 4×4 image without alpha; the fill colour is RGBA, so rgb is shifted up 8 bits and
        // given alpha FF.
        GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
        gdk_pixbuf_fill(p, rgb << 8 | 0xFF);
        ASSERT_TRUE(gdk_pixbuf_save(p, (root_ / name).c_str(), "png", nullptr, nullptr));
        g_object_unref(p);
    }
    // cairo_surface_destroy is the deleter, so the last painted surface is freed with the fixture.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_{
        nullptr, cairo_surface_destroy};
};

// The status image by state: disabled, else focused, else hot, else normal; an
// image that cannot be drawn falls back to the normal one.
TEST_F(AddressBarPaintTest, StatusImageFollowsTheState) {
    const std::uint32_t normal = 0x102030, hot = 0x00FF00, focused = 0x0000FF, disabled = 0x808080;
    WriteImage("n.png", normal);
    WriteImage("h.png", hot);
    WriteImage("f.png", focused);
    WriteImage("d.png", disabled);
    std::ofstream(root_ / "broken.png") << "not an image";
    for (auto [name, file] :
         {std::pair{"normalimage", "n.png"}, std::pair{"hotimage", "h.png"},
          std::pair{"focusedimage", "f.png"}, std::pair{"disabledimage", "d.png"}})
        ASSERT_EQ(bar_->SetAttribute(name, file), UI::AttributeStatus::Applied) << name;
    const UI::Rect r = bar_->GetPos();
    auto shown = [&] {
        Paint();
        // The pixel one step inside the top-left corner shows which status image was drawn.
        return Pixel(r.left + 1, r.top + 1) & 0xFFFFFF;
    };
    auto event = [&](UI::UIEventType type) {
        UI::UIEvent e;
        e.type = type;
        e.sender = bar_;
        bar_->DoEvent(e);
    };
    // The pointer away from the field, which a crossing would make hot.
    ASSERT_EQ(std::system("xdotool mousemove 0 0"), 0);
    Testing::RunFor(100);
    host_->SetFocus(nullptr);
    EXPECT_EQ(shown(), normal);
    event(UI::UIEventType::MouseEnter);
    // MouseEnter makes the bar hot even while the real pointer is elsewhere.
    EXPECT_TRUE(bar_->IsHot());
    EXPECT_EQ(shown(), hot);
    host_->SetFocus(bar_);
    // Focus wins over hot.
    EXPECT_EQ(shown(), focused);
    bar_->SetEnabled(false);
    // Disabling clears hot, and the disabled image wins over focus.
    EXPECT_FALSE(bar_->IsHot());
    EXPECT_EQ(shown(), disabled);
    // MouseEnter is ignored while disabled.
    event(UI::UIEventType::MouseEnter);
    EXPECT_FALSE(bar_->IsHot());
    bar_->SetEnabled(true);
    host_->SetFocus(nullptr);
    event(UI::UIEventType::MouseEnter);
    EXPECT_EQ(shown(), hot);
    event(UI::UIEventType::MouseLeave);
    EXPECT_EQ(shown(), normal);
    // The broken image is accepted as an attribute but cannot be drawn, so the hot state paints
    // the normal image.
    ASSERT_EQ(bar_->SetAttribute("hotimage", "broken.png"), UI::AttributeStatus::Applied);
    event(UI::UIEventType::MouseEnter);
    EXPECT_EQ(shown(), normal);
}

// Not being edited, the control draws its text (stars in password mode, the
// prompt when empty); while edited, the entry shows it and the control does not.
TEST_F(AddressBarPaintTest, TextIsDrawnByTheControlWhileNotEdited) {
    host_->SetFocus(nullptr);
    EXPECT_FALSE(bar_->IsEditing());
    bar_->SetText("密码1");
    EXPECT_EQ(bar_->IdleText(), "密码1");
    Paint();
    const int plain = InkInTextArea();
    EXPECT_GT(plain, 0);
    ASSERT_EQ(bar_->SetAttribute("password", "true"), UI::AttributeStatus::Applied);
    // The idle text is one star per character of "密码1", while GetText below keeps the real text.
    EXPECT_EQ(bar_->IdleText(), "***");
    Paint();
    EXPECT_GT(InkInTextArea(), 0);
    EXPECT_EQ(bar_->GetText(), "密码1");
    bar_->SetText("");
    EXPECT_EQ(bar_->IdleText(), "");
    Paint();
    // An empty text without a prompt leaves the text area blank.
    EXPECT_EQ(InkInTextArea(), 0);
    ASSERT_EQ(bar_->SetAttribute("prompttext", "输入网址"), UI::AttributeStatus::Applied);
    Paint();
    EXPECT_GT(InkInTextArea(), 0);

    bar_->SetText("abc");
    host_->SetFocus(bar_);
    EXPECT_TRUE(bar_->IsEditing());
    Paint();
    // While editing, the control draws nothing in the text area, the entry is fully opaque, and it
    // turns transparent once the focus leaves.
    EXPECT_EQ(InkInTextArea(), 0);
    EXPECT_EQ(gtk_widget_get_opacity(GTK_WIDGET(bar_->GetEntry())), 1.0);
    host_->SetFocus(nullptr);
    EXPECT_EQ(gtk_widget_get_opacity(GTK_WIDGET(bar_->GetEntry())), 0.0);
}

// A focus event while the editor is open marks it to keep the focus: the focus
// moving away while that event is handled comes back, with the pop-up. A later
// move of the focus ends the editing.
TEST_F(AddressBarUiTest, EditorMarkedToKeepTheFocusTakesItBack) {
    Type("lumoba");
    ASSERT_TRUE(bar_->IsDropDownShown());
    ASSERT_TRUE(bar_->IsEditing());
    UI::Control* other = &host_->RequireControl("other");
    UI::UIEvent focus;
    focus.type = UI::UIEventType::SetFocus;
    focus.sender = bar_;
    // This focus event arrives while the editor is open, which marks it to keep the focus.
    bar_->DoEvent(focus);
    host_->SetFocus(other);
    Testing::RunFor(50);
    EXPECT_EQ(host_->GetFocus(), bar_);
    EXPECT_TRUE(bar_->IsEditing());
    EXPECT_TRUE(bar_->IsDropDownShown());
    EXPECT_EQ(bar_->GetText(), "lumoba");

    // The second move comes with no such event, so it sticks and editing ends.
    host_->SetFocus(other);
    Testing::RunFor(50);
    EXPECT_EQ(host_->GetFocus(), other);
    EXPECT_FALSE(bar_->IsEditing());
    EXPECT_FALSE(bar_->IsDropDownShown());
}

}  // namespace
}  // namespace Lumoba::AddressBar

namespace Lumoba::AddressBar {
namespace {

// The click that starts the editing selects the whole address; a click while
// editing places the caret.
TEST_F(AddressBarUiTest, FirstClickSelectsTheWholeText) {
    host_->SetFocus(nullptr);
    Testing::RunFor(50);
    ASSERT_FALSE(bar_->IsEditing());
    bar_->SetText("http://select.example/page");
    const UI::Rect window = host_->GetWindowRect();
    auto click = [&] {
        return std::system(("xdotool mousemove " + std::to_string(window.left + 200) + " " +
                            std::to_string(window.top + 20) + " click 1")
                               .c_str());
    };
    gint start = -1, end = -1;
    auto selection = [&] {
        if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(bar_->GetEntry()), &start, &end))
            start = end = -1;
        return std::pair{start, end};
    };
    ASSERT_EQ(click(), 0);
    ASSERT_TRUE(Testing::RunUntil([&] { return bar_->IsEditing(); }));
    Testing::RunFor(100);
    EXPECT_EQ(host_->GetFocus(), bar_);
    EXPECT_EQ(selection(), (std::pair{0, 26}));
    // Waiting 600 ms keeps the second click from counting as a double click.
    Testing::RunFor(600);  // not a double click
    ASSERT_EQ(click(), 0);
    // The second click only places the caret and clears the selection; editing goes on.
    EXPECT_TRUE(Testing::RunUntil([&] { return selection() == std::pair{-1, -1}; }));
    EXPECT_TRUE(bar_->IsEditing());
}

// The pointer over the entry (which covers most of the control) makes it hot;
// away from it, not.
TEST_F(AddressBarUiTest, PointerOverTheFieldMakesItHot) {
    const UI::Rect window = host_->GetWindowRect();
    auto move = [&](int x, int y) {
        return std::system(("xdotool mousemove " + std::to_string(window.left + x) + " " +
                            std::to_string(window.top + y))
                               .c_str());
    };
    // The pointer starts away from the field, so the first wait sees it not hot.
    ASSERT_EQ(move(300, 300), 0);
    EXPECT_TRUE(Testing::RunUntil([&] { return !bar_->IsHot(); }));
    // (200, 20) is over the entry, which covers most of the field.
    ASSERT_EQ(move(200, 20), 0);
    EXPECT_TRUE(Testing::RunUntil([&] { return bar_->IsHot(); }));
    ASSERT_EQ(move(300, 300), 0);
    EXPECT_TRUE(Testing::RunUntil([&] { return !bar_->IsHot(); }));
}

}  // namespace
}  // namespace Lumoba::AddressBar
