/*
 * Runs the two cleaning actions once a prompt gets a yes. Cache clearing posts one message to
 * every tab and shows a notice. Memory cleaning records the summed PSS of this program's process
 * tree, posts the release message, trims its own heap and arms a one-shot timer, which measures
 * again and reports the difference.
 */
#include "frame/cleaning_tools.h"

#include <glib.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dialogs/c_prompt_dlg.h"
#include "platform/process_memory.h"
#include "platform/protocol.h"
#include "ui/callback_guard.h"

namespace Lumoba::Frame {

namespace {

namespace P = Protocol;

// The tab processes release asynchronously (the collection runs in the web
// processes); the figure is taken after this pause.
constexpr guint kMemorySettleMs = 2500;

// result stays -1 unless the prompt writes it; only 1 counts as a yes.
bool Asked(const char* question, GtkWindow* owner) {
    int result = -1;
    Dialog::CPromptDlg prompt(question, &result, true, owner);
    return result == 1;
}

// "12.3 MB", from KiB.
std::string Megabytes(long long kib) {
    char text[32];
    // For example, 12595 KiB gives 12595 / 1024 = 12.3, shown as "12.3 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(kib) / 1024.0);
    return text;
}

struct MemoryRound {
    long long beforeKiB = 0;
};

gboolean memory_settled_cb(gpointer data) {
    UI::GuardCallback("memory_settled_cb", [data] {
        const auto* round = static_cast<const MemoryRound*>(data);
        const long long after = Platform::SummedPssKiB(Platform::OwnProcessTree(::getpid()));
        // Clamped at zero: if the tree grew meanwhile, say from 500000 to 510000 KiB, the notice
        // reports 0.0 MB.
        const long long released = round->beforeKiB > after ? round->beforeKiB - after : 0;
        g_message("memory cleaned: PSS %lld KiB before, %lld KiB after", round->beforeKiB, after);
        // The main window's notice; it goes with the window when that closes first.
        Dialog::CPromptDlg::ShowNotice("<c #666666>成功清理内存，释放了 " + Megabytes(released) +
                                       "</c>");
    });
    return G_SOURCE_REMOVE;
}

}  // namespace

void ClearCacheAfterQuestion(GtkWindow* owner, const PostToTabs& postToTabs) {
    if (!Asked("<c #666666>清除缓存</c>", owner)) return;
    if (postToTabs) postToTabs(P::WM_LUMOBA_WEB_CLEAR_CACHE);
    g_message("cache clearing asked of every tab");
    Dialog::CPromptDlg::ShowNotice("<c #666666>成功清除缓存</c>", owner);
}

void CleanMemoryAfterQuestion(GtkWindow* owner, const PostToTabs& postToTabs) {
    if (!Asked("<c #666666>清理内存</c>", owner)) return;
    // Heap-allocated because it outlives this call; the timer's destroy function deletes it after
    // the single run.
    auto* round = new MemoryRound;
    round->beforeKiB = Platform::SummedPssKiB(Platform::OwnProcessTree(::getpid()));
    if (postToTabs) postToTabs(P::WM_LUMOBA_WEB_RELEASE_MEMORY);
    ::malloc_trim(0);
    g_timeout_add_full(G_PRIORITY_DEFAULT, kMemorySettleMs, memory_settled_cb, round,
                       [](gpointer data) { delete static_cast<MemoryRound*>(data); });
}

}  // namespace Lumoba::Frame
