// The tool table: every tool's four attribute lists, written out in full, and
// each list applied to the control it is made for.
#include "dialogs/tool_table.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/button.h"
#include "ui/container.h"
#include "ui/label.h"

using namespace Lumoba;

namespace {

// One row of the expected attribute text for a tool, in the same order as the four accessor
// functions the first test compares against. Every string is a complete attribute list that a
// control's SetAttributeList parses. Each image source is a vertical strip of three frames
// (normal, hot, pushed), each as tall as the frame. For example, a 17 x 18 icon uses source
// 0,0,17,18, then 0,18,17,36, then 0,36,17,54.
struct Lists {
    // Text for the label in the tool list; it holds only the tool's name.
    const char* listLabel;
    // The floating icon beside the list label. Its pos puts the left edge at 24, and its bkimage
    // shows only the first frame of the strip.
    const char* listIcon;
    // The shortcut-bar button, with tooltip, fixed size and all three frame states. Every row ends
    // with a space after the last attribute.
    const char* shortcutButton;
    // The shortcut container, whose width and userdata the second test reads back. Its inset top
    // and bottom centre icons of different heights.
    const char* shortcutContainer;
};

// In table order. The screenshot tool's frames are 17 high in an 18-high icon;
// the container lists of tools 6 and 11 end without a blank.
const Lists
    kExpected[] =
        {
            {R"(text="开小号")",
             R"(tooltip="开小号" float="true" pos="24,4,0,0" width="17" height="18" bkimage="file='TOOL_BAR_MINI_ICO_0.png' source='0,0,17,18'")",
             R"(tooltip="开小号" width="17" height="18" normalimage="file='TOOL_BAR_MINI_ICO_0.png' source='0,0,17,18'" hotimage="file='TOOL_BAR_MINI_ICO_0.png' source='0,18,17,36'" pushedimage="file='TOOL_BAR_MINI_ICO_0.png' source='0,36,17,54'" )",
             R"(inset="0,4,0,4" width="17" userdata="shortCutContainer" )"},
            {R"(text="身份证")",
             R"(tooltip="身份证" float="true" pos="24,5,0,0" width="19" height="15" bkimage="file='TOOL_BAR_MINI_ICO_2.png' source='0,0,19,15'")",
             R"(tooltip="身份证" width="19" height="15" normalimage="file='TOOL_BAR_MINI_ICO_2.png' source='0,0,19,15'" hotimage="file='TOOL_BAR_MINI_ICO_2.png' source='0,15,19,30'" pushedimage="file='TOOL_BAR_MINI_ICO_2.png' source='0,30,19,45'" )",
             R"(inset="0,6,0,5" width="19" userdata="shortCutContainer" )"},
            {R"(text="全屏")",
             R"(tooltip="全屏" float="true" pos="24,4,0,0" width="17" height="17" bkimage="file='TOOL_BAR_MINI_ICO_12.png' source='0,0,17,17'")",
             R"(tooltip="全屏" width="17" height="17" normalimage="file='TOOL_BAR_MINI_ICO_12.png' source='0,0,17,17'" hotimage="file='TOOL_BAR_MINI_ICO_12.png' source='0,17,17,34'" pushedimage="file='TOOL_BAR_MINI_ICO_12.png' source='0,34,17,51'" )",
             R"(inset="0,5,0,4" width="17" userdata="shortCutContainer" )"},
            {R"(text="分屏")",
             R"(tooltip="分屏" float="true" pos="24,4,0,0" width="17" height="17" bkimage="file='TOOL_BAR_MINI_ICO_13.png' source='0,0,17,17'")",
             R"(tooltip="分屏" width="17" height="17" normalimage="file='TOOL_BAR_MINI_ICO_13.png' source='0,0,17,17'" hotimage="file='TOOL_BAR_MINI_ICO_13.png' source='0,17,17,34'" pushedimage="file='TOOL_BAR_MINI_ICO_13.png' source='0,34,17,51'" )",
             R"(inset="0,5,0,4" width="17" userdata="shortCutContainer" )"},
            {R"(text="页面同步")",
             R"(tooltip="页面同步" float="true" pos="24,4,0,0" width="18" height="17" bkimage="file='TOOL_BAR_MINI_ICO_3.png' source='0,0,18,17'")",
             R"(tooltip="页面同步" width="18" height="17" normalimage="file='TOOL_BAR_MINI_ICO_3.png' source='0,0,18,17'" hotimage="file='TOOL_BAR_MINI_ICO_3.png' source='0,17,18,34'" pushedimage="file='TOOL_BAR_MINI_ICO_3.png' source='0,34,18,51'" )",
             R"(inset="0,5,0,4" width="18" userdata="shortCutContainer" )"},
            {R"(text="标签锁定")",
             R"(tooltip="标签锁定" float="true" pos="24,4,0,0" width="14" height="18" bkimage="file='TOOL_BAR_MINI_ICO_4.png' source='0,0,14,18'")",
             R"(tooltip="标签锁定" width="14" height="18" normalimage="file='TOOL_BAR_MINI_ICO_4.png' source='0,0,14,18'" hotimage="file='TOOL_BAR_MINI_ICO_4.png' source='0,18,14,36'" pushedimage="file='TOOL_BAR_MINI_ICO_4.png' source='0,36,14,54'" )",
             R"(inset="0,4,0,4" width="14" userdata="shortCutContainer" )"},
            {R"(text="截图")",
             R"(tooltip="截图" float="true" pos="24,4,0,0" width="19" height="18" bkimage="file='TOOL_BAR_MINI_ICO_5.png' source='0,0,19,17'")",
             R"(tooltip="截图" width="19" height="18" normalimage="file='TOOL_BAR_MINI_ICO_5.png' source='0,0,19,17'" hotimage="file='TOOL_BAR_MINI_ICO_5.png' source='0,17,19,34'" pushedimage="file='TOOL_BAR_MINI_ICO_5.png' source='0,34,19,51'" )",
             R"(inset="0,4,0,4" width="19" userdata="shortCutContainer")"},
            {R"(text="自动喊话")",
             R"(tooltip="自动喊话" float="true" pos="24,4,0,0" width="17" height="17" bkimage="file='TOOL_BAR_MINI_ICO_15.png' source='0,0,17,17'")",
             R"(tooltip="自动喊话" width="17" height="17" normalimage="file='TOOL_BAR_MINI_ICO_15.png' source='0,0,17,17'" hotimage="file='TOOL_BAR_MINI_ICO_15.png' source='0,17,17,34'" pushedimage="file='TOOL_BAR_MINI_ICO_15.png' source='0,34,17,51'" )",
             R"(inset="0,3,0,4" width="19" userdata="shortCutContainer" )"},
            {R"(text="鼠标录制")",
             R"(tooltip="鼠标录制" float="true" pos="24,4,0,0" width="19" height="19" bkimage="file='TOOL_BAR_MINI_ICO_16.png' source='0,0,19,19'")",
             R"(tooltip="鼠标录制" width="19" height="19" normalimage="file='TOOL_BAR_MINI_ICO_16.png' source='0,0,19,19'" hotimage="file='TOOL_BAR_MINI_ICO_16.png' source='0,19,19,38'" pushedimage="file='TOOL_BAR_MINI_ICO_16.png' source='0,38,19,57'" )",
             R"(inset="0,5,0,4" width="17" userdata="shortCutContainer" )"},
            {R"(text="清理缓存")",
             R"(tooltip="清理缓存" float="true" pos="24,4,0,0" width="18" height="18" bkimage="file='TOOL_BAR_MINI_ICO_7.png' source='0,0,18,18'")",
             R"(tooltip="清理缓存" width="18" height="18" normalimage="file='TOOL_BAR_MINI_ICO_7.png' source='0,0,18,18'" hotimage="file='TOOL_BAR_MINI_ICO_7.png' source='0,18,18,36'" pushedimage="file='TOOL_BAR_MINI_ICO_7.png' source='0,36,18,54'" )",
             R"(inset="0,4,0,4" width="18" userdata="shortCutContainer" )"},
            {R"(text="清理内存")",
             R"(tooltip="清理内存" float="true" pos="24,4,0,0" width="19" height="17" bkimage="file='TOOL_BAR_MINI_ICO_8.png' source='0,0,19,17'")", R"(tooltip="清理内存" width="19" height="17" normalimage="file='TOOL_BAR_MINI_ICO_8.png' source='0,0,19,17'" hotimage="file='TOOL_BAR_MINI_ICO_8.png' source='0,17,19,34'" pushedimage="file='TOOL_BAR_MINI_ICO_8.png' source='0,34,19,51'" )",
             R"(inset="0,5,0,4" width="19" userdata="shortCutContainer" )"},
            {R"(text="检查更新")",
             R"(tooltip="检查更新" float="true" pos="24,4,0,0" width="18" height="18" bkimage="file='TOOL_BAR_MINI_ICO_9.png' source='0,0,18,18'")",
             R"(tooltip="检查更新" width="18" height="18" normalimage="file='TOOL_BAR_MINI_ICO_9.png' source='0,0,18,18'" hotimage="file='TOOL_BAR_MINI_ICO_9.png' source='0,18,18,36'" pushedimage="file='TOOL_BAR_MINI_ICO_9.png' source='0,36,18,54'" )",
             R"(inset="0,4,0,4" width="18" userdata="shortCutContainer")"},
            {R"(text="新手入门")",
             R"(tooltip="新手入门" float="true" pos="24,5,0,0" width="19" height="15" bkimage="file='TOOL_BAR_MINI_ICO_10.png' source='0,0,19,15'")",
             R"(tooltip="新手入门" width="19" height="15" normalimage="file='TOOL_BAR_MINI_ICO_10.png' source='0,0,19,15'" hotimage="file='TOOL_BAR_MINI_ICO_10.png' source='0,15,19,30'" pushedimage="file='TOOL_BAR_MINI_ICO_10.png' source='0,30,19,45'" )",
             R"(inset="0,6,0,5" width="19" userdata="shortCutContainer" )"},
};

// Compares all four accessors for each index with the written-out table. It then checks that
// indexes outside the table give empty strings instead of a row.
TEST(ToolTableTest, EveryToolHasItsFourAttributeLists) {
    // A compile-time check that ties the table's length to kToolCount. Adding or removing a tool
    // without editing kExpected fails the build rather than the test.
    static_assert(std::size(kExpected) == Dialog::kToolCount);
    for (int i = 0; i < Dialog::kToolCount; ++i) {
        const Lists& e = kExpected[i];
        // EXPECT_EQ compares the accessor's result with the const char*. The trailing << i puts
        // the failing tool's index in the message.
        EXPECT_EQ(Dialog::ToolListLabelAttributes(i), e.listLabel) << i;
        EXPECT_EQ(Dialog::ToolListIconAttributes(i), e.listIcon) << i;
        EXPECT_EQ(Dialog::ToolShortcutButtonAttributes(i), e.shortcutButton) << i;
        EXPECT_EQ(Dialog::ToolShortcutContainerAttributes(i), e.shortcutContainer) << i;
    }
    // Because of the static_assert, kToolCount is 13, so 13 is the first index past the end. -1
    // and 31 probe below the table and further past it. Only the label and shortcut-button
    // accessors are checked here.
    for (int outside : {-1, 13, 31}) {
        EXPECT_EQ(Dialog::ToolListLabelAttributes(outside), "") << outside;
        EXPECT_EQ(Dialog::ToolShortcutButtonAttributes(outside), "") << outside;
    }
}

// Feeds each accessor's list to a real control and reads the parsed values back. The strings must
// therefore both parse and agree with the numbers in Dialog::kTools.
TEST(ToolTableTest, ListsApplyToTheirControls) {
    for (int i = 0; i < Dialog::kToolCount; ++i) {
        // kTools is indexed with size_t, while the accessors take the same position as an int.
        const Dialog::ToolEntry& tool = Dialog::kTools[static_cast<std::size_t>(i)];
        UI::Label icon;
        // ASSERT_TRUE leaves the whole test on a parse failure, so later tools go unchecked once
        // one list is rejected.
        ASSERT_TRUE(icon.SetAttributeList(Dialog::ToolListIconAttributes(i))) << i;
        EXPECT_TRUE(icon.IsFloat());
        // Every icon row uses pos "24,..."; only the top of the floating position varies between 4
        // and 5.
        EXPECT_EQ(icon.GetFloatPos().left, 24);
        // Ties the width written in the icon string to the ToolEntry's width field.
        EXPECT_EQ(icon.GetFixedWidth(), tool.width);
        EXPECT_EQ(icon.GetToolTip(), tool.name);
        UI::Button button;
        ASSERT_TRUE(button.SetAttributeList(Dialog::ToolShortcutButtonAttributes(i))) << i;
        EXPECT_EQ(button.GetFixedHeight(), tool.height);
        // The normalimage value nests file and source in single quotes. This check shows that the
        // source rectangle was split out of it, not dropped.
        ASSERT_TRUE(button.GetNormalImage().source.has_value());
        // The file name parsed from the button must match the one ToolIconFile derives from the
        // entry.
        EXPECT_EQ(button.GetNormalImage().file, Dialog::ToolIconFile(tool));
        UI::Container box;
        ASSERT_TRUE(box.SetAttributeList(Dialog::ToolShortcutContainerAttributes(i))) << i;
        EXPECT_EQ(box.GetUserData(), Dialog::kShortcutContainerUserData);
        // The container width comes from its own field and need not equal the icon width. The 自动喊话
        // row has a 17-wide icon in a 19-wide container.
        EXPECT_EQ(box.GetFixedWidth(), tool.containerWidth);
    }
}

}  // namespace
