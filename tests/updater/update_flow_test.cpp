// The check and installation threads against a recording window link: every
// outcome's status text, closing, the tool start, the version record and the flag;
// the package's signature is checked first and kept beside it for Unfurl.
#include "updater/update_flow.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/file_digest.h"
#include "tests/updater/updater_test_support.h"
#include "updater/package_signature.h"
#include "updater/pending_version.h"
#include "updater/publisher_key.h"
#include "updater/update_texts.h"

namespace Lumoba::Updater {
namespace {

namespace fs = std::filesystem;
using Platform::Md5Hex;
using Reply = Testing::FixedReplyServer::Reply;

// Stands in for the updater window and records every call instead of drawing. Setting gone makes
// WhileOpen refuse its action and makes every other call drop its input, as a window already
// closed by the user would.
class RecordingLink : public UpdaterWindowLink {
  public:
    explicit RecordingLink(std::string folder) : folder_(std::move(folder)) {}
    // The action runs while the lock is held, so it sees the folder for its whole duration.
    // Because the mutex is recursive, an action that calls WhileOpen again on the same thread does
    // not deadlock.
    bool WhileOpen(const std::function<void(const std::string&)>& action) override {
        std::lock_guard lock(mutex_);
        if (gone) return false;
        action(folder_);
        return true;
    }
    void SetStatus(const std::string& text) override {
        if (!gone) statuses.push_back(text);
    }
    void Progress(std::uint64_t received, std::uint64_t total) override {
        if (!gone) progress.emplace_back(received, total);
    }
    void Close() override {
        if (!gone) ++closes;
    }
    // Returns an empty string when nothing was shown, so a case that expects no status text
    // compares equal.
    std::string LastStatus() const { return statuses.empty() ? "" : statuses.back(); }

    bool gone = false;
    std::vector<std::string> statuses;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    int closes = 0;

  private:
    std::recursive_mutex mutex_;
    std::string folder_;
};

class UpdateFlow : public ::testing::Test {
  protected:
    // Builds a ZIP holding one file named LumobaBox and signs it with publisher_, whose trusted
    // public key is already set for the process. It also clears the process-wide installation flag
    // left by earlier tests, and gives the link the app folder with a trailing slash.
    void SetUp() override {
        if (!TestHooksBuilt()) GTEST_SKIP() << "built without test hooks: no test key";
        ResetInstallationStartedForTest();
        Testing::WriteBytes(dir_ / "src" / "LumobaBox", "new program");
        ASSERT_TRUE(Testing::MakeZip(dir_ / "package.zip", {"--dir", (dir_ / "src").string()}));
        package_ = Testing::ReadBytes(dir_ / "package.zip");
        signature_ = publisher_.Sign(dir_ / "package.zip");
        fs::create_directories(dir_ / "app");
        folder_ = (dir_ / "app").string() + "/";
    }
    // Instead of starting a process, startUnfurl records the command parameters and target folder.
    // It reports toolStarts as its first field and code 126 when the tool does not start; the
    // "elevation refused" case uses that path.
    InstallDeps Deps(bool toolStarts) {
        InstallDeps deps;
        deps.pid = 4321;
        deps.startUnfurl = [this, toolStarts](const UnfurlCommand& c, const fs::path& target) {
            toolCommand_ = c.parameters;
            toolTarget_ = target;
            return UnfurlStart{toolStarts, false, toolStarts ? 0 : 126};
        };
        return deps;
    }

