#pragma once
// The base of every control of a skinned window.
//
// Controls are drawn by their window (with cairo) rather than being GTK widgets
// of their own, which keeps layout, hit testing and the hot/pushed looks in one
// place. A control that needs a real widget (an edit field, an embedded page
// window) hosts it with SetNativeWidget: the window keeps that widget placed
// over the control's rectangle (minus its inset) and shows it only while the
// control is visible.
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/image_ref.h"
#include "ui/rect.h"
#include "ui/ui_event.h"

namespace Lumoba::UI {

class Container;
class WindowImplBase;

// Result of applying one attribute.
enum class AttributeStatus { Applied, Unknown, Invalid };

class Control {
  public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The class name as written in layouts ("Button"); custom controls return
    // their own ("SpecialButton").
    virtual std::string_view GetClass() const { return "Control"; }
    // Returns this when the control implements the named interface (its class
    // name or one of its bases, case-insensitive), else nullptr.
    virtual void* GetInterface(std::string_view name);

    // ---- identity -----------------------------------------------------------
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& GetText() const { return text_; }
    virtual void SetText(std::string text);
    const std::string& GetToolTip() const { return tooltip_; }
    // Cut as shown_text.h says: tool tips show page titles and addresses.
    virtual void SetToolTip(std::string tip);
    std::uintptr_t GetTag() const { return tag_; }
    void SetTag(std::uintptr_t tag) { tag_ = tag; }
    const std::string& GetUserData() const { return userData_; }
    virtual void SetUserData(std::string data) { userData_ = std::move(data); }

    // ---- tree ---------------------------------------------------------------
    Container* GetParent() const { return parent_; }
    WindowImplBase* GetManager() const { return manager_; }
    virtual void SetManager(WindowImplBase* manager, Container* parent);
    // Called once the whole layout is built (and for controls added later, when
    // they join a window).
    virtual void DoInit() {}

    // ---- geometry -------------------------------------------------------------
    const Rect& GetPos() const { return rect_; }
    // Places the control (window client coordinates) and lays out its content.
    virtual void SetPos(const Rect& rect);
    int GetFixedWidth() const { return fixedWidth_; }
    int GetFixedHeight() const { return fixedHeight_; }
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return minWidth_; }
    int GetMaxWidth() const { return maxWidth_; }
    int GetMinHeight() const { return minHeight_; }
    int GetMaxHeight() const { return maxHeight_; }
    void SetMinWidth(int v);
    void SetMaxWidth(int v);
    void SetMinHeight(int v);
    void SetMaxHeight(int v);
    const Rect& GetPadding() const { return padding_; }
    void SetPadding(const Rect& r);
    bool IsFloat() const { return float_; }
    void SetFloat(bool f);
    // For a floating control: left, top, right, bottom relative to the parent's
    // content rectangle; right/bottom of 0 are taken from width/height.
    const Rect& GetFloatPos() const { return floatPos_; }
    void SetFloatPos(const Rect& r);
    // The size the control asks for inside `available`; 0 means "stretch".
    virtual Size EstimateSize(Size available) const;

    // ---- state ----------------------------------------------------------------
    bool IsVisible() const { return visible_ && internVisible_; }
    bool IsOwnVisible() const { return visible_; }
    virtual void SetVisible(bool visible);
    // Visibility imposed by a parent (a tab layout hiding its other pages).
    virtual void SetInternVisible(bool visible);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool IsMouseEnabled() const { return mouseEnabled_; }
    void SetMouseEnabled(bool e) { mouseEnabled_ = e; }
    bool IsKeyboardEnabled() const { return keyboardEnabled_; }
    void SetKeyboardEnabled(bool e) { keyboardEnabled_ = e; }
    bool IsFocused() const;
    void SetFocus();
    // Whether a press on this control drags the window when it lies in the
    // caption area. Without an explicit "caption" attribute, plain controls and
    // containers are caption, interactive ones (buttons, edits, items) are not.
    virtual bool IsCaption() const { return caption_.value_or(true); }
    void SetCaption(std::optional<bool> c) { caption_ = c; }
    // Whether the control takes part in Tab focus order and gets key events.
    virtual bool IsFocusable() const { return false; }

