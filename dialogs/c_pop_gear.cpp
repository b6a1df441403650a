/*
 * Builds the gear drop-down from its layout and, once the window reports its init, adds a check
 * image over the row of the tab's stored level. A selection change in a container row becomes that
 * tab's level, and the pop-up then closes. OnFinalMessage applies the level and releases the gear
 * button, then deletes the object. closing_ makes sure a close starts only once, whether it comes
 * from a pick or from the focus loss.
 */
#include "dialogs/c_pop_gear.h"

#include <glib.h>

#include <memory>

#include "ui/container.h"
#include "ui/label.h"

namespace Lumoba::Dialog {

namespace {

constexpr int kRowHeight = 30;
constexpr int kLevelCount = 6;

}  // namespace

CPopGear::CPopGear(UI::Point pt, int tabId, GearOperations ops)
    : pt_(pt), tabId_(tabId), ops_(std::move(ops)) {}

CPopGear* CPopGear::Open(GtkWindow* owner, UI::Point screenPt, int tabId, GearOperations ops) {
    // Owned here until it is made: from then on it deletes itself when its
    // window ends.
    auto owned = std::unique_ptr<CPopGear>(new CPopGear(screenPt, tabId, std::move(ops)));
    owned->Create(owner, "POP_GEAR", UI::WindowKind::Popup);
    CPopGear* pop = owned.release();
    pop->ShowWindow(true);
    return pop;
}

UI::Rect CPopGear::CheckMarkRect(int level) {
    // Row n starts at y = 30·n, and the mark is a 15 by 12 box inside it; for level 2 this gives
    // {17, 70, 32, 82}.
    return {17, level * kRowHeight + 10, 32, level * kRowHeight + 22};
}

void CPopGear::InitWindow() {
    container_ = &RequireControl<UI::Container>("container");
    MoveWindow(pt_.x, pt_.y, GetInitialSize().cx, GetInitialSize().cy);
}

void CPopGear::OnWindowInit() {
    // With no getter, or no record for the tab, no mark is added and level_ stays 0.
    const auto state = ops_.get ? ops_.get(tabId_) : std::nullopt;
    if (!state) return;
    level_ = state->level;
    auto mark = std::make_unique<UI::Label>();
    mark->SetName("gearCheckMark");
    mark->SetFloat(true);
    mark->SetFloatPos(CheckMarkRect(level_));
    mark->SetBkImage("file='POP_GEAR_OK.png'");
    check_ = mark.get();
    container_->Add(std::move(mark));
    if (ops_.showButtonSelected) ops_.showButtonSelected(true);
}

void CPopGear::Notify(UI::Notification& n) {
    if (n.type == UI::NotifyType::kWindowInit) {
        OnWindowInit();
        return;
    }
    if (n.type != UI::NotifyType::kSelectChanged || !n.sender || closing_) return;
    // The check image is itself a child of the container, so it is not taken for a level row.
    if (n.sender->GetParent() != container_ || n.sender == check_) return;
    const int row = container_->GetItemIndex(n.sender);
    // Only rows 0 to 5 are levels; any other child index is ignored.
    if (row < 0 || row >= kLevelCount) return;
    level_ = row;
    closing_ = true;
    if (ops_.set) ops_.set(tabId_, level_, true, false);
    Close(0);
}

void CPopGear::OnKillFocus() {
    if (!closing_) {
        closing_ = true;
        Close(0);
    }
}

void CPopGear::OnFinalMessage() {
    // Also after a choice: the level is applied once more.
    if (ops_.set) ops_.set(tabId_, level_, true, false);
    if (ops_.showButtonSelected) ops_.showButtonSelected(false);
    delete this;
}

}  // namespace Lumoba::Dialog