    Testing::ScratchFolder dir_;
    Testing::TestPublisher publisher_;
    std::string package_;
    std::string signature_;
    std::string folder_;
    std::string toolCommand_;
    fs::path toolTarget_;
};

// Each case runs one installation with a fresh link and fresh state. It then checks the outcome,
// the last status text, exactly one close, the installation flag, the version record, and whether
// the tool was tried.
TEST_F(UpdateFlow, EveryOutcomeClosesTheWindowAndOnlySuccessRecordsTheVersion) {
    const std::string md5 = Md5Hex(package_);
    Testing::WriteBytes(dir_ / "text.zip", "not a zip");
    const std::string textSignature = publisher_.Sign(dir_ / "text.zip");
    // The same package signed with a key the programs do not trust, and the package
    // altered after signing.
    const std::string otherKeySignature =
        Testing::TestPublisher(Testing::TestPublisher::kUntrusted).Sign(dir_ / "package.zip");
    std::string altered = package_;
    // Flips the lowest bit of the middle byte, so the length stays the same but the signature no
    // longer matches. The altered case passes Md5Hex(altered), so only the signature check can
    // fail.
    altered[altered.size() / 2] ^= 1;
    // This digest differs from Md5Hex's output only in letter case. Because the case expects
    // DigestMismatch, the digest comparison does not ignore case.
    std::string upper = md5;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // /cut.zip announces the full size but sends half, which makes a truncated download. /none.zip
    // has no reply, so the server answers 404.
    Testing::FixedReplyServer server({
        {"/p.zip", Reply{200, package_}},
        {"/cut.zip", Reply{200, package_.substr(0, package_.size() / 2), package_.size()}},
        {"/text.zip", Reply{200, "not a zip"}},
        {"/altered.zip", Reply{200, altered}},
    });
    struct Case {
        const char* why;
        std::string url;
        std::string md5;
        std::string signature;
        bool toolStarts;
        InstallOutcome outcome;
        const char* status;
    };
    const std::string& sig = signature_;
    // After a successful download, failures leave the download text as the last status. Only the
    // success, signature and digest cases show their own text.
    const Case cases[] = {
        {"success", server.Url("/p.zip"), md5, sig, true, InstallOutcome::Started, kStatusStarted},
        {"not signed", server.Url("/p.zip"), md5, "", true, InstallOutcome::NotSigned,
         kStatusNotSigned},
        {"signed with another key", server.Url("/p.zip"), md5, otherKeySignature, true,
         InstallOutcome::SignatureWrong, kStatusSignatureWrong},
        {"altered after signing", server.Url("/altered.zip"), Md5Hex(altered), sig, true,
         InstallOutcome::SignatureWrong, kStatusSignatureWrong},
        {"a signature that is no Base64", server.Url("/p.zip"), md5, "not a signature!", true,
         InstallOutcome::SignatureWrong, kStatusSignatureWrong},
        {"wrong digest", server.Url("/p.zip"), Md5Hex("other"), sig, true,
         InstallOutcome::DigestMismatch, kStatusDigestWrong},
        {"upper-case digest", server.Url("/p.zip"), upper, sig, true,
         InstallOutcome::DigestMismatch, kStatusDigestWrong},
        {"no digest", server.Url("/p.zip"), "", sig, true, InstallOutcome::DigestMismatch,
         kStatusDigestWrong},
        {"not found", server.Url("/none.zip"), md5, sig, true, InstallOutcome::DownloadFailed,
         kStatusDownloading},
        {"truncated", server.Url("/cut.zip"), md5, sig, true, InstallOutcome::DownloadFailed,
         kStatusDownloading},
        {"service down", "http://127.0.0.1:1/p.zip", md5, sig, true, InstallOutcome::DownloadFailed,
         kStatusDownloading},
        {"not a zip", server.Url("/text.zip"), Md5Hex("not a zip"), textSignature, true,
         InstallOutcome::NotAPackage, kStatusDownloading},
        {"elevation refused", server.Url("/p.zip"), md5, sig, false, InstallOutcome::ToolFailed,
         kStatusDownloading},
    };
    // Removes the version record and signature left beside test.zip by the previous case, so that
    // case's files cannot satisfy this case's checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ResetInstallationStartedForTest();
        fs::remove(dir_ / "app" / "test.zip.version");
        toolCommand_.clear();
        RecordingLink link(folder_);
        fs::remove(dir_ / "app" / "test.zip.sig");
        const auto outcome =
            RunInstallation(link, {c.url, c.md5, "2.0.0", c.signature}, Deps(c.toolStarts));
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(link.LastStatus(), c.status);
        EXPECT_EQ(link.closes, 1);
        const bool started = c.outcome == InstallOutcome::Started;
        EXPECT_EQ(InstallationStarted(), started);
        // The version Unfurl records after the switch lies beside the package.
        const auto pending = ReadPendingVersion(dir_ / "app" / "test.zip");
        // A version record is expected exactly for Started, ToolFailed and NotAPackage, the cases
        // whose package passed both the digest and the signature checks. Download, digest and
        // signature failures leave none.
        EXPECT_EQ(pending.has_value(), started || c.outcome == InstallOutcome::ToolFailed ||
                                           c.outcome == InstallOutcome::NotAPackage);
        if (pending) {
            EXPECT_EQ(pending->next, "2.0.0");
        }
        // Only Started and ToolFailed reach the tool; a NotAPackage outcome stops before it.
        const bool toolTried = started || c.outcome == InstallOutcome::ToolFailed;
        EXPECT_EQ(!toolCommand_.empty(), toolTried);
        if (toolTried) {
            // The command must match the one built from the link's folder and the pid 4321 set in
            // Deps.
            EXPECT_EQ(toolCommand_, BuildUnfurlCommand(folder_, 4321).parameters);
            EXPECT_EQ(toolTarget_, dir_ / "app");
            // Unfurl finds the signature beside the package and it holds there.
            EXPECT_EQ(CheckKeptSignature(dir_ / "app" / "test.zip"),
                      Platform::SignatureCheck::Valid);
        }
    }
}

// The last progress report must equal (size, size), and the package must be stored byte for byte
// as test.zip in the app folder.
TEST_F(UpdateFlow, ProgressFollowsTheDownload) {
    Testing::FixedReplyServer server({{"/p.zip", Reply{200, package_}}});
    RecordingLink link(folder_);
    RunInstallation(link, {server.Url("/p.zip"), Md5Hex(package_), "2", signature_}, Deps(true));
    ASSERT_FALSE(link.progress.empty());
    EXPECT_EQ(link.progress.back().first, package_.size());
    EXPECT_EQ(link.progress.back().second, package_.size());
    EXPECT_EQ(Testing::ReadBytes(dir_ / "app" / "test.zip"), package_);
}

// With the window already gone, the run stops with WindowGone and leaves no download, no version
// record and no tool call.
TEST_F(UpdateFlow, AGoneWindowStartsNothing) {
    Testing::FixedReplyServer server({{"/p.zip", Reply{200, package_}}});
    RecordingLink link(folder_);
    link.gone = true;
    EXPECT_EQ(RunInstallation(link, {server.Url("/p.zip"), Md5Hex(package_), "2", signature_},
                              Deps(true)),
              InstallOutcome::WindowGone);
    EXPECT_TRUE(toolCommand_.empty());
    EXPECT_FALSE(ReadPendingVersion(dir_ / "app" / "test.zip"));
    EXPECT_FALSE(fs::exists(dir_ / "app" / "test.zip"));
}

// Each reply body passes through InterpretCheckReply. A failure shows its text and closes once;
// markup that is not JSON counts as up to date. An offer shows no text, does not close, and hands
// url, md5 and version on.
TEST(VersionCheckFlow, RepliesLeadToTheirTextsOrToTheInstallation) {
    struct Case {
        const char* why;
        std::optional<std::string> body;
        const char* status;
        int closes;
        bool installs;
    };
    const Case cases[] = {
        {"no answer", std::nullopt, kStatusNoReply, 1, false},
        {"empty answer", "", kStatusNoReply, 1, false},
        {"not JSON", "<html>busy</html>", kStatusUpToDate, 1, false},
        {"nothing newer", R"({"version":"1.0","url":"","md5":""})", kStatusUpToDate, 1, false},
        {"newer", R"({"version":"2.0","url":"http://h/p.zip","md5":"ab"})", "", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RecordingLink link("/x/");
        std::optional<VersionOffer> offered;
        RunVersionCheck(
            link, [&] { return InterpretCheckReply(c.body); },
            [&](const VersionOffer& o) { offered = o; });
        EXPECT_EQ(link.LastStatus(), c.status);
        EXPECT_EQ(link.closes, c.closes);
        EXPECT_EQ(offered.has_value(), c.installs);
        if (offered) {
            EXPECT_EQ(offered->url, "http://h/p.zip");
            EXPECT_EQ(offered->md5, "ab");
            EXPECT_EQ(offered->version, "2.0");
        }
    }
    // A call that could not be made leaves the window to the user.
    RecordingLink link("/x/");
    // A default CheckResult stands for a call that was never made. It must leave the window open
    // without any status, and FAIL in the offer callback proves that no offer is passed on.
    RunVersionCheck(
        link, [] { return CheckResult{}; }, [](const VersionOffer&) { FAIL(); });
    EXPECT_EQ(link.closes, 0);
    EXPECT_TRUE(link.statuses.empty());
    // With an empty version string, the istest parameter is "true".
    EXPECT_EQ(VersionCheckParams("1.2").at("versionId"), "1.2");
    EXPECT_EQ(VersionCheckParams("").at("istest"), "true");
}

}  // namespace
}  // namespace Lumoba::Updater
