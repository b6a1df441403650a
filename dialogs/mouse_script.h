#pragma once
// Mouse scripts: the recorded points and their ".MouseInfo" files in the
// "MouseRecoardCache" folder of the data folder.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Lumoba::Dialog {

// Event type codes of a recorded point.
enum MouseEventType : std::int32_t {
    kMouseOther = 0,  // wheel, middle and extra buttons
    kMouseLeftDown = 1,
    kMouseLeftUp = 2,
    kMouseRightDown = 3,
    kMouseRightUp = 4,
    kMouseMove = 5,
};

struct MousePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t type = kMouseOther;
    std::int32_t delayMs = 0;  // since the previous recorded event
    bool operator==(const MousePoint&) const = default;
};

inline constexpr std::string_view kMouseScriptExtension = ".MouseInfo";
// Scripts larger than this are not read (a recording of hours is far smaller).
inline constexpr std::size_t kMaxMouseScriptBytes = 64u << 20;

// The script folder: dataFolder/"MouseRecoardCache".
std::filesystem::path MouseScriptFolder(const std::filesystem::path& dataFolder);

// "lumoba_Y_M_D_h_m_s" from the local time, without leading zeros.
std::string MouseScriptName(const std::tm& localTime);

// The file text: UTF-8, no declaration, one element per line, CR LF after each
// line; no points give the empty root "<MouseInfo/>".
std::string WriteMouseScript(const std::vector<MousePoint>& points);

// The points of a script text in file order. A missing child of a PointItem reads
// as 0, non-numeric text as 0 and numbers beyond 32 bits as the nearest limit;
// text that is not XML or has no MouseInfo root gives no points.
std::vector<MousePoint> ParseMouseScript(std::string_view text);

// A number as atoi reads it: leading blanks, a sign, the digits that follow;
// other text gives 0 and values beyond 32 bits the nearest limit.
std::int32_t ReadLeadingNumber(std::string_view text);

// Writes the script atomically (0600; the folder is made 0700 when missing).
bool SaveMouseScript(const std::filesystem::path& file, const std::vector<MousePoint>& points);
// The points of the file; none when it is missing, unreadable or too large.
std::vector<MousePoint> LoadMouseScript(const std::filesystem::path& file);

// The script names (file names without the extension) in `folder`, sorted.
std::vector<std::string> ListMouseScripts(const std::filesystem::path& folder);

}  // namespace Lumoba::Dialog
