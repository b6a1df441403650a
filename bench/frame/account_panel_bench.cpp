// Account folder panel benchmark (run on a display:
// tests/with_xvfb build/bench/frame/account_panel_bench [runs]):
//  - RebuildAccountList of 1,000 accounts in 50 groups, the model alone and with
//    the panel making its rows;
//  - the panel's first paint after a rebuild: from the start of the rebuild to
//    the end of the window's next drawn frame, with the panel open;
//  - filtering per keystroke at that size: typing a query one character at a
//    time, each step up to the list laid out again.
// Prints medians (and min/max); never fails.
#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/account_folder.h"
#include "frame/main_frame.h"
#include "ui/edit.h"
#include "ui/option.h"

using namespace Lumoba;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Takes ms by value and sorts the copy; for an even count the median is the upper of the two
// middle values. ms must not be empty.
void Print(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-58s median %8.2f ms  min %8.2f  max %8.2f  (%zu runs)\n", what,
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

// Builds groups × perGroup accounts as JSON for RebuildAccountList. Account numbers g * perGroup +
// a run from 0 with no repeats, and group ids start at 100.
Json::Value Tree(int groups, int perGroup) {
    Json::Value tree(Json::objectValue);
    Json::Value& list = tree["accountGroups"] = Json::Value(Json::arrayValue);
    for (int g = 0; g < groups; ++g) {
        Json::Value group(Json::objectValue);
        // The first two groups get their own fixed titles, and the rest get a numbered title.
        group["title"] = g == 0   ? "最近添加帐号"
                         : g == 1 ? "未分组帐号"
                                  : "游戏分组 " + std::to_string(g);
        group["accountGroupId"] = g + 100;
        Json::Value& children = group["children"] = Json::Value(Json::arrayValue);
        for (int a = 0; a < perGroup; ++a) {
            Json::Value account(Json::objectValue);
            const std::string n = std::to_string(g * perGroup + a);
            account["title"] = "Game Account " + n;
            account["userName"] = "player" + n;
            account["password"] = "secret" + n;
            account["url"] = "http://game" + std::to_string(g) + ".example/login";
            account["pageUserId"] = "user";
            account["pagePasswordId"] = "pass";
            children.append(account);
        }
        list.append(group);
    }
    return tree;
}

// Runs every pending GTK event without blocking and returns once none are left.
void Pump() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Marks the frame as drawn; returning FALSE lets the draw signal continue to any other handlers.
gboolean drawn_cb(GtkWidget*, cairo_t*, gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "lumoba-panel-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = tmpl;
    // Points the XDG data and config folders into the temporary root before GTK starts.
    g_setenv("XDG_DATA_HOME", (root / "data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (root / "config").c_str(), TRUE);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display (run it under tests/with_xvfb)\n");
        return 1;
    }
    UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    // 50 groups of 20 give the 1,000 accounts named in the printout.
    const Json::Value tree = Tree(50, 20);

    Frame::CMainFrame frame;
    frame.Create(nullptr, "LumobaBox");
    frame.MoveWindow(0, 0, 1200, 800);
    frame.ShowWindow();
    Frame::AccountFolder folder(frame, root / "accounts.xml");
    folder.Install();
    // Opens the account panel so the rebuilds below make its rows; Pump lets the window settle
    // before any timing starts.
    frame.RequireControl<UI::Option>("btnAccountBox").Activate();
    Pump();

    std::vector<double> modelOnly, withPanel, firstPaint, keystroke;
    // A second model on its own file, with no panel attached, gives the model-alone figure.
    Accounts::AccountModel bare(root / "bare.xml");
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        bare.RebuildAccountList(tree);
        modelOnly.push_back(Ms(t0, Clock::now()));

        bool drawn = false;
        // Connected after the default handler, so the flag is set only once the window has
        // finished drawing that frame.
        const gulong h =
            g_signal_connect_after(frame.GetGtkWindow(), "draw", G_CALLBACK(drawn_cb), &drawn);
        t0 = Clock::now();
        folder.Model().RebuildAccountList(tree);
        withPanel.push_back(Ms(t0, Clock::now()));
        // Then waits, blocking on events, until the frame is drawn or 10 seconds have passed since
        // the rebuild began.
        gtk_widget_queue_draw(GTK_WIDGET(frame.GetGtkWindow()));
        while (!drawn && Ms(t0, Clock::now()) < 10000) gtk_main_iteration_do(TRUE);
        firstPaint.push_back(Ms(t0, Clock::now()));
        // The handler holds the address of drawn, which is local to this run, so it must be
        // disconnected before the next run.
        g_signal_handler_disconnect(frame.GetGtkWindow(), h);

        auto& edit = frame.RequireControl<UI::Edit>("accountFolderSearchEdit");
        std::string typed;
        // "game account 99" gives 15 keystrokes, each timed from setting the text, through the
        // notification, to the finished layout.
        for (char c : std::string("game account 99")) {
            typed += c;
            t0 = Clock::now();
            edit.SetText(typed);
            frame.SendNotify(&edit, UI::NotifyType::kTextChanged);
            frame.LayoutNow();
            keystroke.push_back(Ms(t0, Clock::now()));
        }
        // Clearing the query leaves the list unfiltered for the next run's rebuild.
        edit.SetText("");
        frame.SendNotify(&edit, UI::NotifyType::kTextChanged);
        Pump();
    }
    std::printf("account folder, 1,000 accounts in 50 groups:\n");
    Print("RebuildAccountList, model alone (incl. local copy write)", modelOnly);
    Print("RebuildAccountList with the panel's rows", withPanel);
    Print("rebuild to the end of the panel's first drawn frame", firstPaint);
    Print("search filtering per keystroke (incl. list layout)", keystroke);
    // Removes the temporary root, including both account files.
    std::filesystem::remove_all(root);
    return 0;
}
