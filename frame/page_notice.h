#pragma once
// PageNotice: a message with two buttons shown in a tab's page area over the
// tab's page rectangle (white, the text centred above the buttons). Used for a
// tab whose process went away and for one whose process does not answer.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/window_types.h"

namespace Lumoba::Frame {

class PageNotice {
  public:
    struct Button {
        std::string label;
        std::function<void()> action;
    };

    // `area` (a GtkFixed, not owned) holds the notice; it starts hidden.
    PageNotice(GtkFixed* area, const std::string& text, Button first, Button second);
    ~PageNotice();
    PageNotice(const PageNotice&) = delete;
    PageNotice& operator=(const PageNotice&) = delete;

    void Place(const Platform::RECT& r);
    void Show(bool show);
    bool IsShown() const;
    // Runs a button's action as a click does (0 the first, 1 the second).
    void Click(int button);

  private:
    static void clicked_cb(GtkButton* button, gpointer self);
    static void destroyed_cb(GtkWidget*, gpointer self);

    GtkFixed* area_;
    GtkWidget* box_ = nullptr;  // owned by area_
    Button buttons_[2];
};

}  // namespace Lumoba::Frame
