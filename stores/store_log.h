#pragma once
// Diagnostics of the stores: one line on standard error. Stores never show a
// message to the user; a damaged file or a refused value is only noted here.
#include <string_view>

namespace Lumoba::Utils {

void LogStoreNotice(std::string_view what, std::string_view detail = {});

}  // namespace Lumoba::Utils
