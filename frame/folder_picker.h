#pragma once
// The system folder chooser (GtkFileChooserNative in folder mode) that the
// settings page opens for its two cache folders. Modal over the main window;
// the call returns when the user has chosen or cancelled.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "stores/folder_picker.h"

namespace Lumoba::Frame {

class FolderPicker : public Utils::IFolderPicker {
  public:
    // `parent` gives the window the chooser is modal over (may return nullptr).
    explicit FolderPicker(std::function<GtkWindow*()> parent);

    // The chosen folder as a local path (UTF-8), nullopt when cancelled, when the
    // choice is not a local folder, or when a chooser is already open.
    std::optional<std::string> PickFolder(std::string_view title) override;

    // Called with the chooser right after it is shown (tests answer it).
    void SetOnShown(std::function<void(GtkFileChooserNative*)> onShown) {
        onShown_ = std::move(onShown);
    }

  private:
    std::function<GtkWindow*()> parent_;
    std::function<void(GtkFileChooserNative*)> onShown_;
    bool open_ = false;
};

}  // namespace Lumoba::Frame
