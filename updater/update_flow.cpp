/*
 * Drives one update. RunVersionCheck asks for an offer and hands one with a URL to the install
 * callback. RunInstallation downloads the package into the updater's folder and checks its
 * signature and digest. It keeps the signature and pending version beside the package, reads the
 * archive, and starts Unfurl. Each failure closes the window and returns its own outcome; the
 * process-wide flag is set only when Unfurl reported ready.
 */
#include "updater/update_flow.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/file_digest.h"
#include "stores/installed_version.h"
#include "updater/package_archive.h"
#include "updater/package_download.h"
#include "updater/package_signature.h"
#include "updater/pending_version.h"
#include "updater/update_texts.h"

namespace Lumoba::Updater {

namespace {
std::atomic<bool> g_installationStarted{false};
}  // namespace

// The flag is atomic, so it may be read from a thread other than the one that sets it.
bool InstallationStarted() { return g_installationStarted.load(); }
void SetInstallationStarted() { g_installationStarted.store(true); }
void ResetInstallationStartedForTest() { g_installationStarted.store(false); }

InstallOutcome RunInstallation(UpdaterWindowLink& link, const VersionOffer& offer,
                               const InstallDeps& deps) {
    std::string folder;
    // The folder is read only while the window is still open; a closed window ends the run before
    // anything is downloaded.
    if (!link.WhileOpen([&](const std::string& f) { folder = f; }))
        return InstallOutcome::WindowGone;
    link.SetStatus(kStatusDownloading);

    const std::string package = folder + std::string(kPackageFileName);
    // An empty URL counts as a failed download, and no request is made.
    const bool downloaded =
        !offer.url.empty() &&
        DownloadPackage(offer.url, package, [&](std::uint64_t received, std::uint64_t total) {
            link.Progress(received, total);
        });
    if (!downloaded) {
        link.Close();
        return InstallOutcome::DownloadFailed;
    }
    if (const auto check = CheckOfferedSignature(package, offer.signature);
        check != Platform::SignatureCheck::Valid) {
        std::fprintf(stderr, "update: %s; the installed version stays\n",
                     SignatureProblem(check).c_str());
        const bool missing = check == Platform::SignatureCheck::Missing;
        link.SetStatus(missing ? kStatusNotSigned : kStatusSignatureWrong);
        link.Close();
        return missing ? InstallOutcome::NotSigned : InstallOutcome::SignatureWrong;
    }
    if (!Platform::PackageDigestMatches(package, offer.md5)) {
        std::fprintf(stderr, "update: the package's digest is not %s\n", offer.md5.c_str());
        link.SetStatus(kStatusDigestWrong);
        link.Close();
        return InstallOutcome::DigestMismatch;
    }
    // Unfurl is told to wait for the pid in deps when it is positive, otherwise for this process.
    const UnfurlCommand command = BuildUnfurlCommand(folder, deps.pid > 0 ? deps.pid : ::getpid());
    // sizeof counts the terminating null, hence the minus one: the prefix's eleven characters are
    // cut, leaving the target folder.
    const std::filesystem::path target = command.arguments[1].substr(sizeof("/outPutDir=") - 1);
    std::string error;
    if (!KeepSignature(package, offer.signature)) {
        std::fprintf(stderr, "update: cannot keep the package's signature beside it\n");
        link.Close();
        return InstallOutcome::NotAPackage;
    }
    // The pair written holds the offered version as next and the currently installed one as
    // previous.
    if (!KeepPendingVersion(package, {offer.version, Utils::ReadInstalledVersion()})) {
        std::fprintf(stderr, "update: cannot keep the version to record beside the package\n");
        link.Close();
        return InstallOutcome::NotAPackage;
    }
    if (!ReadPackageArchive(package, target, error)) {
        std::fprintf(stderr, "update: %s\n", error.c_str());
        link.Close();
        return InstallOutcome::NotAPackage;
    }

    // Stays WindowGone when the window closed before Unfurl could be started.
    InstallOutcome outcome = InstallOutcome::WindowGone;
    link.WhileOpen([&](const std::string&) {
        std::fprintf(stderr, "update: starting %s %s\n", command.tool.c_str(),
                     command.parameters.c_str());
        const UnfurlStart start = deps.startUnfurl(command, target);
        if (start.started) {
            link.SetStatus(kStatusStarted);
            SetInstallationStarted();
            outcome = InstallOutcome::Started;
        } else {
            // A code of -1 prints as 0xffffffff because it is cast to unsigned.
            std::printf("Error: starting %s failed 0x%x\n", command.tool.c_str(),
                        static_cast<unsigned>(start.code));
            std::fflush(stdout);
            outcome = InstallOutcome::ToolFailed;
        }
        link.Close();
    });
    return outcome;
}

void RunVersionCheck(UpdaterWindowLink& link, const std::function<CheckResult()>& check,
                     const std::function<void(const VersionOffer&)>& install) {
    const CheckResult result = check();
    switch (result.outcome) {
        case CheckOutcome::CallFailed:
            return;  // the window stays until the user closes it
        case CheckOutcome::NoReply:
            link.SetStatus(kStatusNoReply);
            link.Close();
            return;
        case CheckOutcome::NotJson:
            // A reply that is not JSON is shown as up to date.
            link.SetStatus(kStatusUpToDate);
            link.Close();
            return;
        case CheckOutcome::Offer:
            if (result.offer.url.empty()) {  // nothing newer to fetch
                link.SetStatus(kStatusUpToDate);
                link.Close();
                return;
            }
            // The window may have been closed during the check; then nothing is installed.
            if (!link.WhileOpen([](const std::string&) {})) return;
            install(result.offer);
            return;
    }
}

}  // namespace Lumoba::Updater
