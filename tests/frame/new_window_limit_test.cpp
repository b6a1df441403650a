// How many new windows the main window makes for the pages of one tab: a burst,
// then one more per second, each tab counted on its own.
#include "frame/new_window_limit.h"

#include <gtest/gtest.h>

namespace Lumoba::Frame {
namespace {

constexpr std::int64_t kSecond = NewWindowLimit::kRefillUs;

int Taken(NewWindowLimit& limit, int opener, std::int64_t now, int tries) {
    int taken = 0;
    for (int i = 0; i < tries; ++i) taken += limit.Take(opener, now) ? 1 : 0;
    return taken;
}

TEST(NewWindowLimitTest, ABurstThenOnePerSecondForEachTab) {
    NewWindowLimit limit;
    const std::int64_t t0 = 1000 * kSecond;
    // Forty windows asked for at once: the burst.
    EXPECT_EQ(Taken(limit, 7, t0, 40), NewWindowLimit::kBurst);
    // Another tab has its own.
    EXPECT_EQ(Taken(limit, 8, t0, 2), 2);
    // Half a second later nothing; a second later one; three more seconds, three.
    EXPECT_EQ(Taken(limit, 7, t0 + kSecond / 2, 5), 0);
    EXPECT_EQ(Taken(limit, 7, t0 + kSecond, 5), 1);
    EXPECT_EQ(Taken(limit, 7, t0 + 4 * kSecond, 5), 3);
    // A long quiet time refills only up to the burst.
    EXPECT_EQ(Taken(limit, 7, t0 + 3600 * kSecond, 40), NewWindowLimit::kBurst);
    // A clock that goes back gives nothing extra.
    EXPECT_EQ(Taken(limit, 7, t0, 5), 0);
    // A closed tab's count goes with it.
    limit.Forget(8);
    limit.Forget(7);
    EXPECT_EQ(limit.Openers(), 0u);
}

}  // namespace
}  // namespace Lumoba::Frame
