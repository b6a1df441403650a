// "开小号": tabs whose processes keep their web data in a small-account slot of
// their own, so one site can be signed in as several users side by side.
#include <glib.h>

#include <exception>

#include "app/browser_process_launcher.h"
#include "app/small_account_slots.h"
#include "dialogs/c_prompt_dlg.h"
#include "frame/core_main_frame.h"
#include "frame/main_frame.h"
#include "platform/protocol.h"

namespace Lumoba::Frame {

namespace {

constexpr const char* kAllSlotsTakenText = "小号已开满，请先关闭一个小号标签。";

// The address a small account opens: the tab's own, or the home page for an
// internal page or a tab without a page.
std::string SmallAccountAddress(int id, const CTabData* data, const std::string& homeUrl) {
    if (id > Protocol::kSpareTabId && data && !data->url.empty() && data->url != "about:blank")
        return data->url;
    return homeUrl.empty() ? "about:blank" : homeUrl;
}

}  // namespace

bool Core_MainFrame::OpenSmallAccount() { return OpenSmallAccount(CurrentTab()); }

bool Core_MainFrame::OpenSmallAccount(int id) {
    const auto slot = App::LowestFreeSmallAccountSlot(SessionSlotsInUse());
    if (!slot) {
        g_message("small account: every slot (%d to %d) is taken", App::kFirstSmallAccountSlot,
                  App::kLastSmallAccountSlot);
        try {
            Dialog::CPromptDlg::ShowNotice(kAllSlotsTakenText, frame_.GetGtkWindow());
        } catch (const std::exception& e) {
            g_warning("small account: notice: %s", e.what());
        }
        return false;
    }
    const auto data = TabData(id);
    const CMyTab* tab = FindButton(id);
    const std::string url = SmallAccountAddress(id, data.get(), homeUrl_);
    g_message("small account %d opened for tab %d", *slot, id);
    return AddTab(tab && tab->IsRight(), url, true, *slot);
}

std::vector<int> Core_MainFrame::SessionSlotsInUse() const {
    std::vector<int> slots;
    for (const bool right : {false, true})
        for (const int id : StripIds(right))
            if (const CMyTab* tab = FindButton(id); tab && tab->GetSessionSlot())
                slots.push_back(tab->GetSessionSlot());
    return slots;
}

bool Core_MainFrame::StartTabProcess(const std::string& url, int id, int sessionSlot) {
    if (!App::IsSmallAccountSlot(sessionSlot)) return start_ && start_(url, id, frame_.GetHwnd());
    return startSmall_ ? startSmall_(url, id, frame_.GetHwnd(), sessionSlot)
                       : App::StartBrowserProcess(url, id, frame_.GetHwnd(), sessionSlot);
}

}  // namespace Lumoba::Frame
