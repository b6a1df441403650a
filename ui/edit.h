#pragma once
// A one-line text field: a GtkEntry hosted over the control's rectangle minus
// "textpadding". Typing sends "textchanged", Enter sends "return", and focus
// changes send "setfocus" / "killfocus". SetText from the program does not send
// "textchanged". Attributes: "password", "maxchar", "readonly", "prompttext".
#include <memory>

#include "ui/label.h"

namespace Lumoba::UI {

class Edit : public Label {
  public:
    Edit();
    ~Edit() override;
    std::string_view GetClass() const override { return "Edit"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void SetText(std::string text) override;
    void SetEnabled(bool enabled) override;
    void DoInit() override;
    bool IsCaption() const override { return false; }
    bool IsFocusable() const override { return IsEnabled(); }
    void DoEvent(UIEvent& event) override;
    Rect GetNativeRect() const override { return rect_.Deflated(textPadding_); }

    void SetReadOnly(bool v);
    void SetPassword(bool v);
    void SetMaxChar(int n);
    void SetPromptText(const std::string& text);
    // Selects characters [start, end) (end -1: to the end).
    void SetSel(int start, int end);
    GtkEntry* GetEntry() const { return entry_.get(); }

  protected:
    void PaintText(cairo_t*) override {}

  private:
    static void changed_cb(GtkEditable*, gpointer self);
    static void activate_cb(GtkEntry*, gpointer self);
    static gboolean focus_in_cb(GtkWidget*, GdkEventFocus*, gpointer self);
    static gboolean focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer self);
    void ApplyLook();

    std::unique_ptr<GtkEntry, decltype(&g_object_unref)> entry_{nullptr, g_object_unref};
    std::unique_ptr<GtkCssProvider, decltype(&g_object_unref)> css_{nullptr, g_object_unref};
    gulong handlers_[4] = {0, 0, 0, 0};
    bool settingText_ = false;
};

}  // namespace Lumoba::UI
