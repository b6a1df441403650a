#pragma once
// The process-wide record of how this process was started: its role, the parsed
// command line and its folders; and the start of the role itself.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/c_fun_c.h"
#include "app/instance_semaphore.h"
#include "app/process_role.h"
#include "app/sing_template_class.h"
#include "app/single_instance_lock.h"
#include "platform/window_types.h"

namespace Lumoba::App {

class Core_Instance : public SingTemplateClass<Core_Instance> {
  public:
    // Runs one role; registered by the layers that own the role's windows.
    using RoleRunner = std::function<int(Core_Instance&)>;

    // Name of the main process's single-instance lock.
    static constexpr char kSingleInstanceName[] = "lumoba_buy_one";
    // Shown when a second main process is refused.
    static constexpr char kAlreadyRunningText[] = "<c #666666>你已经运行一个Lumoba客户端了</c>";

    Core_Instance();
    ~Core_Instance() override;

    // Reads the command line (the arguments after the program name as one text).
    // False when no role could be decided; `role` then stays RoleNone.
    bool parse(std::string_view commandLine);
    // In a browser process: takes credentials handed over privately by the
    // starting process and fills `credentials` / `hasCredentials` as the "bA"
    // tokens would. True when there were some.
    bool AdoptInheritedCredentials();
    // Runs the role. The main role first takes the single-instance lock; when
    // another main process holds it, the already-running notice is shown and -1
    // returned. RolePlugin and RoleNone return 0 at once, as does a role without
    // a registered runner.
    int run();

    // The data folder as narrow text.
    std::string DataFolder() const;

    static void SetRoleRunner(ProcessRole role, RoleRunner runner);
    // What the refused second main process shows (default: the text on stderr).
    static void SetAlreadyRunningNotice(std::function<void(const std::string& text)> notice);

    ProcessRole role = RoleNone;
    std::string startUrl;
    std::string extraArg;
    bool hasCredentials = false;
    std::map<std::string, std::string> credentials;
    void* hInstance = nullptr;
    void* hPrevInstance = nullptr;
    Platform::HWND hostWindow = 0;
    int parentPid = 0;
    int tabId = 0;
    // The web-data session of a browser process: 0 the shared one, otherwise a
    // small-account slot (small_account_slots.h). A value out of range reads as 0.
    int sessionSlot = 0;
    InstanceSemaphore instanceSemaphore;  // created by the entry point
    std::u16string commandLineW;
    std::shared_ptr<CFunC> folders;
    // The executable's full path: a command line made only of it is not a
    // document to open.
    std::string programPath;

  private:
    void ParseBrowserTokens(std::string_view commandLine);

    std::optional<SingleInstanceLock> mainLock_;
};

}  // namespace Lumoba::App
