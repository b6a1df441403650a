#pragma once
// The page shown in a tab whose web process crashed or was ended: it says so and
// offers the page's address again as a link, so the user can reload or close.
#include <string>
#include <string_view>

namespace Lumoba::Web {

// HTML for the lost page `uri`; the link is offered only for http, https and file
// addresses, and every text is escaped.
std::string PageGoneHtml(std::string_view uri);

}  // namespace Lumoba::Web
