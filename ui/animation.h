#pragma once
// An animated image ("gif": an animation file of the skin folder, drawn centred
// at its own size or scaled down to fit). It plays while visible when
// "autoplay" is true (the default).
#include <memory>

#include "ui/control.h"

namespace Lumoba::UI {

class Animation : public Control {
  public:
    ~Animation() override;
    std::string_view GetClass() const override { return "Animation"; }
    void* GetInterface(std::string_view name) override;
    AttributeStatus SetAttribute(std::string_view name, std::string_view value) override;
    void DoInit() override;
    void SetVisible(bool v) override;
    void SetInternVisible(bool v) override;

    bool SetFile(const std::string& file);
    void Play();
    void Stop();
    bool IsPlaying() const { return timer_ != 0; }

  protected:
    void PaintStatusImage(cairo_t* cr) override;

  private:
    static gboolean tick_cb(gpointer self);
    void Load();
    void Schedule();
    void UpdatePlaying();

    std::string file_;
    bool autoPlay_ = true;
    std::unique_ptr<GdkPixbufAnimation, decltype(&g_object_unref)> animation_{nullptr,
                                                                              g_object_unref};
    std::unique_ptr<GdkPixbufAnimationIter, decltype(&g_object_unref)> iter_{nullptr,
                                                                             g_object_unref};
    guint timer_ = 0;
};

}  // namespace Lumoba::UI
