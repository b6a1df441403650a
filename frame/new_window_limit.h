#pragma once
// NewWindowLimit: how many new windows the main window makes for the pages of
// one tab. Each opener has a bucket of kBurst windows that refills by one every
// kRefillUs, so a page that got past its process's own rule (or a site the user
// allowed pop-ups for) still opens only a handful at once and a few a second.
//
//   NewWindowLimit limit;
//   if (!limit.Take(opener, g_get_monotonic_time())) return refused;
#include <cstddef>
#include <cstdint>
#include <map>

namespace Lumoba::Frame {

class NewWindowLimit {
  public:
    static constexpr int kBurst = 5;
    static constexpr std::int64_t kRefillUs = 1'000'000;

    // True when tab `opener` may have one more new window at monotonic time `nowUs`
    // (it is then counted).
    bool Take(int opener, std::int64_t nowUs);
    // The tab is gone: its count goes.
    void Forget(int opener) { buckets_.erase(opener); }
    std::size_t Openers() const { return buckets_.size(); }

  private:
    struct Bucket {
        int left = kBurst;
        std::int64_t refilledAt = 0;
    };
    std::map<int, Bucket> buckets_;
};

}  // namespace Lumoba::Frame
