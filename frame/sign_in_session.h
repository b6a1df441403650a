#pragma once
// What follows a sign-in to the service in the main window: the requests for the
// user's account tree ("account.get", answered to the account folder) and avatar
// ("avatar.get"), the avatar picture downloaded into the icon folder and shown in
// the title bar (message 1286 when the file is there), and the messages window
// opened through the home page.
//
// The avatar is downloaded on a thread of its own; its result is taken on the
// window's thread by message 1286 and only when it belongs to the sign-in that
// asked for it, so an avatar arriving after a sign-out or a later sign-in is
// dropped.
//
//   SignInSession session(frame, iconFolder, [&](int id) { return tabs.TabWindow(id); });
//   session.Install();
#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "frame/message_receiver.h"
#include "platform/window_types.h"

namespace Lumoba::Frame {

class CMainFrame;
struct LoginReport;

// Largest avatar file kept; a larger download counts as no avatar.
inline constexpr std::size_t kMaxAvatarFileBytes = 1u << 20;

// The avatar file of a user in the icon folder.
std::filesystem::path AvatarFilePath(const std::filesystem::path& iconFolder, std::int64_t userId);

// The address of the messages and invitations page of the service.
std::string MessagesPageUrl();

class SignInSession {
  public:
    using TabWindow = std::function<Platform::HWND(int tabId)>;

    SignInSession(CMainFrame& frame, std::filesystem::path iconFolder, TabWindow tabWindow);
    ~SignInSession();
    SignInSession(const SignInSession&) = delete;
    SignInSession& operator=(const SignInSession&) = delete;

    // Registers message 1286, the reply handler of "avatar.get" and the frame's
    // signedIn/openMessages hooks; the destructor takes them away.
    void Install();

    // Handlers, public for tests.
    void OnSignedIn(const LoginReport& login);
    void OnAvatarReply(const Json::Value& reply);
    void OpenMessages();

  private:
    struct Download;  // the avatar wanted and fetched, shared with the download thread

    // Runs on the download thread: fetches the wanted avatars until none is left.
    static void FetchAvatars(std::shared_ptr<Download> download);
    void OnAvatarDownloaded();

    CMainFrame& frame_;
    std::filesystem::path iconFolder_;
    TabWindow tabWindow_;
    // Counts sign-ins and sign-outs: a reply or download of an older one is dropped.
    std::uint64_t generation_ = 0;
    std::shared_ptr<Download> download_;
    std::thread downloadThread_;
    bool installed_ = false;
    MessageRegistrations messages_;
};

}  // namespace Lumoba::Frame
