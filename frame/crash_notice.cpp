#include "frame/crash_notice.h"

#include <cstdio>
#include <exception>

#include "app/crash_reports.h"
#include "dialogs/c_prompt_dlg.h"
#include "ui/tab_layout.h"

namespace Lumoba::Frame {

namespace {
// The newest reports kept in the crash folder.
constexpr std::size_t kKeptCrashReports = 50;
}  // namespace

std::string CrashNoticeText(int count, const std::filesystem::path& folder) {
    std::string text = "<c #666666>Lumoba上次运行时意外退出";
    if (count > 1) text += "（共" + std::to_string(count) + "次）";
    text += "，崩溃报告已保存在：<n>" + folder.string() + "</c>";
    return text;
}

bool TellOfRecordedCrashes(GtkWindow* owner, const std::filesystem::path& folder) {
    if (const int removed = App::PruneCrashReports(folder, kKeptCrashReports))
        std::fprintf(stderr, "main frame: %d old crash reports removed\n", removed);
    const auto untold = App::FindUntoldCrashReports(folder);
    if (!untold) return false;
    // Recorded first: a notice that fails to show must not come back at every start.
    if (!App::MarkCrashReportsTold(folder, untold->newest))
        std::fprintf(stderr, "main frame: cannot record the crash reports as told\n");
    std::fprintf(stderr, "main frame: crash reports told: %d in %s\n", untold->count,
                 folder.c_str());
    try {
        auto* notice =
            Dialog::CPromptDlg::ShowNotice(CrashNoticeText(untold->count, folder), owner);
        // A message, not a question: the information symbol and OK alone.
        if (auto* symbol = notice->FindControl<UI::TabLayout>("switchBtn")) symbol->SelectItem(0);
        if (auto* cancel = notice->FindControl("cancelBtn")) cancel->SetVisible(false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main frame: crash notice: %s\n", e.what());
        return false;
    }
    return true;
}

}  // namespace Lumoba::Frame
