// Page synchronisation's input mirroring (CTranAccSync): what is mirrored, a click
// as press and release, no echo between two pages that both mirror everything
// they get, and a partner that goes away.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/sync_shared_memory.h"
#include "browser/c_tran_acc_sync.h"
#include "platform/message_bus.h"
#include "platform/message_table.h"
#include "platform/protocol.h"

namespace Lumoba::Web {
namespace {

using namespace Platform;
namespace P = Protocol;

struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// One synchronised page: its bus window, what reached it, and its translator,
// which sees every replayed event as the page's own input (as the page's view
// would without any mark on replayed events).
struct Page {
    HWND window = 0;
    std::vector<Received> got;
    std::unique_ptr<CTranAccSync> sync;
};

class TranAccSyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(App::CreateSyncSharedMemory(name_));
        for (Page* page : {&left_, &right_}) {
            page->window = CreateMessageWindow([page](HWND, UINT msg, WPARAM w, LPARAM l) {
                page->got.push_back({msg, w, l});
                if (page->sync) page->sync->TranslateMessage(msg, w, l);  // echo
                return LRESULT{1};
            });
            page->sync = std::make_unique<CTranAccSync>(App::SyncSharedMemory::Open(name_));
        }
        left_.sync->Bind(right_.window);
        right_.sync->Bind(left_.window);
    }
    void TearDown() override {
        for (Page* page : {&left_, &right_})
            if (page->window) DestroyMessageWindow(page->window);
        ::shm_unlink(("/" + name_).c_str());
    }

    const std::string name_ = "Lumoba_shared_memory_sync_test-" + std::to_string(::getpid());
    Page left_, right_;
};

TEST_F(TranAccSyncTest, InputReachesThePartnerOnceAndNeverComesBack) {
    const LPARAM at = MAKELPARAM(120, 45);
    struct Case {
        const char* what;
        UINT msg;
        WPARAM wParam;
        std::vector<Received> partnerGets;
    };
    const std::vector<Case> cases = {
        {"character", P::kWmChar, 'a', {{P::kWmChar, 'a', at}}},
        {"pointer move", P::kWmMouseMove, 0, {{P::kWmMouseMove, 0, at}}},
        {"left press: a whole click",
         P::kWmLButtonDown,
         P::kMkLButton,
         {{P::kWmLButtonDown, P::kMkLButton, at}, {P::kWmLButtonUp, 0, at}}},
        {"double click",
         P::kWmLButtonDblClk,
         P::kMkLButton,
         {{P::kWmLButtonDblClk, P::kMkLButton, at}}},
        {"the real release: the click was sent whole", P::kWmLButtonUp, 0, {}},
        {"another message", P::WM_LUMOBA_WEB_FOCUS, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        left_.got.clear();
        right_.got.clear();
        EXPECT_EQ(left_.sync->TranslateMessage(c.msg, c.wParam, at), !c.partnerGets.empty());
        EXPECT_EQ(right_.got, c.partnerGets);
        EXPECT_TRUE(left_.got.empty()) << "mirrored back";
        // And the other way round.
        left_.got.clear();
        right_.got.clear();
        right_.sync->TranslateMessage(c.msg, c.wParam, at);
        EXPECT_EQ(left_.got, c.partnerGets);
        EXPECT_TRUE(right_.got.empty()) << "mirrored back";
    }
    auto shm = App::SyncSharedMemory::Open(name_);
    ASSERT_TRUE(shm);
    EXPECT_EQ(shm->Forwarding(), false) << "the flag is cleared after each mirrored event";
}

TEST_F(TranAccSyncTest, WithoutRecordOrPartnerNothingIsSent) {
    CTranAccSync noRecord(nullptr);
    noRecord.Bind(right_.window);
    EXPECT_FALSE(noRecord.TranslateMessage(P::kWmChar, 'a', 0));
    CTranAccSync unbound(App::SyncSharedMemory::Open(name_));
    EXPECT_FALSE(unbound.TranslateMessage(P::kWmChar, 'a', 0));
    EXPECT_TRUE(right_.got.empty());
}

TEST_F(TranAccSyncTest, APartnerThatIsGoneEndsTheMirroringAtTheFirstSend) {
    DestroyMessageWindow(right_.window);
    right_.window = 0;
    EXPECT_FALSE(left_.sync->TranslateMessage(P::kWmChar, 'a', 0));
    EXPECT_EQ(left_.sync->target(), 0u);
    EXPECT_FALSE(left_.sync->TranslateMessage(P::kWmMouseMove, 0, 0));
    auto shm = App::SyncSharedMemory::Open(name_);
    ASSERT_TRUE(shm);
    EXPECT_EQ(shm->Forwarding(), false);

    // A partner in a process that ended (an unused process id's window).
    CTranAccSync toDeadProcess(App::SyncSharedMemory::Open(name_));
    toDeadProcess.Bind(MakeWindowHandle(0x7FFFFFF0, 1));
    EXPECT_FALSE(toDeadProcess.TranslateMessage(P::kWmChar, 'a', 0));
    EXPECT_EQ(toDeadProcess.target(), 0u);
}

}  // namespace
}  // namespace Lumoba::Web
