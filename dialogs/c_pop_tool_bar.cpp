/*
 * Fills the tool pop-up's list with one row per tool when the window is made. Once the window
 * reports its init, it ticks the check boxes from the main window's pinned mask. Row activations
 * and check box changes go to the main window's operations. Rows get the layout's <Default>
 * attribute lists for Option and Label plus per-tool icon and name lists. While a tool runs, the
 * focus rule is off. The shared alive_ flag tells RunTool afterwards whether the tool ended the
 * window.
 */
#include "dialogs/c_pop_tool_bar.h"

#include <glib.h>

#include "dialogs/tool_table.h"
#include "ui/attribute_value.h"
#include "ui/horizontal_layout.h"
#include "ui/label.h"
#include "ui/layout_node.h"
#include "ui/list.h"
#include "ui/option.h"

namespace Lumoba::Dialog {

namespace {

// The row (list element) that holds `c`, or nullptr.
UI::ListContainerElement* RowOf(UI::Control* c) {
    // Starts at c itself and walks up the parents, so the check box of a row, or anything else
    // inside it, finds that row.
    for (; c; c = c->GetParent())
        if (c->GetInterface("ListContainerElement"))
            return static_cast<UI::ListContainerElement*>(c->GetInterface("ListContainerElement"));
    return nullptr;
}

void Apply(UI::Control& c, const std::string& list) {
    // An empty list is skipped. A list the control rejects is only logged, so one bad attribute
    // does not stop the pop-up.
    if (!list.empty() && !c.SetAttributeList(list))
        g_warning("tool pop-up: attribute list not applied: %s", list.c_str());
}

}  // namespace

CPopToolBar::CPopToolBar(UI::Rect button, ToolBarOperations ops)
    : button_(button), ops_(std::move(ops)) {}

// RunTool keeps its own copy of this flag, and that copy outlives the object when a tool ends the
// window.
CPopToolBar::~CPopToolBar() { *alive_ = false; }

CPopToolBar* CPopToolBar::Open(GtkWindow* owner, UI::Rect button, ToolBarOperations ops) {
    // Owned here until it is made: from then on it deletes itself when its
    // window ends.
    auto owned = std::unique_ptr<CPopToolBar>(new CPopToolBar(button, std::move(ops)));
    owned->Create(owner, "PopToolBar", UI::WindowKind::Popup);
    CPopToolBar* pop = owned.release();
    pop->ShowWindow(true);
    return pop;
}

UI::Point CPopToolBar::PlacementFor(UI::Rect button, int width) {
    // Right-aligns the pop-up with the button and drops it below. A button {100, 10, 140, 40} with
    // width 200 opens at (−60, 42).
    return {button.right - width, button.bottom + kGapBelowButton};
}

void CPopToolBar::InitWindow() {
    list_ = &RequireControl<UI::List>("mainList");
    // Must come before AddRows, which reads the defaults for every row.
    ReadDefaultAttributes();
    AddRows();
    const UI::Size size = GetInitialSize();
    const UI::Point at = PlacementFor(button_, size.cx);
    MoveWindow(at.x, at.y, size.cx, size.cy);
}

void CPopToolBar::ReadDefaultAttributes() {
    // The window's own copy of its layout has already been read without
    // trouble; a second reading failing is only logged.
    try {
        const UI::LayoutNode layout = UI::LoadLayoutFile(LayoutPath().string());
        // Only top-level <Default> children are read; each needs both a name and a value.
        for (const UI::LayoutNode& child : layout.children) {
            if (!UI::EqualsNoCase(child.tag, "Default")) continue;
            const std::string* name = child.Find("name");
            const std::string* value = child.Find("value");
            if (name && value) defaults_.emplace_back(*name, *value);
        }
    } catch (const std::exception& e) {
        g_warning("tool pop-up: %s", e.what());
    }
}

const std::string& CPopToolBar::DefaultAttributes(std::string_view className) const {
    // A class without a <Default> entry gets this empty list, which Apply skips. Names compare
    // without case, and the first match wins.
    static const std::string none;
    for (const auto& [name, value] : defaults_)
        if (UI::EqualsNoCase(name, className)) return value;
    return none;
}

void CPopToolBar::AddRows() {
    for (int i = 0; i < kToolCount; ++i) {
        auto row = std::make_unique<UI::ListContainerElement>();
        row->SetFixedHeight(kRowHeight);
        auto line = std::make_unique<UI::HorizontalLayout>();
        auto box = std::make_unique<UI::Option>();
        Apply(*box, DefaultAttributes("Option"));
        auto icon = std::make_unique<UI::Label>();
        Apply(*icon, DefaultAttributes("Label"));
        // The tool's own list is applied after the shared Label defaults.
        Apply(*icon, ToolListIconAttributes(i));
        auto name = std::make_unique<UI::Label>();
        Apply(*name, DefaultAttributes("Label"));
        Apply(*name, ToolListLabelAttributes(i));
        // Presses on the icon and the name belong to the row: they run the tool.
        line->SetMouseEnabled(false);
        icon->SetMouseEnabled(false);
        name->SetMouseEnabled(false);
        // checkBoxes_[i] belongs to row i, and to bit i of the pinned mask.
        checkBoxes_.push_back(box.get());
        line->Add(std::move(box));
        line->Add(std::move(icon));
        line->Add(std::move(name));
        row->Add(std::move(line));
        list_->Add(std::move(row));
    }
}

UI::Option* CPopToolBar::CheckBoxOf(int index) const {
    if (index < 0 || index >= static_cast<int>(checkBoxes_.size())) return nullptr;
    return checkBoxes_[static_cast<std::size_t>(index)];
}

void CPopToolBar::OnWindowInit() {
    // Without a getter every box starts cleared. Box i reads bit i, so bits beyond the row count
    // are never looked at.
    const std::uint32_t mask = ops_.pinnedMask ? ops_.pinnedMask() : 0;
    for (std::size_t i = 0; i < checkBoxes_.size(); ++i)
        checkBoxes_[i]->Selected(((mask >> i) & 1u) != 0);
    // OnCheckBox ignores changes until this point, so ticking the boxes above does not call
    // setPinned.
    ready_ = true;
}

void CPopToolBar::Notify(UI::Notification& n) {
    using namespace UI::NotifyType;
    if (n.type == kWindowInit) {
        OnWindowInit();
        return;
    }
    if (!n.sender || closing_) return;
    if (n.type == kSelectChanged) {
        // wParam carries the box's new selected state.
        OnCheckBox(n.sender, n.wParam != 0);
    } else if (n.type == kItemActivate || n.type == kItemClick || n.type == kItemDbClick) {
        // Only notifications whose sender is a row run a tool; the row's index in the list is the
        // tool index.
        if (n.sender->GetInterface("ListContainerElement"))
            RunTool(static_cast<UI::ListContainerElement*>(
                        n.sender->GetInterface("ListContainerElement"))
                        ->GetIndex());
    }
}

void CPopToolBar::OnCheckBox(UI::Control* box, bool selected) {
    if (!ready_) return;
    UI::ListContainerElement* row = RowOf(box);
    // Only boxes inside this pop-up's own list count.
    if (!row || row->GetOwnerList() != list_) return;
    const int index = row->GetIndex();
    if (index < 0 || index >= kToolCount) return;
    if (ops_.setPinned) ops_.setPinned(index, selected);
}

void CPopToolBar::RunTool(int index) {
    if (index < 0 || index >= kToolCount) return;
    // A dialog the tool opens takes the focus; that must not close the pop-up
    // under it. The tool may also end this window while it runs (its dialog
    // runs the main loop).
    closing_ = true;
    closeOnFocusLoss_ = false;
    const std::shared_ptr<bool> alive = alive_;
    if (ops_.run) ops_.run(index);
    // If the tool ended the window, the object is already deleted, so no member may be touched
    // after this.
    if (!*alive) return;
    closeOnFocusLoss_ = true;
    Close(0);
}

void CPopToolBar::OnKillFocus() {
    if (!closeOnFocusLoss_ || closing_) return;
    closing_ = true;
    Close(0);
}

void CPopToolBar::OnFinalMessage() {
    // Runs on every ending (a tool, a focus loss or a close from elsewhere), so the main window
    // can untick the tool button.
    if (ops_.ended) ops_.ended();
    delete this;
}

}  // namespace Lumoba::Dialog
