// The browser layer's logic without a page: the shortcut table and key rules, the
// payloads of the frame's commands, icon and download names, the page-gone notice
// and the registry switches.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/core_client_call.h"
#include "app/browser_control_settings.h"
#include "ui/c_hot_key_translate.h"
#include "browser/page_gone_html.h"
#include "browser/page_icon_fetcher.h"
#include "browser/page_script.h"
#include "browser/wb_down_load_manager.h"
#include "browser/web_input_translator.h"
#include "browser/web_process_sandbox.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "platform/registry.h"

namespace Lumoba::Web {
namespace {

namespace fs = std::filesystem;
using namespace ::Lumoba::App;    // the registry switches
using namespace ::Lumoba::Utils;  // the shortcut translator
using Command = CHotKeyTranslate::Command;

// ---- Hot-key table -------------------------------------------------------------

TEST(CHotKeyTranslateTest, LoadReplaceAndUniqueness) {
    // Lookup(vk, flags) returns the index that owns a key and modifier pair, or nullopt.
    CHotKeyTranslate t;
    ASSERT_TRUE(t.LoadHotKeys(R"([{"hotKeyIndex":1,"flag":8,"vk":83},
                                  {"hotKeyIndex":2,"flag":12,"vk":65},
                                  {"hotKeyIndex":3,"flag":12,"vk":65},
                                  "junk", {"hotKeyIndex":"x","flag":8,"vk":1}])"));
    // Same key and modifiers twice: the first keeps it; malformed elements skipped.
    EXPECT_EQ(t.size(), 2u);
    // Index 3 asked for the same pair as index 2, so the pair still maps to 2 and the table holds
    // entries 1 and 2.
    EXPECT_EQ(t.Lookup(65, 12), 2);

    // Replacing index 2 with a new key frees the old one.
    ASSERT_TRUE(t.AddHotKey(R"({"hotKeyIndex":2,"flag":32,"vk":90})"));
    EXPECT_EQ(t.Lookup(65, 12), std::nullopt);
    EXPECT_EQ(t.Lookup(90, 32), 2);
    // A notice for a key that belongs to another index is dropped.
    ASSERT_TRUE(t.AddHotKey(R"({"hotKeyIndex":3,"flag":8,"vk":83})"));
    EXPECT_EQ(t.Lookup(83, 8), 1);
    // vk uses its low 16 bits.
    ASSERT_TRUE(t.AddHotKey(R"({"hotKeyIndex":4,"flag":4,"vk":65601})"));
    // 65601 is 65536 + 65, so the key is stored as 65.
    EXPECT_EQ(t.Lookup(65, 4), 4);
}

TEST(CHotKeyTranslateTest, MalformedPayloadsKeepTheTable) {
    CHotKeyTranslate t;
    ASSERT_TRUE(t.LoadHotKeys(R"([{"hotKeyIndex":1,"flag":8,"vk":83}])"));
    // Each bad payload returns false: empty or cut JSON, an object without the needed fields, a
    // non-object, null, or an object with only hotKeyIndex.
    for (const char* bad : {"", "{", "{}", "[1]]", "null", "{\"hotKeyIndex\":1}"}) {
        EXPECT_FALSE(t.AddHotKey(bad)) << bad;
    }
    // LoadHotKeys needs a JSON array, so an object or a plain number is refused too.
    for (const char* bad : {"", "[", "{}", "42"}) EXPECT_FALSE(t.LoadHotKeys(bad)) << bad;
    // After all the failed calls, the entry loaded first still answers.
    EXPECT_EQ(t.Lookup(83, 8), 1);
}

struct TranslateCase {
    KeyStroke key;
    std::optional<Command> expected;
};

TEST(CHotKeyTranslateTest, TranslateRules) {
    CHotKeyTranslate t;
    // The numeric overload of AddHotKey, next to the JSON one used above.
    t.AddHotKey(2, kShortcutCtrl | kShortcutShift, 'S');
    t.AddHotKey(7, 0, 'Q');  // an entry without modifiers is never looked up
    // Alt+D gives the focus-address command, while F11 and Escape pass as commands with index 0. A
    // registered shortcut gives its index. A different modifier set, a key without modifiers, or
    // vk 0 gives nothing.
    const std::vector<TranslateCase> cases = {
        {{kVkD, kShortcutAlt}, Command{kVkD, Protocol::kKeyFocusAddress}},
        {{kVkF11, 0}, Command{kVkF11, 0}},
        {{kVkEscape, 0}, Command{kVkEscape, 0}},
        {{'S', kShortcutCtrl | kShortcutShift}, Command{'S', 2}},
        {{'S', kShortcutCtrl}, std::nullopt},
        {{'Q', 0}, std::nullopt},
        {{'A', 0}, std::nullopt},
        {{0, kShortcutCtrl}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.Translate(c.key), c.expected) << c.key.vk << "/" << c.key.flags;
    }
}

TEST(KeyStrokeTest, VirtualKeys) {
    // Lower- and upper-case keysyms give the same upper-case letter, while '!' gives 0.
    EXPECT_EQ(VirtualKeyFromKeysym(GDK_KEY_n), 'N');
    EXPECT_EQ(VirtualKeyFromKeysym(GDK_KEY_N), 'N');
    EXPECT_EQ(VirtualKeyFromKeysym(GDK_KEY_5), '5');
    EXPECT_EQ(VirtualKeyFromKeysym(GDK_KEY_F5), kVkF5);
    EXPECT_EQ(VirtualKeyFromKeysym(GDK_KEY_F11), kVkF11);
    EXPECT_EQ(VirtualKeyFromKeysym(GDK_KEY_Escape), kVkEscape);
    EXPECT_EQ(VirtualKeyFromKeysym(GDK_KEY_exclam), 0);
    // Control plus Alt (GDK_MOD1_MASK) combine to the flag value 40.
    EXPECT_EQ(ShortcutFlagsFromState(GDK_CONTROL_MASK | GDK_MOD1_MASK), 40u);
}

// ---- Key, wheel and pointer rules against a stand-in frame ------------------------

class InputTranslatorTest : public ::testing::Test {
  protected:
    // Every message the translator sends lands in got_. The window answers the current-tab
    // question with current_, key commands with keyAnswer_, and anything else with 1.
    void SetUp() override {
        frame_ = Platform::CreateMessageWindow(
            [this](Platform::HWND, Platform::UINT msg, Platform::WPARAM w, Platform::LPARAM l) {
                got_.push_back({msg, w, l});
                if (msg == Protocol::WM_LUMOBA_IS_CURRENT_TAB) return current_;
                if (msg == Protocol::WM_LUMOBA_KEY_COMMAND) return keyAnswer_;
                return Platform::LRESULT{1};
            });
    }
    void TearDown() override { Platform::DestroyMessageWindow(frame_); }

