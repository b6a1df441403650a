#include "app/crash_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/xdg_folders.h"

namespace Lumoba::App {
namespace {

TEST(CrashReportKey, ReadsOnlyTheHooksNames) {
    struct Case {
        const char* name;
        bool report;
    };
    const Case cases[] = {
        {"crash-1765567761-4242.txt", true},
        {"crash-1765567761-4242-3.txt", true},
        {"crash-1765567761.txt", false},
        {"crash-1765567761-4242-3-1.txt", false},
        {"crash--4242.txt", false},
        {"crash-17655x7761-4242.txt", false},
        {"crash-1765567761-4242.txt.tmp", false},
        {".told", false},
        {"crash-99999999999999999999-1.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CrashReportKey(c.name).has_value(), c.report) << c.name;
    // Numbers order the reports, not their text: pid 99 < pid 100.
    EXPECT_LT(CrashReportKey("crash-5-99.txt"), CrashReportKey("crash-5-100.txt"));
    EXPECT_LT(CrashReportKey("crash-5-100.txt"), CrashReportKey("crash-5-100-1.txt"));
    EXPECT_LT(CrashReportKey("crash-5-100-1.txt"), CrashReportKey("crash-6-1.txt"));
}

class CrashReportsTest : public Testing::TempXdgFolder {
  protected:
    void Report(const std::string& name) { WriteFile(root_ / "crashes" / name, "report"); }
    std::filesystem::path Folder() const { return root_ / "crashes"; }
};

TEST_F(CrashReportsTest, NewReportsAreToldOnce) {
    EXPECT_FALSE(FindUntoldCrashReports(Folder()));  // no folder
    std::filesystem::create_directories(Folder());
    EXPECT_FALSE(FindUntoldCrashReports(Folder()));  // an empty one

    Report("crash-100-99.txt");
    Report("crash-100-100.txt");
    Report("notes.txt");
    auto untold = FindUntoldCrashReports(Folder());
    ASSERT_TRUE(untold);
    EXPECT_EQ(untold->count, 2);
    EXPECT_EQ(untold->newest, "crash-100-100.txt");
    ASSERT_TRUE(MarkCrashReportsTold(Folder(), untold->newest));
    EXPECT_FALSE(FindUntoldCrashReports(Folder()));

    // Only reports after the told one count.
    Report("crash-101-7.txt");
    untold = FindUntoldCrashReports(Folder());
    ASSERT_TRUE(untold);
    EXPECT_EQ(untold->count, 1);
    EXPECT_EQ(untold->newest, "crash-101-7.txt");
    EXPECT_FALSE(MarkCrashReportsTold(Folder(), "../elsewhere"));
}

TEST_F(CrashReportsTest, PruningKeepsTheNewestReportsAndOtherFiles) {
    // Numbered so that text order and time order differ.
    for (int t : {5, 40, 300, 1000, 20}) Report("crash-" + std::to_string(t) + "-1.txt");
    Report("notes.txt");
    EXPECT_EQ(PruneCrashReports(Folder(), 10), 0);
    EXPECT_EQ(PruneCrashReports(Folder(), 2), 3);
    for (const char* name : {"crash-1000-1.txt", "crash-300-1.txt", "notes.txt"})
        EXPECT_TRUE(std::filesystem::exists(Folder() / name)) << name;
    for (const char* name : {"crash-40-1.txt", "crash-20-1.txt", "crash-5-1.txt"})
        EXPECT_FALSE(std::filesystem::exists(Folder() / name)) << name;
    EXPECT_EQ(PruneCrashReports(root_ / "missing", 0), 0);
}

TEST_F(CrashReportsTest, ABrokenRecordCountsAsNothingTold) {
    Report("crash-100-1.txt");
    for (const std::string& record :
         std::vector<std::string>{"", "garbage\n", std::string(10000, 'x'), "crash-1-1"}) {
        WriteFile(Folder() / ".told", record);
        const auto untold = FindUntoldCrashReports(Folder());
        ASSERT_TRUE(untold) << record.substr(0, 20);
        EXPECT_EQ(untold->count, 1);
    }
}

}  // namespace
}  // namespace Lumoba::App
