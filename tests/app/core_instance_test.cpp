/*
 * Tests Core_Instance command-line handling. parse turns one joined line into a process role plus
 * start-up values. The Compose functions build the line a parent uses to start a browser child.
 * run dispatches by role under a single-instance lock. The grammar table feeds parse directly,
 * while the compose tests send a built line back through SplitOnBlanks, JoinArguments and parse,
 * as a child would see it. Role runners and the already-running notice are static hooks, so the
 * run fixture resets them after each test.
 */
#include "app/core_instance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/browser_command_line.h"
#include "app/command_line.h"
#include "app/single_instance_lock.h"
#include "tests/support/xdg_folders.h"

using namespace Lumoba::App;

namespace {

// Program path given to every parsed instance. The same path in other letter case is still not
// taken as a document.
constexpr char kProgram[] = "/opt/Lumoba/LumobaBox.bin";

// One row of the parse table. Fields after role default to what an untouched instance holds, so
// each case lists only what parse sets.
struct GrammarCase {
    const char* name;
    std::string line;
    bool result;
    ProcessRole role;
    std::string startUrl = "";
    std::string extraArg = "";
    // Window handle read from h:; zero when absent or unreadable.
    Lumoba::Platform::HWND host = 0;
    int pid = 0;
    int tab = 0;
    bool hasCredentials = false;
    std::map<std::string, std::string> credentials = {};
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }

class GrammarTest : public Lumoba::Testing::TempXdgFolder,
                    public ::testing::WithParamInterface<GrammarCase> {};

TEST_P(GrammarTest, ParsesRoleAndTokens) {
    const GrammarCase& c = GetParam();
    Core_Instance inst;
    inst.programPath = kProgram;
    // parse returns false for a line it does not accept, and role then stays RoleNone.
    EXPECT_EQ(inst.parse(c.line), c.result);
    EXPECT_EQ(inst.role, c.role);
    EXPECT_EQ(inst.startUrl, c.startUrl);
    EXPECT_EQ(inst.extraArg, c.extraArg);
    EXPECT_EQ(inst.hostWindow, c.host);
    EXPECT_EQ(inst.parentPid, c.pid);
    EXPECT_EQ(inst.tabId, c.tab);
    EXPECT_EQ(inst.hasCredentials, c.hasCredentials);
    EXPECT_EQ(inst.credentials, c.credentials);
    EXPECT_EQ(inst.commandLineW.size(), c.line.size());  // ASCII cases only
}

// Expected credentials for the account lines; each credential token on the line maps to its value.
const std::map<std::string, std::string> kCreds = {
    {"userName", "u"}, {"passWd", "pw"}, {"userNameId", "uid"}, {"passWdId", "pid"}};

INSTANTIATE_TEST_SUITE_P(
    CommandLines, GrammarTest,
    ::testing::Values(
        GrammarCase{"Empty", "", true, RoleMain}, GrammarCase{"BlanksOnly", "   ", true, RoleMain},
        GrammarCase{"Default", "--default", true, RoleMain},
        GrammarCase{"DefaultAmongOthers", "x --default y", true, RoleMain},
        GrammarCase{"DocumentPlain", "/home/u/game.swf", true, RoleMain, "/home/u/game.swf"},
        GrammarCase{"DocumentQuotedWithBlanks", "\"/home/u/my game.html\"", true, RoleMain,
                    "/home/u/my game.html"},
        GrammarCase{"DocumentWithEscapedQuotes", "\\\"a.html\\\"", true, RoleMain, "a.html"},
        GrammarCase{"OwnPathIsNotADocument", "/OPT/lumoba/lumobabox.BIN", false, RoleNone},
        GrammarCase{"TwoDottedArgumentsAreNoDocument", "a.html b.html", false, RoleNone},
        GrammarCase{"NoDotNoFlag", "hello", false, RoleNone},
        GrammarCase{"OwnSchemeAddressIsADocument", "lumoba://id", true, RoleMain, "lumoba://id"},
        GrammarCase{"OwnSchemeAnyCase", "LUMOBA://home", true, RoleMain, "LUMOBA://home"},
        GrammarCase{"SchemeAloneIsNoDocument", "lumoba://", false, RoleNone},
        GrammarCase{"SchemeWithoutSlashesIsNoDocument", "lumoba:id", false, RoleNone},
        GrammarCase{"OwnSchemeWithAnotherArgument", "lumoba://id x", false, RoleNone},
        GrammarCase{"UnknownFlag", "--something", false, RoleNone},
        GrammarCase{"TypePrefixReadsNothing", "--type=renderer --browser x c: h:5 p:6 n:7", true,
                    RoleBrowser},
        GrammarCase{"Plugin", "--plugin", true, RolePlugin},
        GrammarCase{"PluginInsideWordIsNoFlag", "x--plugin y", false, RoleNone},
        GrammarCase{"OrdinaryTab", "--browser http://a.b/x?y=1 c: h:1234 p:88 n:7 e:0 ", true,
                    RoleBrowser, "http://a.b/x?y=1", "", 1234, 88, 7},
        GrammarCase{"WithProgramPathInFront",
                    "/opt/Lumoba/LumobaBox.bin --browser http://a.b/ c: h:1234 p:88 n:7 e:0 ", true,
                    RoleBrowser, "http://a.b/", "", 1234, 88, 7},
        GrammarCase{"ExtraArgument", "--browser http://a.b/ c:xyz h:1 p:2 n:3", true, RoleBrowser,
                    "http://a.b/", "xyz", 1, 2, 3},
        GrammarCase{"EmptyUrl", "--browser  c: h:1 p:2 n:3 e:0 ", true, RoleBrowser, "", "", 1, 2,
                    3},
        GrammarCase{"MissingTokens", "--browser http://a.b/", true, RoleBrowser, "http://a.b/"},
        GrammarCase{"FullWidthWindowHandle", "--browser u c: h:1236950581249 p:288 n:6", true,
                    RoleBrowser, "u", "", 1236950581249ull, 288, 6},
        GrammarCase{"UnreadableNumbersAreZero", "--browser u c: h:abc p:99999999999 n:-4 e:0 ",
                    true, RoleBrowser, "u", "", 0, 0, -4},
        GrammarCase{"AccountTab",
                    "--browser http://g.cn/login c: h:1234 p:88 n:3 bA:1 userName:u passWd:pw "
                    "userNameId:uid passWdId:pid ",
                    true, RoleBrowser, "http://g.cn/login", "", 1234, 88, 3, true, kCreds},
        GrammarCase{"AccountTabMissingValues",
                    "--browser u c: h:1 p:2 n:3 bA:1 userName:only",
                    true,
                    RoleBrowser,
                    "u",
                    "",
                    1,
                    2,
                    3,
                    true,
                    {{"userName", "only"}, {"passWd", ""}, {"userNameId", ""}, {"passWdId", ""}}},
        // Addresses may hold what looks like a token; only blank-separated tokens count.
        GrammarCase{"UrlWithPortAndBA", "--browser http://music:8080/abA?c:1 c: h:9 p:8 n:7 e:0 ",
                    true, RoleBrowser, "http://music:8080/abA?c:1", "", 9, 8, 7},
        GrammarCase{"UrlContainingDefault", "--browser http://x/?a=--default c: h:1 p:2 n:3", true,
                    RoleBrowser, "http://x/?a=--default", "", 1, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

using ComposeTest = Lumoba::Testing::TempXdgFolder;

// The line is path, --browser, the url, an empty c:, then h:, p:, n: and e:0, each followed by one
// blank, so the text ends with a blank.
TEST_F(ComposeTest, OrdinaryLineIsExactAndEndsWithOneBlank) {
    auto line = ComposeBrowserCommandLine("/p/LumobaBox", "http://u.cn/", 1234, 88, 7);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "/p/LumobaBox --browser http://u.cn/ c: h:1234 p:88 n:7 e:0 ");
}

TEST_F(ComposeTest, AccountLineIsExactAndParsesBack) {
    // The map keys differ from the tokens they produce: password becomes passWd, pageUserId
    // becomes userNameId and pagePasswordId becomes passWdId.
    std::map<std::string, std::string> account = {{"url", "http://g.cn/login"},
                                                  {"userName", "u"},
                                                  {"password", "pw"},
                                                  {"pageUserId", "uid"},
                                                  {"pagePasswordId", "pid"}};
    auto line = ComposeAccountCommandLine("/p/LumobaBox", 3, 1234, 88, account);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line,
              "/p/LumobaBox --browser http://g.cn/login c: h:1234 p:88 n:3 bA:1 userName:u "
              "passWd:pw userNameId:uid passWdId:pid ");

    Core_Instance inst;
    // The composed account line parses back with every credential, so both sides use the same
    // token names.
    ASSERT_TRUE(inst.parse(*line));
    EXPECT_EQ(inst.role, RoleBrowser);
    EXPECT_EQ(inst.startUrl, "http://g.cn/login");
    EXPECT_EQ(inst.extraArg, "");
    EXPECT_EQ(inst.hostWindow, 1234u);
    EXPECT_EQ(inst.parentPid, 88);
    EXPECT_EQ(inst.tabId, 3);
    EXPECT_TRUE(inst.hasCredentials);
    EXPECT_EQ(inst.credentials, kCreds);

    // What is really started carries no credentials.
    auto launched = ComposeAccountLaunchCommandLine("/p/LumobaBox", 3, 1234, 88, account);
    ASSERT_TRUE(launched);
    // The launch line stops after n:, with no bA:1, credential tokens or e:0.
    EXPECT_EQ(*launched, "/p/LumobaBox --browser http://g.cn/login c: h:1234 p:88 n:3 ");

    // All five keys are required; removing any one makes both composers return an empty optional.
    for (const char* key : {"url", "userName", "password", "pageUserId", "pagePasswordId"}) {
        auto missing = account;
        missing.erase(key);
        EXPECT_FALSE(ComposeAccountCommandLine("/p/LumobaBox", 3, 1234, 88, missing)) << key;
        EXPECT_FALSE(ComposeAccountLaunchCommandLine("/p/LumobaBox", 3, 1234, 88, missing)) << key;
    }
}

TEST_F(ComposeTest, OrdinaryLineParsesBackThroughArgv) {
    // A handle wider than 32 bits (4242 in the high half, 17 in the low) checks that h: carries
    // the full value.
    const Lumoba::Platform::HWND handle = (Lumoba::Platform::HWND{4242} << 32) | 17;
    auto line = ComposeBrowserCommandLine("/p/Lumoba Box", "http://u.cn/a?b=c:d", handle, 4242, 9);
    ASSERT_TRUE(line);
    // The child sees argv[1..] = the text after the path split on blanks.
    auto pieces = SplitOnBlanks(line->substr(std::string("/p/Lumoba Box ").size()));
    std::vector<const char*> argv = {"/p/Lumoba Box"};
    for (auto& p : pieces) argv.push_back(p.c_str());
    // JoinArguments rebuilds the text from argv[1..]. Equality with the original tail shows that
    // splitting and joining lose nothing for this line.
    std::string joined = JoinArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(joined, line->substr(std::string("/p/Lumoba Box ").size()));

    Core_Instance inst;
    ASSERT_TRUE(inst.parse(joined));
    EXPECT_EQ(inst.role, RoleBrowser);
    // The ':' inside the query does not start a token, because only blank-separated tokens count.
    EXPECT_EQ(inst.startUrl, "http://u.cn/a?b=c:d");
    EXPECT_EQ(inst.hostWindow, handle);
    EXPECT_EQ(inst.parentPid, 4242);
    EXPECT_EQ(inst.tabId, 9);
    EXPECT_FALSE(inst.hasCredentials);
    EXPECT_TRUE(inst.credentials.empty());
}

TEST_F(ComposeTest, AddressesCannotAddOrReplaceTokens) {
    const Lumoba::Platform::HWND handle = (Lumoba::Platform::HWND{4242} << 32) | 17;
    struct Case {
        const char* name;
        std::string url;
        std::string expectedUrl;
    };
    // Each case gives the url as passed and as the child reads it. Blanks, tabs, line ends and
    // other control bytes become %XX so the url stays one argument. Existing percent escapes and
    // UTF-8 bytes are left as they are.
    const std::vector<Case> cases = {
        {"plain", "http://u.cn/a?b=c:d", "http://u.cn/a?b=c:d"},
        {"start-up values after blanks", "http://h/?i=2 c: h:4294967297 p:1 n:77 e:0",
         "http://h/?i=2%20c:%20h:4294967297%20p:1%20n:77%20e:0"},
        {"account tokens", "http://h/ bA:1 userName:x passWd:y",
         "http://h/%20bA:1%20userName:x%20passWd:y"},
        {"tabs and line ends", "http://h/\tc:\r\nh:1", "http://h/%09c:%0D%0Ah:1"},
        {"other control characters", std::string("http://h/\x01\x1F\x7Fz"), "http://h/%01%1F%7Fz"},
        {"a percent sign stays", "http://h/%20x", "http://h/%20x"},
        {"UTF-8 stays", "http://h/\xE4\xB8\xAD", "http://h/\xE4\xB8\xAD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both composers apply CommandLineAddress, so its result is what parse must return as
        // startUrl.
        EXPECT_EQ(CommandLineAddress(c.url), c.expectedUrl);
        auto line = ComposeBrowserCommandLine("/p/Lumoba Box", c.url, handle, 4242, 9);
        ASSERT_TRUE(line);
        // Read back as the child reads its argv.
        auto pieces = SplitOnBlanks(line->substr(std::string("/p/Lumoba Box ").size()));
        std::vector<const char*> argv = {"/p/Lumoba Box"};
        for (auto& p : pieces) argv.push_back(p.c_str());
        Core_Instance inst;
        ASSERT_TRUE(inst.parse(JoinArguments(static_cast<int>(argv.size()), argv.data())));
        // With blanks escaped, text after the url cannot add c:, h:, p:, n: or bA: tokens. The
        // handle, pid and tab therefore still come from the composer's own arguments.
        EXPECT_EQ(inst.startUrl, c.expectedUrl);
        EXPECT_EQ(inst.hostWindow, handle);
        EXPECT_EQ(inst.parentPid, 4242);
        EXPECT_EQ(inst.tabId, 9);
        EXPECT_FALSE(inst.hasCredentials);

        std::map<std::string, std::string> account = {{"url", c.url},
                                                      {"userName", "u"},
                                                      {"password", "pw"},
                                                      {"pageUserId", "uid"},
                                                      {"pagePasswordId", "pid"}};
        // The account launch line applies the same escaping. hasCredentials stays false even in
        // the case whose url holds bA:1, because that text is part of the url, not a token.
        auto launched = ComposeAccountLaunchCommandLine("/p/LumobaBox", 3, handle, 88, account);
        ASSERT_TRUE(launched);
        Core_Instance accountInst;
        ASSERT_TRUE(accountInst.parse(*launched));
        EXPECT_EQ(accountInst.startUrl, c.expectedUrl);
        EXPECT_EQ(accountInst.parentPid, 88);
        EXPECT_EQ(accountInst.tabId, 3);
        EXPECT_FALSE(accountInst.hasCredentials);
    }
}

// The limit is 1023 UTF-16 units. fixed is every part of the line except the url, so a url of 1023
// minus its length fills the line exactly.
TEST_F(ComposeTest, LineLongerThan1023UnitsIsRefused) {
    const std::string path = "/p/LumobaBox";
    const std::string fixed = path + " --browser  c: h:1234 p:88 n:7 e:0 ";
    std::string url(1023 - fixed.size(), 'a');
    auto fits = ComposeBrowserCommandLine(path, url, 1234, 88, 7);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), 1023u);
    // One more ASCII byte makes 1024 units, which is refused.
    EXPECT_FALSE(ComposeBrowserCommandLine(path, url + "a", 1234, 88, 7));
    // The limit counts UTF-16 units, not bytes: 3-byte characters count once.
    std::string wide;
    // The same number of characters at three bytes each is still 1023 units and is accepted,
    // though it is three times as many bytes.
    for (std::size_t i = 0; i < url.size(); ++i) wide += "\xE4\xB8\xAD";  // 中
    EXPECT_TRUE(ComposeBrowserCommandLine(path, wide, 1234, 88, 7));
    EXPECT_FALSE(ComposeBrowserCommandLine(path, wide + "\xE4\xB8\xAD", 1234, 88, 7));
}

// ---- run ------------------------------------------------------------------------

class RunTest : public Lumoba::Testing::TempXdgFolder {
  protected:
    // Runners and the notice are static, so they must be cleared; otherwise a later test would
    // call closures that refer to this test's dead locals.
    void TearDown() override {
        Core_Instance::SetRoleRunner(RoleMain, nullptr);
        Core_Instance::SetRoleRunner(RoleBrowser, nullptr);
        Core_Instance::SetAlreadyRunningNotice(nullptr);
        TempXdgFolder::TearDown();
    }
};

TEST_F(RunTest, RolesWithoutWorkReturnZeroWithoutRunners) {
    int calls = 0;
    // The runner returns 5 so its value can be seen coming back through run; the comma expression
    // counts the call first.
    Core_Instance::SetRoleRunner(RoleBrowser, [&](Core_Instance&) { return ++calls, 5; });
    // The plugin role and an unparsed line both return 0 from run without calling the browser
    // runner.
    for (const char* line : {"--plugin", "nothing"}) {
        Core_Instance inst;
        inst.parse(line);
        EXPECT_EQ(inst.run(), 0) << line;
    }
    EXPECT_EQ(calls, 0);
    Core_Instance inst;
    // Only the browser line calls its runner, and run returns what the runner returns.
    inst.parse("--browser u c: h:1 p:2 n:3");
    EXPECT_EQ(inst.run(), 5);
    EXPECT_EQ(calls, 1);
}

TEST_F(RunTest, SecondMainProcessIsRefusedWithTheNotice) {
    std::string shown;
    Core_Instance::SetAlreadyRunningNotice([&](const std::string& text) { shown = text; });
    bool ran = false;
    Core_Instance::SetRoleRunner(RoleMain, [&](Core_Instance&) {
        ran = true;
        return 0;
    });
    // Another main process holds the lock (a separate open file counts as another holder).
    SingleInstanceLock other(Core_Instance::kSingleInstanceName);
    ASSERT_EQ(other.status(), SingleInstanceLock::Status::Acquired);

    Core_Instance inst;
    inst.parse("--default");
    // run returns -1 without calling the main runner and hands the notice text to the hook
    // instead.
    EXPECT_EQ(inst.run(), -1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(shown, "<c #666666>你已经运行一个Lumoba客户端了</c>");
}

TEST_F(RunTest, MainProcessHoldsTheLockWhileItRuns) {
    SingleInstanceLock::Status seen = SingleInstanceLock::Status::Unavailable;
    Core_Instance::SetRoleRunner(RoleMain, [&](Core_Instance&) {
        // Probing the lock from inside the runner shows it is held while the main role runs: a
        // second holder sees HeldElsewhere.
        seen = SingleInstanceLock(Core_Instance::kSingleInstanceName).status();
        return 0;
    });
    {
        Core_Instance inst;
        inst.parse("");
        EXPECT_EQ(inst.run(), 0);
        EXPECT_EQ(seen, SingleInstanceLock::Status::HeldElsewhere);
    }
    // Released with the process record.
    EXPECT_EQ(SingleInstanceLock(Core_Instance::kSingleInstanceName).status(),
              SingleInstanceLock::Status::Acquired);
}

}  // namespace
