#pragma once
// The two worker threads of the updater, written against a small link to the
// window so they can run (and be tested) without one:
//   RunVersionCheck   asks the service; closes the window when there is nothing to
//                     do, or hands the offer to the installation;
//   RunInstallation   downloads the package beside the updater, checks its
//                     signature over the whole file first, then its digest and that
//                     it is a sound, safe ZIP, keeps the signature and the
//                     version to record beside it for Unfurl (which records it
//                     once it has switched the program folder), starts Unfurl and
//                     sets the installation-started flag.
// Every path of either ends by closing the window, unless it is gone already; the
// window then starts LumobaBox again unless an installation started.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "updater/unfurl_launcher.h"
#include "updater/version_check.h"

namespace Lumoba::Updater {

// What the threads may do to the updater window. Each call does nothing once the
// window is gone. Implementations guard the window with one recursive lock, which
// WhileOpen holds around its action.
class UpdaterWindowLink {
  public:
    virtual ~UpdaterWindowLink() = default;
    // Runs `action` with the updater's folder (ending in '/') while the window
    // exists, holding the window lock; false when the window is gone.
    virtual bool WhileOpen(const std::function<void(const std::string& folder)>& action) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void Progress(std::uint64_t received, std::uint64_t total) = 0;
    virtual void Close() = 0;
};

// Set once Unfurl has been started; the window then does not start LumobaBox.
bool InstallationStarted();
void SetInstallationStarted();
void ResetInstallationStartedForTest();

enum class InstallOutcome {
    WindowGone,      // nothing started
    DownloadFailed,  // includes an empty address
    NotSigned,       // the reply offers no signature
    SignatureWrong,  // the signature does not hold for the file and the publisher key
    DigestMismatch,
    NotAPackage,  // the file is not a readable, safe ZIP
    ToolFailed,   // Unfurl missing, refused elevation, or died at once
    Started,
};

struct InstallDeps {
    std::function<UnfurlStart(const UnfurlCommand&, const std::filesystem::path& target)>
        startUnfurl = [](const UnfurlCommand& c, const std::filesystem::path& t) {
            return StartUnfurl(c, t);
        };
    pid_t pid = 0;  // default: this process
};

InstallOutcome RunInstallation(UpdaterWindowLink& link, const VersionOffer& offer,
                               const InstallDeps& deps = {});

// The check thread: `check` makes the call (CheckForUpdate in the program),
// `install` takes an offer (starts the installation thread).
void RunVersionCheck(UpdaterWindowLink& link, const std::function<CheckResult()>& check,
                     const std::function<void(const VersionOffer&)>& install);

}  // namespace Lumoba::Updater
