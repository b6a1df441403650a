#pragma once
// Tells the user once, as the main window starts, that the crash hook recorded
// a crash since the last time, and in which folder the report lies.
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

namespace Lumoba::Frame {

// The notice's text for `count` new reports in `folder`.
std::string CrashNoticeText(int count, const std::filesystem::path& folder);

// Shows a modeless notice over `owner` when `folder` holds reports the user was
// not told about yet, and records them as told. True when a notice was shown.
// Only the newest 50 reports are kept; older ones are removed first.
bool TellOfRecordedCrashes(GtkWindow* owner, const std::filesystem::path& folder);

}  // namespace Lumoba::Frame
