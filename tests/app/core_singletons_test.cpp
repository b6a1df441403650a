// SingTemplateClass, LoginInfo, Core_WebThreadMgr and Core_ClientCall.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "app/core_client_call.h"
#include "app/core_web_thread_mgr.h"
#include "app/login_info.h"
#include "app/sing_template_class.h"
#include "app/utf16_text.h"
#include "platform/protocol.h"

using namespace Lumoba::App;
using Lumoba::Platform::HWND;

namespace {

// ---- SingTemplateClass ------------------------------------------------------------

std::atomic<int> g_constructed{0};

// Test singleton whose constructor counts creations and sleeps 20 ms. Two threads racing into
// GetInstance would both construct one unless creation is serialised.
class Counted : public SingTemplateClass<Counted> {
  public:
    Counted() {
        ++g_constructed;
        // Widen the window in which a second thread could also create one.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int value = 0;
};

TEST(SingTemplateClassTest, TwoThreadsGetOneObjectAndDestroyGivesAFreshOne) {
    Counted* seen[2] = {nullptr, nullptr};
    std::atomic<bool> go{false};
    std::thread a([&] {
        // Both threads spin on the flag so that their GetInstance calls start as close together as
        // possible.
        while (!go) {
        }
        seen[0] = Counted::GetInstance();
    });
    std::thread b([&] {
        while (!go) {
        }
        seen[1] = Counted::GetInstance();
    });
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    // One construction and the same pointer in both threads show the instance is created only
    // once.
    EXPECT_EQ(g_constructed, 1);

    seen[0]->value = 42;
    // Destroy clears the registered instance, so the next GetInstance builds a new object with
    // value back at 0 and the count at 2.
    Counted::Destroy();
    EXPECT_EQ(Counted::PeekInstance(), nullptr);
    Counted* fresh = Counted::GetInstance();
    EXPECT_EQ(fresh->value, 0);
    EXPECT_EQ(g_constructed, 2);

    // Deleting the instance directly clears the pointer too.
    delete fresh;
    EXPECT_EQ(Counted::PeekInstance(), nullptr);
    // Another object of the class does not disturb the registered one.
    Counted* current = Counted::GetInstance();
    { Counted local; }
    EXPECT_EQ(Counted::PeekInstance(), current);
    Counted::Destroy();
}

// ---- LoginInfo -------------------------------------------------------------------

TEST(LoginInfoTest, RecordIsFixedSizeWithCutTextsAndZeroedSlots) {
    // The record has a fixed size of 8620 bytes, checked at compile time and again on the
    // serialised bytes.
    static_assert(sizeof(LoginInfo) == 8620);
    LoginInfo info;
    // A new record starts with attempts 9 and complete 0.
    EXPECT_EQ(info.attempts, 9);
    EXPECT_EQ(info.complete, 0);

    // Text fields hold 49 units: 49 characters fit whole, and 80 are cut to 49.
    LoginInfo::SetText(info.userName, std::string(49, 'a'));
    EXPECT_EQ(LoginInfo::GetText(info.userName), std::string(49, 'a'));
    LoginInfo::SetText(info.passWd, std::string(80, 'b'));
    EXPECT_EQ(LoginInfo::GetText(info.passWd), std::string(49, 'b'));
    // 48 units then a character outside the BMP: its pair does not fit, so it is dropped whole.
    LoginInfo::SetText(info.userNameId, std::string(48, 'c') + "\xF0\x9F\x8E\xAE");
    EXPECT_EQ(LoginInfo::GetText(info.userNameId), std::string(48, 'c'));
    // Non-ASCII text round-trips through the UTF-16 storage and back to UTF-8.
    LoginInfo::SetText(info.passWdId, "密码");
    EXPECT_EQ(LoginInfo::GetText(info.passWdId), "密码");
    LoginInfo::SetText(info.pageUrl, "http://g.cn/");

    info.browser = 7;
    info.frameWindow = 8;
    info.browserWindow = 9;
    info.complete = 1;
    auto bytes = info.ToBytes();
    ASSERT_EQ(bytes.size(), 8620u);
    // The first 16 bytes are all zero even though browser, frameWindow and browserWindow were set
    // to 7, 8 and 9.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16),
              std::vector<std::uint8_t>(16, 0));

