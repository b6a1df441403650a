#pragma once
// Helpers for end-to-end tests that drive the real programs: a private XDG home,
// the reference service on a free port, LumobaBox processes and their log.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Lumoba::E2E {

// A temporary folder used as HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME
// and XDG_RUNTIME_DIR for everything the test starts; removed at the end.
class TempHome {
  public:
    TempHome();
    ~TempHome();
    const std::filesystem::path& path() const { return root_; }
    // Sets the variables in this process, so children inherit them.
    void Apply() const;

  private:
    std::filesystem::path root_;
};

// A child process whose stdout and stderr go to a log file.
class Process {
  public:
    Process(const std::vector<std::string>& argv, const std::filesystem::path& log,
            const std::map<std::string, std::string>& extraEnv = {});
    ~Process();  // SIGKILL if still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    const std::filesystem::path& log() const { return log_; }
    // Sends `sig`.
    void Signal(int sig) const;
    // Waits for the exit; the exit status, or nullopt on time-out.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::filesystem::path log_;
};

// Waits until the file contains `needle`; the whole text when it does.
std::optional<std::string> WaitForText(const std::filesystem::path& file, const std::string& needle,
                                       std::chrono::milliseconds timeout);

// The live browser processes that have shown tab `tab`, read from the log they
// share with the main process (their "tab N placed at" lines carry their process
// id). A tab's process cannot be told by its command line: a tab may run in the
// spare process started ahead with another tab id.
std::vector<pid_t> TabProcesses(const std::filesystem::path& log, int tab);

// Ids of the live processes whose command line contains `needle`.
std::vector<pid_t> FindProcesses(const std::string& needle);
// True while `pid` runs (a zombie counts as ended).
bool IsRunning(pid_t pid);

// A TCP port of the loopback interface that was free a moment ago.
int FreePort();
// Runs xdotool with `args` (input to the display under test); its output is dropped.
void Xdo(const std::string& args);
// Runs xdotool with `args`; what it printed.
std::string XdoOutput(const std::string& args);
// An X window id; 0 for none.
using XWindow = unsigned long;
// Waits until a window titled exactly `title` is mapped and viewable; its id, or 0.
XWindow WaitForWindow(const std::string& title,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Waits until keys go into `window` (the window itself or one inside it): it has
// the display's focus, or the focus follows the pointer and the pointer is over it.
// True when they do.
bool WaitForFocus(XWindow window, std::chrono::milliseconds timeout = std::chrono::seconds(30));
// `text` as one shell word in single quotes.
std::string ShellQuote(const std::string& text);
// Moves the pointer to (x, y) on the screen and clicks, without waiting.
void Click(int x, int y);
// Moves the pointer to `where` ("X Y" on the screen), clicks, and gives the program
// a moment to react.
void ClickAt(const std::string& where);
// Clicks the entry at `where`, selects its text and types `text` over it.
void ReplaceText(const std::string& where, const std::string& text);
// The sizes (width, height) of the visible windows titled `title` on the display,
// as the X server has them.
std::vector<std::pair<int, int>> VisibleWindowSizes(const std::string& title);
// Waits until `done` holds for the sizes of the visible windows titled `title`;
// the sizes seen last.
std::vector<std::pair<int, int>> WaitForWindows(
    const std::string& title,
    const std::function<bool(const std::vector<std::pair<int, int>>&)>& done,
    std::chrono::milliseconds timeout);
// The whole content of `file`; empty if it cannot be read.
std::string ReadFileText(const std::filesystem::path& file);

// Screen positions in the restored, centred 1120 x 720 main window: the address
// bar and the toolbar's row.
inline constexpr int kAddressX = 420, kToolbarY = 103;
// Clicks the address bar, replaces its text with `address` and presses Enter.
void EnterAddress(const std::string& address);
// Saves the screen as `name` in the folder LUMOBA_E2E_SHOTS names, when it is set.
void Screenshot(const std::string& name);

// The built programs.
std::filesystem::path LumobaBoxPath();
std::filesystem::path ServicePath();

// The reference service, started on a free port with its data in `home`, and
// `extraArgs` on its command line.
class Service {
  public:
    explicit Service(const TempHome& home, const std::vector<std::string>& extraArgs = {});
    const std::string& url() const { return url_; }  // "http://127.0.0.1:PORT"

  private:
    std::unique_ptr<Process> process_;
    std::string url_;
};

// A local web site for the pages under test: python3's http.server on a free port
// serving `folder`, or `script` run as `python3 SCRIPT PORT FOLDER`. Ready (the
// port accepts connections) when the constructor returns.
class LocalSite {
  public:
    LocalSite(const std::filesystem::path& folder, const std::filesystem::path& log,
              const std::filesystem::path& script = {});
    const std::string& url() const { return url_; }  // "http://127.0.0.1:PORT/"

  private:
    std::unique_ptr<Process> process_;
    std::string url_;
};

}  // namespace Lumoba::E2E
