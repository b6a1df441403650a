/*
 * Maps gear levels to their rate and image suffix, and builds the gear button's image attributes
 * from them. GearLevelOf returns the table row for levels 0..5 and kOtherLevel for any other
 * level. GearButtonAttributes picks the on or off template and puts the level's suffix in place of
 * every %s.
 */
#include "frame/gear_levels.h"

#include "ui/control.h"

namespace Lumoba::Frame {

namespace {

constexpr GearLevel kLevels[kGearLevelCount] = {
    {true, 0, 0, "0_0"},  {false, 1, 5, "1_5"}, {false, 2, 5, "2_0"},
    {false, 3, 0, "3_5"}, {false, 5, 0, "5_0"}, {false, 8, 5, "8_5"},
};
constexpr GearLevel kOtherLevel = {false, 1, 0, "0_0"};

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a suffix that itself contains %s is not
    // replaced again. For example, level 1 puts "1_5" into all three images:
    // file='MAIN_BTN_GEAR_1_5.png'.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

GearLevel GearLevelOf(int level) {
    return level >= 0 && level < kGearLevelCount ? kLevels[level] : kOtherLevel;
}

std::string GearButtonAttributes(int level, bool on) {
    const std::string onLook =
        "normalimage=\"file='MAIN_BTN_GEAR_%s.png' source='0,0,95,28'\" "
        "hotimage=\"file='MAIN_BTN_GEAR_%s.png' source='0,28,95,56'\" "
        "pushedimage=\"file='MAIN_BTN_GEAR_%s.png' source='0,28,95,56'\" ";
    const std::string offLook =
        "normalimage=\"file='MAIN_BTN_GEAR_%s.png' source='0,56,95,84'\" "
        "hotimage=\"file='MAIN_BTN_GEAR_%s.png' source='0,84,95,112'\" "
        "pushedimage=\"file='MAIN_BTN_GEAR_%s.png' source='0,84,95,112'\" ";
    return ReplaceAll(on ? onLook : offLook, "%s", GearLevelOf(level).imageSuffix);
}

void ApplyGearLook(UI::Control& button, int level, bool on) {
    button.SetAttributeList(GearButtonAttributes(level, on));
}

}  // namespace Lumoba::Frame