    struct Got {
        Platform::UINT msg;
        Platform::WPARAM w;
        Platform::LPARAM l;
    };
    // Picks out the messages of one kind, in the order they arrived.
    std::vector<Got> Sent(Platform::UINT msg) const {
        std::vector<Got> out;
        for (const auto& g : got_)
            if (g.msg == msg) out.push_back(g);
        return out;
    }

    Platform::HWND frame_ = 0;
    std::vector<Got> got_;
    Platform::LRESULT current_ = 1;
    Platform::LRESULT keyAnswer_ = 0;
};

TEST_F(InputTranslatorTest, CtrlNAndF5InTheCurrentTab) {
    int reloads = 0;
    WebInputTranslator input(frame_, 7, [&] { ++reloads; });
    // Ctrl+N is handled: the translator asks the frame whether tab 7 is current, then sends the
    // key with kKeyNewTab.
    EXPECT_TRUE(input.OnKeyPress({kVkN, kShortcutCtrl}));
    ASSERT_EQ(Sent(Protocol::WM_LUMOBA_KEY_COMMAND).size(), 1u);
    EXPECT_EQ(Sent(Protocol::WM_LUMOBA_KEY_COMMAND)[0].w, kVkN);
    EXPECT_EQ(Sent(Protocol::WM_LUMOBA_KEY_COMMAND)[0].l, Protocol::kKeyNewTab);
    EXPECT_EQ(Sent(Protocol::WM_LUMOBA_IS_CURRENT_TAB)[0].w, 7u);

    // Plain F5 in the current tab is consumed and runs the reload callback given to the
    // constructor.
    EXPECT_TRUE(input.OnKeyPress({kVkF5, 0}));
    EXPECT_EQ(reloads, 1);
    // Ctrl+F5 goes to the page; a plain letter too.
    EXPECT_FALSE(input.OnKeyPress({kVkF5, kShortcutCtrl}));
    EXPECT_FALSE(input.OnKeyPress({'A', 0}));
    EXPECT_EQ(reloads, 1);

    // Not the current tab: neither rule applies.
    current_ = 0;
    // With current_ 0 the frame says tab 7 is not current, so F5 passes to the page and the
    // callback is not run.
    EXPECT_FALSE(input.OnKeyPress({kVkF5, 0}));
    EXPECT_EQ(reloads, 1);
}

TEST_F(InputTranslatorTest, HotKeySendsItsIndexAndTheFrameDecides) {
    WebInputTranslator input(frame_, 7, nullptr);
    // vk 82 is 'R' and the press below uses kShortcutCtrl, matching this entry's flag 8, so it
    // resolves to index 3.
    ASSERT_TRUE(input.hotKeys().LoadHotKeys(R"([{"hotKeyIndex":3,"flag":8,"vk":82}])"));
    EXPECT_TRUE(input.OnKeyPress({'R', kShortcutCtrl}));
    auto sent = Sent(Protocol::WM_LUMOBA_KEY_COMMAND);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].w, static_cast<Platform::WPARAM>('R'));
    // For a shortcut, wParam carries the key and lParam the table index; with keyAnswer_ 0 the key
    // counts as taken.
    EXPECT_EQ(sent[0].l, 3);
    // Esc when the frame does not use it (answer 1) reaches the page.
    keyAnswer_ = 1;
    EXPECT_FALSE(input.OnKeyPress({kVkEscape, 0}));
}

