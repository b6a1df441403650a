#pragma once
// The panel a page area shows instead of a page: white over the whole rectangle,
// a grey text centred above a row of two buttons. The tab-gone notice, the notice
// of a tab that does not answer and the question about a hung page all look so.
#include <gtk/gtk.h>

#include <array>
#include <string>

namespace Lumoba::UI {

struct NoticePanel {
    GtkWidget* box;                     // a floating event box, for a container to take
    std::array<GtkWidget*, 2> buttons;  // inside `box`, first and second
};

// `text` is plain text (escaped here, cut as shown_text.h says); the widgets inside the box are
// shown, the box itself is left for its owner to show.
NoticePanel MakeNoticePanel(const std::string& text, const std::string& firstLabel,
                            const std::string& secondLabel);

}  // namespace Lumoba::UI