    // FromBytes rebuilds a record from exactly 8620 bytes; the texts, complete and attempts
    // survive the round trip.
    auto back = LoginInfo::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(LoginInfo::GetText(back->userName), std::string(49, 'a'));
    EXPECT_EQ(LoginInfo::GetText(back->passWdId), "密码");
    EXPECT_EQ(LoginInfo::GetText(back->pageUrl), "http://g.cn/");
    EXPECT_EQ(back->complete, 1);
    EXPECT_EQ(back->attempts, 9);

    // A buffer one byte short, or a null pointer, gives an empty optional.
    EXPECT_FALSE(LoginInfo::FromBytes(bytes.data(), 8619));
    EXPECT_FALSE(LoginInfo::FromBytes(nullptr, 8620));
    // A sender's unterminated field is terminated on receipt.
    std::vector<std::uint8_t> hostile(8620, 0x41);
    auto cleaned = LoginInfo::FromBytes(hostile.data(), hostile.size());
    ASSERT_TRUE(cleaned);
    // With every byte 0x41 no field has a terminator. userName still comes back as 49 UTF-16
    // units, and browser reads 0 whatever its bytes held.
    EXPECT_EQ(Utf8ToUtf16(LoginInfo::GetText(cleaned->userName)).size(), 49u);
    EXPECT_EQ(cleaned->browser, 0u);
}

// ---- Core_WebThreadMgr -------------------------------------------------------------

class WebThreadMgrTest : public ::testing::Test {
  protected:
    // The window factory is static; clearing it keeps the next test from calling a closure that
    // captured this fixture.
    void TearDown() override { Core_WebThreadMgr::SetWebWindowFactory(nullptr); }
    Core_WebThreadMgr mgr;
};

TEST_F(WebThreadMgrTest, CredentialsAreCopiedUpToTheFirstMissingKey) {
    // A parent window of 0 passed below is replaced by this frame window.
    mgr.frameWindow = 0x1234;
    // Credentials are copied in the order userName, passWd, userNameId, passWdId and stop at the
    // first missing key. passWdId is therefore left empty though it was given, and complete stays
    // 0.
    ASSERT_TRUE(mgr.CreateWebThread(6, "http://g.cn/", 0, -1, "x", true,
                                    {{"userName", "u"}, {"passWd", "p"}, {"passWdId", "pid"}}));
    auto param = mgr.FindWebThread(6);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->parentWindow, 0x1234u);  // 0 means the frame window
    EXPECT_EQ(param->url, "http://g.cn/");
    EXPECT_EQ(param->extraArg, "x");
    EXPECT_EQ(param->displayIndex, -1);
    ASSERT_TRUE(param->hasLogin && param->loginInfo);
    EXPECT_EQ(LoginInfo::GetText(param->loginInfo->userName), "u");
    EXPECT_EQ(LoginInfo::GetText(param->loginInfo->passWd), "p");
    EXPECT_EQ(LoginInfo::GetText(param->loginInfo->userNameId), "");
    EXPECT_EQ(LoginInfo::GetText(param->loginInfo->passWdId), "");  // after the gap
    EXPECT_EQ(param->loginInfo->complete, 0);

    // With all four keys present, complete becomes 1; a nonzero parent window and a displayIndex
    // of 6 are kept as given.
    ASSERT_TRUE(mgr.CreateWebThread(
        7, "u", 0x99, 6, "", true,
        {{"userName", "u"}, {"passWd", "p"}, {"userNameId", "a"}, {"passWdId", "b"}}));
    auto full = mgr.FindWebThread(7);
    ASSERT_TRUE(full && full->loginInfo);
    EXPECT_EQ(full->loginInfo->complete, 1);
    EXPECT_EQ(full->parentWindow, 0x99u);
    EXPECT_EQ(full->displayIndex, 6);

