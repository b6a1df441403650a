/*
 * Carries out what follows a sign-in. On the signedIn hook it requests the account tree and the
 * avatar; on the avatar reply it queues a download job, and a background thread saves the picture
 * and posts a message to the frame's window. The window's thread then shows the file only if the
 * job's generation and user id still match the current sign-in. The download state lives in a
 * shared Download object guarded by its mutex, so the thread keeps it alive while the session is
 * destroyed. Install must run first, and the destructor stops and joins the thread.
 */
#include "frame/sign_in_session.h"

#include <glib.h>

#include <mutex>
#include <optional>

#include "frame/internal_address.h"
#include "frame/login_report.h"
#include "frame/main_frame.h"
#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "service/http_fetch.h"
#include "service/router_method.h"
#include "service/service_endpoints.h"

namespace Lumoba::Frame {

namespace P = Protocol;

// The avatar wanted and the avatar fetched. The window's thread writes `wanted`,
// the download thread takes it and writes `fetched`; both under `lock`.
struct SignInSession::Download {
    // A job records the sign-in generation and user it was made for, so its result can be matched
    // when it arrives.
    struct Job {
        std::string url;
        std::filesystem::path file;
        std::uint64_t generation = 0;
        std::int64_t userId = -1;
    };
    std::mutex lock;
    std::optional<Job> wanted;
    std::optional<Job> fetched;  // the last avatar saved to its file
    bool stopping = false;
    bool running = false;  // the download thread is working through `wanted`
    // The frame's window handle, copied here so the thread can post to it without touching the
    // session.
    Platform::HWND frame = 0;
};

std::filesystem::path AvatarFilePath(const std::filesystem::path& iconFolder, std::int64_t userId) {
    // Example: user 42 gives <iconFolder>/avatar-42.img.
    return iconFolder / ("avatar-" + std::to_string(userId) + ".img");
}

std::string MessagesPageUrl() { return Service::ServiceUrl("/portlets/messages"); }

SignInSession::SignInSession(CMainFrame& frame, std::filesystem::path iconFolder,
                             TabWindow tabWindow)
    : frame_(frame),
      iconFolder_(std::move(iconFolder)),
      tabWindow_(std::move(tabWindow)),
      download_(std::make_shared<Download>()) {}

SignInSession::~SignInSession() {
    if (installed_) {
        frame_.Hooks().signedIn = nullptr;
        frame_.Hooks().openMessages = nullptr;
        frame_.Replies().RegisterHandler(Service::kAvatarGet, nullptr);
    }
    {
        // Setting stopping and dropping the queued job under the lock makes the thread return at
        // its next check instead of starting another download.
        std::lock_guard<std::mutex> guard(download_->lock);
        download_->stopping = true;
        download_->wanted.reset();
    }
    // The download in progress ends within the HTTP client's timeouts.
    if (downloadThread_.joinable()) downloadThread_.join();
}

void SignInSession::Install() {
    // Set before any hook exists, so every later job can post back.
    download_->frame = frame_.GetHwnd();
    frame_.Hooks().signedIn = [this](const LoginReport& login) { OnSignedIn(login); };
    frame_.Hooks().openMessages = [this] { OpenMessages(); };
    frame_.Replies().RegisterHandler(
        Service::kAvatarGet,
        [this](std::int32_t, const Json::Value& reply) { OnAvatarReply(reply); });
    messages_.push_back(frame_.Messages().OnMessage(P::WM_LUMOBA_REFRESH_AVATAR,
                                                    [this](Platform::WPARAM, Platform::LPARAM) {
                                                        OnAvatarDownloaded();
                                                        return Platform::LRESULT{0};
                                                    }));
    installed_ = true;
}

void SignInSession::OnSignedIn(const LoginReport& login) {
    // Bumped for every report, usable or not, so a download started for an earlier sign-in no
    // longer matches.
    ++generation_;
    if (login.userId <= 0) {
        g_warning(
            "sign-in: the report carries no usable user id; the account tree and "
            "avatar are not asked for");
        return;
    }
    Service::RouterClient& router = frame_.Router();
    // Both requests go with empty parameters. A failed send is only logged, and the other request
    // is still tried.
    if (!router.SendRequest({}, Service::kAccountGet))
        g_warning("sign-in: account.get was not sent");
    if (!router.SendRequest({}, Service::kAvatarGet)) g_warning("sign-in: avatar.get was not sent");
}

void SignInSession::OnAvatarReply(const Json::Value& reply) {
    // A reply that arrives while nobody is signed in, or that lacks a string avatarUrl, is
    // dropped.
    if (!frame_.IsLoggedIn() || frame_.UserId() <= 0 || !reply.isObject()) return;
    const Json::Value& url = reply["avatarUrl"];
    if (!url.isString()) return;
    const std::string address = url.asString();
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        g_warning("sign-in: avatar address refused (not http or https)");
        return;
    }
    std::error_code ec;
    // A failure is reported in ec instead of being thrown.
    std::filesystem::create_directories(iconFolder_, ec);
    Download::Job job{address, AvatarFilePath(iconFolder_, frame_.UserId()), generation_,
                      frame_.UserId()};
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(download_->lock);
        // A newer job replaces a queued one that has not started, so only the latest avatar reply
        // is fetched next.
        download_->wanted = std::move(job);
        start = !download_->running;
        download_->running = true;
    }
    if (!start) return;  // the running thread takes the new job next
    // Here running was false, so the old thread has left its loop or is leaving it. It must be
    // joined before the std::thread can be reassigned.
    if (downloadThread_.joinable()) downloadThread_.join();  // it has finished its work
    downloadThread_ = std::thread(FetchAvatars, download_);
}

