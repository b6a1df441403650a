#pragma once
// Small-account sessions: a tab opened with "开小号" keeps its cookies, local
// storage and cache apart from the shared web data, in a slot of its own, so two
// tabs of one site can be signed in as two different users at once. A slot's
// folders stay across restarts: opening the same slot again finds its sign-ins.
//
// Slot 0 is the shared session of every ordinary tab; small accounts use slots
// kFirstSmallAccountSlot..kLastSmallAccountSlot.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Lumoba::App {

inline constexpr int kSharedSessionSlot = 0;
inline constexpr int kFirstSmallAccountSlot = 1;
inline constexpr int kLastSmallAccountSlot = 9;

// True for a slot of a small account (not the shared session).
bool IsSmallAccountSlot(int slot);

// The lowest small-account slot not in `inUse` (which may hold the shared slot,
// repeats and out-of-range values); nothing when every slot is taken.
std::optional<int> LowestFreeSmallAccountSlot(const std::vector<int>& inUse);

// Where a slot keeps its web data under the program's data folder:
// <data>/small-accounts/<slot>/web and <data>/small-accounts/<slot>/web-cache.
struct SmallAccountFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
};
SmallAccountFolders SmallAccountDataFolders(const std::filesystem::path& dataFolder, int slot);

// The short mark a tab button shows before the title of a small account's page
// ("小1"); empty for the shared session.
std::string SmallAccountMark(int slot);

}  // namespace Lumoba::App
