/*
 * Writes one line to standard error; the ": " separator appears only when detail is non-empty.
 */
#include "stores/store_log.h"

#include <cstdio>

namespace Lumoba::Utils {

void LogStoreNotice(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "lumoba stores: %.*s%s%.*s\n", static_cast<int>(what.size()), what.data(),
                 detail.empty() ? "" : ": ", static_cast<int>(detail.size()), detail.data());
}

}  // namespace Lumoba::Utils
