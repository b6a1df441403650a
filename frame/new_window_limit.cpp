/*
 * Refills each opener's bucket lazily inside Take, from the time since its last refill, then
 * spends one window from it.
 */
#include "frame/new_window_limit.h"

namespace Lumoba::Frame {

bool NewWindowLimit::Take(int opener, std::int64_t nowUs) {
    auto [it, added] = buckets_.try_emplace(opener);
    Bucket& b = it->second;
    if (added) b.refilledAt = nowUs;
    if (nowUs > b.refilledAt) {
        const std::int64_t earned = (nowUs - b.refilledAt) / kRefillUs;
        if (b.left + earned >= kBurst) {
            b.left = kBurst;
            b.refilledAt = nowUs;
        } else {
            b.left += static_cast<int>(earned);
            // Only whole periods are counted: after 2.5 s, two are added and the last half second
            // carries over.
            b.refilledAt += earned * kRefillUs;
        }
    }
    if (b.left <= 0) return false;
    --b.left;
    return true;
}

}  // namespace Lumoba::Frame
