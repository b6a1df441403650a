#pragma once
// The speed gear's levels: the rate each sends to a tab's web window (whole part
// and tenths of message 0x4DA) and the image suffix of the gear button's look.
// Level 0 resets the gear; a level outside 0..5 sends 1.0 and looks like 0.
// The rates and suffixes of levels 2 and 3 do not match each other; both
// columns are as the button's images and the rates were made.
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
