#pragma once
// A stand-in for the main window's bus window: records what a dialog sends it
// and, when `ack` is set, answers a request as the hidden sign-in browser does
// (message 0x513 to the request's "hwnd").
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/support/xdg_folders.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Testing {

struct FakeFrame {
    struct Copy {
        Platform::WPARAM code;
        std::string text;
    };
    std::vector<Copy> copies;
    std::vector<Platform::UINT> messages;
    std::vector<Platform::WPARAM> messageWParams;  // beside `messages`
    std::optional<Platform::LPARAM> ack;
    Platform::HWND hwnd = 0;

    FakeFrame() {
        hwnd = Platform::CreateMessageWindow([this](Platform::HWND, Platform::UINT msg,
                                                    Platform::WPARAM w,
                                                    Platform::LPARAM l) -> Platform::LRESULT {
            if (msg != Platform::WM_COPYDATA) {
                messages.push_back(msg);
                messageWParams.push_back(w);
                return 0;
            }
            const auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(l);
            copies.push_back({w, std::string(static_cast<const char*>(cds->lpData), cds->cbData)});
            if (ack) {
                const auto json = Platform::ParseJson(copies.back().text);
                if (json && (*json)["hwnd"].isUInt64())
                    Platform::SendMessage((*json)["hwnd"].asUInt64(),
                                          Protocol::WM_LUMOBA_LOGIN_REQUEST_DONE, 0, *ack);
            }
            return 0;
        });
    }
    ~FakeFrame() { Platform::DestroyMessageWindow(hwnd); }
};

// The fixture of the sign-in dialogs' tests: a display, the bus served by the
// main loop, the skin, temporary XDG folders, a FakeFrame, and every critical
// message of the toolkit counted as a failure (a widget used after it went).
class SignInDialogTest : public TempXdgFolder {
  protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }
    void SetUp() override {
        TempXdgFolder::SetUp();
        for (const char* domain : {"Gtk", "Gdk", "GLib-GObject"})
            logHandlers_.emplace_back(domain, g_log_set_handler(domain, G_LOG_LEVEL_CRITICAL,
                                                                CountCritical_cb, &criticals_));
    }
    void TearDown() override {
        for (const auto& [domain, id] : logHandlers_) g_log_remove_handler(domain, id);
        EXPECT_EQ(criticals_, 0);
        TempXdgFolder::TearDown();
    }
    static void CountCritical_cb(const gchar*, GLogLevelFlags, const gchar* message, gpointer n) {
        ++*static_cast<int*>(n);
        ADD_FAILURE() << message;
    }

    FakeFrame frame_;
    int criticals_ = 0;
    std::vector<std::pair<const char*, guint>> logHandlers_;
};

}  // namespace Lumoba::Testing
