/*
 * Checks, picks and labels small-account slots and maps a slot to its web data folders.
 */
#include "app/small_account_slots.h"

#include <algorithm>

namespace Lumoba::App {

bool IsSmallAccountSlot(int slot) {
    return slot >= kFirstSmallAccountSlot && slot <= kLastSmallAccountSlot;
}

std::optional<int> LowestFreeSmallAccountSlot(const std::vector<int>& inUse) {
    // Example: with inUse {0, 1, 3}, slot 1 is found and slot 2 is returned.
    for (int slot = kFirstSmallAccountSlot; slot <= kLastSmallAccountSlot; ++slot)
        if (std::find(inUse.begin(), inUse.end(), slot) == inUse.end()) return slot;
    return std::nullopt;
}

SmallAccountFolders SmallAccountDataFolders(const std::filesystem::path& dataFolder, int slot) {
    // The slot number is the folder name, so slot 3 finds the same folders again after a restart.
    const auto root = dataFolder / "small-accounts" / std::to_string(slot);
    return {root / "web", root / "web-cache"};
}

std::string SmallAccountMark(int slot) {
    return IsSmallAccountSlot(slot) ? "小" + std::to_string(slot) : std::string();
}

}  // namespace Lumoba::App
