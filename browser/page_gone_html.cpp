/*
 * Builds the static page shown for a lost tab: a fixed head and heading, the escaped address, and
 * a reload link only when Reloadable accepts the scheme.
 */
#include "browser/page_gone_html.h"

#include <glib.h>

namespace Lumoba::Web {

namespace {

std::string Escape(std::string_view text) {
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    // Invalid UTF-8 is repaired first because g_markup_escape_text expects valid UTF-8. Quotes are
    // escaped as well, so the same text can also stand inside the href attribute.
    g_autofree char* escaped = g_markup_escape_text(valid, -1);
    return escaped;
}

bool Reloadable(std::string_view uri) {
    for (std::string_view scheme : {"http://", "https://", "file://"}) {
        if (uri.size() > scheme.size() &&
            g_ascii_strncasecmp(uri.data(), scheme.data(), scheme.size()) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::string PageGoneHtml(std::string_view uri) {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>页面已停止</title>"
        "<style>body{font-family:sans-serif;color:#666666;margin:15% auto;max-width:36em;"
        "text-align:center}a{color:#2a6fdb}</style></head><body>"
        "<h2>此页面的进程已结束</h2><p class=\"address\">";
    html += Escape(uri);
    html += "</p>";
    if (Reloadable(uri)) {
        html += "<p><a id=\"reload\" href=\"" + Escape(uri) + "\">重新加载</a></p>";
    }
    html += "</body></html>";
    return html;
}

}  // namespace Lumoba::Web
