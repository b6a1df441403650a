#include "platform/process_tree.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Lumoba::Platform;

namespace {

// A chain of `depth` processes below this one, each the parent of the next; the
// last one sleeps. Killing the first ends the chain (each waits for its child).
class ProcessChain {
public:
    explicit ProcessChain(int depth) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        first_ = ::fork();
        if (first_ == 0) {
            ::close(fds[0]);
            for (int level = 1; level < depth; ++level) {
                pid_t child = ::fork();
                if (child != 0) {
                    ::waitpid(child, nullptr, 0);
                    ::_exit(0);
                }
            }
            pid_t self = ::getpid();
            (void)!::write(fds[1], &self, sizeof self);
            ::pause();
            ::_exit(0);
        }
        ::close(fds[1]);
        if (::read(fds[0], &last_, sizeof last_) != sizeof last_) last_ = -1;
        ::close(fds[0]);
    }
    ~ProcessChain() {
        // The whole chain: the last one first, so the others end after it.
        if (last_ > 0) ::kill(last_, SIGKILL);
        ::waitpid(first_, nullptr, 0);
    }
    pid_t first() const { return first_; }
    pid_t last() const { return last_; }

private:
    pid_t first_ = -1;
    pid_t last_ = -1;
};

}  // namespace

TEST(ProcessTree, ParentLinksAndTheirBound) {
    EXPECT_EQ(ParentProcess(::getpid()), ::getppid());
    EXPECT_FALSE(ParentProcess(0).has_value());
    EXPECT_FALSE(ParentProcess(-5).has_value());
    EXPECT_FALSE(ParentProcess(0x7FFFFFF0).has_value());

    ProcessChain chain(4);  // me -> first -> . -> . -> last: 4 links from last to me
    ProcessChain other(1);
    ASSERT_GT(chain.last(), 0);
    ASSERT_GT(other.last(), 0);
    const pid_t me = ::getpid();
    struct Case {
        const char* what;
        pid_t candidate;
        pid_t ancestor;
        int maxSteps;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"itself", me, me, 0, true},
        {"direct child", chain.first(), me, 1, true},
        {"grandchild four steps down", chain.last(), me, 8, true},
        {"grandchild beyond the bound", chain.last(), me, 3, false},
        {"grandchild exactly at the bound", chain.last(), me, 4, true},
        {"the parent is no descendant", me, chain.first(), 8, false},
        {"a sibling's process is no descendant", other.last(), chain.first(), 8, false},
        {"no process", 0x7FFFFFF0, me, 8, false},
        {"invalid ids", 0, me, 8, false},
        {"invalid ancestor", me, 0, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsSameOrDescendant(c.candidate, c.ancestor, c.maxSteps), c.expected);
    }
}
