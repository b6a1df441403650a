// Memory of a process tree: the PSS line of smaps_rollup, and the tree of this
// test process with a child and a grandchild started through it.
#include "platform/process_memory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Lumoba::Platform::OwnProcessTree;
using Lumoba::Platform::ParsePssKiB;
using Lumoba::Platform::ProcessPssKiB;
using Lumoba::Platform::SummedPssKiB;

TEST(ProcessMemory, PssLineOfTheRollup) {
    const std::string sample =
        "558ade66d000-7fff63046000 ---p 00000000 00:00 0   [rollup]\n"
        "Rss:                1752 kB\n"
        "Pss:                 180 kB\n"
        "Pss_Dirty:           112 kB\n";
    // Only a line starting exactly with "Pss:" counts, never "Pss_Dirty:". Its value must be a
    // non-negative integer in kB that fits, and any other text gives nullopt.
    const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
        {sample, 180},
        {"Pss_Dirty: 112 kB\nPss: 7 kB", 7},
        {"Rss: 1752 kB\n", std::nullopt},
        {"Pss_Dirty: 112 kB\n", std::nullopt},
        {"Pss: abc kB\n", std::nullopt},
        {"Pss: -5 kB\n", std::nullopt},
        {"Pss: 5\n", std::nullopt},
        {"Pss: 5 MB\n", std::nullopt},
        {"Pss: 99999999999999999999999 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParsePssKiB(text), expected) << text;
}

TEST(ProcessMemory, TreeHoldsChildrenAndGrandchildrenAndTheirPss) {
    // The pipe carries the grandchild's id from the child to this process, which otherwise could
    // not learn it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child starts a grandchild; both wait to be killed.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::pause();
            ::_exit(0);
        }
        ssize_t written = ::write(ready[1], &grandchild, sizeof grandchild);
        (void)written;
        ::pause();
        ::_exit(0);
    }
    pid_t grandchild = 0;
    // This read blocks until the child writes, so the child and the grandchild both exist before
    // the tree is taken.
    ASSERT_EQ(::read(ready[0], &grandchild, sizeof grandchild),
              static_cast<ssize_t>(sizeof grandchild));
    ::close(ready[0]);
    ::close(ready[1]);

    const auto tree = OwnProcessTree(::getpid());
    ASSERT_FALSE(tree.empty());
    // The tree lists the root first and holds each descendant once.
    EXPECT_EQ(tree.front(), ::getpid());
    EXPECT_NE(std::find(tree.begin(), tree.end(), child), tree.end());
    EXPECT_NE(std::find(tree.begin(), tree.end(), grandchild), tree.end());
    EXPECT_EQ(std::count(tree.begin(), tree.end(), child), 1);

    const auto below = OwnProcessTree(child);
    // The child's subtree is exactly the child followed by the grandchild.
    EXPECT_EQ(below, (std::vector<pid_t>{child, grandchild}));

    const auto own = ProcessPssKiB(::getpid());
    ASSERT_TRUE(own.has_value());
    EXPECT_GT(*own, 0);
    // The tree's sum includes this process's own PSS plus the amounts of its descendants.
    EXPECT_GE(SummedPssKiB(tree), *own);

    ::kill(grandchild, SIGKILL);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid reaps the child, so its id no longer exists: its tree is empty, it has no PSS, and
    // it adds 0 to a sum.
    EXPECT_TRUE(OwnProcessTree(child).empty());
    EXPECT_FALSE(ProcessPssKiB(child).has_value());
    EXPECT_EQ(SummedPssKiB({child}), 0);
}

}  // namespace
