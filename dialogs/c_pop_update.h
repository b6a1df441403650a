#pragma once
// CPopUpdate: the update notice ("dlg_update.xml"). It keeps the service's reply
// to the version check (stored under its lock, from the reply path) and shows it
// on request: the newest version, its date and size, the description and the new
// features. "okBtn" (or Enter) asks for the updater to be started; it is hidden
// when there is nothing to install (the installed version is the offered one, or
// no version was offered). One instance per process, kept for its whole life.
#include <json/value.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/window_impl_base.h"

namespace Lumoba::Dialog {

class CPopUpdate : public UI::WindowImplBase {
  public:
    struct Release {
        std::string version, date, size, description;
        std::vector<std::string> features;
        std::string md5, url;
    };

    // The instance, created hidden (owner: `owner`, else the main window) on the
    // first call. Throws LayoutError.
    static CPopUpdate& GetOrCreate(GtkWindow* owner = nullptr);
    static CPopUpdate* Existing();

    std::string GetWindowClassName() const override { return "PopUpdate"; }
    std::string GetSkinFile() const override { return "dlg_update.xml"; }
    void InitWindow() override;
    void Notify(UI::Notification& n) override;
    bool PreTranslateKey(GdkEventKey* ev) override;

    // Takes a version-check reply (any thread); members missing from it read empty.
    void StoreReply(const Json::Value& reply);
    Release StoredRelease() const;

    // Fills the texts from the stored reply for `installedVersion`, centres the
    // window and shows it.
    void ShowNotice(const std::string& installedVersion);

    // What okBtn does (the notice hides itself afterwards).
    void SetStartUpdater(std::function<void()> start) { startUpdater_ = std::move(start); }

    // ---- the texts ---------------------------------------------------------------
    // "1.a;<n>2.b;<n>": each feature numbered from 1, with a semicolon and a line break.
    static std::string FeatureListText(const std::vector<std::string>& features);
    static std::string HeadText(const Release& release);
    static std::string BottomText(const Release& release);
    // Whether okBtn is shown: a version is offered and it is not the installed one.
    static bool OffersUpdate(const std::string& installed, const std::string& offered);

  private:
    void StartUpdater();

    mutable std::mutex mutex_;
    Release release_;
    std::function<void()> startUpdater_;
};

}  // namespace Lumoba::Dialog
