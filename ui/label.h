#pragma once
// A line of text. "showhtml" renders the inline markup (markup.h) instead of
// plain text; "endellipsis" ends a text that does not fit with "…". "align"
// (left, center, right) and "valign" (top, vcenter, bottom) place it inside the
// rectangle minus "textpadding". A text longer than kMaxShownTextBytes (shown_text.h)
// is cut; the text is laid out once per change, not at every paint.
#include "ui/control.h"
#include "ui/text_painter.h"

namespace Lumoba::UI {

class Label : public Control {
  public:
    Label();
    std::string_view GetClass() const override { return "Label"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void SetText(std::string text) override;

    bool IsShowHtml() const { return style_.markup; }
    void SetShowHtml(bool v);
    void SetEndEllipsis(bool v);
    void SetTextPadding(const Rect& r);
    const Rect& GetTextPadding() const { return textPadding_; }
    void SetDisabledTextColor(std::uint32_t argb) { disabledTextColor_ = argb; }
    // The characters the label shows, after its markup (if any) is resolved.
    std::string GetDrawnText() const;
    // Sizes to the text when "autocalcwidth" is set.
    Size EstimateSize(Size available) const override;

  protected:
    void PaintText(cairo_t* cr) override;
    // The colour for the current state (buttons and options refine it).
    virtual std::uint32_t CurrentTextColor() const;
    TextStyle style_;
    CachedTextLayout textLayout_;
    Rect textPadding_;
    std::uint32_t disabledTextColor_ = 0xFFA0A0A0;
    bool autoWidth_ = false;
};

// Several lines of text, wrapped at the rectangle's width, from the top left.
class Text : public Label {
  public:
    Text();
    std::string_view GetClass() const override { return "Text"; }
    void* GetInterface(std::string_view name) override;
};

}  // namespace Lumoba::UI
