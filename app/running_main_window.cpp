/*
 * Stores the main process's bus window as decimal text in a runtime-folder file, which a later
 * start reads back before sending its start address to that window. HandOverStartAddress only
 * succeeds after the running main process has called RecordMainWindow.
 */
#include "app/running_main_window.h"

#include <charconv>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/message_bus.h"
#include "platform/paths.h"
#include "platform/protocol.h"

namespace Lumoba::App {

namespace {

constexpr const char* kRecordName = "lumoba-main-window";
constexpr Platform::UINT kHandOverTimeoutMs = 3000;

}  // namespace

bool RecordMainWindow(Platform::HWND window) {
    return Platform::WriteFileAtomically(Platform::UserRuntimeDir() / kRecordName,
                                         std::to_string(window) + "\n");
}

std::optional<Platform::HWND> RecordedMainWindow() {
    std::ifstream in(Platform::UserRuntimeDir() / kRecordName);
    std::string line;
    if (!in || !std::getline(in, line) || line.empty() || line.size() > 20) return std::nullopt;
    Platform::HWND window = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), window);
    // The whole line must parse as a nonzero number: "123x" or "0" gives nothing.
    if (ec != std::errc() || end != line.data() + line.size() || window == 0) return std::nullopt;
    return window;
}

bool HandOverStartAddress(std::string_view address) {
    const auto window = RecordedMainWindow();
    if (!window) return false;
    Platform::LRESULT answer = 0;
    const auto sent =
        Platform::SendCopyDataTimeout(*window, Protocol::CD_OPEN_START_ADDRESS, 0, address,
                                      Platform::SMTO_ABORTIFHUNG, kHandOverTimeoutMs, &answer);
    // The send must succeed and the window must answer 1; any other answer counts as not opening
    // it.
    return sent != 0 && answer == 1;
}

}  // namespace Lumoba::App