TEST_F(InputTranslatorTest, WheelOutsideGoesToTheFrameAndPointerRules) {
    WebInputTranslator input(frame_, 7, nullptr);
    // Both scrolls use a 100 by 100 area. The one at 10,10 stays with the page; the one at 150
    // falls outside and goes to the frame.
    EXPECT_FALSE(input.OnScroll(10, 10, 100, 100, 1, 0, 0, 0));
    EXPECT_TRUE(input.OnScroll(150, 10, 100, 100, -1, 300, 40, 0));
    auto wheel = Sent(WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 1u);
    // One step of -1 arrives as a wheel delta of -120 in the high 16 bits of wParam, and the point
    // 300,40 is packed into lParam.
    EXPECT_EQ(static_cast<std::int16_t>(wheel[0].w >> 16), -120);
    EXPECT_EQ(wheel[0].l, Platform::MAKELPARAM(300, 40));

    input.OnButtonPress(3);
    input.OnButtonPress(1);
    // Of the two presses, buttons 3 and 1, exactly one notifies the frame.
    EXPECT_EQ(Sent(Protocol::WM_LUMOBA_PAGE_MOUSE_DOWN).size(), 1u);

    input.OnPointerMotion(10);  // not full screen
    input.SetFullscreenMouse(true);
    input.OnPointerMotion(50);
    input.OnPointerMotion(49);
    input.OnPointerMotion(20);
    input.OnPointerMotion(300);
    input.OnPointerMotion(0);
    // Without full screen the motion at 10 sends nothing. Of the five motions in full screen only
    // two send a notice, so not every motion does.
    EXPECT_EQ(Sent(Protocol::WM_LUMOBA_FULLSCREEN_NOTICE).size(), 2u);
}

// ---- Payloads of the frame's commands --------------------------------------------

