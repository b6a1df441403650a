#pragma once
// A push button: a label with looks for its states (normal, hot, pushed,
// focused, disabled) given as images ("normalimage", "hotimage", ...) and/or
// colours ("hotbkcolor", "pushedbkcolor", "hottextcolor", "pushedtextcolor"),
// and a "foreimage" drawn on top. A press and release inside it sends "click".
// The text is centred unless "align" says otherwise.
#include "ui/label.h"

namespace Lumoba::UI {

class Button : public Label {
  public:
    Button();
    std::string_view GetClass() const override { return "Button"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(UIEvent& event) override;
    bool Activate() override;
    bool IsCaption() const override;
    bool IsFocusable() const override { return IsKeyboardEnabled() && IsEnabled(); }

    bool IsHot() const { return hot_; }
    bool IsPushed() const { return pushed_; }
    // Sets one state image by reference text; false when malformed.
    bool SetNormalImage(std::string_view spec) { return SetImage(normal_, spec); }
    bool SetHotImage(std::string_view spec) { return SetImage(hotImage_, spec); }
    bool SetPushedImage(std::string_view spec) { return SetImage(pushedImage_, spec); }
    bool SetDisabledImage(std::string_view spec) { return SetImage(disabledImage_, spec); }
    bool SetForeImage(std::string_view spec) { return SetImage(foreImage_, spec); }
    const ImageRef& GetNormalImage() const { return normal_; }

  protected:
    void PaintBkColor(cairo_t* cr) override;
    void PaintStatusImage(cairo_t* cr) override;
    std::uint32_t CurrentTextColor() const override;
    bool SetImage(ImageRef& target, std::string_view spec);
    // An image or colour attribute's value put into `target`, as SetAttribute answers.
    AttributeStatus SetImageAttribute(ImageRef& target, std::string_view value);
    AttributeStatus SetColourAttribute(std::uint32_t& target, std::string_view value);
    // Draws the first non-empty image of the list.
    bool DrawFirst(cairo_t* cr, std::initializer_list<const ImageRef*> images);

    ImageRef normal_, hotImage_, pushedImage_, focusedImage_, disabledImage_, foreImage_,
        hotForeImage_;
    std::uint32_t hotBkColor_ = 0, pushedBkColor_ = 0, hotTextColor_ = 0, pushedTextColor_ = 0;
    bool hot_ = false;
    bool pushed_ = false;
    const char* cursor_ = "pointer";
};

}  // namespace Lumoba::UI
