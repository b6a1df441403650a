/*
 * Builds one tab of the tab strip: a left edge, a body holding the loading animation, favicon,
 * account badge, title and an optional close button, and a right edge. Every part except the close
 * button has its mouse input disabled, so presses land on the CMyTab. DoEvent handles press, drag
 * and release itself and forwards the other input through the CMyTabEvents callbacks. The tab id
 * is kept in the tag, and the full title is kept in the tooltip, which GetTitle reads back.
 */
#include "frame/c_my_tab.h"

#include "app/small_account_slots.h"
#include "ui/animation.h"
#include "ui/attribute_value.h"
#include "ui/button.h"
#include "ui/icon.h"
#include "ui/label.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {
namespace {

// SetActive swaps these three pairs; the constructor starts with the normal images.
constexpr const char* kNormalLeft = "MAIN_TAB_NORMAL_LEFT_BG.png";
constexpr const char* kNormalBody = "MAIN_TAB_NORMAL_BG.png";
constexpr const char* kNormalRight = "MAIN_TAB_NORMAL_RIGHT_BG.png";
constexpr const char* kActiveLeft = "MAIN_TAB_ACTIVE_LEFT_BG.png";
constexpr const char* kActiveBody = "MAIN_TAB_ACTIVE_BG.png";
constexpr const char* kActiveRight = "MAIN_TAB_ACTIVE_RIGHT_BG.png";

// Parts pass the pointer to the button itself, so a press anywhere on the tab
// selects or drags it (the close button keeps its own clicks).
template <typename T>
T* Part(T* c, std::string_view attributes) {
    c->SetAttributeList(attributes);
    c->SetMouseEnabled(false);
    return c;
}

}  // namespace

CMyTab::CMyTab(int id, bool internalPage, const CMyTabEvents* events)
    : events_(events), internalPage_(internalPage) {
    // Going through intptr_t sign-extends the id, so a negative id survives the round trip through
    // the unsigned tag.
    SetTag(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(id)));
    SetFixedHeight(kHeight);
    SetMaxWidth(internalPage ? kInternalMaxWidth : kMaxWidth);
    SetCaption(false);

    left_ =
        Part(new UI::Control, R"(width="7" bkimage="MAIN_TAB_NORMAL_LEFT_BG.png" caption="false")");
    body_ = Part(new UI::HorizontalLayout, R"(bkimage="MAIN_TAB_NORMAL_BG.png" caption="false")");
    // The animation and the icon float at the same spot; SetLoading shows exactly one of them, and
    // the animation starts hidden.
    gif_ =
        Part(new UI::Animation,
             R"(pos="0,11,0,0" width="16" height="16" float="true" gif="AAA.gif" caption="false")");
    gif_->SetVisible(false);
    icon_ = Part(
        new UI::Icon,
        internalPage
            ? R"(pos="0,11,0,0" width="16" height="16" float="true" defaultIco="MAIN_ICON.ico" caption="false")"
            : R"(pos="0,11,0,0" width="16" height="16" float="true" defaultIco="MAIN_DEFAULT_ICON.ico" caption="false")");
    // The 19-pixel left inset leaves room for the 16-pixel icon that floats over that spot.
    auto* titleArea = Part(new UI::HorizontalLayout, R"(inset="19,5,0,0" caption="false")");
    title_ = Part(new UI::Label,
                  R"(text="新建标签页" textcolor="0x515151" endellipsis="true" caption="false")");
    // A small account's badge: white on orange, level with the favicon.
    sessionBadge_ =
        Part(new UI::Label, R"(width="24" height="16" padding="0,6,4,0" bkcolor="0xFFE8743B" )"
                            R"(textcolor="0xFFFFFFFF" align="center" borderround="3,3" )"
                            R"(caption="false")");
    // The badge stays hidden until SetSessionSlot gives it a non-empty mark.
    sessionBadge_->SetVisible(false);
    titleArea->Add(sessionBadge_);
    titleArea->Add(title_);
    body_->Add(gif_);
    body_->Add(icon_);
    body_->Add(titleArea);
    // Internal pages get no close button, so closeBtn_ stays null for them; SetUserData and
    // SetLocked check it.
    if (!internalPage) {
        closeArea_ = Part(new UI::Container, R"(width="17" caption="false")");
        closeBtn_ = new UI::Button;
        closeBtn_->SetAttributeList(
            R"(pos="0,12,0,0" width="13" height="13" float="true" )"
            R"(normalimage="file='MAIN_TAB_NORMAL_CLOSE_BTN.PNG' source='0,0,13,13'" )"
            R"(hotimage="file='MAIN_TAB_NORMAL_CLOSE_BTN.PNG' source='0,13,13,26'" )"
            R"(pushedimage="file='MAIN_TAB_NORMAL_CLOSE_BTN.PNG' source='0,26,13,39'" )"
            R"(keyboard="false" caption="false")");
        closeBtn_->SetToolTip("关闭标签");
        closeArea_->Add(closeBtn_);
        body_->Add(closeArea_);
    }
    right_ = Part(new UI::Control,
                  R"(width="7" bkimage="MAIN_TAB_NORMAL_RIGHT_BG.png" caption="false")");
    Add(left_);
    Add(body_);
    Add(right_);
}

