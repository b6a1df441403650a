// Starting browser processes: the private credential channel, the real launch,
// the liveness watch, the folders and the command-line splitter.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "app/browser_command_line.h"
#include "app/browser_process_launcher.h"
#include "app/browser_role.h"
#include "app/c_fun_c.h"
#include "app/command_line.h"
#include "app/core_instance.h"
#include "app/core_web_thread_mgr.h"
#include "app/credential_channel.h"
#include "app/liveness_poller.h"
#include "tests/support/xdg_folders.h"

using namespace Lumoba::App;
using namespace std::chrono_literals;

namespace {

// ---- command-line splitting --------------------------------------------------------

struct SplitCase {
    std::string line;
    std::vector<std::string> args;
};

TEST(CommandLineTest, SplitsWithShellQuotingRules) {
    const std::vector<SplitCase> cases = {
        {"", {}},
        {"  a \t b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\b \\\\server", {"a\\b", "\\\\server"}},
        {"\\\"q\\\"", {"\"q\""}},
        {"\"x\\\\\" y", {"x\\", "y"}},
        {"\"in \"\"quotes\"\"\"", {"in \"quotes\""}},
        {"\"unterminated arg", {"unterminated arg"}},
        {"ab\"c d\"e", {"abc de"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

// A browser process's arguments are joined raw: it reads its tokens from the text.
TEST(CommandLineTest, JoinQuotesOnlyArgumentsWithBlanksAndSplitUndoesIt) {
    const char* argv[] = {"prog", "/home/u/my game.html", "plain", "with\"quote", "tail\\ x\\"};
    std::string joined = JoinArguments(5, argv);
    EXPECT_EQ(SplitCommandLine(joined), (std::vector<std::string>{"/home/u/my game.html", "plain",
                                                                  "with\"quote", "tail\\ x\\"}));
    const char* browser[] = {"prog", "--browser", "http://a/?q=\"x\"", "c:", "h:1", ""};
    EXPECT_EQ(JoinArguments(6, browser), "--browser http://a/?q=\"x\" c: h:1 ");
    EXPECT_EQ(SplitOnBlanks("a  b "), (std::vector<std::string>{"a", "", "b", ""}));
}

// ---- credential channel ------------------------------------------------------------

const CredentialMap kParsed = {
    {"userName", "玩家 one"}, {"passWd", "p w:d"}, {"userNameId", "user"}, {"passWdId", "pass"}};

TEST(CredentialChannelTest, RecordRoundTripsAndBadRecordsAreRefused) {
    auto fd = OpenCredentialPipe(kParsed);
    ASSERT_TRUE(fd);
    EXPECT_EQ(ReadCredentialRecord(*fd), kParsed);
    ::close(*fd);

    EXPECT_FALSE(
        OpenCredentialPipe({{"userName", std::string(kMaxCredentialValueBytes + 1, 'x')}}));

    auto feed = [](const std::string& bytes) {
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        EXPECT_EQ(::write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(p[1]);
        auto got = ReadCredentialRecord(p[0]);
        ::close(p[0]);
        return got;
    };
    const std::string good("LMC1\1\0\0\0a\0\0\0\0\0\0\0\0\0\0\0\0", 21);
    EXPECT_TRUE(feed(good));
    EXPECT_FALSE(feed(""));
    EXPECT_FALSE(feed("XXXX"));
    EXPECT_FALSE(feed(good.substr(0, 20)));                      // short
    EXPECT_FALSE(feed(good + "x"));                              // trailing bytes
    EXPECT_FALSE(feed(std::string("LMC1\xff\xff\xff\x7f", 8)));  // absurd length

    // A writer that never finishes does not hold the reader forever.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadCredentialRecord(p[0], 200));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ::close(p[0]);
    ::close(p[1]);
}

TEST(CredentialChannelTest, VariableNamingNoPipeIsIgnored) {
    int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 3);
    ::setenv(kCredentialFdVariable, std::to_string(fd).c_str(), 1);
    EXPECT_FALSE(TakeInheritedCredentials());
    EXPECT_EQ(std::getenv(kCredentialFdVariable), nullptr);
    ::close(fd);
    ::setenv(kCredentialFdVariable, "12abc", 1);
    EXPECT_FALSE(TakeInheritedCredentials());
}

// ---- launching ---------------------------------------------------------------------

class LaunchTest : public Lumoba::Testing::TempXdgFolder {
  protected:
    std::map<std::string, std::string> RunChild(const std::string& line,
                                                const CredentialMap* creds) {
        auto report = root_ / "report.txt";
        ::setenv("LUMOBA_TEST_REPORT", report.c_str(), 1);
        auto pid = SpawnBrowserProcess(child_, line, creds);
        EXPECT_TRUE(pid);
        std::map<std::string, std::string> out;
        for (int i = 0; i < 500 && !std::filesystem::exists(report); ++i)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(report);
        std::string row;
        while (std::getline(in, row)) {
            auto eq = row.find('=');
            if (eq != std::string::npos) out[row.substr(0, eq)] = row.substr(eq + 1);
        }
        std::filesystem::remove(report);
        return out;
    }
    const std::string child_ = LUMOBA_BINARY_DIR "/tests/app/app_browser_child";
};

TEST_F(LaunchTest, OrdinaryChildSeesTheComposedTextExactly) {
    auto line = ComposeBrowserCommandLine(child_, "http://u.cn/a?b=1", 1234, 88, 7);
    ASSERT_TRUE(line);
    auto got = RunChild(*line, nullptr);
    EXPECT_EQ(got["line"], line->substr(child_.size() + 1) + "|");
    EXPECT_EQ(got["role"], "16");
    EXPECT_EQ(got["url"], "http://u.cn/a?b=1");
    EXPECT_EQ(got["host"], "1234");
    EXPECT_EQ(got["pid"], "88");
    EXPECT_EQ(got["tab"], "7");
    EXPECT_EQ(got["has"], "0");
}

TEST_F(LaunchTest, AccountCredentialsArriveButNeverOnTheCommandLine) {
    std::map<std::string, std::string> account = {{"url", "http://g.cn/login"},
                                                  {"userName", "secretuser"},
                                                  {"password", "secretpass"},
                                                  {"pageUserId", "uid"},
                                                  {"pagePasswordId", "pid"}};
    auto line = ComposeAccountLaunchCommandLine(child_, 3, 1234, 88, account);
    ASSERT_TRUE(line);
    const CredentialMap parsed = {{"userName", "secretuser"},
                                  {"passWd", "secretpass"},
                                  {"userNameId", "uid"},
                                  {"passWdId", "pid"}};
    auto got = RunChild(*line, &parsed);
    EXPECT_EQ(got["role"], "16");
    EXPECT_EQ(got["url"], "http://g.cn/login");
    EXPECT_EQ(got["tab"], "3");
    EXPECT_EQ(got["has"], "1");
    EXPECT_EQ(got["cred.userName"], "secretuser");
    EXPECT_EQ(got["cred.passWd"], "secretpass");
    EXPECT_EQ(got["cred.userNameId"], "uid");
    EXPECT_EQ(got["cred.passWdId"], "pid");
    EXPECT_EQ(got["env"], "unset");
    ASSERT_FALSE(got["cmdline"].empty());
    EXPECT_EQ(got["cmdline"].find("secret"), std::string::npos) << got["cmdline"];
}

TEST_F(LaunchTest, MissingKeyStartsNothingAndBadLinesAreRefused) {
    std::map<std::string, std::string> account = {
        {"url", "u"}, {"userName", "a"}, {"password", "b"}, {"pageUserId", "c"}};
    EXPECT_FALSE(StartBrowserProcess(3, 1234, account));
    EXPECT_FALSE(SpawnBrowserProcess(child_, "/other --browser x", nullptr));
    EXPECT_FALSE(SpawnBrowserProcess("/nonexistent/LumobaBox", "/nonexistent/LumobaBox --browser x",
                                     nullptr));
    EXPECT_FALSE(StartBrowserProcess(std::string(2000, 'u'), 7, 1234));
}

// ---- liveness ----------------------------------------------------------------------

pid_t StartSleeper() {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

TEST(LivenessTest, ProcessStates) {
    EXPECT_TRUE(IsProcessAlive(::getpid()));
    EXPECT_FALSE(IsProcessAlive(0));
    EXPECT_FALSE(IsProcessAlive(-1));
    pid_t child = StartSleeper();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(IsProcessAlive(child));
    ::kill(child, SIGKILL);
    // Ended but not yet collected: still counts as gone.
    for (int i = 0; i < 200 && IsProcessAlive(child); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(IsProcessAlive(child));
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsProcessAlive(child));
}

TEST(LivenessTest, PollerFiresWhenTheLastWebThreadIsGone) {
    std::atomic<std::size_t> count{1};
    std::atomic<int> fired{0};
    LivenessPoller poller(
        ::getpid(), [&] { return count.load(); }, [&] { ++fired; }, 20ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fired, 0);
    count = 0;
    for (int i = 0; i < 100 && !poller.Fired(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(poller.Fired());
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(fired, 1);  // once only
}

TEST(LivenessTest, BrowserRoleEndsSoonAfterTheMainProcessDies) {
    Core_WebThreadMgr::SetWebWindowFactory(nullptr);
    pid_t parent = StartSleeper();
    ASSERT_GT(parent, 0);
    Core_Instance inst;
    ASSERT_TRUE(
        inst.parse("--browser about:blank c: h:0 p:" + std::to_string(parent) + " n:6 e:0 "));
    std::atomic<bool> done{false};
    std::thread role([&] {
        RunBrowserRole(inst, {}, 50ms);
        done = true;
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(done);  // parent alive, one web thread registered
    ::kill(parent, SIGKILL);
    ::waitpid(parent, nullptr, 0);
    auto killedAt = std::chrono::steady_clock::now();
    role.join();
    EXPECT_LT(std::chrono::steady_clock::now() - killedAt, 1s);
    EXPECT_EQ(Core_WebThreadMgr::PeekInstance(), nullptr);
}

// ---- folders -----------------------------------------------------------------------

using FoldersTest = Lumoba::Testing::TempXdgFolder;

TEST_F(FoldersTest, DataFoldersArePrivateAndSubFoldersAreChecked) {
    CFunC f;
    EXPECT_EQ(f.dataFolder, root_ / "data" / "Lumoba");
    for (const auto& p : {f.dataFolder, f.iconFolder, f.mouseRecordFolder}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    EXPECT_EQ(f.iconFolder.filename(), "icon");
    EXPECT_EQ(f.mouseRecordFolder.filename(), "MouseRecordCache");
    auto sub = f.MakeSubFolder("cache");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(std::filesystem::is_directory(*sub));
    for (const char* bad : {"", ".", "..", "a/b", "../x"})
        EXPECT_FALSE(f.MakeSubFolder(bad)) << bad;
}

}  // namespace
