#pragma once
// The speed gear's levels: the rate each sends to a tab's web window (whole part
// and tenths of message 0x4DA) and the image suffix of the gear button's look.
// Level 0 resets the gear; a level outside 0..5 sends 1.0 and looks like 0.
// Levels 2 and 3 send a rate that differs from their image's label: level 2
// sends 2.5 and shows "2_0", level 3 sends 3.0 and shows "3_5".
#include <string>

namespace Lumoba::UI {
class Control;
}

namespace Lumoba::Frame {

struct GearLevel {
    bool reset;  // level 0: the gear goes back to real time
    int whole;
    int tenths;
    const char* imageSuffix;
};

inline constexpr int kGearLevelCount = 6;

GearLevel GearLevelOf(int level);

// The gear button's attribute list for `level`, on (first two image rows) or
// off (last two rows).
std::string GearButtonAttributes(int level, bool on);

// Gives `button` the look of `level` and `on`.
void ApplyGearLook(UI::Control& button, int level, bool on);

}  // namespace Lumoba::Frame
