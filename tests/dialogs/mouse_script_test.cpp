// Mouse script files: the exact text written, reading it back, and malformed files.
#include "dialogs/mouse_script.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Lumoba::Dialog;

namespace {

TEST(MouseScript, OneMoveIsWrittenAsTheEightLines) {
    EXPECT_EQ(WriteMouseScript({{100, 200, kMouseMove, 16}}),
              "<MouseInfo>\r\n<PointItem>\r\n<_X>100</_X>\r\n<_Y>200</_Y>\r\n"
              "<_eType>5</_eType>\r\n<_Time>16</_Time>\r\n</PointItem>\r\n</MouseInfo>\r\n");
    EXPECT_EQ(WriteMouseScript({}), "<MouseInfo/>\r\n");
}

TEST(MouseScript, WrittenScriptsReadBack) {
    const std::vector<std::vector<MousePoint>> cases = {
        {},
        {{100, 200, kMouseMove, 16}},
        {{-5, 7, kMouseLeftDown, 0}, {-5, 7, kMouseLeftUp, 120}, {INT32_MAX, INT32_MIN, 0, 3}},
    };
    for (const auto& points : cases) {
        EXPECT_EQ(ParseMouseScript(WriteMouseScript(points)), points) << points.size();
    }
}

TEST(MouseScript, MalformedTextGivesWhatCanBeRead) {
    struct Case {
        const char* text;
        std::vector<MousePoint> expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"not xml at all", {}},
        {"<Other><PointItem><_X>1</_X></PointItem></Other>", {}},
        {"<MouseInfo><PointItem><_X>1</_X>", {}},  // cut short
        // Missing children read as 0; non-numeric text as 0; leading digits as atoi.
        {"<MouseInfo><PointItem><_Y>9</_Y></PointItem></MouseInfo>", {{0, 9, 0, 0}}},
        {"<MouseInfo><PointItem><_X>abc</_X><_Y> 12px</_Y><_eType>2</_eType>"
         "<_Time>-4</_Time></PointItem><Other/></MouseInfo>",
         {{0, 12, 2, -4}}},
        {"<MouseInfo><PointItem><_X>99999999999999</_X><_Y>-99999999999</_Y></PointItem>"
         "</MouseInfo>",
         {{INT32_MAX, INT32_MIN, 0, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseMouseScript(c.text), c.expected) << c.text;
    // Nesting deep enough to exhaust a recursive reader is refused unread.
    std::string deep = "<MouseInfo>";
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    EXPECT_TRUE(ParseMouseScript(deep).empty());
}

TEST(MouseScript, FilesNamesAndTheList) {
    std::string tmpl = (fs::temp_directory_path() / "lumoba-mouse-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    fs::path data = tmpl;
    fs::path folder = MouseScriptFolder(data);
    EXPECT_EQ(folder, data / "MouseRecoardCache");

    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 0;
    t.tm_sec = 9;
    EXPECT_EQ(MouseScriptName(t), "lumoba_2026_3_4_5_0_9");

    std::vector<MousePoint> points = {{1, 2, kMouseMove, 3}};
    ASSERT_TRUE(SaveMouseScript(folder / "b.MouseInfo", points));
    ASSERT_TRUE(SaveMouseScript(folder / "a.MouseInfo", {}));
    std::ofstream(folder / "note.txt") << "x";
    EXPECT_EQ(ListMouseScripts(folder), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(LoadMouseScript(folder / "b.MouseInfo"), points);
    EXPECT_TRUE(LoadMouseScript(folder / "missing.MouseInfo").empty());
    struct stat st {};
    ASSERT_EQ(::stat((folder / "b.MouseInfo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove_all(data);
}

}  // namespace
