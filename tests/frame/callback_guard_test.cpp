// The main window's GTK callbacks stop an exception of the handler behind them:
// it is logged with the callback's name, and the main loop and the object go on,
// so the same event reaches the handler again.
#include "ui/callback_guard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/page_notice.h"
#include "frame/spare_browser.h"
#include "tests/support/main_loop_wait.h"

using namespace Lumoba;

namespace {

// Gathers every warning logged in the callback guard's domain into logged_, so each test can check
// the line the guard wrote.
class CallbackGuardTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }
    void SetUp() override {
        // Only warnings in UI::kCallbackLogDomain come here, and each message text is stored.
        // TearDown removes the handler, so no later log reaches a destroyed vector.
        handler_ = g_log_set_handler(
            UI::kCallbackLogDomain, G_LOG_LEVEL_WARNING,
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
                static_cast<std::vector<std::string>*>(data)->emplace_back(message);
            },
            &logged_);
    }
    void TearDown() override { g_log_remove_handler(UI::kCallbackLogDomain, handler_); }

    std::vector<std::string> logged_;
    guint handler_ = 0;
};

// Every button inside `widget`, in order.
std::vector<GtkButton*> NoticeButtons(GtkWidget* widget) {
    std::vector<GtkButton*> found;
    if (GTK_IS_BUTTON(widget)) found.push_back(GTK_BUTTON(widget));
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) {
            auto inner = NoticeButtons(GTK_WIDGET(c->data));
            found.insert(found.end(), inner.begin(), inner.end());
        }
        g_list_free(children);
    }
    return found;
}

struct Case {
    const char* what;
    std::function<void()> raise;
    const char* message;  // expected in the log line
};

// One case throws a std::exception, and its what() text must appear in the log. The other throws
// an int, which the guard must report as "unknown exception".
const Case kCases[] = {
    {"std::exception", [] { throw std::runtime_error("handler broke"); }, "handler broke"},
    {"not a std::exception", [] { throw 7; }, "unknown exception"},
};

TEST_F(CallbackGuardTest, SpareStartThatThrowsIsLoggedAndTriedAgain) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        logged_.clear();
        int starts = 0;
        // The start function counts each call and then throws, so a start never succeeds.
        Frame::SpareBrowser spare([&](const std::string&, int) -> bool {
            ++starts;
            c.raise();
            return true;
        });
        spare.PrepareSoon(0);
        // Runs the main loop until the timer set by PrepareSoon(0) has fired and called the
        // throwing start once.
        ASSERT_TRUE(Testing::RunUntil([&] { return starts == 1; }));
        // The failed start left no timer or start behind: the next request starts again.
        spare.PrepareSoon(0);
        ASSERT_TRUE(Testing::RunUntil([&] { return starts == 2; }));
        // Both starts threw, so no spare browser is ready.
        EXPECT_FALSE(spare.ready());
        // Each throwing start leaves exactly one log line.
        ASSERT_EQ(logged_.size(), 2u);
        EXPECT_NE(logged_[0].find("SpareBrowser::prepare_cb"), std::string::npos) << logged_[0];
        EXPECT_NE(logged_[0].find(c.message), std::string::npos) << logged_[0];
    }
}

TEST_F(CallbackGuardTest, NoticeButtonThatThrowsIsLoggedAndStillAnswers) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        logged_.clear();
        GtkWidget* area = gtk_fixed_new();
        // Takes the floating reference, so the fixed area outlives the notice built inside it
        // until the unref below.
        g_object_ref_sink(area);
        int clicks = 0;
        {
            Frame::PageNotice notice(GTK_FIXED(area), "gone",
                                     {"again",
                                      [&] {
                                          ++clicks;
                                          c.raise();
                                      }},
                                     {"close", [] {}});
            notice.Show(true);
            const std::vector<GtkButton*> buttons = NoticeButtons(area);
            ASSERT_EQ(buttons.size(), 2u);
            // Both clicks go to the first button, whose handler counts and then throws. The guard
            // has to let the second click reach the handler again.
            gtk_button_clicked(buttons[0]);
            gtk_button_clicked(buttons[0]);
            // The loop goes on after the stopped exceptions.
            bool idleRan = false;
            // The idle source runs only if the main loop is still dispatching after the two
            // stopped exceptions.
            g_idle_add(
                [](gpointer ran) -> gboolean {
                    *static_cast<bool*>(ran) = true;
                    return G_SOURCE_REMOVE;
                },
                &idleRan);
            EXPECT_TRUE(Testing::RunUntil([&] { return idleRan; }));
            EXPECT_EQ(clicks, 2);
            // The thrown exceptions did not hide the notice.
            EXPECT_TRUE(notice.IsShown());
        }
        g_object_unref(area);
        ASSERT_EQ(logged_.size(), 2u);
        EXPECT_NE(logged_[0].find("PageNotice::clicked_cb"), std::string::npos) << logged_[0];
        EXPECT_NE(logged_[0].find(c.message), std::string::npos) << logged_[0];
    }
}

}  // namespace
