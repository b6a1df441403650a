#pragma once
// An icon image ("icon" or "defaultico": a file of the skin folder, any format
// the image loader reads, .ico included) drawn centred, scaled to fit. The
// program can replace it with SetIconFile (absolute path or skin file) or
// SetPixbuf; an empty file name goes back to the default icon.
#include <memory>

#include "ui/control.h"

namespace Lumoba::UI {

class Icon : public Control {
  public:
    std::string_view GetClass() const override { return "Icon"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;

    void SetIconFile(const std::string& file);
    const std::string& GetIconFile() const { return file_; }
    // Takes a reference to `pixbuf` (nullptr: back to the file or the default).
    void SetPixbuf(GdkPixbuf* pixbuf);

  protected:
    void PaintStatusImage(cairo_t* cr) override;

  private:
    std::string defaultFile_;
    std::string file_;
    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf_{nullptr, g_object_unref};
};

}  // namespace Lumoba::UI
