/*
 * Gives a button a selected state, with groups kept exclusive by searching the whole control tree
 * under the window's root. SetAttribute and DoInit set the state while a layout is read, without
 * sending notices. Activate, run on a press, selects a grouped option or toggles an ungrouped one.
 * Selected clears every other member of the same group, found by CollectGroup, before it sends
 * selectchanged. The paint overrides switch to the selected images and colours while the option is
 * selected.
 */
#include "ui/option.h"

#include "ui/attribute_value.h"
#include "ui/window_impl_base.h"

namespace Lumoba::UI {
namespace {

// Searches depth-first in item order, so out lists the options in tree order; every Option in the
// subtree whose group equals group is added, the caller included.
void CollectGroup(Control* c, const std::string& group, std::vector<Option*>& out) {
    if (auto* o = dynamic_cast<Option*>(c); o && o->GetGroup() == group) out.push_back(o);
    if (auto* box = dynamic_cast<Container*>(c))
        for (int i = 0; i < box->GetCount(); ++i) CollectGroup(box->GetItemAt(i), group, out);
}

}  // namespace

void* Option::GetInterface(std::string_view name) {
    if (EqualsNoCase(name, "Option")) return this;
    return Button::GetInterface(name);
}

AttributeStatus Option::SetAttribute(std::string_view name, std::string_view value) {
    auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };
    auto image = [&](ImageRef& target) { return SetImageAttribute(target, value); };
    auto colour = [&](std::uint32_t& target) { return SetColourAttribute(target, value); };
    if (is("group")) {
        SetGroup(std::string(value));
        return AttributeStatus::Applied;
    }
    if (is("selected")) {
        const auto v = ParseBool(value);
        if (!v) return AttributeStatus::Invalid;
        // No notice while a layout is read, but group peers are still cleared once the manager has
        // a root.
        Selected(*v, false);
        return AttributeStatus::Applied;
    }
    if (is("selectedimage")) return image(selectedImage_);
    if (is("selectedhotimage")) return image(selectedHotImage_);
    if (is("selectedpushedimage")) return image(selectedPushedImage_);
    if (is("selectedforeimage")) return image(selectedForeImage_);
    if (is("selectedtextcolor")) return colour(selectedTextColor_);
    if (is("selectedbkcolor")) return colour(selectedBkColor_);
    return Button::SetAttribute(name, value);
}

void Option::SetGroup(std::string group) {
    group_ = std::move(group);
    Invalidate();
}

void Option::DoInit() {
    Button::DoInit();
    // A layout that marks several options of a group selected keeps the first.
    if (selected_ && !group_.empty() && GetManager() && GetManager()->GetRoot()) {
        std::vector<Option*> members;
        CollectGroup(GetManager()->GetRoot(), group_, members);
        // Only members earlier in tree order count: if one of them is already selected, this
        // option drops its state quietly, without Invalidate or a notice.
        for (Option* o : members) {
            if (o == this) break;
            if (o->IsSelected()) {
                selected_ = false;
                break;
            }
        }
    }
}

void Option::Selected(bool selected, bool notify) {
    // This early return also ends the recursion below, because a peer that is already unselected
    // returns at once.
    if (selected_ == selected) return;
    selected_ = selected;
    if (selected_ && !group_.empty() && GetManager() && GetManager()->GetRoot()) {
        std::vector<Option*> members;
        CollectGroup(GetManager()->GetRoot(), group_, members);
        for (Option* o : members)
            if (o != this) o->Selected(false, notify);
    }
    Invalidate();
    if (notify) Notify(NotifyType::kSelectChanged, selected_ ? 1 : 0);
}

bool Option::Activate() {
    if (!Button::Activate()) return false;
    // A grouped option that is already selected stays selected, since Selected(true) then returns
    // without change.
    if (!group_.empty())
        Selected(true);
    else
        Selected(!selected_);
    return true;
}

std::uint32_t Option::CurrentTextColor() const {
    // A zero colour means unset and falls back to the button's colour, as does a disabled option.
    if (selected_ && selectedTextColor_ && IsEnabled()) return selectedTextColor_;
    return Button::CurrentTextColor();
}

void Option::PaintBkColor(cairo_t* cr) {
    if (selected_ && selectedBkColor_)
        FillBackground(cr, selectedBkColor_);
    else
        Button::PaintBkColor(cr);
}

void Option::PaintStatusImage(cairo_t* cr) {
    if (!selected_ || !IsEnabled()) {
        Button::PaintStatusImage(cr);
        return;
    }
    bool drawn = false;
    if (pushed_)
        drawn = DrawFirst(cr, {&selectedPushedImage_, &selectedHotImage_, &selectedImage_});
    else if (hot_)
        drawn = DrawFirst(cr, {&selectedHotImage_, &selectedImage_});
    else
        drawn = DrawFirst(cr, {&selectedImage_});
    if (!drawn) DrawFirst(cr, {&normal_});
    if (!DrawFirst(cr, {&selectedForeImage_})) DrawFirst(cr, {&foreImage_});
}

}  // namespace Lumoba::UI