TEST(PageScriptTest, FunctionCallPayloads) {
    // params comes back as the raw JSON text of its value, not parsed any further.
    auto call = ParseFunctionCall(R"({"func":"showTab","params":{"a":[1,"x"]}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->func, "showTab");
    EXPECT_EQ(call->params, R"({"a":[1,"x"]})");
    // A missing params becomes the text null.
    EXPECT_EQ(ParseFunctionCall(R"({"func":"f"})")->params, "null");
    // Refused inputs: empty or non-JSON text, a non-object, a func that is not text, dotted,
    // call-like or empty, and trailing text after the object.
    for (const char* bad : {"", "not json", "[]", R"({"func":1})", R"({"func":"a.b"})",
                            R"({"func":"x();y"})", R"({"func":""})", R"({"func":"f"} trailing)"}) {
        EXPECT_FALSE(ParseFunctionCall(bad)) << bad;
    }
}

TEST(PageScriptTest, ScriptNames) {
    for (const char* ok : {"guide", "openDialog", "_x", "$", "a1"})
        EXPECT_TRUE(IsScriptFunctionName(ok));
    // Empty text, a leading digit, spaces, dots, quotes, parentheses and non-ASCII bytes are all
    // refused.
    for (const char* bad : {"", "1a", "a b", "a.b", "a'", "f()", "\xe5\x90\x8d"})
        EXPECT_FALSE(IsScriptFunctionName(bad)) << bad;
    // 129 characters are refused even though each one is a valid name character.
    EXPECT_FALSE(IsScriptFunctionName(std::string(129, 'a')));
}

TEST(PageScriptTest, ElementValuePayloads) {
    auto request = ParseElementValue(R"({"elId":"dir","filepath":"/home/u/游戏"})");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->elementId, "dir");
    EXPECT_EQ(request->value, "/home/u/游戏");
    // Both fields must be present, and elId must be text.
    for (const char* bad : {"", "{}", R"({"elId":"a"})", R"({"elId":1,"filepath":"x"})", "[]"})
        EXPECT_FALSE(ParseElementValue(bad)) << bad;
}

TEST(PageScriptTest, FaviconFallback) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://example.org/a/b?c#d", "http://example.org/favicon.ico"},
        {"https://example.org:8443/x", "https://example.org:8443/favicon.ico"},
        {"example.org/page", "http://example.org/favicon.ico"},
        {"about:blank", ""},
        {"file:///tmp/x.html", ""},
        {"", ""},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(FaviconFallbackUrl(uri), expected) << uri;
}