    // With the login flag false no record is made, even though credentials are passed.
    ASSERT_TRUE(mgr.CreateWebThread(8, "u", 0, -1, "", false, {{"userName", "u"}}));
    auto plain = mgr.FindWebThread(8);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasLogin);
    EXPECT_EQ(plain->loginInfo, nullptr);
}

TEST_F(WebThreadMgrTest, SameTabIdActsOnTheFirstInHandleOrder) {
    // Tab ids need not be unique; both threads are kept.
    ASSERT_TRUE(mgr.CreateWebThread(3, "first", 1, -1, "", false, {}));
    ASSERT_TRUE(mgr.CreateWebThread(3, "second", 1, -1, "", false, {}));
    EXPECT_EQ(mgr.WebThreadCount(), 2u);

    // Set, Find and Remove act on the first thread in handle order, here the one created first.
    mgr.SetWebThreadWindow(3, 0xAA);
    auto first = mgr.FindWebThread(3);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->url, "first");
    EXPECT_EQ(first->window, 0xAAu);

    mgr.RemoveWebThread(42);  // unknown: nothing changes
    EXPECT_EQ(mgr.WebThreadCount(), 2u);
    mgr.RemoveWebThread(3);
    EXPECT_EQ(mgr.WebThreadCount(), 1u);
    auto left = mgr.FindWebThread(3);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->url, "second");
    // The remaining thread never received the window set on the first.
    EXPECT_EQ(left->window, 0u);
}

TEST_F(WebThreadMgrTest, FactoryBuildsTheWindowOrRefusesTheThread) {
    std::vector<WebThreadHandle> handles;
    // The factory runs inside CreateWebThread with the thread already findable, so the window can
    // register itself. Returning false undoes the creation.
    Core_WebThreadMgr::SetWebWindowFactory([&](WebThreadHandle h, const WebThreadParam& p) {
        handles.push_back(h);
        if (p.url == "refuse") return false;
        // A window registers itself while being built.
        mgr.SetWebThreadWindow(p.tabId, 0x77);
        return true;
    });
    ASSERT_TRUE(mgr.CreateWebThread(1, "ok", 1, -1, "", false, {}));
    EXPECT_EQ(mgr.FindWebThread(1)->window, 0x77u);
    EXPECT_FALSE(mgr.CreateWebThread(2, "refuse", 1, -1, "", false, {}));
    EXPECT_FALSE(mgr.FindWebThread(2));
    EXPECT_EQ(mgr.WebThreadCount(), 1u);
    ASSERT_EQ(handles.size(), 2u);
    // Handles keep increasing even for a refused thread; its handle is larger than the first.
    EXPECT_LT(handles[0], handles[1]);
}

// ---- Core_ClientCall ---------------------------------------------------------------

struct Sent {
    // Target window of the captured call.
    HWND hwnd;
    std::uint64_t code;  // copy-data code or message wParam
    std::uint64_t dwData;
    std::string bytes;
    // 0x4A for calls from the byte-buffer transport; the message value for calls from the message
    // transport.
    Lumoba::Platform::UINT msg;
};

class ClientCallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The transport is a pair of callbacks. The first takes a code, a dwData value and a byte
        // buffer; the second takes a message with wParam and lParam. Both record the call and
        // return 1, so callers see success.
        call.SetTransport({[this](HWND h, Lumoba::Platform::WPARAM code, std::uint64_t dw,
                                  const void* data, std::size_t size) {
                               sent.push_back({h, code, dw,
                                               std::string(static_cast<const char*>(data), size),
                                               0x4A});
                               return Lumoba::Platform::LRESULT{1};
                           },
                           [this](HWND h, Lumoba::Platform::UINT msg, Lumoba::Platform::WPARAM w,
                                  Lumoba::Platform::LPARAM l) {
                               sent.push_back({h, w, static_cast<std::uint64_t>(l), "", msg});
                               return Lumoba::Platform::LRESULT{1};
                           }});
    }
    Core_ClientCall call;
    std::vector<Sent> sent;
};

