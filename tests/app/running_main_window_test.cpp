/*
 * Checks the record of the running main window: a window id written by RecordMainWindow reads back
 * from RecordedMainWindow, and the record file is readable and writable by its owner only. Empty
 * text, zero, a negative or non-numeric value, trailing characters, a number beyond 64 bits or a
 * leading blank line all read as no window. Handing over a start address fails at once when there
 * is no record, or when the recorded window belongs to no running process.
 */
#include "app/running_main_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::App {
namespace {

class RunningMainWindowTest : public Testing::TempXdgFolder {
  protected:
    std::filesystem::path Record() const {
        return Platform::UserRuntimeDir() / "lumoba-main-window";
    }
};

TEST_F(RunningMainWindowTest, TheRecordReadsBackAndABrokenOneIsNone) {
    EXPECT_FALSE(RecordedMainWindow());
    ASSERT_TRUE(RecordMainWindow(0x0000123400000007ull));
    EXPECT_EQ(RecordedMainWindow(), 0x0000123400000007ull);
    EXPECT_EQ(std::filesystem::status(Record()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    for (const std::string& text : std::vector<std::string>{
             "", "0\n", "abc\n", "12x\n", "-5\n", "99999999999999999999999\n", "\n42\n"}) {
        WriteFile(Record(), text);
        EXPECT_FALSE(RecordedMainWindow()) << text;
    }
}

TEST_F(RunningMainWindowTest, NoWindowToHandOverToIsAFailureNotAWait) {
    EXPECT_FALSE(HandOverStartAddress("lumoba://id"));  // no record
    // A window of a process that does not exist: refused at once.
    ASSERT_TRUE(RecordMainWindow(0x7FFFFFF000000001ull));
    EXPECT_FALSE(HandOverStartAddress("lumoba://id"));
}

}  // namespace
}  // namespace Lumoba::App
