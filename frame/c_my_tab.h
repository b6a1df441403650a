#pragma once
// CMyTab: one tab button of a tab strip ("MyTab"): left cap, body (loading
// animation, favicon, title, close button) and right cap, 33 pixels high. Its tag
// is the tab id, its user data the strip's group name ("leftTabGroup" or
// "rightTabGroup"), which also names its close button so the main window knows
// which strip a close click came from.
//
// The button only reports what the pointer and the keyboard do; the tab strips
// (TabStrips) decide what that means through CMyTabEvents.
#include <functional>
#include <string>

#include "ui/horizontal_layout.h"

namespace Lumoba::UI {
class Animation;
class Button;
class Icon;
class Label;
}  // namespace Lumoba::UI

namespace Lumoba::Frame {

class CMyTab;

// What the tab strips want to hear from their buttons. Unset members are ignored.
struct CMyTabEvents {
    std::function<void(CMyTab&)> pressed;          // left button went down (drag starts)
    std::function<void(CMyTab&, int dx)> dragged;  // pointer moved while dragging
    std::function<void(CMyTab&)> released;         // left button went up
    std::function<void(CMyTab&)> doubleClicked;
    std::function<void(CMyTab&, UI::Point pt)> contextMenu;  // window client coordinates
    std::function<void(CMyTab&, unsigned keyval, unsigned modifiers)> keyDown;
    std::function<void(CMyTab&, int direction, UI::Point pt)> wheel;  // 0 up, 1 down
};

class CMyTab : public UI::HorizontalLayout {
  public:
    static constexpr const char* kLeftGroup = "leftTabGroup";
    static constexpr const char* kRightGroup = "rightTabGroup";
    static constexpr int kHeight = 33;
    static constexpr int kMaxWidth = 200;
    static constexpr int kInternalMaxWidth = 210;
    static constexpr const char* kDefaultTitle = "新建标签页";

    // `internalPage` makes the home/zone look: wider, the program icon, no close
    // area. `events` must outlive the button (the tab strips own it).
    CMyTab(int id, bool internalPage, const CMyTabEvents* events);

    std::string_view GetClass() const override { return "MyTab"; }
    void* GetInterface(std::string_view name) override;
    bool IsCaption() const override { return false; }
    bool IsFocusable() const override { return IsEnabled(); }
    void DoEvent(UI::UIEvent& event) override;
    // The group name; also the close button's control name.
    void SetUserData(std::string group) override;
    // On the button, its three parts and the title label.
    void SetToolTip(std::string tip) override;

    int GetTabId() const { return static_cast<int>(static_cast<std::intptr_t>(GetTag())); }
    bool IsRight() const { return GetUserData() == kRightGroup; }

    void SetTitle(const std::string& title);
    std::string GetTitle() const;
    // What the title label draws.
    std::string GetDrawnTitle() const;
    // Shows the loading animation instead of the favicon, or the other way round.
    void SetLoading(bool loading);
    bool IsLoading() const;
    // An icon file (absolute path) for the favicon; empty: the default icon.
    void SetIconFile(const std::string& file);
    const std::string& GetIconFile() const;
    void SetActive(bool active);
    bool IsActive() const { return active_; }
    // The web-data session of the tab's page: 0 the shared one, otherwise a small
    // account's slot, shown as a badge ("小1") before the title.
    void SetSessionSlot(int slot);
    int GetSessionSlot() const { return sessionSlot_; }
    // What the badge draws; empty when it is hidden (the shared session).
    std::string GetSessionMark() const;
    // A locked tab cannot be closed; its close button is hidden.
    void SetLocked(bool locked);
    bool IsLocked() const { return locked_; }
    UI::Button* GetCloseButton() const { return closeBtn_; }

    // Drag state, kept by the button and driven by the tab strips.
    bool IsDragging() const { return dragging_; }
    // Moves the press point by `dx` (after a swap with a neighbour of that width).
    void ShiftPress(int dx) { pressPt_.x += dx; }
    void EndDrag();

  private:
    const CMyTabEvents* events_;
    bool internalPage_;
    bool active_ = false;
    bool locked_ = false;
    bool dragging_ = false;
    int sessionSlot_ = 0;
    UI::Point pressPt_;
    UI::Rect pressRect_;
    UI::Rect movingRect_;

    UI::Control* left_ = nullptr;
    UI::Container* body_ = nullptr;
    UI::Control* right_ = nullptr;
    UI::Animation* gif_ = nullptr;
    UI::Icon* icon_ = nullptr;
    UI::Label* title_ = nullptr;
    UI::Label* sessionBadge_ = nullptr;
    UI::Button* closeBtn_ = nullptr;
    UI::Container* closeArea_ = nullptr;
};

}  // namespace Lumoba::Frame