    // ---- look -----------------------------------------------------------------
    std::uint32_t GetBkColor() const { return bkColor_; }
    void SetBkColor(std::uint32_t argb);
    const ImageRef& GetBkImage() const { return bkImage_; }
    // Takes an image reference ("file='X.png' corner='5,5,5,5'"); false when it
    // is malformed (the old image stays).
    bool SetBkImage(std::string_view spec);
    // An image file by its name or path as it is (a path may hold any character).
    void SetBkImageFile(std::string file);
    std::uint32_t GetBorderColor() const { return borderColor_; }
    void SetBorderColor(std::uint32_t argb);
    void SetBorderSize(int px);
    void SetBorderRound(Size round);
    int GetFont() const { return font_; }
    void SetFont(int id);
    std::uint32_t GetTextColor() const { return textColor_; }
    void SetTextColor(std::uint32_t argb);

    // ---- native child -----------------------------------------------------------
    // Hosts a GTK widget over this control's content rectangle (the control's
    // rectangle minus its inset). The window's surface takes a reference; the
    // widget is removed when the control goes or another widget replaces it.
    // Pass nullptr to remove it. Only works once the control is in a window.
    void SetNativeWidget(GtkWidget* widget);
    GtkWidget* GetNativeWidget() const { return native_; }
    // The rectangle a native child gets.
    virtual Rect GetNativeRect() const { return rect_; }

    // ---- attributes -------------------------------------------------------------
    // Applies one layout attribute (names are case-insensitive).
    virtual AttributeStatus SetAttribute(std::string_view name, std::string_view value);
    // Applies a list such as `width="17" bkimage="file='X.png' source='0,0,17,18'"`.
    // A malformed list changes nothing; unknown or invalid attributes are logged
    // and skipped. Returns true when every attribute was applied.
    bool SetAttributeList(std::string_view list);

    // ---- events and painting -----------------------------------------------------
    virtual void DoEvent(UIEvent& event);
    virtual void DoPaint(cairo_t* cr, const Rect& clip);
    // Drawn after every control and native child (drag lines and the like).
    virtual void DoPostPaint(cairo_t*) {}
    // The control under `pt` (this, a descendant or nullptr). Invisible and
    // mouse-disabled controls are skipped.
    virtual Control* FindControlAt(Point pt);
    // Runs the control's main action as if clicked. False when not enabled.
    virtual bool Activate();

    // Repaints this control's rectangle.
    void Invalidate();
    // Asks the window to lay out again (size or visibility changed).
    void NeedParentUpdate();
    void NeedUpdate();

  protected:
    virtual void PaintBkColor(cairo_t* cr);
    // Fills the control's (possibly rounded) rectangle with a colour.
    void FillBackground(cairo_t* cr, std::uint32_t argb);
    virtual void PaintBkImage(cairo_t* cr);
    virtual void PaintStatusImage(cairo_t*) {}
    virtual void PaintText(cairo_t*) {}
    virtual void PaintBorder(cairo_t* cr);
    // Draws an image reference into this control's rectangle.
    bool DrawImage(cairo_t* cr, const ImageRef& spec);
    void UpdateNativeVisibility();
    // Sends a notification through the window (no-op without a window).
    void Notify(const char* type, std::uint64_t wParam = 0, std::int64_t lParam = 0);

    Rect rect_;
    std::string text_;

  private:
    friend class WindowImplBase;
    std::string name_;
    std::string tooltip_;
    std::string userData_;
    std::uintptr_t tag_ = 0;
    Container* parent_ = nullptr;
    WindowImplBase* manager_ = nullptr;

    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    int minWidth_ = 0;
    int maxWidth_ = 9999;
    int minHeight_ = 0;
    int maxHeight_ = 9999;
    Rect padding_;
    bool float_ = false;
    Rect floatPos_;

    bool visible_ = true;
    bool internVisible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool keyboardEnabled_ = true;
    std::optional<bool> caption_;

    std::uint32_t bkColor_ = 0;
    ImageRef bkImage_;
    std::uint32_t borderColor_ = 0;
    int borderSize_ = 0;
    Size borderRound_;
    int font_ = -1;
    std::uint32_t textColor_ = 0;

    GtkWidget* native_ = nullptr;
};

// Casts a control to a class by its interface name; nullptr when it is not one.
template <typename T>
T* ControlCast(Control* c) {
    return c ? dynamic_cast<T*>(c) : nullptr;
}

}  // namespace Lumoba::UI