TEST_F(ClientCallTest, NothingIsSentBeforeTheFrameWindowIsKnown) {
    // With frameWindow unset every call returns 0 and nothing reaches the transport.
    EXPECT_EQ(call.OpenGame("{}"), 0);
    EXPECT_EQ(call.LogOut(), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ClientCallTest, BridgeTextsGoAsCopyDataWithDwDataZero) {
    // A handle wider than 32 bits checks that the target is passed at full width.
    call.frameWindow = 0x500000001;
    using Op = Lumoba::Platform::LRESULT (Core_ClientCall::*)(std::string_view);
    // Each bridge text method maps to its own fixed code, sends the text bytes with dwData 0 and
    // returns the transport's result.
    const std::vector<std::pair<Op, std::uint64_t>> ops = {
        {&Core_ClientCall::CallSelf, 1027},     {&Core_ClientCall::CallLocalDBSyncer, 1028},
        {&Core_ClientCall::OpenGame, 1044},     {&Core_ClientCall::LoginInSuccess, 1045},
        {&Core_ClientCall::LoginInError, 1046}, {&Core_ClientCall::LoginOut, 1047},
        {&Core_ClientCall::CallTab, 1051},      {&Core_ClientCall::CallSaveSet, 1053}};
    for (const auto& [op, code] : ops) {
        sent.clear();
        EXPECT_EQ((call.*op)("{\"a\":1}"), 1);
        ASSERT_EQ(sent.size(), 1u) << code;
        EXPECT_EQ(sent[0].hwnd, 0x500000001u);
        EXPECT_EQ(sent[0].code, code);
        EXPECT_EQ(sent[0].dwData, 0u);
        EXPECT_EQ(sent[0].bytes, "{\"a\":1}");  // no terminator
    }
    sent.clear();
    // Empty text is still sent, as a zero-length buffer.
    call.OpenGame("");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes.size(), 0u);
    sent.clear();
    // SendBridgeText refuses codes outside the bridge set, returning 0 without sending.
    EXPECT_EQ(call.SendBridgeText(1000, "x"), 0);  // not a bridge code
    EXPECT_TRUE(sent.empty());
}

TEST_F(ClientCallTest, CommandsGoAsMessage0x4E8) {
    call.frameWindow = 9;
    call.UpdateAvatar();
    call.LogOut();
    call.OpenSettings();
    call.WipeCache();
    // 0x419 is refused, so only the four command calls are recorded, in call order.
    EXPECT_EQ(call.SendBridgeCommand(0x419), 0);
    ASSERT_EQ(sent.size(), 4u);
    const std::uint64_t expected[] = {0x418, 0x41A, 0x41C, 0x41F};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i].msg, 0x4E8u);
        EXPECT_EQ(sent[i].code, expected[i]);
        EXPECT_EQ(sent[i].dwData, 0u);  // lParam
    }
}

TEST_F(ClientCallTest, FavouriteIsA4096ByteRecordWithCutFields) {
    call.frameWindow = 9;
    std::string longUrl = "http://g.cn/" + std::string(3000, 'x');
    // 2046 ASCII bytes followed by a 3-byte character; keeping 2047 bytes would split it, so the
    // title is cut back to 2046.
    std::string title = std::string(2046, 't') + "中";  // would end mid-character at 2047
    call.AddFavorite(longUrl, title);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 1026u);
    EXPECT_EQ(sent[0].dwData, 0u);
    // The record is 4096 bytes: the url in the first 2048, the title in the second 2048, each cut
    // to at most 2047 bytes plus a terminator.
    ASSERT_EQ(sent[0].bytes.size(), 4096u);
    // The 3012-byte url keeps its first 2047 bytes.
    EXPECT_EQ(std::string(sent[0].bytes.c_str()), longUrl.substr(0, 2047));
    EXPECT_EQ(sent[0].bytes[2047], '\0');
    EXPECT_EQ(std::string(sent[0].bytes.c_str() + 2048), std::string(2046, 't'));
    EXPECT_EQ(sent[0].bytes[4095], '\0');
}

}  // namespace