void SignInSession::FetchAvatars(std::shared_ptr<Download> download) {
    for (;;) {
        std::optional<Download::Job> job;
        {
            std::lock_guard<std::mutex> guard(download->lock);
            // running is cleared under the same lock that OnAvatarReply checks, so a job queued
            // after this point always starts a new thread.
            if (download->stopping || !download->wanted) {
                download->running = false;
                return;
            }
            job = std::move(download->wanted);
            download->wanted.reset();
        }
        // The download runs outside the lock, so it never holds up the window's thread.
        const bool saved =
            Service::HttpDownloadToFile(job->url, job->file.string(), kMaxAvatarFileBytes);
        if (!saved) {
            g_warning("sign-in: the avatar could not be downloaded");
            // A failed download is logged, and the loop goes on to any newer job.
            continue;
        }
        Platform::HWND frame = 0;
        {
            std::lock_guard<std::mutex> guard(download->lock);
            download->fetched = std::move(job);
            frame = download->frame;
        }
        // The result is taken on the window's thread; the post only signals it.
        if (frame) Platform::PostMessage(frame, P::WM_LUMOBA_REFRESH_AVATAR, 0, 0);
    }
}

void SignInSession::OnAvatarDownloaded() {
    std::optional<Download::Job> fetched;
    {
        std::lock_guard<std::mutex> guard(download_->lock);
        // Copied under the lock, because the thread may write fetched again at any time.
        fetched = download_->fetched;
    }
    if (!fetched || fetched->generation != generation_ || !frame_.IsLoggedIn() ||
        fetched->userId != frame_.UserId())
        return;  // an avatar of an earlier sign-in
    std::error_code ec;
    // The file must still exist when the message arrives.
    if (!std::filesystem::is_regular_file(fetched->file, ec)) return;
    frame_.ShowAvatar(fetched->file.string());
}

void SignInSession::OpenMessages() {
    // Without a tabWindow callback or a registered home tab there is no window to ask.
    const Platform::HWND home = tabWindow_ ? tabWindow_(kHomeTabId) : 0;
    if (!home) {
        g_warning("sign-in: the home page is not there to open the messages window");
        return;
    }
    SendCopyDataToTab(home, P::CD_WEB_SHOW_INVITE, 0, MessagesPageUrl());
}

}  // namespace Lumoba::Frame
