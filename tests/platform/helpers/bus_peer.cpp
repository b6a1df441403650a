// A second process for the message-bus tests. It opens a window, prints its
// handle on stdout and answers the test messages below until WM_CLOSE.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/message_bus.h"
#include "tests/platform/bus_test_messages.h"

using namespace Lumoba::Platform;
using namespace Lumoba::Test;

int main() {
    static HWND self = 0;
    self = CreateMessageWindow([](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        switch (msg) {
            case kMsgAdd:
                return static_cast<LRESULT>(w) + l;
            case WM_COPYDATA: {
                const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
                return static_cast<LRESULT>(Fingerprint(cds->lpData, cds->cbData) ^ cds->dwData ^ w);
            }
            case kMsgReplyEarlyThenWork:
                ReplyMessage(static_cast<LRESULT>(w));
                std::this_thread::sleep_for(std::chrono::milliseconds(l));
                return -1;  // ignored: the sender was answered already
            case kMsgCallBack:
                // Sends to the caller while the caller waits for this answer.
                return SendMessage(static_cast<HWND>(w), kMsgAdd, 1, l) + 1;
            case kMsgSendMany: {
                // Sends `l` messages to window `w` back to back; the test sends to
                // us at the same time. Every other one makes the test send back to
                // us while it handles it, nesting a send inside its wait.
                LRESULT sum = 0;
                for (LPARAM i = 0; i < l; ++i) {
                    sum += (i % 2) ? SendMessage(static_cast<HWND>(w), kMsgCallBack, self, 0) - 1
                                   : SendMessage(static_cast<HWND>(w), kMsgAdd, 0, 1);
                }
                PostMessage(static_cast<HWND>(w), kMsgDone, 0, sum);
                return 0;
            }
            case kMsgSleepThenAnswer:
                std::this_thread::sleep_for(std::chrono::milliseconds(l));
                return static_cast<LRESULT>(w);
            case kMsgDieNow:
                _exit(3);
            case WM_CLOSE:
                PostQuitMessage(0);
                return 0;
        }
        return 0;
    });
    std::printf("%llu\n", static_cast<unsigned long long>(self));
    std::fflush(stdout);
    return RunMessageLoop();
}