// The name depends only on the URL text, so equal URLs share one cache file.
TEST(PageIconTest, CacheNameIsStableSha1) {
    EXPECT_EQ(IconCacheFileName("http://a/favicon.ico"), IconCacheFileName("http://a/favicon.ico"));
    EXPECT_NE(IconCacheFileName("http://a/favicon.ico"), IconCacheFileName("http://b/favicon.ico"));
    // SHA-1 of the empty text.
    EXPECT_EQ(IconCacheFileName(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709.ico");
}

TEST(FavouriteRecordTest, LayoutIsFixedAndCut) {
    const std::string longUrl(5000, 'u');
    // The 5000-character URL is cut to 2047 bytes so the NUL at index 2047 fits. The title starts
    // at 2048, and the record's byte 4095 is also NUL.
    const auto record = App::Core_ClientCall::MakeFavouriteRecord(longUrl, "标题");
    ASSERT_EQ(record.size(), Protocol::kFavouriteRecordBytes);
    EXPECT_EQ(std::string(record.data()), std::string(2047, 'u'));
    EXPECT_EQ(record[2047], '\0');
    EXPECT_EQ(std::string(record.data() + 2048), "标题");
    EXPECT_EQ(record[4095], '\0');
}

// ---- Downloads and the page-gone notice ------------------------------------------

TEST(DownloadTest, UniqueNamesStayInTheFolder) {
    char tmpl[] = "/tmp/lumoba_dl_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    // A free name is used as is; once game.zip and game (1).zip exist, the next name is game
    // (2).zip.
    EXPECT_EQ(UniqueDownloadPath(dir, "game.zip"), dir / "game.zip");
    std::ofstream(dir / "game.zip") << "x";
    std::ofstream(dir / "game (1).zip") << "x";
    EXPECT_EQ(UniqueDownloadPath(dir, "game.zip"), dir / "game (2).zip");
    // Folder parts of the name are dropped, and a name that is empty or only .. becomes download.
    EXPECT_EQ(UniqueDownloadPath(dir, "../../etc/passwd"), dir / "passwd");
    EXPECT_EQ(UniqueDownloadPath(dir, ".."), dir / "download");
    EXPECT_EQ(UniqueDownloadPath(dir, ""), dir / "download");
    fs::remove_all(dir);
}

TEST(DownloadTest, SuggestedNamesBecomePlainFileNames) {
    struct Case {
        std::string suggested;
        std::string plain;
    };
    std::string cjk;
    for (int i = 0; i < 80; ++i) cjk += "游";  // 3 bytes each
    // Eighty three-byte characters are 240 bytes, and with .zip the name would be 244, over the
    // 200-byte cap. Only the last 195 bytes, 65 whole characters, are kept, so the 199-byte result
    // stays valid UTF-8.
    const Case cases[] = {
        {"game.zip", "game.zip"},
        {"dir\\sub\\x.exe", "x.exe"},
        {"a\nb\tc.txt", "a_b_c.txt"},
        {std::string("cut\0.exe", 8), "cut"},
        {".", "download"},
        {"/", "download"},
        {cjk + ".zip", cjk.substr(cjk.size() - 195) + ".zip"},
    };
    // Backslash-separated parts are dropped like slash ones, tabs and newlines become underscores,
    // and the name ends at an embedded NUL.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        const std::string plain = PlainDownloadName(c.suggested);
        EXPECT_EQ(plain, c.plain);
        EXPECT_LE(plain.size(), 200u);
        EXPECT_TRUE(g_utf8_validate(plain.data(), static_cast<gssize>(plain.size()), nullptr));
    }
}

TEST(DownloadTest, ReservedNamesAreExclusivePrivateAndNeverReplaceAFile) {
    char tmpl[] = "/tmp/lumoba_dl_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "game (1).zip") << "mine";
    // ReserveDownloadPath creates the file, so the second call finds game.zip taken, skips the
    // existing game (1).zip and gets game (2).zip.
    const auto first = ReserveDownloadPath(dir, "game.zip");
    const auto second = ReserveDownloadPath(dir, "game.zip");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, dir / "game.zip");
    EXPECT_EQ(*second, dir / "game (2).zip");
    // The reserved file is empty and only readable and writable by its owner, and the other file's
    // content is left untouched.
    EXPECT_EQ(fs::file_size(*first), 0u);
    EXPECT_EQ(fs::status(*first).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream kept(dir / "game (1).zip");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    // A folder that cannot take a file gives no name rather than another folder.
    EXPECT_FALSE(ReserveDownloadPath(dir / "missing", "x.bin"));
    // A name climbing out of the folder still lands inside it.
    EXPECT_EQ(ReserveDownloadPath(dir, "../x.bin")->parent_path(), dir);
    fs::remove_all(dir);
}

TEST(PageGoneTest, EscapesTheAddressAndLinksOnlyWebAddresses) {
    // The address holds a quote, angle brackets and a script tag; no literal <script> may appear
    // in the output.
    const std::string html = PageGoneHtml("http://x/\"><script>alert(1)</script>");
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("id=\"reload\""), std::string::npos);
    // A javascript: address still gets the page, but without the reload link.
    EXPECT_EQ(PageGoneHtml("javascript:alert(1)").find("id=\"reload\""), std::string::npos);
}

// ---- Registry switches ------------------------------------------------------------

class RegistrySwitchesTest : public ::testing::Test {
  protected:
    // Points both XDG homes at a fresh folder, so the keys these tests read start out empty.
    void SetUp() override {
        char tmpl[] = "/tmp/lumoba_reg_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static void SetVersion(const char* v) {
        Platform::RegistryKey::Create(Platform::HKEY_LOCAL_MACHINE, kVersionVectorKey)
            ->WriteString("IE", v);
    }
    // Gives nullopt when either the key or the program's value is absent.
    static std::optional<std::uint32_t> Emulation() {
        auto key = Platform::RegistryKey::Open(Platform::HKEY_CURRENT_USER, kEmulationKey);
        return key ? key->ReadDword(kProgramValueName) : std::nullopt;
    }
    // Counts the kRegistryFeatures keys whose program value is 1.
    static int FeaturesWritten() {
        int n = 0;
        for (auto f : kRegistryFeatures) {
            auto key = Platform::RegistryKey::Open(
                Platform::HKEY_CURRENT_USER, std::string(kFeatureControlBase) + std::string(f));
            if (key && key->ReadDword(kProgramValueName) == 1u) ++n;
        }
        return n;
    }
    fs::path dir_;
};

