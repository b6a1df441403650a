/*
 * Keeps the latest version-check reply and turns it into the two markup texts of the update
 * notice. StoreReply may run on any thread: it builds a Release outside the lock, cutting each
 * text to a byte limit, and swaps it in under mutex_. StoredRelease copies it out under the same
 * lock for ShowNotice. The single window is held in a function-local slot filled by GetOrCreate.
 * okBtn or Enter runs the startUpdater_ callback and hides the notice; closeBtn and cancelBtn only
 * hide it.
 */
#include "dialogs/c_pop_update.h"

#include <gdk/gdkkeysyms.h>

#include <cstdio>
#include <memory>

#include "dialogs/dialog_hooks.h"
#include "ui/markup.h"
#include "ui/shown_text.h"

namespace Lumoba::Dialog {

namespace {

std::unique_ptr<CPopUpdate>& Slot() {
    // Owns the instance; Existing returns nullptr until the first GetOrCreate succeeds.
    static std::unique_ptr<CPopUpdate> instance;
    return instance;
}

// Text from the service is shown as it reads; its line breaks, written "<n>"
// as in the program's markup, stay line breaks.
std::string Plain(const std::string& text) {
    constexpr std::string_view kBreak = "<n>";
    const std::string_view all(text);
    std::string shown;
    std::size_t from = 0;
    // Each pass copies the text before the next "<n>" through MarkupLiteral and puts the tag back.
    // In "a<n>b<c>", only the first tag stays markup and "b<c>" is made literal.
    for (std::size_t at = all.find(kBreak); at != std::string_view::npos;
         from = at + kBreak.size(), at = all.find(kBreak, from)) {
        shown += UI::MarkupLiteral(all.substr(from, at - from));
        shown += kBreak;
    }
    // The text after the last break, or the whole text when there is none, is made literal too.
    return shown + UI::MarkupLiteral(all.substr(from));
}

std::string Member(const Json::Value& reply, const char* name) {
    // A reply that is not an object, a missing member, or a member that is not a string all give
    // an empty string.
    if (!reply.isObject()) return {};
    const Json::Value& value = reply[name];
    return value.isString() ? value.asString() : std::string();
}

// The shown texts of a reply are cut so the whole notice fits in one label text:
// a short line for the version, date and size, a few paragraphs of description
// and a list of short features.
constexpr std::size_t kMaxLineBytes = 64;
constexpr std::size_t kMaxDescriptionBytes = 2048;
constexpr std::size_t kMaxFeatures = 30;
constexpr std::size_t kMaxFeatureBytes = 160;

}  // namespace

CPopUpdate& CPopUpdate::GetOrCreate(GtkWindow* owner) {
    if (!Slot()) {
        auto created = std::make_unique<CPopUpdate>();
        created->Create(owner ? owner : MainFrameWindow(), "PopUpdate", UI::WindowKind::Dialog);
        // The slot is filled only after Create succeeds, so a LayoutError leaves it empty and the
        // next call tries again.
        Slot() = std::move(created);
    }
    return *Slot();
}

CPopUpdate* CPopUpdate::Existing() { return Slot().get(); }

void CPopUpdate::InitWindow() {
    RequireControl("okBtn");
    RequireControl("headText");
    RequireControl("bottomText");
}

void CPopUpdate::StoreReply(const Json::Value& reply) {
    Release release;
    release.version = UI::CutShownText(Member(reply, "version"), kMaxLineBytes);
    release.date = UI::CutShownText(Member(reply, "date"), kMaxLineBytes);
    release.size = UI::CutShownText(Member(reply, "size"), kMaxLineBytes);
    release.description = UI::CutShownText(Member(reply, "description"), kMaxDescriptionBytes);
    // md5 and url are stored uncut; no text built here uses them.
    release.md5 = Member(reply, "md5");
    release.url = Member(reply, "url");
    const Json::Value& features =
        reply.isObject() ? reply["upfunctions"] : Json::Value::nullSingleton();
    if (features.isArray()) {
        for (const Json::Value& item : features) {
            // At most 30 features are kept. Items without a string "content" are skipped and do
            // not count toward the 30.
            if (release.features.size() == kMaxFeatures) break;
            if (item.isObject() && item["content"].isString())
                release.features.push_back(
                    UI::CutShownText(item["content"].asString(), kMaxFeatureBytes));
        }
    }
    // Only the move happens under the lock, so a reader waits for the swap and not for the
    // parsing.
    std::lock_guard lock(mutex_);
    release_ = std::move(release);
}

CPopUpdate::Release CPopUpdate::StoredRelease() const {
    std::lock_guard lock(mutex_);
    return release_;
}

std::string CPopUpdate::FeatureListText(const std::vector<std::string>& features) {
    std::string text;
    for (std::size_t i = 0; i < features.size(); ++i)
        text += std::to_string(i + 1) + "." + Plain(features[i]) + ";<n>";
    return text;
}

std::string CPopUpdate::HeadText(const Release& r) {
    return "<c #666666>最新版本：</c><c #c4140a>" + Plain(r.version) +
           "</c><n><c #666666>发布时间：" + Plain(r.date) + "<n>文件大小：" + Plain(r.size) +
           "</c>";
}

std::string CPopUpdate::BottomText(const Release& r) {
    return "<c #333333><f 0>版本说明：</f></c><n><c #666666><f 2>" + Plain(r.description) +
           "</f></c><n><c #333333><f 0>新功能：</f></c><n><c #666666><f 2>" +
           FeatureListText(r.features) + "</f></c>";
}

bool CPopUpdate::OffersUpdate(const std::string& installed, const std::string& offered) {
    // Any difference counts, older or newer. An offered "2.0" with "2.1" installed still shows
    // okBtn.
    return !offered.empty() && offered != installed;
}

void CPopUpdate::ShowNotice(const std::string& installedVersion) {
    auto* head = FindControl("headText");
    auto* bottom = FindControl("bottomText");
    // Without both labels nothing is filled and the window stays hidden.
    if (!head || !bottom) return;
    const Release release = StoredRelease();
    if (auto* ok = FindControl("okBtn"))
        ok->SetVisible(OffersUpdate(installedVersion, release.version));
    head->SetText(HeadText(release));
    bottom->SetText(BottomText(release));
    // The window is centred on every showing, after the texts may have changed its content.
    CenterWindow();
    ShowWindow(true);
}

void CPopUpdate::StartUpdater() {
    if (startUpdater_) startUpdater_();
    ShowWindow(false);
}

void CPopUpdate::Notify(UI::Notification& n) {
    if (n.type != UI::NotifyType::kClick || !n.sender) return;
    const std::string& name = n.sender->GetName();
    if (name == "closeBtn" || name == "cancelBtn") ShowWindow(false);
    if (name == "okBtn") StartUpdater();
}

bool CPopUpdate::PreTranslateKey(GdkEventKey* ev) {
    if (ev->type != GDK_KEY_PRESS) return false;
    if (ev->keyval == GDK_KEY_Return || ev->keyval == GDK_KEY_KP_Enter) {
        auto* ok = FindControl("okBtn");
        if (ok && ok->IsVisible()) StartUpdater();
        // Enter is reported as handled even when okBtn is hidden; it then does nothing.
        return true;
    }
    return false;
}

}  // namespace Lumoba::Dialog
