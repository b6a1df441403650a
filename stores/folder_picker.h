#pragma once
// The folder chooser the settings page opens for the cache folders, provided by
// the UI. Returns the chosen folder, or nothing when the user cancels.
#include <optional>
#include <string>
#include <string_view>

namespace Lumoba::Utils {

class IFolderPicker {
  public:
    virtual ~IFolderPicker() = default;
    virtual std::optional<std::string> PickFolder(std::string_view title) = 0;
};

}  // namespace Lumoba::Utils