void* CMyTab::GetInterface(std::string_view name) {
    if (UI::EqualsNoCase(name, "MyTab")) return this;
    return UI::HorizontalLayout::GetInterface(name);
}

void CMyTab::SetUserData(std::string group) {
    // The close button is given the same string as its name.
    if (closeBtn_) closeBtn_->SetName(group);
    UI::HorizontalLayout::SetUserData(std::move(group));
}

void CMyTab::SetToolTip(std::string tip) {
    // The tab's own tooltip is the one GetTitle reads; the parts get copies.
    left_->SetToolTip(tip);
    body_->SetToolTip(tip);
    right_->SetToolTip(tip);
    title_->SetToolTip(tip);
    UI::HorizontalLayout::SetToolTip(std::move(tip));
}

void CMyTab::SetTitle(const std::string& title) {
    // A page's title is plain text: the label draws it as it is, never as markup.
    title_->SetText(title);
    // The title is also stored as the tooltip, so GetTitle returns it whole even when the label
    // ends it with an ellipsis; GetDrawnTitle returns what the label shows.
    SetToolTip(title);
    title_->Invalidate();
}

void CMyTab::SetSessionSlot(int slot) {
    // A slot that is not a small-account slot becomes kSharedSessionSlot, and the badge is shown
    // only when that slot's mark is non-empty.
    sessionSlot_ = App::IsSmallAccountSlot(slot) ? slot : App::kSharedSessionSlot;
    const std::string mark = App::SmallAccountMark(sessionSlot_);
    sessionBadge_->SetText(mark);
    sessionBadge_->SetVisible(!mark.empty());
    NeedUpdate();
}

std::string CMyTab::GetSessionMark() const {
    // Returns an empty string while the badge is hidden.
    return sessionBadge_->IsOwnVisible() ? sessionBadge_->GetDrawnText() : std::string();
}

std::string CMyTab::GetDrawnTitle() const { return title_->GetDrawnText(); }

// A tab whose tooltip was never set reports kDefaultTitle.
std::string CMyTab::GetTitle() const { return GetToolTip().empty() ? kDefaultTitle : GetToolTip(); }

void CMyTab::SetLoading(bool loading) {
    gif_->SetVisible(loading);
    icon_->SetVisible(!loading);
}

// The animation's own visibility is the loading state that SetLoading keeps.
bool CMyTab::IsLoading() const { return gif_->IsOwnVisible(); }

void CMyTab::SetIconFile(const std::string& file) {
    // Any image the manager holds under this file name is dropped first, so the icon reads the
    // file anew.
    if (auto* manager = GetManager(); manager && !file.empty()) manager->RemoveImage(file);
    icon_->SetIconFile(file);
    icon_->Invalidate();
}

const std::string& CMyTab::GetIconFile() const { return icon_->GetIconFile(); }

void CMyTab::SetActive(bool active) {
    active_ = active;
    left_->SetBkImage(active ? kActiveLeft : kNormalLeft);
    body_->SetBkImage(active ? kActiveBody : kNormalBody);
    right_->SetBkImage(active ? kActiveRight : kNormalRight);
    Invalidate();
}

void CMyTab::SetLocked(bool locked) {
    // A locked tab hides its close button; tabs without one only record the flag.
    locked_ = locked;
    if (closeBtn_) closeBtn_->SetVisible(!locked);
}

void CMyTab::EndDrag() {
    // Calling it when no drag is under way does nothing.
    if (!dragging_) return;
    dragging_ = false;
    NeedParentUpdate();  // the button snaps back into its slot
}

void CMyTab::DoEvent(UI::UIEvent& event) {
    using T = UI::UIEventType;
    switch (event.type) {
        case T::ButtonDown:
            if (!IsEnabled()) break;
            pressPt_ = event.pt;
            pressRect_ = GetPos();
            movingRect_ = pressRect_;
            // Home and zone never move.
            dragging_ = GetTabId() > 1;
            if (events_ && events_->pressed) events_->pressed(*this);
            return;
        case T::MouseMove:
            if (!dragging_) break;
            if (events_ && events_->dragged) events_->dragged(*this, event.pt.x - pressPt_.x);
            if (dragging_ && GetManager()) {
                // Still in its slot: drawn following the pointer.
                const int dx = event.pt.x - pressPt_.x;
                movingRect_ = {pressRect_.left + dx, pressRect_.top, pressRect_.right + dx,
                               pressRect_.bottom};
                GetParent()->Invalidate();
                SetPos(movingRect_);
                GetParent()->Invalidate();
            }
            return;
        case T::ButtonUp:
            if (dragging_) {
                EndDrag();
                if (events_ && events_->released) events_->released(*this);
            }
            return;
        case T::DblClick:
            if (events_ && events_->doubleClicked) events_->doubleClicked(*this);
            return;
        case T::ContextMenu:
            if (events_ && events_->contextMenu) events_->contextMenu(*this, event.pt);
            return;
        case T::ScrollWheel:
            if (events_ && events_->wheel) events_->wheel(*this, event.wheel, event.pt);
            return;
        case T::KeyDown:
            if (events_ && events_->keyDown) events_->keyDown(*this, event.key, event.modifiers);
            return;
        default:
            break;
    }
    UI::HorizontalLayout::DoEvent(event);
}

}  // namespace Lumoba::Frame
