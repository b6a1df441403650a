// The entry point's outside pieces: the crash hook, the instance semaphore and
// the hung-window watchdog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/core_instance.h"
#include "app/core_prevent_disater.h"
#include "app/core_web_thread_mgr.h"
#include "app/crash_hook.h"
#include "app/entry_point.h"
#include "app/instance_semaphore.h"
#include "tests/support/xdg_folders.h"

using namespace Lumoba::App;
using namespace std::chrono_literals;

namespace {

// The variable is unset first, so a value left over from an earlier run cannot pass the check. A
// missing program makes InstallCrashHook return false and leaves the variable unset; the helper
// program sets it to the fixed argument list.
TEST(CrashHookTest, CalledWithTheFixedArgumentsAndSkippedWhenMissing) {
    ::unsetenv("LUMOBA_TEST_MISHAP_CALL");
    EXPECT_FALSE(InstallCrashHook("/nonexistent"));
    EXPECT_EQ(std::getenv("LUMOBA_TEST_MISHAP_CALL"), nullptr);
    ASSERT_TRUE(InstallCrashHook(LUMOBA_BINARY_DIR "/tests/app/mishap"));
    ASSERT_NE(std::getenv("LUMOBA_TEST_MISHAP_CALL"), nullptr);
    EXPECT_STREQ(std::getenv("LUMOBA_TEST_MISHAP_CALL"), "1,1,1,0,1,Version_1.0");
}

TEST(InstanceSemaphoreTest, NamedAfterTheProcessAndRemovedAtTheEnd) {
    // On Linux the named semaphore "/Sem_<pid>" appears as /dev/shm/sem.Sem_<pid>, so this file's
    // existence follows the semaphore's life.
    const auto file = std::filesystem::path("/dev/shm") / ("sem.Sem_" + std::to_string(::getpid()));
    {
        InstanceSemaphore sem;
        ASSERT_TRUE(sem.Create());
        EXPECT_EQ(sem.name(), "/Sem_" + std::to_string(::getpid()));
        EXPECT_TRUE(std::filesystem::exists(file));
        // A leftover of an ended process with the same id is replaced.
        InstanceSemaphore again;
        // A second Create under the same pid-based name must still succeed, and leaving the scope
        // must remove the name.
        EXPECT_TRUE(again.Create());
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

using EntryPointTest = Lumoba::Testing::TempXdgFolder;

// In the plugin role LumobaBoxMain returns 0 without creating the Core_Instance singleton.
TEST_F(EntryPointTest, PluginRoleEndsAtOnceWithZero) {
    char prog[] = "LumobaBox";
    char plugin[] = "--plugin";
    char* argv[] = {prog, plugin, nullptr};
    EXPECT_EQ(LumobaBoxMain(2, argv), 0);
    EXPECT_EQ(Core_Instance::PeekInstance(), nullptr);
}

TEST(WatchdogTest, HungWindowIsEndedOnceAndReported) {
    // With no window factory, CreateWebThread still registers tabs 5 and 6, giving the watchdog
    // threads that it can end.
    Core_WebThreadMgr::SetWebWindowFactory(nullptr);
    auto* mgr = Core_WebThreadMgr::GetInstance();
    ASSERT_TRUE(mgr->CreateWebThread(5, "u", 1, -1, "", false, {}));
    ASSERT_TRUE(mgr->CreateWebThread(6, "u", 1, -1, "", false, {}));

    _Core_PreventDisater watchdog;
    int asked = 0;
    std::vector<std::pair<int, std::string>> reports;
    // Under the first hook only window 0xBAD is hung. The second hook counts each time the
    // watchdog asks, and the last records every report as a tab id and its text.
    watchdog.SetHooks({[](const WatchEntry& e) { return e.window == 0xBAD; },
                       [&](const WatchEntry&) { return ++asked, true; },
                       [](const WatchEntry&) { return true; },
                       [&](const WatchEntry& e) { reports.emplace_back(e.tabId, e.text); }});
    watchdog.CheckOnce();  // nothing watched: nothing happens
    EXPECT_EQ(asked, 0);

    watchdog.AddWatch({5, 1, 0, "tab five", 0xBAD});
    watchdog.AddWatch({6, 2, 0, "tab six", 0x600D});
    watchdog.CheckOnce();
    // Tab 5 is asked about once, ended and reported. Tab 6's window is never hung, so its thread
    // remains.
    watchdog.CheckOnce();  // an ended window is not asked about again
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(5, std::string("tab five")));
    EXPECT_FALSE(mgr->FindWebThread(5));
    EXPECT_TRUE(mgr->FindWebThread(6));

    // The loop runs idle and stops promptly.
    watchdog.Start(10ms);
    std::this_thread::sleep_for(50ms);
    auto start = std::chrono::steady_clock::now();
    // Stop must wake the loop between 10 ms checks rather than let it run on; the 500 ms bound
    // catches a loop that does not end.
    watchdog.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    // Destroy drops the manager singleton, so later tests start with no web threads.
    Core_WebThreadMgr::Destroy();
}

}  // namespace