TEST_F(RegistrySwitchesTest, NoInstalledVersionWritesNothing) {
    // With no version value stored, ApplyRegistrySwitches returns false and writes neither
    // features nor emulation.
    EXPECT_FALSE(ApplyRegistrySwitches());
    EXPECT_EQ(FeaturesWritten(), 0);
    EXPECT_EQ(Emulation(), std::nullopt);
    // A value of the wrong type counts as missing.
    Platform::RegistryKey::Create(Platform::HKEY_LOCAL_MACHINE, kVersionVectorKey)
        ->WriteDword("IE", 9);
    EXPECT_FALSE(ApplyRegistrySwitches());
    EXPECT_EQ(FeaturesWritten(), 0);
}

TEST_F(RegistrySwitchesTest, VersionDecidesTheEmulation) {
    // 9.0000 and 8.0000 give emulation values 9000 and 8000. 11.0000 and the empty text give none,
    // yet ApplyRegistrySwitches still returns true and writes all 25 features, unlike a missing
    // value.
    const std::vector<std::pair<const char*, std::optional<std::uint32_t>>> cases = {
        {"9.0000", 9000u}, {"8.0000", 8000u}, {"11.0000", std::nullopt}, {"", std::nullopt}};
    for (const auto& [version, emulation] : cases) {
        // Removing this current-user subtree before each case keeps one case's writes from
        // satisfying the next case's checks.
        Platform::DeleteRegistryKey(Platform::HKEY_CURRENT_USER, "Software\\Microsoft");
        SetVersion(version);
        EXPECT_TRUE(ApplyRegistrySwitches()) << version;
        EXPECT_EQ(Emulation(), emulation) << version;
        EXPECT_EQ(FeaturesWritten(), 25) << version;
    }
}

// ---- the page sandbox ------------------------------------------------------------------

// Sets or unsets environment variables for one scope.
class ScopedEnv {
  public:
    // name_ keeps only the pointer, so name must outlive the object; the tests pass string
    // literals.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        // A null value unsets the variable for the scope.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Restores the earlier value or, when there was none, unsets the variable.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PageSandboxTest, SessionBusIsFoundWhereItIsNamedOrInTheRuntimeFolder) {
    std::string tmpl = (fs::temp_directory_path() / "lumoba-sandbox-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path runtime = tmpl;
    const fs::path withSocket = runtime / "with";
    fs::create_directories(withSocket);
    // A bound Unix socket named bus in one folder and a plain file named bus in another let the
    // cases tell a socket from a file.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (withSocket / "bus").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const fs::path withFile = runtime / "file";
    fs::create_directories(withFile);
    std::ofstream(withFile / "bus") << "not a socket";
    struct Case {
        const char* what;
        const char* address;
        std::string runtimeDir;
        bool expected;
    };
    // A set address counts without its path being checked, and disabled: gives false even with a
    // socket in the runtime folder. Without an address, only a socket named bus in an absolute
    // runtime folder counts. An empty address with no runtime folder gives false.
    const std::vector<Case> cases = {
        {"named", "unix:path=/run/x/bus", "", true},
        {"disabled", "disabled:", withSocket.string(), false},
        {"socket in the runtime folder", nullptr, withSocket.string(), true},
        {"a plain file is no bus", nullptr, withFile.string(), false},
        {"nothing", nullptr, runtime.string(), false},
        {"relative runtime folder", nullptr, "run", false},
        {"empty address, no runtime folder", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.address);
        // An empty runtimeDir means the variable is unset for the case, not set to empty text.
        ScopedEnv run("XDG_RUNTIME_DIR", c.runtimeDir.empty() ? nullptr : c.runtimeDir.c_str());
        EXPECT_EQ(SessionBusAvailable(), c.expected);
    }
    ::close(fd);
    // The socket stays open through all the cases and is closed just before this removal.
    fs::remove_all(runtime);
}

TEST(PageSandboxTest, BubblewrapTrialFailsForMissingOrFailingPrograms) {
    // A path that does not exist and a program that always exits with failure both make the trial
    // report false.
    EXPECT_FALSE(BubblewrapWorks("/nonexistent/bwrap"));
    EXPECT_FALSE(BubblewrapWorks("/usr/bin/false"));
    // The default-path trial runs only where kBubblewrapPath is executable, and only its return is
    // required, not its value.
    if (::access(kBubblewrapPath, X_OK) != 0) GTEST_SKIP() << "no bubblewrap here";
    // Whether it works depends on the system; the trial must end either way.
    (void)BubblewrapWorks();
}

}  // namespace
}  // namespace Lumoba::Web
