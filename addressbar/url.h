#pragma once
// One row of the address history (tb_url): the address as the tab reported it,
// its host, path and fragment, and the page title of the first visit.
#include <string>

namespace Lumoba::AddressBar {

struct Url {
    std::string url;
    std::string domain;
    std::string path;
    std::string title;
    std::string fragment;

    bool operator==(const Url&) const = default;
};

}  // namespace Lumoba::AddressBar
